#include "win32/WinRegistry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "win32/WinErrors.h"
#include "win32/WinFileLock.h"
#include "win32/WinFiles.h"
#include "win32/WinHostProcess.h"
#include "win32/WinSettingsRoot.h"

struct WinRegistryKey {
  uint32_t hive;
  std::u16string path;  // parts joined by '\', as the key was first created
  REGSAM access;
  // The hives' folder as its check accepted it when the key (or the key it
  // was opened from) was opened: every call on the key reads and writes
  // the hive through this descriptor, so that a chain of calls on one key
  // opens and checks the folder once. Closed when the folder was missing
  // then; the first call that finds it keeps it.
  std::shared_ptr<WinSettingsDirectory> folder;
};

namespace {

constexpr uint32_t kHiveCount = 4;
// The settings root's folder of the hives and their locks.
constexpr char kHiveFolder[] = "registry";
constexpr const char* kHiveFileNames[kHiveCount] = {"HKCR.hive", "HKCU.hive", "HKLM.hive",
                                                    "HKU.hive"};
constexpr char kHiveMagic[4] = {'Z', 'R', 'R', 'H'};
// Format 2: the magic, the format, the keys, then a CRC-32 of every byte
// before it, so that damage anywhere (a key's name as much as a count) is
// found and the file is reported as damaged rather than read as other keys.
constexpr uint32_t kHiveFormat = 2;
constexpr uint32_t kEarlierHiveFormat = 1;
constexpr size_t kHiveChecksumBytes = 4;
// Every user of a shared settings root takes the hives' locks.
constexpr uint32_t kHiveLockPermissions = 0666;
// A writer's new hive file carries this mode bit (the sticky bit, which
// means nothing on a regular file) from the time it is made until the
// folder has been flushed after it was put in place: until then the writer
// may yet put the old file back (SaveHive, MoveIntoPlace), so a reader
// does not take what it holds as settled.
constexpr mode_t kPendingMark = S_ISVTX;

// The CRC-32 of zlib and PNG (reflected, polynomial 0xEDB88320).
uint32_t HiveChecksum(const uint8_t* bytes, size_t count) {
  static constexpr auto kTable = [] {
    std::array<uint32_t, 256> made{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

struct GHiveValue {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  bool operator==(const GHiveValue&) const = default;
};

struct GHiveKey {
  std::u16string path;
  std::vector<GHiveValue> values;
  bool operator==(const GHiveKey&) const = default;
};

// Keys by folded path; the root key ("") always exists.
using GHive = std::map<std::u16string, GHiveKey, std::less<>>;

std::mutex gRegistryMutex;
std::set<WinRegistryKey*> gOpenKeys;

char16_t FoldUnit(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

std::u16string Fold(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& unit : folded) unit = FoldUnit(unit);
  return folded;
}

std::vector<std::u16string> SplitPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::u16string JoinPath(const std::vector<std::u16string>& parts, size_t count) {
  std::u16string joined;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) joined += u'\\';
    joined += parts[i];
  }
  return joined;
}

// The hive's file, spelt the same way on every call (the cache compares it).
std::string HivePath(uint32_t hive) {
  std::string path = WinSettingsRoot();
  if (!path.empty() && path.back() != '/') path += '/';
  path += kHiveFolder;
  path += '/';
  path += kHiveFileNames[hive];
  return path;
}

// Reads little-endian fields from a hive file, checking every length against
// the bytes that remain.
class GHiveReader {
 public:
  explicit GHiveReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  bool ReadU32(uint32_t* value) {
    if (Remaining() < 4) return false;
    *value = static_cast<uint32_t>(bytes_[at_]) | static_cast<uint32_t>(bytes_[at_ + 1]) << 8 |
             static_cast<uint32_t>(bytes_[at_ + 2]) << 16 |
             static_cast<uint32_t>(bytes_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  bool ReadUnits(std::u16string* text) {
    uint32_t count = 0;
    if (!ReadU32(&count) || Remaining() / 2 < count) return false;
    text->resize(count);
    for (uint32_t i = 0; i < count; ++i, at_ += 2)
      (*text)[i] = static_cast<char16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    return true;
  }
  bool ReadBytes(std::vector<uint8_t>* data) {
    uint32_t count = 0;
    if (!ReadU32(&count) || Remaining() < count) return false;
    data->assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return true;
  }
  size_t Remaining() const { return bytes_.size() - at_; }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

class GHiveWriter {
 public:
  void WriteU32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back((value >> shift) & 0xFF);
  }
  void WriteUnits(const std::u16string& text) {
    WriteU32(static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) {
      bytes_.push_back(unit & 0xFF);
      bytes_.push_back(unit >> 8);
    }
  }
  void WriteBytes(const std::vector<uint8_t>& data) {
    WriteU32(static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// True when the parsed keys are laid out as the hive's writers lay them out,
// which is all that can be checked of a hive without a checksum: the root
// key first and the keys in the order of their folded paths, each path of
// non-empty parts whose parent came before it (a key is made with its
// parents and deleted with its children), and no two values of a key with
// one name. A changed byte in the name of a key with sub-keys, or one that
// breaks the order, is found so; a changed value is not.
bool IsLaidOutAsWritten(const std::vector<GHiveKey>& keys) {
  if (keys.empty() || !keys[0].path.empty()) return false;
  std::set<std::u16string, std::less<>> seen{u""};
  std::u16string previous;
  for (size_t k = 0; k < keys.size(); ++k) {
    const GHiveKey& key = keys[k];
    std::set<std::u16string> names;
    for (const GHiveValue& value : key.values) {
      if (!names.insert(Fold(value.name)).second) return false;
    }
    if (k == 0) continue;
    const std::u16string folded = Fold(key.path);
    if (folded <= previous || folded.front() == u'\\' || folded.back() == u'\\' ||
        folded.find(u"\\\\") != std::u16string::npos)
      return false;
    const size_t separator = folded.rfind(u'\\');
    const std::u16string_view parent = separator == std::u16string::npos
                                           ? std::u16string_view()
                                           : std::u16string_view(folded).substr(0, separator);
    if (seen.find(parent) == seen.end()) return false;
    seen.insert(folded);
    previous = folded;
  }
  return true;
}

// Parses a hive file; false when it is damaged.
bool ParseHive(const std::vector<uint8_t>& bytes, GHive* hive) {
  if (bytes.size() < sizeof(kHiveMagic) + sizeof(uint32_t) ||
      std::memcmp(bytes.data(), kHiveMagic, sizeof(kHiveMagic)) != 0)
    return false;
  // Hives written before the checksum (format 1) still read, so that a
  // settings root made by an earlier version keeps its printers, as far as
  // their layout shows them sound (IsLaidOutAsWritten); the next write
  // stores them in format 2.
  size_t checked = bytes.size();
  if (bytes[sizeof(kHiveMagic)] != kEarlierHiveFormat) {
    if (bytes.size() < sizeof(kHiveMagic) + kHiveChecksumBytes) return false;
    checked -= kHiveChecksumBytes;
    uint32_t stored = 0;
    for (size_t i = 0; i < kHiveChecksumBytes; ++i)
      stored |= static_cast<uint32_t>(bytes[checked + i]) << (8 * i);
    if (stored != HiveChecksum(bytes.data(), checked)) return false;
  }
  const std::vector<uint8_t> body(bytes.begin() + sizeof(kHiveMagic),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(checked));
  GHiveReader reader(body);
  uint32_t format = 0;
  uint32_t keyCount = 0;
  if (!reader.ReadU32(&format) ||
      format != (checked == bytes.size() ? kEarlierHiveFormat : kHiveFormat) ||
      !reader.ReadU32(&keyCount))
    return false;
  // A key takes at least 8 bytes (path length and value count).
  if (reader.Remaining() / 8 < keyCount) return false;
  std::vector<GHiveKey> keys(keyCount);
  for (GHiveKey& key : keys) {
    uint32_t valueCount = 0;
    if (!reader.ReadUnits(&key.path) || !reader.ReadU32(&valueCount)) return false;
    // A value takes at least 12 bytes (name length, type, data length).
    if (reader.Remaining() / 12 < valueCount) return false;
    key.values.resize(valueCount);
    for (GHiveValue& value : key.values) {
      if (!reader.ReadUnits(&value.name) || !reader.ReadU32(&value.type) ||
          !reader.ReadBytes(&value.data))
        return false;
    }
  }
  if (reader.Remaining() != 0 || !IsLaidOutAsWritten(keys)) return false;
  for (GHiveKey& key : keys) {
    std::u16string folded = Fold(key.path);
    hive->emplace_hint(hive->end(), std::move(folded), std::move(key));
  }
  return true;
}

// What this process last read or wrote of a hive: the file, held open so
// that no other file can take its identity while it is held, its bytes and
// the keys parsed from them. Before a call uses the keys it checks that the
// hive's path still names that file and that the file still holds those
// bytes (a stat and a read of a few kilobytes), so a hive another process
// renamed into place or changed in place is read again at the next call,
// and an unchanged one is not parsed again.
struct GHiveCache {
  bool valid = false;
  std::string path;
  int descriptor = -1;  // -1 with `valid`: there was no file, the hive is empty
  dev_t device = 0;
  ino_t inode = 0;
  // The file carried the writer's mark (kPendingMark) when last looked at:
  // its writer may yet put the old file back.
  bool pending = false;
  std::vector<uint8_t> bytes;
  GHive keys;
};

GHiveCache gHiveCaches[kHiveCount];
std::vector<uint8_t> gHiveScratch;
// How many times each hive's cache was read afresh from its file, and that
// count as it was when the process last let the hive's lock go: the cache
// then holds a file it read or wrote under the lock.
uint64_t gHiveLoads[kHiveCount];
uint64_t gHiveLoadsUnderLock[kHiveCount];

void Forget(GHiveCache& cache) {
  if (cache.descriptor >= 0) ::close(cache.descriptor);
  cache = GHiveCache{};
}

// Reads the whole of the open file from its start; false on an error. A file
// of the `expected` size is read in one call.
bool ReadWhole(int descriptor, size_t expected, std::vector<uint8_t>* bytes) {
  bytes->resize(expected + 1);
  size_t at = 0;
  for (;;) {
    if (bytes->size() == at) bytes->resize(2 * at + 4096);
    const ssize_t got =
        ::pread(descriptor, bytes->data() + at, bytes->size() - at, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    at += static_cast<size_t>(got);
    // Short of the room given: the end (a file growing meanwhile is read
    // again at the next call, its bytes then differing).
    if (got == 0 || at < bytes->size()) break;
  }
  bytes->resize(at);
  return true;
}

// True when `cache` still holds the file `named` names, with the same bytes.
bool StillHolds(const GHiveCache& cache, const std::string& path, const struct stat& named) {
  if (!cache.valid || cache.descriptor < 0 || cache.path != path) return false;
  if (!S_ISREG(named.st_mode) || named.st_dev != cache.device || named.st_ino != cache.inode ||
      static_cast<size_t>(named.st_size) != cache.bytes.size())
    return false;
  return ReadWhole(cache.descriptor, cache.bytes.size(), &gHiveScratch) &&
         gHiveScratch == cache.bytes;
}

// Why this thread's last call on each hive could not read it (its folder or
// its file refused, a read ended by a signal); empty when it could.
thread_local std::string tReadFailures[kHiveCount];

using GFolder = std::shared_ptr<WinSettingsDirectory>;

// The hives' folder for a call on `hive` through a key that holds `held`:
// that one when it is open, else the folder opened and checked now
// (WinOpenSettingsFolder; closed when it is missing). Null when the folder
// is refused, its reason in tReadFailures.
GFolder CallFolder(uint32_t hive, const GFolder& held) {
  if (held && held->IsOpen()) return held;
  std::string& failure = tReadFailures[hive];
  auto opened =
      std::make_shared<WinSettingsDirectory>(WinOpenSettingsFolder(kHiveFolder, false, &failure));
  if (!opened->IsOpen() && !failure.empty()) return nullptr;
  return opened;
}

// The hive's file in `folder` (spelt as HivePath spells it while the folder
// is missing), for the cache and messages.
std::string HivePathIn(uint32_t hive, const WinSettingsDirectory& folder) {
  return folder.Path().empty() ? HivePath(hive) : folder.Entry(kHiveFileNames[hive]).string();
}

// The hive's keys as its file in `folder` (the hives' folder as its check
// accepted it, CallFolder; closed: there is none yet) holds them now (no
// file: only the root key). The keys stay the cache's: valid until the
// next call on the hive (caller holds gRegistryMutex). The hive is read
// only as a settings file (WinOpenSettingsFile): anything else is
// ERROR_CANTREAD, its reason in tReadFailures. The file is looked at once
// a call (its status, and its bytes compared with the cache's); the folder
// is not opened again.
LSTATUS LoadHive(uint32_t index, const WinSettingsDirectory& folder, GHive** keys) {
  GHiveCache& cache = gHiveCaches[index];
  std::string& failure = tReadFailures[index];
  failure.clear();
  const std::string path = HivePathIn(index, folder);
  struct stat named {};
  const bool exists = folder.IsOpen() && ::fstatat(folder.Descriptor(), kHiveFileNames[index],
                                                   &named, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && StillHolds(cache, path, named)) {
    cache.pending = (named.st_mode & kPendingMark) != 0;
    *keys = &cache.keys;
    return ERROR_SUCCESS;
  }
  if (!exists && cache.valid && cache.descriptor < 0 && cache.path == path) {
    *keys = &cache.keys;
    return ERROR_SUCCESS;
  }
  Forget(cache);
  GHiveCache fresh;
  fresh.path = path;
  fresh.pending = exists && (named.st_mode & kPendingMark) != 0;
  struct stat opened {};
  if (exists) {
    fresh.descriptor =
        WinOpenSettingsFile(folder, kHiveFileNames[index], kWinHiveFileLimit, &opened, &failure);
    if (fresh.descriptor < 0 && !failure.empty()) return ERROR_CANTREAD;
  }
  if (fresh.descriptor >= 0) {
    if (!WinReadSettingsBytes(fresh.descriptor, static_cast<uint64_t>(opened.st_size),
                              &fresh.bytes)) {
      ::close(fresh.descriptor);
      const int signal = WinTerminationSignal();
      failure = "the hive '" + path + "' " +
                (signal != 0 ? "was not read: the read was ended by " + WinSignalName(signal)
                             : std::string("cannot be read"));
      return ERROR_CANTREAD;
    }
    if (!ParseHive(fresh.bytes, &fresh.keys)) {
      ::close(fresh.descriptor);
      return ERROR_BADDB;
    }
    fresh.device = opened.st_dev;
    fresh.inode = opened.st_ino;
  }
  if (fresh.keys.find(u"") == fresh.keys.end()) fresh.keys[u""] = GHiveKey{};
  fresh.valid = true;
  cache = std::move(fresh);
  ++gHiveLoads[index];
  *keys = &cache.keys;
  return ERROR_SUCCESS;
}

// Why this thread's last change of each hive could not take its lock; empty
// when it could.
thread_local std::string tLockFailures[kHiveCount];

// Holds the hive's lock file (registry/<hive>.lock) locked for one call that
// may change the hive, so that processes sharing the settings root read and
// rewrite a hive one at a time. A lock that cannot be taken (a root this user
// cannot write, a lock file made a folder) lets the call read, but it writes
// nothing (SaveHive): a hive written unlocked would drop another process's
// change written meanwhile.
//
// The lock file is taken in the folder the call's key holds (CallFolder);
// without one (a predefined key, a folder missing until now) the folder is
// made when missing and reached without following a link
// (WinOpenSettingsFolder): a folder that is refused is named as the reason,
// and nothing is written.
class GHiveLock {
 public:
  GHiveLock(uint32_t index, const GFolder& held) : index_(index) {
    std::string& failure = tLockFailures[index];
    failure.clear();
    if (held && held->IsOpen()) {
      folder_ = held;
    } else {
      folder_ = std::make_shared<WinSettingsDirectory>(
          WinOpenSettingsFolder(kHiveFolder, true, &failure));
      if (!folder_->IsOpen()) return;
    }
    std::filesystem::path path = HivePathIn(index, *folder_);
    path.replace_extension(".lock");
    lock_.emplace(folder_->Descriptor(), path, kHiveLockPermissions);
    if (!lock_->Held())
      failure = "the lock file '" + path.string() + "' cannot be taken (" + lock_->Failure() + ")";
  }
  // The hive was read (or written) under the lock: the cache holds that file.
  ~GHiveLock() {
    if (Held()) gHiveLoadsUnderLock[index_] = gHiveLoads[index_];
  }
  GHiveLock(const GHiveLock&) = delete;
  GHiveLock& operator=(const GHiveLock&) = delete;

  bool Held() const { return lock_ && lock_->Held(); }
  // The hives' folder as the check accepted it when the lock was taken: the
  // hive is read and written relative to it, never through its path again.
  const WinSettingsDirectory& Folder() const { return *folder_; }
  // The same, for a key to keep (open only once the folder exists).
  const GFolder& SharedFolder() const { return folder_; }
  // The status of a change refused for want of the lock: another process
  // keeping it is told apart from a lock file that cannot be taken at all.
  LSTATUS Refusal() const {
    return lock_ && lock_->KeptByAnother() ? ERROR_LOCK_VIOLATION : ERROR_LOCK_FAILED;
  }

 private:
  uint32_t index_;
  GFolder folder_;
  std::optional<WinFileLock> lock_;
};

// Whether a call found, on the hive as read without its lock, to leave the
// hive as it is, may answer so without the lock: unless the file it read
// carries a writer's mark (kPendingMark), which that writer may yet replace
// with the old file, and was not read under the lock since (a writer killed
// before it took its mark off leaves it for good, and its lock free). Only
// then does the call take the lock (waiting for that writer) and look again.
bool SettledWithoutLock(uint32_t hive) {
  const GHiveCache& cache = gHiveCaches[hive];
  return !cache.valid || !cache.pending || gHiveLoads[hive] == gHiveLoadsUnderLock[hive];
}

// What a call that changes nothing answers when it looked again under the
// lock: `status`, unless another process kept the lock past the wait (a
// hive in the middle of a change cannot be confirmed). A lock that cannot
// be taken at all (a root this user may only read) leaves the answer read
// without it.
LSTATUS ConfirmedNoChange(const GHiveLock& lock, LSTATUS status) {
  return lock.Held() || lock.Refusal() != ERROR_LOCK_VIOLATION ? status : ERROR_LOCK_VIOLATION;
}

// Removes what writers of the hive killed while they wrote left in its
// folder: their partial files (whose process no longer runs) and the one
// temporary name that writers before the partial names used. Only the
// holder of the hive's lock calls it, so no writer of this hive is busy.
void SweepAbandonedWrites(int folder, const std::string& name) {
  WinSweepAbandonedPartialsAt(folder);
  ::unlinkat(folder, (name + ".new").c_str(), 0);
}

// Puts the file `temporary` (open as `descriptor`) at `path`, atomically: a
// reader sees the old file or the new one whole. An old file is swapped with
// the new one and then removed rather than renamed over, so that it can be
// put back; a file system that cannot swap gets the plain rename.
//
// A swap, unlike a rename over a file, does not make the file system write
// the new file's data before the name points at it (ext4's safeguard for
// programs that replace files by renaming): a power cut could leave a name
// for a file whose bytes never reached the disk, a hive the checksum then
// refuses, and every printer's settings lost. So the new file is flushed
// before the swap (when that fails the old file stays) and the folder after
// it (when that fails the old file is swapped back). False, with the
// system's error number in `*failure` and `temporary` still holding the new
// file, when the new file is not in place.
bool MoveIntoPlace(int descriptor, int folder, const std::string& temporary,
                   const std::string& name, int* failure) {
  if (::fdatasync(descriptor) != 0) {
    *failure = errno;
    return false;
  }
  if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
    if (!WinFlushFolderAt(folder, failure)) {
      ::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE);
      return false;
    }
    ::unlinkat(folder, temporary.c_str(), 0);
    return true;
  }
  if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    *failure = errno;
    return false;
  }
  // Renamed over: the old file is gone, and a folder that cannot be flushed
  // is still reported.
  return WinFlushFolderAt(folder, failure);
}

// Writes the hive to a new file and moves it over the old one, so a reader
// never sees half a hive; the new file and `hive` become the cache. Each
// writer's new file has a name of its own (a partial name with its process
// id). Unless `lock` is held, writing nothing: ERROR_LOCK_VIOLATION when
// another process kept it, else ERROR_LOCK_FAILED.
LSTATUS SaveHive(uint32_t index, const GHiveLock& lock, GHive hive) {
  if (!lock.Held()) return lock.Refusal();
  GHiveWriter writer;
  writer.WriteU32(kHiveFormat);
  writer.WriteU32(static_cast<uint32_t>(hive.size()));
  for (const auto& [folded, key] : hive) {
    writer.WriteUnits(key.path);
    writer.WriteU32(static_cast<uint32_t>(key.values.size()));
    for (const GHiveValue& value : key.values) {
      writer.WriteUnits(value.name);
      writer.WriteU32(value.type);
      writer.WriteBytes(value.data);
    }
  }
  std::vector<uint8_t> bytes(kHiveMagic, kHiveMagic + sizeof(kHiveMagic));
  bytes.insert(bytes.end(), writer.Bytes().begin(), writer.Bytes().end());
  const uint32_t checksum = HiveChecksum(bytes.data(), bytes.size());
  for (size_t i = 0; i < kHiveChecksumBytes; ++i)
    bytes.push_back(static_cast<uint8_t>(checksum >> (8 * i)));

  // Written in the folder the lock's check accepted, through its
  // descriptor: a link put in the folder's place since is never followed.
  const int folder = lock.Folder().Descriptor();
  const std::string path = HivePathIn(index, lock.Folder());
  const std::string name = kHiveFileNames[index];
  SweepAbandonedWrites(folder, name);
  const std::string temporary = WinPartialFileBeside(name).string();
  // Made with the writer's mark, taken off once the file is in place for
  // good (kPendingMark).
  const int descriptor =
      ::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               0666 | kPendingMark);
  if (descriptor < 0) return WinIsNoSpaceError(errno) ? ERROR_DISK_FULL : ERROR_CANTWRITE;
  bool written = true;
  int failure = 0;
  for (size_t at = 0; written && at < bytes.size();) {
    const ssize_t put = ::write(descriptor, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    written = put > 0;
    if (written) at += static_cast<size_t>(put);
    // A write that takes nothing without an error is a full disk too.
    if (!written) failure = put < 0 ? errno : ENOSPC;
  }
  struct stat opened {};
  // A hive that cannot be written whole (a full disk) or flushed leaves no
  // new file; a lack of room is told apart from other failures.
  if (!written || ::fstat(descriptor, &opened) != 0 ||
      !MoveIntoPlace(descriptor, folder, temporary, name, &failure)) {
    if (failure == 0) failure = errno;
    ::close(descriptor);
    ::unlinkat(folder, temporary.c_str(), 0);
    return WinIsNoSpaceError(failure) ? ERROR_DISK_FULL : ERROR_CANTWRITE;
  }
  // In place for good: readers may take it as it is. (Should the mark stay,
  // readers only look again under the lock before answering a call that
  // changes nothing.)
  const bool settled = ::fchmod(descriptor, opened.st_mode & 07777 & ~kPendingMark) == 0;
  GHiveCache& cache = gHiveCaches[index];
  Forget(cache);
  cache.valid = true;
  cache.pending = !settled;
  cache.path = path;
  cache.descriptor = descriptor;
  cache.device = opened.st_dev;
  cache.inode = opened.st_ino;
  cache.bytes = std::move(bytes);
  cache.keys = std::move(hive);
  return ERROR_SUCCESS;
}

bool IsPredefined(HKEY key) {
  const auto value = reinterpret_cast<uintptr_t>(key);
  return value >= 0x80000000u && value < 0x80000000u + kHiveCount;
}

// The hive a predefined key stands for.
uint32_t PredefinedHive(HKEY key) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) - 0x80000000u);
}

// What a call needs of an open or predefined key: its hive, path, access and
// the folder it holds (null for a predefined key).
struct GResolved {
  uint32_t hive = 0;
  std::u16string path;
  REGSAM access = 0;
  GFolder folder;
};

// The hive, path, access and folder of an open or predefined key (caller
// holds the lock).
bool Resolve(HKEY key, GResolved* resolved) {
  if (IsPredefined(key)) {
    *resolved = GResolved{PredefinedHive(key), {}, KEY_ALL_ACCESS, nullptr};
    return true;
  }
  if (gOpenKeys.find(key) == gOpenKeys.end()) return false;
  *resolved = GResolved{key->hive, key->path, key->access, key->folder};
  return true;
}

// Keeps the folder a call used in the key it was made on, when the key
// holds none that is open yet (caller holds the lock).
void KeepFolder(HKEY key, const GFolder& folder) {
  if (IsPredefined(key) || !folder || !folder->IsOpen()) return;
  if (key->folder == nullptr || !key->folder->IsOpen()) key->folder = folder;
}

// The resolved base and base + subKey's path split at its separators (caller
// holds the lock); false for a key not open.
bool ResolveSubKey(HKEY base, LPCWSTR subKey, GResolved* resolved,
                   std::vector<std::u16string>* parts) {
  if (!Resolve(base, resolved)) return false;
  *parts = SplitPath(resolved->path);
  for (auto& part : SplitPath(subKey ? std::u16string_view(subKey) : std::u16string_view()))
    parts->push_back(std::move(part));
  return true;
}

// Opens (and with `create`, makes) base + subKey. The key opened holds the
// folder the call read the hive in (the base's, when it holds one).
LSTATUS OpenKey(HKEY base, LPCWSTR subKey, REGSAM access, bool create, PHKEY result,
                DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> guard(gRegistryMutex);
  GResolved resolved;
  std::vector<std::u16string> parts;
  if (!ResolveSubKey(base, subKey, &resolved, &parts)) return ERROR_INVALID_HANDLE;
  const uint32_t hive = resolved.hive;

  // Keys are looked for first without the hive's file lock: a key that
  // exists opens without it, so that a program opening settings it does not
  // change never waits for another's writer. Only keys that must be made
  // take the lock; the hive is read again under it, since another process
  // may have made them meanwhile. A reader sees the old file or the new one
  // whole.
  GFolder folder = CallFolder(hive, resolved.folder);
  if (folder == nullptr) return ERROR_CANTREAD;
  KeepFolder(base, folder);
  GHive* loaded = nullptr;
  if (const LSTATUS status = LoadHive(hive, *folder, &loaded); status != ERROR_SUCCESS)
    return status;
  const std::u16string whole = JoinPath(parts, parts.size());
  const std::u16string folded = Fold(whole);
  std::optional<GHiveLock> lock;
  if (loaded->find(folded) == loaded->end() || (create && !SettledWithoutLock(hive))) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    // A key to make, or one made that is there in a file its writer may yet
    // take back: looked at again under the lock.
    lock.emplace(hive, folder);
    folder = lock->SharedFolder();
    KeepFolder(base, folder);
    if (!folder->IsOpen()) return lock->Refusal();
    if (const LSTATUS status = LoadHive(hive, *folder, &loaded); status != ERROR_SUCCESS)
      return status;
    if (loaded->find(folded) != loaded->end()) {
      if (const LSTATUS status = ConfirmedNoChange(*lock, ERROR_SUCCESS); status != ERROR_SUCCESS)
        return status;
    }
  } else {
    tLockFailures[hive].clear();
  }
  // Keys being made go into a copy, which replaces the cached keys once saved.
  std::optional<GHive> changed;
  const GHive* keys = loaded;
  bool created = false;
  // Each key along the way is a leading part of the whole path.
  size_t end = 0;
  for (size_t count = 1; count <= parts.size(); ++count) {
    end += (count > 1 ? 1 : 0) + parts[count - 1].size();
    const std::u16string_view leading = std::u16string_view(folded).substr(0, end);
    if (keys->find(leading) != keys->end()) continue;
    if (!changed) {
      changed.emplace(*loaded);
      keys = &*changed;
    }
    changed->emplace(std::u16string(leading), GHiveKey{whole.substr(0, end), {}});
    created = true;
  }
  const std::u16string openedPath = keys->find(std::u16string_view(folded))->second.path;
  if (created) {
    if (const LSTATUS status = SaveHive(hive, *lock, std::move(*changed)); status != ERROR_SUCCESS)
      return status;
  }
  auto* opened = new WinRegistryKey{hive, openedPath, access, folder};
  gOpenKeys.insert(opened);
  *result = opened;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  }
  return true;
}

