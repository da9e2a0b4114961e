// The ID dictionary, the TrueType pool's spool section and the font database
// with its spool file: what is written for whom, how restored entries merge
// with live ones, when entries are dropped, and handles restored from
// recorded pages finding their implementations again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GDriverServer.h"
#include "device/GPeripheralComposite.h"
#include "device/GResourceMapping.h"
#include "device/GTTFontPoolBase.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GBitmapFontImp.h"
#include "fonts/GFontDatabase.h"
#include "fonts/GIDDictionary.h"
#include "fonts/GTTFontFile.h"
#include "fonts/GTTFontFileImpBase.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "rw/RWvstream.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestRecorder.h"

namespace {

namespace fs = std::filesystem;

RWWString Wide(const std::string& text) { return RWWString(RWUtf8ToUtf16(text)); }

uint32_t WordAt(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

// --- The ID dictionary ---------------------------------------------------------

using Number = GPersistableULong;

uint32_t ValueOf(GObjectBase* object) { return static_cast<Number*>(object)->GetValue(); }

std::string SaveSection(GIDDictionary& dictionary, GIDDictionary::FilterFunction filter = nullptr,
                        uint32_t user = 0) {
  std::ostringstream out;
  {
    RWpostream stream(out);
    EXPECT_EQ(dictionary.Save(stream, filter, user), 1);
  }
  return out.str();
}

int32_t RestoreSection(GIDDictionary& dictionary, const std::string& bytes) {
  std::istringstream in(bytes);
  RWpistream stream(in);
  return dictionary.Restore(stream);
}

void DeleteAll(GIDDictionary& dictionary) {
  for (const uint32_t id : dictionary.GetKeys()) delete dictionary.Remove(id);
}

std::vector<std::string> gEvents;

// Writes the odd values only, logging every event.
int32_t OddValues(GObjectBase* object, int32_t event, uint32_t user) {
  gEvents.push_back(std::to_string(event) + ":" + std::to_string(ValueOf(object)));
  EXPECT_EQ(user, 77u);
  return event != GIDDictionary::kFilterWritten && ValueOf(object) % 2 == 1 ? 1 : 0;
}

TEST(GIDDictionary, SavesInAscendingOrderThroughTheFilter) {
  GIDDictionary dictionary;
  for (const uint32_t id : {30u, 10u, 20u})
    EXPECT_EQ(dictionary.Insert(id, new Number(id / 10)), 1);
  auto* duplicate = new Number(0);
  EXPECT_EQ(dictionary.Insert(10, duplicate), 0);
  delete duplicate;
  EXPECT_EQ(dictionary.GetKeys(), (std::vector<uint32_t>{10, 20, 30}));

  gEvents.clear();
  const std::string bytes = SaveSection(dictionary, &OddValues, 77);
  EXPECT_EQ(gEvents,
            (std::vector<std::string>{"0:1", "0:2", "0:3", "1:1", "2:1", "1:2", "1:3", "2:3"}));
  EXPECT_EQ(WordAt(bytes, 0), 2u);
  EXPECT_EQ(WordAt(bytes, 4), 10u);

  GIDDictionary restored;
  EXPECT_EQ(RestoreSection(restored, bytes), 1);
  EXPECT_EQ(restored.GetKeys(), (std::vector<uint32_t>{10, 30}));
  EXPECT_EQ(ValueOf(restored.Find(30)), 3u);

  // Nothing to write: the count alone.
  GIDDictionary empty;
  EXPECT_EQ(SaveSection(empty), std::string(4, '\0'));
  DeleteAll(dictionary);
  DeleteAll(restored);
}

// Replaces when the restored value is larger; drops values above 100.
int32_t LargerWins(GObjectBase* restored, GObjectBase* stored, int32_t event, void* context) {
  ++*static_cast<int*>(context);
  switch (event) {
    case GIDDictionary::kPurgeTest:
      return ValueOf(stored) > 100 ? 1 : 0;
    case GIDDictionary::kRestoredExisting:
      return ValueOf(restored) > ValueOf(stored) ? 1 : 0;
    default:
      return 0;
  }
}

TEST(GIDDictionary, RestoreAndPurgeFollowThePolicy) {
  GIDDictionary source;
  source.Insert(1, new Number(5));
  source.Insert(2, new Number(50));
  source.Insert(3, new Number(500));
  const std::string bytes = SaveSection(source);
  DeleteAll(source);

  int calls = 0;
  GIDDictionary dictionary(&LargerWins, &calls);
  dictionary.Insert(1, new Number(9));  // kept: larger than the restored 5
  dictionary.Insert(2, new Number(7));  // replaced by 50
  EXPECT_EQ(RestoreSection(dictionary, bytes), 1);
  EXPECT_EQ(ValueOf(dictionary.Find(1)), 9u);
  EXPECT_EQ(ValueOf(dictionary.Find(2)), 50u);
  EXPECT_EQ(ValueOf(dictionary.Find(3)), 500u);
  EXPECT_EQ(calls, 3);

  dictionary.Purge();
  EXPECT_EQ(dictionary.GetKeys(), (std::vector<uint32_t>{1, 2}));

  // Without a policy a restored entry replaces the stored one.
  GIDDictionary plain;
  plain.Insert(1, new Number(9));
  EXPECT_EQ(RestoreSection(plain, bytes), 1);
  EXPECT_EQ(ValueOf(plain.Find(1)), 5u);
  plain.Purge();
  EXPECT_EQ(plain.GetCount(), 3u);
  DeleteAll(dictionary);
  DeleteAll(plain);
}

// Numbers whose value is their ID.
int32_t OnlyNumbers(uint32_t id, const GObjectBase& object) {
  return object.IsKindOf(Number::kClassId) != 0 && ValueOf(const_cast<GObjectBase*>(&object)) == id
             ? 1
             : 0;
}

TEST(GIDDictionary, BadSectionsFailAndKeepWhatWasMerged) {
  GIDDictionary source;
  source.Insert(1, new Number(1));
  source.Insert(2, new Number(2));
  const std::string bytes = SaveSection(source);
  DeleteAll(source);
  const size_t firstEntry = 4 + 4 + Number(1).recursiveStoreSize();
  std::string misfiled = bytes;
  misfiled[firstEntry] = 3;  // the second number filed under ID 3

  std::string nilSecond = bytes.substr(0, firstEntry + 4) + std::string("\0\0\0\0\0\0", 6);
  std::string foreign;
  {
    GIDDictionary strings;
    MPersistentComposite composite;
    strings.Insert(4, &composite);
    foreign = SaveSection(strings);
    strings.Remove(4);
  }
  std::string huge = bytes;
  huge[3] = 0x40;

  struct Case {
    const char* edge;
    std::string bytes;
    std::vector<uint32_t> kept;
  };
  const std::vector<Case> cases = {
      {"count beyond the input", huge, {}},
      {"cut inside the second entry", bytes.substr(0, bytes.size() - 3), {1}},
      {"nil second object", nilSecond, {1}},
      {"an object the dictionary does not take", foreign, {}},
      {"an object filed under another ID", misfiled, {1}},
      {"empty input", "", {}},
  };
  for (const Case& c : cases) {
    GIDDictionary dictionary(nullptr, nullptr, &OnlyNumbers);
    EXPECT_EQ(RestoreSection(dictionary, c.bytes), 0) << c.edge;
    EXPECT_EQ(dictionary.GetKeys(), c.kept) << c.edge;
    DeleteAll(dictionary);
  }
}

// --- The TrueType pool's spool section ---------------------------------------

// A class ID that no class of the library uses, for the test reader below.
constexpr RWClassID kSpoolReaderClassId = 0x7E71;

// A reader without a font file: enough for the pool's bookkeeping, and
// registered with the factory for the duration of a test so that a spool
// section can bring it back.
class SpoolReader : public GTTFontFileImpBase {
 public:
  explicit SpoolReader(uint32_t fontId = 0, uint32_t revision = 0) : GTTFontFileImpBase(fontId) {
    ++alive;
    for (uint32_t i = 0; i < revision; ++i) BumpRevision();
  }
  ~SpoolReader() override { --alive; }

  RWCollectable* newSpecies() const override { return new SpoolReader; }
  RWClassID isA() const override { return kSpoolReaderClassId; }

  int32_t GetPlatformMetrics(void*, uint16_t*, uint16_t*) override { return 0; }
  int32_t GetPlatformExtents(void*, uint16_t*, uint16_t*) override { return 0; }
  uint32_t ReadWholeTable(void*, uint32_t, GByteBuffer** buffer, uint32_t) override {
    *buffer = nullptr;
    return 0;
  }
  uint32_t ReadTablePart(void*, uint32_t, uint32_t, uint8_t*, uint32_t) override { return 0; }
  uint32_t GetRawTableLength(void*, uint32_t) override { return 0; }
  int32_t CanCacheTables() override { return 1; }
  int32_t BuildPlatformGlyph(void*, int32_t, uint32_t, uint32_t, GByteBuffer**, int32_t, int32_t,
                             const void*) override {
    return 0;
  }
  uint32_t EstimatePlatformGlyphSize(void*, uint32_t, const void*) override { return 0; }

  static int alive;
};
int SpoolReader::alive = 0;

RWCollectable* CreateSpoolReader() { return new SpoolReader; }

// A user-mode services object (real recursive locks), a fresh installed pool
// and the test reader class in the factory.
class SpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GetOSFactory();
    SetOSFactory(&services_);
    ASSERT_FALSE(rwIsInFactory(kSpoolReaderClassId));
    rwAddToFactory(&CreateSpoolReader, kSpoolReaderClassId, RWStringID("SpoolReader"));
    GTTFontPoolBase::Install(new GTTFontPoolBase);
    SpoolReader::alive = 0;
  }
  void TearDown() override {
    GTTFontPoolBase::Instance().ReleaseAllReaders();
    GTTFontPoolBase::DestroyInstance();
    rwRemoveFromFactory(kSpoolReaderClassId);
    SetOSFactory(previous_);
  }

