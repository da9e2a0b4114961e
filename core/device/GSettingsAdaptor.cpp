/*
 * Turns each settings call into a printer-data call on the services object, passing the driver
 * context along. The numeric-key methods convert the key to a name and go through the named ones,
 * so both reach the same objects. The named methods check factory_ before using it, and the put
 * methods reduce any nonzero answer to 1.
 */
#include "device/GSettingsAdaptor.h"

#include <cstring>
#include <memory>
#include <new>
#include <sstream>

#include "device/GOSFactory.h"
#include "foundation/GStringConversion.h"
#include "rw/RWCString.h"

// The services object is looked up once, here; one installed later is not picked up by this
// adaptor.
GSettingsAdaptor::GSettingsAdaptor(GDriverContextBase* context)
    : context_(context), factory_(GetOSFactory()) {}

GSettingsAdaptor::~GSettingsAdaptor() = default;

RWWString GSettingsAdaptor::NameForKey(int32_t key) {
  std::ostringstream text;
  text << std::dec << key;
  RWWString name;
  NarrowToWide(RWCString(text.str().c_str()), name);
  return name;
}

int32_t GSettingsAdaptor::PutULong(const RWWString& name, uint32_t value) {
  if (factory_ == nullptr) return 0;
  return factory_->SetPrinterDataDword(context_, name, value) != 0 ? 1 : 0;
}

int32_t GSettingsAdaptor::PutString(const RWWString& name, const RWWString& value) {
  if (factory_ == nullptr) return 0;
  return factory_->SetPrinterDataString(context_, name, value) != 0 ? 1 : 0;
}

int32_t GSettingsAdaptor::PutBytes(const RWWString& name, const uint8_t* bytes, uint32_t length) {
  // A null pointer is accepted only together with length 0, which is passed on as an empty block.
  if (factory_ == nullptr || (bytes == nullptr && length != 0)) return 0;
  return factory_->SetPrinterDataBinary(context_, name, bytes, length) != 0 ? 1 : 0;
}

int32_t GSettingsAdaptor::PutObject(const RWWString& name, const GObjectBase* object) {
  if (factory_ == nullptr || object == nullptr) return 0;
  return factory_->StorePrinterDataObject(context_, name, object) != 0 ? 1 : 0;
}

int32_t GSettingsAdaptor::PutObjectAt(const int32_t& key, const GObjectBase* object) {
  return PutObject(NameForKey(key), object);
}

uint32_t GSettingsAdaptor::GetULong(const RWWString& name, uint32_t defaultValue) {
  if (factory_ == nullptr) return defaultValue;
  return factory_->GetPrinterDataDword(context_, name, defaultValue);
}

RWWString GSettingsAdaptor::GetString(const RWWString& name, const RWWString& defaultValue) {
  if (factory_ == nullptr) return defaultValue;
  return factory_->GetPrinterDataString(context_, name, defaultValue);
}

int32_t GSettingsAdaptor::GetBytes(const RWWString& name, uint8_t* destination, uint32_t capacity,
                                   uint32_t* length) {
  // Cleared before anything can fail, so a failed read does not leave the caller's old length
  // standing.
  if (length != nullptr) *length = 0;
  if (factory_ == nullptr) return 0;
  // The size query answers a bound (whole chunks), not the stored length.
  uint32_t bound = 0;
  if (factory_->GetPrinterDataBinary(context_, name, nullptr, 0, &bound) == 0) return 0;
  // The nothrow form turns a failed allocation into the answer 0 instead of an exception.
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bound > 0 ? bound : 1]);
  if (block == nullptr) return 0;
  uint32_t stored = 0;
  // A length beyond the block is refused, because the copy below would otherwise read past its
  // end.
  if (factory_->GetPrinterDataBinary(context_, name, block.get(), bound, &stored) == 0 ||
      stored > bound)
    return 0;
  if (length != nullptr) *length = stored;
  // Without a destination or capacity the call only asks for the length and succeeds. With 10
  // bytes stored, capacity 0 answers 1 and capacity 8 answers 0, and both report length 10.
  if (destination == nullptr || capacity == 0) return 1;
  if (stored > capacity) return 0;
  if (stored > 0) std::memcpy(destination, block.get(), stored);
  return 1;
}

GObjectBase* GSettingsAdaptor::GetObject(const RWWString& name) {
  if (factory_ == nullptr) return nullptr;
  return factory_->LoadPrinterDataObject(context_, name);
}

GObjectBase* GSettingsAdaptor::GetObjectAt(const int32_t& key) {
  return GetObject(NameForKey(key));
}
