// Fonts and text in the PCL 5e back end, read back with the tests' PCL
// tokenizer: bitmap and TrueType soft-font headers checked field by field
// against the published formats (sizes, checksums, the "GT" directory and
// the tables of the font), characters and their split into continuation
// blocks, resident fonts selected through their templates, and the cursor
// placement of every character. DejaVu Sans goes out whole and its tables
// are compared with fontTools' reading of the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "device/GCapabilities.h"
#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GDownloadedFontBase.h"
#include "fonts/GTTFont.h"
#include "fonts/GTTFontFileImpBase.h"
#include "foundation/GByteBuffer.h"
#include "graphics/GClipBase.h"
#include "graphics/GTextGraphic.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/GPcl5eFontCache.h"
#include "rw/RWWString.h"
#include "tests/core/fonts/FontHandleTestSupport.h"
#include "tests/core/pdl/OcelinFontFixture.h"
#include "tests/core/pdl/Pcl5eColorFixture.h"
#include "tests/support/TestPrograms.h"

namespace {

using ocelintext::Description;
using ocelintext::ScriptedTrueTypeFont;
using Table = GTTFontFileImpBase;

uint32_t Big16(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}
uint32_t Big32(const std::string& s, size_t at) { return Big16(s, at) << 16 | Big16(s, at + 2); }
int ByteSum(const std::string& s, size_t from, size_t to) {
  int sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<uint8_t>(s[i]);
  return sum % 256;
}

// A soft-font header read back: its segments by identifier.
struct PclHeader {
  std::string fixed;  // the first 72 bytes
  std::vector<std::pair<std::string, std::string>> segments;
  std::string error;
  const std::string* Segment(const std::string& id) const {
    for (const auto& [name, data] : segments) {
      if (name == id) return &data;
    }
    return nullptr;
  }
};

// Segments after the 72 fixed bytes: identifier, size of `sizeBytes`, data;
// the null segment (0xFFFF) ends them, followed by a reserved byte and the
// checksum.
PclHeader ReadTrueTypeHeader(const std::string& data, int sizeBytes) {
  PclHeader header;
  if (data.size() < 72) {
    header.error = "short header";
    return header;
  }
  header.fixed = data.substr(0, 72);
  size_t at = 72;
  for (;;) {
    if (at + 2 + sizeBytes > data.size()) {
      header.error = "segment cut short";
      return header;
    }
    const std::string id = data.substr(at, 2);
    const uint32_t size = sizeBytes == 4 ? Big32(data, at + 2) : Big16(data, at + 2);
    at += 2 + sizeBytes;
    if (id == "\xFF\xFF") break;
    if (at + size > data.size()) {
      header.error = "segment " + id + " past the end";
      return header;
    }
    header.segments.emplace_back(id, data.substr(at, size));
    at += size;
  }
  if (at + 2 != data.size()) header.error = "not a reserved byte and a checksum after the segments";
  return header;
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class GPcl5eTextTest : public Pcl5eColorTest {
 protected:
  GPcl5eTextTest() { services_->renderer = &renderer_; }

  void StartWith(bool textOption) {
    GConfiguration* configuration = Configure();
    if (textOption) {
      auto* sets = new MPersistentComposite(112);
      const uint32_t bits[] = {0};
      sets->AddChild(new GCapabilities(136, 8, bits, 1));
      configuration->AddChild(sets);
      backEnd_.SetConfiguration(configuration);
    }
    Start();
    ASSERT_EQ(backEnd_.GetTextOption(), textOption ? 1 : 0);
  }
  int16_t Draw(GFontBase& font, const std::u16string& text, int16_t x = 300, int16_t y = 400) {
    std::vector<int16_t> advances(text.size(), 10);
    GTextStringGraphic command(static_cast<GFontBase*>(font.copy()), 16, text.data(),
                               advances.data(), static_cast<uint16_t>(text.size()), GPoint16(x, y),
                               nullptr, nullptr);
    return backEnd_.PlayTextString(&command);
  }
  // The data of every data-carrying escape (parameter W) whose text starts
  // with `prefix`: ")s" font headers, "(s" characters.
  static std::vector<std::string> Data(const PclJob& job, const std::string& prefix) {
    std::vector<std::string> found;
    for (const PclToken& t : job.tokens) {
      if (t.kind == PclToken::kEscape && t.parameter == 'W' && t.Text().rfind(prefix, 0) == 0) {
        found.push_back(t.data);
      }
    }
    return found;
  }

  ContextLog log_;
  fonttest::ScopedFontServices services_{&log_};
  fonttest::RendererScript renderer_;
};

struct BitmapCase {
  bool textOption;
  uint16_t last;
  size_t headerSize;
  int16_t fontNumber;
  uint32_t reserved;
};

class GPcl5eBitmapHeaderTest : public GPcl5eTextTest,
                               public ::testing::WithParamInterface<BitmapCase> {};

TEST_P(GPcl5eBitmapHeaderTest, BitmapHeadersFollowTheFormatAndBookTheirRoom) {
  {
    const BitmapCase& c = GetParam();
    StartWith(c.textOption);
    GBitmapFont font(1, Description("Span Sans", 0, c.last), FontRequest(), nullptr);
    GDownloadedFontBase* record = backEnd_.CreateDownloadedFont(&font, 2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetFontNumber(), c.fontNumber);
    EXPECT_EQ(record->GetReservedBytes(), c.reserved);
    const PclJob job = Finish();
    const std::vector<std::string> headers = Data(job, ")s");
    ASSERT_EQ(headers.size(), 1u);
    const std::string& h = headers[0];
    ASSERT_EQ(h.size(), c.headerSize);
    EXPECT_EQ(Big16(h, 0), c.textOption ? 72u : 68u);
    EXPECT_EQ(static_cast<uint8_t>(h[2]), c.textOption ? 16 : 20);
    EXPECT_EQ(static_cast<uint8_t>(h[3]), c.textOption ? 3 : 2);
    EXPECT_EQ(Big16(h, 14), 21u);   // symbol set
    EXPECT_EQ(Big16(h, 16), 108u);  // pitch
    EXPECT_EQ(Big16(h, 38), c.textOption ? 65535u : 255u);
    EXPECT_EQ(static_cast<uint8_t>(h[26]), 240);
    EXPECT_EQ(h.substr(48, 16), std::string("Span Sans\0\0\0\0\0\0\0", 16));
    if (c.textOption) {
      EXPECT_EQ(h.substr(72, 2), "BR");
      EXPECT_EQ(Big32(h, 74), 4u);
      EXPECT_EQ(Big16(h, 78), 600u);
      EXPECT_EQ(h.substr(82, 2), "\xFF\xFF");
      EXPECT_EQ(ByteSum(h, 64, 90), 0) << "the checksum closes bytes 64 to 89";
    } else {
      EXPECT_EQ(Big16(h, 64), 600u);
      EXPECT_EQ(Big16(h, 66), 600u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Spans, GPcl5eBitmapHeaderTest,
                         ::testing::Values(BitmapCase{false, 299, 68, 300, 68 + 4746},
                                           BitmapCase{true, 299, 90, 300, 90 + 4746},
                                           BitmapCase{false, 1999, 68, 1024,
                                                      68 + (1 + 4) * 1024 + 1674}));

TEST_F(GPcl5eTextTest, LargeBitmapCharactersGoInContinuationBlocks) {
  StartWith(false);
  std::vector<uint8_t> bitmap(40000);
  for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i * 13);
  const GGlyphMetrics metrics{2, 300, 800, 400};
  EXPECT_EQ(backEnd_.WriteBitmapChar(65, metrics, bitmap.data(), 40000), 40016u);
  std::vector<uint8_t> exact(32767 - 16, 0x5A);
  EXPECT_EQ(backEnd_.WriteBitmapChar(66, metrics, exact.data(), 32751), 32767u);
  const PclJob job = Finish();
  const std::vector<std::string> blocks = Data(job, "(s");
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].size(), 16400u);
  EXPECT_EQ(blocks[1].size(), 16402u);
  EXPECT_EQ(blocks[2].size(), 7218u);
  EXPECT_EQ(blocks[3].size(), 32767u);
  // Descriptor: format 4, class 1, offsets, size and delta X = 4 x width.
  EXPECT_EQ(blocks[0].substr(0, 6), std::string("\x04\x00\x0E\x01\x00\x00", 6));
  EXPECT_EQ(Big16(blocks[0], 6), 2u);
  EXPECT_EQ(Big16(blocks[0], 8), 300u);
  EXPECT_EQ(Big16(blocks[0], 10), 800u);
  EXPECT_EQ(Big16(blocks[0], 12), 400u);
  EXPECT_EQ(Big16(blocks[0], 14), 3200u);
  std::string joined = blocks[0].substr(16);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(blocks[i].substr(0, 2), "\x04\x01") << "continuation";
    joined += blocks[i].substr(2);
  }
  EXPECT_EQ(joined, Text(bitmap));
  EXPECT_EQ(job.Count("*c65E"), 1);
}

struct TrueTypeCase {
  bool textOption;
  int sizeBytes;
  std::vector<std::string> segments;
};

class GPcl5eTrueTypeHeaderTest : public GPcl5eTextTest,
                                 public ::testing::WithParamInterface<TrueTypeCase> {};

TEST_P(GPcl5eTrueTypeHeaderTest, TrueTypeHeadersCarryTheFontsTables) {
  {
    const TrueTypeCase& c = GetParam();
    StartWith(c.textOption);
    ScriptedTrueTypeFont font(Description("Script Sans", 32, 126));
    font.tables[Table::kCvt] = ocelintext::Filled(10, 9);
    font.tables[Table::kPrep] = ocelintext::Filled(7, 8);
    font.tables[Table::kVhea] = ocelintext::Filled(36, 7);
    font.tables[Table::kVmtx] = ocelintext::Filled(8, 6);
    font.tables[Table::kOs2] = ocelintext::Filled(78, 5);
    ASSERT_EQ(Draw(font, u"ab"), 0);
    const PclJob job = Finish();
    const std::vector<std::string> headers = Data(job, ")s");
    ASSERT_EQ(headers.size(), 1u);
    const PclHeader h = ReadTrueTypeHeader(headers[0], c.sizeBytes);
    ASSERT_EQ(h.error, "");
    EXPECT_EQ(Big16(h.fixed, 0), 72u);
    EXPECT_EQ(static_cast<uint8_t>(h.fixed[2]), c.textOption ? 16 : 15);
    EXPECT_EQ(Big16(h.fixed, 14), 513u);
    // Without "PCLT" the pitch is the space's advance: the first "hmtx"
    // entry for a font whose map lacks the space.
    EXPECT_EQ(Big16(h.fixed, 16), Big16(Text(font.tables[Table::kHmtx]), 0));
    EXPECT_EQ(Big16(h.fixed, 64), Big16(Text(font.tables[Table::kHead]), 18));  // unitsPerEm
    std::vector<std::string> ids;
    for (const auto& [id, data] : h.segments) ids.push_back(id);
    EXPECT_EQ(ids, c.segments);
    EXPECT_EQ(*h.Segment("PA"), Text(font.tables[Table::kOs2]).substr(32, 10));
    EXPECT_EQ(ByteSum(headers[0], 64, headers[0].size()), 0);

    const std::string& gt = *h.Segment("GT");
    const uint32_t n = Big16(gt, 4);
    ASSERT_EQ(n, 9u);
    EXPECT_EQ(Big16(gt, 6), 128u);  // search range: 16 x 8
    EXPECT_EQ(Big16(gt, 8), 3u);
    EXPECT_EQ(Big16(gt, 10), 16u);
    const std::vector<std::pair<std::string, uint32_t>> order = {
        {"cvt ", Table::kCvt},  {"gdir", 0},
        {"head", Table::kHead}, {"hhea", Table::kHhea},
        {"hmtx", Table::kHmtx}, {"maxp", Table::kMaxp},
        {"prep", Table::kPrep}, {"vmtx", Table::kVmtx},
        {"vhea", Table::kVhea}};
    uint32_t expectedOffset = 12 + 16 * n;
    for (uint32_t k = 0; k < n; ++k) {
      const size_t entry = 12 + 16 * k;
      EXPECT_EQ(gt.substr(entry, 4), order[k].first);
      if (order[k].first == "gdir") {
        EXPECT_EQ(gt.substr(entry + 4, 12), std::string(12, '\0'));
        continue;
      }
      const std::string table = Text(font.tables[order[k].second]);
      const uint32_t offset = Big32(gt, entry + 8);
      const uint32_t length = Big32(gt, entry + 12);
      EXPECT_EQ(offset, expectedOffset) << order[k].first;
      EXPECT_EQ(length, table.size()) << order[k].first;
      ASSERT_LE(offset + length, gt.size());
      EXPECT_EQ(gt.substr(offset, length), table) << order[k].first;
      const uint32_t padded = (length + 3) & ~3u;
      uint32_t sum = 0;
      for (uint32_t i = 0; i < padded; i += 4) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < 4; ++b) {
          word = word << 8 | (i + b < length ? static_cast<uint8_t>(table[i + b]) : 0u);
        }
        sum += word;
      }
      EXPECT_EQ(Big32(gt, entry + 4), sum) << order[k].first;
      expectedOffset += padded;
    }
    EXPECT_EQ(gt.size(), expectedOffset);
    // With the text option glyph 0 goes first, as code 65535.
    EXPECT_EQ(job.Count("*c65535E"), c.textOption ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, GPcl5eTrueTypeHeaderTest,
                         ::testing::Values(TrueTypeCase{false, 2, {"PA", "GT"}},
                                           TrueTypeCase{true, 4, {"CE", "CC", "GC", "PA", "GT"}}));

TEST_F(GPcl5eTextTest, TrueTypeCharactersCarryTheirGlyphsAndComponentsOnce) {
  StartWith(false);
  ScriptedTrueTypeFont font(Description("Script Sans", 32, 126));
  font.glyphs[3] = ocelintext::CompositeGlyph({5, 6});
  ASSERT_EQ(Draw(font, u"cc"), 0);  // 'c' is glyph 3
  ASSERT_EQ(Draw(font, u"ec"), 0);  // 'e' is glyph 5, already sent as a component
  const PclJob job = Finish();
  const std::vector<std::string> chars = Data(job, "(s");
  // Glyph 3 for 'c', its components 5 and 6, then 'e' as glyph 5 again
  // under its own code.
  ASSERT_EQ(chars.size(), 4u);
  std::vector<uint32_t> glyphs;
  for (const std::string& c : chars) {
    EXPECT_EQ(c.substr(0, 4), std::string("\x0F\x00\x02\x0F", 4));
    EXPECT_EQ(Big16(c, 4), c.size() - 6) << "data size: glyph length + 4";
    EXPECT_EQ(ByteSum(c, 4, c.size()), 0) << "checksum over size, glyph ID and data";
    glyphs.push_back(Big16(c, 6));
    EXPECT_EQ(c.substr(8, c.size() - 10), Text(font.glyphs[Big16(c, 6)]));
  }
  EXPECT_EQ(glyphs, (std::vector<uint32_t>{3, 5, 6, 5}));
  EXPECT_EQ(job.Count("*c99E"), 1);
  EXPECT_EQ(job.Count("*c65535E"), 2);
  EXPECT_EQ(job.Count("*c101E"), 1);
  EXPECT_EQ(Data(job, ")s").size(), 1u);
}

TEST_F(GPcl5eTextTest, AFontLackingARequiredTablePrintsNothing) {
  StartWith(false);
  ScriptedTrueTypeFont font(Description("Broken", 32, 126));
  font.tables.erase(Table::kHmtx);
  EXPECT_EQ(Draw(font, u"abc"), 0);
  const PclJob job = Finish();
  EXPECT_TRUE(Data(job, ")s").empty());
  EXPECT_TRUE(Data(job, "(s").empty());
  EXPECT_EQ(job.Find("0x61"), -1);
}

TEST_F(GPcl5eTextTest, EachCharacterGoesWithItsOwnCursorMove) {
  StartWith(false);
  ScriptedTrueTypeFont font(Description("Script Sans", 32, 126));
  ASSERT_EQ(Draw(font, u"ab"), 0);
  const PclJob job = Finish();
  const int select = job.Find("(16A");
  ASSERT_NE(select, -1);
  // 50 dots at 600 dpi are 6 points; then the font by its PCL font ID.
  const std::vector<std::string> texts = Texts(job, select, select + 10);
  ASSERT_GE(texts.size(), 10u);
  EXPECT_EQ(texts[1], "(s1P");
  EXPECT_EQ(texts[2], "(s6.00V");
  EXPECT_EQ(texts[3].substr(0, 1), "(");
  EXPECT_EQ(texts[3].back(), 'X');
  // On the PCL logical page: the printable area starts 50 dots left of it
  // and 100 dots below the paper's top; each character after its advance,
  // x alone.
  EXPECT_EQ((std::vector<std::string>(texts.begin() + 4, texts.begin() + 9)),
            (std::vector<std::string>{"*p250X", "*p500Y", "0x61", "*p260X", "0x62"}));
}

TEST_F(GPcl5eTextTest, ResidentFontsAreSelectedThroughTheirTemplates) {
  StartWith(false);
  auto* list = new GDeviceFontList(0);
  list->Add(GDeviceFontDescription("Courier", "#1B(s0p#PITCHh#HEIGHTv0s0b4099T", 2, {16}, 400, 0, 0,
                                   0, 1, 0, 0, 0));
  backEnd_.GetDeviceFontList()->AddList(list);
  ocelintext::ScriptedTrueTypeFont font(Description("Courier", 32, 126));
  ASSERT_EQ(Draw(font, u"Hi"), 0);
  ASSERT_EQ(Draw(font, u"!", 300, 500), 0);
  const PclJob job = Finish();
  EXPECT_TRUE(Data(job, ")s").empty()) << "nothing downloaded";
  // Unicode text under symbol set 19U; "#HEIGHT" of 50 dots at 600 dpi is
  // 6.00 points and "#PITCH" the pitch of that size.
  const int set = job.Find("(19U");
  ASSERT_NE(set, -1);
  EXPECT_EQ(Texts(job, set + 1, set + 7),
            (std::vector<std::string>{"(s0P", "(s20.00H", "(s6.00V", "(s0S", "(s0B", "(s4099T"}));
  EXPECT_EQ(job.Count("(19U"), 1) << "the same font is not selected again";
}

// Graphics text: fonts that cannot go as fonts without the text option.
class GPcl5eGraphicsTextTest : public GPcl5eTextTest {
 protected:
  // Renders each character once with the glyph cache on, so the renderer
  // knows its metrics (32 x 8 dots, origin (1, 8)).
  static void Realize(GBitmapFont& font, const std::u16string& text) {
    for (char16_t ch : text) {
      GGlyphMetrics metrics;
      GByteBuffer* bitmap = nullptr;
      font.GetGlyphBitmap(static_cast<uint16_t>(ch), 1, &metrics, &bitmap);
      delete bitmap;
    }
  }
  int16_t DrawWith(GFontBase& font, const std::u16string& text, std::vector<int16_t> advances,
                   int16_t x = 300, int16_t y = 400) {
    GTextStringGraphic command(static_cast<GFontBase*>(font.copy()), 16, text.data(),
                               advances.data(), static_cast<uint16_t>(text.size()), GPoint16(x, y),
                               nullptr, nullptr);
    return backEnd_.PlayTextString(&command);
  }
  // The font IDs of "*c#D", in order.
  static std::vector<int> FontIds(const PclJob& job) {
    std::vector<int> ids;
    for (const PclToken& t : job.tokens) {
      if (t.kind == PclToken::kEscape && t.Text().rfind("*c", 0) == 0 && t.parameter == 'D') {
        ids.push_back(static_cast<int>(t.Number()));
      }
    }
    return ids;
  }
  // Checks a block font's format-20 header.
  static void ExpectBlockHeader(const std::string& h) {
    ASSERT_EQ(h.size(), 68u);
    EXPECT_EQ(Big16(h, 0), 68u);
    EXPECT_EQ(static_cast<uint8_t>(h[2]), 20);
    EXPECT_EQ(Big16(h, 14), 309u) << "symbol set";
    EXPECT_EQ(static_cast<uint8_t>(h[25]), 254) << "typeface low byte";
    EXPECT_EQ(Big16(h, 38), 255u);
  }
};

// Four characters at x = 50, 150, 380 and 500 against a clip from x = 100 to
// 400: the first and last lie outside and are neither downloaded nor
// printed, the second prints in PCL mode, the third (cut by the right edge)
// as a label.
TEST_F(GPcl5eGraphicsTextTest, CharactersPrintByWhereTheClipLeavesThem) {
  StartWith(false);
  GBitmapFont font(1, Description("Wide Sans", 32, 0x4000), FontRequest(), nullptr);
  const std::u16string text = u"\u4E00\u4E01\u4E02\u4E03";
  Realize(font, text);
  backEnd_.GetStateFor(244)->SetAttribute(
      new GClipToSingleRectangle(GRect16(100, 0, 400, 1000), 0, 2, 177));
  ASSERT_EQ(DrawWith(font, text, {100, 230, 120, 0}, 50), 0);
  const PclJob job = Finish();
  ASSERT_EQ(job.error, "");
  const std::vector<std::string> headers = Data(job, ")s");
  ASSERT_EQ(headers.size(), 1u) << "one block font";
  ExpectBlockHeader(headers[0]);
  // Download codes 0x8004 to 0x8007 in order: the second and third
  // characters go as codes 5 and 6 of the block font.
  EXPECT_EQ(Data(job, "(s").size(), 2u);
  EXPECT_EQ(job.Count("*c5E"), 1);
  EXPECT_EQ(job.Count("*c6E"), 1);
  EXPECT_EQ(job.Count("*c4E") + job.Count("*c7E"), 0);
  const std::vector<int> ids = FontIds(job);
  ASSERT_FALSE(ids.empty());
  const int id = ids[0];
  for (int each : ids) EXPECT_EQ(each, id);
  // The second character at device x 150, on the PCL logical page that
  // starts 50 dots right of the printable area (and y 100 dots lower).
  const int move = job.Find("*p100X");
  ASSERT_NE(move, -1);
  EXPECT_EQ(Texts(job, move, move + 4),
            (std::vector<std::string>{"*p100X", "*p500Y", "(" + std::to_string(id) + "X",
                                      std::string("&p1X\x05")}))
      << "a code below 32 goes as transparent data";
  // The third as a label at its raw position.
  const auto labels = job.Gl2("LB");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->parameters, "\x06");
  const int label = job.Find("LB\x06");
  EXPECT_EQ(
      Texts(job, label - 5, label),
      (std::vector<std::string>{"DI", "PU380,400", "LO21", "SB1", "FI" + std::to_string(id)}));
}

