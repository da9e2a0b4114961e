// PCL XL soft fonts: header and character bytes read back with the tests'
// own reader of the format's font layout, block splitting, the printer
// memory a font books and frees, and which glyphs go when. Scripted fonts
// give each case exactly the tables and glyphs it needs.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fonts/GBitmapFont.h"
#include "fonts/GDownloadedFontBase.h"
#include "pdl/pclxl/GOcelinFontsPriv.h"
#include "tests/core/pdl/OcelinFontFixture.h"

using namespace ocelintext;
using T = GTTFontFileImpBase;

namespace {

// Taking int lets character literals, constants such as 0xFF and run-time values such as the
// renderer's height stand in one list without narrowing errors. Each value keeps its low eight
// bits alone.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// The count is last - first + 1, which needs more than 16 bits for 0..0xFFFF, and is capped at
// 1,024. Blocks hold 256 characters and are rounded up, with at least one even for an empty span.
// In these cases the extra block appears from 256 characters on, so 256 gives one block plus one
// extra, while 257 gives two plus one.
TEST(OcelinCharSpan, CountsTheSpanCappedAndItsBlocks) {
  struct Case {
    const char* edge;
    uint16_t first, last;
    uint32_t numChars, blocks, extra;
  } const cases[] = {
      {"Latin-1 body", 32, 255, 224, 1, 0},
      {"the whole 16-bit range, capped", 0x20, 0xFFFC, 1024, 4, 1},
      {"0..0xFFFF counts 65,536 without wrapping", 0, 0xFFFF, 1024, 4, 1},
      {"255 characters stay one block", 0, 254, 255, 1, 0},
      {"256 characters add the extra block", 0, 255, 256, 1, 1},
      {"257 characters take two blocks", 0, 256, 257, 2, 1},
      {"last below first", 10, 5, 0, 1, 0},
  };
  for (const Case& c : cases) {
    GBitmapFont font(1, Description("Span", c.first, c.last), FontRequest(), nullptr);
    const OcelinCharSpan span = OcelinCharSpan::Of(font);
    EXPECT_EQ(span.numChars, c.numChars) << c.edge;
    EXPECT_EQ(span.blocks, c.blocks) << c.edge;
    EXPECT_EQ(span.extra, c.extra) << c.edge;
  }
}

// The two lookups are independent. Encodings 1, 2, 16, 17 and 23 share download id 2 although
// their symbol sets differ, and the other encodings listed keep their own number as id. Symbol set
// 0 is the answer for 0, 10 and 24.
TEST(GOcelinFonts, SymbolSetsAndDownloadIds) {
  struct Case {
    int32_t encoding;
    uint16_t symbolSet;
    int32_t downloadId;
  } const cases[] = {
      {1, 1, 2},       {2, 2, 2},     {3, 621, 3},  {9, 310, 9}, {10, 0, 10},
      {16, 590, 2},    {17, 619, 2},  {23, 596, 2}, {24, 0, 24}, {53, 18540, 53},
      {54, 18604, 54}, {55, 460, 55}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GOcelin::SymbolSetFor(c.encoding), c.symbolSet) << c.encoding;
    EXPECT_EQ(GOcelin::DownloadIdFor(c.encoding), c.downloadId) << c.encoding;
  }
}

class GOcelinFontsTest : public OcelinTextTest {};

