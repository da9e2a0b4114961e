/*
 * Registers a factory under the class id and opens job channels in one of two ways, depending on
 * whether a context is given. There are no fields of its own to store: saveGuts appends a version
 * word to the base class's data, and restoreGuts reads both back in the same order.
 */
#include "pdl/GSpoolerProvider.h"

#include <new>

#include "device/GOSFactory.h"
#include "foundation/GFileChannel.h"

namespace {

RWCollectable* CreateGSpoolerProvider() { return new GSpoolerProvider; }

const GClassRegistration gRegistration(&CreateGSpoolerProvider, GSpoolerProvider::kClassId,
                                       "GSpoolerProvider");

}  // namespace

GSpoolerProvider::~GSpoolerProvider() = default;

RWCollectable* GSpoolerProvider::newSpecies() const { return new GSpoolerProvider; }

RWCollectable* GSpoolerProvider::copy() const { return new GSpoolerProvider; }

// Must match what saveGuts writes: the base part, then one 4-byte version word.
RWspace GSpoolerProvider::binaryStoreSize() const { return GPortHandler::binaryStoreSize() + 4; }

void GSpoolerProvider::saveGuts(RWvostream& stream) const {
  GPortHandler::saveGuts(stream);
  stream << kVersion;
}

void GSpoolerProvider::restoreGuts(RWvistream& stream) {
  GPortHandler::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
}

int GSpoolerProvider::IsSame(const GObjectBase& other) const {
  return other.isA() == kClassId ? 1 : 0;
}

GJobChannel* GSpoolerProvider::OpenChannel(void* context, const RWCString&, uint32_t mask,
                                           const RWWString& portName) {
  if (context != nullptr) {
    GOSFactory* factory = GetOSFactory();
    return factory != nullptr ? factory->CreateSpoolerChannel(context, portName, mask) : nullptr;
  }
  return new (std::nothrow) GFileChannel(portName);
}
