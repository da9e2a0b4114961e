// Font handles and their shared implementations: width queries with the
// default character standing in, sharing and release, equality, the stored
// form of an implementation, handles persisted as keys into the owner's font
// database, and the bookkeeping of used characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/GDriverServer.h"
#include "device/GPeripheralComposite.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GBitmapFontImp.h"
#include "fonts/GDownloadedFontBase.h"
#include "fonts/GFontDatabase.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "tests/core/fonts/FontHandleTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestRecorder.h"

using namespace fonttest;

namespace {

// Registered under the provider's class ID, so that reading a stored implementation can make its
// metrics provider again.
RWCollectable* CreateScriptedMetrics() { return new ScriptedMetrics; }

FontDescription Description() {
  FontDescription description;
  description.resolutionX = description.resolutionY = 600;
  description.height = 40;
  description.internalLeading = 6;
  description.weight = 400;
  description.charsetCode = 16;
  description.firstChar = 65;
  description.lastChar = 70;
  description.defaultChar = 63;
  description.SetFaceName("Test Face");
  return description;
}

std::vector<uint8_t> Save(const GObjectBase& object) {
  // The 16 spare bytes give room to an object that writes more than it announced. The excess then
  // shows up in the result's size, which tests compare with recursiveStoreSize().
  std::vector<uint8_t> bytes(object.recursiveStoreSize() + 16);
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
  *writer.GetStream() << &object;
  // Cut to what was really written, so the size is a measurement and not the estimate.
  bytes.resize(writer.GetPosition());
  return bytes;
}

// Reads one object back and hands it to the caller. The result is null when nothing was read or
// when the object is of another class.
template <typename T>
std::unique_ptr<T> Restore(const std::vector<uint8_t>& bytes) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  auto* typed = dynamic_cast<T*>(restored);
  // An object of the wrong class has no other owner at this point. Deleting is harmless when
  // nothing was read, as the pointer is then still null.
  if (typed == nullptr) delete restored;
  return std::unique_ptr<T>(typed);
}

class GFontImpBaseTest : public ::testing::Test {
 protected:
  GFontImpBaseTest() {
    // The services object is built before metrics_, so it gets the address here in the constructor
    // body and not in its initializer.
    services_->metrics = &metrics_;
    // '?' is the default character; the face covers 'A' to 'F'.
    metrics_.widths = {{63, 5}, {65, 10}, {66, 11}, {67, 12}, {68, 13}, {69, 14}, {70, 15}};
  }

  ContextLog log_;
  ScopedFontServices services_{&log_};
  // The script behind the metrics provider: widths by character code, a switch for range queries,
  // a log of the queries and a count of destroyed providers. Tests change it between queries on
  // the same font.
  MetricsScript metrics_;
};

TEST_F(GFontImpBaseTest, RangeWidthsTakeTheDefaultWidthOutsideTheFaceAndForFailedCodes) {
  struct Case {
    const char* edge;
    uint16_t first;
    uint16_t last;
    // Whether the scripted provider answers range queries. When it does not, the widths have to
    // come from single queries.
    bool rangeWorks;
    std::vector<int16_t> widths;
    // The exact provider queries in order, so a superfluous query fails the case just as a wrong
    // width does.
    std::vector<std::string> log;
  };
  // The range is clipped to the face before the provider is asked. For 63 to 72 the default width
  // is fetched first, then "range 65-70" fills positions 2 to 7, and 63, 64, 71 and 72 keep the 5.
  // If the range query fails, each code inside the face is asked singly. A range wholly inside the
  // face needs the default width only after such a failure, which is why "one 63" comes second in
  // the last case.
  const std::vector<Case> cases = {
      {"inside the face", 66, 68, true, {11, 12, 13}, {"range 66-68"}},
      {"wholly below the face", 50, 53, true, {5, 5, 5, 5}, {"one 63"}},
      {"wholly above the face", 80, 81, true, {5, 5}, {"one 63"}},
      {"past both ends",
       63,
       72,
       true,
       {5, 5, 10, 11, 12, 13, 14, 15, 5, 5},
       {"one 63", "range 65-70"}},
      {"range query fails",
       68,
       71,
       false,
       {13, 14, 15, 5},
       {"one 63", "range 68-70", "one 68", "one 69", "one 70"}},
      {"inside, range query fails",
       69,
       70,
       false,
       {14, 15},
       {"range 69-70", "one 63", "one 69", "one 70"}},
  };
  // One font serves all cases. "One 63" appears again in later logs, so the default width is asked
  // for anew in each call that needs it.
  GBitmapFont font(3, Description(), FontRequest(), nullptr);
  for (const Case& c : cases) {
    metrics_.rangeWorks = c.rangeWorks;
    metrics_.log.clear();
    GEscapementArray widths;
    EXPECT_EQ(font.GetRangeWidths(c.first, c.last, widths), 1) << c.edge;
    // Fatal, because the loop below indexes the expected widths with the count the font delivered.
    ASSERT_EQ(widths.GetCount(), c.widths.size()) << c.edge;
    for (uint32_t i = 0; i < widths.GetCount(); ++i) {
      EXPECT_EQ(widths.Get(i), c.widths[i]) << c.edge << ", position " << i;
    }
    EXPECT_EQ(metrics_.log, c.log) << c.edge;
  }
}

