// Running outside reference programs (Ghostscript, Python) from tests: found
// on PATH, started with an argument vector, never through a shell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A path in the test temporary folder of this process's own: test programs
// run side by side (the shards of one program, the user-mode and kernel
// builds of the same tests) and would otherwise write the same files.
std::filesystem::path ProcessTempPath(const std::string& name);

// The program's full path when it is on PATH.
std::optional<std::filesystem::path> FindOnPath(const std::string& name);

// Runs `program` with `arguments` (argv[0] first) and waits; the exit code, or
// -1 when it could not be started or did not exit normally.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// RunProgram with the program's standard error written to `errorFile`
// (created or truncated).
int RunProgramCapturingErrors(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& errorFile);

// RunProgram with the program's standard output and standard error both
// written to `outputFile` (created or truncated).
int RunProgramCapturingOutput(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& outputFile);

// Starts `program` with `arguments` (argv[0] first) and its standard error
// written to `errorFile`, without waiting; the process id, or -1. Its
// standard output is `standardOutput` when given (a descriptor of this
// process), else this process's.
int StartProgramCapturingErrors(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& errorFile, int standardOutput = -1);

// Waits for a process StartProgramCapturingErrors started: its exit code, or
// -1 when it did not exit normally (`*signal` then names the signal that
// ended it, when given).
int WaitForProgram(int pid, int* signal = nullptr);
