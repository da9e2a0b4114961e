// Starting another program, as WinExec does for the driver's helper programs.
//
// Stand-in difference: the program is named by this machine's own path and
// gets its arguments as a vector, never through a shell or a command line to
// split, so an argument with blanks or switches inside stays one argument.
#pragma once

#include <string>
#include <vector>

// Starts the program at `path` with argv[0] = `path` and then `arguments`,
// and returns without waiting for it: it runs on its own (nobody needs to
// reap it), with standard input and output on /dev/null and no other open
// file of this process. True once the program has replaced the started
// process; false when it cannot be started (a missing or non-executable
// file, no process to be had).
bool WinStartProgram(const std::string& path, const std::vector<std::string>& arguments);
