/*
 * Answers glyph-width queries by asking the platform font engine for the advance of each code.
 * Both width methods go through AdvanceOf, which rejects an advance that does not fit the 16-bit
 * result. No widths are kept between calls, so each query reaches the engine again. The saved form
 * adds a version word to the base part.
 */
#include "fonts/GFontMetricsUser.h"

#include <limits>
#include <new>
#include <vector>

#include "win32/WinFontEngine.h"

G_DEFINE_COLLECTABLE(GFontMetricsUser)

namespace {

bool AdvanceOf(int32_t fontId, uint16_t code, int16_t* width) {
  int32_t advance = 0;
  if (!WinGetGlyphAdvance(static_cast<uint32_t>(fontId), code, &advance)) return false;
  // An advance outside -32768..32767 counts as a failure because the cast below would change it:
  // 40000 would come out as -25536.
  if (advance < std::numeric_limits<int16_t>::min() ||
      advance > std::numeric_limits<int16_t>::max())
    return false;
  *width = static_cast<int16_t>(advance);
  return true;
}

}  // namespace

int32_t GFontMetricsUser::GetWidths(const int32_t& fontId, const uint16_t& firstCode,
                                    const uint16_t& lastCode, int16_t* widths) {
  if (widths == nullptr || lastCode < firstCode) return 0;
  // Nothing is written unless the whole range succeeds.
  std::vector<int16_t> found(static_cast<size_t>(lastCode - firstCode) + 1);
  // The counter is 32 bits wide because a uint16_t would wrap from 65535 to 0 and never end the
  // loop when lastCode is 65535.
  for (uint32_t code = firstCode; code <= lastCode; ++code) {
    if (!AdvanceOf(fontId, static_cast<uint16_t>(code), &found[code - firstCode])) return 0;
  }
  for (size_t i = 0; i < found.size(); ++i) widths[i] = found[i];
  return 1;
}

int32_t GFontMetricsUser::GetWidth(const int32_t& fontId, const uint16_t& code, int16_t* width) {
  return width != nullptr && AdvanceOf(fontId, code, width) ? 1 : 0;
}

int32_t GFontMetricsUser::GetMetricsValue(const int32_t&, const uint16_t&, const uint32_t&,
                                          const uint32_t&) {
  return 0;
}

int32_t GFontMetricsUser::GetMetricsValueEx(const int32_t&, const uint16_t&, const uint32_t&,
                                            const uint32_t&) {
  return 0;
}

RWspace GFontMetricsUser::binaryStoreSize() const {
  return GFontMetricsBase::binaryStoreSize() + 4;
}

void GFontMetricsUser::saveGuts(RWvostream& stream) const {
  GFontMetricsBase::saveGuts(stream);
  stream << kVersion;
}

void GFontMetricsUser::restoreGuts(RWvistream& stream) {
  GFontMetricsBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GFontMetricsUser::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GFontMetricsBase::IsKindOf(classId);
}
