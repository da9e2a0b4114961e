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
#include <memory>
#include <string>
#include <vector>

// What tells one file from another however its path is spelled: the device
// and the inode number of what the path names (links followed), with its
// size and modification time to the nanosecond; for a path that names
// nothing that can be asked, the path itself. The status-change time is
// kept beside but not compared: a chmod, a chown or a hard link added and
// removed changes it, not what the file holds. A file deleted frees its
// inode number, and the file system may give it to the next new file at
// once, within the same tick of its clock: the number alone would take that
// file for the one deleted. So a file whose bytes are held is held open
// (WinHeldFile), which keeps its inode from being given to another file; a
// held file that could not be kept open is compared by its status-change
// time too (WinHeldFile::Is).
struct WinFileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds
  int64_t changed = 0;   // nanoseconds, the inode's last status change; not compared
  std::string path;      // only when the file could not be asked
  bool operator==(const WinFileIdentity& other) const { return (*this <=> other) == 0; }
  std::strong_ordering operator<=>(const WinFileIdentity& other) const {
    if (const auto order = device <=> other.device; order != 0) return order;
    if (const auto order = inode <=> other.inode; order != 0) return order;
    if (const auto order = size <=> other.size; order != 0) return order;
    if (const auto order = modified <=> other.modified; order != 0) return order;
    return path <=> other.path;
  }
};
// One `stat` of the path.
WinFileIdentity WinIdentifyFile(const std::string& path);
// How many times WinIdentifyFile asked the file system in this process (for
// the benchmarks: a job asks about a path once per page, not per operation).
uint64_t WinIdentifyFileCalls();

// Why an input file was refused, or kOpen. kNoDescriptor: the process has
// as many files open as it may (WinDescriptorLimitText says how many).
enum class WinInputStatus { kOpen, kMissing, kNotRegular, kTooLarge, kUnreadable, kNoDescriptor };
// "the process may have at most N files open (ulimit -n)": why a file
// could not be opened for lack of a descriptor.
std::string WinDescriptorLimitText();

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
  friend class WinHeldFile;

  int fd_ = -1;
  uint64_t size_ = 0;
  int64_t modified_ = 0;  // nanoseconds
  WinFileIdentity identity_;
};

// A file whose bytes a job holds (an image decoded, a font made), known by
// the identity of the file read. While it lives the descriptor the bytes
// were read through stays open, so that the file system cannot give the
// file's inode to another file: a file deleted and made anew under its name
// is another inode, however coarse the file system's clock. At most
// WinMaxHeldDescriptors() are kept open in the process at once (a job of
// more held files must not run out of descriptors); a held file past that
// is closed and known by its times as well (Is).
class WinHeldFile {
 public:
  static constexpr size_t kMaxHeldDescriptors = 256;

  // Takes `file`'s descriptor (the file is closed afterwards); a file not
  // open gives a held file that is never Is anything.
  explicit WinHeldFile(WinInputFile* file);
  ~WinHeldFile();
  WinHeldFile(const WinHeldFile&) = delete;
  WinHeldFile& operator=(const WinHeldFile&) = delete;

  const WinFileIdentity& Identity() const { return identity_; }
  // Whether its descriptor is kept open.
  bool Pinned() const { return descriptor_ >= 0; }
  // Whether a path that now has identity `now` (WinIdentifyFile) names this
  // file: the same device, inode, size and modification time, and, when the
  // descriptor could not be kept, the same status-change time.
  bool Is(const WinFileIdentity& now) const;

 private:
  int descriptor_ = -1;
  bool asked_ = false;  // the identity was taken from an open file
  WinFileIdentity identity_;
};
// The descriptors WinHeldFile keeps open now, and the most it keeps open:
// kMaxHeldDescriptors, or a quarter of the descriptors the process may open
// when that is fewer.
size_t WinHeldDescriptors();
size_t WinMaxHeldDescriptors();

// The identities of the paths a job names, each spelling asked once until
// Forget: a page of many operations naming a few files asks about each file
// once. The owner forgets them at each page's end, so that a file replaced
// while the job runs is seen as the new file from the next page on. At most
// kMaxSpellings are held; a new spelling past that takes the place of the
// spelling named least often since the last Forget (of those, the one held
// longest).
class WinKnownFiles {
 public:
  static constexpr size_t kMaxSpellings = 64;

  WinKnownFiles() = default;
  WinKnownFiles(const WinKnownFiles& other);
  WinKnownFiles& operator=(const WinKnownFiles& other);
  WinKnownFiles(WinKnownFiles&&) noexcept = default;
  WinKnownFiles& operator=(WinKnownFiles&&) noexcept = default;

  const WinFileIdentity& Identify(const std::string& path);
  // `path` now names the file of `identity` (the identity of the file just
  // opened and read by that path, which the next Identify answers).
  void Learn(const std::string& path, const WinFileIdentity& identity);
  void Forget() {
    known_.clear();
    order_.clear();
  }

 private:
  struct Known {
    WinFileIdentity identity;
    uint64_t uses = 0;
    uint64_t arrival = 0;  // the how-manieth spelling held since the last Forget
  };
  using Spellings = std::map<std::string, Known, std::less<>>;
  // A spelling in the order, with its uses when it was put there.
  struct Rank {
    uint64_t uses = 0;
    Spellings::iterator spelling;
  };
  // Makes room for one more spelling.
  void MakeRoom();
  const WinFileIdentity& Add(const std::string& path, const WinFileIdentity& identity);
  void Rebuild();

  Spellings known_;
  // Every held spelling once, as a heap with the least named at the top: a
  // spelling named again is not moved (naming a known spelling costs a
  // look-up and a count); one found at the top with more uses than it was
  // put there with goes back in with them. So making room never scans
  // them all.
  std::vector<Rank> order_;
  uint64_t arrivals_ = 0;
};

// An anonymous temporary file open for reading and writing, in TMPDIR (or
// /tmp): it has no name, is gone once closed and is not inherited by the
// programs the process starts. Null when none can be made.
std::FILE* WinOpenAnonymousFile();

// The whole file, read through WinInputFile; `*bytes` is empty unless kOpen.
// `held` (when given) gets the file read, held (WinHeldFile).
WinInputStatus WinReadInputFile(const std::string& path, uint64_t maxBytes,
                                std::vector<uint8_t>* bytes,
                                std::shared_ptr<const WinHeldFile>* held = nullptr);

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
// A wait that a termination signal ends: for `events` (poll's) on
// `descriptor`, or with a descriptor of -1 for nothing but the time, at most
// `milliseconds`. A signal caught before the wait ends it before it starts,
// one caught during it at once (the calling thread takes the signals only
// while it waits, so none slips in between the look and the wait). A signal
// another thread takes is seen when the wait ends, so a caller waits in
// slices of at most kWinTerminationLookMilliseconds.
enum class WinWaitEnd { kReady, kTimedOut, kTerminated };
inline constexpr int kWinTerminationLookMilliseconds = 100;
WinWaitEnd WinWaitUnlessTerminated(int descriptor, short events, int milliseconds);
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
