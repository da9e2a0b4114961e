/*
 * Carries a halftone selector through saving, comparison and use: ApplyTo hands the object to the
 * peripheral, and MapSelector looks the selector up in the settings given.
 */
#include "graphics/GHalftone.h"

#include "device/GColorOptions.h"
#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GHalftone)

GHalftone::GHalftone(int32_t selector, const int32_t& attributeId)
    : GRenderingAttributeBase(attributeId), selector_(selector) {}

RWspace GHalftone::binaryStoreSize() const {
  // Two 4-byte words, the version and the int32 selector, matching what saveGuts writes.
  return GRenderingAttributeBase::binaryStoreSize() + 8;
}

void GHalftone::saveGuts(RWvostream& stream) const {
  GRenderingAttributeBase::saveGuts(stream);
  stream << kVersion << selector_;
}

void GHalftone::restoreGuts(RWvistream& stream) {
  GRenderingAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Reading into a local keeps the present selector when the stream fails part-way.
  int32_t selector = 0;
  stream >> selector;
  if (stream.good()) selector_ = selector;
}

int GHalftone::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GRenderingAttributeBase::IsKindOf(classId);
}

int GHalftone::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // Requiring the exact class makes the cast below valid.
  if (other.isA() != isA()) return 0;
  return static_cast<const GHalftone&>(other).selector_ == selector_;
}

int16_t GHalftone::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyHalftone(this) : 0;
}

int16_t GHalftone::MapSelector(const GCountedPtr& settings) const {
  return GetHalftoneOption(settings, selector_);
}