  GTTFontPoolBase& Pool() { return GTTFontPoolBase::Instance(); }

  std::string SaveFor(uint32_t device) {
    std::ostringstream out;
    {
      RWpostream stream(out);
      EXPECT_EQ(Pool().Save(stream, device), 1);
    }
    return out.str();
  }

  // The IDs a section lists.
  std::vector<uint32_t> SectionIds(const std::string& bytes) {
    GIDDictionary dictionary;
    EXPECT_EQ(RestoreSection(dictionary, bytes), 1);
    std::vector<uint32_t> ids = dictionary.GetKeys();
    DeleteAll(dictionary);
    return ids;
  }

  // A section holding one reader with that font ID and revision.
  static std::string SectionWith(uint32_t fontId, uint32_t revision) {
    SpoolReader reader(fontId, revision);
    GIDDictionary dictionary;
    dictionary.Insert(fontId, &reader);
    std::string bytes = SaveSection(dictionary);
    dictionary.Remove(fontId);
    return bytes;
  }

  GOSFactoryUser services_;
  GOSFactory* previous_ = nullptr;
  ScopedTemporaryDirectory directory_;
};

using Handle = std::unique_ptr<GTTFontFile>;

TEST_F(SpoolTest, TwoDevicesShareOneReaderAndEachWritesWhatItMarked) {
  auto* shared = new SpoolReader(5);
  auto* onlyB = new SpoolReader(9);
  Handle forA(Pool().NewFontFile(shared));
  Handle forB(Pool().NewFontFile(shared));
  Handle other(Pool().NewFontFile(onlyB));
  EXPECT_EQ(forA->GetReader(), forB->GetReader());
  EXPECT_EQ(shared->GetUseCount(), 2);
  forA->MarkForSpool(101);
  forB->MarkForSpool(102);
  other->MarkForSpool(102);
  EXPECT_EQ(shared->GetUseCount(), 3);  // the dictionary's use

  EXPECT_EQ(SaveFor(103), std::string(4, '\0'));  // marked nothing
  EXPECT_EQ(SectionIds(SaveFor(101)), (std::vector<uint32_t>{5}));
  EXPECT_EQ(SaveFor(101), std::string(4, '\0'));  // written once per mark
  EXPECT_EQ(SectionIds(SaveFor(102)), (std::vector<uint32_t>{5, 9}));
  EXPECT_EQ(shared->IsLocked(), 0);

  // The handles go; the dictionary keeps both readers until a device
  // releases the readers nobody holds.
  forA.reset();
  forB.reset();
  other.reset();
  EXPECT_EQ(SpoolReader::alive, 2);
  Pool().Purge();
  EXPECT_EQ(SpoolReader::alive, 2);
  Pool().ReleaseOwner(101);
  EXPECT_EQ(SpoolReader::alive, 0);
}

