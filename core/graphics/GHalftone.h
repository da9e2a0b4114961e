// GHalftone: the halftone selector the colour-management filter adds to a
// bundle per kind of object (text, vector graphics, raster), with attribute
// ID 0. MapSelector translates it through the mapping under attribute ID 533
// of the settings.
//
// IsSame: the same class and selector; the attribute ID takes no part.
// Persisted form after the graphic-attribute level: version word 1, the
// selector (int32).
#pragma once

#include <cstdint>

#include "device/GAttributeIds.h"
#include "graphics/GRenderingAttributeBase.h"

class GHalftone : public GRenderingAttributeBase {
  G_DECLARE_COLLECTABLE(GHalftone)

 public:
  static constexpr RWClassID kClassId = ClassId::GHalftone;

  // Selector 40, attribute ID 0.
  GHalftone() = default;
  GHalftone(int32_t selector, const int32_t& attributeId);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GRenderingAttributeBase::restoreGuts;
  using GRenderingAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }
  // The peripheral's ApplyHalftone(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;
  int16_t MapSelector(const GCountedPtr& settings) const override;
  int16_t GetSelector() const override { return static_cast<int16_t>(selector_); }

 private:
  int32_t selector_ = 40;
};
