// Glyph strings enumerated in batches, and text converted for font names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiFont.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiText.h"

namespace {

// Builds one five-glyph string and drains it through STROBJ_bEnum, then repeats with a forced
// failure and with a STROBJ that DdiCreateString did not make.
TEST(DdiStringTest, GlyphsComeInBatchesUntilTheLast) {
  std::vector<GLYPHPOS> glyphs(5);
  for (ULONG i = 0; i < 5; ++i) glyphs[i] = GLYPHPOS{100 + i, nullptr, {LONG(10 * i), 7}};
  const std::u16string text = u"Hello";
  DdiStringParams params;
  params.glyphs = glyphs.data();
  params.count = 5;
  params.text = text.c_str();
  params.batch = 2;
  params.codePage = 932;
  STROBJ* string = DdiCreateString(params);
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(string->cGlyphs, 5u);
  // A null pgp tells the reader that the glyphs are not all at hand and have to be fetched through
  // STROBJ_bEnum.
  EXPECT_EQ(string->pgp, nullptr);
  EXPECT_EQ(std::u16string(string->pwszOrg, 5), text);
  EXPECT_EQ(STROBJ_dwGetCodePage(string), 932u);

  std::vector<ULONG> sizes, handles;
  STROBJ_vEnumStart(string);
  BOOL more = TRUE;
  // The result has three values, so the loop compares with TRUE: DDI_ERROR is nonzero too and
  // would otherwise keep it running. The last batch arrives together with FALSE, so its glyphs are
  // taken before the result is tested. Five glyphs in batches of 2 give 2, 2 and 1.
  while (more == TRUE) {
    ULONG count = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(string, &count, &batch);
    sizes.push_back(count);
    for (ULONG i = 0; i < count; ++i) handles.push_back(batch[i].hg);
  }
  EXPECT_EQ(more, FALSE);
  EXPECT_EQ(sizes, (std::vector<ULONG>{2, 2, 1}));
  EXPECT_EQ(handles, (std::vector<ULONG>{100, 101, 102, 103, 104}));
  DdiDeleteString(string);

  params.failEnumeration = TRUE;
  string = DdiCreateString(params);
  // Starts at 9 so that the zero expected below can only come from the failing call.
  ULONG count = 9;
  GLYPHPOS* batch = nullptr;
  EXPECT_EQ(STROBJ_bEnum(string, &count, &batch), static_cast<BOOL>(DDI_ERROR));
  EXPECT_EQ(count, 0u);
  DdiDeleteString(string);

  STROBJ local{};
  EXPECT_FALSE(STROBJ_bEnum(&local, &count, &batch));
  EXPECT_EQ(STROBJ_dwGetCodePage(&local), 0u);
}

TEST(DdiStringTest, UnicodeToMultiByteCutsToTheBuffer) {
  const std::u16string name = u"Arial \u00E9";
  char bytes[16] = {};
  ULONG written = 0;
  // The source length is in bytes, not characters: 7 UTF-16 units make 14. The accented letter
  // becomes the single byte E9, so 7 bytes are written.
  EngUnicodeToMultiByteN(bytes, sizeof bytes, &written, name.c_str(),
                         static_cast<ULONG>(name.size() * 2));
  EXPECT_EQ(std::string(bytes, written), "Arial \xE9");
  // With room for 3 bytes the text is cut to three letters and no terminator is stored in their
  // place, which is why the result is read by its written length.
  EngUnicodeToMultiByteN(bytes, 3, &written, name.c_str(), static_cast<ULONG>(name.size() * 2));
  EXPECT_EQ(std::string(bytes, written), "Ari");
}

TEST(DdiFontTest, MetricsFileTransformAndGlyphsOfAFont) {
  IFIMETRICS metrics{};
  metrics.fwdUnitsPerEm = 2048;
  metrics.usWinWeight = 700;
  metrics.jWinCharSet = 2;
  const BYTE file[] = {'t', 't', 'c', 'f', 0, 1, 0, 0};
  DdiFontParams params;
  params.fields.flFontType = FO_TYPE_TRUETYPE;
  params.fields.iUniq = 17;
  params.metrics = &metrics;
  params.familyName = u"Arial";
  params.faceName = u"Arial Bold";
  params.file = file;
  params.fileSize = sizeof file;
  FONTOBJ* font = DdiCreateFont(params);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->flFontType, FO_TYPE_TRUETYPE);
  EXPECT_EQ(font->iUniq, 17u);

  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  EXPECT_EQ(ifi->usWinWeight, 700);
  const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
  // The name fields are byte offsets from the start of the IFIMETRICS block, so the strings lie in
  // the same block as the structure.
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(base + ifi->dpwszFamilyName)), u"Arial");
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(base + ifi->dpwszFaceName)),
            u"Arial Bold");
  // Terminators count: 5 + 1 units for the family name, 10 + 1 for the face name and one unit
  // more, 18 units or 36 bytes after the structure.
  EXPECT_EQ(ifi->cjThis, sizeof(IFIMETRICS) + 2 * (6 + 1 + 11));

  ULONG size = 0;
  const auto* view = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  ASSERT_EQ(size, sizeof file);
  EXPECT_EQ(std::memcmp(view, file, size), 0);
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), nullptr), GX_IDENTITY);

  const BYTE rows[] = {0xF0, 0x80, 0x90, 0x00};  // 9 x 2: two bytes a row
  ASSERT_TRUE(DdiAddGlyphBits(font, 36, POINTL{1, -9}, SIZEL{9, 2}, rows));
  PATHOBJ* outline = EngCreatePath();
  ASSERT_TRUE(DdiAddGlyphPath(font, 36, outline));
  HGLYPH handle = 36;
  PVOID out = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, &out), 1u);
  const GLYPHBITS* bits = static_cast<GLYPHDATA*>(out)->gdf.pgb;
  EXPECT_EQ(bits->sizlBitmap.cx, 9);
  EXPECT_EQ(bits->ptlOrigin.y, -9);
  EXPECT_EQ(std::memcmp(bits->aj, rows, 4), 0);
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &handle, &out), 1u);
  // The font hands back the very path it was given, not a copy, so the pointer is valid only until
  // DdiDeleteFont.
  EXPECT_EQ(static_cast<GLYPHDATA*>(out)->gdf.ppo, outline);
  // No glyph 37 was added. The call must also clear out, which still holds the result of the
  // previous lookup.
  handle = 37;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, &out), 0u);
  EXPECT_EQ(out, nullptr);
  DdiDeleteFont(font);  // the outline goes with it

  FONTOBJ local{};
  EXPECT_EQ(FONTOBJ_pifi(&local), nullptr);
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(&local, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

}  // namespace