TEST_F(SpoolTest, ReadersTheFactoryCannotMakeAreNotWritten) {
  auto* reader = new SpoolReader(5);
  Handle handle(Pool().NewFontFile(reader));
  handle->MarkForSpool(101);
  rwRemoveFromFactory(kSpoolReaderClassId);
  EXPECT_EQ(SaveFor(101), std::string(4, '\0'));
  rwAddToFactory(&CreateSpoolReader, kSpoolReaderClassId, RWStringID("SpoolReader"));
  EXPECT_EQ(SectionIds(SaveFor(101)), (std::vector<uint32_t>{5}));
}

TEST_F(SpoolTest, RestoreKeepsTheNewerReader) {
  struct Case {
    const char* edge;
    uint32_t liveRevision;
    bool handleHoldsLive;
    uint32_t restoredRevision;
    bool replaced;
    uint32_t revisionAfter;
  };
  const std::vector<Case> cases = {
      {"same revision: the restored copy is dropped", 3, false, 3, false, 3},
      {"older restored copy is dropped", 3, true, 2, false, 3},
      {"newer copy replaces a reader only the dictionary uses", 3, false, 6, true, 6},
      {"newer copy is absorbed by a reader in use", 3, true, 6, false, 6},
  };
  for (const Case& c : cases) {
    auto* live = new SpoolReader(7, c.liveRevision);
    Handle handle(Pool().NewFontFile(live));
    handle->MarkForSpool(1);
    if (!c.handleHoldsLive) handle.reset();
    std::istringstream in(SectionWith(7, c.restoredRevision));
    RWpistream stream(in);
    EXPECT_EQ(Pool().Restore(stream), 1) << c.edge;
    GTTFontFileImpBase* found = Pool().Lookup(7, 0);
    ASSERT_NE(found, nullptr) << c.edge;
    EXPECT_EQ(found != live, c.replaced) << c.edge;
    EXPECT_EQ(found->GetRevision(), c.revisionAfter) << c.edge;
    EXPECT_EQ(SpoolReader::alive, 1) << c.edge;
    found->SetUseCount(static_cast<int16_t>(found->GetUseCount() - 1));  // the lookup's use
    handle.reset();
    Pool().Release(7);
    EXPECT_EQ(SpoolReader::alive, 0) << c.edge;
  }
}

