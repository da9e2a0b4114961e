// GFontMetricsUser: the user-mode font-metrics provider. Widths come from
// the platform's font engine (WinFontEngine.h): the advance of each code, in
// whole pixels, at the em height the font was registered with under its font
// ID. The two platform metric queries have no meaning here and answer 0.
// The services object (GOSFactoryUser) hands it out.
//
// Kind test: 867, 866 and 751. No fields; persisted as the base and a
// version word 1 (read back, not compared).
#pragma once

#include <cstdint>

#include "device/GFontMetricsBase.h"

class GFontMetricsUser : public GFontMetricsBase {
  G_DECLARE_COLLECTABLE(GFontMetricsUser)

 public:
  static constexpr RWClassID kClassId = ClassId::GFontMetricsUser;

  GFontMetricsUser() = default;

  // Nonzero when every code of the range has a width; a range with
  // lastCode < firstCode has none.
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
  int IsKindOf(RWClassID classId) const override;
};
