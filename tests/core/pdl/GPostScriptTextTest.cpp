// PostScript text rendered by Ghostscript: one string through Type 42,
// Type 1 and Type 3 fonts lands in the same place; Type 1 glyphs travel once
// each in encrypted sections of bounded size; a printer-resident font is
// selected by name under a re-encoding table and drawn in Ghostscript's
// font of that name; a downloaded bitmap face prints as ordinary bitmap
// text, its glyphs under their standard names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GRangeAttribute.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GTTFont.h"
#include "foundation/GColorBase.h"
#include "graphics/GBrush.h"
#include "graphics/GColorPaint.h"
#include "graphics/GDownloadFace.h"
#include "graphics/GPen.h"
#include "graphics/GPointArray.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterOperation.h"
#include "graphics/GTextGraphic.h"
#include "pdl/postscript/PsEncodings.h"
#include "pdl/postscript/PsType1.h"
#include "rw/RWWString.h"
#include "tests/core/pdl/PostScriptPageFixture.h"
#include "tests/support/RenderChecks.h"
#include "win32/WinFontEngine.h"

namespace {

constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kBitmapFontId = 9301;
constexpr int16_t kEm = 150;  // dots at 600 dpi
constexpr int32_t kFontFormat = 570;

FontDescription Description(const char* face, int32_t charset = 16) {
  FontDescription description;
  description.resolutionX = description.resolutionY = 600;
  description.height = kEm;
  description.weight = 400;
  description.charsetCode = charset;
  description.firstChar = 32;
  description.lastChar = 0xFFFD;
  description.SetFaceName(face);
  return description;
}

// The ink box of one character cell of a rendering.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Box InkBox(const PsRaster& page, int left, int top, int right, int bottom) {
  Box box;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!page.Inked(x, y)) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The decrypted eexec sections of a job, in order.
std::vector<std::string> EexecSections(const std::string& job) {
  std::vector<std::string> sections;
  for (size_t at = job.find("eexec\r\n"); at != std::string::npos;
       at = job.find("eexec\r\n", at + 1)) {
    std::vector<uint8_t> cipher;
    size_t i = at + 7;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    while (i + 1 < job.size() && std::isxdigit(static_cast<unsigned char>(job[i]))) {
      cipher.push_back(static_cast<uint8_t>(digit(job[i]) << 4 | digit(job[i + 1])));
      i += 2;
      if (job.compare(i, 2, "\r\n") == 0) i += 2;
      if (job.compare(i, 8, "00000000") == 0) break;
    }
    const std::vector<uint8_t> plain = Type1Decrypt(cipher, kEexecKey);
    sections.emplace_back(plain.begin() + std::min<size_t>(4, plain.size()), plain.end());
  }
  return sections;
}

// The job with each run's advances given as a string (XT) written as the
// array of numbers XS takes instead: the same text the long way.
std::string WithAdvanceArrays(const std::string& job) {
  std::string out;
  size_t from = 0;
  for (size_t end = job.find("  XT\r\n"); end != std::string::npos;
       end = job.find("  XT\r\n", end + 1)) {
    // The line: the codes as a string, the advances as a string, the
    // pseudo-bold width.
    size_t at = job.rfind("\r\n", end) + 2;
    auto literal = [&job, &at]() {
      std::string value;
      EXPECT_EQ(job[at], '(');
      int depth = 0;
      for (;; ++at) {
        const char c = job[at];
        if (c == '\\') {
          const char next = job[++at];
          if (next >= '0' && next <= '7') {
            value += static_cast<char>(std::stoi(job.substr(at, 3), nullptr, 8));
            at += 2;
          } else {
            value += next;
          }
        } else if (c == '(') {
          if (depth++ > 0) value += c;
        } else if (c == ')') {
          if (--depth == 0) break;
          value += c;
        } else {
          value += c;
        }
      }
      ++at;
      return value;
    };
    literal();
    ++at;
    const size_t advancesStart = at;
    const std::string advances = literal();
    std::string numbers = "[";
    for (const char c : advances) numbers += std::to_string(static_cast<uint8_t>(c) - 32) + " ";
    numbers += "]";
    out += job.substr(from, advancesStart - from) + numbers + job.substr(at, end - at) + "  XS\r\n";
    from = end + 6;
  }
  return out + job.substr(from);
}

class GPostScriptTextTest : public PostScriptPageTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
    InstallUserOSFactory();
    ASSERT_TRUE(WinRegisterFont(kBitmapFontId, {kSans, 0, kEm, WinFontCodes::kUnicode}));
  }
  void TearDown() override { WinUnregisterFont(kBitmapFontId); }

  // Draws `text` with `font` (taken over) from `x`, `y`, each character
  // `advance` dots after the one before.
  void Draw(GFontBase* font, const std::u16string& text, int16_t x, int16_t y,
            int16_t advance = 200) {
    std::vector<int16_t> advances(text.size(), advance);
    GTextStringGraphic command(font, 16, text.data(), advances.data(),
                               static_cast<uint16_t>(text.size()), GPoint16(x, y), nullptr,
                               nullptr);
    EXPECT_EQ(backEnd_.PlayTextString(&command), 0);
  }
  GTTFont* Sans(int16_t height = kEm) {
    FontDescription description = Description("DejaVu Sans");
    description.height = height;
    return new GTTFont(0x7E00B001, description, FontRequest(), nullptr,
                       RWWString(RWUtf8ToUtf16(kSans)));
  }
};