// The pad is worked out from the whole table, not from the last block: 70,001 bytes need 3 pad
// bytes, so the second block is 4,466 + 3 = 4,469. When the pad does not fit behind the data it
// goes out as a block of its own and is not split, as the 65,534-byte case shows.
TEST_F(GOcelinFontsTest, HeaderDataGoesInBlocksOfAtMost65535WithItsPad) {
  struct Case {
    const char* edge;
    uint32_t length;
    bool pad;
    std::vector<uint32_t> blocks;
  } const cases[] = {
      {"a 70,001-byte table", 70001, true, {65535, 4469}},
      {"exactly 65,535 bytes: the pad byte alone", 65535, true, {65535, 1}},
      {"65,534 bytes: two pad bytes would pass the limit", 65534, true, {65534, 2}},
      {"65,532 bytes: already aligned", 65532, true, {65532}},
      {"5 bytes padded to 8", 5, true, {8}},
      {"unpadded", 6, false, {6}},
      {"two full blocks", 131070, false, {65535, 65535}},
  };
  StartPage();
  for (const Case& c : cases) {
    channel_.bytes.clear();
    // What the page start or the previous case left in the stream is pushed out and then dropped,
    // so the bytes captured next come from the one call under test.
    XLStream::Flush(backEnd_.GetStream());
    channel_.bytes.clear();
    const std::vector<uint8_t> data = Filled(c.length, 9);
    backEnd_.SendFontHeaderData(data.data(), c.length, c.pad);
    XLStream::Flush(backEnd_.GetStream());
    // The captured bytes start in the middle of a job, so a stream header line is put in front to
    // let the decoder accept them.
    const XLJob job = DecodeXL(") HP-PCL XL;2;0\n" + channel_.bytes);
    ASSERT_EQ(job.error, "") << c.edge;
    std::vector<uint32_t> blocks;
    std::vector<uint8_t> joined;
    for (const XLOperator& op : job.operators) {
      ASSERT_EQ(op.code, xl::kReadFontHeader) << c.edge;
      // The length attribute has to match the data that follows it, or a reader would lose its
      // place in the stream.
      EXPECT_EQ(op.Number(xl::kFontHeaderLength), op.data.size()) << c.edge;
      blocks.push_back(static_cast<uint32_t>(op.data.size()));
      joined.insert(joined.end(), op.data.begin(), op.data.end());
    }
    EXPECT_EQ(blocks, c.blocks) << c.edge;
    std::vector<uint8_t> expected = data;
    while (c.pad && expected.size() % 4 != 0) expected.push_back(0);
    // Joining the blocks must give back the table with its zero pad, which shows that splitting
    // neither loses nor repeats a byte.
    EXPECT_TRUE(joined == expected) << c.edge;
  }
  channel_.bytes.clear();
}

// One font is downloaded to check the booking and the bytes sent, then two more with the free
// memory set to either side of the limit. The downloaded data is compared after the job is
// finished, because the removals at document end are part of the expected sequence.
TEST_F(GOcelinFontsTest, BitmapHeaderBooksItsMemoryAndEvictsBelowTheThreshold) {
  StartPage();
  GBitmapFont first(1, Description("First", 32, 255), FontRequest(), nullptr);
  GBitmapFont second(2, Description("Second", 32, 255), FontRequest(), nullptr);
  GBitmapFont third(3, Description("Third", 32, 255), FontRequest(), nullptr);
  // The page start may already have booked memory, so the checks compare differences from this
  // figure.
  const uint32_t usedBefore = backEnd_.GetPrinterMemory().GetUsed();
  ASSERT_EQ(Draw(first, u"A"), 0);
  GDownloadedFontBase* record = first.GetDownloadedFont();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetName(), RWCString("0BMFirst"));
  // The value is the size of the character span, 255 - 32 + 1 = 224, and not a running index. The
  // running number is the digit that opens the font's name.
  EXPECT_EQ(record->GetFontNumber(), 224);
  // 24 + 1,024 + 1,674 for the header, and the one character with its head.
  const uint32_t character = 4 * static_cast<uint32_t>(renderer_.height) + 10;
  EXPECT_EQ(record->GetReservedBytes(), 2722u + character);
  EXPECT_EQ(backEnd_.GetPrinterMemory().GetUsed() - usedBefore, 2722u + character);

  // The header waits for 1,024 + 1,682 bytes: exactly that much free
  // evicts nothing, one byte less evicts the oldest font.
  LeaveFree(2706);
  ASSERT_EQ(Draw(second, u"A"), 0);
  LeaveFree(2705);
  ASSERT_EQ(Draw(third, u"A"), 0);
  const XLJob job = Finish();
  const auto fonts = ListXLSoftFonts(job);
  ASSERT_EQ(fonts.count("0BMFirst"), 1u);
  std::vector<std::string> removed;
  // Removals are collected in stream order. The first font must appear once: having been evicted,
  // it may not be released again at document end.
  for (const XLOperator& op : All(job, xl::kRemoveFont)) removed.push_back(XLFontName(op));
  EXPECT_EQ(removed, (std::vector<std::string>{"0BMFirst", "1BMSecond", "2BMThird"}))
      << "the first evicted for the third, the others released at document end";

  const XLFontHeader header = ReadXLFontHeader(fonts.at("0BMFirst").headers.at(0));
  EXPECT_EQ(header.error, "");
  // The 24 bytes are the same 24 that open the memory sum above: 8 fixed bytes, the "BR" segment
  // with 6 bytes of tag and length and 4 of data (0x0258 = 600 twice), and a closing 0xFFFF
  // segment of length 0.
  EXPECT_EQ(fonts.at("0BMFirst").headers.at(0),
            Bytes({0, 0, 0x00, 0x02, 254,  0,    0x00, 0xE0, 'B', 'R', 0, 0,
                   0, 4, 0x02, 0x58, 0x02, 0x58, 0xFF, 0xFF, 0,   0,   0, 0}))
      << "symbol set 2 (Unicode goes under download codes), NumChars 224, 600 x 600 dpi";
  // One bitmap character: format 0, class 0, origin, width, height, rows.
  const std::vector<uint8_t>& glyph = fonts.at("0BMFirst").chars.at('A').at(0);
  // The size sent must equal the size booked for the character, otherwise the memory count would
  // drift away from what the printer holds.
  ASSERT_EQ(glyph.size(), character);
  EXPECT_EQ(std::vector<uint8_t>(glyph.begin(), glyph.begin() + 10),
            Bytes({0, 0, 0, 1, 0, renderer_.height, 0, 32, 0, renderer_.height}));
}

