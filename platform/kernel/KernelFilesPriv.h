// Shared by the kernel file layers.
#pragma once

#include <cstdint>

#include "ddi/DdiTypes.h"

// The terminated UTF-16 form of an ANSI name in kernel memory (KernelFree
// it); null when it cannot be converted.
WCHAR* KernelWideName(const char* name);
// Empties the file named by the terminated NT path (a native open that
// overwrites it). 0, or -1.
int32_t KernelEmptyFile(const WCHAR* name);
