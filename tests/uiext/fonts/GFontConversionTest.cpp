/*
 * Checks how PFM printer font metrics and PCM cartridge files become font records. The static
 * readers run on files built in memory, first well formed and then with single offsets or sizes
 * damaged. The fixture tests write such files to a temporary directory, convert them for a PCL 5e
 * or a PCL XL driver, and compare result codes, names and record bytes. The outside converter is
 * looked up in a second directory, where a test must install it first. The cartridge test passes
 * its fonts on to a GFontDescriptionWriter and collects the failures in a report.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GPeripheralComposite.h"
#include "device/GUIDriverContext.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pclxl/GOcelin.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/PfmBuilder.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/fonts/GFontConversion.h"
#include "uiext/fonts/GFontDescriptionWriter.h"
#include "win32/WinProfile.h"
#include "winui/WinWindows.h"

using namespace pfmbuild;

namespace {

// A UI driver object whose printer speaks one printer language.
class LanguageDriver : public GUIDriverContext {
 public:
  // The language object hangs below the kPrinter node and that node below the root, and SetPrinter
  // receives the tree only when it is complete. This class keeps no pointer to the nodes and
  // deletes none of them.
  explicit LanguageDriver(GPdlDeviceBase* backEnd) {
    SetNames(u"Office Printer", u"Office Model", u"LPT1:");
    auto* root = new GPeripheralComposite(353);
    auto* device = new GPeripheralComposite(AttributeId::kPrinter);
    device->SetConfiguration(new GConfiguration(198));
    device->AddChild(backEnd);
    root->AddChild(device);
    SetPrinter(root);
  }
};

class GFontConversionTest : public testing::Test {
 protected:
  // The converter notice outlives a single converter object, so it is reset for each test.
  // Otherwise a test that runs without the converter could use up the one message box that
  // MissingConverterIsReportedOnceAndTheConversionStands counts.
  GFontConversionTest() {
    GPfmFontConverter::ResetConverterNotice();
    UiResetRecords();
  }

  RWWString Write(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = files_.Path() / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the bytes as they were built.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return RWWString(path.u16string().c_str());
  }
  // Puts the outside converter into the driver directory.
  void InstallConverter() {
    // copy_file throws when the target already exists, so a test can call this only once.
    std::filesystem::copy_file(ZR_FONTCV_LIBRARY, drivers_.Path() / "libzrfontcv.so");
  }

  ScopedTemporaryDirectory files_;
  ScopedTemporaryDirectory drivers_;
  // Takes its value from drivers_, which therefore has to be declared before it. Members are
  // destroyed in reverse order, so this one goes before the directory it names.
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", drivers_.Path().c_str()};
  ScopedSettingsRoot settings_;
  LanguageDriver pcl5e_{new GPcl5e};
  LanguageDriver pclxl_{new GOcelin};
};

// The PCL 5 and PCL XL checks as the printer languages answer them.
int EscapeLanguage(const RWCString& text) {
  // One escape character anywhere marks the text as this language's selection string; an empty
  // text gives 0.
  return text.str().find('\x1B') != std::string::npos ? 1 : 0;
}

TEST(GPfmCodeTables, SymbolSetsByDesignationAndCharacterSet) {
  struct Case {
    const char* selection;
    int32_t kind;
    uint16_t code;
  };
  // A designation's value is its number times 32 plus the letter's distance from '@': 5T is 5 * 32
  // + 20 = 180, and 8U is 8 * 32 + 21 = 277. Kind 0 reads it after the "\x1B(" prefix, kind 1
  // after the first "!". A value that is not listed, or a string with nothing to read, gives code
  // 0.
  const Case designations[] = {
      {"\x1B(5T", 0, 212},           // 5T is 180
      {"\x1B(19U\x1B(s1p", 0, 210},  // 19U is 629, cut at the next escape
      {"\x1B(581L", 0, 8},           // 581L is 18604
      {"\x1B(579L", 0, 6},
      {"\x1B(8U\x1B(s0p", 0, 0},  // 8U (277) is not listed
      {"!18N!Arial!x", 1, 207},   // XL: after the first "!" up to the next
      {"!5T", 1, 212},            // no "!" after it: the whole remainder
      {"", 0, 0},
      {"\x1B(", 0, 0},  // nothing left after the prefix
  };
  for (const Case& c : designations) {
    EXPECT_EQ(GPfmFontConverter::DesignationCode(RWCString(c.selection), c.kind), c.code)
        << c.selection + (c.kind == 0 ? 1 : 0);
  }
  // Pairs of a Windows character set number and its expected code. The sets 0, 1 and 255 share the
  // code 210.
  const std::pair<uint8_t, uint16_t> charSets[] = {
      {2, 5},     {128, 202}, {129, 205}, {130, 216}, {134, 204}, {136, 206},
      {161, 211}, {162, 212}, {177, 213}, {178, 214}, {186, 215}, {204, 209},
      {222, 201}, {238, 208}, {0, 210},   {1, 210},   {255, 210},
  };
  for (auto [charSet, code] : charSets) {
    EXPECT_EQ(GPfmFontConverter::CharacterSetCode(charSet), code) << int{charSet};
  }
}

TEST(GPfmReader, WidthTableMovesTheExtensionTableOfVariablePitchPrinterFonts) {
  struct Case {
    const char* name;
    uint8_t pitch;
    const char* device;
    uint32_t extension;
  };
  // The extension table follows the 117-byte header directly unless a width table lies between
  // them. For the characters 32 to 255 that table has 224 entries and one more, two bytes each:
  // 117 + 225 * 2 = 567. The PostScript case is variable pitch too but has no such table, so pitch
  // alone does not decide it.
  const Case cases[] = {
      {"variable pitch 32..255", 0x31, "PCL / LaserJet", 567},
      {"fixed pitch", 0x30, "PCL / LaserJet", 117},
      {"variable-pitch PostScript font", 0x31, "PostScript", 117},
  };
  for (const Case& c : cases) {
    PfmSpec spec;
    spec.pitchAndFamily = c.pitch;
    spec.device = c.device;
    PfmLayout layout;
    const Bytes bytes = BuildPfm(spec, &layout);
    // Checks the builder first: if it put the table elsewhere, the comparison with the reader's
    // offset below would prove nothing.
    ASSERT_EQ(layout.extensionTable, c.extension) << c.name;
    GPfmFont font;
    EXPECT_TRUE(GPfmFontConverter::ReadPfm(bytes.data(), bytes.size(), EscapeLanguage, &font))
        << c.name;
    EXPECT_EQ(font.extensionTable, c.extension) << c.name;
    EXPECT_EQ(font.postScript, std::string(c.device) == "PostScript") << c.name;
  }
}

TEST(GPfmReader, DamagedOffsetsRefuseWithoutReadingOutsideTheFile) {
  struct Case {
    const char* name;
    size_t field;  // 0: none, else the offset of a 32-bit field to damage
    uint32_t value;
    bool faceRead;
  };
  PfmLayout layout;
  const Bytes good = BuildPfm(PfmSpec(), &layout);
  const auto size = static_cast<uint32_t>(good.size());
  // The offsets 105 and 101 are fixed header fields for the face and the device name; the others
  // are found through the extension table. Driver information moved to size - 8 still begins
  // inside the file, but its selection field, 8 bytes further on, starts exactly at the end and
  // must be refused.
  const Case cases[] = {
      {"face at the file size", 105, size, false},
      {"face far outside", 105, 0xFFFFFFFF, false},
      {"driver information at the file size", layout.extensionTable + 22, size, true},
      {"selection field past the end", layout.extensionTable + 22, size - 8, true},
      {"selection at the file size", layout.driverInfo + 8, size, true},
      {"device name outside (not PostScript, still read)", 101, 0xFFFFFFF0, true},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    Set32(bytes, c.field, c.value);
    GPfmFont font;
    const bool read = GPfmFontConverter::ReadPfm(bytes.data(), bytes.size(), EscapeLanguage, &font);
    // The face counts as read even when a later table is damaged. Callers rely on this to tell an
    // unreadable file from one that merely cannot be converted.
    EXPECT_EQ(font.faceRead, c.faceRead) << c.name;
    // Of the damaged fields only the device name at 101 leaves the font readable.
    EXPECT_EQ(read, c.field == 101) << c.name;
  }
  // Every cut of the file is refused before the end, not read past it.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    GPfmFont font;
    const Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(GPfmFontConverter::ReadPfm(part.data(), part.size(), EscapeLanguage, &font))
        << cut;
  }
}

TEST_F(GFontConversionTest, FileSizeLimitAndFaceOffset) {
  PfmSpec spec;
  // 64534 bytes is the largest size that converts; the same font with one byte more is refused
  // below.
  spec.padTo = 64534;
  GPfmFontConverter longest(Write("longest.pfm", BuildPfm(spec)), &pcl5e_);
  EXPECT_EQ(longest.Convert(), 1);
  EXPECT_EQ(longest.HasFaceName(), 1);

  spec.padTo = 64535;
  const RWWString tooLong = Write("toolong.pfm", BuildPfm(spec));
  GPfmFontConverter refused(tooLong, &pcl5e_);
  EXPECT_EQ(refused.Convert(), 0);
  EXPECT_EQ(refused.HasFaceName(), 0);
  EXPECT_EQ(refused.GetDisplayText(), tooLong) << "an unreadable file shows its path";

  Bytes bytes = BuildPfm(PfmSpec());
  // An offset equal to the file size is the first one outside. The file itself opens and has an
  // accepted size, yet the result is the same as for a file that is too long.
  Set32(bytes, 105, static_cast<uint32_t>(bytes.size()));
  GPfmFontConverter faceOutside(Write("face.pfm", bytes), &pcl5e_);
  EXPECT_EQ(faceOutside.Convert(), 0);
  EXPECT_EQ(faceOutside.HasFaceName(), 0);

  // A file that cannot be opened ends in the same two zeros as a damaged one, not in an exception.
  GPfmFontConverter missing(RWWString(u"/nonexistent/none.pfm"), &pcl5e_);
  EXPECT_EQ(missing.Convert(), 0);
  EXPECT_EQ(missing.HasFaceName(), 0);
}

TEST_F(GFontConversionTest, ConvertedRecordBytes) {
  PfmSpec spec;
  spec.face = "Mono";
  spec.selection = "\x1B(5T\x1B(s3B";
  spec.charSet = 2;
  spec.weight = 700;
  spec.italic = 1;
  spec.pixelHeight = 42;
  spec.pitchAndFamily = 0x30;
  GPfmFontConverter converter(Write("mono.pfm", BuildPfm(spec)), &pcl5e_);
  ASSERT_EQ(converter.Convert(), 1);
  const std::string device = spec.selection;
  // The fixed part is 26 bytes and the two symbol sets add 4, so the name starts at 30. "Mono"
  // with its zero takes 5 bytes, which puts the device name at 35. The selection string has 9
  // characters and a zero, hence 10, and the whole record is 45 bytes. The weight 700 is 0x02BC,
  // stored low byte first.
  Bytes expected = {
      30 + 5 + 10, 0,    0,   0,  // recordSize: the whole record
      5,           0,             // nameLength
      30,          0,    0,   0,  // nameOffset
      10,          0,             // deviceNameLength
      35,          0,    0,   0,  // deviceNameOffset
      0xBC,        0x02,          // weight 700
      1,           0,             // style: italic
      0x30,                       // pitch and family
      2,                          // technology, enabled
      42,          0,             // height
      2,           0,             // two symbol sets
      212,         0,    5,   0,  // 5T, then character set 2
      'M',         'o',  'n', 'o', 0,
  };
  expected.insert(expected.end(), device.begin(), device.end());
  expected.push_back(0);
  EXPECT_EQ(converter.GetRecord(), expected);
  EXPECT_EQ(converter.GetFaceName(), RWWString(u"Mono"));
  EXPECT_EQ(converter.GetSelectionKind(), 0);
}

TEST_F(GFontConversionTest, SelectionStringByPrinterLanguage) {
  PfmSpec spec;
  spec.selection = "\x1B(8U\x1B(s0p12h10v0s0b3T";
  spec.charSet = 0;
  // Written before xlSelection is set, so this file has only the escape string, while the next one
  // has both.
  const RWWString escapeOnly = Write("escape.pfm", BuildPfm(spec));
  spec.xlSelection = "!8U!Courier XL!tail";
  const RWWString withXL = Write("both.pfm", BuildPfm(spec));

  GPfmFontConverter pcl5(escapeOnly, &pcl5e_);
  ASSERT_EQ(pcl5.Convert(), 1);
  EXPECT_EQ(pcl5.GetSelectionKind(), 0);
  EXPECT_EQ(pcl5.GetDeviceName(), RWWString(u"\x1B(8U\x1B(s0p12h10v0s0b3T"));
  // The first symbol set is at offset 26 and the second at 28. The designation 8U gives 0, so the
  // code of character set 0, which is 210, takes the first place.
  const std::vector<uint8_t>& record = pcl5.GetRecord();
  ASSERT_GE(record.size(), 30u);
  EXPECT_EQ(record[26] | record[27] << 8, 210) << "8U is not listed: the character set's code";
  EXPECT_EQ(record[28] | record[29] << 8, 207);

  // The file reads well but has nothing PCL XL can select by. Convert fails while HasFaceName
  // stays 1, and the display text joins the face name and the path.
  GPfmFontConverter xlRefused(escapeOnly, &pclxl_);
  EXPECT_EQ(xlRefused.Convert(), 0);
  EXPECT_EQ(xlRefused.HasFaceName(), 1) << "not convertible, not unreadable";
  EXPECT_EQ(xlRefused.GetDisplayText().str(), u"Courier  (" + escapeOnly.str() + u")");

  GPfmFontConverter xl(withXL, &pclxl_);
  ASSERT_EQ(xl.Convert(), 1);
  EXPECT_EQ(xl.GetSelectionKind(), 1);
  // For PCL XL the device name is only the part between the second and the third "!", whereas PCL
  // 5 keeps the whole selection string.
  EXPECT_EQ(xl.GetDeviceName(), RWWString(u"Courier XL"));

  GPfmFontConverter noLanguage(escapeOnly, nullptr);
  EXPECT_EQ(noLanguage.Convert(), 0);
}

TEST_F(GFontConversionTest, OutsideConverterNamesTheFontAndSearchesTheScreenFonts) {
  InstallConverter();
  PfmSpec spec;
  spec.face = "DejaVu Sans";
  spec.points = 12;
  const RWWString path = Write("dejavu.pfm", BuildPfm(spec));
  struct Case {
    const char* setting;  // null: not in WIN.INI
    const char16_t* face;
    int screenFont;
  };
  // The screen fonts are searched by the name the converter returns. With the size appended,
  // "DejaVu Sans 12" matches no family; the bare name does, provided DejaVu Sans is installed
  // where the test runs.
  const Case cases[] = {
      {nullptr, u"DejaVu Sans 12", 0},  // the default appends the size
      {"5", u"DejaVu Sans 12", 0},      // any value but 0 acts as 1
      {"0", u"DejaVu Sans", 1},
  };
  for (const Case& c : cases) {
    // A null value deletes the key, so the first case runs on the default.
    ASSERT_TRUE(WriteProfileStringA("KQFonts", "AddPtSizeToName", c.setting));
    GPfmFontConverter converter(path, &pcl5e_);
    ASSERT_EQ(converter.Convert(), 1);
    EXPECT_EQ(converter.GetFaceName(), RWWString(c.face)) << (c.setting ? c.setting : "-");
    EXPECT_EQ(converter.GetDisplayText(), RWWString(c.face));
    EXPECT_EQ(converter.HasScreenFont(), c.screenFont) << (c.setting ? c.setting : "-");
    const std::vector<uint8_t>& record = converter.GetRecord();
    // The name starts at 30 after two symbol sets, and "DejaVu Sans" has 11 characters, so it ends
    // at 41.
    EXPECT_EQ(std::string(record.begin() + 30, record.begin() + 41), "DejaVu Sans")
        << "the record keeps the PFM's face name";
  }
  EXPECT_TRUE(UiMessageBoxes().empty());

  // No screen font family has this name.
  spec.face = "Nowhere Sans";
  // The last case left the setting at "0", so the bare face name is searched and the missing match
  // is not caused by an appended size.
  GPfmFontConverter gone(Write("gone.pfm", BuildPfm(spec)), &pcl5e_);
  ASSERT_EQ(gone.Convert(), 1);
  EXPECT_EQ(gone.HasScreenFont(), 0);
}

// The installer names a picked file by its folder, a backslash and the
// name: the outside converter reads that file too.
TEST_F(GFontConversionTest, OutsideConverterReadsAFileNamedWithABackslash) {
  InstallConverter();
  PfmSpec spec;
  spec.face = "DejaVu Sans";
  Write("picked.pfm", BuildPfm(spec));
  // The file was written under its plain name; only the path handed to the converter has the
  // backslash.
  const RWWString path((files_.Path().u16string() + u"\\picked.pfm").c_str());
  ASSERT_TRUE(WriteProfileStringA("KQFonts", "AddPtSizeToName", "0"));
  GPfmFontConverter converter(path, &pcl5e_);
  ASSERT_EQ(converter.Convert(), 1);
  EXPECT_EQ(converter.GetDisplayText(), RWWString(u"DejaVu Sans"));
  EXPECT_EQ(converter.HasScreenFont(), 1);
  // Deleting the key brings back the default, which appends the size. The changed name shows that
  // the outside converter itself read the file, since the PFM's own face name has no size.
  ASSERT_TRUE(WriteProfileStringA("KQFonts", "AddPtSizeToName", nullptr));
  GPfmFontConverter sized(path, &pcl5e_);
  ASSERT_EQ(sized.Convert(), 1);
  EXPECT_EQ(sized.GetDisplayText(), RWWString(u"DejaVu Sans 12")) << "the converter's name";
}

TEST_F(GFontConversionTest, MissingConverterIsReportedOnceAndTheConversionStands) {
  const RWWString path = Write("courier.pfm", BuildPfm(PfmSpec()));
  // Two separate converter objects share the notice, so the second conversion stays silent. Both
  // fall back on the PFM's face name and still succeed.
  for (int i = 0; i < 2; ++i) {
    GPfmFontConverter converter(path, &pcl5e_);
    EXPECT_EQ(converter.Convert(), 1);
    EXPECT_EQ(converter.GetFaceName(), RWWString(u"Courier"));
  }
  const std::vector<UiMessageBox> boxes = UiMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type & 0xF0, MB_ICONERROR);
}

// The lists of an installation, in the order filled.
struct RecordedReport : GFontInstallReport {
  void AddUnreadable(const RWWString& text) override { unreadable.push_back(text.str()); }
  void AddNotConvertible(const RWWString& text) override { notConvertible.push_back(text.str()); }
  void AddNoScreenFont(const RWWString& text) override { noScreenFont.push_back(text.str()); }
  std::vector<std::u16string> unreadable, notConvertible, noScreenFont;
};

TEST_F(GFontConversionTest, CartridgeKeepsTheFontsBeforeTheFirstThatFails) {
  uiext_test::DirectoryServices services;
  services.directory = RWWString(drivers_.Path().u16string().c_str());
  GOSFactory* previous = GetOSFactory();
  // The importer asks the factory for its temporary directory, so this has to be in place before
  // Convert runs.
  SetOSFactory(&services);

  PfmSpec spec;
  spec.face = "Nowhere Mono";
  const Bytes first = BuildPfm(spec);
  Bytes second = BuildPfm(PfmSpec());
  Set32(second, 105, static_cast<uint32_t>(second.size()));  // face outside: unreadable
  // The third font is sound. Its absence from the records below shows that the import stops at the
  // first failure and does not merely skip the bad font.
  spec.face = "Never Read";
  const Bytes third = BuildPfm(spec);
  const RWWString path = Write("cart.pcm", BuildPcm("Office Cartridge", {first, second, third}));

  RecordedReport report;
  {
    GFontDescriptionWriter writer(&pcl5e_, 6);
    writer.ReadHeader(nullptr);
    GPcmFontImporter importer(path, &writer, &report, &pcl5e_);
    // One converted font is enough for success, even though the second one fails. The cartridge's
    // title then becomes the writer's description.
    EXPECT_EQ(importer.Convert(), 1);
    EXPECT_EQ(importer.GetTitle(), RWWString(u"Office Cartridge"));
    EXPECT_EQ(writer.GetDescription(), RWWString(u"Office Cartridge"));
    ASSERT_EQ(writer.RecordCount(), 1u);
    EXPECT_EQ(writer.GetEntries().front().name, RWWString(u"Nowhere Mono"));
  }
  // The font that failed is reported by the cartridge's name, not by the
  // temporary copy it was read from.
  EXPECT_EQ(report.unreadable, std::vector<std::u16string>{path.str()});
  EXPECT_EQ(report.noScreenFont, std::vector<std::u16string>{u"Nowhere Mono"});
  // The temporary PFMs are gone.
  const std::filesystem::path temporary(services.GetTempDirectory(&pcl5e_).str());
  // is_empty throws for a path that does not exist, so the directory itself must still be there.
  EXPECT_TRUE(std::filesystem::is_empty(temporary));

  // Only a failing first font: nothing converted, the description stays.
  RecordedReport none;
  GFontDescriptionWriter writer(&pcl5e_, 7);
  writer.ReadHeader(nullptr);
  GPcmFontImporter failing(Write("bad.pcm", BuildPcm("Bad", {second})), &writer, &none, &pcl5e_);
  EXPECT_EQ(failing.Convert(), 0);
  EXPECT_EQ(writer.GetDescription(), RWWString(u"New Font DIMM"));
  EXPECT_EQ(none.unreadable.size(), 1u);
  // The services object is local to this test, so the previous factory goes back before it is
  // destroyed.
  SetOSFactory(previous);
}

TEST(GPcmReader, LayoutChecksOffsetsAndSizesAgainstTheFile) {
  const Bytes font = BuildPfm(PfmSpec());
  const Bytes good = BuildPcm("Title", {font, font});
  GPcmFontImporter::Layout layout;
  ASSERT_TRUE(GPcmFontImporter::ReadLayout(good.data(), good.size(), &layout));
  EXPECT_EQ(layout.title, RWCString("Title"));
  ASSERT_EQ(layout.fonts.size(), 2u);
  // The fonts lie back to back, so each start is the previous start plus that font's size.
  EXPECT_EQ(layout.fonts[1].first, layout.fonts[0].first + font.size());

  struct Case {
    const char* name;
    size_t field;
    uint32_t value;
    size_t fonts;
  };
  // Taken out of the layout now, because the loop below reuses the same layout object and
  // overwrites it.
  const uint32_t firstFont = layout.fonts[0].first;
  // A bad title offset costs no fonts. An end mark beyond the file is harmless too, while one
  // exactly at the second font's start leaves only the first, so the end is exclusive. A size of
  // zero keeps the first font but gives no way on to a second, so the scan has to end there.
  const Case cases[] = {
      {"title far outside", 8, 0xFFFFFF00, 2},
      {"first font outside", 12, 0xFFFFFF00, 0},
      {"end of fonts beyond the file", 4, 0x7FFFFFFF, 2},
      {"end of fonts before the second", 4, firstFont + static_cast<uint32_t>(font.size()), 1},
      {"embedded size past the file", firstFont + 2, 0xFFFF, 0},
      {"embedded size zero", firstFont + 2, 0, 1},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    // The embedded size is damaged through a 16-bit write, which leaves the bytes after it alone;
    // the other fields are 32 bits wide.
    if (c.field == firstFont + 2) {
      Set16(bytes, c.field, c.value);
    } else {
      Set32(bytes, c.field, c.value);
    }
    ASSERT_TRUE(GPcmFontImporter::ReadLayout(bytes.data(), bytes.size(), &layout)) << c.name;
    EXPECT_EQ(layout.fonts.size(), c.fonts) << c.name;
  }
  // The last of the header's fields is at 12 and takes 4 bytes, so 16 bytes are the least that can
  // be read.
  EXPECT_FALSE(GPcmFontImporter::ReadLayout(good.data(), 15, &layout));
}

}  // namespace
