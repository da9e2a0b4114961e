// The settings object in the DEVMODE: packed at offset 270 as one zlib
// stream (checked with Python's zlib), restored with the public fields on
// top, the size limits of the data area, damaged packed data, and the
// conversions between settings and public fields at their edges.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "device/GState.h"
#include "device/GUIDriverContext.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GDocumentCommandBase.h"
#include "tests/core/driver/GPrinterDevModeTestFixture.h"
#include "tests/support/SettingIds.h"
#include "tests/support/TestPrograms.h"

using namespace devmode_test;
using namespace DevModeLayout;

namespace {

using Bytes = std::vector<uint8_t>;

// The settings persisted as PackSettings persists them, written here through
// the stream classes directly.
Bytes Persisted(const RWCollectable& settings) {
  // 4096 bytes is also the limit named in the damaged-data cases below, so settings built for
  // these tests have to persist within it.
  Bytes buffer(4096);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << static_cast<const RWCollectable*>(&settings);
  // The flush comes before GetPosition because the buffer is cut to that count; bytes still
  // waiting in the stream would be missing from the result.
  writer.GetStream()->flush();
  buffer.resize(writer.GetPosition());
  return buffer;
}

// Python's zlib over `packed`; false when it is not one whole zlib stream.
bool PythonInflate(const Bytes& packed, Bytes* expanded) {
  // A missing python3 also gives false, just like a damaged stream, so a caller that wants to tell
  // the two apart looks for python3 itself first.
  const auto python = FindOnPath("python3");
  if (!python) return false;
  const auto dir = std::filesystem::path(::testing::TempDir());
  const std::string in = (dir / "GPrinterDevModeSettings.z").string();
  const std::string out = (dir / "GPrinterDevModeSettings.out").string();
  // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(packed.data()),
             static_cast<std::streamsize>(packed.size()));
  // A decompressobj is used because it exposes eof and unused_data: a stream that stops early or
  // has bytes after its end exits with 3 and writes no output. Corrupt data raises an exception,
  // which also gives a nonzero status.
  const std::string script =
      "import sys,zlib\n"
      "d=zlib.decompressobj(); data=d.decompress(open(sys.argv[1],'rb').read())\n"
      "sys.exit(3) if not d.eof or d.unused_data else open(sys.argv[2],'wb').write(data)";
  const int status = RunProgram(*python, {"python3", "-c", script, in, out});
  // When the script wrote no output file, this stream fails to open and `expanded` ends up empty
  // instead of keeping its earlier content.
  std::ifstream result(out, std::ios::binary);
  expanded->assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return status == 0;
}

// compressBound gives the worst-case size, so compress2 has enough room. `length` goes in as the
// capacity of `out` and comes back as the bytes written, which the resize then keeps.
Bytes Deflate(const Bytes& input) {
  uLongf length = compressBound(static_cast<uLong>(input.size()));
  Bytes out(length);
  compress2(out.data(), &length, input.data(), static_cast<uLong>(input.size()), 9);
  out.resize(length);
  return out;
}

// Gives -1 when the id is absent, so a missing setting fails a comparison instead of crashing. The
// cast is unchecked: `id` must belong to a GValueAttribute. The search also reaches nested
// children, which the resolution checks need because 325 sits inside composite 249.
int16_t SettingValue(GObjectBase* settings, int32_t id) {
  GObjectBase* found = settings->FindById(id);
  return found != nullptr ? static_cast<GValueAttribute*>(found)->GetValue() : -1;
}

// Gives driver_ the configuration that the conversions look things up in: the resolutions with
// their variants, and one named paper source. Tests that need a printer without these build a
// DevModeTestDriver of their own.
class GPrinterDevModeSettingsTest : public DevModeTest {
 protected:
  void SetUp() override {
    auto* resolutions = new GAttributeComposite(206);
    // 600 x 600 is listed twice, as variants 2 and 3, so tests can tell a variant that is kept (2)
    // from a fallback to the pair's last one (3). 300 x 300 has variant 1 alone.
    resolutions->AddChild(ResolutionEntry(300, 300, 1));
    resolutions->AddChild(ResolutionEntry(600, 600, 2));
    resolutions->AddChild(ResolutionEntry(600, 600, 3));
    driver_.Configure(resolutions);
    driver_.Configure(Value(231, 1));
    // Named source "Envelope Feeder" is device source 60 (public 16700).
    auto* names = new MAssociationList(193);
    names->Insert(new MPersistentAssociation(Value(0, 60), String(0, "Envelope Feeder")));
    driver_.Configure(names);
  }

