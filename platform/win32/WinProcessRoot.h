// A directory under which a stand-in keeps its files, shared by the settings
// root (WinSettingsRoot.h) and the engine's sandbox root (DdiSandbox.h).
//
// The environment variable given at construction names the directory when set
// and not empty; it is created when missing and read on every call, so a test
// may point a stand-in at a root of its own at any time. Otherwise the root is
// a temporary directory "<prefix>.XXXXXX" made on first use and removed, with
// everything in it, when the object is destroyed (for a function-local static:
// when the process exits or the library unloads).
#pragma once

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

 private:
  std::string variable_;
  std::string prefix_;
  std::mutex mutex_;
  std::string temporary_;  // made on first use; empty until then
};