// 252 new 16-bit codes fill the first block (0x8004 to 0x80FF); the next one
// opens a second block font with a header of its own.
TEST_F(GPcl5eGraphicsTextTest, A253rdCodeOpensASecondBlockFont) {
  StartWith(false);
  GBitmapFont font(1, Description("Wide Sans", 32, 0xFFFF), FontRequest(), nullptr);
  std::u16string text;
  for (char16_t ch = 0x4E00; ch < 0x4E00 + 253; ++ch) text += ch;
  Realize(font, text);
  ASSERT_EQ(DrawWith(font, text, std::vector<int16_t>(text.size(), 0)), 0);
  ASSERT_EQ(DrawWith(font, text, std::vector<int16_t>(text.size(), 0), 300, 600), 0);
  const PclJob job = Finish();
  ASSERT_EQ(job.error, "");
  const std::vector<std::string> headers = Data(job, ")s");
  ASSERT_EQ(headers.size(), 2u);
  for (const std::string& h : headers) ExpectBlockHeader(h);
  EXPECT_EQ(Data(job, "(s").size(), 253u) << "each character once";
  const std::vector<int> ids = FontIds(job);
  const std::set<int> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), 2u);
  EXPECT_EQ(job.Count("*c255E"), 1) << "the first block's last code";
  EXPECT_EQ(job.Count("*c0E"), 1) << "the second block's first code";
}