TEST_F(GFontImpBaseTest, WidthQueriesFailOnlyWhenTheDefaultWidthIsMissing) {
  GBitmapFont font(3, Description(), FontRequest(), nullptr);
  // 'Z' is code 90, beyond the face's last character 70, while 'A' and 'B' have widths of their
  // own.
  const std::u16string codes = u"AZB";
  GTextString text = UnicodeText(codes);
  const int16_t borrowed[3] = {-1, -1, -1};
  // The array starts as a view of the constant values above. The query has to put its results into
  // storage of the array's own, which the check of borrowed[1] confirms.
  GEscapementArray widths(borrowed, 3);
  EXPECT_EQ(font.GetTextWidths(text, widths), 1);
  EXPECT_EQ(widths.Get(0), 10);
  EXPECT_EQ(widths.Get(1), 5) << "'Z' is measured as the default character";
  EXPECT_EQ(widths.Get(2), 11);
  EXPECT_EQ(borrowed[1], -1) << "the caller's borrowed values stay untouched";

  metrics_.widths.erase(63);
  GEscapementArray more;
  EXPECT_EQ(font.GetTextWidths(text, more), 0);
  EXPECT_EQ(font.GetRangeWidths(50, 52, more), 0);
  metrics_.log.clear();
  EXPECT_EQ(font.GetRangeWidths(65, 66, more), 1) << "no default needed inside the face";
  EXPECT_EQ(font.GetRangeWidths(66, 65, more), 0) << "an inverted range";
}

TEST_F(GFontImpBaseTest, MetricQueriesPassHeightPlusInternalLeading) {
  GBitmapFont font(3, Description(), FontRequest(), nullptr);
  uint16_t a = 7;
  uint16_t b = 9;
  EXPECT_EQ(font.QueryMetricsA(&a, &b), 1);
  EXPECT_EQ(font.QueryMetricsB(nullptr, nullptr), 2);
  // Each entry holds the query, the size passed (40 + 6) and the two values the pointers led to.
  // Null pointers are allowed and logged as 0.
  EXPECT_EQ(metrics_.log, (std::vector<std::string>{"A 46 7 9", "B 46 0 0"}));
}

// A downloaded-font reference that notes its own deletion.
class NotedDownload : public GDownloadedFontBase {
 public:
  explicit NotedDownload(bool* deleted)
      : GDownloadedFontBase(new GDownloadedFontImpBase(nullptr)), deleted_(deleted) {}
  // The flag is the only way to observe the deletion, since the object itself cannot be asked
  // afterwards.
  ~NotedDownload() override { *deleted_ = true; }
  GDownloadedFontBase* Clone() const override { return nullptr; }

 private:
  // Not owned. The flag has to exist for as long as the object may still be deleted.
  bool* deleted_;
};

