// The registry: keys under a few root hives, each key holding named, typed
// values.
//
// Stand-in difference: each hive is one file under the settings root
// (registry/<hive>.hive, rewritten whole on every change). A call holds a
// process-wide lock; a call that changes a hive also holds a file lock on
// registry/<hive>.lock (made so that every user of the root can take it),
// and a rewritten hive, written under a name of its writer's own, replaces
// the old file in one rename, so processes sharing the root see each other's
// changes at their next call and never half a hive. A call looks before it
// locks: one that would leave the hive as it is (a key made that exists, a
// value set to the bytes it holds, a value or key deleted that is not there)
// takes no file lock and writes nothing, unless the file it read is a
// writer's that is not yet in place for good (its folder not yet flushed
// after it, when the writer may still put the old file back): then it waits
// for that writer's lock and looks again. A change whose lock another process
// keeps past the wait is refused with ERROR_LOCK_VIOLATION, one whose lock
// file cannot be taken at all (or whose registry folder is a link or another
// user's, see WinOpenSettingsFolder) with ERROR_LOCK_FAILED; WinHiveLockFailure
// says why, and nothing is written. The process keeps the keys it last read
// or wrote with the file they came from, and parses the file again only when
// the hive's path names another file or the file's bytes changed. An open key
// holds the registry folder as its check accepted it when the key was opened
// (a key opened from an open key, its base's): the calls on it read and
// write the hive through that descriptor, so that a chain of calls on one
// key opens and checks the folder once; a call on a predefined key opens and
// checks it itself. Key and value
// names compare with ASCII letter case ignored. A damaged hive file makes every
// call on that hive fail with ERROR_BADDB and is never overwritten; one that
// is refused unread (WinHiveReadFailure) fails them with ERROR_CANTREAD.
#pragma once

#include <string>

#include "win32/WinTypes.h"

struct WinRegistryKey;  // opaque: an open key
using HKEY = WinRegistryKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// The predefined root keys: always open, never closed.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Sub-key paths separate their parts with backslashes; empty parts are
// skipped, so a null or empty path opens the key itself again.

// Opens an existing key: ERROR_FILE_NOT_FOUND when it does not exist.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);

// Opens a key, creating it and its missing parents first. `keyClass` and
// `security` are ignored; `disposition` (optional) tells which happened.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM access, const void* security, PHKEY result, DWORD* disposition);

// Reads a value (a null or empty name is the key's default value). `type` and
// `data` are optional. With `data`, `*dataSize` is the buffer size in bytes:
// when the value does not fit, ERROR_MORE_DATA and `*dataSize` is the size it
// needs; otherwise the bytes are copied and `*dataSize` is their count.
// Without `data`, `*dataSize` (when given) receives the size.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* dataSize);

// Stores the bytes as they are (a REG_SZ caller includes the terminating zero).
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);

// The value at `index` (0-based, in the order the values were first set):
// its name into `name` (`*nameSize` units in, the name's length without the
// terminating zero out), and, as RegQueryValueExW, its type and bytes.
// ERROR_NO_MORE_ITEMS past the last value; ERROR_MORE_DATA when the name or
// the bytes do not fit.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD* reserved,
                      DWORD* type, BYTE* data, DWORD* dataSize);

// Deletes the key `subKey` of `key` with every key and value below it.
// ERROR_FILE_NOT_FOUND when there is no such key; a predefined root itself
// cannot be deleted (ERROR_ACCESS_DENIED).
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);

// Stand-in only: the file that holds the hive of a predefined root key
// (registry/<hive>.hive under the settings root); empty for any other key.
std::string WinHiveFile(HKEY root);
// Stand-in only: why this thread's last change of the hive of a predefined
// root key could not take the hive's lock ("the lock file '...' cannot be
// taken (permission denied)"), for a call that answered ERROR_LOCK_FAILED
// or ERROR_LOCK_VIOLATION; empty when that change took it or needed none.
std::string WinHiveLockFailure(HKEY root);
// Stand-in only: takes the lock of the hive of a predefined root key as a
// change of that hive takes it (waiting while another process keeps it), and
// lets it go: ERROR_SUCCESS, or the status a change would be refused with
// (ERROR_LOCK_VIOLATION, ERROR_LOCK_FAILED; WinHiveLockFailure says why).
// For a program that counts a change before it makes it, so that a change
// refused for want of the lock is not counted.
LSTATUS WinCheckHiveLock(HKEY root);
// Stand-in only: why this thread's last call on the hive of a predefined
// root key could not read it, for a call that answered ERROR_CANTREAD: its
// folder refused (WinOpenSettingsFolder), its file refused as a settings
// file (a FIFO, a link, more than kWinHiveFileLimit bytes:
// WinOpenSettingsFile), or the read ended by a termination signal.
std::string WinHiveReadFailure(HKEY root);
// Stand-in only: when the hive file of a predefined root key is damaged (its
// calls fail with ERROR_BADDB), renames it to "<file>.damaged" (".damaged.2"
// and on when taken), never replacing a file, so that the hive starts empty
// and the damaged bytes stay for whoever wants them. The name the file now
// has; empty when the hive is not damaged, its lock cannot be taken or the
// file cannot be renamed.
std::string WinSetDamagedHiveAside(HKEY root);

// Closes a key from RegOpenKeyExW or RegCreateKeyExW; closing a predefined key
// does nothing. ERROR_INVALID_HANDLE for anything else.
LSTATUS RegCloseKey(HKEY key);