// Characters set at the advances they went with follow one another without
// cursor commands: each was downloaded with the distance to the next as its
// delta X, so the printer's cursor already stands at the next one. One set
// elsewhere on its line gets an x move alone. Replaying the job as the
// printer places text puts every character where the text set it.
TEST_F(GPcl5eGraphicsTextTest, CharactersAtTheirAdvancesNeedNoCursorCommands) {
  StartWith(false);
  GBitmapFont font(1, Description("Wide Sans", 32, 0x4000), FontRequest(), nullptr);
  const std::u16string first = u"\u4E00\u4E01\u4E02\u4E00\u4E01";
  Realize(font, first);
  ASSERT_EQ(DrawWith(font, first, {40, 36, 50, 40, 0}), 0);
  // The second character 45 dots on, not the 40 its first one went with.
  ASSERT_EQ(DrawWith(font, first.substr(0, 3), {45, 36, 0}, 300, 600), 0);
  const PclJob job = Finish();
  ASSERT_EQ(job.error, "");
  // On the PCL logical page: the text's device x less the 50 dots between
  // the printable area's and the logical page's left edges, y 100 dots
  // lower (the printable area's top).
  const std::vector<std::pair<double, double>> expected = {{250, 500}, {290, 500}, {326, 500},
                                                           {376, 500}, {416, 500}, {250, 700},
                                                           {295, 700}, {331, 700}};
  const std::vector<PclPrintedChar> printed = PclPrintedChars(job);
  ASSERT_EQ(printed.size(), expected.size());
  for (size_t i = 0; i < printed.size(); ++i) {
    EXPECT_EQ(std::make_pair(printed[i].x, printed[i].y), expected[i]) << "character " << i;
  }
  // The cursor commands after those of the page's start.
  const int text = job.Find("*p250X");
  ASSERT_NE(text, -1);
  int xMoves = 0;
  int yMoves = 0;
  std::vector<size_t> runs;
  for (size_t i = static_cast<size_t>(text); i < job.tokens.size(); ++i) {
    const PclToken& t = job.tokens[i];
    if (t.kind != PclToken::kEscape) continue;
    xMoves += t.parameterized == '*' && t.group == 'p' && t.parameter == 'X';
    yMoves += t.parameterized == '*' && t.group == 'p' && t.parameter == 'Y';
    if (t.parameterized == '&' && t.group == 'p' && t.parameter == 'X')
      runs.push_back(t.data.size());
  }
  EXPECT_EQ(xMoves, 3);
  EXPECT_EQ(yMoves, 2);
  // Codes from 0x8004 on have low bytes below 32: each run of characters
  // goes as one transparent-print block, ended by a download (the first
  // line's new characters) or a cursor command.
  EXPECT_EQ(runs, (std::vector<size_t>{1, 1, 3, 1, 2}));
}

