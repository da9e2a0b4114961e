#include "foundation/GLibraryIdentity.h"

namespace {
constexpr uint32_t kLibraryVersion = 0x40002;
constexpr uint32_t kLibraryRevision = 0x10008;
// The release's own stamp, not the time this copy was compiled, so that every
// build reports the same identity.
constexpr const char* kBuildDate = "Apr 14 2000";
constexpr const char* kBuildTime = "22:35:22";
}  // namespace

uint32_t GetLibraryVersion(uint32_t& version, uint32_t& revision) {
  version = kLibraryVersion;
  revision = kLibraryRevision;
  return version;
}

RWCString GetLibraryBuildDate() { return RWCString(kBuildDate); }

RWCString GetLibraryBuildTime() { return RWCString(kBuildTime); }

uint32_t GetLibraryPatchLevel() { return 0; }

uint32_t GetLibraryBuildFlags() { return 0; }

uint32_t GetLibraryDebugLevel() { return 0; }