struct DirectoryCase {
  const char* edge;
  bool optional;  // "cvt ", "fpgm" and "prep" present
  // The search fields follow from the table count as in a TrueType file: searchRange is 16 times
  // the largest power of two not above the count, selector is that power's exponent, and
  // rangeShift is 16 times the count less searchRange. Three tables give 32, 1 and 48 - 32 = 16;
  // six give 64, 2 and 96 - 64 = 32.
  uint16_t tables, searchRange, selector, rangeShift;
};

class GOcelinTrueTypeHeader : public OcelinTextTest,
                              public ::testing::WithParamInterface<DirectoryCase> {};

INSTANTIATE_TEST_SUITE_P(Tables, GOcelinTrueTypeHeader,
                         ::testing::Values(DirectoryCase{"required tables only", false, 3, 32, 1,
                                                         16},
                                           DirectoryCase{"all six tables", true, 6, 64, 2, 32}));

// The "GT" segment is read as a small font file. Its directory is walked entry by entry while the
// test keeps its own running offset, so a gap, an overlap or a wrong order shows up at the first
// table it affects.
TEST_P(GOcelinTrueTypeHeader, CarriesTheGlobalTablesInAMiniatureFontFile) {
  const DirectoryCase& c = GetParam();
  {
    SCOPED_TRACE(c.edge);
    StartPage();
    auto* font = new ScriptedTrueTypeFont(Description("Scripted", 32, 126));
    if (c.optional) {
      // Lengths 10, 7 and 4 need 2, 1 and 0 pad bytes, so the rounding is tried with and without
      // padding.
      font->tables[T::kCvt] = Filled(10, 5);
      font->tables[T::kFpgm] = Filled(7, 6);
      font->tables[T::kPrep] = Filled(4, 7);
    }
    // The tables are copied before the draw, so the comparison below does not rely on the font
    // after it has been handed over.
    const std::map<uint32_t, std::vector<uint8_t>> tables = font->tables;
    ASSERT_EQ(DrawOwned(font, u"ab"), 0);
    const XLJob job = Finish();
    const auto fonts = ListXLSoftFonts(job);
    ASSERT_EQ(fonts.count("0TTScripted"), 1u);
    const XLFontHeader header = ReadXLFontHeader(fonts.at("0TTScripted").headers.at(0));
    ASSERT_EQ(header.error, "");
    EXPECT_EQ(header.technology, 1);
    // The span 32..126 holds 95 characters, although the text uses two.
    EXPECT_EQ(header.numChars, 95);
    EXPECT_EQ(header.symbolSet, 2) << "Unicode text goes under download codes";
    const std::vector<uint8_t>* gt = header.Segment("GT");
    ASSERT_NE(gt, nullptr);
    const uint8_t* p = gt->data();
    EXPECT_EQ(XLBig32(p), 0x00010000u);
    EXPECT_EQ(XLBig16(p + 4), c.tables);
    EXPECT_EQ(XLBig16(p + 6), c.searchRange);
    EXPECT_EQ(XLBig16(p + 8), c.selector);
    EXPECT_EQ(XLBig16(p + 10), c.rangeShift);
    // The directory and each table's bytes where it points.
    const char* const order[] = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};
    // The 0 for "gdir" is a place holder that is not looked up: the loop moves on before it reads
    // the table map for that entry.
    const uint32_t indexes[] = {T::kCvt, T::kFpgm, 0, T::kHead, T::kMaxp, T::kPrep};
    uint32_t entry = 0;
    // Table data begins right behind the 12-byte head and the 16-byte directory entries: at 60 for
    // three tables, at 108 for six.
    uint32_t expectedOffset = 12 + 16 * c.tables;
    for (int k = 0; k < 6; ++k) {
      // "gdir", "head" and "maxp" are expected in both cases, the other three only when the font
      // was given them.
      const bool present = k == 2 || k == 3 || k == 4 || c.optional;
      if (!present) continue;
      // The entry index advances for tables that are present, so the directory has to be dense
      // even when names from the list are left out.
      const uint8_t* d = p + 12 + 16 * entry++;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 4), order[k]);
      EXPECT_EQ(XLBig32(d + 4), 0u) << "checksum";
      // "gdir" is an entry without data. Offset and length are both 0, and the running offset must
      // not move.
      if (k == 2) {
        EXPECT_EQ(XLBig32(d + 8), 0u);
        EXPECT_EQ(XLBig32(d + 12), 0u);
        continue;
      }
      const std::vector<uint8_t>& table = tables.at(indexes[k]);
      // The directory gives the padded length and not the true one: 10 bytes are entered as 12, 7
      // as 8, and 4 stays 4.
      const uint32_t raised = (static_cast<uint32_t>(table.size()) + 3) & ~3u;
      EXPECT_EQ(XLBig32(d + 8), expectedOffset) << order[k];
      EXPECT_EQ(XLBig32(d + 12), raised) << order[k];
      // This must stop the test on failure, because the comparisons below read through a raw
      // pointer into the segment.
      ASSERT_LE(expectedOffset + raised, gt->size());
      EXPECT_TRUE(std::equal(table.begin(), table.end(), p + expectedOffset)) << order[k];
      for (uint32_t z = static_cast<uint32_t>(table.size()); z < raised; ++z) {
        EXPECT_EQ(p[expectedOffset + z], 0) << order[k];
      }
      expectedOffset += raised;
    }
    // Nothing may follow the last padded table.
    EXPECT_EQ(gt->size(), expectedOffset);
    if (!c.optional) {
      // In the short directory "gdir" is entry 0 and "head" entry 1, so the offset field of "head"
      // lies at 12 + 16 + 8.
      EXPECT_EQ(XLBig32(p + 12 + 16 + 8), 60u) << "\"head\" after a three-entry directory";
    }
    // Charset 16: an empty "GC" segment; no vertical segments.
    ASSERT_NE(header.Segment("GC"), nullptr);
    EXPECT_EQ(*header.Segment("GC"), Bytes({0, 0, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(header.Segment("VE"), nullptr);
  }
}

// The booking is checked as one sum. S is 148 and M is 1,104, the header takes 148 + 26 + 1,104 +
// 1,674 = 2,952, and the three glyphs add 22 + 23 + 24 = 69, for 3,021 bytes in all.
TEST_F(GOcelinFontsTest, TrueTypeMemoryAndInitialGlyphs) {
  StartPage();
  ScriptedTrueTypeFont font(Description("Scripted", 32, 126));
  ASSERT_EQ(Draw(font, u"ab"), 0);
  GDownloadedFontBase* record = font.GetDownloadedFont();
  ASSERT_NE(record, nullptr);
  // Header: S + 8 + 12 ("GC") + 6, then M + 1,674, with S = 12 + 48 + 56
  // ("head") + 32 ("maxp") and M = (256 + 20) x 4; then glyph 0 and "a", "b".
  const uint32_t s = 12 + 48 + 56 + 32;
  const uint32_t m = (256 + 20) * 4;
  // Each character costs its outline and 10 head bytes. Glyph 0 is booked too, though the text
  // never names it.
  const uint32_t glyphBytes = (10 + 12) + (10 + 13) + (10 + 14);
  EXPECT_EQ(record->GetReservedBytes(), s + 8 + 12 + 6 + m + 1674 + glyphBytes);
  // Three characters went to the printer but two are counted, since glyph 0 takes no place in the
  // font's count.
  EXPECT_EQ(record->GetGlyphCount(), 2);
  // Character codes and outlines are tracked in one set of numbers: codes stay below 0x10000, and
  // an outline is entered as 0x10000 plus its glyph number. That is how a component can be found
  // present without having a code of its own.
  EXPECT_NE(record->IsCharDownloaded(0xFFFF), 0);
  EXPECT_NE(record->IsCharDownloaded(0x10000), 0) << "glyph 0's outline";
  const XLJob job = Finish();
  const auto fonts = ListXLSoftFonts(job);
  const auto& chars = fonts.at("0TTScripted").chars;
  ASSERT_EQ(chars.size(), 3u);
  // Class 1: format 1, class 1, size, left side bearing, advance, glyph.
  EXPECT_EQ(std::vector<uint8_t>(chars.at(0xFFFF)[0].begin(), chars.at(0xFFFF)[0].begin() + 10),
            Bytes({1, 1, 0, 12 + 8, 0, 0, 0x01, 0xF4, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(chars.at('b')[0].begin(), chars.at('b')[0].begin() + 10),
            Bytes({1, 1, 0, 14 + 8, 0, 2, 0x01, 0xF6, 0, 2}));
  EXPECT_TRUE(std::equal(font.glyphs.at(2).begin(), font.glyphs.at(2).end(),
                         chars.at('b')[0].begin() + 10));
}

// One string brings together the cases that decide what is sent: a shared glyph, nested
// components, a loop, a code without a glyph, failed metrics and an outline that is too long.
// Characters are tracked by code and components by glyph number, and the expected lists keep the
// two apart.
TEST_F(GOcelinFontsTest, GlyphsGoOncePerCodeAndComponentsOncePerGlyph) {
  StartPage();
  auto* font = new ScriptedTrueTypeFont(Description("Scripted", 32, 126));
  font->map['c'] = 1;                               // shares "a"'s glyph
  font->glyphs[10] = CompositeGlyph({1, 11, 12});   // "a"'s glyph and two more
  // Glyph 11 would send the walk round for ever if a glyph already sent were entered again.
  font->glyphs[11] = CompositeGlyph({11});          // names itself
  // The transform makes the component record longer. Its component 13 must still be found, one
  // level below glyph 10's own parts.
  font->glyphs[12] = CompositeGlyph({13}, 0x0080);  // 2 x 2 transform
  font->map['x'] = 10;
  font->map['y'] = 0;   // no glyph
  font->map['z'] = 14;  // no metrics: goes without outline
  font->metrics.erase(14);
  font->map['w'] = 15;  // outline too long for the 16-bit data size
  // With the 10 head bytes this comes to 65,536, one byte past the limit of 65,535.
  font->glyphs[15] = SimpleGlyph(65526, 3);
  const std::u16string text = u"acxaywz";
  std::vector<int16_t> advances(text.size(), 10);
  GTextStringGraphic command(font, 16, text.data(), advances.data(),
                             static_cast<uint16_t>(text.size()), GPoint16(1, 2), nullptr, nullptr);
  ASSERT_EQ(backEnd_.PlayTextString(&command), 0);
  EXPECT_EQ(font->GetDownloadedFont()->GetGlyphCount(), 6) << "a c x y w z; the second a is on";
  const XLJob job = Finish();
  const auto fonts = ListXLSoftFonts(job);
  const auto& chars = fonts.at("0TTScripted").chars;
  // In a class 1 character the glyph number stands in bytes 8 and 9.
  auto glyphOf = [](const std::vector<uint8_t>& data) { return XLBig16(&data[8]); };
  EXPECT_EQ(chars.count('y'), 0u) << "a code without a glyph is not sent";
  ASSERT_EQ(chars.at('a').size(), 1u);
  ASSERT_EQ(chars.at('c').size(), 1u) << "a new code gets its own character, outline included";
  EXPECT_EQ(glyphOf(chars.at('c')[0]), 1u);
  EXPECT_EQ(chars.at('c')[0].size(), chars.at('a')[0].size());
  // glyph 0, then the components 11, 12, 13 under 0xFFFF, each once; glyph 1
  // is on the printer already.
  std::vector<uint32_t> spare;
  for (const auto& data : chars.at(0xFFFF)) spare.push_back(glyphOf(data));
  // The order shows that glyph 0 goes with the header and that 13 follows the glyph that names it.
  // Glyph 1 is missing because "a" had already put it on the printer.
  EXPECT_EQ(spare, (std::vector<uint32_t>{0, 11, 12, 13}));
  EXPECT_EQ(chars.at('z')[0], Bytes({1, 1, 0, 8, 0, 0, 0, 0, 0, 14}))
      << "failed metrics: no outline, no metrics";
  EXPECT_EQ(chars.at('w')[0].size(), 10u) << "outline past 65,535 bytes left out";
}

// Both glyphs look valid at their start. The truncated one must still yield the component it holds
// completely, and the long chain must stop at the depth limit without failing the draw.
TEST_F(GOcelinFontsTest, DamagedCompositesStayInsideTheirBytesAndDepth) {
  StartPage();
  auto* font = new ScriptedTrueTypeFont(Description("Scripted", 32, 126));
  // A record that promises more components than its bytes hold.
  std::vector<uint8_t> truncated = CompositeGlyph({3, 4});
  // Cutting 6 bytes damages the last component record, while the first still announces that
  // another follows. Component 3 is therefore sent and 4 is not.
  truncated.resize(truncated.size() - 6);
  font->glyphs[5] = truncated;
  font->map['t'] = 5;
  // A chain of composites deeper than the walk goes.
  for (uint32_t glyph = 100; glyph < 120; ++glyph) {
    font->glyphs[glyph] = CompositeGlyph({static_cast<uint16_t>(glyph + 1)});
    font->metrics[glyph] = {1, 1};
  }
  font->map['d'] = 100;
  ASSERT_EQ(DrawOwned(font, u"td"), 0);
  const XLJob job = Finish();
  const auto fonts = ListXLSoftFonts(job);
  const auto& chars = fonts.at("0TTScripted").chars;
  std::vector<uint32_t> spare;
  for (const auto& data : chars.at(0xFFFF)) spare.push_back(XLBig16(&data[8]));
  std::vector<uint32_t> expected = {0, 3};
  // Glyph 100 travels under its own code "d", so the spare characters start at 101 and end
  // kMaxComponentDepth levels below it.
  for (uint32_t glyph = 101; glyph <= 100 + GOcelin::kMaxComponentDepth; ++glyph) {
    expected.push_back(glyph);
  }
  EXPECT_EQ(spare, expected);
}

TEST_F(GOcelinFontsTest, RandomGlyphBytesNeverLeadTheWalkOutOfBounds) {
  // Composite-looking glyphs of random lengths and flags naming random
  // glyphs (some of them missing), from a fixed seed; the sanitizers catch a
  // read past a glyph's bytes, the reader a malformed download.
  StartPage();
  // The output of mt19937 for a given seed is fixed by the C++ standard, so a failing run can be
  // repeated on another platform.
  std::mt19937 random(20261215);
  ScriptedTrueTypeFont font(Description("Random", 32, 126));
  for (uint32_t glyph = 1; glyph < 200; ++glyph) {
    std::vector<uint8_t> bytes(random() % 40);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    // The high bit makes the contour count at the start of the glyph negative, which marks it as
    // composite. About three quarters of the glyphs long enough get it for certain.
    if (bytes.size() >= 2 && random() % 4 != 0) bytes[0] |= 0x80;  // composite
    // The first component's glyph number sits at byte 12, behind the 10-byte glyph head and 2
    // bytes of flags. Planting small numbers from there on makes the walk find real glyphs often.
    // Values of 200 to 219 name glyphs that were not set up.
    for (size_t at = 12; at + 1 < bytes.size(); at += 1 + random() % 6) {
      bytes[at] = 0;
      bytes[at + 1] = static_cast<uint8_t>(random() % 220);
    }
    font.glyphs[glyph] = bytes;
    font.metrics[glyph] = {static_cast<uint16_t>(random()), static_cast<int16_t>(random())};
  }
  for (uint32_t code = 'a'; code <= 'z'; ++code) font.map[code] = 1 + random() % 199;
  ASSERT_EQ(Draw(font, u"abcdefghijklm"), 0);
  // A second draw with the same font makes the walk meet components that the first draw has
  // already sent.
  ASSERT_EQ(Draw(font, u"nopqrstuvwxyz"), 0);
  const XLJob job = Finish();
  const auto fonts = ListXLSoftFonts(job);
  for (const auto& [code, sent] : fonts.at("0TTRandom").chars) {
    for (const std::vector<uint8_t>& data : sent) {
      // The head must be complete before its size field is read on the next line.
      ASSERT_GE(data.size(), 10u);
      // The size field leaves out the two bytes before it, so adding 2 must give the record's full
      // length, whatever the outline contained.
      EXPECT_EQ(XLBig16(&data[2]) + 2, data.size()) << code;
    }
  }
}

// The font has room for 34 - 32 + 1 = 3 characters. "ab" takes two, and "cd" would make four, so
// the font is removed and started again. The drawn codes lie outside 32..34, because the span sets
// how many characters fit and not which codes may be used.
TEST_F(GOcelinFontsTest, AFullFontIsRemovedAndSentAgainForTheNewText) {
  StartPage();
  ScriptedTrueTypeFont font(Description("Small", 32, 34));  // NumChars 3
  ASSERT_EQ(Draw(font, u"ab"), 0);
  ASSERT_EQ(Draw(font, u"cd"), 0);
  // The count starts afresh with the second download, leaving "c" and "d".
  EXPECT_EQ(font.GetDownloadedFont()->GetGlyphCount(), 2);
  const XLJob job = Finish();
  std::string sequence;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kBeginFontHeader) sequence += "H ";
    if (op.code == xl::kRemoveFont) sequence += "R ";
    if (op.code == xl::kReadChar) {
      sequence += std::to_string(static_cast<int>(op.Number(xl::kCharCode))) + " ";
    }
    if (op.code == xl::kText) sequence += "T ";
  }
  // The first text must come before the removal, as it still needs the old font. Glyph 0 (65535)
  // is sent again because the new header starts with no characters, and the last R is the release
  // at document end.
  EXPECT_EQ(sequence, "H 65535 97 98 T R H 65535 99 100 T R ");
}

struct VerticalCase {
  const char* edge;
  int32_t vertical;
  bool verticalTables;
  // Class 2 needs both a vertical font and the "vhea" and "vmtx" tables; either one alone gives
  // class 1.
  uint8_t expectedClass;
};

class GOcelinVerticalFont : public OcelinTextTest,
                            public ::testing::WithParamInterface<VerticalCase> {};

INSTANTIATE_TEST_SUITE_P(Metrics, GOcelinVerticalFont,
                         ::testing::Values(VerticalCase{"vertical with vhea and vmtx", 1, true, 2},
                                           VerticalCase{"vertical without them", 1, false, 1},
                                           VerticalCase{"horizontal with them", 0, true, 1}));

// The character class depends on the tables, while the vertical header segments depend on the font
// being vertical. A vertical font without the tables thus has class 1 characters but still carries
// "VE" and "VR".
TEST_P(GOcelinVerticalFont, SendsClassTwoOnlyWithVerticalMetrics) {
  const VerticalCase& c = GetParam();
  {
    SCOPED_TRACE(c.edge);
    StartPage();
    // The leading "@" marks the vertical variant of a face, as on Windows. It does not reach the
    // printer's font name, which is "0TTTall" in all three cases.
    FontDescription description = Description(c.vertical ? "@Tall" : "Tall", 32, 126);
    auto* font = new ScriptedTrueTypeFont(description);
    if (c.verticalTables) {
      font->tables[T::kVhea] = Filled(36, 8);
      font->tables[T::kVmtx] = Filled(40, 9);
    }
    ASSERT_EQ(DrawOwned(font, u"b"), 0);
    const XLJob job = Finish();
    const auto fonts = ListXLSoftFonts(job);
    const auto& soft = fonts.at("0TTTall");
    const std::vector<uint8_t>& b = soft.chars.at('b').at(0);
    EXPECT_EQ(b[1], c.expectedClass);
    if (c.expectedClass == 2) {
      // Class 2 has one more 16-bit value, here 0xFFFE = -2, placed before the glyph number. The
      // glyph number thus moves to bytes 10 and 11, and the size field becomes the outline plus
      // 10.
      EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 12),
                Bytes({1, 2, 0, 14 + 10, 0, 2, 0x01, 0xF6, 0xFF, 0xFE, 0, 2}));
    }
    const XLFontHeader header = ReadXLFontHeader(soft.headers.at(0));
    ASSERT_EQ(header.error, "");
    if (c.vertical != 0) {
      // Charset 16: the four Unicode ranges, and the descender -200.
      ASSERT_NE(header.Segment("VE"), nullptr);
      EXPECT_EQ(header.Segment("VE")->size(), 18u);
      ASSERT_NE(header.Segment("VR"), nullptr);
      EXPECT_EQ(*header.Segment("VR"), Bytes({0, 0, 0xFF, 0x38}));
    }
  }
}

