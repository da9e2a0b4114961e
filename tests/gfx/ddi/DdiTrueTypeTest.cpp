// Engine fonts made from TrueType files, checked against the files' own
// tables read by the small sfnt reader below, and the engine's text output
// through a driver's DrvBitBlt.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiFont.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiMemory.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiSurface.h"
#include "ddi/DdiTrueType.h"
#include "tests/support/Files.h"
#include "win32/WinOutOfMemory.h"

namespace {

// A driver entry point as a function-table entry (through the generic
// function type, which any function pointer converts to and from).
template <typename Function>
PFN Entry(Function* function) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";
const std::string kSans = kFonts + "DejaVuSans.ttf";
const std::string kSansBold = kFonts + "DejaVuSans-Bold.ttf";
const std::string kSerifItalic = kFonts + "DejaVuSerif-Italic.ttf";
const std::string kMono = kFonts + "DejaVuSansMono.ttf";

// A minimal sfnt reader: big-endian fields of the file's tables.
class Sfnt {
 public:
  explicit Sfnt(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint32_t U32(size_t at) const {
    return uint32_t(bytes_.at(at)) << 24 | uint32_t(bytes_.at(at + 1)) << 16 |
           uint32_t(bytes_.at(at + 2)) << 8 | bytes_.at(at + 3);
  }
  uint16_t U16(size_t at) const { return uint16_t(bytes_.at(at) << 8 | bytes_.at(at + 1)); }
  int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  size_t Table(const char* tag) const {
    const uint16_t count = U16(4);
    for (uint16_t i = 0; i < count; ++i) {
      const size_t record = 12 + 16 * size_t(i);
      if (std::memcmp(&bytes_.at(record), tag, 4) == 0) return U32(record + 8);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
  }
  // A glyph's bounds from 'glyf' through 'loca': xMin, yMin, xMax, yMax.
  std::vector<int16_t> GlyphBounds(uint32_t glyph) const {
    const bool longLoca = S16(Table("head") + 50) != 0;
    const size_t loca = Table("loca");
    const uint32_t offset = longLoca ? U32(loca + 4 * glyph) : 2u * U16(loca + 2 * glyph);
    const size_t at = Table("glyf") + offset;
    return {S16(at + 2), S16(at + 4), S16(at + 6), S16(at + 8)};
  }
  uint16_t AdvanceWidth(uint32_t glyph) const {
    const uint16_t metrics = U16(Table("hhea") + 34);  // glyphs past it take the last width
    return U16(Table("hmtx") + 4 * std::min<uint32_t>(glyph, metrics - 1u));
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

std::u16string Name(const IFIMETRICS* metrics, PTRDIFF offset) {
  return std::u16string(
      reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(metrics) + offset));
}

float Float(FLOATL bits) { return std::bit_cast<float>(bits); }

FONTOBJ* MakeFont(const std::string& path, double em, double angle = 0, bool bold = false,
                  bool italic = false) {
  DdiTrueTypeFontParams params;
  params.path = path;
  params.emPixels = em;
  params.angle = angle;
  params.bold = bold;
  params.italic = italic;
  params.resolution = SIZEL{600, 600};
  std::string error;
  FONTOBJ* font = DdiCreateTrueTypeFont(params, &error);
  EXPECT_NE(font, nullptr) << path << ": " << error;
  return font;
}

STROBJ* Layout(FONTOBJ* font, const std::u16string& text, POINTL origin, double extra = 0,
               DdiTextLayout* layout = nullptr) {
  DdiTextParams params;
  params.text = text.c_str();
  params.count = static_cast<ULONG>(text.size());
  params.origin = origin;
  params.extra = extra;
  STROBJ* string = DdiCreateTextString(font, params, layout);
  EXPECT_NE(string, nullptr);
  return string;
}

TEST(DdiTrueTypeFontTest, MetricsComeFromTheFilesTables) {
  struct Case {
    std::string path;
    std::u16string family, face;
  };
  const Case cases[] = {
      {kSans, u"DejaVu Sans", u"DejaVu Sans"},
      {kSansBold, u"DejaVu Sans", u"DejaVu Sans Bold"},
      {kSerifItalic, u"DejaVu Serif", u"DejaVu Serif Italic"},
      {kMono, u"DejaVu Sans Mono", u"DejaVu Sans Mono"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Sfnt file(ReadWholeFile<std::vector<uint8_t>>(c.path));
    FONTOBJ* font = MakeFont(c.path, 100);
    ASSERT_NE(font, nullptr);
    const IFIMETRICS* m = FONTOBJ_pifi(font);
    ASSERT_NE(m, nullptr);
    const size_t os2 = file.Table("OS/2"), hhea = file.Table("hhea"), post = file.Table("post");
    EXPECT_EQ(Name(m, m->dpwszFamilyName), c.family);
    EXPECT_EQ(Name(m, m->dpwszFaceName), c.face);
    EXPECT_EQ(m->fwdUnitsPerEm, file.U16(file.Table("head") + 18));
    EXPECT_EQ(m->usWinWeight, file.U16(os2 + 4));
    EXPECT_EQ(m->fsSelection, file.U16(os2 + 62));
    EXPECT_EQ(m->fwdWinAscender, file.S16(os2 + 74));
    EXPECT_EQ(m->fwdWinDescender, file.S16(os2 + 76));
    EXPECT_EQ(m->fwdTypoAscender, file.S16(os2 + 68));
    EXPECT_EQ(m->fwdStrikeoutSize, file.S16(os2 + 26));
    EXPECT_EQ(m->fwdStrikeoutPosition, file.S16(os2 + 28));
    EXPECT_EQ(m->fwdMacAscender, file.S16(hhea + 4));
    EXPECT_EQ(m->fwdMacDescender, file.S16(hhea + 6));
    EXPECT_EQ(m->fwdMacLineGap, file.S16(hhea + 8));
    EXPECT_EQ(m->fwdUnderscorePosition, file.S16(post + 8));
    EXPECT_EQ(m->fwdUnderscoreSize, file.S16(post + 10));
    EXPECT_EQ((m->flInfo & FM_INFO_CONSTANT_WIDTH) != 0, file.U32(post + 12) != 0);
    EXPECT_EQ(std::memcmp(m->panose, &file.Bytes()[os2 + 32], 10), 0);
    EXPECT_EQ(m->cjThis, m->dpCharSets + 16);

    // The charset array: the OS/2 code-page ranges' sets in bit order, the
    // default set (1) after them.
    const uint32_t ranges = file.U32(os2 + 78);
    const struct {
      int bit;
      uint8_t charset;
    } bits[] = {{0, 0}, {1, 238}, {2, 204}, {3, 161}, {4, 162}, {5, 177}, {6, 178}, {7, 186}};
    std::vector<uint8_t> expected;
    for (const auto& b : bits) {
      if ((ranges >> b.bit & 1) != 0) expected.push_back(b.charset);
    }
    ASSERT_FALSE(expected.empty());
    const auto* charsets = reinterpret_cast<const uint8_t*>(m) + m->dpCharSets;
    EXPECT_EQ(std::vector<uint8_t>(charsets, charsets + expected.size()), expected);
    EXPECT_EQ(charsets[15], 1);
    EXPECT_EQ(font->flFontType, FO_TYPE_TRUETYPE);
    EXPECT_EQ(font->sizLogResPpi.cx, 600);

    // The file view is the file.
    ULONG size = 0;
    const auto* view = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
    ASSERT_EQ(size, file.Bytes().size());
    EXPECT_EQ(std::memcmp(view, file.Bytes().data(), size), 0);
    DdiDeleteFont(font);
  }
}

TEST(DdiTrueTypeFontTest, OneUniqPerFaceWhateverTheSize) {
  FONTOBJ* small = MakeFont(kSans, 40);
  FONTOBJ* turned = MakeFont(kSans, 90, 30);
  FONTOBJ* bold = MakeFont(kSansBold, 40);
  ASSERT_TRUE(small && turned && bold);
  EXPECT_NE(small->iTTUniq, 0u);
  EXPECT_EQ(small->iTTUniq, turned->iTTUniq);
  EXPECT_NE(small->iTTUniq, bold->iTTUniq);
  EXPECT_NE(small->iUniq, turned->iUniq);
  for (FONTOBJ* font : {small, turned, bold}) DdiDeleteFont(font);
}

// Fonts of one face at different sizes share the opened face: each draws at
// its own size whatever the others drew in between, and the face's file is
// read once while a font of it lives. A file rewritten after its first font
// (another size, other times) is another file: a font made then reads it
// afresh, and the fonts made before keep the bytes they were made of.
TEST(DdiTrueTypeFontTest, FontsOfOneFaceShareItAndKeepTheirOwnSize) {
  const std::string path = testing::TempDir() + "shared-face.ttf";
  const std::vector<uint8_t> sans = ReadWholeFile<std::vector<uint8_t>>(kSans);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(sans.data()), std::streamsize(sans.size()));
  FONTOBJ* keeper = MakeFont(path, 10);
  FONTOBJ* small = MakeFont(path, 100);
  ASSERT_TRUE(keeper && small);
  FONTOBJ* large = MakeFont(path, 400, 90);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->iTTUniq, small->iTTUniq);
  ULONG size = 0;
  const auto* view = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(large, &size));
  ASSERT_EQ(size, sans.size());
  EXPECT_EQ(std::memcmp(view, sans.data(), size), 0);

  // Glyphs asked for in turn from the two sizes come out at each one's size.
  STROBJ* smallText = Layout(small, u"I", POINTL{0, 0});
  STROBJ* largeText = Layout(large, u"I", POINTL{0, 0});
  ASSERT_TRUE(smallText && largeText);
  HGLYPH glyph = smallText->pgp[0].hg;
  const Sfnt file(sans);
  const std::vector<int16_t> bounds = file.GlyphBounds(glyph);
  const double height = bounds[3] - bounds[1];
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (FONTOBJ* font : round == 0 ? std::vector{small, large} : std::vector{large, small}) {
      const double em = font == small ? 100 : 400;
      GLYPHDATA* data = nullptr;
      ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &glyph, reinterpret_cast<PVOID*>(&data)),
                1u);
      RECTFX box{};
      PATHOBJ_vGetBounds(data->gdf.ppo, &box);
      // Upright, the bar is tall; turned a quarter, wide.
      const double extent = font == small ? box.yBottom - box.yTop : box.xRight - box.xLeft;
      EXPECT_NEAR(extent / 16, height * em / 2048, 2);
      EXPECT_NEAR(data->fxD / 16.0, file.AdvanceWidth(glyph) * em / 2048, 1.5);
    }
    if (round == 0) {
      // Glyph records are kept per font: drop them by making new fonts of the
      // same sizes for the second round.
      DdiDeleteString(smallText);
      DdiDeleteString(largeText);
      DdiDeleteFont(small);
      DdiDeleteFont(large);
      small = MakeFont(path, 100);
      large = MakeFont(path, 400, 90);
      ASSERT_TRUE(small && large);
    }
  }
  DdiDeleteFont(small);
  DdiDeleteFont(large);

  const std::vector<uint8_t> mono = ReadWholeFile<std::vector<uint8_t>>(kMono);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(mono.data()), std::streamsize(mono.size()));
  FONTOBJ* rewritten = MakeFont(path, 100);
  ASSERT_NE(rewritten, nullptr);
  EXPECT_NE(rewritten->iTTUniq, keeper->iTTUniq);
  view = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(rewritten, &size));
  EXPECT_EQ(std::vector<uint8_t>(view, view + size), mono);
  view = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(keeper, &size));
  EXPECT_EQ(std::vector<uint8_t>(view, view + size), sans);
  DdiDeleteFont(rewritten);
  DdiDeleteFont(keeper);
}