GHiveValue* FindValue(GHiveKey& key, std::u16string_view name) {
  for (GHiveValue& value : key.values) {
    if (SameName(value.name, name)) return &value;
  }
  return nullptr;
}

// Runs `operation` on the stored key behind `key`, after the access check;
// saves the hive afterwards when `modifies`.
template <typename Operation>
LSTATUS WithKey(HKEY key, REGSAM needed, bool modifies, Operation operation) {
  std::lock_guard<std::mutex> guard(gRegistryMutex);
  GResolved resolved;
  if (!Resolve(key, &resolved)) return ERROR_INVALID_HANDLE;
  const uint32_t hive = resolved.hive;
  if ((resolved.access & needed) != needed) return ERROR_ACCESS_DENIED;
  GFolder folder = CallFolder(hive, resolved.folder);
  if (folder == nullptr) return ERROR_CANTREAD;
  KeepFolder(key, folder);
  GHive* loaded = nullptr;
  if (const LSTATUS status = LoadHive(hive, *folder, &loaded); status != ERROR_SUCCESS)
    return status;
  const std::u16string folded = Fold(resolved.path);
  auto found = loaded->find(folded);
  if (found == loaded->end()) return ERROR_KEY_DELETED;
  if (!modifies) return operation(found->second);
  // A change is tried on a copy of the key first, without the hive's file
  // lock: a key it leaves as it was (a value set to what it holds, a value
  // deleted that is not there) leaves the file alone and takes no lock, so
  // a program that writes back what is stored never waits for another's
  // writer, unless the file it read is one its writer may yet take back
  // (SettledWithoutLock). A real change takes the lock, reads the hive
  // again (another process may have changed it) and is made there; the
  // changed key goes into a copy of the hive, which replaces the cached keys
  // once saved.
  const auto failed = [](LSTATUS status) {
    return status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND;
  };
  {
    GHiveKey tried = found->second;
    const LSTATUS status = operation(tried);
    if (failed(status) || (tried == found->second && SettledWithoutLock(hive))) {
      tLockFailures[hive].clear();
      return status;
    }
  }
  const GHiveLock lock(hive, folder);
  KeepFolder(key, lock.SharedFolder());
  if (!lock.Folder().IsOpen()) return lock.Refusal();
  if (const LSTATUS status = LoadHive(hive, lock.Folder(), &loaded); status != ERROR_SUCCESS)
    return status;
  found = loaded->find(folded);
  if (found == loaded->end()) return ERROR_KEY_DELETED;
  GHiveKey changed = found->second;
  const LSTATUS status = operation(changed);
  if (failed(status)) return status;
  if (changed == found->second) return ConfirmedNoChange(lock, status);
  GHive keys = *loaded;
  keys[folded] = std::move(changed);
  return SaveHive(hive, lock, std::move(keys));
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return OpenKey(key, subKey, access, false, result, nullptr);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, const void*,
                        PHKEY result, DWORD* disposition) {
  return OpenKey(key, subKey, access, true, result, disposition);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data,
                         DWORD* dataSize) {
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  const std::u16string_view name = valueName ? valueName : u"";
  return WithKey(key, KEY_QUERY_VALUE, false, [&](GHiveKey& stored) -> LSTATUS {
    const GHiveValue* value = FindValue(stored, name);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    const auto size = static_cast<DWORD>(value->data.size());
    if (data != nullptr) {
      if (*dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
      }
      if (size > 0) std::memcpy(data, value->data.data(), size);
    }
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
  if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
  const std::u16string_view name = valueName ? valueName : u"";
  return WithKey(key, KEY_SET_VALUE, true, [&](GHiveKey& stored) -> LSTATUS {
    GHiveValue* value = FindValue(stored, name);
    if (value == nullptr) {
      stored.values.push_back(GHiveValue{std::u16string(name), type, {}});
      value = &stored.values.back();
    }
    value->type = type;
    value->data.assign(data, data + dataSize);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  const std::u16string_view name = valueName ? valueName : u"";
  return WithKey(key, KEY_SET_VALUE, true, [&](GHiveKey& stored) -> LSTATUS {
    const GHiveValue* value = FindValue(stored, name);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    stored.values.erase(stored.values.begin() + (value - stored.values.data()));
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD*, DWORD* type,
                      BYTE* data, DWORD* dataSize) {
  if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(key, KEY_QUERY_VALUE, false, [&](GHiveKey& stored) -> LSTATUS {
    if (index >= stored.values.size()) return ERROR_NO_MORE_ITEMS;
    const GHiveValue& value = stored.values[index];
    if (*nameSize <= value.name.size()) return ERROR_MORE_DATA;
    std::memcpy(name, value.name.data(), value.name.size() * sizeof(char16_t));
    name[value.name.size()] = u'\0';
    *nameSize = static_cast<DWORD>(value.name.size());
    if (type) *type = value.type;
    const auto size = static_cast<DWORD>(value.data.size());
    if (data != nullptr) {
      if (*dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
      }
      if (size > 0) std::memcpy(data, value.data.data(), size);
    }
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  std::lock_guard<std::mutex> guard(gRegistryMutex);
  GResolved resolved;
  std::vector<std::u16string> parts;
  if (!ResolveSubKey(key, subKey, &resolved, &parts)) return ERROR_INVALID_HANDLE;
  const uint32_t hive = resolved.hive;
  if (parts.empty()) return ERROR_ACCESS_DENIED;
  // A key that is not there is deleted without the hive's lock (see WithKey).
  GFolder folder = CallFolder(hive, resolved.folder);
  if (folder == nullptr) return ERROR_CANTREAD;
  KeepFolder(key, folder);
  GHive* loaded = nullptr;
  if (const LSTATUS status = LoadHive(hive, *folder, &loaded); status != ERROR_SUCCESS)
    return status;
  const std::u16string folded = Fold(JoinPath(parts, parts.size()));
  if (loaded->find(folded) == loaded->end() && SettledWithoutLock(hive)) {
    tLockFailures[hive].clear();
    return ERROR_FILE_NOT_FOUND;
  }
  const GHiveLock lock(hive, folder);
  if (!lock.Folder().IsOpen()) return lock.Refusal();
  if (const LSTATUS status = LoadHive(hive, lock.Folder(), &loaded); status != ERROR_SUCCESS)
    return status;
  if (loaded->find(folded) == loaded->end()) return ConfirmedNoChange(lock, ERROR_FILE_NOT_FOUND);
  GHive keys = *loaded;
  const std::u16string below = folded + u'\\';
  std::erase_if(keys, [&](const auto& entry) {
    return entry.first == folded || entry.first.compare(0, below.size(), below) == 0;
  });
  return SaveHive(hive, lock, std::move(keys));
}

std::string WinHiveFile(HKEY root) {
  return IsPredefined(root) ? HivePath(PredefinedHive(root)) : std::string();
}

std::string WinHiveLockFailure(HKEY root) {
  return IsPredefined(root) ? tLockFailures[PredefinedHive(root)] : std::string();
}

LSTATUS WinCheckHiveLock(HKEY root) {
  if (!IsPredefined(root)) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(gRegistryMutex);
  const GHiveLock lock(PredefinedHive(root), nullptr);
  return lock.Held() ? ERROR_SUCCESS : lock.Refusal();
}

std::string WinHiveReadFailure(HKEY root) {
  return IsPredefined(root) ? tReadFailures[PredefinedHive(root)] : std::string();
}

std::string WinSetDamagedHiveAside(HKEY root) {
  if (!IsPredefined(root)) return {};
  const uint32_t hive = PredefinedHive(root);
  std::lock_guard<std::mutex> guard(gRegistryMutex);
  const GHiveLock lock(hive, nullptr);
  if (!lock.Held()) return {};
  GHive* loaded = nullptr;
  // Looked at again under the lock: another process may have set it aside.
  if (LoadHive(hive, lock.Folder(), &loaded) != ERROR_BADDB) return {};
  const int folder = lock.Folder().Descriptor();
  const std::string name = kHiveFileNames[hive];
  constexpr int kMaxNames = 100;
  for (int n = 1; n <= kMaxNames; ++n) {
    const std::string kept = name + (n == 1 ? ".damaged" : ".damaged." + std::to_string(n));
    // Renamed only to a free name, relative to the folder the lock's check
    // accepted.
    if (::renameat2(folder, name.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) == 0) {
      Forget(gHiveCaches[hive]);
      return lock.Folder().Entry(kept).string();
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

LSTATUS RegCloseKey(HKEY key) {
  if (IsPredefined(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(gRegistryMutex);
  if (gOpenKeys.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}