// The download is requested directly and no text is drawn, so whatever characters appear were sent
// with the header alone: glyph 0 and the galley character 0xFF65.
TEST_F(GOcelinFontsTest, MultiByteFontsCarryTheirGalleyAndItsGlyph) {
  StartPage();
  auto* font = new ScriptedTrueTypeFont(Description("Mincho", 32, 126, 17));
  font->map[0xFF65] = 9;
  GDownloadedFontBase* record = backEnd_.CreateDownloadedFont(font, 16, 16);
  ASSERT_NE(record, nullptr);
  // The galley glyph has a code of its own and is counted, unlike glyph 0.
  EXPECT_EQ(record->GetGlyphCount(), 1);
  // By now the header and the glyph have been taken from the font, so the job can be finished
  // without it.
  delete font;
  const XLJob job = Finish();
  const auto fonts = ListXLSoftFonts(job);
  const auto& soft = fonts.at("0TTMincho");
  const XLFontHeader header = ReadXLFontHeader(soft.headers.at(0));
  ASSERT_EQ(header.error, "");
  ASSERT_NE(header.Segment("GC"), nullptr);
  // After the format word come the default character 0xFFFF and the region count 3. Each region
  // then gives first code, last code and galley character: 0x0020..0x007D uses 0xFF65, 0x203E
  // stands for itself, and 0xFF61..0xFF9F uses 0xFF65. That makes 6 + 3 x 6 = 24 bytes.
  EXPECT_EQ(*header.Segment("GC"),
            Bytes({0,    0,    0xFF, 0xFF, 0,    3,    0x00, 0x20, 0x00, 0x7D, 0xFF, 0x65,
                   0x20, 0x3E, 0x20, 0x3E, 0xFF, 0x65, 0xFF, 0x61, 0xFF, 0x9F, 0xFF, 0x65}));
  EXPECT_EQ(header.symbolSet, 590);
  ASSERT_EQ(soft.chars.size(), 2u);
  EXPECT_EQ(XLBig16(&soft.chars.at(0xFFFF)[0][8]), 0u);
  EXPECT_EQ(XLBig16(&soft.chars.at(0xFF65)[0][8]), 9u);
}