TEST_F(GFontImpBaseTest, TheLastHandleDeletesTheImplementationWithItsProviderAndRecord) {
  auto font = std::make_unique<GBitmapFont>(3, Description(), FontRequest(), nullptr);
  GFontImpBase* implementation = font->GetImplementation();
  // The handle that creates an implementation counts as its first use.
  EXPECT_EQ(implementation->GetUseCount(), 1);
  bool recordDeleted = false;
  auto* record = new NotedDownload(&recordDeleted);
  // The implementation takes ownership of the record, and the setter answers its argument.
  EXPECT_EQ(font->SetDownloadedFont(record), record);

  // Copying a handle adds a use to the shared implementation. Nothing below it is duplicated, so
  // the record and the provider are the same objects for both handles.
  std::unique_ptr<GFontBase> copy(static_cast<GFontBase*>(font->copy()));
  EXPECT_EQ(copy->GetImplementation(), implementation);
  EXPECT_EQ(implementation->GetUseCount(), 2);
  EXPECT_EQ(copy->GetDownloadedFont(), record) << "the record belongs to the implementation";
  copy.reset();
  EXPECT_EQ(implementation->GetUseCount(), 1);
  // One handle is still left, so dropping the copy must destroy neither the provider nor the
  // record.
  EXPECT_EQ(metrics_.destroyed, 0);
  EXPECT_FALSE(recordDeleted);

  font.reset();
  EXPECT_EQ(metrics_.destroyed, 1);
  EXPECT_TRUE(recordDeleted);

  // A record taken back is the caller's.
  GBitmapFont other(4, Description(), FontRequest(), nullptr);
  bool takenDeleted = false;
  auto* taken = new NotedDownload(&takenDeleted);
  other.SetDownloadedFont(taken);
  // Taking the record back clears the implementation's pointer, so `other` does not delete it at
  // the end of the scope and the test has to.
  EXPECT_EQ(other.TakeDownloadedFont(), taken);
  EXPECT_EQ(other.GetDownloadedFont(), nullptr);
  delete taken;
}

TEST_F(GFontImpBaseTest, SameComparesTheRenderingNotHowTheFontReachesThePrinter) {
  FontRequest request;
  request.escapement = GAngle(30.0f);
  FontRequest other = request;
  other.requestFlags = FontRequest::kDeviceFont;
  other.rotation = GAngle(90.0f);
  GBitmapFontImp a(1, Description(), request);
  // The font IDs 1 and 2 differ as well, and that does not matter to the comparison either.
  GBitmapFontImp b(2, Description(), other);
  EXPECT_TRUE(a.IsSame(b)) << "flags and rotation are not compared";

  FontDescription renamed = Description();
  // The old name is a prefix of the new one, so comparing only up to the shorter length would miss
  // the difference.
  renamed.SetFaceName("Test Face2");
  EXPECT_FALSE(a.IsSame(GBitmapFontImp(1, renamed, request)));
  FontDescription stretched = Description();
  stretched.horizontalScale = RealFromFloat(1.5f);
  EXPECT_FALSE(a.IsSame(GBitmapFontImp(1, stretched, request)));
  // As with the two descriptions above, a single field is changed, so the false answer can only
  // come from the orientation.
  FontRequest turned = request;
  turned.orientation = GAngle(1.0f);
  EXPECT_FALSE(a.IsSame(GBitmapFontImp(1, Description(), turned)));

  GBitmapFont withFont(1, Description(), request, nullptr);
  GBitmapFont withoutFont;
  // A handle without implementation equals only another such handle. Both directions are checked
  // because the missing implementation can be on either side.
  EXPECT_FALSE(withFont.IsSame(withoutFont));
  EXPECT_FALSE(withoutFont.IsSame(withFont));
  EXPECT_TRUE(withoutFont.IsSame(GBitmapFont()));
}