// A font file is held once whatever the spelling of its path (the engine
// tells files apart by device and inode), however many fonts of it live, and
// goes with the last of them; a file that changed meanwhile is read afresh.
TEST(DdiTrueTypeFontTest, EverySpellingOfAFileSharesOneCopyOfItsBytes) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "spellings";
  std::filesystem::create_directories(folder / "sub");
  const std::string path = (folder / "face.ttf").string();
  std::filesystem::copy_file(kSans, path, std::filesystem::copy_options::overwrite_existing);
  const size_t before = DdiTrueTypeFilesHeld();
  std::vector<FONTOBJ*> fonts;
  for (const std::string& spelling :
       {path, (folder / "." / "face.ttf").string(), (folder / "sub" / ".." / "face.ttf").string(),
        (folder / "sub" / ".." / "." / "face.ttf").string()}) {
    for (double em : {20.0, 30.0}) {
      fonts.push_back(MakeFont(spelling, em));
      ASSERT_NE(fonts.back(), nullptr) << spelling;
    }
  }
  EXPECT_EQ(DdiTrueTypeFilesHeld(), before + 1);
  ULONG size = 0;
  const void* view = FONTOBJ_pvTrueTypeFontFile(fonts.front(), &size);
  for (FONTOBJ* font : fonts) {
    ULONG other = 0;
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(font, &other), view);
    EXPECT_EQ(font->iTTUniq, fonts.front()->iTTUniq);
  }
  for (FONTOBJ* font : fonts) DdiDeleteFont(font);
  EXPECT_EQ(DdiTrueTypeFilesHeld(), before);

  std::filesystem::copy_file(kMono, path, std::filesystem::copy_options::overwrite_existing);
  FONTOBJ* mono = MakeFont(path, 20);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(mono, &size) != nullptr, true);
  EXPECT_EQ(size, std::filesystem::file_size(kMono));
  DdiDeleteFont(mono);
}