  // A job's settings touching every converted group.
  static GState* JobSettings() {
    // The caller owns the returned object; the tests put it straight into a unique_ptr.
    auto* settings = new GState(360);
    settings->AddChild(Value(265, 90));
    settings->AddChild(Value(260, 5));
    settings->AddChild(Value(291, 3));
    settings->AddChild(Value(258, 2));
    // Variant 3 is one that SetUp lists for 600 x 600, so it survives the trip through the public
    // fields, which hold no variant.
    settings->AddChild(Composite(249, {Value(323, 600), Value(324, 600), Value(325, 3)}));
    // 294 has to be present for 296 to count: together they give monochrome here, while 296
    // without 294 gives colour in ConversionEdges.
    settings->AddChild(Value(294, 1));
    settings->AddChild(Value(296, 1));
    settings->AddChild(Value(298, 1));
    settings->AddChild(Value(350, 1));
    settings->AddChild(Value(351, 2));
    settings->AddChild(Value(253, 2));
    settings->AddChild(Value(292, 1));
    // No public field carries this text, so it can come back only through the packed stream.
    settings->AddChild(String(400, "a setting the public part never shows"));
    return settings;
  }
};

TEST_F(GPrinterDevModeSettingsTest, PackedSettingsAreOneZlibStreamAtOffset270) {
  // PythonInflate reports a missing python3 as false, which would look like a bad stream here.
  if (!FindOnPath("python3")) GTEST_SKIP() << "python3 is not on PATH";
  GPrinterDevMode record(&driver_);
  const std::unique_ptr<GState> settings(JobSettings());
  ASSERT_EQ(record.StoreSettings(settings.get()), 1);
  const uint16_t used = ReadU16(record.GetBuffer(), 266);
  // A zlib header alone takes 2 bytes, so more than 2 means there is content after it. The upper
  // bound is the size of the data area: 1172 - 270 = 902.
  ASSERT_GT(used, 2);
  ASSERT_LE(used, 902);
  // Takes exactly the recorded length. As PythonInflate refuses both a cut stream and trailing
  // bytes, this also proves that the used length at 266 is exact.
  const Bytes packed(record.GetBuffer() + 270, record.GetBuffer() + 270 + used);
  Bytes expanded;
  ASSERT_TRUE(PythonInflate(packed, &expanded));
  EXPECT_EQ(expanded, Persisted(*settings));
  EXPECT_EQ(ReadU16(record.GetBuffer(), 262), 4);
  EXPECT_EQ(ReadU16(record.GetBuffer(), 264), 50);
}

// StoreSettings does two things that are checked in turn: it converts the settings to public
// fields and packs the whole object. RestoreSettings unpacks the object and then lays the public
// fields over it.
TEST_F(GPrinterDevModeSettingsTest, StoreAndRestoreGiveTheSettingsBack) {
  GPrinterDevMode record(&driver_);
  const std::unique_ptr<GState> settings(JobSettings());
  ASSERT_EQ(record.StoreSettings(settings.get()), 1);

  // The public fields as the settings set them.
  EXPECT_EQ(Held16(record, kOrientation), kLandscape);
  EXPECT_EQ(Held16(record, kPaperSize), 5);
  EXPECT_EQ(NameAt(record, kFormName), RWWString(u"Legal"));
  EXPECT_EQ(Held16(record, kCopies), 3);
  // This 258 is the public code for source 2 (256 + 2) and has nothing to do with setting id 258,
  // which holds the source.
  EXPECT_EQ(Held16(record, kDefaultSource), 258);
  EXPECT_EQ(Held16(record, kPrintQuality), 600);
  EXPECT_EQ(Held16(record, kColor), kMonochrome);
  // The ICM codes are not the setting values, nor a fixed step from them: intent 2 is stored as 3
  // here, while intent 0 is stored as 2 in the default record.
  EXPECT_EQ(Held32(record, kICMMethod), 2u);
  EXPECT_EQ(Held32(record, kICMIntent), 3u);
  EXPECT_EQ(Held16(record, kDuplex), kDuplexHorizontal) << "long edge in landscape";
  EXPECT_EQ(Held16(record, kCollate), 1);
  // The whole mask is compared, 0x0601BF03, so a bit set without its setting fails the test just
  // as a missing one does.
  EXPECT_EQ(Held32(record, kFields), 0x1u | 0x2 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 |
                                         0x8000 | 0x10000 | 0x02000000 | 0x04000000);

  // The restored object is new and belongs to the caller; null means that nothing could be
  // restored.
  const std::unique_ptr<GAttributeComposite> restored(record.RestoreSettings());
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(restored->IsSame(*settings));

  // The public fields win: an application's change reaches the settings.
  WriteI16(record.GetBuffer(), kCopies, 9);
  WriteI16(record.GetBuffer(), kDuplex, kDuplexVertical);
  const std::unique_ptr<GAttributeComposite> changed(record.RestoreSettings());
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(SettingValue(changed.get(), 291), 9);
  EXPECT_EQ(SettingValue(changed.get(), 253), 1) << "vertical in landscape is short edge";
}

