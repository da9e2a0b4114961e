/*
 * Carries one colour-map number as a rendering attribute, hands itself to a peripheral through
 * ApplyTo, and looks the number up in the settings through MapSelector. Saving and restoring must
 * keep the same order: base level, version word, selector.
 */
#include "graphics/GColorMap.h"

#include "device/GColorOptions.h"
#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GColorMap)

GColorMap::GColorMap(int32_t selector, const int32_t& attributeId)
    : GRenderingAttributeBase(attributeId), selector_(selector) {}

RWspace GColorMap::binaryStoreSize() const {
  // Four bytes for the version word and four for the int32 selector; this sum must follow whatever
  // saveGuts writes.
  return GRenderingAttributeBase::binaryStoreSize() + 8;
}

void GColorMap::saveGuts(RWvostream& stream) const {
  GRenderingAttributeBase::saveGuts(stream);
  stream << kVersion << selector_;
}

void GColorMap::restoreGuts(RWvistream& stream) {
  GRenderingAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t selector = 0;
  stream >> selector;
  // The value is read into a local first, so a stream that fails here leaves the old selector in
  // place.
  if (stream.good()) selector_ = selector;
}

int GColorMap::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GRenderingAttributeBase::IsKindOf(classId);
}

int GColorMap::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  return static_cast<const GColorMap&>(other).selector_ == selector_;
}

int16_t GColorMap::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyColorMap(this) : 0;
}

int16_t GColorMap::MapSelector(const GCountedPtr& settings) const {
  return GetColorMapOption(settings, selector_);
}
