#include "GDeviceFontListComposite.h"

GDeviceFontListComposite::GDeviceFontListComposite() = default;

GDeviceFontListComposite::GDeviceFontListComposite(const int32_t& id) : MPersistentComposite(id) {}

GDeviceFontListComposite::GDeviceFontListComposite(const GDeviceFontListComposite& other) = default;

GDeviceFontListComposite& GDeviceFontListComposite::operator=(
    const GDeviceFontListComposite& other) = default;

GDeviceFontListComposite::~GDeviceFontListComposite() = default;

RWCollectable* GDeviceFontListComposite::newSpecies() const { return new GDeviceFontListComposite; }

RWCollectable* GDeviceFontListComposite::copy() const {
  return new GDeviceFontListComposite(*this);
}

int GDeviceFontListComposite::IsKindOf(RWClassID classId) const {
  return classId == kClassId || MPersistentComposite::IsKindOf(classId);
}
