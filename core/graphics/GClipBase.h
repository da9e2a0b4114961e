// Clip attributes: where a drawing command is clipped, kept in the graphic
// bundle under attribute ID 177. GClipBase carries the two settings every
// clip has; the four clips clip to the whole page, to a path, to a list of
// rectangles or to one rectangle. Every clip answers GetClassId 756, so that
// in a state or bundle any clip replaces any other under the same ID.
//
// Settings (back ends act on 0 and 1; 2 leaves the setting unspecified):
// - clip mode, the fill rule that decides the inside of the clip area:
//   0 alternate (even-odd), 1 winding (nonzero), 2 not specified;
// - clip region, which side survives: 0 the inside of the area, 1 the
//   outside, 2 not specified.
//
// GetBounds reports the clip's bounding rectangle, which the raster pipeline
// uses to cut rows down to the clip (GClipBoundsStage) and a raster graphic to
// trim its transfer.
//
// IsSame: GClipBase compares attribute ID, mode and region (not the class);
// each clip also requires the same class and its own fields.
//
// Persisted form after the graphic-attribute level, per class level: version
// word 1, then GClipBase: mode (int32), region (int32); GClipToPage: nothing;
// GClipToSingleRectangle: left, top, right, bottom (int16); GClipToRectangle:
// count (uint32), then per rectangle left, top, right, bottom (int16);
// GClipToPath: the path in the pointer form (nil for none).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GRect16.h"
#include "graphics/GGraphicAttributeBase.h"

class GPathGraphic;

class GClipBase : public GGraphicAttributeBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GClipBase;
  static constexpr int32_t kAlternate = 0;
  static constexpr int32_t kWinding = 1;
  static constexpr int32_t kInside = 0;
  static constexpr int32_t kOutside = 1;
  static constexpr int32_t kUnspecified = 2;

  // Mode 2, region 2, attribute ID 0.
  GClipBase() = default;
  GClipBase(int32_t region, int32_t mode, const int32_t& attributeId);
  GClipBase(const GClipBase& other) = default;
  GClipBase& operator=(const GClipBase& other) = default;
  ~GClipBase() override;

  int32_t GetClipMode() const { return mode_; }
  int32_t GetClipRegion() const { return region_; }
  void SetClipMode(int32_t mode) { mode_ = mode; }
  void SetClipRegion(int32_t region) { region_ = region; }

  // 1 with the clip's bounding rectangle written to `bounds`, or 0 (and
  // `bounds` untouched) when the clip has no bounds.
  virtual int GetBounds(GRect16& bounds) const = 0;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicAttributeBase::restoreGuts;
  using GGraphicAttributeBase::saveGuts;
  // True for 756, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }

 protected:
  // The IsSame rule of each registered clip: same class and the base rule.
  int IsSameClip(const GObjectBase& other) const {
    return other.isA() == isA() && GClipBase::IsSame(other);
  }

 private:
  int32_t mode_ = kUnspecified;
  int32_t region_ = kUnspecified;
};

// No clipping: the whole page.
class GClipToPage : public GClipBase {
  G_DECLARE_COLLECTABLE(GClipToPage)

 public:
  static constexpr RWClassID kClassId = ClassId::GClipToPage;

  // Region 0, mode 1, the bundle's clip ID 177.
  GClipToPage();
  // Region 0, mode 1, the given attribute ID.
  explicit GClipToPage(const int32_t& attributeId);

  // 0: the page is not bounded here.
  int GetBounds(GRect16& bounds) const override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GClipBase::restoreGuts;
  using GClipBase::saveGuts;
  // True for 503, 756, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyClipToPage(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;
};

// Clips to a path, which the clip owns (a copy of the clip copies the path).
class GClipToPath : public GClipBase {
  G_DECLARE_COLLECTABLE(GClipToPath)

 public:
  static constexpr RWClassID kClassId = ClassId::GClipToPath;

  // No path, mode 2, region 2, attribute ID 0.
  GClipToPath() = default;
  // Takes `path` over (null: none).
  GClipToPath(GPathGraphic* path, int32_t region, int32_t mode, const int32_t& attributeId);
  GClipToPath(const GClipToPath& other);
  GClipToPath& operator=(const GClipToPath& other);
  ~GClipToPath() override;

  // The path (the clip keeps it), or null.
  GPathGraphic* GetPath() const { return path_; }

  // The path's bounding box and 1; 0 without a path.
  int GetBounds(GRect16& bounds) const override;

  RWspace binaryStoreSize() const override;
  // With version word 1 the path is replaced by the stored one; an object
  // that is not a path fails the stream and leaves no path.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GClipBase::restoreGuts;
  using GClipBase::saveGuts;
  // True for 502, 756, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // Also: both without a path, or both with paths that are IsSame.
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyClipToPath(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  GPathGraphic* path_ = nullptr;
};

// Clips to the union of rectangles, kept in insertion order.
class GClipToRectangle : public GClipBase {
  G_DECLARE_COLLECTABLE(GClipToRectangle)

 public:
  static constexpr RWClassID kClassId = ClassId::GClipToRectangle;

  // No rectangles, mode 2, region 2, attribute ID 0.
  GClipToRectangle() = default;
  // One rectangle.
  GClipToRectangle(const GRect16& rectangle, int32_t region, int32_t mode,
                   const int32_t& attributeId);
  // A copy of every rectangle of `rectangles`.
  GClipToRectangle(const std::vector<GRect16>& rectangles, int32_t region, int32_t mode,
                   const int32_t& attributeId);

  uint32_t GetRectangleCount() const { return static_cast<uint32_t>(rectangles_.size()); }
  // The rectangle at `index`, or (0, 0, 0, 0) when the index is not below
  // the count.
  GRect16 GetRectangle(uint32_t index) const;
  const std::vector<GRect16>& GetRectangles() const { return rectangles_; }

  // The union of the rectangles (smallest left and top, largest right and
  // bottom) and 1; 0 without rectangles.
  int GetBounds(GRect16& bounds) const override;

  RWspace binaryStoreSize() const override;
  // With version word 1 the rectangles are replaced by the stored ones; a
  // count the remaining bytes cannot hold fails the stream and leaves them as
  // they were.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GClipBase::restoreGuts;
  using GClipBase::saveGuts;
  // True for 501, 756, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // Also: the same count and equal rectangles in order.
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyClipToRectangle(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  std::vector<GRect16> rectangles_;
};

// Clips to one rectangle.
class GClipToSingleRectangle : public GClipBase {
  G_DECLARE_COLLECTABLE(GClipToSingleRectangle)

 public:
  static constexpr RWClassID kClassId = ClassId::GClipToSingleRectangle;

  // Rectangle (0, 0, 0, 0), mode 2, region 2, attribute ID 0.
  GClipToSingleRectangle() = default;
  GClipToSingleRectangle(const GRect16& rectangle, int32_t region, int32_t mode,
                         const int32_t& attributeId);

  const GRect16& GetRectangle() const { return rectangle_; }
  void SetRectangle(const GRect16& rectangle) { rectangle_ = rectangle; }

  // The rectangle and 1.
  int GetBounds(GRect16& bounds) const override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GClipBase::restoreGuts;
  using GClipBase::saveGuts;
  // True for 504, 756, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // Also: equal rectangles.
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyClipToSingleRectangle(this); 0 for a null
  // peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  GRect16 rectangle_;
};