TEST_F(GPostScriptTextTest, OneStringInkLandsAlikeThroughType42Type1AndType3) {
  GhostscriptOrSkip();
  const std::u16string text = u"H\u00C4mburg";  // the A with diaeresis is a composite glyph
  constexpr int16_t kX = 600;
  constexpr int16_t kY = 1000;
  struct Format {
    const char* name;
    int32_t setting;  // 570: 0 Type 42, 2 Type 1; -1 a bitmap font
    const char* marker;
  };
  const Format formats[] = {{"Type 42", 0, "/FontType 42 def"},
                            {"Type 1", 2, "DefineNewType1Font"},
                            {"Type 3", -1, "DefineNewFont"}};
  std::vector<std::vector<Box>> cells;
  for (const Format& format : formats) {
    channel_.bytes.clear();
    backEnd_.Reset();
    const std::string job = OnePage(
        [&] {
          if (format.setting >= 0) {
            Draw(Sans(), text, kX, kY);
          } else {
            Draw(new GBitmapFont(kBitmapFontId, Description("DejaVu Sans"), FontRequest(), nullptr),
                 text, kX, kY);
          }
        },
        {{kFontFormat, std::max(format.setting, 0)}});
    EXPECT_NE(job.find(format.marker), std::string::npos) << format.name;
    const auto pages = RenderPostScript(job, 600, false, "text3");
    ASSERT_EQ(pages.size(), 1u) << format.name;
    std::vector<Box> boxes;
    for (size_t i = 0; i < text.size(); ++i) {
      const int left = kX + 200 * static_cast<int>(i) - 40;
      boxes.push_back(InkBox(pages[0], left, kY - kEm, left + 200, kY + kEm / 2));
      EXPECT_GE(boxes.back().right, 0) << format.name << ": no ink for character " << i;
    }
    cells.push_back(boxes);
  }
  for (size_t f = 1; f < cells.size(); ++f) {
    for (size_t i = 0; i < text.size(); ++i) {
      const Box& a = cells[0][i];
      const Box& b = cells[f][i];
      EXPECT_NEAR(a.left, b.left, 2) << formats[f].name << ", character " << i;
      EXPECT_NEAR(a.right, b.right, 2) << formats[f].name << ", character " << i;
      EXPECT_NEAR(a.top, b.top, 2) << formats[f].name << ", character " << i;
      EXPECT_NEAR(a.bottom, b.bottom, 2) << formats[f].name << ", character " << i;
    }
  }
}

// Text right after text in the same font selects the font once (DS, which
// keeps it as a slot) and sets its colour with each run; text whose glyphs
// are downloaded first makes the font again (the download may define it
// anew). Ghostscript draws each line as the first: the repeated line is the
// first moved down, the new glyphs are inked.
TEST_F(GPostScriptTextTest, TextAfterTextInTheSameFontSelectsItOnce) {
  GhostscriptOrSkip();
  constexpr int16_t kX = 600;
  constexpr int16_t kY = 600;
  constexpr int16_t kLine = 400;
  const std::u16string first = u"Hamburg";
  const std::u16string again = u"Hamburg";
  const std::u16string more = u"zebra";
  struct Format {
    const char* name;
    int32_t setting;  // 570: 0 Type 42, 2 Type 1; -1 a bitmap font
    size_t selections;
  };
  // Each text here comes with a font object of its own; a face's download
  // serves every font object of it in each format, so the new glyphs of the
  // third line make the only second selection.
  const Format formats[] = {{"Type 42", 0, 2}, {"Type 1", 2, 2}, {"Type 3", -1, 2}};
  for (const Format& format : formats) {
    channel_.bytes.clear();
    backEnd_.Reset();
    const std::string job = OnePage(
        [&] {
          auto font = [&]() -> GFontBase* {
            if (format.setting >= 0) return Sans();
            return new GBitmapFont(kBitmapFontId, Description("DejaVu Sans"), FontRequest(),
                                   nullptr);
          };
          Draw(font(), first, kX, kY);
          Draw(font(), again, kX, kY + kLine);
          Draw(font(), more, kX, kY + 2 * kLine);
        },
        {{kFontFormat, std::max(format.setting, 0)}});
    std::string selections;  // the lines that select a font, for the message
    for (size_t at = job.find(" DS "); at != std::string::npos; at = job.find(" DS ", at + 1)) {
      const size_t line = job.rfind('\n', at);
      selections += job.substr(line + 1, at + 4 - line - 1) + "\n";
    }
    EXPECT_EQ(Count(job, " DS "), format.selections) << format.name << ":\n" << selections;
    EXPECT_EQ(Count(job, " XV\r\n"), 3u) << format.name;
    EXPECT_EQ(Count(Drawn(job), "BRUSH_TYPE psisfill pop"), 0u) << format.name;
    const auto pages = RenderPostScript(job, 600, false, "again");
    ASSERT_EQ(pages.size(), 1u) << format.name;
    const PsRaster& page = pages[0];
    const int right = kX + 200 * static_cast<int>(first.size());
    for (int y = kY - kEm; y < kY + kEm / 2; ++y) {
      for (int x = kX - 40; x < right; ++x)
        ASSERT_EQ(page.Inked(x, y), page.Inked(x, y + kLine)) << format.name << " at " << x;
    }
    for (size_t i = 0; i < more.size(); ++i) {
      const int left = kX + 200 * static_cast<int>(i) - 40;
      const Box box =
          InkBox(page, left, kY + 2 * kLine - kEm, left + 200, kY + 2 * kLine + kEm / 2);
      EXPECT_GE(box.right, 0) << format.name << ": no ink for character " << i << " of zebra";
    }
  }
}

