// GMediaPool: the media a device offers, as an enumerated attribute whose
// choices are GMedia objects (the choice rules, the current medium and the
// application through ApplyEnum are the enumerated attribute's).
//
// A device offers each paper size once per orientation and resolution, so a
// lookup names all four: paper ID, orientation, x and y resolution. Children
// that are not media (possible in a restored pool) are never found.
//
// IsSame: the enumerated attribute's equality (same class ID and attribute ID,
// the same media in the same order, the same current medium).
// Persisted form after the enumerated-attribute level: version word 1.
#pragma once

#include <cstdint>

#include "device/GEnumAttribute.h"

class GMedia;

class GMediaPool : public GEnumAttribute {
  G_DECLARE_COLLECTABLE(GMediaPool)

 public:
  static constexpr RWClassID kClassId = ClassId::GMediaPool;

  // No media, attribute ID 0 (or the given one).
  GMediaPool();
  explicit GMediaPool(const int32_t& attributeId);
  // Shares the media, as the enumerated attribute's copy does.
  GMediaPool(const GMediaPool& other);
  GMediaPool& operator=(const GMediaPool& other);
  ~GMediaPool() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GEnumAttribute::restoreGuts;
  using GEnumAttribute::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

  // The first medium in pool order with this orientation, x and y resolution
  // and paper ID, or null. The pool keeps it; no reference is taken.
  GMedia* FindMedia(const int16_t& paperId, const int32_t& orientation, const uint16_t& xResolution,
                    const uint16_t& yResolution);
  // The same with x and y resolution both equal to `resolution`.
  GMedia* FindMedia(const int16_t& paperId, const int32_t& orientation, const uint16_t& resolution);

  // The orientation under which the pool lists the paper for a page of
  // `orientation` on the printer `configuration` describes. A printer whose
  // orientation list (205) offers a page turned by 180 degrees (180, 270)
  // while its pool lists no medium so turned prints that page on the paper
  // as it lies for the unturned one: the answer is then 0 for 180 and 90 for
  // 270. Every other orientation, or a null configuration, answers itself.
  // A lookup for a job's or a page's orientation goes through this; the
  // turn itself is the orientation setting's, which the back ends print.
  int32_t ListedOrientation(const int32_t& orientation, GObjectBase* configuration);

  // A new iterator over the media with this orientation, x and y resolution;
  // the caller deletes it, and the pool must outlive it. Advance skips every
  // other child and returns 0 (cursor before the first again) at the end;
  // Current, Insert (replace the current child) and Reset are the composite
  // iterator's.
  GIteratorBase* CreateFilteredIterator(const int32_t& orientation, const uint16_t& xResolution,
                                        const uint16_t& yResolution);
  GIteratorBase* CreateFilteredIterator(const int32_t& orientation, const uint16_t& resolution);
};