TEST(DdiTrueTypeFontTest, TransformScalesAndTurnsCounterClockwise) {
  struct Case {
    double angle;
    POINTL unitX;  // (2048, 0) font units through the transform
    POINTL unitY;  // (0, 2048)
  };
  const Case cases[] = {
      {0, {100, 0}, {0, 100}},
      {90, {0, -100}, {100, 0}},
      {180, {-100, 0}, {0, -100}},
      {270, {0, 100}, {-100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    FONTOBJ* font = MakeFont(kSans, 100, c.angle);
    ASSERT_NE(font, nullptr);
    XFORMOBJ* transform = FONTOBJ_pxoGetXform(font);
    XFORML coefficients{};
    XFORMOBJ_iGetXform(transform, &coefficients);
    EXPECT_FLOAT_EQ(std::hypot(Float(coefficients.eM11), Float(coefficients.eM12)),
                    100.0f / 2048.0f);
    POINTL in[2] = {{2048, 0}, {0, 2048}};
    POINTL out[2] = {};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(transform, XF_LTOL, 2, in, out));
    EXPECT_EQ(out[0].x, c.unitX.x);
    EXPECT_EQ(out[0].y, c.unitX.y);
    EXPECT_EQ(out[1].x, c.unitY.x);
    EXPECT_EQ(out[1].y, c.unitY.y);
    DdiDeleteFont(font);
  }
}

TEST(DdiTrueTypeFontTest, GlyphBitsAndOutlinesOnDemand) {
  const Sfnt file(ReadWholeFile<std::vector<uint8_t>>(kSans));
  struct Case {
    double angle;
    bool tall;  // the bar of "I" stands upright
  };
  for (const Case& c : {Case{0, true}, Case{90, false}}) {
    SCOPED_TRACE(c.angle);
    FONTOBJ* font = MakeFont(kSans, 2048, c.angle);  // one pixel per font unit
    ASSERT_NE(font, nullptr);
    STROBJ* string = Layout(font, u"I", POINTL{0, 0});
    ASSERT_NE(string, nullptr);
    HGLYPH glyph = string->pgp[0].hg;
    ASSERT_NE(glyph, 0u);
    const std::vector<int16_t> bounds = file.GlyphBounds(glyph);  // xMin yMin xMax yMax

    GLYPHDATA* data = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)),
              1u);
    const GLYPHBITS* bits = data->gdf.pgb;
    const LONG width = bounds[2] - bounds[0], height = bounds[3] - bounds[1];
    const SIZEL expected = c.tall ? SIZEL{width, height} : SIZEL{height, width};
    EXPECT_NEAR(bits->sizlBitmap.cx, expected.cx, 2);
    EXPECT_NEAR(bits->sizlBitmap.cy, expected.cy, 2);
    if (c.tall) {
      EXPECT_NEAR(bits->ptlOrigin.x, bounds[0], 1);
      EXPECT_NEAR(bits->ptlOrigin.y, -bounds[3], 1);
    } else {
      // Turned a quarter counter-clockwise: the bar lies left of the origin.
      EXPECT_NEAR(bits->ptlOrigin.x, -bounds[3], 1);
      EXPECT_NEAR(bits->ptlOrigin.y, -bounds[2], 1);
    }
    // A solid bar: every bit set.
    const size_t rowBytes = (size_t(bits->sizlBitmap.cx) + 7) / 8;
    size_t ink = 0;
    for (LONG y = 0; y < bits->sizlBitmap.cy; ++y) {
      for (LONG x = 0; x < bits->sizlBitmap.cx; ++x)
        ink += bits->aj[y * rowBytes + x / 8] >> (7 - x % 8) & 1;
    }
    EXPECT_GE(ink, size_t(width) * size_t(height) * 95 / 100);
    EXPECT_EQ(data->fxD, LONG(file.AdvanceWidth(glyph)) * 16);
    // The same glyph again is the same record.
    GLYPHDATA* again = nullptr;
    FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&again));
    EXPECT_EQ(again, data);

    ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &glyph, reinterpret_cast<PVOID*>(&data)), 1u);
    PATHOBJ* path = data->gdf.ppo;
    RECTFX box{};
    PATHOBJ_vGetBounds(path, &box);
    const RECTFX want =
        c.tall ? RECTFX{bounds[0] * 16, -bounds[3] * 16, bounds[2] * 16, -bounds[1] * 16}
               : RECTFX{-bounds[3] * 16, -bounds[2] * 16, -bounds[1] * 16, -bounds[0] * 16};
    EXPECT_EQ(box.xLeft, want.xLeft);
    EXPECT_EQ(box.yTop, want.yTop);
    EXPECT_EQ(box.xRight, want.xRight);
    EXPECT_EQ(box.yBottom, want.yBottom);
    // One closed rectangle: a start point and lines.
    PATHOBJ_vEnumStart(path);
    PATHDATA batch{};
    int subpaths = 0;
    BOOL more = TRUE;
    while (more) {
      more = PATHOBJ_bEnum(path, &batch);
      if (batch.flags & PD_BEGINSUBPATH) ++subpaths;
      EXPECT_EQ(batch.flags & PD_BEZIERS, 0u);
      if (batch.flags & PD_ENDSUBPATH) {
        EXPECT_NE(batch.flags & PD_CLOSEFIGURE, 0u);
      }
    }
    EXPECT_EQ(subpaths, 1);
    DdiDeleteString(string);
    DdiDeleteFont(font);
  }
}

