// The module loader: load a library, find an entry point, release it.
//
// Stand-in difference: only bare file names are loaded, and only from the
// driver directory (WinDriverDirectory); there is no search path. A name with
// a path separator ('/' or '\'), a drive colon or ".." is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win32/WinTypes.h"

struct WinModule;  // opaque: a loaded library
using HMODULE = WinModule*;
using HINSTANCE = HMODULE;
// Entry points are found untyped; the caller casts to the entry's real type.
using FARPROC = intptr_t (*)();

// The directory add-on libraries load from: ZR_DRIVER_DIR when set and not
// empty, else the directory of the loaded libzrcore.so, else the directory of
// this library. Read on every call.
std::string WinDriverDirectory();

// True when `name` names a file directly inside the driver directory: not
// empty, and without a path separator ('/' or '\'), a drive colon, ".." or
// a NUL unit. LoadLibraryW refuses every other name; callers that keep a
// library name (one restored from a stream, say) check it with this too.
bool WinIsBareFileName(std::u16string_view name);

// Loads `fileName` (a bare file name, used as it is: no extension is added)
// from the driver directory. A resource data file (WinResourceFile.h) loads
// as a module without code: no DllMain, no entry points, only its resources. Null when the name is
// refused or the library cannot be loaded. Every non-null result must be released once with
// FreeLibrary; loading one library twice gives the same handle.
// A library that exports DllMain (BOOL (HMODULE, DWORD reason, void*)) has it
// called with process attach (1) after its first load, and with process
// detach (0) before its last release; an attach answering FALSE fails the
// load. DllMain may itself load and release libraries.
HMODULE LoadLibraryW(LPCWSTR fileName);

// Whether the dynamic loader's last failure (dlopen's null) was a refused
// allocation; reads and clears dlerror(). The loader tells so only in its
// message: the error's text ("<file>: <what>: Cannot allocate memory"), one
// of its own words for a record it had no memory for (given without the
// error's text), or "out of memory" when it had none for the message either.
bool WinLoaderRanOutOfMemory();

// The entry point `name` of a module from LoadLibraryW; null when the module
// is not one this loader handed out or has no such entry.
FARPROC GetProcAddress(HMODULE module, const char* name);

// Releases one load of the module. FALSE for a null module or one that holds
// no load any more.
// Stand-in difference: in a libFuzzer build a library stays mapped after its
// last release (its detach still runs), for the fuzzer's coverage counters.
BOOL FreeLibrary(HMODULE module);

// Writes the full path of the module (null: the running program) into
// `buffer` and returns its length in units without the terminating zero. When
// it does not fit, the path is cut to size - 1 units, terminated, and `size`
// is returned. 0 for an unknown module or an empty buffer.
// Stand-in difference: the path is this machine's own path, not a Windows path.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Copies the string resource `id` (16 bits) of a module without code into
// `buffer`, at most size - 1 units and a terminator; the units copied. 0 (an
// empty buffer) when the module has no such string, is not a resource
// module, or `size` is not positive.
int32_t LoadStringW(HMODULE module, uint32_t id, LPWSTR buffer, int32_t size);

// The bytes of the resource (type, id) of a module without code (for a
// dialog, the record WinDecodeDialog reads); false when there is none.
bool WinFindResource(HMODULE module, uint16_t type, uint16_t id, std::vector<uint8_t>* bytes);
