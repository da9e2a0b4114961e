// TrueType font objects over real DejaVu fonts, with FreeType as the oracle
// for what the reader passes through; glyph preparation (which loads glyphs
// into the pooled reader's caches and keeps going past a failed glyph)
// against a reader whose platform glyph form follows a script.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/GTTFontPoolBase.h"
#include "fonts/GTTFont.h"
#include "fonts/GTTFontFile.h"
#include "fonts/GTTFontFileUser.h"
#include "fonts/GTTFontImp.h"
#include "foundation/GByteBuffer.h"
#include "foundation/GStreamWrappers.h"
#include "tests/core/fonts/FontHandleTestSupport.h"
#include "tests/core/fonts/TTFontBuilder.h"
#include "tests/support/ScopedEnvironment.h"

using namespace fonttest;

namespace {

// Both paths are fixed, so the tests that use them need these fonts installed there; without the
// file FreeTypeFace::face stays null and the first ASSERT ends the test.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

RWWString Wide(const char* text) { return RWWString(RWUtf8ToUtf16(text)); }

// The argument changes nothing but the face name: a non-zero value puts '@' before it, and that is
// what AVerticalFaceMapsToTheVerticalForms relies on. Height 42 and firstChar 32 are expected
// again by the realize test, so change them together with it.
FontDescription Description(int32_t vertical = 0) {
  FontDescription description;
  description.resolutionX = description.resolutionY = 600;
  description.height = 42;
  description.charsetCode = 16;
  description.firstChar = 32;
  description.lastChar = 0xFFFD;
  description.SetFaceName(vertical ? "@DejaVu Sans" : "DejaVu Sans");
  return description;
}

// The null member initializers run before the constructor body, so a failed library or face leaves
// a null pointer that the destructor can test. Callers must check face before using it. The face
// has to go before the library, because FT_Done_FreeType also discards the faces opened from it.
struct FreeTypeFace {
  explicit FreeTypeFace(const char* path) {
    if (FT_Init_FreeType(&library) == 0) FT_New_Face(library, path, 0, &face);
  }
  ~FreeTypeFace() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// log_ must stay declared before services_: the services take its address, and members are
// destroyed in reverse order, so the log outlives them. Readers are pooled by font id, which is
// why the tests use ids of their own and repeat one just where sharing is intended.
class GTTFontTest : public ::testing::Test {
 protected:
  ContextLog log_;
  ScopedFontServices services_{&log_};
};

TEST_F(GTTFontTest, PassesTheReaderThroughForItsFontId) {
  FreeTypeFace oracle(kSans);
  ASSERT_NE(oracle.face, nullptr);
  GTTFont font(0x7E000101, Description(), FontRequest(), nullptr, Wide(kSans));
  ASSERT_NE(font.GetImplementation(), nullptr);
  EXPECT_EQ(font.GetDownloadKinds(), 3);
  EXPECT_EQ(font.GetFontKind(), GFontBase::kTrueTypeFont);
  EXPECT_EQ(font.IsDownloadable(), 1);
  EXPECT_TRUE(font.IsKindOf(ClassId::GBitmapFont));
  EXPECT_TRUE(font.GetImplementation()->IsKindOf(ClassId::GBitmapFontImp));

  uint16_t count = 0;
  ASSERT_NE(font.GetGlyphCount(&count), 0);
  EXPECT_EQ(count, oracle.face->num_glyphs);
  int16_t box[4] = {};
  ASSERT_NE(font.GetFontBox(box), 0);
  EXPECT_EQ(box[0], oracle.face->bbox.xMin);
  EXPECT_EQ(box[1], oracle.face->bbox.yMin);
  EXPECT_EQ(box[2], oracle.face->bbox.xMax);
  EXPECT_EQ(box[3], oracle.face->bbox.yMax);
  // With a null buffer and a zero length FreeType loads nothing and writes the size of the table
  // to headLength.
  FT_ULong headLength = 0;
  ASSERT_EQ(FT_Load_Sfnt_Table(oracle.face, TTAG_head, 0, nullptr, &headLength), 0);
  EXPECT_EQ(font.GetTableLength(GTTFontFileImpBase::kHead), headLength);
  GByteBuffer* head = nullptr;
  EXPECT_EQ(font.GetTable(GTTFontFileImpBase::kHead, 1, &head), headLength);
  ASSERT_NE(head, nullptr);
  uint8_t magic[4] = {};
  // Three 4-byte fields come first in 'head', so bytes 12 to 15 are its magic number. The same
  // bytes are read on their own here and compared with the whole table fetched above, which this
  // test has to delete.
  EXPECT_EQ(font.ReadTableBytes(GTTFontFileImpBase::kHead, 12, 1, magic, 4), 4u);
  EXPECT_EQ(std::vector<uint8_t>(magic, magic + 4),
            std::vector<uint8_t>(head->GetData() + 12, head->GetData() + 16));
  delete head;

  ASSERT_EQ(FT_Select_Charmap(oracle.face, FT_ENCODING_UNICODE), 0);
  // A step of 7 samples 9363 codes of the 16-bit range. Codes without a glyph count as well:
  // FreeType answers 0 for them and the font must agree. ASSERT stops at the first mismatch
  // instead of printing thousands.
  for (uint32_t code = 0; code < 0x10000; code += 7) {
    ASSERT_EQ(font.CharToGlyph(code, 16), FT_Get_Char_Index(oracle.face, code)) << code;
  }
  // The std::u16string leaves out the literal's terminating null, which a loop over the bare array
  // would visit as a fifth code.
  for (const char16_t code : std::u16string(u"AWj\u0416")) {
    const uint32_t glyph = font.CharToGlyph(code, 16);
    // FT_LOAD_NO_SCALE keeps the metrics in font units, so no pixel size has to be set and they
    // compare directly with the unscaled values from the font.
    ASSERT_EQ(FT_Load_Glyph(oracle.face, glyph, FT_LOAD_NO_SCALE), 0);
    uint16_t advance = 0;
    int16_t bearing = 0;
    ASSERT_NE(font.GetHorizontalMetrics(glyph, &advance, &bearing), 0);
    EXPECT_EQ(advance, oracle.face->glyph->metrics.horiAdvance) << static_cast<int>(code);
    EXPECT_EQ(bearing, oracle.face->glyph->metrics.horiBearingX) << static_cast<int>(code);
    GByteBuffer* data = nullptr;
    EXPECT_GT(font.GetGlyphData(1, glyph, &data), 0u) << static_cast<int>(code);
    delete data;
  }
}

// The fonts live in an inner block so that their destructors have run before the pool is asked
// about the id. The reader pointer outlives that block but must not be used after it.
TEST_F(GTTFontTest, FontsOfOneFontIdShareOneReaderAndTheLastReleasesIt) {
  GTTFontFileImpBase* reader = nullptr;
  {
    GTTFont sans(0x7E000102, Description(), FontRequest(), nullptr, Wide(kSans));
    GTTFont again(0x7E000102, Description(), FontRequest(), nullptr, Wide(kSans));
    GTTFont serif(0x7E000103, Description(), FontRequest(), nullptr, Wide(kSerif));
    auto* first = static_cast<GTTFontImp*>(sans.GetImplementation());
    auto* second = static_cast<GTTFontImp*>(again.GetImplementation());
    auto* third = static_cast<GTTFontImp*>(serif.GetImplementation());
    ASSERT_NE(first->GetFontFile(), nullptr);
    reader = first->GetFontFile()->GetReader();
    EXPECT_EQ(second->GetFontFile()->GetReader(), reader);
    EXPECT_NE(third->GetFontFile()->GetReader(), reader);
    // Two, for 'sans' and 'again'; 'serif' has another font id and so another reader.
    EXPECT_EQ(reader->GetUseCount(), 2);
    EXPECT_TRUE(first->IsSame(*second));
  }
  // The empty file name gives the pool nothing to open, so a reader returned here could only be
  // one still held under the id.
  EXPECT_EQ(GTTFontPoolBase::Instance().FindOrCreateReader(0x7E000102, RWWString()), nullptr)
      << "the last font gave the reader back";

  // A file that cannot be opened still gives a usable font object, which reports itself as not
  // downloadable, with table length 0 and a failed realization.
  GTTFont missing(0x7E000104, Description(), FontRequest(), nullptr, Wide("/nonexistent.ttf"));
  EXPECT_EQ(missing.IsDownloadable(), 0);
  EXPECT_EQ(missing.GetTableLength(GTTFontFileImpBase::kHead), 0u);
  EXPECT_EQ(missing.RealizeAllGlyphs(2, 16), 0) << "nothing to realize without a file";
}

TEST_F(GTTFontTest, StoredImplementationFindsItsMarkedReaderAgain) {
  GTTFontImp font(0x7E000105, Description(), FontRequest(), Wide(kSans));
  ASSERT_NE(font.GetFontFile(), nullptr);
  font.MarkForSaving(0x4242);
  EXPECT_EQ(font.GetSaveMark(), 1);
  EXPECT_EQ(GTTFontPoolBase::Instance().Contains(0x7E000105), 1) << "the file is marked too";

  // The buffer has exactly the size the object announces, and the position check after writing
  // proves that the announcement and the bytes written agree.
  std::vector<uint8_t> bytes(font.recursiveStoreSize());
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
  *writer.GetStream() << static_cast<const RWCollectable*>(&font);
  ASSERT_EQ(writer.GetPosition(), bytes.size());
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  // Reading through the pointer creates the object, so the test owns it and must hand it to a
  // smart pointer before an ASSERT can return early.
  std::unique_ptr<GObjectBase> owned(restored);
  auto* typed = dynamic_cast<GTTFontImp*>(restored);
  ASSERT_NE(typed, nullptr);
  ASSERT_NE(typed->GetFontFile(), nullptr);
  EXPECT_EQ(typed->GetFontFile()->GetReader(), font.GetFontFile()->GetReader());
  EXPECT_TRUE(typed->IsSame(font));
  // The restored object is destroyed before the pool releases the id, while 'font' lives on to the
  // end of the test.
  owned.reset();
  GTTFontPoolBase::Instance().Release(0x7E000105);
}

// A font whose "GSUB" has one "vert" feature that moves glyph 8 (the glyph of
// 'A') to 108.
ttbuild::Bytes VerticalFont() {
  using namespace ttbuild;
  // Offsets are written by hand, so inserting a field means recomputing those after it. The header
  // takes 4 + 2 + 2 + 2 = 10 bytes, which puts the feature list at 10. Its one record ends after 2
  // + 4 + 2 = 8 bytes, hence the feature offset 8, and the 6-byte feature table ends at 10 + 8 + 6
  // = 24, where the lookup list begins.
  Bytes gsub;
  U32(gsub, 0x00010000);
  // Offset 0 means there is no script list, so the "vert" feature can be reached through the
  // feature list alone.
  U16(gsub, 0);   // script list
  U16(gsub, 10);  // feature list
  U16(gsub, 24);  // lookup list
  U16(gsub, 1);   // feature list: one record
  Tag(gsub, "vert");
  U16(gsub, 8);
  U16(gsub, 0);  // feature table: no parameters, one lookup (0)
  U16(gsub, 1);
  U16(gsub, 0);
  U16(gsub, 1);  // lookup list at 24: one lookup at offset 4
  U16(gsub, 4);
  U16(gsub, 1);  // lookup: single substitution, no flags, one subtable at 8
  U16(gsub, 0);
  U16(gsub, 1);
  U16(gsub, 8);
  U16(gsub, 1);  // subtable format 1: coverage at 6, delta 100
  U16(gsub, 6);
  U16(gsub, 100);
  U16(gsub, 1);  // coverage format 1: glyph 8
  U16(gsub, 1);
  U16(gsub, 8);
  // Format 4 adds its delta modulo 65536. 8 - 0x41 is -57, stored as 0xFFC7, and 0x41 + 0xFFC7 =
  // 0x10008, which leaves glyph 8.
  const Bytes cmap = Cmap({{3, 1, Format4({{0x41, 0x41, static_cast<uint16_t>(8 - 0x41)}})}});
  // There are no outline tables, so this font serves for mapping codes to glyphs and not for
  // loading them.
  return BuildFont({{"head", Head(0, 0, 1, 1, 0)},
                    {"maxp", Maxp(500)},
                    {"OS/2", Os2(0x20, 0x7E, 0)},
                    {"cmap", cmap},
                    {"GSUB", gsub}});
}

TEST_F(GTTFontTest, AVerticalFaceMapsToTheVerticalForms) {
  ScopedTemporaryDirectory directory;
  const std::string path = (directory.Path() / "vertical.ttf").string();
  {
    // The inner block closes the stream, and so flushes it, before the fonts open the path.
    const ttbuild::Bytes bytes = VerticalFont();
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // Both fonts have the same id and file, so the '@' in the face name is the sole difference
  // between them. 'A' maps to 8 in both; the vertical one then applies the delta, 8 + 100 = 108.
  GTTFont horizontal(0x7E000107, Description(0), FontRequest(), nullptr, Wide(path.c_str()));
  GTTFont vertical(0x7E000107, Description(1), FontRequest(), nullptr, Wide(path.c_str()));
  EXPECT_EQ(vertical.IsVertical(), 1);
  EXPECT_EQ(horizontal.CharToGlyph(0x41, 16), 8u);
  EXPECT_EQ(vertical.CharToGlyph(0x41, 16), 108u);
}

// A reader whose platform glyph form is built for every code but one, and
// which logs what it is asked.
struct BuildCall {
  // Holds the glyph argument of BuildPlatformGlyph.
  uint32_t first;
  uint32_t code;
  int32_t charset;
  // -1 when the call came without a font description.
  int16_t height;
};

// Both globals are shared by the BuildingReader objects and reset in the fixture's constructor. 0
// stands for "no failure", which works because the codes requested in these tests start at 32.
uint32_t gFailingCode = 0;
std::vector<BuildCall> gBuilds;

class BuildingReader : public GTTFontFileUser {
 public:
  BuildingReader(uint32_t fontId, std::vector<uint8_t> bytes)
      : GTTFontFileUser(fontId, std::move(bytes), "building") {}
  int32_t BuildPlatformGlyph(void*, int32_t, uint32_t glyph, uint32_t code, GByteBuffer** buffer,
                             int32_t, int32_t charset, const void* fontRequest) override {
    // The cast from void is unchecked: the caller has to pass a FontDescription or null. The
    // height test below confirms that the description arrives.
    const auto* description = static_cast<const FontDescription*>(fontRequest);
    // Logged before the failure check, so failed attempts are counted too.
    gBuilds.push_back(
        {glyph, code, charset, description != nullptr ? description->height : int16_t{-1}});
    if (code == gFailingCode) return 0;
    *buffer = new GByteBuffer(new uint8_t[2]{1, 2}, 2, 1);
    return 1;
  }
};

// A pool whose readers are BuildingReaders over the named file.
class BuildingPool : public GTTFontPoolBase {
 public:
  // An id already in the map wins and the file name is then ignored. An unreadable or empty file
  // gives no bytes, so null is returned and nothing is stored, and a later call tries the file
  // again.
  GTTFontFileImpBase* FindOrCreateReader(uint32_t fontId, const RWWString& fileName) override {
    LockPool();
    GTTFontFileImpBase* reader = nullptr;
    const auto found = readers_.find(fontId);
    if (found != readers_.end()) {
      reader = found->second;
    } else {
      std::ifstream file(RWUtf16ToUtf8(fileName.str()), std::ios::binary);
      // The extra parentheses around the first iterator are needed: without them the line would
      // declare a function.
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
      if (!bytes.empty()) reader = readers_[fontId] = new BuildingReader(fontId, bytes);
    }
    UnlockPool();
    return reader;
  }
  // The entry is erased first, while the reader can still be asked for its id. Left in the map, it
  // would be handed out again by the next lookup.
  void RemoveKey(GTTFontFileImpBase* reader) override {
    readers_.erase(reader->GetFontId());
    GTTFontPoolBase::RemoveKey(reader);
  }

 private:
  std::map<uint32_t, GTTFontFileImpBase*> readers_;
};

// The base fixture is built first and destroyed last, so the pool comes and goes while the font
// services exist. Installing it here puts it in place before a test body creates a font, and those
// local fonts are gone before DestroyInstance runs.
class GTTFontRealizeTest : public GTTFontTest {
 protected:
  GTTFontRealizeTest() {
    GTTFontPoolBase::Install(new BuildingPool);
    gBuilds.clear();
    gFailingCode = 0;
  }
  ~GTTFontRealizeTest() override { GTTFontPoolBase::DestroyInstance(); }
};

TEST_F(GTTFontRealizeTest, TextGlyphsAreLoadedPastAFailureWhichTheResultReports) {
  GTTFont font(0x7E000106, Description(), FontRequest(), nullptr, Wide(kSans));
  auto* implementation = static_cast<GTTFontImp*>(font.GetImplementation());
  gFailingCode = 'x';
  const std::u16string codes = u"AxB";
  EXPECT_EQ(font.RealizeTextGlyphs(UnicodeText(codes), 1), 1) << "bitmap glyphs are not asked for";
  EXPECT_TRUE(gBuilds.empty());
  EXPECT_EQ(font.RealizeTextGlyphs(UnicodeText(codes), 2), 0);
  ASSERT_EQ(gBuilds.size(), 3u);
  const std::u16string expected = u"AxB";
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t glyph = implementation->CharToGlyph(expected[i], 16);
    EXPECT_EQ(gBuilds[i].code, expected[i]);
    EXPECT_EQ(gBuilds[i].first, glyph) << "word A (16) selects glyph indices";
    EXPECT_EQ(gBuilds[i].charset, FontRequest::kDefaultWordA);
    EXPECT_EQ(gBuilds[i].height, 42) << "the description goes with the request";
    GByteBuffer* data = nullptr;
    // This holds for 'x' as well: its platform form failed, yet its glyph data was loaded into the
    // reader.
    EXPECT_GT(implementation->GetFontFile()->GetReader()->GetCachedGlyphData(glyph, &data), 0u);
    delete data;
  }

  gBuilds.clear();
  gFailingCode = 0;
  EXPECT_EQ(font.RealizeAllGlyphs(1, 16), 1) << "bitmap glyphs only: nothing tried";
  EXPECT_TRUE(gBuilds.empty());
  EXPECT_EQ(font.RealizeAllGlyphs(2, 16), 1);
  // 224 is 256 - 32, the number of codes from firstChar to 255, even though lastChar is 0xFFFD.
  // 'A' and 'B' were built above and are requested again.
  EXPECT_EQ(gBuilds.size(), 224u);
  gBuilds.clear();
  // Code 200 lies inside the range, so stopping there in ascending order would leave 200 - 32 + 1
  // = 169 calls instead of 224.
  gFailingCode = 200;
  EXPECT_EQ(font.RealizeAllGlyphs(2, 16), 0);
  EXPECT_EQ(gBuilds.size(), 224u) << "every code is tried";
}

}  // namespace