TEST_F(GFontImpBaseTest, StoredImplementationKeepsItsRecordsWithAnglesInWholeDegrees) {
  // Has to exist before Restore runs, as the stream makes the metrics provider through the factory
  // by its class ID.
  const GClassRegistration registration(&CreateScriptedMetrics, kScriptedMetricsId,
                                        "ScriptedMetrics");
  FontDescription description = Description();
  // The leading '@' marks a vertical face. It is not part of the name handed out later, which is
  // "Vertical Face" with IsVertical() answering 1.
  description.SetFaceName("@Vertical Face");
  description.horizontalScale = RealFromFloat(0.75f);
  FontRequest request;
  // Stored angles are cut to whole degrees, not rounded: 359.7 comes back as 359 and 90.9 as 90.
  // The -0.5 below returns as 359, the whole part of its equivalent 359.5.
  request.escapement = GAngle(359.7f);
  request.orientation = GAngle(-0.5f);
  request.rotation = GAngle(90.9f);
  request.effectiveWeight = 700;
  request.requestFlags = 5;
  // A negative value here and a wide one in wordB show that sign and all 32 bits survive storing.
  request.wordA = -3;
  request.wordB = 0x12345678;
  GBitmapFontImp font(77, description, request);
  font.BumpRevision();
  font.BumpRevision();

  const auto bytes = Save(font);
  // The announced size has to match exactly, as callers allocate their buffers by it.
  EXPECT_EQ(bytes.size(), font.recursiveStoreSize());
  const auto restored = Restore<GBitmapFontImp>(bytes);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetFontId(), 0) << "the font ID is not stored";
  // The stamp, unlike the font ID, survives storing. It is the key under which a font database
  // holds the implementation.
  EXPECT_EQ(restored->GetStamp(), font.GetStamp());
  EXPECT_EQ(restored->GetRevision(), 2u);
  EXPECT_TRUE(restored->GetDescription() == font.GetDescription());
  EXPECT_EQ(restored->GetFaceName().str(), "Vertical Face");
  EXPECT_EQ(restored->IsVertical(), 1);
  EXPECT_EQ(restored->GetEscapement().GetDegrees(), 359.0f);
  EXPECT_EQ(restored->GetOrientation().GetDegrees(), 359.0f);
  EXPECT_EQ(restored->GetRotation().GetDegrees(), 90.0f);
  EXPECT_EQ(restored->GetRequestFlags(), 5u);
  EXPECT_EQ(restored->GetRequest().wordA, -3);
  EXPECT_EQ(restored->GetRequest().wordB, 0x12345678u);
  ASSERT_NE(restored->GetMetricsProvider(), nullptr);
  EXPECT_EQ(restored->GetMetricsProvider()->isA(), kScriptedMetricsId);
}

TEST_F(GFontImpBaseTest, RevisionStopsGrowingAtTheFrozenValue) {
  GBitmapFontImp font(1, Description(), FontRequest());
  EXPECT_EQ(font.BumpRevision(), 1u);
  // At this value bumping changes nothing and answers the same number, so the revision can never
  // wrap round to look older.
  font.SetRevision(GFontImpBase::kFrozenRevision);
  EXPECT_EQ(font.BumpRevision(), GFontImpBase::kFrozenRevision);
}

// A font implementation whose glyph preparation follows a script.
class ScriptedFontImp : public GBitmapFontImp {
 public:
  ScriptedFontImp(const FontDescription& description, const FontRequest& request)
      : GBitmapFontImp(9, description, request) {}
  int32_t IsRealizable() override { return realizable; }
  int32_t RealizeGlyph(uint16_t code, int32_t charsetCode) override {
    // Noted before the result is decided, so a code that fails is in the list too.
    realized.push_back({code, charsetCode});
    return code == failing ? 0 : 1;
  }
  int32_t RealizeRange(int32_t kinds, int32_t charsetCode) override {
    ranges.push_back({kinds, charsetCode});
    // The 7 here and the 8 in RealizeText are arbitrary but distinct, so a test can see that the
    // handle passes on the implementation's own answer.
    return 7;
  }
  int32_t RealizeText(const GTextString& text, int32_t kinds) override {
    texts.push_back({text.GetLength(), kinds});
    return 8;
  }

  int32_t realizable = 1;
  // The code that RealizeGlyph refuses. The initial 0 refuses nothing in these tests, as none of
  // them marks code 0.
  uint16_t failing = 0;
  std::vector<std::pair<int32_t, int32_t>> realized;
  std::vector<std::pair<int32_t, int32_t>> ranges;
  // Text length and kinds of each RealizeText call.
  std::vector<std::pair<int32_t, int32_t>> texts;
};

