#include "win32/WinPrinterSettingsLock.h"

#include <map>
#include <string>
#include <vector>

#include "win32/WinFileLock.h"
#include "win32/WinFiles.h"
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

// The longest extension of a printer's files, and the longest file name.
constexpr char kLongestExtension[] = ".generation";
constexpr size_t kLongestFileName = 255;

// The printer's name as a file name, without its extension.
std::string PrinterFileStem(const std::string& name) {
  std::string file;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : name) {
    // The spooler keys a printer by its name with "\\" made ","; the hive
    // folds the case of ASCII letters in key names.
    if (c == '\\') c = ',';
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      file.push_back(static_cast<char>(c));
    } else {
      file += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return file;
}

}  // namespace

std::filesystem::path WinPrinterFile(const std::string& name, const char* extension,
                                     std::string* failure) {
  const WinSettingsDirectory folder = WinPrinterFolder(failure);
  if (!folder.IsOpen()) return {};
  return folder.Entry(WinPrinterFileName(name, extension));
}

std::string WinPrinterFileName(const std::string& name, const char* extension) {
  return PrinterFileStem(name) + extension;
}

WinSettingsDirectory WinPrinterFolder(std::string* failure) {
  return WinOpenSettingsFolder("printers", true, failure);
}

std::string WinPrinterFilesProblem(const std::string& name) {
  const size_t length = PrinterFileStem(name).size() + sizeof(kLongestExtension) - 1;
  if (length <= kLongestFileName) return {};
  return "the printer's name makes a file name of " + std::to_string(length) +
         " bytes for its settings (its change count, printers/NAME" + kLongestExtension +
         "), longer than the " + std::to_string(kLongestFileName) + " a file name may have";
}

bool WinReadPrinterChangeCount(const std::string& name, uint64_t* count, std::string* refused) {
  *count = 0;
  const WinSettingsDirectory folder = WinPrinterFolder(refused);
  if (!folder.IsOpen()) return false;
  std::vector<uint8_t> bytes;
  bool missing = false;
  if (!WinReadSettingsFile(folder, WinPrinterFileName(name, ".generation"), kWinCountFileLimit,
                           &bytes, refused, &missing))
    return false;
  if (missing) return true;
  for (const uint8_t digit : bytes) {
    if (digit < '0' || digit > '9') break;
    *count = *count * 10 + (digit - '0');
  }
  return true;
}

bool WinCountPrinterChange(const std::string& name, std::string* refused, int* error,
                           std::string* file) {
  *error = 0;
  uint64_t count = 0;
  if (!WinReadPrinterChangeCount(name, &count, refused)) return false;
  const WinSettingsDirectory folder = WinPrinterFolder(refused);
  if (!folder.IsOpen()) return false;
  const std::string entry = WinPrinterFileName(name, ".generation");
  *file = folder.Entry(entry).string();
  return WinReplaceFileAt(folder.Descriptor(), entry, std::to_string(count + 1), error);
}

void WinPrinterSettingsLock::PrepareThread() { static_cast<void>(tHeldLocks.empty()); }

WinPrinterSettingsLock::WinPrinterSettingsLock(const std::string& name) {
  if (std::string problem = WinPrinterFilesProblem(name); !problem.empty()) {
    failure_ = std::move(problem);
    return;
  }
  const WinSettingsDirectory folder = WinPrinterFolder(&failure_);
  if (!folder.IsOpen()) return;
  const std::filesystem::path file = folder.Entry(WinPrinterFileName(name, ".lock"));
  file_ = file.string();
  GHeldLock& held = tHeldLocks[file_];
  if (held.count == 0) {
    // Taken in the folder the check accepted, through its descriptor.
    held.lock = std::make_unique<WinFileLock>(folder.Descriptor(), file, 0666);
    if (!held.lock->Held()) {
      failure_ = "the lock file '" + file_ + "' cannot be taken (" + held.lock->Failure() + ")";
      keptByAnother_ = held.lock->KeptByAnother();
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