TEST_F(SpoolTest, NamedStreamsMakeTheDeviceAHolder) {
  const RWWString name = Wide((directory_.Path() / "pool.spool").string());
  auto* reader = new SpoolReader(11, 4);
  {
    Handle handle(Pool().NewFontFile(reader));
    handle->MarkForSpool(21);
    EXPECT_EQ(Pool().SaveToNamedStream(name, 21), 1);
  }
  Pool().ReleaseOwner(21);
  EXPECT_EQ(Pool().Contains(11), 0);
  EXPECT_EQ(SpoolReader::alive, 0);

  EXPECT_EQ(Pool().RestoreFromNamedStream(name, 22), 1);
  GTTFontFileImpBase* restored = Pool().Lookup(11, 4);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(Pool().Lookup(11, 5), nullptr);
  restored->SetUseCount(1);
  Pool().ReleaseOwner(21);  // not its holder
  EXPECT_EQ(Pool().Contains(11), 1);
  Pool().ReleaseOwner(22);
  EXPECT_EQ(Pool().Contains(11), 0);
  EXPECT_EQ(SpoolReader::alive, 0);

  EXPECT_EQ(Pool().RestoreFromNamedStream(Wide((directory_.Path() / "none").string()), 22), 0);
  EXPECT_EQ(Pool().NextStamp(), 0u);
  EXPECT_EQ(Pool().NextStamp(), 1u);
  Pool().Clear();
  EXPECT_EQ(Pool().NextStamp(), 0u);
}