// A table as a report draws it: each row a rule (a pen, no brush), then a
// cell in each of two sizes and back (a brush, a transparent raster
// operation), each run's last advance 0 as the engine gives it, or not.
// After the first row a row sends the changed brush, a slot number where
// the size changes and each run's text and start: no pen, no font made
// again, no advances. Ghostscript draws every row as the first, moved down.
TEST_F(GPostScriptTextTest, TableRowsSendTheirTextAndLittleElse) {
  GhostscriptOrSkip();
  constexpr int16_t kTop = 600;
  constexpr int16_t kRow = 400;
  constexpr int kRows = 4;
  struct Cell {
    int16_t x;
    int16_t height;
    const char16_t* text;
    bool lastAdvanceZero;
  };
  const Cell cells[] = {{300, kEm, u"Hamburg", true},
                        {1800, 100, u"zebra (1)", true},
                        {3300, kEm, u"Hamburg", false}};
  std::unique_ptr<GTTFont> fonts[] = {std::unique_ptr<GTTFont>(Sans(kEm)),
                                      std::unique_ptr<GTTFont>(Sans(100))};
  const std::string job = OnePage(
      [&] {
        for (int row = 0; row < kRows; ++row) {
          const int16_t y = static_cast<int16_t>(kTop + row * kRow);
          GPen pen(4, new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0);
          EXPECT_EQ(backEnd_.ApplyPen(&pen), 0);
          GNoBrush noBrush(0);
          EXPECT_EQ(backEnd_.ApplyNoBrush(&noBrush), 0);
          GRasterOperation opaque(0x00F0, 1, 0);
          EXPECT_EQ(backEnd_.ApplyRasterOperation(&opaque), 0);
          const GPoint16 ends[] = {GPoint16(300, y), GPoint16(4500, y)};
          GPolyLineGraphic rule(GPointArray::CopyOf(ends, 2), nullptr);
          EXPECT_EQ(backEnd_.PlayPolyLine(&rule), 0);
          GBrush brush(new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0);
          EXPECT_EQ(backEnd_.ApplyBrush(&brush), 0);
          GRasterOperation transparent(0xA0F0, 1, 0);
          EXPECT_EQ(backEnd_.ApplyRasterOperation(&transparent), 0);
          for (const Cell& cell : cells) {
            const std::u16string text = cell.text;
            std::vector<int16_t> advances(text.size(), cell.height / 2);
            if (cell.lastAdvanceZero) advances.back() = 0;
            GTextStringGraphic command(
                static_cast<GFontBase*>(fonts[cell.height == kEm ? 0 : 1]->copy()), 16, text.data(),
                advances.data(), static_cast<uint16_t>(text.size()),
                GPoint16(cell.x, static_cast<int16_t>(y + 200)), nullptr, nullptr);
            EXPECT_EQ(backEnd_.PlayTextString(&command), 0);
          }
        }
      },
      {{kFontFormat, 2}});
  const std::string drawn = Drawn(job);
  // The rows after the first: from the second rule on.
  const size_t secondRule = drawn.find(std::to_string(kTop + kRow) + " Q\r\n");
  ASSERT_NE(secondRule, std::string::npos) << drawn;
  const std::string later = drawn.substr(drawn.rfind("O\r\n", secondRule));
  for (const char* absent : {"DS ", "WD ", "[]W", " V\r\n", " L\r\n", " J\r\n", " R3\r\n", " Z\r\n",
                             "psisfill", "XT", "XS", "eexec"})
    EXPECT_EQ(later.find(absent), std::string::npos) << absent << " in\n" << later;
  EXPECT_EQ(Count(later, " FS "), 2u * (kRows - 1)) << later;
  EXPECT_EQ(Count(later, " XW\r\n"), 2u * (kRows - 1));
  EXPECT_EQ(Count(later, " XV\r\n"), 1u * (kRows - 1));
  // A slot for each size; both sizes are one downloaded font, so the
  // glyphs the second size sends make the first size's slot again.
  EXPECT_EQ(Count(drawn, " DS "), 3u) << "the first row makes the slots";

  const auto pages = RenderPostScript(job, 600, false, "table");
  ASSERT_EQ(pages.size(), 1u);
  const PsRaster& page = pages[0];
  EXPECT_GT(page.InkIn(300, kTop + 200 - kEm, 1800, kTop + 200), 1000) << "the first cell";
  for (int row = 1; row < kRows; ++row) {
    for (int y = kTop - 10; y < kTop + kRow - 10; ++y) {
      for (int x = 250; x < 4600; ++x)
        ASSERT_EQ(page.Inked(x, y), page.Inked(x, y + row * kRow)) << "row " << row << " at " << x;
    }
  }
}

// Every Cyrillic letter twice, then Latin: two sub-fonts, each defined once,
// each glyph's charstring sent once, sections below the plain-text bound.
// Advances of 0 to 94 dots along the line that differ for the same code
// travel as a string, a character each (those that need escaping
// included); larger ones as numbers.
// Ghostscript draws the job exactly as it draws the same job with every
// advance as a number.
TEST_F(GPostScriptTextTest, SmallAdvancesTravelAsAStringAndPrintAsNumbers) {
  GhostscriptOrSkip();
  const std::u16string text = u"Hamburg (a\\b) zebra";
  // Advance 8, 9 and 60 are the characters '(', ')' and '\\'.
  const int16_t pattern[] = {60, 8, 9, 94, 0, 47, 33, 71};
  const std::string job = OnePage([&] {
    std::vector<int16_t> advances;
    for (size_t i = 0; i < text.size(); ++i) advances.push_back(pattern[i % 8]);
    GTextStringGraphic small(Sans(), 16, text.data(), advances.data(),
                             static_cast<uint16_t>(text.size()), GPoint16(300, 600), nullptr,
                             nullptr);
    EXPECT_EQ(backEnd_.PlayTextString(&small), 0);
    // Past what a slot's advances hold (223), so given with the run.
    Draw(Sans(), text, 300, 1000, 240);
  });
  EXPECT_EQ(Count(job, "  XT\r\n"), 1u);
  EXPECT_EQ(Count(job, "  XS\r\n"), 1u);
  const std::string numbers = WithAdvanceArrays(job);
  EXPECT_EQ(Count(numbers, "  XT\r\n"), 0u);
  EXPECT_EQ(Count(numbers, "  XS\r\n"), 2u);
  const auto pages = RenderPostScript(job, 600, false, "advance-string");
  const auto expected = RenderPostScript(numbers, 600, false, "advance-numbers");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_GT(pages[0].InkIn(300, 450, 1500, 650), 1000) << "the line is drawn";
  EXPECT_TRUE(pages[0].pixels == expected[0].pixels);
}

TEST_F(GPostScriptTextTest, Type1GlyphsTravelOnceInBoundedSections) {
  std::u16string cyrillic;
  for (char16_t c = 0x400; c <= 0x4FF; ++c) cyrillic += c;
  const std::string job = OnePage(
      [&] {
        Draw(Sans(), cyrillic, 100, 800, 20);
        Draw(Sans(), cyrillic.substr(16, 40), 100, 1200, 20);
        Draw(Sans(), u"Type one", 100, 1600);
      },
      {{kFontFormat, 2}});
  EXPECT_EQ(job.find("%%BeginResource: procset KQ_Type1_Support"),
            job.rfind("%%BeginResource: procset KQ_Type1_Support"));
  std::map<std::string, int> defined;
  const std::regex definition("(\\d+) (\\d+) (\\d+) DefineNewType1Font");
  for (std::sregex_iterator it(job.begin(), job.end(), definition), end; it != end; ++it) {
    EXPECT_EQ((*it)[1], "2048") << "DejaVu's units per em";
    ++defined[(*it)[2].str() + "/" + (*it)[3].str()];
  }
  EXPECT_EQ(defined, (std::map<std::string, int>{{"0/0", 1}, {"4/0", 1}}));

  std::map<std::string, int> glyphs;
  size_t glyphSections = 0;
  for (const std::string& section : EexecSections(job)) {
    if (section.rfind("dup/Private", 0) == 0) continue;
    ++glyphSections;
    EXPECT_LT(section.size(), 31500u + 2000u) << "a section stops growing past the bound";
    const std::regex glyph("/G([0-9A-F]{2}) (\\d+) RD ");
    const std::string font = section.substr(0, section.find(' '));
    for (std::sregex_iterator it(section.begin(), section.end(), glyph), end; it != end; ++it)
      ++glyphs[font + (*it)[1].str()];
  }
  EXPECT_GE(glyphSections, 3u) << "sub-font 4 needs two sections, sub-font 0 one";
  for (const auto& [name, count] : glyphs) EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(glyphs.count("/DDL000004" + std::string("41")), 1u) << "U+0441";
  EXPECT_EQ(glyphs.count("/DDL000000" + std::string("54")), 1u) << "T";

  GhostscriptOrSkip();
  const auto pages = RenderPostScript(job, 75, false, "type1");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(pages[0].InkIn(0, 1600 / 8 - 20, 400, 1600 / 8 + 5), 50) << "the Latin line";
}