TEST(DdiTrueTypeFontTest, PositionsFollowHintedAdvancesAlongTheAngle) {
  const Sfnt file(ReadWholeFile<std::vector<uint8_t>>(kMono));
  // A fixed-pitch face: every advance is the same hmtx width.
  const double em = 2048.0 / 4;  // a quarter pixel per font unit
  struct Case {
    double angle;
    double extra;
    POINTL step;  // from one glyph to the next
  };
  FONTOBJ* probe = MakeFont(kMono, em);
  STROBJ* probeString = Layout(probe, u"A", POINTL{0, 0});
  const LONG advance = LONG(std::lround(file.AdvanceWidth(probeString->pgp[0].hg) / 4.0));
  DdiDeleteString(probeString);
  DdiDeleteFont(probe);
  const Case cases[] = {
      {0, 0, {advance, 0}},
      {0, 3, {advance + 3, 0}},
      {90, 0, {0, -advance}},
      {180, 0, {-advance, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    FONTOBJ* font = MakeFont(kMono, em, c.angle);
    ASSERT_NE(font, nullptr);
    DdiTextLayout layout;
    STROBJ* string = Layout(font, u"Hello", POINTL{1000, 2000}, c.extra, &layout);
    ASSERT_NE(string, nullptr);
    ASSERT_EQ(string->cGlyphs, 5u);
    EXPECT_EQ(std::u16string(string->pwszOrg, 5), u"Hello");
    for (ULONG i = 0; i < 5; ++i) {
      EXPECT_EQ(string->pgp[i].ptl.x, 1000 + LONG(i) * c.step.x) << i;
      EXPECT_EQ(string->pgp[i].ptl.y, 2000 + LONG(i) * c.step.y) << i;
    }
    EXPECT_EQ(layout.end.x, 1000 + 5 * c.step.x);
    EXPECT_EQ(layout.end.y, 2000 + 5 * c.step.y);
    EXPECT_EQ((string->flAccel & SO_HORIZONTAL) != 0, c.angle == 0 || c.angle == 180);
    EXPECT_EQ(std::memcmp(&string->rclBkGround, &layout.box, sizeof(RECTL)), 0);
    // Glyph handles are the face's glyph indices: "l" twice, one handle.
    EXPECT_EQ(string->pgp[2].hg, string->pgp[3].hg);
    EXPECT_NE(string->pgp[0].hg, string->pgp[1].hg);
    DdiDeleteString(string);
    DdiDeleteFont(font);
  }
}

TEST(DdiTrueTypeFontTest, BoldAndItalicAreSimulatedOnlyWhereTheFaceLacksThem) {
  const std::string kSansOblique = kFonts + "DejaVuSans-Oblique.ttf";
  struct Case {
    std::string path;
    bool bold;
    bool italic;
    FLONG simulations;
  };
  const Case cases[] = {
      {kSans, true, false, FO_SIM_BOLD},
      {kSans, false, true, FO_SIM_ITALIC},
      {kSans, true, true, FO_SIM_BOLD | FO_SIM_ITALIC},
      {kSansBold, true, true, FO_SIM_ITALIC},  // weight class 700
      {kSansOblique, true, true, FO_SIM_BOLD},
      {kSerifItalic, false, true, 0},
  };
  // At one pixel per font unit "I" is its 'glyf' box: a bar of the face's
  // stem width.
  const Sfnt file(ReadWholeFile<std::vector<uint8_t>>(kSans));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
    FONTOBJ* font = MakeFont(c.path, 2048, 0, c.bold, c.italic);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC), c.simulations);
    if (c.path != kSans) {
      DdiDeleteFont(font);
      continue;
    }
    STROBJ* string = Layout(font, u"I", POINTL{0, 0});
    ASSERT_NE(string, nullptr);
    HGLYPH glyph = string->pgp[0].hg;
    const std::vector<int16_t> bounds = file.GlyphBounds(glyph);  // xMin yMin xMax yMax
    const LONG width = bounds[2] - bounds[0], height = bounds[3] - bounds[1];
    const LONG advance = LONG(file.AdvanceWidth(glyph));
    // Emboldening adds a 24th of the em to the stem and the advance; the
    // slant leans the bar by 0.2126 of its height and leaves the advance.
    const LONG extra = (c.simulations & FO_SIM_BOLD) != 0 ? 2048 / 24 : 0;
    const double lean = (c.simulations & FO_SIM_ITALIC) != 0 ? 0.2126 : 0;

    GLYPHDATA* data = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &glyph, reinterpret_cast<PVOID*>(&data)), 1u);
    EXPECT_NEAR(data->fxD, (advance + extra) * 16, 16);
    RECTFX box{};
    PATHOBJ_vGetBounds(data->gdf.ppo, &box);
    const double boxHeight = (box.yBottom - box.yTop) / 16.0;
    EXPECT_NEAR(boxHeight, height + extra, 3);
    // The left ends of the top and the bottom edge.
    PATHOBJ_vEnumStart(data->gdf.ppo);
    PATHDATA batch{};
    double topLeft = 1e9, bottomLeft = 1e9;
    BOOL more = TRUE;
    while (more) {
      more = PATHOBJ_bEnum(data->gdf.ppo, &batch);
      for (ULONG i = 0; i < batch.count; ++i) {
        const double x = batch.pptfx[i].x / 16.0;
        if (std::abs(batch.pptfx[i].y - box.yTop) <= 16) topLeft = std::min(topLeft, x);
        if (std::abs(batch.pptfx[i].y - box.yBottom) <= 16) bottomLeft = std::min(bottomLeft, x);
      }
    }
    EXPECT_NEAR((topLeft - bottomLeft) / boxHeight, lean, 0.005);
    const double stem = (box.xRight - box.xLeft) / 16.0 - lean * boxHeight;
    EXPECT_NEAR(stem, width + extra, 3);

    ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)),
              1u);
    EXPECT_NEAR(data->gdf.pgb->sizlBitmap.cx, (box.xRight - box.xLeft) / 16.0, 3);
    EXPECT_NEAR(data->gdf.pgb->sizlBitmap.cy, boxHeight, 3);
    EXPECT_NEAR(data->fxD, (advance + extra) * 16, 16);
    DdiDeleteString(string);
    DdiDeleteFont(font);
  }
}

