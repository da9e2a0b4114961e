/*
 * Holds media as the children of an enum attribute and finds one by paper ID, orientation and
 * resolution. Lookups run through an iterator that filters the child vector, so FindMedia itself
 * compares only the paper ID. A separate step maps an orientation the pool has no media for to the
 * one half a turn lower, when the configuration offers it. The persisted form adds just a version
 * word to the base's.
 */
#include "device/GMediaPool.h"

#include <memory>

#include "device/GAttributeIds.h"
#include "device/GCompositeChildren.h"
#include "device/GMedia.h"
#include "device/GValueAttribute.h"

G_DEFINE_COLLECTABLE(GMediaPool)

namespace {

// Walks a pool's children and stops only at media of one orientation and
// resolution.
class GFilteredMediaIterator : public GAttributeCompositeIterator {
 public:
  // The three filter values are copied into members, so the iterator can outlive the arguments the
  // references were bound to.
  GFilteredMediaIterator(const void* owner, GCountedPtrVector& children, const int32_t& orientation,
                         const uint16_t& xResolution, const uint16_t& yResolution)
      : GAttributeCompositeIterator(owner, children),
        orientation_(orientation),
        xResolution_(xResolution),
        yResolution_(yResolution) {}

  // Skips non-matching children inside one call, so after a result of 1 Current() is a GMedia that
  // passes the filter; 0 means the children are used up.
  int Advance() override {
    while (GAttributeCompositeIterator::Advance()) {
      if (Matches(dynamic_cast<const GMedia*>(Current()))) return 1;
    }
    return 0;
  }

 private:
  // Both resolutions must match exactly: a 600 x 600 medium is not found for 600 x 1200. Children
  // that are not media arrive here as null and are rejected.
  bool Matches(const GMedia* media) const {
    return media != nullptr && media->GetOrientation() == orientation_ &&
           media->GetXResolution() == xResolution_ && media->GetYResolution() == yResolution_;
  }

  int32_t orientation_;
  uint16_t xResolution_;
  uint16_t yResolution_;
};

}  // namespace

GMediaPool::GMediaPool() = default;

GMediaPool::GMediaPool(const int32_t& attributeId) : GEnumAttribute(attributeId) {}

GMediaPool::GMediaPool(const GMediaPool& other) = default;
GMediaPool& GMediaPool::operator=(const GMediaPool& other) = default;
GMediaPool::~GMediaPool() = default;

RWspace GMediaPool::binaryStoreSize() const { return GEnumAttribute::binaryStoreSize() + 4; }

void GMediaPool::saveGuts(RWvostream& stream) const {
  GEnumAttribute::saveGuts(stream);
  stream << kVersion;
}

void GMediaPool::restoreGuts(RWvistream& stream) {
  GEnumAttribute::restoreGuts(stream);
  // No fields follow the version word, but it must still be consumed to keep the stream in step
  // with saveGuts.
  GReadVersion(stream, kVersion);
}

int GMediaPool::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GEnumAttribute::IsKindOf(classId);
}

int GMediaPool::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  return dynamic_cast<const GMediaPool*>(&other) != nullptr && GEnumAttribute::IsSame(other);
}

// With several matches the first in child order wins. The result is the pool's own child, not a
// copy, and no reference is added for the caller.
GMedia* GMediaPool::FindMedia(const int16_t& paperId, const int32_t& orientation,
                              const uint16_t& xResolution, const uint16_t& yResolution) {
  // The iterator comes from new; the unique_ptr frees it on the early return as well.
  const std::unique_ptr<GIteratorBase> media(
      CreateFilteredIterator(orientation, xResolution, yResolution));
  while (media->Advance()) {
    // The static_cast relies on the filter having let through only GMedia objects.
    auto* medium = static_cast<GMedia*>(media->Current());
    if (medium->GetPaperId() == paperId) return medium;
  }
  return nullptr;
}

GMedia* GMediaPool::FindMedia(const int16_t& paperId, const int32_t& orientation,
                              const uint16_t& resolution) {
  return FindMedia(paperId, orientation, resolution, resolution);
}

int32_t GMediaPool::ListedOrientation(const int32_t& orientation, GObjectBase* configuration) {
  // Only 180 and 270 have a counterpart 180 degrees lower, 0 and 90; other values come back
  // unchanged.
  if ((orientation != 180 && orientation != 270) || configuration == nullptr) return orientation;
  // One medium listed under the requested orientation, whatever its paper or resolution, is enough
  // to keep it.
  for (const auto& child : ChildVector()) {
    const auto* medium = dynamic_cast<const GMedia*>(child.Get());
    if (medium != nullptr && medium->GetOrientation() == orientation) return orientation;
  }
  const GCountedPtrVector* offered =
      ChildrenOf(configuration->FindById(AttributeId::kOrientationList));
  if (offered == nullptr) return orientation;
  for (const auto& child : *offered) {
    const auto* value = dynamic_cast<const GValueAttribute*>(child.Get());
    // Reached only when the pool lists no such media: a request for 270 that the configuration
    // offers becomes 90, and 180 becomes 0. If it is not offered, the request is returned as it
    // came.
    if (value != nullptr && value->GetValue() == orientation) return orientation - 180;
  }
  return orientation;
}

// The caller owns the returned iterator and must delete it.
GIteratorBase* GMediaPool::CreateFilteredIterator(const int32_t& orientation,
                                                  const uint16_t& xResolution,
                                                  const uint16_t& yResolution) {
  return new GFilteredMediaIterator(this, ChildVector(), orientation, xResolution, yResolution);
}

GIteratorBase* GMediaPool::CreateFilteredIterator(const int32_t& orientation,
                                                  const uint16_t& resolution) {
  return new GFilteredMediaIterator(this, ChildVector(), orientation, resolution, resolution);
}