// A face the printer has goes by its name, re-encoded for the text's
// character set: nothing is downloaded and Ghostscript draws its own font
// of that name where the text was put.
TEST_F(GPostScriptTextTest, ResidentFontsAreSelectedByNameAndReEncoded) {
  auto* configuration = new GConfiguration(1);
  auto* list = new GDeviceFontList(424);  // the list that font matching mode 2 reads
  list->Add(GDeviceFontDescription(RWCString("Office Sans,DejaVu Sans"),
                                   RWCString("NimbusSans-Regular"), 4, {4, 5, 16}, 400, 0, 0, 0, 1,
                                   0, 0, 0));
  auto* lists = new GDeviceFontListComposite(AttributeId::kDeviceFontLists);
  lists->AddList(list);
  configuration->AddChild(lists);
  backEnd_.SetConfiguration(configuration);

  // "Zolw" with a Central European l-stroke: encoding 5 (code page 1250).
  const std::string latin2 = "\xA3\xF3\x64\xBC";
  const std::string job = OnePage([&] {
    Draw(Sans(), u"Resident", 600, 1000);
    Draw(Sans(), u"Sans", 600, 1400);
    std::vector<int16_t> advances(latin2.size(), 200);
    GTextStringGraphic command(Sans(), 5, latin2.data(), advances.data(),
                               static_cast<uint16_t>(latin2.size()), GPoint16(600, 1800), nullptr,
                               nullptr);
    EXPECT_EQ(backEnd_.PlayTextString(&command), 0);
  });
  EXPECT_EQ(job.find("sfnts"), std::string::npos);
  EXPECT_EQ(job.find("DefineNewType1Font"), std::string::npos);
  EXPECT_NE(job.find("(NimbusSans-Regular000) 0 DS"), std::string::npos);
  EXPECT_NE(job.find("(NimbusSans-Regular001) 1 DS"), std::string::npos);
  EXPECT_EQ(job.find("mappings 0 ["), job.rfind("mappings 0 [")) << "each table once";
  EXPECT_NE(job.find("mappings 1 ["), std::string::npos);
  EXPECT_NE(job.find("/Lslash"), std::string::npos);

  GhostscriptOrSkip();
  // The same characters in Ghostscript's font of that name, by hand: 600
  // dots are 72 points, and the page's top is at 792.
  const auto pages = RenderPostScript(job, 150, false, "resident");
  ASSERT_EQ(pages.size(), 1u);
  const std::string byHand =
      "%!PS\n<< /PageSize [612 792] >> setpagedevice\n"
      "/NimbusSans-Regular findfont 18 scalefont setfont\n"
      "72 672 moveto (R) show 96 672 moveto (e) show showpage\n";
  const auto expected = RenderPostScript(byHand, 150, false, "resident-by-hand");
  ASSERT_EQ(expected.size(), 1u);
  // Each character's cell in both renderings (150 dpi: a dot is a quarter
  // pixel).
  const struct { int x, baseline; } cells[] = {{600, 1000}, {800, 1000}};
  for (const auto& cell : cells) {
    const Box got = InkBox(pages[0], cell.x / 4 - 4, cell.baseline / 4 - 40, cell.x / 4 + 46,
                           cell.baseline / 4 + 10);
    const Box want = InkBox(expected[0], cell.x / 4 - 4, cell.baseline / 4 - 40, cell.x / 4 + 46,
                            cell.baseline / 4 + 10);
    ASSERT_GE(want.right, 0);
    SCOPED_TRACE(std::to_string(got.left) + "," + std::to_string(got.top) + " against " +
                 std::to_string(want.left) + "," + std::to_string(want.top));
    EXPECT_NEAR(got.left, want.left, 1);
    EXPECT_NEAR(got.right, want.right, 1);
    EXPECT_NEAR(got.top, want.top, 1);
    EXPECT_NEAR(got.bottom, want.bottom, 1);
  }
}

// A face downloaded ahead of its text carries the glyphs of its first 256
// codes; the text that follows sends none of them again.
TEST_F(GPostScriptTextTest, ADownloadedFaceCarriesItsGlyphsAheadOfTheText) {
  std::unique_ptr<GTTFont> face(Sans());
  std::string job = OnePage([&] {
    GDownloadFace download(static_cast<GFontBase*>(face->copy()), 7);
    EXPECT_EQ(backEnd_.PlayDownloadFace(&download), 0);
    Draw(static_cast<GFontBase*>(face->copy()), u"Faces", 600, 1000);
  });
  const size_t text = job.find("/F000000 0 DS");
  ASSERT_NE(text, std::string::npos);
  const size_t before = Count(job.substr(0, text), " exch putinterval");
  EXPECT_GT(before, 150u) << "the printable Latin 1 glyphs";
  EXPECT_EQ(Count(job.substr(text), " exch putinterval"), 0u);
  EXPECT_EQ(Count(job, "initFont\r\n"), 1u);
  GhostscriptOrSkip();
  const auto pages = RenderPostScript(job, 75, false, "face");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(pages[0].InkIn(70, 100, 240, 130), 50);
}

