// zrsheets: serves an installed printer's document and device sheets to a
// browser on 127.0.0.1 (see GSheetSession.h, GSheetServer.h and
// `zrsheets --help`).
#pragma once

#include <string>
#include <vector>

// Runs the program with the arguments after its name; the exit code: 0 when
// stopped by SIGTERM, SIGINT or SIGHUP, 2 a bad command line, 3 bad input (no
// such printer or model, a DEVMODE file that is not the driver's own), 4 the
// user interface or the server could not be started.
int RunZrSheets(const std::vector<std::string>& arguments);