// --- The font database -----------------------------------------------------

FontDescription Description(const char* face) {
  FontDescription description;
  description.height = 40;
  description.weight = 400;
  description.SetFaceName(face);
  return description;
}

// An implementation the test keeps alive with a use of its own.
GBitmapFontImp* NewFont(const char* face) {
  auto* font = new GBitmapFontImp(3, Description(face), FontRequest());
  font->AddUse();
  return font;
}

void DropTestUse(GFontImpBase* font) {
  if (font->RemoveUse() == 0) delete font;
}

class GFontDatabaseTest : public SpoolTest {
 protected:
  fs::path File(const char* name) const { return directory_.Path() / name; }
  RWWString Path(const char* name) const { return Wide(File(name).string()); }

  TestRecorder recorder_{0x51};
};

TEST_F(GFontDatabaseTest, StampsCountUp) {
  const uint32_t first = NextFontStamp();
  EXPECT_EQ(NextFontStamp(), first + 1);
  GBitmapFontImp font(1, Description("Serif"), FontRequest());
  EXPECT_EQ(font.GetStamp(), first + 2);
}

TEST_F(GFontDatabaseTest, RegisterLookupAndRelease) {
  GFontDatabase database(&recorder_);
  GBitmapFontImp* font = NewFont("Serif");
  font->BumpRevision();
  EXPECT_EQ(database.Register(font), 1);
  EXPECT_EQ(database.Register(font), 1);
  EXPECT_EQ(font->GetUseCount(), 2);  // the test's and the database's
  EXPECT_EQ(database.Lookup(font->GetStamp(), 2), nullptr);
  EXPECT_EQ(database.Lookup(font->GetStamp(), 1), font);
  EXPECT_EQ(font->GetUseCount(), 3);
  font->RemoveUse();
  EXPECT_EQ(database.Remove(font->GetStamp()), font);
  EXPECT_EQ(font->GetUseCount(), 2);
  database.Register(font);
  EXPECT_EQ(database.Release(font->GetStamp()), 1);
  EXPECT_EQ(database.Release(font->GetStamp()), 0);
  EXPECT_EQ(font->GetUseCount(), 2);
  font->RemoveUse();
  DropTestUse(font);
}

TEST_F(GFontDatabaseTest, SavesWriteMarkedImplementationsOnceAndDropUnusedOnes) {
  GFontDatabase database(&recorder_);
  EXPECT_EQ(database.SaveToFile(Path("empty.spool")), 1);
  EXPECT_EQ(ReadWholeFile(File("empty.spool")), std::string(8, '\0'));

  GBitmapFontImp* kept = NewFont("Kept");
  GBitmapFontImp* spooled = NewFont("Spooled");
  database.Register(kept);
  database.Register(spooled);
  kept->MarkForSaving(0x51);
  spooled->MarkForSaving(0x51);
  DropTestUse(spooled);  // now only the database uses it

  EXPECT_EQ(database.SaveToFile(Path("first.spool")), 1);
  const std::string first = ReadWholeFile(File("first.spool"));
  EXPECT_EQ(WordAt(first, 0), 0u);  // no TrueType files
  EXPECT_EQ(WordAt(first, 4), 2u);
  EXPECT_EQ(kept->GetSaveMark(), 0);
  // The implementation nobody else uses went to the spool file only.
  EXPECT_EQ(database.Contains(kept->GetStamp()), 1);
  EXPECT_EQ(database.GetCount(), 1u);

  EXPECT_EQ(database.SaveToFile(Path("second.spool")), 1);
  EXPECT_EQ(ReadWholeFile(File("second.spool")), std::string(8, '\0'));

  // Every file written goes with ReleaseAll, which gives the uses back.
  EXPECT_EQ(database.SaveToFile(Path("missing/dir.spool")), 0);
  EXPECT_EQ(database.GetWrittenFiles().size(), 3u);
  database.ReleaseAll();
  EXPECT_FALSE(fs::exists(File("empty.spool")));
  EXPECT_FALSE(fs::exists(File("first.spool")));
  EXPECT_FALSE(fs::exists(File("second.spool")));
  EXPECT_EQ(database.GetCount(), 0u);
  EXPECT_EQ(kept->GetUseCount(), 1);
  DropTestUse(kept);
}