// Checks both sides of the 902-byte limit: a stream that fills the data area exactly is stored,
// and one byte more is refused without touching the packed data already there.
TEST_F(GPrinterDevModeSettingsTest, SettingsThatCompressTo903BytesLeaveTheOldData) {
  GPrinterDevMode record(&driver_);
  // Random lower-case text compresses to a little over half its length, so
  // some length gives each packed size; find the ones for 902 and 903. A
  // compressed size can skip a value, so several texts are tried.
  std::unique_ptr<GState> fits;
  std::unique_ptr<GState> tooBig;
  uint8_t scratch[4096];
  // The texts are the same on every run: the standard fixes the output of mt19937 for a given
  // seed, and a plain remainder is used instead of a distribution, whose results differ between
  // libraries.
  for (uint32_t seed = 903; seed < 903 + 16 && !(fits && tooBig); ++seed) {
    std::mt19937 random(seed);
    std::string text(3000, 'a');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    // Copies is 2 here and 4 in the `small` settings below, so the last check can tell which
    // object a restored value came from.
    const auto withText = [&](size_t length) {
      auto* settings = new GState(360);
      settings->AddChild(Value(291, 2));
      settings->AddChild(String(400, text.substr(0, length).c_str()));
      return std::unique_ptr<GState>(settings);
    };
    // A random letter out of 26 carries about 4.7 bits, so 902 bytes correspond to roughly 1500
    // characters, well inside the range of 1000 to 2999 that is searched.
    for (size_t length = 1000; length < text.size() && !(fits && tooBig); ++length) {
      std::unique_ptr<GState> candidate = withText(length);
      // The scratch buffer is larger than the 902-byte data area so that sizes beyond the limit
      // can be measured too.
      const uint32_t packed = GDevModeBase::PackSettings(scratch, sizeof scratch, candidate.get());
      // `packed` cannot equal both sizes, so a candidate is moved at most once and the second test
      // never works on an emptied pointer.
      if (packed == 902 && !fits) fits = std::move(candidate);
      if (packed == 903 && !tooBig) tooBig = std::move(candidate);
    }
  }
  ASSERT_TRUE(fits && tooBig) << "no text length packs to exactly 902 and 903 bytes";

  EXPECT_EQ(record.StoreSettings(fits.get()), 1);
  EXPECT_EQ(ReadU16(record.GetBuffer(), 266), 902);

  const std::unique_ptr<GState> small(new GState(360));
  small->AddChild(Value(291, 4));
  small->AddChild(String(400, "the old settings"));
  ASSERT_EQ(record.StoreSettings(small.get()), 1);
  // Covers the used length, the capacity and the data area: 2 + 2 + 902 = 906 bytes. The public
  // fields are left out on purpose, as the failing store does change them.
  const Bytes before(record.GetBuffer() + 266, record.GetBuffer() + 1172);

  EXPECT_EQ(record.StoreSettings(tooBig.get()), 0);
  EXPECT_EQ(Bytes(record.GetBuffer() + 266, record.GetBuffer() + 1172), before);
  // The old packed data comes back; the public fields were already updated.
  const std::unique_ptr<GAttributeComposite> restored(record.RestoreSettings());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(static_cast<GStringAttribute*>(restored->FindById(400))->GetValue(),
            RWCString("the old settings"));
  // The old packed stream holds 4 copies, but the refused store had already written its 2 to the
  // public field, and public fields win on restore.
  EXPECT_EQ(SettingValue(restored.get(), 291), 2);
}