// FreeType is never refused memory it asked for: with every block of the
// engine heap refused, a new size lays its text out (FreeType's execution
// context and glyphs served from the reserve set aside before the job),
// exactly as a size that had its memory, and the process's out-of-memory
// state is marked so that the job ends once FreeType has returned.
TEST(DdiTrueTypeFontTest, FreeTypeIsServedFromTheReserveWhenTheHeapRefuses) {
  ASSERT_TRUE(DdiPrepareForJob());
  const std::u16string text = u"Reserve 123";
  FONTOBJ* clean = MakeFont(kSerifItalic, 61.5);
  FONTOBJ* refused = MakeFont(kSerifItalic, 61.5);
  ASSERT_NE(clean, nullptr);
  ASSERT_NE(refused, nullptr);
  DdiTextLayout cleanLayout;
  STROBJ* cleanString = Layout(clean, text, POINTL{100, 200}, 0, &cleanLayout);
  ASSERT_NE(cleanString, nullptr);
  std::vector<POINTL> cleanPositions;
  for (ULONG i = 0; i < cleanString->cGlyphs; ++i)
    cleanPositions.push_back(cleanString->pgp[i].ptl);

  const uint64_t before = WinOutOfMemoryCount();
  DdiFailAllocationsAfter(0);
  DdiTextLayout layout;
  STROBJ* string = Layout(refused, text, POINTL{100, 200}, 0, &layout);
  DdiFailAllocationsAfter(-1);
  EXPECT_GT(WinOutOfMemoryCount(), before);
  ASSERT_NE(string, nullptr);
  ASSERT_EQ(string->cGlyphs, cleanString->cGlyphs);
  for (ULONG i = 0; i < string->cGlyphs; ++i) {
    EXPECT_EQ(string->pgp[i].ptl.x, cleanPositions[i].x) << i;
    EXPECT_EQ(string->pgp[i].ptl.y, cleanPositions[i].y) << i;
  }
  DdiDeleteString(string);
  DdiDeleteString(cleanString);
  DdiDeleteFont(refused);
  DdiDeleteFont(clean);
}

