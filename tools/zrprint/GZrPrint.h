// The zrprint program: reads the command line, the model and the document,
// refuses what the driver cannot print, and runs the job. Every failure
// prints one line "zrprint: <problem>" on standard error and answers its exit
// code (GPrintOptions.h); progress and the summary go to standard error too,
// unless --quiet.
#pragma once

#include <string>
#include <vector>

// `arguments` are those after the program name. Memory that runs out at any
// point ends the run with "out of memory" (exit code 4) and nothing it made
// left behind.
int RunZrPrint(const std::vector<std::string>& arguments);
// RunZrPrint on main's arguments.
int RunZrPrint(int argc, char** argv);
