#include "win32/WinPrinterSettingsLock.h"

#include <map>
#include <system_error>

#include "win32/WinFileLock.h"
#include "win32/WinSettingsRoot.h"

namespace {

// The printer lock files this thread holds, and how often each is taken.
// The file lock binds open descriptors, so a second descriptor of the same
// thread would wait for the first for ever: a thread takes each file once.
struct GHeldLock {
  std::unique_ptr<WinFileLock> lock;
  int count = 0;
};
thread_local std::map<std::string, GHeldLock> tHeldLocks;

}  // namespace

std::filesystem::path WinPrinterFile(const std::string& name, const char* extension) {
  const std::string root = WinSettingsRoot();
  if (root.empty()) return {};
  std::string file;
  static const char kHex[] = "0123456789ABCDEF";
  for (const unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      file.push_back(static_cast<char>(c));
    } else {
      file += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  const std::filesystem::path folder = std::filesystem::path(root) / "printers";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  return folder / (file + extension);
}

WinPrinterSettingsLock::WinPrinterSettingsLock(const std::string& name) {
  const std::filesystem::path file = WinPrinterFile(name, ".lock");
  if (file.empty()) {
    failure_ = "there is no settings root to hold the lock file";
    return;
  }
  file_ = file.string();
  GHeldLock& held = tHeldLocks[file_];
  if (held.count == 0) {
    held.lock = std::make_unique<WinFileLock>(file, 0666);
    if (!held.lock->Held()) {
      failure_ = "the lock file '" + file_ + "' cannot be taken (" + held.lock->Failure() + ")";
      tHeldLocks.erase(file_);
      return;
    }
  }
  ++held.count;
  held_ = true;
}

WinPrinterSettingsLock::~WinPrinterSettingsLock() {
  if (!held_) return;
  const auto found = tHeldLocks.find(file_);
  if (found != tHeldLocks.end() && --found->second.count == 0) tHeldLocks.erase(found);
}
