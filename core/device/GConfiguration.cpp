/*
 * Adds two things to the persistent composite: a duplicate check when a child is added, and a
 * version word stored after the composite's own data. Searching and holding the children stay with
 * the base class.
 */
#include "device/GConfiguration.h"

#include "device/GDeviceModelPriv.h"

G_DEFINE_COLLECTABLE(GConfiguration)

GConfiguration::GConfiguration() = default;

GConfiguration::GConfiguration(const int32_t& id) : MPersistentComposite(id) {}

GConfiguration::GConfiguration(const GConfiguration& other) = default;

GConfiguration& GConfiguration::operator=(const GConfiguration& other) {
  MPersistentComposite::operator=(other);
  return *this;
}

GConfiguration::~GConfiguration() = default;

RWspace GConfiguration::binaryStoreSize() const {
  return MPersistentComposite::binaryStoreSize() + 4;
}

void GConfiguration::saveGuts(RWvostream& stream) const {
  MPersistentComposite::saveGuts(stream);
  stream << kVersion;
}

void GConfiguration::restoreGuts(RWvistream& stream) {
  MPersistentComposite::restoreGuts(stream);
  // The result can be ignored because nothing follows the version word.
  GReadVersion(stream, kVersion);
}

int GConfiguration::IsKindOf(RWClassID classId) const {
  return classId == kClassId || MPersistentComposite::IsKindOf(classId);
}

void GConfiguration::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  // Nested configurations skip the comparison, so two equal ones can both be children.
  if (!child->IsKindOf(kClassId)) {
    const GCountedPtrVector& children = Children();
    for (uint32_t i = 0; i < children.Count(); ++i) {
      const GObjectBase* present = children.At(i).Get();
      if (present != nullptr && child->IsSame(*present)) {
        // The child may be deleted here, so callers must not use their pointer after AddChild
        // unless they share it.
        DisposeRefused(child);
        return;
      }
    }
  }
  MPersistentComposite::AddChild(child);
}
