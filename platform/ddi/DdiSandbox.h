// Where the engine keeps files: NT paths ("\??\C:\dir\file", "C:\dir\file",
// "\dir\file", "dir\file") are mapped into one sandbox root directory.
//
// The root is ZR_ENGINE_ROOT when set and not empty (created when missing);
// otherwise a temporary directory made for this process on first use and
// removed when the process exits. The variable is read on every call.
// A drive letter becomes a sub-directory of that name in lower case
// ("C:\a" -> "<root>/c/a"); a path without a drive lies directly under the
// root. Both separators are accepted.
// Stand-in difference: names keep their case (the host file system decides
// whether case matters); sharing modes are not enforced.
#pragma once

#include <string>

#include "ddi/DdiTypes.h"

// Path of the sandbox root (UTF-8); empty when it cannot be made.
std::string DdiEngineRoot();

// Maps `units` UTF-16 units of an NT path to a host path under the root.
// False (and `*hostPath` untouched) when the path is empty, malformed (a
// stray colon, a NUL unit, bad UTF-16) or would leave the root: ".." above
// the root, or a parent directory that resolves (through links) outside it.
bool DdiMapNtPath(const WCHAR* path, size_t units, std::string* hostPath);