// Without the text option a TrueType font goes as graphics text when its
// glyphs run past code 255, or when its tables overflow a 16-bit segment
// size (DroidSansFallbackFull), never as a TrueType font.
class GPcl5eLargeFontTest : public GPcl5eGraphicsTextTest,
                            public ::testing::WithParamInterface<uint16_t> {};

TEST_P(GPcl5eLargeFontTest, LargeTrueTypeFontsGoAsBitmapGlyphsWithoutTheTextOption) {
  const char* path = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing " << path;
  StartWith(false);
  GTTFont font(0x7E00A001, Description("Droid Sans Fallback", 32, GetParam()), FontRequest(),
               nullptr, RWWString(RWUtf8ToUtf16(path)));
  ASSERT_GT(GPcl5e::TrueTypeTablesSize(&font), 0xFFFFu);
  const std::u16string text = u"\u4E2D\u6587\u4E2D";
  Realize(font, text);
  ASSERT_EQ(DrawWith(font, text, {40, 40, 40}), 0);
  const PclJob job = Finish();
  ASSERT_EQ(job.error, "");
  const std::vector<std::string> headers = Data(job, ")s");
  ASSERT_EQ(headers.size(), 1u);
  ExpectBlockHeader(headers[0]);
  EXPECT_EQ(Data(job, "(s").size(), 2u);
  EXPECT_EQ(job.Count("(16A"), 0) << "no TrueType font selected";
}

