// The files a printer keeps beside its settings under the settings root
// (printers/NAME.EXTENSION), and the lock of its settings.
//
// Every program and module that reads a printer's settings and writes them
// back in one step (the sheets, the installer, the font-DIMM notes of the
// user interface) holds the printer's settings lock meanwhile, so that one at
// a time does.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

class WinFileLock;

// Printer `name`'s file `extension` in the settings root's printers folder
// (made when missing): the name as a file name, letters and digits as they
// are and anything else as %XX. Empty without a root.
std::filesystem::path WinPrinterFile(const std::string& name, const char* extension);

// Holds the lock of printer `name`'s settings (its ".lock" file, see
// WinFileLock, made so that every user of the root can take it) while it
// lives. A thread that holds the lock already takes it
// again at once: a module called while its caller holds the lock may take
// it too. Without a lock file (a root that cannot be written) it holds
// nothing: Held() is false.
class WinPrinterSettingsLock {
 public:
  explicit WinPrinterSettingsLock(const std::string& name);
  ~WinPrinterSettingsLock();
  WinPrinterSettingsLock(const WinPrinterSettingsLock&) = delete;
  WinPrinterSettingsLock& operator=(const WinPrinterSettingsLock&) = delete;

  bool Held() const { return held_; }
  // Why the lock is not held ("the lock file '...' cannot be taken (it is a
  // directory)"); empty while it is.
  const std::string& Failure() const { return failure_; }

 private:
  std::string file_;
  std::string failure_;
  bool held_ = false;
};
