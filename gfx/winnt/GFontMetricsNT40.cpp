/*
 * Answers each width or metrics query with 0, leaving the caller's output array unwritten, and
 * persists nothing beyond the base's data and one version word.
 */
#include "winnt/GFontMetricsNT40.h"

#include "rw/RWvstream.h"

G_DEFINE_COLLECTABLE(GFontMetricsNT40)

int32_t GFontMetricsNT40::GetWidths(const int32_t&, const uint16_t&, const uint16_t&, int16_t*) {
  return 0;
}

int32_t GFontMetricsNT40::GetWidth(const int32_t&, const uint16_t&, int16_t*) { return 0; }

int32_t GFontMetricsNT40::GetMetricsValue(const int32_t&, const uint16_t&, const uint32_t&,
                                          const uint32_t&) {
  return 0;
}

int32_t GFontMetricsNT40::GetMetricsValueEx(const int32_t&, const uint16_t&, const uint32_t&,
                                            const uint32_t&) {
  return 0;
}

RWspace GFontMetricsNT40::binaryStoreSize() const {
  // The 4 bytes are the version word that saveGuts writes after the base's data; size and stream
  // must change together.
  return GFontMetricsBase::binaryStoreSize() + 4;
}

void GFontMetricsNT40::saveGuts(RWvostream& stream) const {
  GFontMetricsBase::saveGuts(stream);
  stream << kVersion;
}

void GFontMetricsNT40::restoreGuts(RWvistream& stream) {
  GFontMetricsBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}
