// The one directory under which the stand-ins keep their state (registry hives,
// WIN.INI, ...).
//
// The environment variable ZR_SETTINGS_ROOT names it when set and not empty;
// otherwise it is a temporary directory made for this process on first use and
// removed with everything in it when the process exits. The variable is read on
// every call, so a test may point the stand-ins at a root of its own at any time.
// Stand-in difference: Windows keeps this state in system locations.
#pragma once

#include <string>

// Path of the settings root (UTF-8). The directory is created when missing;
// an empty result means it could not be made.
std::string WinSettingsRoot();