TEST_F(GFontDatabaseTest, LoadingMergesByRevision) {
  struct Case {
    const char* edge;
    uint32_t storedRevision;
    bool storedInUse;
    uint32_t loadedRevision;
    uint32_t revisionAfter;
  };
  const std::vector<Case> cases = {
      {"equal revision keeps the one in use", 2, true, 2, 2},
      {"older file keeps the one in use", 5, true, 2, 5},
      {"newer file is absorbed by the one in use", 1, true, 4, 4},
      // The load first drops what only the database uses.
      {"one only the database used gives way to the file's", 5, false, 2, 2},
  };
  for (const Case& c : cases) {
    GBitmapFontImp* original = NewFont("Serif");
    const uint32_t stamp = original->GetStamp();
    // The spool file holds the font at the loaded revision.
    {
      TestRecorder writer(0x61);
      GFontDatabase spool(&writer);
      original->SetRevision(c.loadedRevision);
      spool.Register(original);
      original->MarkForSaving(0x61);
      ASSERT_EQ(spool.SaveToFile(Path("merge.spool")), 1) << c.edge;
      fs::copy_file(File("merge.spool"), File("kept.spool"), fs::copy_options::overwrite_existing);
    }
    // The reading database holds it at the stored revision.
    GFontDatabase database(&recorder_);
    original->SetRevision(c.storedRevision);
    database.Register(original);
    if (!c.storedInUse) DropTestUse(original);  // deleted by the load
    EXPECT_EQ(database.LoadFromFile(Path("kept.spool")), 1) << c.edge;
    ASSERT_EQ(database.GetCount(), 1u) << c.edge;
    GFontImpBase* held = database.Lookup(stamp, 0);
    ASSERT_NE(held, nullptr) << c.edge;
    if (c.storedInUse) {
      EXPECT_EQ(held, original) << c.edge;
    }
    EXPECT_EQ(held->GetRevision(), c.revisionAfter) << c.edge;
    EXPECT_EQ(held->GetFaceName(), RWCString("Serif")) << c.edge;
    held->RemoveUse();
    if (c.storedInUse) DropTestUse(original);
  }
}

TEST_F(GFontDatabaseTest, AFileLoadedLastIsNotReadAgain) {
  GFontDatabase writer(&recorder_);
  GBitmapFontImp* font = NewFont("Serif");
  writer.Register(font);
  font->MarkForSaving(0x51);
  ASSERT_EQ(writer.SaveToFile(Path("a.spool")), 1);
  ASSERT_EQ(writer.SaveToFile(Path("b.spool")), 1);
  fs::copy_file(File("a.spool"), File("a.copy"));
  fs::copy_file(File("b.spool"), File("b.copy"));

  GFontDatabase reader(&recorder_);
  EXPECT_EQ(reader.LoadFromFile(Path("a.copy")), 1);
  EXPECT_EQ(reader.GetCount(), 1u);
  EXPECT_EQ(reader.GetLastLoadedFile(), Path("a.copy"));
  fs::remove(File("a.copy"));
  EXPECT_EQ(reader.LoadFromFile(Path("a.copy")), 1);  // not read again
  EXPECT_EQ(reader.LoadFromFile(Path("b.copy")), 1);
  EXPECT_EQ(reader.LoadFromFile(Path("a.copy")), 0);  // read again: it is gone
  EXPECT_EQ(reader.GetLastLoadedFile(), Path("b.copy"));

  // A damaged file: what was read before the damage stays, the name goes.
  std::string bytes = ReadWholeFile(File("b.copy"));
  bytes.resize(bytes.size() - 5);
  std::ofstream(File("cut.copy"), std::ios::binary) << bytes;
  EXPECT_EQ(reader.LoadFromFile(Path("cut.copy")), 0);
  EXPECT_TRUE(reader.GetLastLoadedFile().isNull());
  DropTestUse(font);
}

