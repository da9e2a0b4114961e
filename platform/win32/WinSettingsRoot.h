// The one directory under which the stand-ins keep their state (registry hives,
// WIN.INI, ...).
//
// The environment variable ZR_SETTINGS_ROOT names it when set and not empty;
// otherwise it is a temporary directory made for this process on first use and
// removed with everything in it when the process exits. The variable is read on
// every call, so a test may point the stand-ins at a root of its own at any time.
// Stand-in difference: Windows keeps this state in system locations.
#pragma once

#include <filesystem>
#include <string>

// Path of the settings root (UTF-8). The directory is created when missing;
// an empty result means it could not be made.
std::string WinSettingsRoot();

// The folder `name` (one name: "registry", "printers", "models", ...) of the
// settings root, for a writer of files in it: reached from the root's own
// descriptor without following a symbolic link, and made there (mode 0777
// less the umask) when missing and `make` is set. Where other users may
// write in the root, one of them could put a link to a folder elsewhere in
// its place, and every file written "under the root" would then be written
// there. So the folder must be a real folder owned by root or by this
// user; anything else is refused: an empty path, with `*failure` (may be
// null) naming the folder and why ("the folder '/srv/zr/registry' of the
// settings root is a symbolic link, which is never followed"). A missing
// folder that is not to be made is an empty path with an empty `*failure`.
// The root itself is taken as its name gives it.
std::filesystem::path WinSettingsFolder(const char* name, bool make, std::string* failure);

// Removes from a shared settings root (one ZR_SETTINGS_ROOT names) what this
// user's processes killed while they replaced a settings file left behind:
// the partial files (WinSweepAbandonedPartials) of the root's own folder and
// of registry/, printers/, windows/ and models/ (each reached as
// WinSettingsFolder reaches it; one that is refused is left alone). A program calls it as it
// starts; a private root is new and has none. Answers how many went.
int WinSweepSettingsRoot();
