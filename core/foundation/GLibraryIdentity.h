// The foundation library's version and build identity.
//
// The other modules print these in job headers and compare them when they
// load; the values are fixed for this release of the library.
#pragma once

#include <cstdint>

#include "rw/RWCString.h"

// Writes the version word (0x40002: 4.2, major in the high half) into
// `version` and the revision word (0x10008) into `revision`; returns the
// version word.
uint32_t GetLibraryVersion(uint32_t& version, uint32_t& revision);
RWCString GetLibraryBuildDate();  // "Apr 14 2000"
RWCString GetLibraryBuildTime();  // "22:35:22"
// Identity details this release does not use; each answers 0.
uint32_t GetLibraryPatchLevel();
uint32_t GetLibraryBuildFlags();
uint32_t GetLibraryDebugLevel();
