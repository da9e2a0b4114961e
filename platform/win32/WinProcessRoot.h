// A directory under which a stand-in keeps its files, shared by the settings
// root (WinSettingsRoot.h) and the engine's sandbox root (DdiSandbox.h).
//
// The environment variable given at construction names the directory when set
// and not empty; it is created when missing and read on every call, so a test
// may point a stand-in at a root of its own at any time. Otherwise the root is
// a temporary directory "<prefix>.<process id>.XXXXXX" made on first use and
// removed, with everything in it, when the object is destroyed (for a
// function-local static: when the process exits or the library unloads). The
// process id in the name lets a later process remove the root of one that
// was killed before it could (SweepAbandoned).
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>

class WinProcessRoot {
 public:
  WinProcessRoot(const char* variable, const char* prefix);
  ~WinProcessRoot();
  WinProcessRoot(const WinProcessRoot&) = delete;
  WinProcessRoot& operator=(const WinProcessRoot&) = delete;

  // Path of the root (UTF-8); empty when it cannot be made.
  std::string Path();

  // Removes the temporary roots "<prefix>.<pid>.XXXXXX", for any of the
  // prefixes, in the temporary directory that belong to this user and whose
  // process no longer runs; answers how many went. Roots of running
  // processes, of other users, entries that are not directories and names of
  // any other form are left alone.
  static int SweepAbandoned(std::initializer_list<const char*> prefixes);

 private:
  std::string variable_;
  std::string prefix_;
  std::mutex mutex_;
  std::string temporary_;  // made on first use; empty until then
};
