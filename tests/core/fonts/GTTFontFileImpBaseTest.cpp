/*
 * Checks the TrueType reader against two kinds of reference: FreeType's answers for installed
 * DejaVu fonts, and small fonts assembled in memory whose bytes are known. The fonts are opened as
 * GTTFontFileUser objects and queried by table, glyph, metric and header value. Queries change the
 * reader, since they fill its caches and can raise its revision, so the order of calls within a
 * test is part of what is tested. Buffers come back through a raw out pointer that the caller must
 * delete, hence the Buffer wrappers. The later tests cover saving and restoring, then feed in
 * damaged cache streams and font files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GTTFontFileUser.h"
#include "fonts/GTTTableCache.h"
#include "foundation/GByteBuffer.h"
#include "rw/RWvstream.h"
#include "tests/core/fonts/TTFontBuilder.h"

using namespace ttbuild;

namespace {

using Reader = std::unique_ptr<GTTFontFileUser>;
using Buffer = std::unique_ptr<GByteBuffer>;

// Widens the path one char at a time, which is correct for ASCII names only. A failed open is
// recorded as a test failure with the reader's message and still returns null, so callers assert
// on the result before using it.
Reader OpenDejaVu(const std::string& name) {
  RWCString error;
  const std::string path = std::string(kDejaVuDir) + name;
  Reader reader(
      GTTFontFileUser::Open(RWWString(std::u16string(path.begin(), path.end())), 7, &error));
  EXPECT_NE(reader, nullptr) << error.data();
  return reader;
}

// Ten zero bytes are just a glyph header: a contour count of 0 and four box values. The count is
// not negative, so the glyph is not a composite.
Bytes SimpleGlyph() { return Bytes(10, 0); }

// A composite glyph of the components (byte arguments, no scale).
Bytes CompositeGlyph(const std::vector<uint16_t>& components) {
  Bytes b;
  // A contour count of -1 marks the glyph as composite; the resize below fills the rest of the
  // 10-byte header with an empty box.
  U16(b, 0xFFFF);
  b.resize(10, 0);
  for (size_t i = 0; i < components.size(); ++i) {
    // 0x0020 says that another component follows, so the last one must have it clear. With bit 0
    // clear the two arguments take one byte each, which makes a component 6 bytes: {0, 3} gives 10
    // + 2 * 6 = 22 bytes.
    U16(b, i + 1 < components.size() ? 0x0020 : 0);
    U16(b, components[i]);
    U16(b, 0);
  }
  return b;
}

// A font whose glyphs are the given records, located in either format, with
// three long horizontal metrics (advances 100, 200, 300; bearings 11, 22,
// 33) and bearings 44, 55, ... for the rest.
Bytes GlyphFont(uint16_t locaFormat, const std::vector<Bytes>& glyphs) {
  Bytes loca;
  Bytes glyf;
  // The short format stores half the offset, so records must have an even length: an odd offset
  // would be rounded down and shift the glyph's start.
  auto addOffset = [&](uint32_t at) { locaFormat ? U32(loca, at) : U16(loca, at / 2); };
  for (const Bytes& g : glyphs) {
    addOffset(static_cast<uint32_t>(glyf.size()));
    glyf.insert(glyf.end(), g.begin(), g.end());
  }
  // The closing offset makes one more entry than there are glyphs. A glyph's length is the next
  // offset minus its own, so the last glyph needs it.
  addOffset(static_cast<uint32_t>(glyf.size()));
  const uint16_t count = static_cast<uint16_t>(glyphs.size());
  Bytes hmtx;
  // Three long entries are written even for fonts of one or two glyphs, because "hhea" below
  // states a count of 3 regardless.
  for (uint16_t i = 0; i < 3; ++i) {
    U16(hmtx, 100 * (i + 1));
    U16(hmtx, 11 * (i + 1));
  }
  for (uint16_t i = 3; i < count; ++i) U16(hmtx, 11 * (i + 1));
  return BuildFont({{"head", Head(-5, -6, 700, 800, locaFormat)},
                    {"maxp", Maxp(count)},
                    {"hhea", Hhea(3)},
                    {"hmtx", hmtx},
                    {"loca", loca},
                    {"glyf", glyf},
                    {"OS/2", Os2(0x20, 0x7E, -123)}});
}

}  // namespace

// Header values of real fonts against FreeType's reading of the same files.
TEST(GTTFontFileImpBaseTest, DejaVuHeaderValuesAndAdvancesMatchFreeType) {
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuSerif-Bold.ttf",
                           "DejaVuSansCondensed-Oblique.ttf"}) {
    SCOPED_TRACE(name);
    Reader reader = OpenDejaVu(name);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->IsValid()) << reader->GetError().data();
    FreeTypeFace face(std::string(kDejaVuDir) + name);
    ASSERT_NE(face.get(), nullptr);
    // These pointers belong to the face and stay valid only while it is open. FreeType returns
    // null for a table the font lacks, which the assertion below catches.
    const auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HEAD));
    const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
    const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HHEA));
    ASSERT_TRUE(head && os2 && hhea);

    uint16_t glyphs = 0;
    ASSERT_EQ(reader->GetGlyphCount(nullptr, &glyphs), 1);
    EXPECT_EQ(glyphs, face.get()->num_glyphs);
    int16_t box[4];
    // The result equals the size in bytes of the four 16-bit values, unlike the 1 that the getters
    // of a single value return.
    ASSERT_EQ(reader->GetFontBox(nullptr, box), 8);
    EXPECT_EQ(box[0], head->xMin);
    EXPECT_EQ(box[1], head->yMin);
    EXPECT_EQ(box[2], head->xMax);
    EXPECT_EQ(box[3], head->yMax);
    EXPECT_EQ(reader->GetIndexToLocationFormat(nullptr), head->Index_To_Loc_Format);
    int16_t descender = 0;
    ASSERT_EQ(reader->GetTypoDescender(nullptr, &descender), 1);
    EXPECT_EQ(descender, os2->sTypoDescender);
    EXPECT_EQ(reader->HasDownloadTables(nullptr), 1);

    // Every glyph, those past the long metrics included (when the font has any).
    for (uint32_t g = 0; g < glyphs; ++g) {
      uint16_t advance = 0;
      int16_t bearing = 0;
      ASSERT_EQ(reader->GetHorizontalMetrics(nullptr, g, &advance, &bearing), 1) << g;
      // With FT_LOAD_NO_SCALE the advance is in font units, so it compares directly with the
      // "hmtx" value.
      FT_Fixed expected = 0;
      ASSERT_EQ(FT_Get_Advance(face.get(), g, FT_LOAD_NO_SCALE, &expected), 0);
      ASSERT_EQ(advance, expected) << "glyph " << g;
    }
  }
}

// Composite glyphs: the reader sees a composite exactly where FreeType does,
// with the same number of components, and loads every glyph of the font.
TEST(GTTFontFileImpBaseTest, DejaVuGlyphsLoadAndCompositesMatchFreeType) {
  Reader reader = OpenDejaVu("DejaVuSans.ttf");
  ASSERT_NE(reader, nullptr);
  FreeTypeFace face(std::string(kDejaVuDir) + "DejaVuSans.ttf");
  uint32_t composites = 0;
  for (uint32_t g = 0; g < static_cast<uint32_t>(face.get()->num_glyphs); ++g) {
    ASSERT_EQ(reader->LoadGlyph(nullptr, g, 0, 0, 16, nullptr, 0), 1) << g;
    // FT_LOAD_NO_RECURSE keeps a composite as a list of subglyphs. Without it FreeType would merge
    // the components into one outline, and neither the format nor the component count could be
    // compared.
    ASSERT_EQ(FT_Load_Glyph(face.get(), g, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE), 0);
    GByteBuffer* raw = nullptr;
    reader->GetCachedGlyphData(g, &raw);
    Buffer data(raw);
    ASSERT_NE(data, nullptr);
    // The top bit of the first byte is the sign of the big-endian contour count. Glyphs without an
    // outline have no bytes at all, so the length is tested first.
    const bool composite = data->GetLength() >= 2 && (data->GetData()[0] & 0x80);
    ASSERT_EQ(composite, face.get()->glyph->format == FT_GLYPH_FORMAT_COMPOSITE) << g;
    if (!composite) continue;
    ++composites;
    uint32_t components = 0;
    // Walks the component records that follow the 10-byte header. Each takes 4 bytes for flags and
    // glyph index, 4 or 2 for the arguments, and 8, 4, 2 or 0 for the scale. Flags of 0x0021, for
    // example, advance by 4 + 4 + 0 = 8 bytes and continue.
    for (uint32_t at = 10;; ++components) {
      const uint16_t flags =
          static_cast<uint16_t>(data->GetData()[at] << 8 | data->GetData()[at + 1]);
      at += 4 + ((flags & 1) ? 4 : 2) +
            ((flags & 0x80)   ? 8
             : (flags & 0x40) ? 4
             : (flags & 8)    ? 2
                              : 0);
      // The break skips the loop's own increment, so the last component is counted here. Two
      // components give 1 from the loop and 2 from this branch.
      if (!(flags & 0x20)) {
        ++components;
        break;
      }
    }
    EXPECT_EQ(components, face.get()->glyph->num_subglyphs) << g;
  }
  // Guards against an empty comparison: if no glyph were seen as composite, the component check
  // above would not have run.
  EXPECT_GT(composites, 100u);
  // "glyf" of this font is far above the cache threshold; "loca" below it.
  EXPECT_GE(reader->GetTableLength(nullptr, GTTFontFileImpBase::kGlyf), 250000u);
  EXPECT_EQ(reader->IsTableCached(GTTFontFileImpBase::kGlyf), 0);
  EXPECT_EQ(reader->IsTableCached(GTTFontFileImpBase::kLoca), 1);
}

TEST(GTTFontFileImpBaseTest, BothLocationFormatsGiveTheSameGlyphs) {
  // The lengths are 10, 0, 22 and 12, so the glyphs start at 0, 10, 10 and 32 and the data ends at
  // 44. The short format stores these as 0, 5, 5, 16 and 22. The equal pair is the empty glyph.
  const std::vector<Bytes> glyphs = {SimpleGlyph(), Bytes{}, CompositeGlyph({0, 3}),
                                     Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  for (uint16_t format : {0, 1}) {
    SCOPED_TRACE(format);
    GTTFontFileUser reader(1, GlyphFont(format, glyphs), "synthetic");
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetIndexToLocationFormat(nullptr), format);
    uint32_t offset = 0;
    for (uint32_t g = 0; g < glyphs.size(); ++g) {
      GByteBuffer* raw = nullptr;
      EXPECT_EQ(reader.GetGlyphData(nullptr, 1, g, &raw), glyphs[g].size());
      Buffer data(raw);
      ASSERT_NE(data, nullptr) << "equal offsets still give an (empty) buffer";
      EXPECT_EQ(Bytes(data->GetData(), data->GetData() + data->GetLength()), glyphs[g]);
      // The offset is expected in bytes for both formats, so the halved short entries must have
      // been doubled again.
      EXPECT_EQ(reader.GetGlyphOffset(nullptr, g), offset);
      offset += static_cast<uint32_t>(glyphs[g].size());
    }
    GByteBuffer* raw = nullptr;
    // Index 4 still finds the closing offset as its start, but there is no fifth entry to end it.
    EXPECT_EQ(reader.GetGlyphData(nullptr, 1, 4, &raw), 0u) << "no loca entry past the end";
    EXPECT_EQ(raw, nullptr);
  }
}

TEST(GTTFontFileImpBaseTest, MetricsPastTheLongEntriesUseTheLastAdvance) {
  // Three long entries of 4 bytes and three bearings of 2 make an 18-byte "hmtx". The bearing of
  // glyph 5 is at 12 + 2 * (5 - 3) = 16, the last that fits; that of glyph 6 would start at 18,
  // the end of the table.
  GTTFontFileUser reader(1, GlyphFont(0, std::vector<Bytes>(6, SimpleGlyph())), "synthetic");
  struct Case {
    uint32_t glyph;
    int32_t ok;
    uint16_t advance;
    int16_t bearing;
  } cases[] = {
      {0, 1, 100, 11}, {2, 1, 300, 33},
      {3, 1, 300, 44}, {5, 1, 300, 66},  // advance at offset 8, bearing at offset 16
      {6, 0, 0, 0},                      // bearing past the end of "hmtx"
  };
  for (const Case& c : cases) {
    uint16_t advance = 0;
    int16_t bearing = 0;
    EXPECT_EQ(reader.GetHorizontalMetrics(nullptr, c.glyph, &advance, &bearing), c.ok) << c.glyph;
    if (!c.ok) continue;
    EXPECT_EQ(advance, c.advance) << c.glyph;
    EXPECT_EQ(bearing, c.bearing) << c.glyph;
  }
  // No vertical tables: no vertical metrics.
  uint16_t advance = 0;
  int16_t bearing = 0;
  EXPECT_EQ(reader.GetVerticalMetrics(nullptr, 0, &advance, &bearing), 0);

  // A metric count of 0 gives no metrics rather than a read before the table.
  GTTFontFileUser empty(1, BuildFont({{"hhea", Hhea(0)}, {"hmtx", Bytes(8, 1)}}), "zero");
  EXPECT_EQ(empty.GetHorizontalMetrics(nullptr, 1, &advance, &bearing), 0);
}

TEST(GTTFontFileImpBaseTest, CompositesNeedEveryComponentAndStopAtCyclesAndDepth) {
  // The checks below use the positions in this list as glyph indexes, so a new entry must go after
  // the existing five.
  std::vector<Bytes> glyphs = {SimpleGlyph(), CompositeGlyph({0, 0}),
                               CompositeGlyph({0, 999}),  // component past the glyph count
                               CompositeGlyph({3}),       // refers to itself
                               CompositeGlyph({0, 1})};
  // A chain 5 -> 6 -> ... deeper than the reader follows.
  const uint16_t first = static_cast<uint16_t>(glyphs.size());
  // Each link names the glyph after it, and the last one names the simple glyph added after the
  // loop. All components therefore exist and none repeats, which leaves the depth as the only
  // reason for the chain to fail.
  for (int i = 0; i < GTTFontFileImpBase::kMaxCompositeDepth + 2; ++i) {
    glyphs.push_back(CompositeGlyph({static_cast<uint16_t>(first + i + 1)}));
  }
  glyphs.push_back(SimpleGlyph());
  // A composite whose component record is cut short.
  Bytes cut = CompositeGlyph({0});
  // Leaves the header and the component's flags, but cuts off its glyph index and arguments.
  cut.resize(12);
  glyphs.push_back(cut);
  GTTFontFileUser reader(1, GlyphFont(1, glyphs), "composites");
  // Glyph 1 names glyph 0 twice, and glyph 4 reaches it both directly and through glyph 1. Using a
  // glyph again is allowed; only a glyph that contains itself, such as glyph 3, is a cycle.
  EXPECT_EQ(reader.LoadGlyph(nullptr, 1, 0, 0, 16, nullptr, 0), 1);
  EXPECT_EQ(reader.LoadGlyph(nullptr, 4, 0, 0, 16, nullptr, 0), 1);
  EXPECT_EQ(reader.LoadGlyph(nullptr, 2, 0, 0, 16, nullptr, 0), 0);
  EXPECT_EQ(reader.LoadGlyph(nullptr, 3, 0, 0, 16, nullptr, 0), 0);
  EXPECT_EQ(reader.LoadGlyph(nullptr, first, 0, 0, 16, nullptr, 0), 0);
  EXPECT_EQ(
      reader.LoadGlyph(nullptr, static_cast<uint32_t>(glyphs.size() - 1), 0, 0, 16, nullptr, 0), 0);
  // User mode builds no platform glyph, so asking for one fails.
  EXPECT_EQ(reader.LoadGlyph(nullptr, 0, 0, 1, 16, nullptr, 0), 0);
}

TEST(GTTFontFileImpBaseTest, TablesBelowTheThresholdAreCachedOnce) {
  // The two sizes sit on either side of the cache limit: 249999 bytes is still cached, 250000 is
  // not. The different fill bytes show which table a read came from.
  Bytes below(249999, 0x5A);
  Bytes at(250000, 0xA5);
  GTTFontFileUser reader(1, BuildFont({{"cvt ", below}, {"fpgm", at}}), "sizes");
  uint8_t out[4];
  // The range ending exactly at the end of the table, and one byte further.
  EXPECT_EQ(reader.ReadTableBytes(nullptr, GTTFontFileImpBase::kCvt, 249995, 1, out, 4), 4u);
  EXPECT_EQ(reader.ReadTableBytes(nullptr, GTTFontFileImpBase::kCvt, 249996, 1, out, 4), 0u);
  EXPECT_EQ(reader.ReadTableBytes(nullptr, GTTFontFileImpBase::kFpgm, 249996, 1, out, 4), 4u);
  EXPECT_EQ(reader.ReadTableBytes(nullptr, GTTFontFileImpBase::kFpgm, 249997, 1, out, 4), 0u);
  EXPECT_EQ(reader.IsTableCached(GTTFontFileImpBase::kCvt), 1);
  EXPECT_EQ(reader.IsTableCached(GTTFontFileImpBase::kFpgm), 0);

  // Taken after both tables have been read once, so the small one is already in the cache and its
  // next read adds nothing to the count.
  const uint32_t reads = reader.GetRawReadCount();
  EXPECT_EQ(reader.ReadTableBytes(nullptr, GTTFontFileImpBase::kCvt, 0, 1, out, 4), 4u);
  EXPECT_EQ(reader.ReadTableBytes(nullptr, GTTFontFileImpBase::kFpgm, 0, 1, out, 4), 4u);
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(reader.GetRawReadCount(), reads + 1) << "only the large table goes to the file";

  // A missing table is cached as empty.
  const uint32_t revision = reader.GetRevision();
  EXPECT_EQ(reader.ReadTableBytes(nullptr, GTTFontFileImpBase::kGsub, 0, 1, out, 2), 0u);
  EXPECT_EQ(reader.IsTableCached(GTTFontFileImpBase::kGsub), 1);
  EXPECT_EQ(reader.GetTableLength(nullptr, GTTFontFileImpBase::kGsub), 0u);
  // Three calls touched the missing table, but only the first stored it, so the revision rose
  // once.
  EXPECT_EQ(reader.GetRevision(), revision + 1);

  // A whole large table comes back owned and uncached; a small one borrowed.
  GByteBuffer* raw = nullptr;
  EXPECT_EQ(reader.GetTable(nullptr, GTTFontFileImpBase::kFpgm, 1, &raw), 250000u);
  Buffer large(raw);
  EXPECT_EQ(large->IsOwner(), 1);
  // The pointer can be reused because the Buffer above already owns the first result. This second
  // buffer only refers to the cached bytes; it is declared after the reader and so is destroyed
  // before it.
  EXPECT_EQ(reader.GetTable(nullptr, GTTFontFileImpBase::kCvt, 1, &raw), 249999u);
  Buffer small(raw);
  EXPECT_EQ(small->IsOwner(), 0);
}

TEST(GTTFontFileImpBaseTest, HeaderValuesRaiseTheRevisionOnFirstReadOnly) {
  GTTFontFileUser reader(1, GlyphFont(0, {SimpleGlyph()}), "revision");
  uint16_t count = 0;
  int16_t descender = 0;
  uint32_t revision = reader.GetRevision();
  ASSERT_EQ(reader.GetGlyphCount(nullptr, &count), 1);
  EXPECT_EQ(reader.GetRevision(), ++revision);
  ASSERT_EQ(reader.GetGlyphCount(nullptr, &count), 1);
  ASSERT_EQ(reader.GetTypoDescender(nullptr, &descender), 1);
  EXPECT_EQ(descender, -123);
  // One step covers two calls: the repeated glyph count must have added nothing and the first
  // descender read exactly one.
  EXPECT_EQ(reader.GetRevision(), ++revision);
  reader.GetIndexToLocationFormat(nullptr);
  EXPECT_EQ(reader.GetRevision(), revision) << "the location format does not count";
}

// The delta 2 - 0xA5 wraps to 0xFF5D in 16 bits, and 0xA5 + 0xFF5D wraps back to glyph 2. That
// glyph has 4 bytes where the others have 10, so its length identifies it in the cache.
TEST(GTTFontFileImpBaseTest, PreloadCachesTheSetAndTheShiftJisYenGlyph) {
  // Shift-JIS subtable mapping 0xA5 to glyph 2.
  const Bytes cmap = Cmap({{3, 2, Format4({{0xA5, 0xA5, static_cast<uint16_t>(2 - 0xA5)}})}});
  Bytes font = GlyphFont(0, {SimpleGlyph(), SimpleGlyph(), Bytes{1, 2, 3, 4}});
  auto tables = std::vector<std::pair<std::string, Bytes>>{};
  GTTFontFileUser base(1, font, "preload");
  // GlyphFont has no "cmap", so its font is taken apart through a reader and rebuilt with that
  // table added.
  for (uint32_t i = 0; i < GTTFontFileImpBase::kTableCount; ++i) {
    GByteBuffer* raw = nullptr;
    base.GetTable(nullptr, i, 0, &raw);
    Buffer table(raw);
    if (table) {
      // The tag's bytes in memory are its four characters in order, so they can be copied as a
      // string without swapping.
      const uint32_t tag = GTTFontFileImpBase::TagOf(i);
      tables.push_back({std::string(reinterpret_cast<const char*>(&tag), 4),
                        Bytes(table->GetData(), table->GetData() + table->GetLength())});
    }
  }
  tables.push_back({"cmap", cmap});
  GTTFontFileUser reader(1, BuildFont(tables), "preload");
  EXPECT_EQ(reader.PreloadTables(nullptr, 17), 1);
  EXPECT_EQ(reader.IsPreloaded(), 1);
  // Fourteen tables are expected in the cache although only eight were given content: a table the
  // font lacks counts as cached once it is known to be empty.
  for (uint32_t index : {0u, 4u, 5u, 6u, 7u, 9u, 1u, 13u, 16u, 17u, 18u, 19u, 22u, 23u}) {
    EXPECT_EQ(reader.IsTableCached(index), 1) << index;
  }
  GByteBuffer* raw = nullptr;
  EXPECT_EQ(reader.GetCachedGlyphData(2, &raw), 4u);
  delete raw;
  EXPECT_EQ(reader.GetCachedGlyphData(0, &raw), 10u);
  delete raw;
}

TEST(GTTFontFileImpBaseTest, SavedReaderRestoresEqualAndAbsorbMovesCaches) {
  GTTFontFileUser reader(42, GlyphFont(1, {SimpleGlyph(), SimpleGlyph()}), "saved");
  uint16_t value = 0;
  int16_t bearing = 0;
  // These calls give the reader a cached table, a header value and a location format, so that the
  // saved state has something to lose.
  ASSERT_EQ(reader.GetHorizontalMetrics(nullptr, 1, &value, &bearing), 1);
  ASSERT_EQ(reader.GetGlyphCount(nullptr, &value), 1);
  reader.GetIndexToLocationFormat(nullptr);

  std::stringstream bytes;
  {
    RWvostream out(bytes);
    reader.saveGuts(out);
    ASSERT_TRUE(out.good());
  }
  // The announced size must equal what saveGuts writes, so a field added to one has to be added to
  // the other.
  EXPECT_EQ(bytes.str().size(), reader.binaryStoreSize());
  // Starts with another font ID and no font bytes, so whatever matches after the restore must have
  // come from the stream.
  GTTFontFileUser restored(0, {}, "empty");
  RWvistream in(bytes);
  restored.restoreGuts(in);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(restored.GetFontId(), 42u);
  EXPECT_EQ(restored.GetRevision(), reader.GetRevision());
  EXPECT_EQ(restored.IsTableCached(GTTFontFileImpBase::kHmtx), 1);
  EXPECT_EQ(restored.GetIndexToLocationFormat(nullptr), 1);
  EXPECT_EQ(restored.IsSame(reader), 1);
  GTTFontFileUser uncached(42, {}, "x");

  uncached.Absorb(restored);
  EXPECT_EQ(uncached.IsTableCached(GTTFontFileImpBase::kHmtx), 1);
  // The cached table has left the source, so Absorb moves it instead of copying it.
  EXPECT_EQ(restored.IsTableCached(GTTFontFileImpBase::kHmtx), 0);
  EXPECT_EQ(uncached.GetGlyphCount(nullptr, &value), 1);
  EXPECT_EQ(value, 2);
  GByteBuffer* raw = nullptr;
  reader.GetGlyphData(nullptr, 1, 0, &raw);
  delete raw;
  EXPECT_EQ(restored.IsSame(reader), 0) << "the original now caches a glyph";
}

TEST(GTTFontFileImpBaseTest, TableCacheRestoreBoundsCountsAndLengths) {
  GTTTableCache cache;
  cache.Store(GTTFontFileImpBase::kCmap, Bytes{1, 2, 3});
  std::stringstream good;
  {
    RWvostream out(good);
    cache.saveGuts(out);
  }
  const std::string saved = good.str();
  // Counts back from the end of the stream: 11 bytes for the one present entry (flag, length,
  // three data bytes), 25 flags of 4 bytes for the absent ones, 4 for the count and 1 more, 116 in
  // all. A change to the saved layout moves this position and those in the cases below.
  const size_t countAt = saved.size() - (4 + 4 + 3) - 25 * 4 - 4 - 1;
  struct Case {
    const char* edge;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"entry count 27", countAt, 27},
      {"present flag 2", countAt + 5, 2},
      {"length past the input", countAt + 5 + 4 + 2, 0x7F},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so a failure can only come from its own byte.
    std::string damaged = saved;
    damaged[c.at] = static_cast<char>(c.value);
    std::stringstream in(damaged);
    RWvistream stream(in);
    GTTTableCache restored;
    restored.restoreGuts(stream);
    EXPECT_FALSE(stream.good()) << c.edge;
    EXPECT_EQ(restored.IsPresent(GTTFontFileImpBase::kCmap), 0) << c.edge;
  }
  // The undamaged bytes must restore, which shows that the cases above fail because of the changed
  // byte.
  std::stringstream in(saved);
  RWvistream stream(in);
  GTTTableCache restored;
  restored.restoreGuts(stream);
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(restored.IsSame(cache), 1);
}

TEST(GTTFontFileImpBaseTest, DamagedDirectoriesAreRejectedWithAMessage) {
  const Bytes font = GlyphFont(0, {SimpleGlyph()});
  // The font header takes 12 bytes and each directory record 16. Eleven bytes miss the header by
  // one, while 40 bytes end inside the second record, which runs from 28 to 44.
  struct Case {
    const char* edge;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"shorter than the header", Bytes(font.begin(), font.begin() + 11), "too short"},
      {"directory past the end", Bytes(font.begin(), font.begin() + 40), "table directory"},
      {"table past the end", Bytes(font.begin(), font.end() - 4), "runs past the end"},
  };
  for (const Case& c : cases) {
    GTTFontFileUser reader(1, c.bytes, "bad.ttf");
    EXPECT_EQ(reader.IsValid(), 0) << c.edge;
    EXPECT_NE(std::string(reader.GetError().data()).find(c.message), std::string::npos)
        << c.edge << ": " << reader.GetError().data();
    // A rejected reader can still be called; it reports its tables as empty.
    EXPECT_EQ(reader.GetTableLength(nullptr, GTTFontFileImpBase::kHead), 0u) << c.edge;
  }
}

// Random damage from a fixed seed inside the tables the reader interprets:
// every operation must fail cleanly (the sanitizers catch any bad read).
TEST(GTTFontFileImpBaseTest, DamagedDejaVuNeverReadsOutOfBounds) {
  const Bytes original = ReadWholeFile<Bytes>(std::string(kDejaVuDir) + "DejaVuSansMono.ttf");
  ASSERT_GT(original.size(), 1000u);
  GTTFontFileUser pristine(1, original, "mono");
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // offset, length of interpreted tables
  for (const char* tag : {"head", "maxp", "hhea", "hmtx", "loca", "cmap", "OS/2", "GSUB", "glyf"}) {
    // Reads the directory by hand: the table count is at byte 4, and the 16-byte records start at
    // byte 12 with the tag first, the offset at 8 and the length at 12.
    for (uint32_t i = 0; i < (uint32_t{original[4]} << 8 | original[5]); ++i) {
      const uint8_t* r = original.data() + 12 + 16 * i;
      if (std::memcmp(r, tag, 4) != 0) continue;
      const uint32_t offset = r[8] << 24 | r[9] << 16 | r[10] << 8 | r[11];
      const uint32_t length = r[12] << 24 | r[13] << 16 | r[14] << 8 | r[15];
      // Limits the damage to the first 4096 bytes of a table, so that in a large one such as
      // "glyf" the few changed bytes fall close together.
      ranges.push_back({offset, std::min<uint32_t>(length, 4096)});
    }
  }
  // Nine tags are looked up and one may be absent. This also keeps the modulo by ranges.size()
  // below from dividing by zero.
  ASSERT_GE(ranges.size(), 8u);
  // The standard fixes this generator's output for a given seed, and the plain modulo below adds
  // nothing that depends on the library, so a failing round can be repeated.
  std::mt19937 random(20261214);
  for (int round = 0; round < 120; ++round) {
    Bytes bytes = original;
    // 20 of the 120 rounds cut the file at a random length, possibly to nothing; the other 100
    // overwrite up to 24 bytes of one table.
    if (round % 6 == 0) {
      bytes.resize(random() % original.size());
    } else {
      const auto [offset, length] = ranges[random() % ranges.size()];
      for (int i = 0; i < 24; ++i)
        bytes[offset + random() % length] = static_cast<uint8_t>(random());
    }
    GTTFontFileUser reader(1, std::move(bytes), "damaged");
    uint16_t count = 0;
    int16_t value = 0;
    int16_t box[4];
    // The results are ignored from here on, because a damaged font may still be readable and give
    // plausible values.
    reader.GetGlyphCount(nullptr, &count);
    reader.GetFontBox(nullptr, box);
    reader.GetTypoDescender(nullptr, &value);
    // The step is odd, so code & 1 alternates and both values of that argument are exercised
    // across the range.
    for (uint32_t code = 0; code < 0x3000; code += 37) {
      reader.CharToGlyph(nullptr, code & 1, code, 16);
    }
    for (uint32_t g = 0; g < 400; g += 3) {
      uint16_t advance = 0;
      // The factor carries the metric lookups up to glyph 2793, well beyond the glyphs loaded
      // below, which end at 399.
      reader.GetHorizontalMetrics(nullptr, g * 7, &advance, &value);
      reader.LoadGlyph(nullptr, g, 0, 0, 16, nullptr, 0);
    }
    reader.PreloadTables(nullptr, 17);
  }
}