// Writes a printer model that the driver server can load for the test device.
void WriteModel(const fs::path& file) {
  MPersistentComposite root;
  auto* tree = new GPeripheralComposite(353);
  tree->AddChild(new GPeripheralComposite(76));
  root.AddChild(tree);
  root.AddChild(new GResourceMappingList(191));
  root.AddChild(new GResourceMappingList(84));
  GStreamWriter writer(Wide(file.string()), kStreamBinary);
  *writer.GetStream() << static_cast<const RWCollectable*>(&root);
  writer.GetStream()->flush();
}

TEST_F(GFontDatabaseTest, SpooledPagesFindTheirFontsAndFontFilesAgain) {
  ScopedSettingsRoot root;
  ScopedTemporaryDirectory models;
  ScopedEnvironmentVariable modelDirectory("ZR_MODEL_DIR", models.Path().c_str());
  WriteModel(models.Path() / "Spool Model.zrm");
  ScopedTestServices services(nullptr);
  uint32_t handle = 0;
  auto* device = dynamic_cast<TestRecorder*>(GetDriverServer()->AcquireDevice(
      new TestIdentifier(9, u"Spool Printer", u"Spool Model", u"LPT1:"), &handle));
  ASSERT_NE(device, nullptr);
  device->handle = handle;
  auto database = std::make_unique<GFontDatabase>(device);
  device->fontDatabase = database.get();

  // A page records a font handle and a font-file handle; then the filter
  // spools the page and the fonts it uses.
  auto* reader = new SpoolReader(31, 2);
  std::string page;
  {
    GBitmapFont font(5, Description("Spool Face"), FontRequest(), device);
    Handle file(Pool().NewFontFile(reader));
    file->MarkForSpool(handle);
    std::ostringstream out;
    {
      RWpostream stream(out);
      stream << static_cast<const RWCollectable*>(&font)
             << static_cast<const RWCollectable*>(file.get());
    }
    page = out.str();
    ASSERT_EQ(database->SaveToFile(Path("page.spool")), 1);
  }
  // The page's handles are gone; only the database and the pool keep the
  // font and the font file.
  EXPECT_EQ(database->GetCount(), 1u);
  EXPECT_EQ(Pool().Contains(31), 1);

  // Playing the page back: loading the spool file drops them and brings
  // them back from the file; then the page's handles find them.
  ASSERT_EQ(database->LoadFromFile(Path("page.spool")), 1);
  EXPECT_EQ(database->GetCount(), 1u);
  EXPECT_EQ(Pool().Contains(31), 1);
  EXPECT_EQ(SpoolReader::alive, 1);
  std::istringstream in(page);
  RWpistream stream(in);
  GObjectBase* restoredFont = nullptr;
  GObjectBase* restoredFile = nullptr;
  stream >> restoredFont >> restoredFile;
  ASSERT_TRUE(stream.good());
  std::unique_ptr<GObjectBase> fontOwner(restoredFont);
  std::unique_ptr<GObjectBase> fileOwner(restoredFile);
  auto* font = dynamic_cast<GBitmapFont*>(restoredFont);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFaceName(), RWCString("Spool Face"));
  EXPECT_EQ(font->GetHeight(), 40);
  auto* file = dynamic_cast<GTTFontFile*>(restoredFile);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(file->GetReader(), nullptr);
  EXPECT_EQ(file->GetReader()->GetFontId(), 31u);
  EXPECT_EQ(file->GetReader()->GetRevision(), 2u);

  // The end of the job: the spool file goes.
  fontOwner.reset();
  fileOwner.reset();
  device->fontDatabase = nullptr;
  database.reset();
  EXPECT_FALSE(fs::exists(File("page.spool")));
  EXPECT_EQ(Pool().Contains(31), 0);

  // Releasing the last device clears the pool.
  auto* kept = new SpoolReader(32);
  const int aliveBefore = SpoolReader::alive;
  Pool().Register(kept);
  Pool().NextStamp();
  EXPECT_EQ(GetDriverServer()->ReleaseDevice(handle), 0);
  EXPECT_EQ(Pool().Contains(32), 0);
  EXPECT_EQ(Pool().NextStamp(), 0u);
  // A reader nobody used any more went with the purge; one the pool only
  // forgot is the test's to delete.
  if (SpoolReader::alive == aliveBefore) delete kept;
}

}  // namespace
