// Files and directories named by this machine's own paths (UTF-8), for the
// services object's temporary names and spool directory.
// Stand-in difference: Windows reaches these through CreateFileW and
// CreateDirectoryW with security descriptors; here they are POSIX calls, and
// "private" means mode 0700 (directories) or 0600 (files).
#pragma once

#include "win32/WinTypes.h"

// TRUE when an entry of that name exists (a dangling symbolic link counts).
BOOL WinFileExists(const char* path);

// Creates an empty file readable and writable by the user only. Fails (FALSE)
// when any entry of that name exists, a symbolic link included, so a name is
// claimed by exactly one caller even when several race for it.
BOOL WinCreateNewFile(const char* path);

// Makes `path` a directory only the user can enter: creates it with mode 0700
// when missing (its parent must exist), or sets mode 0700 on an existing
// directory the user owns. FALSE when the path is a symbolic link, not a
// directory, belongs to someone else, or cannot be created or changed.
BOOL WinMakePrivateDirectory(const char* path);
