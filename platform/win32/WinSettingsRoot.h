// The one directory under which the stand-ins keep their state (registry hives,
// WIN.INI, ...).
//
// The environment variable ZR_SETTINGS_ROOT names it when set and not empty;
// otherwise it is a temporary directory made for this process on first use and
// removed with everything in it when the process exits. The variable is read on
// every call, so a test may point the stand-ins at a root of its own at any time.
// Stand-in difference: Windows keeps this state in system locations.
//
// Other users may share the root, and may be hostile: every folder of it is
// reached from the root's own descriptor and checked (WinOpenSettingsFolder),
// every writer then works from the descriptor the check accepted (never the
// path again, which another user could point elsewhere in between), and every
// file read from it is an outside input (WinOpenSettingsFile).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// Path of the settings root (UTF-8). A root that ZR_SETTINGS_ROOT names is not
// made here (only a writer that makes a folder makes it,
// WinOpenSettingsFolder); the temporary root is. Empty when the temporary
// root cannot be made.
std::string WinSettingsRoot();

// A folder of the settings root (or the root itself) as the check accepted
// it: an open descriptor that the folder's readers and writers use with the
// *at calls, so that a folder renamed or replaced by a link after the check
// is never written in; and its path, for messages. Copies share the
// descriptor, which is closed when the last of them goes.
class WinSettingsDirectory {
 public:
  WinSettingsDirectory() = default;
  // Takes `descriptor` over.
  WinSettingsDirectory(int descriptor, std::filesystem::path path);

  bool IsOpen() const { return descriptor_ != nullptr; }
  int Descriptor() const { return descriptor_ != nullptr ? *descriptor_ : -1; }
  const std::filesystem::path& Path() const { return path_; }
  // The path of the entry `name` in the folder, for messages and callers
  // outside the stand-ins.
  std::filesystem::path Entry(const std::string& name) const { return path_ / name; }

 private:
  std::shared_ptr<const int> descriptor_;
  std::filesystem::path path_;
};

// Who may enter a folder of the root: every user of the root (mode 0777
// less the umask: the hives, the printers' files, the models, the windows
// and the sockets), or only its owner (mode 0700: a port's spool files and
// the driver's temporary files, "ports" and "spool").
enum class WinFolderAccess { kShared, kPrivate };

// The folder `name` (one name: "registry", "printers", "models", "windows",
// "sockets", "ports", "spool"; null or empty for the root itself) of the
// settings root, opened from the root's own descriptor without following a
// symbolic link, and made there with mkdirat when missing and `make` is set
// (the root itself, with its missing parents, too: only writers make it).
// Where other users may write in the root, one of them could put a link to a
// folder elsewhere in its place, or make the folder first; and one who owns
// the root may replace any folder in it. So the root must be a folder owned
// by root or by this user, and so must the folder; anything else is refused:
// a closed directory, with `*failure` (may be null) naming the folder and
// why ("the folder '/srv/zr/registry' of the settings root is a symbolic
// link, which is never followed"). A missing folder (or root) that is not to
// be made is a closed directory with an empty `*failure`. A private folder
// of this user is set to mode 0700 when it is not.
//
// The process keeps the root and the folders it accepted open (for the
// root that ZR_SETTINGS_ROOT names now; another root starts afresh), so
// that a call opens and checks each once: the root is taken as it was
// accepted (a writer, which may have to make it, first looks whether its
// path still names that folder), and a folder is taken again when the
// root's entry of its name is still that folder, with the owner and mode
// it had (one status call, without following a link: a folder replaced or
// swapped for a link since is opened and checked afresh, and refused as
// above).
WinSettingsDirectory WinOpenSettingsFolder(const char* name, bool make, std::string* failure,
                                           WinFolderAccess access = WinFolderAccess::kShared);

// The most bytes a settings file of each kind may hold; a larger one is
// refused unread (a sparse file can claim any size and use no disk).
inline constexpr uint64_t kWinHiveFileLimit = 16u << 20;
inline constexpr uint64_t kWinProfileFileLimit = 1u << 20;
inline constexpr uint64_t kWinWindowFileLimit = 64u << 10;
inline constexpr uint64_t kWinMessagesFileLimit = 1u << 20;
inline constexpr uint64_t kWinCountFileLimit = 32;
inline constexpr uint64_t kWinModelFileLimit = 64u << 20;
inline constexpr uint64_t kWinShareFileLimit = 64u << 20;