TEST(DdiTrueTypeFontTest, BadFilesAndSizesAreRefused) {
  const std::string directory = testing::TempDir();
  const std::string empty = directory + "empty.ttf";
  const std::string text = directory + "text.ttf";
  const std::string cut = directory + "cut.ttf";
  std::ofstream(empty, std::ios::binary).close();
  std::ofstream(text, std::ios::binary) << "this is not a font\n";
  const std::vector<uint8_t> sans = ReadWholeFile<std::vector<uint8_t>>(kSans);
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(sans.data()), 200);
  struct Case {
    std::string path;
    double em;
    std::string reason;  // part of the message
  };
  const Case cases[] = {
      {directory + "missing.ttf", 20, "cannot open"},
      {empty, 20, "empty"},
      {text, 20, "not a TrueType"},
      {cut, 20, "not a TrueType"},
      {kSans, 0, "size"},
      {kSans, -5, "size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DdiTrueTypeFontParams params;
    params.path = c.path;
    params.emPixels = c.em;
    std::string error;
    EXPECT_EQ(DdiCreateTrueTypeFont(params, &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A font the engine did not make from a file lays out nothing.
  DdiFontParams plain;
  FONTOBJ* other = DdiCreateFont(plain);
  DdiTextParams textParams;
  EXPECT_EQ(DdiCreateTextString(other, textParams, nullptr), nullptr);
  DdiDeleteFont(other);
}

// --- EngTextOut -----------------------------------------------------------------------

struct BltCall {
  bool hasSource;
  RECTL rect;
  ROP4 rop;
  BRUSHOBJ* brush;
  size_t blackBits;  // source bits whose colour translates to black
};
std::vector<BltCall> calls;
BOOL answer = TRUE;

BOOL RecordBitBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ*, XLATEOBJ* translation, RECTL* rect,
                  POINTL*, POINTL*, BRUSHOBJ* brush, POINTL*, ROP4 rop) {
  BltCall call{source != nullptr, *rect, rop, brush, 0};
  if (source != nullptr) {
    EXPECT_EQ(source->iBitmapFormat, BMF_1BPP);
    EXPECT_EQ(source->sizlBitmap.cx, rect->right - rect->left);
    EXPECT_EQ(source->sizlBitmap.cy, rect->bottom - rect->top);
    const auto* scan = static_cast<const uint8_t*>(source->pvScan0);
    for (LONG y = 0; y < source->sizlBitmap.cy; ++y) {
      for (LONG x = 0; x < source->sizlBitmap.cx; ++x) {
        const ULONG index = scan[y * source->lDelta + x / 8] >> (7 - x % 8) & 1;
        call.blackBits += XLATEOBJ_iXlate(translation, index) == 0 ? 1 : 0;
      }
    }
  }
  calls.push_back(call);
  return answer;
}

// A driver whose function table has only the recorder.
const DRVFN kRecordingDriver[] = {{INDEX_DrvBitBlt, Entry(&RecordBitBlt)}};

class DdiEngTextOutTest : public testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    answer = TRUE;
    device_ = DdiCreateDevice();
    surfaceHandle_ = EngCreateDeviceSurface(nullptr, SIZEL{5000, 5000}, BMF_24BPP);
    ASSERT_TRUE(EngAssociateSurface(surfaceHandle_, device_, HOOK_BITBLT | HOOK_TEXTOUT));
    surface_ = EngLockSurface(surfaceHandle_);
    font_ = MakeFont(kSans, 60);
    ASSERT_TRUE(DdiSetDeviceFunctions(device_, kRecordingDriver, 1));
  }
  void TearDown() override {
    DdiDeleteFont(font_);
    EngUnlockSurface(surface_);
    EngDeleteSurface(surfaceHandle_);
    DdiDeleteDevice(device_);
  }
  // Ink bits of the string's glyphs, counted from the font's own bits.
  size_t InkOf(STROBJ* string) {
    size_t ink = 0;
    for (ULONG i = 0; i < string->cGlyphs; ++i) {
      HGLYPH glyph = string->pgp[i].hg;
      GLYPHDATA* data = nullptr;
      FONTOBJ_cGetGlyphs(font_, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data));
      const GLYPHBITS* bits = data->gdf.pgb;
      const size_t rowBytes = (size_t(bits->sizlBitmap.cx) + 7) / 8;
      for (size_t b = 0; b < rowBytes * size_t(bits->sizlBitmap.cy); ++b)
        ink += size_t(std::popcount(unsigned(bits->aj[b])));
    }
    return ink;
  }
  HDEV device_ = nullptr;
  HSURF surfaceHandle_ = nullptr;
  SURFOBJ* surface_ = nullptr;
  FONTOBJ* font_ = nullptr;
};