// Each case must give null, not a half-read object. The data is damaged at different depths: the
// length, the zlib stream, the expanded size, and the class of the object found inside.
TEST_F(GPrinterDevModeSettingsTest, DamagedPackedDataRestoresNothing) {
  GPrinterDevMode record(&driver_);
  const std::unique_ptr<GState> settings(JobSettings());
  ASSERT_EQ(record.StoreSettings(settings.get()), 1);
  // A whole valid record, copied back before every case, so that damage from one case cannot make
  // the next one fail for the wrong reason.
  const Bytes good(record.GetBuffer(), record.GetBuffer() + 1172);

  struct Case {
    const char* edge;
    Bytes data;  // the data area from offset 270; empty: keep
    // Written to offset 266 independently of the size of `data`. The last case relies on this: it
    // leaves the good stream in place and says that 20 bytes of it are used.
    uint16_t used;
  };
  // 5000 equal bytes compress to a tiny stream that fits the data area easily, so the refusal
  // comes from the expanded size and not from the packed one.
  Bytes expandsTooFar = Deflate(Bytes(5000, 'x'));
  // The stream and the object in it are both well formed; only the class is wrong for a settings
  // object.
  Bytes notAComposite = Deflate(Persisted(GValueAttribute(3, 291)));
  // A document start whose driver flag is set, followed by device handle 1.
  Bytes command = Persisted(GDocumentStart(u"doc", u"LPT1:", nullptr, 0));
  // The flag takes the last four persisted bytes, lowest byte first, so the fourth byte from the
  // end turns it on. The handle appended next uses the same byte order.
  command[command.size() - 4] = 1;
  command.insert(command.end(), {1, 0, 0, 0});
  command = Deflate(command);
  Bytes garbage(200);
  std::mt19937 random(7);
  // Setting the lowest bit keeps every byte from being 0. A first byte of 0 is a case of its own
  // and would hide what random data does.
  for (uint8_t& b : garbage) b = static_cast<uint8_t>(random() | 1);
  const std::vector<Case> cases = {
      {"first data byte 0, used length set", {0}, 100},
      {"expands past the 4096-byte buffer", expandsTooFar,
       static_cast<uint16_t>(expandsTooFar.size())},
      {"not an attribute composite", notAComposite, static_cast<uint16_t>(notAComposite.size())},
      {"a document command", command, static_cast<uint16_t>(command.size())},
      {"random bytes", garbage, 200},
      {"stream cut short", {}, 20},
  };
  for (const Case& c : cases) {
    std::copy(good.begin(), good.end(), record.GetBuffer());
    std::copy(c.data.begin(), c.data.end(), record.GetBuffer() + 270);
    WriteU16(record.GetBuffer(), 266, c.used);
    EXPECT_EQ(record.RestoreSettings(), nullptr) << c.edge;
  }
  // Calls the unpacking directly, so the 4096-byte limit is shown to hold without a record or its
  // length fields.
  EXPECT_EQ(GDevModeBase::UnpackSettings(expandsTooFar.data(),
                                         static_cast<uint32_t>(expandsTooFar.size())),
            nullptr);
}