// Opens the settings file `name` of `folder` for reading as the host opens a
// job's inputs: without waiting (a FIFO in its place never blocks the open),
// without following a symbolic link, and only when it is a regular file of at
// most `maxBytes` bytes that root or this user owns (WinSettingsOwnerProblem).
// The open descriptor (its status in `*info`, which may be null), or -1: with
// an empty `*failure` when there is no such file, else with `*failure` naming
// the file and why ("the settings file '/srv/zr/win.ini' is refused: it is a
// FIFO, not a regular file").
int WinOpenSettingsFile(const WinSettingsDirectory& folder, const std::string& name,
                        uint64_t maxBytes, struct stat* info, std::string* failure);

// Why a settings file (or lock file, or socket) of status `info` is not one
// to use, or empty when it is: one of root or of this user ("it belongs to
// user 'ann'; only a file of root or of this user is used"). Another user
// who may write in a folder of the root could make a file there before its
// first writer (the profile does not exist until a string is written); such
// a file is neither read, written, locked nor replaced.
std::string WinSettingsOwnerProblem(const struct stat& info);

// The refusal of the entry `name` of `folder` by its owner (WinSettingsOwner-
// Problem), naming it ("the settings file '/srv/zr/models/laser.zrm' is
// refused: it belongs to ..."), for a writer that replaces or removes the
// entry without reading it; empty when there is none or it is one to use.
std::string WinSettingsEntryProblem(const WinSettingsDirectory& folder, const std::string& name);

// Opens the settings file `name` of `folder` for writing, with `flags`
// (O_WRONLY or O_RDWR and what the writer needs of O_APPEND, O_CREAT,
// O_EXCL and O_TRUNC; a file made gets `mode` less the umask), as
// WinOpenSettingsFile opens one for reading: without waiting (a FIFO in its
// place never blocks the open), without following a link, and only when it
// is a regular file of root or of this user; O_TRUNC empties it only then.
// The open descriptor (blocking), or -1 with `*failure` naming the file and
// why.
int WinOpenSettingsFileToWrite(const WinSettingsDirectory& folder, const std::string& name,
                               int flags, mode_t mode, std::string* failure);

// Appends `bytes` in one write to the settings file `name` of the root,
// made (mode 0600) when missing (WinOpenSettingsFileToWrite: never through
// a link, never waiting on a FIFO, only a regular file of root or of this
// user), so that lines several processes append at once stay whole. True
// when written, or when there is no root to write in (an empty `*failure`);
// false with `*failure` naming the root or the file and why.
bool WinAppendToSettingsFile(const char* name, std::string_view bytes, std::string* failure);

// The settings file `name` of `folder` made or emptied
// (WinOpenSettingsFileToWrite, mode 0600) and open for writing as a stream;
// null with `*failure` naming it and why.
std::unique_ptr<std::streambuf> WinCreateSettingsFileStream(const WinSettingsDirectory& folder,
                                                            const std::string& name,
                                                            std::string* failure);

// The folder `name` of the open settings folder `parent` (a share's folders
// under shares/), opened from `parent`'s descriptor without following a
// link and checked as WinOpenSettingsFolder checks the root's folders (a
// folder of root or of this user); never made. A missing one is a closed
// directory with an empty `*failure`; a refused one names it.
WinSettingsDirectory WinOpenSettingsSubfolder(const WinSettingsDirectory& parent,
                                              const std::string& name, std::string* failure);

// Whether the settings file `name` of `folder` would be opened
// (WinOpenSettingsFile): false with `*failure` naming it and why, or with an
// empty `*failure` when there is no such file.
bool WinSettingsFileOpens(const WinSettingsDirectory& folder, const std::string& name,
                          uint64_t maxBytes, std::string* failure);

// Reads the whole of an open settings file of `size` bytes from its start
// into `*bytes`; false on a read error, or when a termination signal
// (WinCatchTerminationSignals) was caught meanwhile. A file that grew since
// it was opened is read to the size it had.
bool WinReadSettingsBytes(int descriptor, uint64_t size, std::vector<uint8_t>* bytes);

// WinOpenSettingsFile and WinReadSettingsBytes in one: true with the bytes,
// true with `*missing` set (may be null) and no bytes when there is no such
// file, false with `*failure` naming the file and why.
bool WinReadSettingsFile(const WinSettingsDirectory& folder, const std::string& name,
                         uint64_t maxBytes, std::vector<uint8_t>* bytes, std::string* failure,
                         bool* missing = nullptr);

// Removes from a shared settings root (one ZR_SETTINGS_ROOT names) what this
// user's processes killed while they replaced a settings file left behind:
// the partial files (WinSweepAbandonedPartials) of the root's own folder and
// of registry/, printers/, windows/ and models/ (each reached as
// WinOpenSettingsFolder reaches it; one that is refused is left alone). A
// program calls it as it starts; a private root is new and has none. Answers
// how many went.
int WinSweepSettingsRoot();
