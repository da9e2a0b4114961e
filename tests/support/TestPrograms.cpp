/*
 * Finds outside programs on PATH, starts them with posix_spawn and reduces the way they ended to
 * one number. The capturing runs are made of two steps: StartProgramWritingTo starts the child and
 * gives its process id, and WaitForProgram collects it. RunProgram does both itself and leaves the
 * child's streams as they are here. A caller that only starts a program must later pass the id to
 * WaitForProgram, or the ended child stays a zombie.
 */
#include "tests/support/TestPrograms.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Handed to posix_spawn so that the child gets this process's current environment, including
// variables a test has set.
extern char** environ;

std::optional<std::filesystem::path> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  const std::string directories(path);
  // For "/usr/bin::/bin" the entries start at 0, 9 and 10; the empty one at 9 is skipped, and
  // start = 15 passes the length 14 and ends the loop.
  for (size_t start = 0; start <= directories.size();) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::filesystem::path candidate =
        std::filesystem::path(directories.substr(start, end - start)) / name;
    std::error_code error;
    // The error_code form makes an unreadable directory count as no match instead of throwing.
    if (end > start && std::filesystem::is_regular_file(candidate, error)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow the strings of `arguments`, which must outlive the spawn; the null added
  // after them ends the list.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgramCapturingErrors(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& errorFile) {
  const int pid = StartProgramCapturingErrors(program, arguments, errorFile);
  // A failed start must not reach the wait: waitpid takes -1 to mean any child of this process.
  return pid < 0 ? -1 : WaitForProgram(pid);
}

namespace {

// Starts `program` with its standard error (and with `bothStreams` its
// standard output too) going to `file`; the process id, or -1.
int StartProgramWritingTo(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& file, bool bothStreams,
                          int standardOutput = -1) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  pid_t pid = 0;
  // The child carries out the file actions in the order added, so descriptor 2 must be opened
  // before it is copied to 1. Both streams then share one file position and do not overwrite each
  // other. A failed step stops the chain before the spawn, and the actions are still destroyed.
  const bool started =
      posix_spawn_file_actions_addopen(&actions, 2, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644) == 0 &&
      (!bothStreams || posix_spawn_file_actions_adddup2(&actions, 2, 1) == 0) &&
      (standardOutput < 0 || posix_spawn_file_actions_adddup2(&actions, standardOutput, 1) == 0) &&
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started ? static_cast<int>(pid) : -1;
}

}  // namespace

int RunProgramCapturingOutput(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& outputFile) {
  const int pid = StartProgramWritingTo(program, arguments, outputFile, true);
  return pid < 0 ? -1 : WaitForProgram(pid);
}

int StartProgramCapturingErrors(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& errorFile, int standardOutput) {
  return StartProgramWritingTo(program, arguments, errorFile, false, standardOutput);
}

// Call once for each started process, since the wait uses up its status. An exit with code 3 gives
// 3 and `*signal` 0; a child ended by SIGKILL gives -1 and SIGKILL. If the wait itself fails,
// `*signal` is left untouched.
int WaitForProgram(int pid, int* signal) {
  int status = 0;
  if (waitpid(static_cast<pid_t>(pid), &status, 0) != pid) return -1;
  if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only forms the path and creates nothing. Within one process the same name gives the same path
// again.
std::filesystem::path ProcessTempPath(const std::string& name) {
  return std::filesystem::path(testing::TempDir()) / (name + "." + std::to_string(::getpid()));
}
