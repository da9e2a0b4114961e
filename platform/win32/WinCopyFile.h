// CopyFileW, with the print server's driver share as the point-and-print
// copy reaches it.
//
// Stand-in difference: there is no network. A name of the form
// "\\server\share\path" is the file "shares/<server>/<share>/<path>" under
// the settings root (WinSettingsRoot), each backslash a folder separator; any
// other name is this machine's own absolute path, where a backslash also
// separates folders. A relative name, an empty part, "." or ".." as a part of
// a share name, and a share name without a path are refused.
#pragma once

#include <string>

#include "win32/WinTypes.h"

// This machine's path for a name as CopyFileW reads it; empty when refused.
std::string WinFilePathOf(LPCWSTR name);

// Copies the file `existing` to `target`, replacing a file there unless
// `failIfExists` is set. FALSE with the last error set: ERROR_INVALID_NAME for
// a refused name, ERROR_FILE_NOT_FOUND for a missing source,
// ERROR_FILE_EXISTS, or ERROR_ACCESS_DENIED for anything else that fails. The
// copy is written beside the target and renamed over it, so a failed copy
// leaves the target as it was.
//
// A share's folders are reached from the settings root's descriptor, each
// from the one before, without following a link and only when root or this
// user owns them; its file is read as a settings file (WinOpenSettingsFile:
// a regular file of root or of this user, of at most kWinShareFileLimit
// bytes) and a share's file another user made is not replaced. A file or
// folder so refused is ERROR_ACCESS_DENIED, and WinCopyFileFailure names it.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);

// Why this thread's last CopyFileW refused a share's file or folder, naming
// it; empty when it refused none.
std::string WinCopyFileFailure();