// A bitmap face downloaded ahead of its text carries codes 32 to 255, each
// glyph under the standard name of its code (AddImgStd, sub-font 0); the
// text that follows sends none of them again. Ghostscript draws that text
// pixel for pixel as the same text in a bitmap font sent the ordinary way,
// glyph by glyph with AddImg.
TEST_F(GPostScriptTextTest, ABitmapFaceSendsItsGlyphsUnderStandardNames) {
  const std::u16string text = u"Faces \u00E9t\u00E9 \u00C4\u00DF~";
  auto bitmap = [] {
    return new GBitmapFont(kBitmapFontId, Description("DejaVu Sans"), FontRequest(), nullptr);
  };
  const std::string job = OnePage([&] {
    GDownloadFace download(bitmap(), 7);
    EXPECT_EQ(backEnd_.PlayDownloadFace(&download), 0);
    Draw(bitmap(), text, 600, 1000);
  });
  const size_t shown = job.find("/F000000 0 DS");
  ASSERT_NE(shown, std::string::npos);
  const std::regex glyph(
      "\\[0 (\\d+) -?\\d+ 0 -?\\d+ -?\\d+ \\d+ \\d+ 0\\] AddImgStd(\r\n[0-9A-F]+\r\n| \r\n\r\n)");
  std::set<int> codes;
  for (std::sregex_iterator it(job.begin(), job.end(), glyph), end; it != end; ++it) {
    EXPECT_LT(static_cast<size_t>(it->position()), shown) << "sent ahead of the text";
    EXPECT_TRUE(codes.insert(std::stoi((*it)[1])).second) << "code " << (*it)[1] << " twice";
  }
  EXPECT_EQ(codes.size(), 224u);
  EXPECT_EQ(*codes.begin(), 32);
  EXPECT_EQ(*codes.rbegin(), 255);
  EXPECT_EQ(Count(job, "] AddImgStd"), 224u);
  EXPECT_EQ(Count(job, "] AddImg\r\n") + Count(job, "] AddImg \r\n"), 0u) << "nothing sent again";

  channel_.bytes.clear();
  backEnd_.Reset();
  const std::string ordinary = OnePage([&] { Draw(bitmap(), text, 600, 1000); });
  EXPECT_EQ(Count(ordinary, "] AddImg\r\n") + Count(ordinary, "] AddImg \r\n"), 11u)
      << "each distinct character once, the space too";
  GhostscriptOrSkip();
  const auto pages = RenderPostScript(job, 300, false, "bitmap-face");
  const auto expected = RenderPostScript(ordinary, 300, false, "bitmap-text");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(expected.size(), 1u);
  for (size_t i = 0; i < text.size(); ++i) {
    const int left = (600 + 200 * static_cast<int>(i)) / 2 - 20;
    const int ink = expected[0].InkIn(left, 500 - kEm / 2, left + 100, 500 + kEm / 4);
    EXPECT_EQ(pages[0].InkIn(left, 500 - kEm / 2, left + 100, 500 + kEm / 4), ink)
        << "character " << i;
    if (text[i] != u' ') {
      EXPECT_GT(ink, 20) << "character " << i;
    }
  }
  EXPECT_TRUE(pages[0].pixels == expected[0].pixels);
}

// The procedure sets run in Ghostscript: the standard names are those of
// Ghostscript's own encoding of the code page, except that the codes the
// code page leaves without a character are .notdef (Ghostscript says
// bullet); PSNewDict's font scales by width and size and has an empty
// .notdef; insertnum writes three digits, T3initFont names a sub-font's base
// font and the key it is kept under, T3FastDL reads rows in pieces of at most
// 1,000 bytes, in hexadecimal or ASCII85 (its end marker consumed); t3mF
// keeps the font it makes under its name; AddImgStd stores a glyph procedure
// under its standard name, a code without one under the name AddImg gives;
// GInitEncoding's names are each its own. Names carry every digit of a font
// index of 1,000 or more (T3nm, T3initFont, T1InitFont, initFont); t1mF and
// t42mF keep under the new name a copy of the base font with room for three
// more entries, made turned y down, and t1uF takes both fonts away.
TEST_F(GPostScriptTextTest, SupportDefinitionsNameGlyphsInGhostscript) {
  GhostscriptOrSkip();
  const std::string type42 = OnePage([&] { Draw(Sans(), u"1", 600, 1400); }, {{kFontFormat, 0}});
  channel_.bytes.clear();
  backEnd_.Reset();
  const std::string job = OnePage(
      [&] {
        Draw(new GBitmapFont(kBitmapFontId, Description("DejaVu Sans"), FontRequest(), nullptr),
             u"3", 600, 1000);
        Draw(Sans(), u"1", 600, 1400);
      },
      {{kFontFormat, 2}});
  auto resource = [](const std::string& job, const std::string& name) {
    const size_t from = job.find("%%BeginResource: procset " + name);
    const size_t to = job.find("%%EndResource", from);
    EXPECT_NE(to, std::string::npos) << name;
    return to == std::string::npos ? std::string() : job.substr(from, to + 13 - from) + "\n";
  };
  const std::string program = resource(job, "KQ_Type3_Support") +
                              resource(job, "KQ_Type1_Support") +
                              resource(type42, "KQ_Type42_Support") + R"PS(
/WinAnsiEncoding /Encoding findresource /Theirs exch def
(names) = StdWinLatin1Encoding length =
0 1 255 {dup StdWinLatin1Encoding exch get 1 index Theirs exch get 2 copy eq {pop pop pop}
 {3 -1 roll =only ( ) print exch =only ( ) print =} ifelse} for
(font) = 5 7 10 20 DefineNewFont /DDL005007 findfont dup /FontMatrix get ==
dup /FontType get = dup /Encoding get 65 get = /CharProcs get /.notdef get ==
ddl005007 /FontName get == /F005007 /DDL005007 t3mF F005007 /FontMatrix get ==
/F005007 findfont /FontMatrix get ==
(procedures) = (p000000) 1 5 insertnum 4 42 insertnum = 5 7 10 20 T3initFont exch = =
T3FN == T3FK == 2 0 T3FastDL
C3A5
== 2500 0 T3FastDL
)PS" + std::string(5000, 'A') +
                              R"PS(
{length =} forall 5 1 T3FastDL
BOu!rDZ~>
== (next) =
(glyphs) =
[5 233 9 0 1 -2 8 2 7] AddImgStd
FF
81

[5 129 9 0 0 0 0 0 7] AddImgStd 

[5 65 9 0 0 0 0 0 7] AddImg 

