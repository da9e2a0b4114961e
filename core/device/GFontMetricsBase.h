// GFontMetricsBase: where the platform-independent font code gets glyph
// widths it does not carry itself. The services object creates one per font
// implementation; each platform supplies the queries. The font code asks
// GetWidths for a range of codes and, when that fails, GetWidth code by code,
// then the width of its default character; an implementation that knows
// nothing (the kernel build's) answers 0 to every query.
//
// Abstract and never created by class ID; subclasses register themselves.
// Kind test: 866 and 751. IsSame: the root's (same id).
// Persisted form after the root level: version word 1.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"

class GFontMetricsBase : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GFontMetricsBase;

  GFontMetricsBase() = default;
  GFontMetricsBase(const GFontMetricsBase& other) = default;
  GFontMetricsBase& operator=(const GFontMetricsBase& other) = default;
  ~GFontMetricsBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;

  // Fills widths[0 .. lastCode - firstCode] with the widths of the codes
  // firstCode to lastCode of the font; nonzero when it did.
  virtual int32_t GetWidths(const int32_t& fontId, const uint16_t& firstCode,
                            const uint16_t& lastCode, int16_t* widths) = 0;
  // *width := the width of one code; nonzero when it was given.
  virtual int32_t GetWidth(const int32_t& fontId, const uint16_t& code, int16_t* width) = 0;
  // Metric queries whose meaning the platform sets; the two values pass
  // through from the caller. Answer a status.
  virtual int32_t GetMetricsValue(const int32_t& fontId, const uint16_t& code,
                                  const uint32_t& first, const uint32_t& second) = 0;
  virtual int32_t GetMetricsValueEx(const int32_t& fontId, const uint16_t& code,
                                    const uint32_t& first, const uint32_t& second) = 0;
};