struct BrokenCase {
  const char* edge;
  uint32_t missingTable;
  // False makes the font fail to report how many glyphs it has, while its required tables stay in
  // place.
  bool glyphCount;
};

class GOcelinBrokenFont : public OcelinTextTest,
                          public ::testing::WithParamInterface<BrokenCase> {};

INSTANTIATE_TEST_SUITE_P(Tables, GOcelinBrokenFont,
                         ::testing::Values(BrokenCase{"no hhea", T::kHhea, true},
                                           BrokenCase{"no hmtx", T::kHmtx, true},
                                           BrokenCase{"no glyph count", 0, false}));

// A font that cannot be described is skipped quietly: the draw still returns 0 and the job can be
// finished. The text is dropped along with the header, since a text operator without its font
// would print in whatever font was set before.
TEST_P(GOcelinBrokenFont, GetsNoHeaderAndPrintsNothing) {
  const BrokenCase& c = GetParam();
  {
    SCOPED_TRACE(c.edge);
    StartPage();
    auto* font = new ScriptedTrueTypeFont(Description("Broken", 32, 126));
    font->tables.erase(c.missingTable);
    font->hasGlyphCount = c.glyphCount;
    ASSERT_EQ(DrawOwned(font, u"ab"), 0);
    const XLJob job = Finish();
    // Checking SetFont and Text as well as the download operators makes sure that no part of the
    // sequence refers to a font that was never sent.
    for (uint8_t code : {xl::kBeginFontHeader, xl::kBeginChar, xl::kSetFont, xl::kText}) {
      EXPECT_TRUE(All(job, code).empty()) << xl_decoder::OperatorName(code);
    }
  }
}

}  // namespace