// The blocks run in order and several share `record` and driver_, so changes carry over:
// SetColorClass(2), for example, still applies in the resolution block at the end.
TEST_F(GPrinterDevModeSettingsTest, ConversionEdges) {
  // 180 degrees shows as portrait and stays 180 where the printer has it.
  for (const bool has180 : {true, false}) {
    DevModeTestDriver driver(has180 ? u"Rotating Printer" : u"Plain Printer");
    auto* allowed = new GAttributeComposite(205);
    for (int16_t degrees : {0, 90}) allowed->AddChild(Value(0, degrees));
    // Composite 205 lists the orientations a printer offers. With 180 left out, the same portrait
    // field has to come back as 0.
    if (has180) allowed->AddChild(Value(0, 180));
    driver.Configure(allowed);
    GPrinterDevMode record(&driver);
    const std::unique_ptr<GState> settings(new GState(360));
    settings->AddChild(Value(265, 180));
    record.SettingsToPublic(settings.get());
    EXPECT_EQ(Held16(record, kOrientation), kPortrait);
    // The settings still hold 180 at this point. The public field says just portrait, so the old
    // value decides whether 180 is kept, provided the printer offers it.
    record.PublicToSettings(settings.get());
    EXPECT_EQ(SettingValue(settings.get(), 265), has180 ? 180 : 0);
  }

  GPrinterDevMode record(&driver_);
  // A named paper source goes out as its public code and comes back by name.
  const std::unique_ptr<GState> named(new GState(360));
  // Source 19 leaves the choice to the name in 261. The name is looked up in list 193, giving
  // device source 60, which goes out as 16700.
  named->AddChild(Value(258, 19));
  named->AddChild(String(261, "Envelope Feeder"));
  record.SettingsToPublic(named.get());
  EXPECT_EQ(Held16(record, kDefaultSource), static_cast<int16_t>(16700));
  // Both settings are overwritten first, so the values checked below must have come from the
  // public field.
  static_cast<GValueAttribute*>(named->FindById(258))->SetValue(1);
  static_cast<GStringAttribute*>(named->FindById(261))->SetValue("");
  record.PublicToSettings(named.get());
  EXPECT_EQ(SettingValue(named.get(), 258), 19);
  EXPECT_EQ(static_cast<GStringAttribute*>(named->FindById(261))->GetValue(),
            RWCString("Envelope Feeder"));

  // A user form as paper source: found by position in the job's user forms
  // (701), whose mappings start at public code 16690 and device value 50.
  DevModeTestDriver users(u"User Form Printer");
  users.buildJob = [] {
    return Composite(0, {Composite(701, {String(0, "User One"), String(0, "User Two")})});
  };
  auto* userNames = new MAssociationList(193);
  // "User Two" is at position 1, so its device value is 50 + 1 = 51 and its public code 16690 + 1
  // = 16691. Both must agree for the name to be found in either direction.
  userNames->Insert(new MPersistentAssociation(Value(0, 51), String(0, "User Two")));
  users.Configure(userNames);
  GPrinterDevMode userRecord(&users);
  WriteU32(userRecord.GetBuffer(), kFields, kDefaultSourceBit);
  WriteI16(userRecord.GetBuffer(), kDefaultSource, static_cast<int16_t>(16691));
  const std::unique_ptr<GState> userSource(new GState(360));
  userSource->AddChild(Value(258, 1));
  userSource->AddChild(String(261, ""));
  userRecord.PublicToSettings(userSource.get());
  EXPECT_EQ(SettingValue(userSource.get(), 258), 19);
  EXPECT_EQ(static_cast<GStringAttribute*>(userSource->FindById(261))->GetValue(),
            RWCString("User Two"));
  // Clears the field so that the 16691 expected below has to be written again from the name.
  WriteI16(userRecord.GetBuffer(), kDefaultSource, 0);
  userRecord.SettingsToPublic(userSource.get());
  EXPECT_EQ(Held16(userRecord, kDefaultSource), static_cast<int16_t>(16691));

  // Without a colour selection the record says colour, whatever the printer.
  driver_.SetColorClass(2);
  const std::unique_ptr<GState> plain(new GState(360));
  plain->AddChild(Value(296, 1));
  record.SettingsToPublic(plain.get());
  EXPECT_EQ(Held16(record, kColor), kColour);
  EXPECT_NE(Held32(record, kFields) & kColorBit, 0u);

  // Collation asked for on a printer without it.
  DevModeTestDriver noCollation(u"No Collation Printer");
  GPrinterDevMode other(&noCollation);
  const std::unique_ptr<GState> collated(new GState(360));
  collated->AddChild(Value(292, 1));
  other.SettingsToPublic(collated.get());
  EXPECT_EQ(Held32(other, kFields) & kCollateBit, 0u);
  EXPECT_EQ(Held16(other, kCollate), 0);
  // The request is reset from 1 to 0 even though the record's collate bit is clear, so the
  // settings do not keep asking for something the printer lacks.
  other.PublicToSettings(collated.get());
  EXPECT_EQ(SettingValue(collated.get(), 292), 0);

  // A resolution variant the printer has for the pair is kept; another one
  // becomes the pair's last variant.
  const std::unique_ptr<GState> resolution(new GState(360));
  resolution->AddChild(Composite(249, {Value(323, 600), Value(324, 600), Value(325, 2)}));
  record.SettingsToPublic(resolution.get());
  record.PublicToSettings(resolution.get());
  EXPECT_EQ(SettingValue(resolution.get(), 325), 2);
  // The record still holds 600 x 600 from the store with variant 2. That 2 does not come back,
  // because the variant is judged from the settings: 7 is not listed, so the last one, 3, is
  // taken.
  static_cast<GValueAttribute*>(resolution->FindById(325))->SetValue(7);
  record.PublicToSettings(resolution.get());
  EXPECT_EQ(SettingValue(resolution.get(), 325), 3);
}