INSTANTIATE_TEST_SUITE_P(LastCodes, GPcl5eLargeFontTest, ::testing::Values(0xFFFD, 255));

// Checks, with fontTools, that every "table" line's bytes are the font's
// table padded with zeros and every "glyph" line's bytes its "glyf" entry.
const char kFontToolsCheck[] = R"(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
glyf = font.reader['glyf']
loca = font['loca']
problems = []
for line in open(sys.argv[2]):
    kind, name, data = line.split()
    got = bytes.fromhex(data) if data != '-' else b''
    if kind == 'table':
        tag = name.replace('_', ' ')
        want = font.reader[tag]
        if got[:len(want)] != want or any(got[len(want):]) or len(got) % 4:
            problems.append('table %s differs' % tag)
    else:
        g = int(name)
        if got != glyf[loca[g]:loca[g + 1]]:
            problems.append('glyph %d differs' % g)
if problems:
    sys.stderr.write('\n'.join(problems) + '\n')
    sys.exit(1)
)";

std::string Hex(const std::string& data) {
  if (data.empty()) return "-";
  std::string text;
  char pair[3];
  for (unsigned char c : data) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    text += pair;
  }
  return text;
}

std::optional<std::filesystem::path> PythonWithFontTools() {
  for (const std::filesystem::path& python : {std::filesystem::path("/usr/bin/python3")}) {
    if (std::filesystem::exists(python) &&
        RunProgram(python, {"python3", "-c", "import fontTools.ttLib"}) == 0) {
      return python;
    }
  }
  return std::nullopt;
}

