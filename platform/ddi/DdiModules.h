// Engine modules and images.
//
// Modules: a file under the sandbox root (DdiSandbox.h) loaded whole into
// memory, read-only or for writing. A module loaded for writing is mapped
// shared, so what the driver writes into the view reaches the file when the
// module is freed.
// Images: the system libraries a driver may look functions up in. Only
// "ntdll.dll" (the native file functions and run-time helpers of
// DdiNative.h) exists here.
// Stand-in difference: EngLoadModuleForWrite sets the file to exactly `size`
// bytes when `size` is not 0 (extending or cutting it) and keeps its size
// when `size` is 0; an empty file maps to a valid view of 0 bytes.
#pragma once

#include "ddi/DdiTypes.h"

// A module for the terminated NT path `path`; null when it cannot be loaded.
HANDLE EngLoadModule(const WCHAR* path);
// Creates the file when missing; see above for `size`.
HANDLE EngLoadModuleForWrite(const WCHAR* path, ULONG size);
// The module's view and its size in bytes; null for a bad handle.
PVOID EngMapModule(HANDLE module, ULONG* size);
// Unmaps and closes the module; null is ignored.
void EngFreeModule(HANDLE module);

// The path a module was loaded from, or the one the host named for a handle
// (DdiSetModulePath), as a terminated string; FALSE for another handle or a
// path of 260 units or more.
BOOL EngGetFilePath(HANDLE module, WCHAR (*path)[260]);
// Names (or, with null, forgets) the path of a handle the host hands the
// driver as its own module.
void DdiSetModulePath(HANDLE module, const WCHAR* path);

// Images by file name (a path before the name is ignored; case does not
// matter); null for an unknown image.
HANDLE EngLoadImage(const WCHAR* name);
// The address of the function `name` in the image; null when it has none.
PVOID EngFindImageProcAddress(HANDLE image, const char* name);
void EngUnloadImage(HANDLE image);

// Test control: from now on EngFindImageProcAddress answers null for `name`
// (null restores every name).
void DdiHideImageProcedure(const char* name);
