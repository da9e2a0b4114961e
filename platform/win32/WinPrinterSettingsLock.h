// The files a printer keeps beside its settings under the settings root
// (printers/NAME.EXTENSION), and the lock of its settings.
//
// Every program and module that reads a printer's settings and writes them
// back in one step (the sheets, the installer, the font-DIMM notes of the
// user interface) holds the printer's settings lock meanwhile, so that one at
// a time does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "win32/WinSettingsRoot.h"

class WinFileLock;

// Printer `name`'s file `extension` in the settings root's printers folder
// (made when missing): the name as the spooler's key in the hive names the
// printer (ASCII letters of either case alike, "\\" as ","), as a file name:
// letters in lower case, digits as they are and anything else as %XX. So
// every spelling of one printer has one lock and one count. Empty without a
// root or when the folder is refused (a link, another user's: see
// WinOpenSettingsFolder), with `*failure` (may be null) saying why.
std::filesystem::path WinPrinterFile(const std::string& name, const char* extension,
                                     std::string* failure = nullptr);
// The same file as a name in the printers folder (WinPrinterFolder), for a
// reader or writer that works from the folder's descriptor.
std::string WinPrinterFileName(const std::string& name, const char* extension);
// The settings root's printers folder as its check accepted it (made when
// missing), or closed with `*failure` (may be null) saying why.
WinSettingsDirectory WinPrinterFolder(std::string* failure);

// Why printer `name` can have no files under the settings root (its longest
// file name, "<name>.generation", would be longer than the 255 bytes a file
// name may have: "the printer's name makes a file name of 260 bytes, ..."),
// or empty when it can. A printer is never installed without them.
std::string WinPrinterFilesProblem(const std::string& name);

// Printer `name`'s change count (printers/NAME.generation: how often its
// settings were stored, so that a sheet can tell they changed since it read
// them; 0 when there is none), read as an outside input (a regular file of
// a few bytes, never through a link or a FIFO). False, with `*refused`
// saying why, when the folder or what is in the file's place is refused.
bool WinReadPrinterChangeCount(const std::string& name, uint64_t* count, std::string* refused);
// Counts one more change of printer `name`'s settings: call it holding the
// lock below, before the change is stored. False when the count cannot be
// read or written: `*refused` says why the folder or file was refused (and
// `*file` is empty), or `*error` is the errno of the failed write (and
// `*file` the count's path).
bool WinCountPrinterChange(const std::string& name, std::string* refused, int* error,
                           std::string* file);

// Holds the lock of printer `name`'s settings (its ".lock" file, see
// WinFileLock, made so that every user of the root can take it) while it
// lives. A thread that holds the lock already takes it
// again at once: a module called while its caller holds the lock may take
// it too. Without a lock file (a root that cannot be written, a printer
// whose name makes no file name, a holder that kept it past the wait's
// limit) it holds nothing: Held() is false.
class WinPrinterSettingsLock {
 public:
  // Makes this thread's record of the printer locks it holds now, so that
  // the C library registers its destructor before any work (it ends the
  // process when it cannot); see WinPrepareThreadState.
  static void PrepareThread();
  explicit WinPrinterSettingsLock(const std::string& name);
  ~WinPrinterSettingsLock();
  WinPrinterSettingsLock(const WinPrinterSettingsLock&) = delete;
  WinPrinterSettingsLock& operator=(const WinPrinterSettingsLock&) = delete;

  bool Held() const { return held_; }
  // True when the lock is not held only because another process kept it
  // past the wait.
  bool KeptByAnother() const { return keptByAnother_; }
  // Why the lock is not held ("the lock file '...' cannot be taken (it is a
  // directory)"); empty while it is.
  const std::string& Failure() const { return failure_; }

 private:
  std::string file_;
  std::string failure_;
  bool held_ = false;
  bool keptByAnother_ = false;
};
