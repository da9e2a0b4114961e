// Files and directories named by this machine's own paths (UTF-8), for the
// services object's temporary names and spool directory.
// Stand-in difference: Windows reaches these through CreateFileW and
// CreateDirectoryW with security descriptors; here they are POSIX calls, and
// "private" means mode 0700 (directories) or 0600 (files).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "win32/WinTypes.h"

// TRUE when an entry of that name exists (a dangling symbolic link counts).
BOOL WinFileExists(const char* path);

// Creates an empty file readable and writable by the user only. Fails (FALSE)
// when any entry of that name exists, a symbolic link included, so a name is
// claimed by exactly one caller even when several race for it.
BOOL WinCreateNewFile(const char* path);

// Whether a file written to replace another reaches the disk before it
// takes the other's name (and the name after it): settings are, so that a
// power cut leaves the old file or the new one whole, never a name for bytes
// that were not written; what goes with the process (a window's
// publication) need not be.
enum class WinFlush { kToDisk, kNone };

// Writes `bytes` to a new file beside `path` and moves it over `path`, so a
// reader sees the old or the new contents, never a part. The new file has a
// name of this call's own (WinPartialFileBeside), made only when no entry of
// that name exists and never through a symbolic link, so that in a folder
// shared with other users nothing they planted is written; a link at `path`
// itself is replaced, not followed. With WinFlush::kToDisk the new file is
// flushed before the rename and the folder after it. False, with the new
// file removed, `path` as it was (or, when only the folder could not be
// flushed, the new file in place) and the system's error number in `*error`
// (which may be null), when the file cannot be written whole, flushed or
// moved.
bool WinReplaceFile(const std::filesystem::path& path, std::string_view bytes, int* error = nullptr,
                    WinFlush flush = WinFlush::kToDisk);

// WinReplaceFile in the folder open as `folder` (a settings folder as its
// check accepted it, WinOpenSettingsFolder): the new file is made, written,
// renamed over `name` and removed on failure relative to that descriptor
// (openat, renameat, unlinkat), and the folder flushed through it, so that a
// folder renamed or replaced by a link after the check is never written in.
bool WinReplaceFileAt(int folder, const std::string& name, std::string_view bytes,
                      int* error = nullptr, WinFlush flush = WinFlush::kToDisk);

// WinWriteNewFile relative to the folder open as `folder`.
bool WinWriteNewFileAt(int folder, const std::string& name, std::string_view bytes, int* error);

// WinFlushFolder of the folder open as `folder`.
bool WinFlushFolderAt(int folder, int* error);

// WinSweepAbandonedPartials of the folder open as `folder`.
int WinSweepAbandonedPartialsAt(int folder);

// Entries of the folder open as `folder`, by name and never through a link
// in the name: whether one exists; a second name for the file `name` made
// only where nothing is (false when it cannot be); `from` renamed over `to`
// (false, with the system's error number in `*error` when given, when it
// cannot be); `name` removed (a missing one is no failure).
bool WinEntryExistsAt(int folder, const std::string& name);
bool WinLinkAt(int folder, const std::string& name, const std::string& link);
bool WinRenameAt(int folder, const std::string& from, const std::string& to, int* error);
void WinRemoveAt(int folder, const std::string& name);

// Writes `bytes` to a new file at `path` (mode 0644 less the umask), made
// only where no entry of that name exists and never through a symbolic link,
// and flushes it to the disk before closing it: the file for a caller that
// renames it into place afterwards (WinFlushFolder then). False, with the
// file removed (when it was made here) and the system's error number in
// `*error` (which may be null), when it cannot be made, written whole or
// flushed.
bool WinWriteNewFile(const std::filesystem::path& path, std::string_view bytes, int* error);

// Writes the folder's entries (a name just renamed into it) out to the
// disk; false, with the system's error number in `*error` (which may be
// null), when they cannot be.
bool WinFlushFolder(const std::filesystem::path& folder, int* error);

// True for a failure that a lack of room gives: the disk is full (ENOSPC),
// the user's quota is used up (EDQUOT), or the file may grow no further
// (EFBIG, the process's file size limit).
bool WinIsNoSpaceError(int error);

// The system's words for an error number, starting lower-case as the
// messages do ("permission denied").
std::string WinErrorText(int error);

// The system's error number of the last failed call on this thread, for a
// caller that must tell a full disk from other failures after a call that
// answers only true or false. Read it right after the failure.
int WinLastSystemError();

// Writes `bytes` to a new file at `path` (created with mode 0644, an
// existing file truncated) and closes it. False when the file cannot be
// created or written whole, with the system's error number in `*error`
// (which may be null); what was written stays for the caller to remove.
bool WinWriteWholeFile(const std::filesystem::path& path, std::string_view bytes, int* error);

// The hidden name a file is written under beside `target` before it is
// renamed into place: ".<name>.<pid>.<16 hex digits>.partial", the name cut
// so that the whole fits in 255 bytes; the process id lets a later process
// tell a file of a killed one from one still being written
// (WinSweepAbandonedPartials).
std::filesystem::path WinPartialFileBeside(const std::filesystem::path& target);

// Removes the hidden partial files in `folder` that this user's processes
// left when they were killed before they could (their process no longer
// runs); answers how many went. Files of running processes or of other
// users, links and names of any other form are left alone.
int WinSweepAbandonedPartials(const std::filesystem::path& folder);

// Renames the file `temporary` to `target` only when no entry of that name
// exists, in one step, so of processes racing for a name one gets it and
// nothing is replaced. False, with `temporary` where it was, when the name
// is taken (`*taken` true) or the rename fails.
bool WinRenameWithoutReplacing(const std::filesystem::path& temporary,
                               const std::filesystem::path& target, bool* taken);

// Makes `path` a directory only the user can enter: creates it with mode 0700
// when missing (its parent must exist), or sets mode 0700 on an existing
// directory the user owns. FALSE when the path is a symbolic link, not a
// directory, belongs to someone else, or cannot be created or changed.
BOOL WinMakePrivateDirectory(const char* path);

// OpenFile's record and styles; only OF_EXIST is served.
struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  char szPathName[128];
};
using HFILE = int32_t;
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr DWORD OF_EXIST = 0x4000;

// With OF_EXIST: 1 when the file exists, else HFILE_ERROR; the record (may
// be null) receives the path tested, cut to 127 bytes. Any other style is
// HFILE_ERROR. Stand-in difference: only a bare file name is looked for, in
// the driver directory (where the loader takes libraries from); a name with
// a path separator, a drive colon or ".." is not found.
HFILE OpenFile(const char* fileName, OFSTRUCT* record, DWORD style);
