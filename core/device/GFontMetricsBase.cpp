/*
 * Stores and checks one version word after the root level and leaves the metric queries to
 * subclasses.
 */
#include "device/GFontMetricsBase.h"

GFontMetricsBase::~GFontMetricsBase() = default;

// The 4 bytes are the version word that saveGuts writes.
RWspace GFontMetricsBase::binaryStoreSize() const { return GObjectBase::binaryStoreSize() + 4; }

void GFontMetricsBase::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion;
}

void GFontMetricsBase::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GFontMetricsBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}
