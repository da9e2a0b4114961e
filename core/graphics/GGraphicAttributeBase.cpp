/*
 * Gives drawing attributes a persisted level of their own on top of GAttributeBase, plus a default
 * equality that looks at the attribute ID alone; size, save and restore each handle the base level
 * first, so the three have to change together.
 */
#include "graphics/GGraphicAttributeBase.h"

GGraphicAttributeBase::GGraphicAttributeBase() = default;

GGraphicAttributeBase::GGraphicAttributeBase(const int32_t& attributeId)
    : GAttributeBase(attributeId) {}

GGraphicAttributeBase::GGraphicAttributeBase(const GGraphicAttributeBase& other) = default;

GGraphicAttributeBase& GGraphicAttributeBase::operator=(const GGraphicAttributeBase& other) =
    default;

GGraphicAttributeBase::~GGraphicAttributeBase() = default;

RWspace GGraphicAttributeBase::binaryStoreSize() const {
  return GAttributeBase::binaryStoreSize() + 4;
}

void GGraphicAttributeBase::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion;
}

void GGraphicAttributeBase::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  // The result of the version check is not needed, because no fields follow the version word at
  // this level.
  GReadVersion(stream, kVersion);
}

int GGraphicAttributeBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GGraphicAttributeBase::IsSame(const GObjectBase& other) const {
  return other.IsKindOf(kClassId) && other.GetId() == GetId();
}