/DDL005007 findfont dup /Encoding get dup 233 get = dup 129 get = 65 get =
/CharProcs get dup /eacute get == dup /p005129 known = /p005065 known =
(type 1) = 1 dict begin GInitEncoding Encoding dup 0 get = dup 171 get = 255 get =
256 dict Encoding {1 index exch true put} forall length = end
(thousand) = (DDL) 1000 7 T3nm = (p) 5 42 T3nm = 1000 7 10 20 T3initFont pop pop T3FN == T3FK ==
1000 7 T1InitFont T1Name == 5 7 T1InitFont T1Name == 1000 7 initFont t42newfontname ==
(made) = /Courier findfont length
/F1 /Courier t1mF F1 /FontMatrix get == /F1 findfont dup /FontMatrix get == maxlength exch sub =
/F42 /Courier t42mF F42 /FontMatrix get ==
/F1 /DDLnone t1uF FontDirectory /F1 known = /F1 where {pop true} {false} ifelse =
)PS";
  const std::filesystem::path dir = ProcessTempPath("zr_ps_support");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "support.ps", std::ios::binary) << program;
  ASSERT_EQ(RunProgramCapturingOutput(*FindOnPath("gs"),
                                      {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY",
                                       (dir / "support.ps").string()},
                                      dir / "output.txt"),
            0);
  std::ifstream in(dir / "output.txt");
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(output,
            "names\n256\n"
            "127 .notdef bullet\n129 .notdef bullet\n141 .notdef bullet\n143 .notdef bullet\n"
            "144 .notdef bullet\n157 .notdef bullet\n"
            "font\n[0.1 0 0 -0.05 0 0]\n3\n.notdef\n{0 0 0 0 0 0 --setcachedevice-- false}\n"
            "/DDL005007\n[0.1 0.0 0.0 -0.05 0.0 0.0]\n[0.1 0 0 -0.05 0 0]\n"
            "procedures\np005042\n10\n20\n/DDL005007\n/ddl005007\n[(\\303\\245)]\n"
            "1000\n1000\n500\n[(hello)]\nnext\n"
            "glyphs\neacute\np005129\np005065\n"
            "{[0] 0 0 --put-- 9 0 1 -2 9 1 --setcachedevice-- 8 2 true [1 0 0 1 -1 2] "
            "{[(\\377\\201)] [0] 0 --get-- --get-- [0] 0 [0] 0 --get-- 1 --add-- --put--} true}\n"
            "true\ntrue\n"
            "type 1\nG00\nGAB\nGFF\n256\n"
            "thousand\nDDL1000007\np005042\n/DDL1000007\n/ddl1000007\n"
            "/DDL1000007\n/DDL005007\n/DDL1000007\n"
            "made\n[0.001 0.0 0.0 -0.001 0.0 0.0]\n[0.001 0.0 0.0 0.001 0.0 0.0]\n3\n"
            "[0.001 0.0 0.0 -0.001 0.0 0.0]\n"
            "false\nfalse\n");
}

// After text in an East Asian character set, Type 3 fonts are defined
// afresh at each page's end, so the next page sends its glyphs again.
TEST_F(GPostScriptTextTest, EastAsianBitmapFontsAreSentAgainEachPage) {
  StartDocument();
  for (int page = 0; page < 2; ++page) {
    StartPage();
    Draw(new GBitmapFont(kBitmapFontId, Description("DejaVu Sans", 17), FontRequest(), nullptr),
         u"Kana", 600, 1000);
    EndPage();
  }
  const std::string job = EndDocument();
  EXPECT_EQ(Count(job, "0 0 150 150 DefineNewFont"), 2u);
  EXPECT_EQ(Count(job, "0 0 100 100 DefineNewFont /F000000 /DDL000000 t3mF %Font Delete"), 2u);
  EXPECT_EQ(Count(job, "[0 75 "), 2u) << "K on both pages";
  GhostscriptOrSkip();
  const auto pages = RenderPostScript(job, 75, false, "type3-pages");
  ASSERT_EQ(pages.size(), 2u);
  for (const PsRaster& page : pages) EXPECT_GT(page.InkIn(70, 100, 200, 130), 30);
}

// A bitmap font that cannot hold the glyphs a text needs beside those it has
// is emptied (its sub-font defined again empty), and the font unused longest
// is evicted to make room for another's glyphs; their glyphs go again when
// text needs them. Ghostscript draws every page as it draws the same job on
// a printer with memory to spare.
TEST_F(GPostScriptTextTest, BitmapFontsBeyondThePrintersMemoryAreEvictedAndSentAgain) {
  const auto job = [&](int16_t memoryUnits) {
    channel_.bytes.clear();
    backEnd_.Reset();
    auto* configuration = new GConfiguration(198);
    configuration->AddChild(
        new GRangeAttribute(0, 1000, 1, memoryUnits, AttributeId::kPrinterMemory));
    backEnd_.SetConfiguration(configuration);
    StartDocument();
    for (const char16_t* line : {u"Ham", u"burg", u"Ham"}) {
      StartPage();
      Draw(new GBitmapFont(kBitmapFontId, Description("DejaVu Sans"), FontRequest(), nullptr), line,
           600, 1000);
      Draw(new GBitmapFont(kBitmapFontId, Description("DejaVu Sans Two"), FontRequest(), nullptr),
           u"Hb", 600, 1400);
      EndPage();
    }
    return EndDocument();
  };
  struct Case {
    int16_t units;  // of 10,485 bytes: a glyph of the 150-dot em books up to 6,064
    size_t firstH;  // times the H of each font goes
    size_t secondH;
    bool emptied;
  };
  const Case cases[] = {
      {100, 1, 1, false},  // room for every glyph
      {4, 2, 1, true},     // the first font holds 6 glyphs: "burg" and "Ham" empty it
      {2, 2, 3, true},     // each font's glyphs evict the other's
  };
  std::vector<std::string> printed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    printed.push_back(job(c.units));
    EXPECT_EQ(Count(printed.back(), "[0 72 "), c.firstH);
    EXPECT_EQ(Count(printed.back(), "[1 72 "), c.secondH);
    EXPECT_EQ(Count(printed.back(), "t3mF %Font Delete") > 0, c.emptied);
  }
  GhostscriptOrSkip();
  // The first case has memory to spare.
  const auto expected = RenderPostScript(printed[0], 150, false, "type3-spacious");
  ASSERT_EQ(expected.size(), 3u);
  for (size_t i = 1; i < printed.size(); ++i) {
    SCOPED_TRACE(cases[i].units);
    const auto pages = RenderPostScript(printed[i], 150, false, "type3-memory");
    ASSERT_EQ(pages.size(), 3u);
    for (size_t page = 0; page < pages.size(); ++page) {
      EXPECT_GT(expected[page].InkIn(140, 200, 400, 400), 100) << "page " << page;
      EXPECT_TRUE(pages[page].pixels == expected[page].pixels) << "page " << page;
    }
  }
}

