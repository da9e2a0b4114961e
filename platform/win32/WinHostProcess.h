// Process services of the driver host (zrprint): the files it reads and the
// file it writes, the termination signals it ends a job on, and whether the
// process that left a file behind still runs. No Windows counterpart: the
// spooler and the application do this there; here one program plays both.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What tells one file from another however its path is spelled: the device
// and the inode number of what the path names (links followed), with its
// size and its modification and status-change times to the nanosecond; for
// a path that names nothing that can be asked, the path itself. A file
// deleted frees its inode number, and the file system gives it to the next
// new file at once: the number alone would take that file for the one
// deleted. The new file's status-change time is when it was made, which no
// one can set, so it differs from the old file's unless both were made and
// last changed within the file system's clock step.
struct WinFileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds
  int64_t changed = 0;   // nanoseconds, the inode's last status change
  std::string path;      // only when the file could not be asked
  auto operator<=>(const WinFileIdentity&) const = default;
};
// One `stat` of the path.
WinFileIdentity WinIdentifyFile(const std::string& path);
// How many times WinIdentifyFile asked the file system in this process (for
// the benchmarks: a job asks about a path once per page, not per operation).
uint64_t WinIdentifyFileCalls();

// Why an input file was refused, or kOpen.
enum class WinInputStatus { kOpen, kMissing, kNotRegular, kTooLarge, kUnreadable };

// A file the host reads: a script, an image, a font. Only a regular file is
// opened, and only when it holds at most `maxBytes` bytes; a device, a FIFO or
// a directory is refused at once and never read from (a FIFO is opened
// without waiting for a writer). Reads never go past the size the file had
// when it was opened, so a file that grows meanwhile cannot make it longer.
class WinInputFile {
 public:
  WinInputFile() = default;
  ~WinInputFile();
  WinInputFile(const WinInputFile&) = delete;
  WinInputFile& operator=(const WinInputFile&) = delete;

  WinInputStatus Open(const std::string& path, uint64_t maxBytes);
  uint64_t Size() const { return size_; }
  // The identity of the file opened (as WinIdentifyFile gives it when the
  // path still names that file).
  const WinFileIdentity& Identity() const { return identity_; }
  // Reads up to `count` bytes at `offset` (within Size()); the count read,
  // 0 at the end, -1 on a read error.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
  // Reads the first `count` bytes into `buffer` (short reads repeated); false
  // when the file gives fewer.
  bool ReadAll(void* buffer, size_t count) const;
  // Whether the file's size or modification time is no longer what it was
  // when it was opened (or it cannot be asked).
  bool Changed() const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  int64_t modified_ = 0;  // nanoseconds
  WinFileIdentity identity_;
};

// The identities of the paths a job names, each spelling asked once until
// Forget: a page of many operations naming a few files asks about each file
// once. The owner forgets them at each page's end, so that a file replaced
// while the job runs is seen as the new file from the next page on. At most
// kMaxSpellings are held; more and they are all forgotten.
class WinKnownFiles {
 public:
  static constexpr size_t kMaxSpellings = 64;

  const WinFileIdentity& Identify(const std::string& path);
  // `path` now names the file of `identity` (the identity of the file just
  // opened and read by that path, which the next Identify answers).
  void Learn(const std::string& path, const WinFileIdentity& identity);
  void Forget() { known_.clear(); }

 private:
  std::map<std::string, WinFileIdentity, std::less<>> known_;
};

// An anonymous temporary file open for reading and writing, in TMPDIR (or
// /tmp): it has no name, is gone once closed and is not inherited by the
// programs the process starts. Null when none can be made.
std::FILE* WinOpenAnonymousFile();

// The whole file, read through WinInputFile; `*bytes` is empty unless kOpen.
// `identity` (when given) gets the identity of the file read.
WinInputStatus WinReadInputFile(const std::string& path, uint64_t maxBytes,
                                std::vector<uint8_t>* bytes, WinFileIdentity* identity = nullptr);

// What an output name is, after a symbolic link in its last component has
// been followed.
enum class WinOutputKind {
  kNew,              // nothing there yet
  kRegular,          // an existing regular file
  kCharacterDevice,  // written through, never replaced
  kDanglingLink,     // a symbolic link to nothing
  kOther,            // a directory, a FIFO, a socket or a block device
};
struct WinOutputTarget {
  WinOutputKind kind = WinOutputKind::kNew;
  std::string path;       // the link's target when the name was a link, else the name
  const char* what = "";  // for kOther: "a directory", "a FIFO", "a pipe" (no name), ...
};
WinOutputTarget WinResolveOutput(const std::string& path);

// True while a process of that id runs (also one of another user).
bool WinProcessRuns(int64_t pid);
int64_t WinCurrentProcessId();
// True when the file or folder (not followed if a link) belongs to this
// process's user.
bool WinOwnedByThisUser(const std::string& path);

// SIGTERM, SIGINT and SIGHUP are caught from now on: the process is not
// ended by them; WinTerminationSignal answers the first one caught, so the
// program can end its work cleanly where it is safe to.
void WinCatchTerminationSignals();
int WinTerminationSignal();
// "SIGTERM", "SIGINT", "SIGHUP", or "signal N".
std::string WinSignalName(int signal);

// Sets the environment variable `name` to `value` for this process and the
// libraries it loads, unless it is set already (and not empty).
void WinSetEnvironmentDefault(const char* name, const std::string& value);

// Tunes this process's heap for work that frees and takes blocks of the same
// sizes again and again: blocks below `ownMappingFrom` bytes come from the
// heap rather than from a mapping of their own, and up to `keptFree` freed
// bytes stay with the process instead of going back to the system.
// Stand-in difference: Windows' process heap has no such settings; here they
// are the C library allocator's.
void WinTuneHeap(size_t ownMappingFrom, size_t keptFree);