// Every row of the public-field table: its setting group fills its fields
// and sets its bits, and the fields bring the group back into settings that
// held other values.
// The source that asks for no particular tray (19, what the sheets choose
// while papers are assigned to trays) goes out as automatic selection: a
// tray the record held before never comes back from its public field.
TEST_F(GPrinterDevModeSettingsTest, NoParticularTrayReplacesTheTrayTheRecordHeld) {
  // The second and third arguments pair a public code with a device source: 7 with 6, and 4 with
  // 18. Code 7 is the one the cases expect for automatic selection.
  driver_.GetTrayMappings()->AddMapping(new GResourceMapping(2007, 7, 6));
  driver_.GetTrayMappings()->AddMapping(new GResourceMapping(2004, 4, 18));
  struct Case {
    const char* edge;
    const char* name;
    int16_t held, sent, source;
  };
  const Case cases[] = {
      {"no name: automatic selection", "", 4, 7, 6},
      {"a name nothing resolves: automatic selection", "No Such Feeder", 4, 7, 6},
      {"a name that resolves keeps its own code", "Envelope Feeder", 4, 16700, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    GPrinterDevMode record(&driver_);
    // Puts a tray into the record with its bit set, as an earlier job would have left it. The
    // conversion has to replace this 4, not skip the field.
    WriteU32(record.GetBuffer(), kFields, kDefaultSourceBit);
    WriteI16(record.GetBuffer(), kDefaultSource, c.held);
    const std::unique_ptr<GState> settings(new GState(360));
    settings->AddChild(Value(258, 19));
    settings->AddChild(String(261, c.name));
    record.SettingsToPublic(settings.get());
    EXPECT_EQ(Held16(record, kDefaultSource), c.sent);
    EXPECT_NE(Held32(record, kFields) & kDefaultSourceBit, 0u);
    record.PublicToSettings(settings.get());
    // Code 7 comes back as source 6, so the settings do not return to 19. The named feeder does,
    // because its code 16700 leads back to a name.
    EXPECT_EQ(SettingValue(settings.get(), 258), c.source);
  }
}

// Driven by the table itself: a row added to PublicFieldRows fails here until it has a case in the
// list below.
TEST_F(GPrinterDevModeSettingsTest, EveryPublicFieldRowRoundTrips) {
  namespace S = Setting;
  driver_.Configure(Composite(205, {Value(0, 0), Value(0, 90)}));  // the orientations offered
  driver_.SetColorClass(1);
  struct Case {
    int32_t setting;  // the row's
    // Builders instead of finished attributes, so each call makes new children for the settings
    // object they are added to.
    std::function<std::vector<GAttributeBase*>()> asked;
    std::function<std::vector<GAttributeBase*>()> other;
    // May name fewer ids than `asked` sets. Settings that are there just to enable a group, such
    // as the colour selection, are equal on both sides and are not compared.
    std::vector<int32_t> comesBack;
  };
  const auto values = [](std::vector<std::pair<int32_t, int16_t>> pairs) {
    // Captures a copy: the returned lambda outlives the parameter, so a reference would dangle by
    // the time the case is run.
    return [pairs] {
      std::vector<GAttributeBase*> children;
      for (const auto& [id, value] : pairs) children.push_back(Value(id, value));
      return children;
    };
  };
  const auto resolution = [](int16_t x, int16_t y, int16_t variant) {
    return [=] {
      return std::vector<GAttributeBase*>{
          Composite(S::kResolutionGroup,
                    {Value(S::kHorizontalResolution, x), Value(S::kVerticalResolution, y),
                     Value(S::kBitsPerPixel, variant)})};
    };
  };
  // For each id in `comesBack`, `asked` and `other` hold different values; with equal ones a row
  // would pass without any conversion. The duplex row also fixes the orientation, because the
  // public duplex code depends on it.
  const Case cases[] = {
      {S::kOrientation,
       values({{S::kOrientation, 90}}),
       values({{S::kOrientation, 0}}),
       {S::kOrientation}},
      {S::kPaperSize, values({{S::kPaperSize, 5}}), values({{S::kPaperSize, 1}}), {S::kPaperSize}},
      {S::kCopies, values({{S::kCopies, 3}}), values({{S::kCopies, 1}}), {S::kCopies}},
      {S::kPaperSource,
       values({{S::kPaperSource, 2}}),
       values({{S::kPaperSource, 1}}),
       {S::kPaperSource}},
      // 600 x 600 has no variant 1: the pair's last one, 3, comes back.
      {S::kHorizontalResolution,
       resolution(600, 600, 3),
       resolution(300, 300, 1),
       {S::kHorizontalResolution, S::kVerticalResolution, S::kBitsPerPixel}},
      {S::kColorMode,
       values({{S::kColorSelection, 1}, {S::kColorMode, 1}}),
       values({{S::kColorSelection, 1}, {S::kColorMode, 0}}),
       {S::kColorMode}},
      {S::kColorMatching,
       values({{S::kColorMatching, 1}, {S::kColorMatchingMethod, 1}, {S::kRenderingIntent, 2}}),
       values({{S::kColorMatching, 1}, {S::kColorMatchingMethod, 0}, {S::kRenderingIntent, 0}}),
       {S::kColorMatchingMethod, S::kRenderingIntent}},
      {S::kDuplex,
       values({{S::kOrientation, 90}, {S::kDuplex, 2}}),
       values({{S::kOrientation, 90}, {S::kDuplex, 0}}),
       {S::kDuplex}},
      {S::kCollation, values({{S::kCollation, 1}}), values({{S::kCollation, 0}}), {S::kCollation}},
  };
  const auto settingsOf = [](const std::function<std::vector<GAttributeBase*>()>& children) {
    auto settings = std::make_unique<GState>(360);  // a settings object
    for (GAttributeBase* child : children()) settings->AddChild(child);
    return settings;
  };
  for (const GDevMode::PublicFieldRow& row : GDevMode::PublicFieldRows()) {
    SCOPED_TRACE("setting " + std::to_string(row.attributeId));
    const Case* found = nullptr;
    for (const Case& c : cases) {
      if (c.setting == row.attributeId) found = &c;
    }
    ASSERT_NE(found, nullptr) << "no case for the row";
    GPrinterDevMode record(&driver_);
    // A default record already has some bits set, duplex among them, and those would let the check
    // on the row's bits pass without the conversion setting them.
    WriteU32(record.GetBuffer(), kFields, 0);
    const std::unique_ptr<GState> asked = settingsOf(found->asked);
    record.SettingsToPublic(asked.get());
    EXPECT_EQ(Held32(record, kFields) & row.fieldBits, row.fieldBits);
    const std::unique_ptr<GState> other = settingsOf(found->other);
    record.PublicToSettings(other.get());
    for (const int32_t id : found->comesBack)
      EXPECT_EQ(SettingValue(other.get(), id), SettingValue(asked.get(), id)) << "setting " << id;
  }
}

TEST_F(GPrinterDevModeSettingsTest, ApplyToMergesTheSettingsIntoTheJobSettings) {
  // Its job starts with 1 copy, so the 4 read at the end must have come from the record.
  class JobContext : public GUIDriverContext {
   public:
    GAttributeBase* BuildJobSettings() override {
      auto* job = new GState(360);
      job->AddChild(Value(291, 1));
      return job;
    }
  } context;
  GPrinterDevMode record(&driver_);
  EXPECT_EQ(record.ApplyTo(&context), 0) << "no packed settings yet";
  const std::unique_ptr<GState> settings(new GState(360));
  settings->AddChild(Value(291, 4));
  ASSERT_EQ(record.StoreSettings(settings.get()), 1);
  // A null context gives 0 even though settings are stored by now, so this result is not the one
  // for an empty record above.
  EXPECT_EQ(record.ApplyTo(nullptr), 0);
  EXPECT_EQ(record.ApplyTo(&context), 1);
  EXPECT_EQ(SettingValue(context.GetJobSettings(), 291), 4);
}

}  // namespace