struct FontFileCase {
  const char* path;
  const char* face;
  uint16_t lastChar;
  bool textOption;
  int sizeBytes;
  std::u16string text;
};

void PrintTo(const FontFileCase& c, std::ostream* out) { *out << c.face; }

class GPcl5eFontFileTest : public GPcl5eTextTest,
                           public ::testing::WithParamInterface<FontFileCase> {};

TEST_P(GPcl5eFontFileTest, RealFontsGoOutWithTheirOwnTables) {
  const auto python = PythonWithFontTools();
  {
    const FontFileCase& c = GetParam();
    ASSERT_TRUE(std::filesystem::exists(c.path)) << "missing " << c.path;
    StartWith(c.textOption);
    GTTFont font(0x7E00A001, Description(c.face, 32, c.lastChar), FontRequest(), nullptr,
                 RWWString(RWUtf8ToUtf16(c.path)));
    ASSERT_NE(font.GetTableLength(Table::kHead), 0u) << c.path;
    ASSERT_EQ(Draw(font, c.text), 0);
    ASSERT_EQ(Draw(font, c.text, 300, 600), 0);
    const PclJob job = Finish();
    const std::vector<std::string> headers = Data(job, ")s");
    ASSERT_EQ(headers.size(), 1u) << c.face << ": one header per job";
    const PclHeader h = ReadTrueTypeHeader(headers[0], c.sizeBytes);
    ASSERT_EQ(h.error, "") << c.face;
    EXPECT_EQ(static_cast<uint8_t>(h.fixed[2]), c.textOption ? 16 : 15) << c.face;
    const std::vector<std::string> chars = Data(job, "(s");
    // Each character under its own code once, the components of composite
    // glyphs under code 65535, and with the text option glyph 0 as 65535
    // first; no glyph twice.
    std::vector<uint32_t> codes;
    for (const PclToken& t : job.tokens) {
      if (t.kind == PclToken::kEscape && t.Text().rfind("*c", 0) == 0 && t.parameter == 'E') {
        codes.push_back(static_cast<uint32_t>(t.Number()));
      }
    }
    ASSERT_EQ(codes.size(), chars.size()) << c.face << ": a code before every character";
    const std::set<char16_t> distinct(c.text.begin(), c.text.end());
    std::set<uint32_t> glyphs;
    size_t ownCodes = 0;
    for (size_t k = 0; k < chars.size(); ++k) {
      ownCodes += codes[k] != 65535 ? 1 : 0;
      EXPECT_TRUE(glyphs.insert(Big16(chars[k], 6)).second)
          << c.face << ": glyph " << Big16(chars[k], 6) << " twice";
    }
    EXPECT_EQ(ownCodes, distinct.size()) << c.face << ": each character once";
    if (c.textOption) {
      ASSERT_FALSE(chars.empty());
      EXPECT_EQ(codes[0], 65535u);
      EXPECT_EQ(Big16(chars[0], 6), 0u) << c.face << ": glyph 0 first with the text option";
    }
    if (!python) GTEST_SKIP() << "no python3 with fontTools: tables not compared";
    const std::string& gt = *h.Segment("GT");
    const std::filesystem::path listing = ProcessTempPath("pcl5e.txt");
    std::ofstream out(listing);
    for (uint32_t k = 0; k < Big16(gt, 4); ++k) {
      std::string tag = gt.substr(12 + 16 * k, 4);
      const uint32_t offset = Big32(gt, 12 + 16 * k + 8);
      const uint32_t length = Big32(gt, 12 + 16 * k + 12);
      if (tag == "gdir") continue;
      ASSERT_LE(offset + ((length + 3) & ~3u), gt.size());
      for (char& ch : tag) ch = ch == ' ' ? '_' : ch;
      out << "table " << tag << " " << Hex(gt.substr(offset, (length + 3) & ~3u)) << "\n";
    }
    for (const std::string& ch : chars) {
      out << "glyph " << Big16(ch, 6) << " " << Hex(ch.substr(8, ch.size() - 10)) << "\n";
    }
    out.close();
    const std::filesystem::path errors = ProcessTempPath("pcl5e.err");
    const int status = RunProgramCapturingErrors(
        *python, {"python3", "-c", kFontToolsCheck, c.path, listing.string()}, errors);
    std::ifstream in(errors);
    const std::string problems((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << c.face << ": " << problems;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, GPcl5eFontFileTest,
    // DejaVu Sans as an 8-bit font (its "Ä" a composite of two glyphs);
    // DroidSansFallbackFull, too large for 16-bit segment sizes, with the
    // text option over its whole range.
    ::testing::Values(FontFileCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans",
                                   255, false, 2, u"Hello, \u00C4"},
                      FontFileCase{"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                   "Droid Sans Fallback", 0xFFFD, true, 4,
                                   u"\u4E2D\u6587\u5B57\u4E2D"}));

}  // namespace
