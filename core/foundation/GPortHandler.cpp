/*
 * Gives port handlers their default answers: both open calls yield null, so a derived handler
 * overrides the kind it serves.
 */
#include "foundation/GPortHandler.h"

GPortHandler::~GPortHandler() = default;

RWspace GPortHandler::binaryStoreSize() const { return GObjectBase::binaryStoreSize() + 4; }

void GPortHandler::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion;
}

void GPortHandler::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GPortHandler::IsSame(const GObjectBase& other) const { return &other == this ? 1 : 0; }

GPrinterDataBase* GPortHandler::OpenProvider(void*, const RWCString&, uint32_t, const void*) {
  return nullptr;
}

GJobChannel* GPortHandler::OpenChannel(void*, const RWCString&, uint32_t, const RWWString&) {
  return nullptr;
}

int32_t GPortHandler::Supports(uint32_t mask) const {
  const uint32_t capabilities = GetCapabilityMask();
  // With capabilities 0x10003, mask 0x10001 adds no bit and yields 1, while mask 0x4 gives 0x10007
  // and yields 0.
  return (mask | capabilities) == capabilities ? 1 : 0;
}
