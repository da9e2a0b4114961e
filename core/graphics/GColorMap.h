// GColorMap: the colour-map selector the colour-management filter adds to a
// bundle per kind of object (text, vector graphics, raster), with attribute
// ID 0. MapSelector translates it through the mapping under attribute ID 537
// of the settings.
//
// IsSame: the same class and selector; the attribute ID takes no part.
// Persisted form after the graphic-attribute level: version word 1, the
// selector (int32).
#pragma once

#include <cstdint>

#include "device/GAttributeIds.h"
#include "graphics/GRenderingAttributeBase.h"

class GColorMap : public GRenderingAttributeBase {
  G_DECLARE_COLLECTABLE(GColorMap)

 public:
  static constexpr RWClassID kClassId = ClassId::GColorMap;

  // Selector 15, attribute ID 0.
  GColorMap() = default;
  GColorMap(int32_t selector, const int32_t& attributeId);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GRenderingAttributeBase::restoreGuts;
  using GRenderingAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }
  // The peripheral's ApplyColorMap(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;
  int16_t MapSelector(const GCountedPtr& settings) const override;
  int16_t GetSelector() const override { return static_cast<int16_t>(selector_); }

 private:
  int32_t selector_ = 15;
};
