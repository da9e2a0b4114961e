// GPathGraphic: drawing commands drawn, filled or used for clipping as one
// figure.
//
// Paths nest: a path holds its figures as nested paths, and each figure its
// pieces, the point-list primitives (a poly-line or poly-Bezier that starts
// the figure at its start point, then the "To" forms that continue from the
// current point). A path is also the shape of a clip, which takes its bounds
// from the path's bounding box.
//
// A path plays as a whole: Play calls PlayPath once with the path, and to
// walkers that go through IsComposite and CreateIterator (a peripheral
// playing composites) it is one leaf. Its own operations (Retain, the finds,
// Entries, the bounding box) still reach its pieces.
//
// Persisted form after the graphic-composite part: version word 1, the
// closed flag (int32).
#pragma once

#include <cstdint>

#include "foundation/GRect16.h"
#include "graphics/GGraphicBase.h"

class GPathGraphic : public GGraphicComposite {
  G_DECLARE_COLLECTABLE(GPathGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GPathGraphic;

  // No bundle (sub-paths carry none), no children, not closed.
  explicit GPathGraphic(const int32_t& id = 0);
  GPathGraphic(GGraphicBundle* bundle, const int32_t& id);
  // As the graphic composite (ID 0, shared bundle and children) with the
  // same closed flag; assignment copies the flag too.
  GPathGraphic(const GPathGraphic& other) = default;
  GPathGraphic& operator=(const GPathGraphic& other) = default;
  ~GPathGraphic() override;

  RWspace binaryStoreSize() const override;
  // The closed flag is read back only when the level's version word is 1.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicComposite::restoreGuts;
  using GGraphicComposite::saveGuts;
  // True for 603, 607, 602, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, equal closed flags and the graphic
  // composite's rule.
  int IsSame(const GObjectBase& other) const override;
  // 0: a path is one leaf to walkers.
  int IsComposite() const override { return 0; }
  // A new, empty GNullIterator the caller deletes.
  GIteratorBase* CreateIterator() override;
  // PlayPath, once, with the whole path.
  int16_t Play(GPeripheralBase* peripheral) override;

  // Sets the closed flag; only a restore or an assignment clears it.
  void MarkClosed() { closed_ = 1; }
  int32_t IsClosed() const { return closed_; }

  // The union of the boxes of the point-list pieces and nested paths, in
  // child order (signed 16-bit); other children are skipped. (0, 0, 0, 0)
  // when there is none. Writes `box` and returns it.
  GRect16& GetBoundingBox(GRect16& box) const;

 private:
  int32_t closed_ = 0;
};
