// GColorPaint: a paint of one solid colour. Applied as the pen paint it calls
// the device's SetPenColor, as the brush paint SetBrushColor.
//
// Ownership: the paint owns its colour (any kind of GColorBase), copies it
// when the paint is copied and deletes it with itself. A paint made from an
// RGB colour value keeps that colour inside itself (no block of its own);
// GetColor answers it the same way.
// IsSame: the same class and ID, and the colours IsSame when both paints
// hold one; a paint without a colour is the same as any other of equal ID.
// Persisted form after the paint level: version word 1, the colour in the
// pointer form (nil when there is none).
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/GColorBase.h"
#include "graphics/GPaintBase.h"

class GColorPaint : public GPaintBase {
  G_DECLARE_COLLECTABLE(GColorPaint)

 public:
  static constexpr RWClassID kClassId = ClassId::GColorPaint;

  // No colour, ID 0.
  GColorPaint() = default;
  // Takes `color` over (null: no colour); ID 0.
  explicit GColorPaint(GColorBase* color);
  // Holds a copy of `color` inside itself; ID 0.
  explicit GColorPaint(const GRGBColor& color);
  // The copy gets its own copy of the colour (ID 0, a fresh serial).
  GColorPaint(const GColorPaint& other);
  GColorPaint& operator=(const GColorPaint& other);
  ~GColorPaint() override;

  // Deletes the held colour and takes `color` over.
  void SetColor(GColorBase* color);
  // An RGB colour of these components, held inside the paint as the
  // constructor from an RGB colour holds it (the one inside already is
  // given the new components; any other held colour is deleted).
  void SetRGBColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth);
  // The held colour (the paint keeps it), or null.
  GColorBase* GetColor() const { return color_; }

  int16_t ApplyAsPen(GPdlDevice* device) override;
  int16_t ApplyAsBrush(GPdlDevice* device) override;

  RWspace binaryStoreSize() const override;
  // With version word 1 the held colour is replaced by the stored one; an
  // object that is not a colour fails the stream and leaves no colour.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPaintBase::restoreGuts;
  using GPaintBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

 private:
  // Deletes a held colour that is not the one inside.
  void DropColor();
  GColorBase* color_ = nullptr;
  std::optional<GRGBColor> inside_;
};