// A Type 1 font evicted for bitmap glyphs leaves the printer's font
// directory (t1uF) and is defined again, with its glyphs, by the next text in
// it. Ghostscript draws the pages as it draws them with memory to spare.
TEST_F(GPostScriptTextTest, EvictedType1FontsAreDefinedAgainByTheirNextText) {
  const auto job = [&](int16_t memoryUnits) {
    channel_.bytes.clear();
    backEnd_.Reset();
    auto* configuration = new GConfiguration(198);
    configuration->AddChild(
        new GRangeAttribute(0, 1000, 1, memoryUnits, AttributeId::kPrinterMemory));
    backEnd_.SetConfiguration(configuration);
    StartDocument({{kFontFormat, 2}});
    for (int page = 0; page < 2; ++page) {
      StartPage();
      Draw(Sans(), u"Ham", 600, 1000);
      Draw(new GBitmapFont(kBitmapFontId, Description("DejaVu Sans"), FontRequest(), nullptr),
           u"burg", 600, 1400);
      EndPage();
    }
    return EndDocument();
  };
  const std::string spacious = job(100);
  const std::string tight = job(2);
  EXPECT_EQ(Count(spacious, " DefineNewType1Font\r\n"), 1u);
  EXPECT_EQ(Count(spacious, " t1uF\r\n"), 0u);
  EXPECT_EQ(Count(tight, "/F000000 /DDL000000 t1uF\r\n"), 1u);
  EXPECT_EQ(Count(tight, " DefineNewType1Font\r\n"), 2u);
  EXPECT_EQ(Count(tight, "currentfile eexec\r\n"), 2u) << "the glyphs again";
  GhostscriptOrSkip();
  const auto pages = RenderPostScript(tight, 150, false, "type1-memory");
  const auto expected = RenderPostScript(spacious, 150, false, "type1-spacious");
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(expected.size(), 2u);
  for (size_t page = 0; page < pages.size(); ++page) {
    EXPECT_GT(expected[page].InkIn(140, 200, 400, 260), 100) << "page " << page;
    EXPECT_TRUE(pages[page].pixels == expected[page].pixels) << "page " << page;
  }
}

// Text in a bitmap font in another encoding than the one the font was first
// met in prints in the font's glyphs of the same characters: Central European
// text (S with caron is 0x8A there) after Unicode text. In a line with a
// character the font's encoding lacks, that character alone is left out, in
// its own room: the others print where they stand, and no other glyph (a
// question mark) takes its place.
TEST_F(GPostScriptTextTest, BitmapTextInAnotherEncodingIsConvertedToTheFonts) {
  constexpr int32_t kCentralEuropean = 5;
  const uint8_t centralEuropean[] = {0x8A, 'e', 'k'};
  const std::u16string unicode = u"\u0160ek";
  const int16_t advances[] = {200, 200, 200};
  auto font = [] {
    return new GBitmapFont(kBitmapFontId, Description("DejaVu Sans"), FontRequest(), nullptr);
  };
  auto second = [] {
    return new GBitmapFont(kBitmapFontId, Description("DejaVu Sans Two"), FontRequest(), nullptr);
  };
  const std::string job = OnePage([&] {
    Draw(font(), unicode, 600, 1000);
    GTextStringGraphic other(font(), kCentralEuropean, centralEuropean, advances, 3,
                             GPoint16(600, 1600), nullptr, nullptr);
    EXPECT_EQ(backEnd_.PlayTextString(&other), 0);
    // A font first met in Western text has no code for a CJK character:
    // "e", the CJK character and "k" print as "e", a gap and "k".
    constexpr int32_t kWestern = 4;
    const uint8_t western[] = {'e', 'k'};
    GTextStringGraphic first(second(), kWestern, western, advances, 2, GPoint16(600, 2200), nullptr,
                             nullptr);
    EXPECT_EQ(backEnd_.PlayTextString(&first), 0);
    Draw(second(), u"e\u4E00k", 600, 2800);
    // A line of which no character converts prints nothing.
    Draw(second(), u"\u4E00\u4E01", 600, 3400);
    // Without advances of their own the glyphs follow one another: "e",
    // the CJK character and "k" print as "ek" does.
    for (const auto& [codes, y] :
         {std::pair{std::u16string(u"e\u4E00k"), 4000}, {std::u16string(u"ek"), 4600}}) {
      const std::vector<GPoint16> at(codes.size(), GPoint16(600, static_cast<int16_t>(y)));
      std::vector<uint16_t> units(codes.begin(), codes.end());
      GTextStringGraphic unspaced(second(), units.data(), 0, 16, at.data(),
                                  static_cast<uint16_t>(units.size()), nullptr);
      EXPECT_EQ(backEnd_.PlayTextString(&unspaced), 0);
    }
  });
  EXPECT_EQ(Count(job, "] AddImg"), 5u) << "S with caron, e and k in each font, once each";
  EXPECT_EQ(Count(job, "[0 96 "), 1u) << "S with caron (0x160) in sub-font 1, sent once";
  EXPECT_EQ(Count(job, "[1 63 "), 0u) << "no question mark for the CJK character";
  GhostscriptOrSkip();
  const auto pages = RenderPostScript(job, 150, false, "type3-encodings");
  ASSERT_EQ(pages.size(), 1u);
  const PsRaster& page = pages[0];
  // A cell of 50 dots (200 at 600 dpi) on the baseline at `y`: its ink.
  const auto cell = [&](int x, int y) { return page.InkIn(x - 10, y - 40, x + 40, y + 20); };
  // The same ink 150 dots (600 dpi) further down, character by character.
  for (int i = 0; i < 3; ++i) {
    const int left = 150 + 50 * i;
    EXPECT_GT(cell(left, 250), 50) << i;
    EXPECT_EQ(cell(left, 400), cell(left, 250)) << i;
  }
  // The Western line's "e" and "k" print in the mixed line, "k" one cell
  // further on; the CJK character's cell stays white.
  EXPECT_GT(cell(150, 550), 50);
  EXPECT_EQ(cell(150, 700), cell(150, 550)) << "e";
  EXPECT_EQ(page.InkIn(200 - 5, 700 - 60, 250 - 5, 700 + 30), 0) << "the CJK character's cell";
  EXPECT_EQ(cell(250, 700), cell(200, 550)) << "k";
  EXPECT_EQ(page.InkIn(100, 850 - 60, 400, 850 + 30), 0) << "the line that cannot go";
  EXPECT_GT(page.InkIn(100, 1000 - 60, 400, 1000 + 30), 100);
  for (int y = 1000 - 60; y < 1000 + 30; ++y) {
    for (int x = 100; x < 400; ++x) {
      ASSERT_EQ(page.Inked(x, y), page.Inked(x, y + 150)) << x << ", " << y;
    }
  }
}