TEST_F(DdiEngTextOutTest, PaintsOpaqueGlyphsAndBarsThroughTheDriver) {
  STROBJ* string = Layout(font_, u"Type", POINTL{100, 300});  // no overlapping glyphs
  ASSERT_NE(string, nullptr);
  BRUSHOBJ foreground{}, background{};
  RECTL opaque{90, 200, 400, 320};
  RECTL extra[] = {{100, 310, 300, 314}, {100, 280, 300, 283}, {0, 0, 0, 0}};
  const ULONG before = DdiDrawingCallCount(DdiDrawingCall::kTextOut);
  ASSERT_TRUE(EngTextOut(surface_, string, font_, nullptr, extra, &opaque, &foreground, &background,
                         nullptr, 0x0D0D));
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kTextOut), before + 1);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_FALSE(calls[0].hasSource);
  EXPECT_EQ(calls[0].rop, 0xF0F0u);
  EXPECT_EQ(calls[0].brush, &background);
  EXPECT_EQ(calls[0].rect.left, 90);
  EXPECT_TRUE(calls[1].hasSource);
  EXPECT_EQ(calls[1].rop, 0xB8B8u);
  EXPECT_EQ(calls[1].brush, &foreground);
  EXPECT_EQ(calls[1].blackBits, InkOf(string));
  // The glyphs sit on the baseline at y 300, the first near x 100.
  EXPECT_LT(calls[1].rect.top, 300);
  EXPECT_LE(calls[1].rect.bottom, 300 + 60 / 3);
  EXPECT_NEAR(calls[1].rect.left, 100, 3);
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_FALSE(calls[i].hasSource);
    EXPECT_EQ(calls[i].rop, 0xF0F0u);
    EXPECT_EQ(calls[i].brush, &foreground);
    EXPECT_EQ(std::memcmp(&calls[i].rect, &extra[i - 2], sizeof(RECTL)), 0);
  }

  // The driver declining makes the call fail.
  calls.clear();
  answer = FALSE;
  EXPECT_FALSE(EngTextOut(surface_, string, font_, nullptr, nullptr, nullptr, &foreground, nullptr,
                          nullptr, 0x0D0D));
  DdiDeleteString(string);
}

TEST_F(DdiEngTextOutTest, WithoutTheHookOrOnABitmapItOnlyCounts) {
  STROBJ* string = Layout(font_, u"x", POINTL{100, 300});
  BRUSHOBJ foreground{};
  ASSERT_TRUE(DdiSetDeviceFunctions(device_, nullptr, 0));
  EXPECT_TRUE(EngTextOut(surface_, string, font_, nullptr, nullptr, nullptr, &foreground, nullptr,
                         nullptr, 0x0D0D));
  ASSERT_TRUE(DdiSetDeviceFunctions(device_, kRecordingDriver, 1));
  HBITMAP bitmap = EngCreateBitmap(SIZEL{64, 64}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* bits = EngLockSurface(bitmap);
  EXPECT_TRUE(EngTextOut(bits, string, font_, nullptr, nullptr, nullptr, &foreground, nullptr,
                         nullptr, 0x0D0D));
  EXPECT_TRUE(calls.empty());
  EngUnlockSurface(bits);
  EngDeleteSurface(bitmap);
  DdiDeleteString(string);
}

}  // namespace
