// GFontMetricsNT40: the graphics driver's font-metrics provider. The kernel
// build knows no glyph widths beyond what the fonts carry, so every query
// answers 0 and the font code falls back on its own widths.
//
// Kind test: 868, 866 and 751. No fields; persisted as the base and a
// version word 1 (read back, not compared).
#pragma once

#include <cstdint>

#include "device/GFontMetricsBase.h"

class GFontMetricsNT40 : public GFontMetricsBase {
  G_DECLARE_COLLECTABLE(GFontMetricsNT40)

 public:
  static constexpr RWClassID kClassId = 868;

  GFontMetricsNT40() = default;

  int32_t GetWidths(const int32_t& fontId, const uint16_t& firstCode, const uint16_t& lastCode,
                    int16_t* widths) override;
  int32_t GetWidth(const int32_t& fontId, const uint16_t& code, int16_t* width) override;
  int32_t GetMetricsValue(const int32_t& fontId, const uint16_t& code, const uint32_t& first,
                          const uint32_t& second) override;
  int32_t GetMetricsValueEx(const int32_t& fontId, const uint16_t& code, const uint32_t& first,
                            const uint32_t& second) override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GFontMetricsBase::restoreGuts;
  using GFontMetricsBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GFontMetricsBase::IsKindOf(classId);
  }
};
