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

// Removes from a shared settings root (one ZR_SETTINGS_ROOT names) what this
// user's processes killed while they replaced a settings file left behind:
// the partial files (WinSweepAbandonedPartials) of the root's own folder and
// of registry/, printers/, windows/ and models/. A program calls it as it
// starts; a private root is new and has none. Answers how many went.
int WinSweepSettingsRoot();
