// zrlaunch, the helper program a configuration refresh starts beside the
// driver: it lives in the driver directory and is handed the printer and
// port names.
#pragma once

#include <string>
#include <vector>

// zrlaunch's argument vector: its path in the driver directory, "/G", "/P",
// the printer name, "/D" and the port name, each name one argument whatever
// it holds (blanks, a " /D" of its own). Null names count as empty.
std::vector<std::string> ConfigurationLauncherArguments(const char16_t* printerName,
                                                        const char16_t* portName);

// Starts zrlaunch with that vector, never through a shell, and does not wait
// for it; a failure to start is ignored.
void StartConfigurationLauncher(const char16_t* printerName, const char16_t* portName);