TEST_F(GFontImpBaseTest, UsedCharactersAreRealizedInAscendingOrderAndAnyFailureCounts) {
  // The handle below takes ownership. The plain pointer is kept only to read the logs and set the
  // script, and is valid as long as the handle lives.
  auto* implementation = new ScriptedFontImp(Description(), FontRequest());
  GBitmapFont font(implementation, nullptr);
  // An empty set answers 0, the same value as a failure, so the result alone does not tell the two
  // apart.
  EXPECT_EQ(font.RealizeUsedChars(), 0) << "nothing used yet";

  // Marked as 0x416, 70, 65 and realized as 65, 70, 0x416. The 16 in each call is the charset code
  // from the description.
  const std::u16string codes = u"\u0416FA";
  EXPECT_EQ(font.MarkUsedChars(UnicodeText(codes)), 3);
  const std::u16string none;
  EXPECT_EQ(font.MarkUsedChars(UnicodeText(none)), 0);
  EXPECT_EQ(font.RealizeUsedChars(), 1);
  using Call = std::pair<int32_t, int32_t>;
  EXPECT_EQ(implementation->realized, (std::vector<Call>{{65, 16}, {70, 16}, {0x416, 16}}));

  // A failure in the middle: every code is still tried, and the result says so.
  implementation->realized.clear();
  // 70 is the middle one of the three codes, so a count of 3 proves that 0x416 is still tried
  // after it. It also shows that the marks outlast the first run.
  implementation->failing = 70;
  EXPECT_EQ(font.RealizeUsedChars(), 0);
  EXPECT_EQ(implementation->realized.size(), 3u);
}

TEST_F(GFontImpBaseTest, GlyphPreparationSkipsDeviceFontsAndUnrealizableFonts) {
  FontRequest device;
  device.requestFlags = FontRequest::kDeviceFont;
  auto* resident = new ScriptedFontImp(Description(), device);
  GBitmapFont residentFont(resident, nullptr);
  const std::u16string codes = u"AB";
  // A device font's glyphs are already in the printer, so the handle answers success and never
  // calls the implementation, as the empty logs confirm.
  EXPECT_EQ(residentFont.RealizeAllGlyphs(1, 16), 1);
  EXPECT_EQ(residentFont.RealizeTextGlyphs(UnicodeText(codes), 1), 1);
  EXPECT_TRUE(resident->ranges.empty());
  EXPECT_TRUE(resident->texts.empty());

  auto* implementation = new ScriptedFontImp(Description(), FontRequest());
  GBitmapFont font(implementation, nullptr);
  EXPECT_EQ(font.RealizeAllGlyphs(2, 4), 7);
  EXPECT_EQ(font.RealizeTextGlyphs(UnicodeText(codes), 3), 8);
  using Call = std::pair<int32_t, int32_t>;
  EXPECT_EQ(implementation->ranges, (std::vector<Call>{{2, 4}}));
  // The text "AB" has length 2, followed by the kinds value 3.
  EXPECT_EQ(implementation->texts, (std::vector<Call>{{2, 3}}));
  // From here the handle answers 0 where it passed on 7 and 8 before: IsRealizable() is asked anew
  // for each request.
  implementation->realizable = 0;
  EXPECT_EQ(font.RealizeAllGlyphs(2, 4), 0);
  EXPECT_EQ(font.RealizeTextGlyphs(UnicodeText(codes), 3), 0);

  // A handle without implementation can be queried freely; it answers zeros and an empty name.
  GBitmapFont empty;
  EXPECT_EQ(empty.RealizeAllGlyphs(1, 16), 0);
  EXPECT_EQ(empty.GetFontKind(), 0);
  EXPECT_EQ(empty.GetHeight(), 0);
  EXPECT_EQ(empty.GetFaceName().length(), 0u);
}

// Writes a model file with an empty device tree, enough for the driver
// server to make a device.
void WriteModel(const std::filesystem::path& file) {
  MPersistentComposite root;
  auto* tree = new GPeripheralComposite(353);
  tree->AddChild(new GPeripheralComposite(76));
  root.AddChild(tree);
  GStreamWriter writer(RWWString(RWUtf8ToUtf16(file.string())), kStreamBinary);
  *writer.GetStream() << static_cast<const RWCollectable*>(&root);
  // Pushes out what the stream still buffers, so the model file is complete before the driver
  // server reads it.
  writer.GetStream()->flush();
}

