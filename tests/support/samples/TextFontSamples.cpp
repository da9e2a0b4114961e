// Round-trip samples of the text strings and the user-mode font support
// objects.
#include <cstring>

#include "fonts/GFontMetricsUser.h"
#include "fonts/GGlyphRendererUser.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "tests/support/PersistableSamples.h"

namespace {

GTextString* UnicodeText() {
  // Room for three codes of two bytes, the same 3 and 2 that the text string gets below.
  GCharArray* codes = GCharArray::NewOwned(3, 2);
  codes->MutableCodes()[0] = 0x0041;
  codes->MutableCodes()[1] = 0x3042;
  // The largest 16-bit code, after one that fits a byte and one that does not, so a code cut to 8
  // bits shows.
  codes->MutableCodes()[2] = 0xFFFF;
  auto* text = new GTextString(codes, 3, 2, GTextString::kEncodingUnicode);
  text->SetId(17);
  return text;
}

// A renderer whose cache holds one 8 x 2 glyph.
GGlyphRendererUser* RendererWithGlyph() {
  auto* renderer = new GGlyphRendererUser;
  // Each row takes four bytes although 8 pixels need one: 0xF0 and 0x0F start the two rows, and 2
  // x 4 gives the size 8 passed below.
  auto* bits = new uint8_t[8]{0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
  renderer->AddGlyph(0x41, new GByteBuffer(bits, 8, 1), GGlyphMetrics{1, 2, 32, 2});
  return renderer;
}

PersistableSampleRegistration registration({
    {"GTextString", ClassId::GTextString, [] { return UnicodeText(); }},
    {"GGlyphRendererUser", ClassId::GGlyphRendererUser, [] { return RendererWithGlyph(); }},
    {"GFontMetricsUser", ClassId::GFontMetricsUser, [] { return new GFontMetricsUser; }},
});

}  // namespace
