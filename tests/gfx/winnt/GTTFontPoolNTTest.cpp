/*
 * Checks how the font pool shares TrueType readers between fonts, and how a reader gets tables,
 * glyph data, line metrics and outlines. The font files are assembled in memory by Face, NameTable
 * and Collection, then damaged byte by byte where a test needs it. Table lookups take those bytes
 * directly, GTTFontFileNTTest passes them as views through a resolver, and the engine tests wrap
 * them in DDI font objects. The resolver and the pool instance are process-wide state, so their
 * fixtures reset them after each test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ddi/DdiFont.h"
#include "ddi/DdiPath.h"
#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "fonts/FontDescription.h"
#include "fonts/GTTFontFile.h"
#include "foundation/GByteBuffer.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "winnt/GOSFactoryNT.h"
#include "winnt/GTTFontFileNT.h"
#include "winnt/GTTFontPoolNT.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The high byte goes first because sfnt data are big-endian. Bits above the low 16 are dropped:
// 0x12345 is stored as 23 45.
void Put16(Bytes* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value >> 8));
  out->push_back(static_cast<uint8_t>(value));
}
void Put32(Bytes* out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}
// Overwrites bytes that must already exist, so callers size the vector first. It fills in offsets
// and lengths that are known only later.
void Set32(Bytes* out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The tag needs at least four characters, since AppendFace copies exactly four bytes of it.
struct Table {
  std::string tag;
  Bytes bytes;
};

// One face: the offset table and directory at `base`, the tables after it,
// the records' offsets counted from the start of the file. Appended to `out`.
void AppendFace(Bytes* out, const std::vector<Table>& tables) {
  const size_t base = out->size();
  Put32(out, 0x00010000);
  Put16(out, static_cast<uint32_t>(tables.size()));
  // The three binary search fields stay zero, so a lookup that relied on them would fail on these
  // fonts.
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  const size_t directory = out->size();
  // The whole directory is reserved before any table is appended; the vector's size is then the
  // next table's offset. With three tables in an empty file the first one lands at 12 + 48 = 60.
  out->resize(directory + 16 * tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    const size_t record = directory + 16 * i;
    std::memcpy(out->data() + record, tables[i].tag.data(), 4);
    // The checksum at record + 4 stays zero, and tables follow one another without padding, so a
    // table may start at an odd offset.
    Set32(out, record + 8, static_cast<uint32_t>(out->size()));
    Set32(out, record + 12, static_cast<uint32_t>(tables[i].bytes.size()));
    out->insert(out->end(), tables[i].bytes.begin(), tables[i].bytes.end());
  }
  static_cast<void>(base);
}

Bytes Face(const std::vector<Table>& tables) {
  Bytes file;
  AppendFace(&file, tables);
  return file;
}

// A name table with one full name (3, 1, 0x409, 4) of `name`; `storage`
// overrides the string storage offset when nonzero.
Bytes NameTable(const std::u16string& name, uint32_t storage = 0) {
  Bytes table;
  Put16(&table, 0);
  Put16(&table, 1);
  // 18 is the 6-byte header plus one 12-byte record. Since 0 selects this default, a storage
  // offset of 0 itself cannot be asked for.
  Put16(&table, storage != 0 ? storage : 18);
  // The last two values are the string's length in bytes, not units, and its offset within the
  // storage: "Beta" gives 8 and 0.
  for (uint32_t value : {3u, 1u, 0x409u, 4u, static_cast<uint32_t>(name.size() * 2), 0u})
    Put16(&table, value);
  for (char16_t unit : name) Put16(&table, unit);
  return table;
}

// A collection of faces, each with a name table of the given name.
Bytes Collection(const std::vector<Bytes>& nameTables) {
  Bytes file{'t', 't', 'c', 'f'};
  Put32(&file, 0x00010000);
  Put32(&file, static_cast<uint32_t>(nameTables.size()));
  const size_t offsets = file.size();
  // Space for the offsets is taken before the faces are appended, so each face's start is the file
  // size at that moment. With two faces the first starts at 12 + 2 * 4 = 20.
  file.resize(offsets + 4 * nameTables.size());
  for (size_t i = 0; i < nameTables.size(); ++i) {
    Set32(&file, offsets + 4 * i, static_cast<uint32_t>(file.size()));
    AppendFace(&file, {{"name", nameTables[i]}});
  }
  return file;
}

uint32_t Size(const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); }

TEST(FindTable, AnswersTheLastRecordOfTheTagInsideTheFile) {
  // The fill bytes identify the tables. The offsets are 60 for the first "head", 114 for "cmap"
  // and 124 for the second "head", whose fill byte 3 is the one expected below.
  const Bytes file = Face({{"head", Bytes(54, 1)}, {"cmap", Bytes(10, 2)}, {"head", Bytes(20, 3)}});
  uint32_t length = 99;
  const int64_t head = FindTable(file.data(), Size(file), 0, SfntTag("head"), &length);
  ASSERT_NE(head, kSfntTableMissing);
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(file[head], 3);
  EXPECT_EQ(FindTable(file.data(), Size(file), 0, SfntTag("cmap"), &length), 12 + 48 + 54);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(FindTable(file.data(), Size(file), 0, SfntTag("glyf"), &length), kSfntTableMissing);
  // A missing table also clears the length, so the 10 left by the previous call does not survive.
  EXPECT_EQ(length, 0u);
}

TEST(FindTable, NothingOutsideTheFileIsRead) {
  const Bytes good = Face({{"head", Bytes(54, 1)}, {"loca", Bytes(8, 2)}});
  struct Case {
    const char* name;
    Bytes file;
    uint32_t faceOffset;
  };
  Bytes beyond = good;
  // The second directory record starts at 12 + 16 and its offset field is 8 bytes in. The file has
  // 106 bytes, so the table would run from 102 to 110.
  Set32(&beyond, 12 + 16 + 8, Size(good) - 4);  // 'loca' runs 4 bytes past the end
  Bytes huge = good;
  // 'loca' starts at 98, and 98 + 0xFFFFFFF0 wraps to 82, which a 32-bit check would accept as
  // inside the file.
  Set32(&huge, 12 + 16 + 12, 0xFFFFFFF0u);  // 'loca' length wraps a 32-bit sum
  Bytes manyTables = good;
  // This is the high byte of the table count, turning 0x0002 into 0x1002. A directory of that size
  // needs 65568 bytes.
  manyTables[4] = 0x10;  // 4098 records claimed
  const Case cases[] = {
      {"table past the end", beyond, 0},
      {"table length wraps", huge, 0},
      {"directory past the end", manyTables, 0},
      {"face offset past the end", good, Size(good)},
      {"offset table cut short", Bytes(good.begin(), good.begin() + 8), 0},
  };
  // The undamaged file does hold a 'loca', so each miss comes from the damage and not from an
  // absent tag.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t length = 7;
    EXPECT_EQ(FindTable(c.file.data(), Size(c.file), c.faceOffset, SfntTag("loca"), &length),
              kSfntTableMissing);
    EXPECT_EQ(length, 0u);
  }
}

TEST(FindCollectionFace, FindsTheFaceByItsFullName) {
  const Bytes single = Face({{"name", NameTable(u"Alpha")}});
  uint32_t offset = 5;
  EXPECT_EQ(FindCollectionFace(single.data(), Size(single), u"Alpha", &offset), 1);
  // A plain font file has its single face at offset 0; the 5 set above shows that the value is
  // really written.
  EXPECT_EQ(offset, 0u);

  const Bytes file = Collection({NameTable(u"Alpha"), NameTable(u"Beta Bold")});
  EXPECT_EQ(FindCollectionFace(file.data(), Size(file), u"Beta Bold", &offset), 1);
  uint32_t length = 0;
  const int64_t name = FindTable(file.data(), Size(file), offset, SfntTag("name"), &length);
  ASSERT_NE(name, kSfntTableMissing);
  // The string begins 18 bytes into the name table. Its units are big-endian, so the letter is in
  // the second byte of the first unit.
  EXPECT_EQ(file[name + 18 + 1], 'B');
  EXPECT_EQ(FindCollectionFace(file.data(), Size(file), u"Alpha", &offset), 1);
  EXPECT_EQ(offset, 20u);  // after the header and two face offsets

  // Names must match unit for unit and in length; no match leaves offset 0,
  // so the first face's tables are read.
  for (const char16_t* other : {u"Beta", u"Beta Bolder", u"beta bold", u""}) {
    EXPECT_EQ(FindCollectionFace(file.data(), Size(file), other, &offset), 0);
    EXPECT_EQ(offset, 0u);
  }
}

TEST(FindCollectionFace, DamagedFacesAreSkipped) {
  struct Case {
    const char* name;
    Bytes table;
  };
  Bytes wrongFormat = NameTable(u"Beta");
  // Byte 1 is the low byte of the format and byte 3, changed below, the low byte of the record
  // count.
  wrongFormat[1] = 1;
  Bytes noRecords = NameTable(u"Beta");
  noRecords[3] = 0;
  Bytes stringPastTable = NameTable(u"Beta");
  // The record starts at 6, and its last two bytes hold the string offset. The table has only 18 +
  // 8 = 26 bytes, so 200 lies well outside.
  stringPastTable[6 + 11] = 200;  // the string's offset
  // The two storage cases sit on either side of the valid place: 12 falls inside the record, which
  // ends at 18, and 400 is beyond the 26-byte table.
  const Case cases[] = {
      {"format 1", wrongFormat},
      {"no records", noRecords},
      {"storage inside the records", NameTable(u"Beta", 12)},
      {"storage past the table", NameTable(u"Beta", 400)},
      {"string past the table", stringPastTable},
      {"table shorter than its header", Bytes{0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both faces are meant to carry the same name, so the result alone does not tell which one
    // matched; the offset does.
    const Bytes file = Collection({c.table, NameTable(u"Beta")});
    uint32_t offset = 0;
    ASSERT_EQ(FindCollectionFace(file.data(), Size(file), u"Beta", &offset), 1);
    EXPECT_GT(offset, 20u);  // the damaged first face is passed over
  }
  // A face count far past the file's end reads only the offsets inside it.
  Bytes file = Collection({NameTable(u"Alpha")});
  // The face count is at byte 8. Multiplied by 4 bytes per offset, 0x40000000 wraps to 0 in 32
  // bits, so a size check made that way would let it through. The name sought is absent, which
  // keeps the search from stopping at the real face.
  Set32(&file, 8, 0x40000000u);
  uint32_t offset = 0;
  EXPECT_EQ(FindCollectionFace(file.data(), Size(file), u"Beta", &offset), 0);
}

// --- The pool ----------------------------------------------------------------

class GTTFontPoolNTTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CreateTTFontPoolNT hands back an existing pool, so one left by an earlier test would bring
    // its keys into the counts.
    GTTFontPoolBase::DestroyInstance();
    pool_ = dynamic_cast<GTTFontPoolNT*>(CreateTTFontPoolNT());
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override { GTTFontPoolBase::DestroyInstance(); }

  // As a member it is constructed before SetUp creates the pool and destroyed after TearDown
  // removes it, so the services outlast the pool.
  kernelservices::ScopedKernelServices services_;
  // Borrowed: DestroyInstance deletes the pool, not the fixture.
  GTTFontPoolNT* pool_ = nullptr;
};

TEST_F(GTTFontPoolNTTest, CreatedOnceAndInstalled) {
  EXPECT_EQ(&GTTFontPoolBase::Instance(), pool_);
  EXPECT_EQ(CreateTTFontPoolNT(), pool_);
}

TEST_F(GTTFontPoolNTTest, FacesShareAReaderByFamilyItalicAndWeight) {
  const GTTFaceIdentityNT regular{u"Serif", 0, 400};
  // Each lookup returns a handle of its own that the caller deletes, even when the reader behind
  // it is shared.
  std::unique_ptr<GTTFontFile> small(pool_->GetFontFile(regular));
  std::unique_ptr<GTTFontFile> large(pool_->GetFontFile(regular));
  std::unique_ptr<GTTFontFile> bold(pool_->GetFontFile({u"Serif", 0, 700}));
  std::unique_ptr<GTTFontFile> italic(pool_->GetFontFile({u"Serif", 1, 400}));
  std::unique_ptr<GTTFontFile> other(pool_->GetFontFile({u"Serif Sans", 0, 400}));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->GetReader(), large->GetReader());
  EXPECT_NE(small->GetReader(), bold->GetReader());
  EXPECT_NE(small->GetReader(), italic->GetReader());
  EXPECT_NE(small->GetReader(), other->GetReader());
  EXPECT_NE(dynamic_cast<GTTFontFileNT*>(small->GetReader()), nullptr);
  EXPECT_NE(small->GetReader()->GetFontId(), bold->GetReader()->GetFontId());
  // Five handles but four keys, because small and large share one.
  EXPECT_EQ(pool_->GetKeyCount(), 4u);

  // The key goes with the reader's last handle.
  bold.reset();
  EXPECT_EQ(pool_->GetKeyCount(), 3u);
  small.reset();
  EXPECT_EQ(pool_->GetKeyCount(), 3u);
  large.reset();
  // What remains are the keys of italic and other, whose handles are still held.
  EXPECT_EQ(pool_->GetKeyCount(), 2u);
}

// The first lock the services hand out (the pool's) fails as told: every
// acquisition, or the release that would give it up entirely.
class GFailingPoolLock : public GLockBase {
 public:
  explicit GFailingPoolLock(bool failAcquire) : failAcquire_(failAcquire) {}
  int32_t Acquire() override {
    if (failAcquire_) return 1;
    ++depth_;
    return 0;
  }
  // Nested releases succeed: after two acquisitions the first release brings the depth to 1 and
  // answers 0, the second brings it to 0 and fails.
  int32_t Release() override { return --depth_ == 0 ? kReleaseFailed : 0; }

 private:
  bool failAcquire_;
  int depth_ = 0;
};

class GFailingPoolLockServices : public GOSFactoryNT {
 public:
  explicit GFailingPoolLockServices(bool failAcquire) : failAcquire_(failAcquire) {}
  GLockBase* CreateLock() override {
    // Only the first lock is rigged, so this depends on the pool asking for its lock before
    // anything else does. Later locks work normally.
    if (handedOut_++ == 0) return new GFailingPoolLock(failAcquire_);
    return GOSFactoryNT::CreateLock();
  }

 private:
  bool failAcquire_;
  int handedOut_ = 0;
};

void LookUpWithFailingPoolLock(bool failAcquire) {
  // The factory must be in place before the pool is constructed on the next line, or the pool
  // would not get the rigged lock. This replaces process-wide state, which is why it runs only
  // inside a death test's child process.
  SetOSFactory(new GFailingPoolLockServices(failAcquire));
  GTTFontPoolNT pool;
  delete pool.GetFontFile(GTTFaceIdentityNT{u"Serif", 0, 400});
}

TEST(GTTFontPoolNT, LockFailuresOfTheLookupAreFatal) {
  // The "threadsafe" style runs the test binary anew for the child, so it does not inherit the
  // state of earlier tests. The flag is global, hence the saved value put back at the end.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The error id tells the two failures apart: 301 for the acquisition, 302 for the release.
  // Parentheses and brackets are escaped because the expected text is a regular expression.
  EXPECT_EXIT(LookUpWithFailingPoolLock(true), ::testing::ExitedWithCode(kFatalExitStatus),
              "\\(Error id = 301\\) \\[ttflplnt:227\\]");
  EXPECT_EXIT(LookUpWithFailingPoolLock(false), ::testing::ExitedWithCode(kFatalExitStatus),
              "\\(Error id = 302\\) \\[ttflplnt:259\\]");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(GFontFileKeyNT, EqualNeedsTheSameReaderAndFace) {
  GTTFontFileNT reader(3);
  GTTFontFileNT another(4);
  const GFontFileKeyNT key(&reader, {u"Serif", 0, 400});
  // The comparisons below change one part at a time: the reader, the weight by 1, and the family
  // to a mere prefix of the name.
  EXPECT_TRUE(key.IsEqual(GFontFileKeyNT(&reader, {u"Serif", 0, 400})));
  EXPECT_FALSE(key.IsEqual(GFontFileKeyNT(&another, {u"Serif", 0, 400})));
  EXPECT_FALSE(key.IsEqual(GFontFileKeyNT(&reader, {u"Serif", 0, 401})));
  EXPECT_FALSE(key.IsEqual(GFontFileKeyNT(&reader, {u"Seri", 0, 400})));
  // The key takes its id from the reader it was made with.
  EXPECT_EQ(key.GetId(), 3);
}

// --- The reader over a view ----------------------------------------------------

// The views the test's fonts stand for; the resolver takes the font pointer
// as one of them.
bool ResolveTestView(void* font, GTTFaceViewNT* view) {
  *view = *static_cast<const GTTFaceViewNT*>(font);
  // Success is reported for whatever pointer comes in, which must be a GTTFaceViewNT. The test
  // that passes a null font therefore depends on the reader not resolving it.
  return true;
}

class GTTFontFileNTTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resolver is static and applies to every reader, so TearDown sets it back to null;
    // otherwise later tests would have their engine fonts taken for views.
    GTTFontFileNT::SetViewResolver(&ResolveTestView);
    Bytes head(54, 0);
    // Byte 51 is the low byte of the 'loca' format field, where 0 means 16-bit offsets stored
    // halved.
    head[51] = 0;  // short 'loca' offsets
    Bytes loca;
    // Glyph n spans entries n and n + 1: glyph 0 has 8 bytes, glyph 1 none, glyph 2 has 4, and
    // glyph 3 claims 12 to 400 of a 12-byte table. Glyph 4 has no end entry.
    for (uint32_t offset : {0u, 8u, 8u, 12u, 400u}) Put16(&loca, offset / 2);
    Bytes glyf(12);
    // Each byte encodes its position, 0xA0 to 0xAB, so a value read back shows where it came from.
    for (size_t i = 0; i < glyf.size(); ++i) glyf[i] = static_cast<uint8_t>(0xA0 + i);
    file_ = Face({{"head", head}, {"loca", loca}, {"glyf", glyf}});
    // The view and glyf_ point into file_, which must not be changed or resized after this.
    view_ = GTTFaceViewNT{file_.data(), Size(file_), 0};
    glyf_ = file_.data() + FindTable(file_.data(), Size(file_), 0, SfntTag("glyf"), nullptr);
  }
  void TearDown() override { GTTFontFileNT::SetViewResolver(nullptr); }

  void* Font() { return &view_; }

  Bytes file_;
  GTTFaceViewNT view_;
  const uint8_t* glyf_ = nullptr;
  GTTFontFileNT reader_{1};
};

// A face without "glyf" whose long "loca" gives glyph 0 the length a
// missing table answers (0xFFFFFFFF) reads nothing, as any missing glyph.
TEST_F(GTTFontFileNTTest, AGlyphOfAFaceWithoutGlyfReadsNothing) {
  Bytes head(54, 0);
  head[51] = 1;  // long 'loca' offsets
  Bytes loca;
  for (uint32_t offset : {0u, 0xFFFFFFFFu}) Put32(&loca, offset);
  Bytes file = Face({{"head", head}, {"loca", loca}});
  GTTFaceViewNT view{file.data(), Size(file), 0};
  GTTFontFileNT reader(2);
  GByteBuffer* buffer = nullptr;
  EXPECT_EQ(reader.GetGlyphData(&view, 0, 0, &buffer), 0u);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(GTTFontFileNTTest, GlyphDataBorrowsTheView) {
  GByteBuffer* buffer = nullptr;
  // The second argument asks for the data to be cached, the third is the glyph index. Caching
  // glyph 0 here is what makes the last call of this test work.
  ASSERT_EQ(reader_.GetGlyphData(Font(), 1, 0, &buffer), 8u);
  std::unique_ptr<GByteBuffer> data(buffer);
  // Equal addresses prove that nothing was copied. The buffer is not the owner, so deleting it
  // leaves the font bytes alone, but they must outlive it.
  EXPECT_EQ(data->GetData(), glyf_);
  EXPECT_EQ(data->IsOwner(), 0);
  EXPECT_EQ(reader_.GetLocaFormat(), 0);

  // Glyph 1 is empty: length 0 and an empty buffer.
  ASSERT_EQ(reader_.GetGlyphData(Font(), 0, 1, &buffer), 0u);
  // Length 0 is not enough to recognize a failure: an empty glyph comes with a buffer, an
  // unreadable one with null.
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetLength(), 0u);
  delete buffer;
  ASSERT_EQ(reader_.GetGlyphData(Font(), 0, 2, &buffer), 4u);
  // The stored entries 4 and 6 are doubled to 8 and 12.
  EXPECT_EQ(buffer->GetData(), glyf_ + 8);
  delete buffer;

  // Glyph 3 ends past 'glyf', glyph 4 past 'loca': nothing is read.
  EXPECT_EQ(reader_.GetGlyphData(Font(), 0, 3, &buffer), 0u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(reader_.GetGlyphData(Font(), 0, 4, &buffer), 0u);
  EXPECT_EQ(buffer, nullptr);

  // Glyph 0 was cached: it comes back without the view.
  ASSERT_EQ(reader_.GetGlyphData(nullptr, 0, 0, &buffer), 8u);
  EXPECT_EQ(buffer->GetData()[0], 0xA0);
  delete buffer;
}

TEST_F(GTTFontFileNTTest, GlyphDataOfAGlyphWhoseOutlineAloneIsCached) {
  // The cache answers an empty copy of the missing 'glyf' part; the data come
  // from the view and the outline stays cached beside them.
  uint8_t outlineBytes[] = {1, 2, 3};
  const GByteBuffer outline(outlineBytes, 3, 0);
  // Passing null for the data caches the outline alone, so the glyph has an entry but no 'glyf'
  // bytes in it.
  reader_.CacheGlyph(0, nullptr, &outline);
  GByteBuffer* buffer = nullptr;
  ASSERT_EQ(reader_.GetGlyphData(Font(), 1, 0, &buffer), 8u);
  std::unique_ptr<GByteBuffer> data(buffer);
  EXPECT_EQ(data->GetData(), glyf_);
  GByteBuffer* cached = nullptr;
  // The call above also cached the glyph data; the three outline bytes must have survived that.
  EXPECT_EQ(reader_.GetCachedGlyphAuxData(0, &cached), 3u);
  delete cached;
  // An unreadable glyph answers no buffer at all.
  reader_.CacheGlyph(4, nullptr, &outline);
  EXPECT_EQ(reader_.GetGlyphData(Font(), 0, 4, &buffer), 0u);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(GTTFontFileNTTest, TableReadsStayInsideTheTable) {
  uint8_t bytes[16] = {};
  const uint32_t glyf = SfntTag("glyf");
  EXPECT_EQ(reader_.CopyTableBytes(Font(), glyf, 0, nullptr, 0), 12u);  // the length
  EXPECT_EQ(reader_.CopyTableBytes(Font(), glyf, 4, bytes, 8), 8u);
  EXPECT_EQ(bytes[0], 0xA4);
  // 5 + 8 is 13, one byte past the end. The copy is refused as a whole instead of being cut to 7
  // bytes.
  EXPECT_EQ(reader_.CopyTableBytes(Font(), glyf, 5, bytes, 8), 0u);
  EXPECT_EQ(reader_.CopyTableBytes(Font(), glyf, 0xFFFFFFF0u, bytes, 0x20), 0u);
  // A missing table gets its own answer here, whereas GetRawTableLength below reports 0 for the
  // same tag.
  EXPECT_EQ(reader_.CopyTableBytes(Font(), SfntTag("cmap"), 0, bytes, 4), GTTFontFileNT::kMissing);
  EXPECT_EQ(reader_.CopyTableBytes(Font(), 0, 0, bytes, 4), 4u);  // the face itself
  // Tag 0 reads from the start of the face, whose version is 00 01 00 00.
  EXPECT_EQ(bytes[1], 0x01);

  const uint8_t* pointer = nullptr;
  // Mapping differs from copying: a request that is too long is shortened to the end of the table,
  // here 12 - 10 = 2.
  EXPECT_EQ(reader_.MapTableBytes(Font(), glyf, 10, &pointer, 8), 2u);  // what is left
  EXPECT_EQ(pointer, glyf_ + 10);
  EXPECT_EQ(reader_.MapTableBytes(Font(), glyf, 12, &pointer, 1), 0u);
  EXPECT_EQ(pointer, nullptr);
  // A requested length of 0 means everything up to the end: 12 - 2 = 10.
  EXPECT_EQ(reader_.MapTableBytes(Font(), glyf, 2, &pointer, 0), 10u);

  // Like a copy, this is all or nothing: 8 + 4 just fits into 12 bytes, 9 + 4 does not.
  EXPECT_EQ(reader_.ReadTablePart(Font(), glyf, 8, bytes, 4), 4u);
  EXPECT_EQ(reader_.ReadTablePart(Font(), glyf, 9, bytes, 4), 0u);
  EXPECT_EQ(reader_.GetRawTableLength(Font(), SfntTag("cmap")), 0u);
  EXPECT_EQ(reader_.GetRawTableLength(Font(), SfntTag("head")), 54u);

  GByteBuffer* whole = nullptr;
  ASSERT_EQ(reader_.ReadWholeTable(Font(), glyf, &whole, 12), 12u);
  EXPECT_EQ(whole->GetData(), glyf_);
  EXPECT_EQ(whole->IsOwner(), 0);
  delete whole;
  // A length beyond the table is refused and the pointer is cleared, so the one just deleted does
  // not linger.
  EXPECT_EQ(reader_.ReadWholeTable(Font(), glyf, &whole, 13), 0u);
  EXPECT_EQ(whole, nullptr);
  EXPECT_EQ(reader_.CanCacheTables(), 0);
}

TEST(GTTFontFileNT, IsRegisteredAndStoresItsVersion) {
  GTTFontFileNT reader(5);
  EXPECT_EQ(reader.isA(), 862);
  EXPECT_TRUE(reader.IsKindOf(860));
  EXPECT_TRUE(reader.IsKindOf(751));
  // Rogue Wave recreates stored objects from their class id, so the factory has to know this one.
  EXPECT_TRUE(rwIsInFactory(862));
  GTTFontFileNT base(5);
  // The qualified call skips virtual dispatch and measures only the base class part; the reader
  // adds 4 bytes for its version.
  EXPECT_EQ(reader.binaryStoreSize(),
            static_cast<const GTTFontFileImpBase&>(base).GTTFontFileImpBase::binaryStoreSize() + 4);
}

// --- Engine fonts ---------------------------------------------------------------

FLOATL Bits(float value) { return std::bit_cast<FLOATL>(value); }

// An engine font with metrics (1000 units per em), names, a file and a
// transform of 1/20 pixel per unit; deleted with the object.
class EngineFont {
 public:
  EngineFont(const char16_t* family, const char16_t* face, uint16_t weight, uint16_t selection,
             const Bytes& file = {}) {
    IFIMETRICS metrics{};
    metrics.usWinWeight = weight;
    metrics.fsSelection = selection;
    metrics.fwdUnitsPerEm = 1000;
    metrics.fwdUnderscorePosition = -100;
    metrics.fwdUnderscoreSize = 50;
    metrics.fwdStrikeoutPosition = 300;
    metrics.fwdStrikeoutSize = 50;
    DdiFontParams params;
    params.fields.flFontType = FO_TYPE_TRUETYPE;
    params.metrics = &metrics;
    params.familyName = family;
    params.faceName = face;
    // An empty vector becomes a null file of size 0, which gives a font without a file.
    params.file = file.empty() ? nullptr : file.data();
    params.fileSize = Size(file);
    // Scaling both axes by 0.05 makes an em of 1000 units 50 pixels high.
    params.transform = XFORML{Bits(0.05f), 0, 0, Bits(0.05f), 0, 0};
    font_ = DdiCreateFont(params);
  }
  ~EngineFont() { DdiDeleteFont(font_); }
  // A copy would delete the same font object a second time.
  EngineFont(const EngineFont&) = delete;
  EngineFont& operator=(const EngineFont&) = delete;

  FONTOBJ* get() const { return font_; }

 private:
  FONTOBJ* font_;
};

TEST_F(GTTFontPoolNTTest, EngineFontsAreMatchedByTheirMetrics) {
  const EngineFont small(u"Serif", u"Serif", 400, 0);
  const EngineFont large(u"Serif", u"Serif", 400, 0x40);  // other selection bits do not count
  const EngineFont bold(u"Serif", u"Serif Bold", 700, 0);
  // Bit 0 of the selection flags marks an italic face, so this font differs from the first even at
  // equal weight.
  const EngineFont italic(u"Serif", u"Serif Italic", 400, 1);
  ASSERT_NE(small.get(), nullptr);
  std::unique_ptr<GTTFontFile> a(pool_->GetFontFile(small.get()));
  std::unique_ptr<GTTFontFile> b(pool_->GetFontFile(large.get()));
  std::unique_ptr<GTTFontFile> c(pool_->GetFontFile(bold.get()));
  std::unique_ptr<GTTFontFile> d(pool_->GetFontFile(italic.get()));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetReader(), b->GetReader());
  EXPECT_NE(a->GetReader(), c->GetReader());
  EXPECT_NE(a->GetReader(), d->GetReader());
  EXPECT_EQ(pool_->GetFontFile(static_cast<FONTOBJ*>(nullptr)), nullptr);
}

TEST(FindCollectionFace, TakesTheFaceNameOfTheEngineMetrics) {
  const Bytes file = Collection({NameTable(u"Alpha"), NameTable(u"Beta")});
  const EngineFont vertical(u"Beta", u"@Beta", 400, 0, file);
  uint32_t offset = 0;
  // Windows marks vertical faces with a leading '@'. The name in the file has none, and the face
  // is found all the same.
  EXPECT_EQ(FindCollectionFace(vertical.get(), file.data(), Size(file), &offset), 1);
  EXPECT_GT(offset, 20u);
  const EngineFont unknown(u"Gamma", u"Gamma", 400, 0, file);
  EXPECT_EQ(FindCollectionFace(unknown.get(), file.data(), Size(file), &offset), 0);
  // The failed search has to overwrite the offset left by the successful one.
  EXPECT_EQ(offset, 0u);
}

class GTTFontFileNTEngineTest : public ::testing::Test {
 protected:
  // No resolver is installed here, so the reader has to get its data from the engine font objects.
  kernelservices::ScopedKernelServices services_;
  GTTFontFileNT reader_{1};
};

TEST_F(GTTFontFileNTEngineTest, ReadsTheEnginesViewOfTheFace) {
  Bytes head(54, 0);
  head[51] = 1;  // long 'loca' offsets
  Bytes loca;
  for (uint32_t offset : {0u, 6u}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      loca.push_back(static_cast<uint8_t>(offset >> shift));
  }
  const Bytes face = Face({{"head", head}, {"loca", loca}, {"glyf", Bytes{1, 2, 3, 4, 5, 6}}});
  // A collection of one face whose name the font does not carry: its first
  // face is read.
  Bytes file{'t', 't', 'c', 'f'};
  Put32(&file, 0x00010000);
  Put32(&file, 1);
  // The only face starts right after the 12-byte header and this one 4-byte offset.
  Put32(&file, 16);
  Bytes shifted = face;
  // Face() counted the table offsets from the face's own start, but in a collection they count
  // from the start of the file. Each of the three records therefore moves by 16; the first table
  // goes from 60 to 76.
  for (size_t record = 12; record < 12 + 16 * 3; record += 16) {
    const uint32_t offset = (shifted[record + 8] << 24 | shifted[record + 9] << 16 |
                             shifted[record + 10] << 8 | shifted[record + 11]) +
                            16;
    Set32(&shifted, record + 8, offset);
  }
  file.insert(file.end(), shifted.begin(), shifted.end());
  const EngineFont font(u"Serif", u"Serif", 400, 0, file);

  GByteBuffer* buffer = nullptr;
  ASSERT_EQ(reader_.GetGlyphData(font.get(), 0, 0, &buffer), 6u);
  EXPECT_EQ(buffer->GetData()[5], 6);
  delete buffer;
  EXPECT_EQ(reader_.GetLocaFormat(), 1);
  EXPECT_EQ(reader_.GetRawTableLength(font.get(), SfntTag("head")), 54u);
}

TEST_F(GTTFontFileNTEngineTest, LineMetricsAreScaledToTheEmHeight) {
  const EngineFont font(u"Serif", u"Serif", 400, 0);
  EXPECT_EQ(reader_.GetEmHeight(font.get()), 50);
  uint16_t position = 0;
  uint16_t thickness = 0;
  ASSERT_EQ(reader_.GetPlatformMetrics(font.get(), &position, &thickness), 1);
  // The position is returned in an unsigned variable and must be read as signed. Division
  // truncates toward zero, so -4001 / 1000 gives -4.
  EXPECT_EQ(static_cast<int16_t>(position), -4);  // (-5000 + 999) / 1000
  // The same rounding applied to the size: (50 * 50 + 999) / 1000 = 3.
  EXPECT_EQ(thickness, 3);
  ASSERT_EQ(reader_.GetPlatformExtents(font.get(), &position, &thickness), 1);
  // From the strikeout position: (300 * 50 + 999) / 1000 = 15.
  EXPECT_EQ(position, 15);
  EXPECT_EQ(thickness, 3);
  EXPECT_EQ(reader_.GetPlatformMetrics(nullptr, &position, &thickness), 0);
  // The last argument is the divisor, and 0 answers 0 instead of dividing.
  EXPECT_EQ(GTTFontFileNT::ScaleToDevice(100, 50, 0), 0);
}

TEST_F(GTTFontFileNTEngineTest, AFontWithoutAFileReadsNothing) {
  const EngineFont font(u"Serif", u"Serif", 400, 0);
  uint8_t bytes[4] = {};
  // Without a file the answer is 0, not the kMissing that a readable face gives for an absent
  // table.
  EXPECT_EQ(reader_.CopyTableBytes(font.get(), SfntTag("glyf"), 0, bytes, 4), 0u);
  // Starts out non-null so that the check below proves the pointer was cleared.
  const uint8_t* pointer = bytes;
  EXPECT_EQ(reader_.MapTableBytes(font.get(), SfntTag("glyf"), 0, &pointer, 4), 0u);
  EXPECT_EQ(pointer, nullptr);
  GByteBuffer* buffer = nullptr;
  EXPECT_EQ(reader_.ReadWholeTable(font.get(), SfntTag("glyf"), &buffer, 4), 0u);
  ASSERT_NE(buffer, nullptr);  // an empty buffer of its own
  EXPECT_EQ(buffer->GetLength(), 0u);
  delete buffer;
  // buffer still holds the pointer deleted above, so the call must replace it before the next
  // delete.
  EXPECT_EQ(reader_.GetGlyphData(font.get(), 0, 0, &buffer), 0u);
  delete buffer;
  EXPECT_EQ(reader_.GetRawTableLength(nullptr, SfntTag("glyf")), 0u);
}

// A path in 28.4 device units; the font takes it over.
PATHOBJ* Path(std::initializer_list<std::pair<char, std::vector<POINTFIX>>> steps) {
  PATHOBJ* path = EngCreatePath();
  for (const auto& [kind, points] : steps) {
    // The drawing calls take non-const points, while the elements of an initializer list are
    // const. A move uses only the first point, a Bezier run needs a multiple of three, and a close
    // ignores its points.
    std::vector<POINTFIX> copy = points;
    if (kind == 'M') PATHOBJ_bMoveTo(path, copy[0]);
    if (kind == 'L') PATHOBJ_bPolyLineTo(path, copy.data(), static_cast<ULONG>(copy.size()));
    if (kind == 'B') PATHOBJ_bPolyBezierTo(path, copy.data(), static_cast<ULONG>(copy.size()));
    if (kind == 'C') PATHOBJ_bCloseFigure(path);
  }
  return path;
}

Bytes LittleEndian(std::initializer_list<std::pair<int, int64_t>> fields) {
  Bytes out;
  for (const auto& [width, value] : fields) {
    // Takes the low bytes first and cuts the value to the given width, so -40 in two bytes becomes
    // D8 FF.
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  return out;
}

TEST_F(GTTFontFileNTEngineTest, OutlineRecordOfASquareAndACurve) {
  const EngineFont font(u"Serif", u"Serif", 400, 0);
  // 1 pixel is 16 in 28.4 and 20 font units.
  ASSERT_TRUE(DdiAddGlyphPath(font.get(), 7,
                              Path({{'M', {{16, -160}}},
                                    {'L', {{176, -160}, {176, 32}, {16, 32}}},
                                    {'C', {}},
                                    {'M', {{32, -32}}},
                                    {'B', {{64, -64}, {96, -64}, {128, -32}}},
                                    {'L', {{80, -16}}},
                                    {'C', {}}})));
  FontDescription description;
  description.height = 50;
  // Coordinates are stored in 16.16 fixed point, so 20 units become 1310720.
  const auto fixed = [](int units) { return static_cast<int64_t>(units) * 65536; };
  // The header takes 10 bytes. The square's record has 16 bytes of its own header, 4 of type and
  // count and 3 * 8 of points, which makes 44; its fourth line is left to the implied closing. The
  // second record is 16 + 28 + 12 = 56, for 110 bytes in all.
  const Bytes expected = LittleEndian({
      {2, 50},
      {2, 20},
      {2, 220},
      {2, 200},
      {2, -40},  // em, left, right, -top, -bottom
      // A closed square of four lines: one line record of three points.
      {4, 44},
      {4, 0},
      {4, fixed(20)},
      {4, fixed(200)},
      {2, 1},
      {2, 3},
      {4, fixed(220)},
      {4, fixed(200)},
      {4, fixed(220)},
      {4, fixed(-40)},
      {4, fixed(20)},
      {4, fixed(-40)},
      // A curve, then a line.
      {4, 56},
      {4, 0},
      {4, fixed(40)},
      {4, fixed(40)},
      {2, 130},
      {2, 3},
      {4, fixed(80)},
      {4, fixed(80)},
      {4, fixed(120)},
      {4, fixed(80)},
      {4, fixed(160)},
      {4, fixed(40)},
      {2, 1},
      {2, 1},
      {4, fixed(100)},
      {4, fixed(20)},
  });
  // The estimate is the exact size plus 64 bytes, here 174.
  EXPECT_EQ(reader_.EstimatePlatformGlyphSize(font.get(), 7, &description), expected.size() + 64);
  GByteBuffer* buffer = nullptr;
  // The 1 asks for the outline to be cached, and the 7 is the glyph the path was added for.
  ASSERT_EQ(reader_.BuildPlatformGlyph(font.get(), 1, 7, 0, &buffer, 0, 16, &description),
            static_cast<int32_t>(expected.size()));
  std::unique_ptr<GByteBuffer> outline(buffer);
  EXPECT_EQ(Bytes(outline->GetData(), outline->GetData() + outline->GetLength()), expected);
  // Cached as the glyph's auxiliary data: no path needed the second time.
  ASSERT_EQ(reader_.BuildPlatformGlyph(nullptr, 0, 7, 0, &buffer, 0, 16, &description),
            static_cast<int32_t>(expected.size()));
  delete buffer;
}

TEST_F(GTTFontFileNTEngineTest, GlyphsWithoutAPathOrTouchingTheOriginLinesHaveNoOutline) {
  const EngineFont font(u"Serif", u"Serif", 400, 0);
  // The path's lowest point lies at y = 0, exactly on the origin line, and that alone leaves the
  // glyph without an outline even though it has a path.
  ASSERT_TRUE(DdiAddGlyphPath(
      font.get(), 1, Path({{'M', {{16, -160}}}, {'L', {{176, -160}, {176, 0}}}, {'C', {}}})));
  FontDescription description;
  GByteBuffer* buffer = nullptr;
  EXPECT_EQ(reader_.EstimatePlatformGlyphSize(font.get(), 1, &description), 0u);
  EXPECT_EQ(reader_.BuildPlatformGlyph(font.get(), 0, 1, 0, &buffer, 0, 16, &description), 0);
  EXPECT_EQ(buffer, nullptr);
  // No path was added for glyph 2, so this covers the other case.
  EXPECT_EQ(reader_.BuildPlatformGlyph(font.get(), 0, 2, 0, &buffer, 0, 16, &description), 0);
  EXPECT_EQ(reader_.EstimatePlatformGlyphSize(nullptr, 2, &description), 0u);
}

}  // namespace