// A device registered with the process's driver server, with a font
// database of its own, for the tests of persisted handles.
class PersistedHandleTest : public GFontImpBaseTest {
 protected:
  PersistedHandleTest() {
    // The file has to exist before AcquireDevice, and its name without the extension has to equal
    // the identifier's model name, "Font Model".
    WriteModel(models_.Path() / "Font Model.zrm");
    device_ = dynamic_cast<TestRecorder*>(GetDriverServer()->AcquireDevice(
        new TestIdentifier(21, u"Font Printer", u"Font Model", u"LPT1:"), &handle_));
    // A constructor cannot use the fatal assertions, so a failure only leaves device_ null for the
    // test body to check.
    if (device_ == nullptr) return;
    // A saved handle refers to its device and to an entry in that device's font database, so the
    // device needs both the database and its own handle set before a font is saved.
    device_->fontDatabase = &database_;
    device_->handle = handle_;
  }
  ~PersistedHandleTest() override {
    if (device_ == nullptr) return;
    // The database gives up its implementations first, then the device forgets the database, and
    // only then is the device released, so it never holds a pointer to a dead database.
    database_.ReleaseAll();
    device_->fontDatabase = nullptr;
    GetDriverServer()->ReleaseDevice(handle_);
    GetDriverServer()->ReleaseCachedObjects();
  }

  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory models_;
  // Declared after models_, whose path it takes. Changing the order would read the path of a
  // directory object not yet built.
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", models_.Path().c_str()};
  GFontDatabase database_{nullptr};
  TestRecorder* device_ = nullptr;
  uint32_t handle_ = 0;
};

TEST_F(PersistedHandleTest, SavedHandleRegistersItsImplementationOnceAndRestoresToIt) {
  ASSERT_NE(device_, nullptr);
  GBitmapFont font(5, Description(), FontRequest(), device_);
  GFontImpBase* implementation = font.GetImplementation();
  // Raises the revision to 1, so that the test can later set it back to 0, below the saved one.
  implementation->BumpRevision();

  const auto bytes = Save(font);
  EXPECT_EQ(bytes.size(), font.recursiveStoreSize());
  // The handle's bytes hold only a key. Saving therefore also marks the implementation, so that
  // the database writes the font itself when it is spooled.
  EXPECT_EQ(implementation->GetSaveMark(), 1);
  EXPECT_EQ(database_.Contains(implementation->GetStamp()), 1);
  EXPECT_EQ(implementation->GetUseCount(), 2) << "the handle's and the database's";
  EXPECT_EQ(Save(font), bytes);
  EXPECT_EQ(implementation->GetUseCount(), 2) << "registered once";

  const auto restored = Restore<GBitmapFont>(bytes);
  ASSERT_NE(restored, nullptr);
  // The restored handle finds the live object through device and stamp. It is not a copy, so the
  // use count rises to 3.
  EXPECT_EQ(restored->GetImplementation(), implementation);
  EXPECT_EQ(restored->GetOwner(), device_);
  EXPECT_EQ(implementation->GetUseCount(), 3);
  EXPECT_TRUE(restored->IsSame(font));

  // The database now holds an older revision than the one saved.
  implementation->SetRevision(0);
  const auto stale = Restore<GBitmapFont>(bytes);
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(stale->GetImplementation(), nullptr);
  EXPECT_EQ(stale->GetHeight(), 0) << "a handle without implementation answers nothing";
}

TEST_F(PersistedHandleTest, HandleOfAnUnknownDeviceRestoresWithoutImplementation) {
  // Never registered with the driver server, so the device number in the saved handle leads
  // nowhere on restoring.
  TestRecorder stranger(0x7777);
  // Saving still needs a database to register the implementation in, so the save works and only
  // the restore comes up empty.
  GFontDatabase database(nullptr);
  stranger.fontDatabase = &database;
  GBitmapFont font(5, Description(), FontRequest(), &stranger);
  const auto restored = Restore<GBitmapFont>(Save(font));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetImplementation(), nullptr);
  EXPECT_EQ(restored->GetOwner(), nullptr);
  // Gives back the database's use while `font` still holds its own, so the implementation is
  // deleted with that last handle.
  database.ReleaseAll();
}

}  // namespace