// A bitmap glyph carries its own advance, not the advance of the text it was
// first sent for: text shown later without advances of its own moves by the
// glyphs' advances, as the font engine gives them.
TEST_F(GPostScriptTextTest, BitmapGlyphsCarryTheirOwnAdvance) {
  auto font = [] {
    return new GBitmapFont(kBitmapFontId, Description("DejaVu Sans"), FontRequest(), nullptr);
  };
  int32_t advanceOfH = 0;
  ASSERT_TRUE(WinGetGlyphAdvance(kBitmapFontId, 'H', &advanceOfH));
  ASSERT_GT(advanceOfH, 50);
  const std::string job = OnePage([&] {
    Draw(font(), u"Ha", 600, 1000, 300);  // letter-spaced
    // The same characters at one point: the text has no advances.
    uint16_t codes[] = {'H', 'a'};
    const GPoint16 at[] = {GPoint16(600, 1600), GPoint16(600, 1600)};
    GTextStringGraphic unspaced(font(), codes, 0, 16, at, 2, nullptr);
    EXPECT_EQ(backEnd_.PlayTextString(&unspaced), 0);
    // Each character by itself where the engine's advance puts it.
    Draw(font(), u"H", 600, 2200);
    Draw(font(), u"a", static_cast<int16_t>(600 + advanceOfH), 2200);
  });
  const std::regex glyph("\\[0 72 (-?\\d+) 0 ");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(job, found, glyph));
  EXPECT_EQ(std::stoi(found[1]), advanceOfH);
  GhostscriptOrSkip();
  const auto pages = RenderPostScript(job, 150, false, "type3-advance");
  ASSERT_EQ(pages.size(), 1u);
  const PsRaster& page = pages[0];
  EXPECT_GT(page.InkIn(140, 360, 400, 420), 100);
  for (int y = 350; y < 420; ++y) {
    for (int x = 100; x < 450; ++x) {
      ASSERT_EQ(page.Inked(x, y), page.Inked(x, y + 150)) << x << ", " << y;
    }
  }
}

// From the 1,000th font of a job on, the names carry every digit of the
// font's index: font 1000's base font is DDL1000000, not font 0's DDL000000.
// Ghostscript draws font 1000's glyph as a job with no other font draws it,
// and font 0's text after it still in font 0.
TEST_F(GPostScriptTextTest, FontIndexesFromOneThousandNameFontsOfTheirOwn) {
  auto font = [](int number) {
    FontDescription description = Description("DejaVu Sans");
    description.SetFaceName(("Face " + std::to_string(number)).c_str());
    return new GBitmapFont(kBitmapFontId, description, FontRequest(), nullptr);
  };
  const std::string job = OnePage([&] {
    Draw(font(0), u"A", 600, 1000);
    for (int number = 1; number < 1000; ++number) Draw(font(number), u" ", 600, 1000);
    Draw(font(1000), u"B", 1200, 1000);
    Draw(font(0), u"A", 600, 1600);
  });
  EXPECT_NE(job.find("1000 0 150 150 DefineNewFont /F1000000 /DDL1000000 t3mF"), std::string::npos);
  EXPECT_EQ(Count(job, " DefineNewFont /F"), 1001u);
  EXPECT_EQ(Count(job, "[0 65 "), 1u) << "font 0's A once";

  channel_.bytes.clear();
  backEnd_.Reset();
  const std::string alone = OnePage([&] {
    Draw(font(0), u"A", 600, 1000);
    Draw(font(1), u"B", 1200, 1000);
    Draw(font(0), u"A", 600, 1600);
  });
  GhostscriptOrSkip();
  const auto pages = RenderPostScript(job, 150, false, "type3-thousand");
  const auto expected = RenderPostScript(alone, 150, false, "type3-two");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_GT(expected[0].InkIn(290, 200, 360, 270), 100) << "B";
  EXPECT_TRUE(pages[0].pixels == expected[0].pixels);
}

// Synthesized italic leans the glyphs of Type 1 and Type 42 fonts to the
// right, as it leans a printer-resident font's, though the fonts text selects
// are made turned y down (t1mF, t42mF): the stem of an l is further right at
// its top than at its foot, by a third of its height.
TEST_F(GPostScriptTextTest, SynthesizedItalicLeansTrueTypeFontsToTheRight) {
  GhostscriptOrSkip();
  for (const int32_t setting : {0, 2}) {
    SCOPED_TRACE(setting);
    channel_.bytes.clear();
    backEnd_.Reset();
    FontRequest request;
    request.effectiveItalic = 1;
    const std::string job = OnePage(
        [&] {
          Draw(new GTTFont(0x7E00B001, Description("DejaVu Sans"), request, nullptr,
                           RWWString(RWUtf8ToUtf16(kSans))),
               u"l", 600, 1000);
        },
        {{kFontFormat, setting}});
    const auto pages = RenderPostScript(job, 600, false, "italic");
    ASSERT_EQ(pages.size(), 1u);
    // The stem's leftmost ink near its top and near its foot.
    const auto leftmost = [&](int y) {
      for (int x = 500; x < 800; ++x) {
        if (pages[0].Inked(x, y)) return x;
      }
      return -1;
    };
    const int top = leftmost(1000 - 100);
    const int foot = leftmost(1000 - 10);
    ASSERT_GE(top, 0);
    ASSERT_GE(foot, 0);
    EXPECT_NEAR(top - foot, 90 * 0.31623, 4);
  }
}

// Every glyph name of the re-encoding tables is one Ghostscript's resident
// fonts know: the Windows code pages in its sans face, the symbol set in its
// symbol face; each table holds 256 names.
TEST(PsEncodingTable, EveryNameIsAGlyphOfTheResidentFonts) {
  for (int32_t table = 0; table <= 4; ++table) {
    const std::string text = PsEncodingTable(table);
    EXPECT_EQ(text.rfind("mappings " + std::to_string(table) + " [", 0), 0u);
    EXPECT_EQ(Count(text, "/"), 256u) << table;
  }
  EXPECT_EQ(PsEncodingTable(5), "mappings 5 [] put ");
  EXPECT_EQ(PsEncodingTable(9), PsEncodingTable(0));
  GhostscriptOrSkip();
  std::string program = "%!PS\n/mappings 5 array def\n";
  for (int32_t table = 0; table <= 4; ++table) program += PsEncodingTable(table);
  program +=
      "0 1 4 {dup 4 eq {/StandardSymbolsPS} {/NimbusSans-Regular} ifelse findfont\n"
      " /CharStrings get exch mappings exch get {2 copy known {pop}\n"
      " {/.notdef eq {} {100 100 50 50 rectfill} ifelse} ifelse} forall pop} "
      "for\n"
      "showpage\n";
  const auto pages = RenderPostScript(program, 10, false, "encodings");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].InkIn(0, 0, pages[0].width, pages[0].height), 0) << "a name is missing";
}

}  // namespace
