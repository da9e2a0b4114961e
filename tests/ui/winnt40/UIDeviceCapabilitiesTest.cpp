// DrvDeviceCapabilities on the built models: the record's fields, the
// device configuration's limits, the trays and the spooler's forms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDriverServer.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GTray.h"
#include "device/GValueAttribute.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "ui/winnt40/UIModule.h"
#include "win32/WinSpooler.h"

namespace {

// Asks for device capabilities of a printer added to the spooler for a built model, and compares
// the answers with the model's limits, trays and forms. Ask goes through the exported entry point,
// while tests that change trays, options, flags or the configuration call DeviceCapabilities on
// their own driver object, usually one from LoadedDriver. List queries return a count and, given a
// buffer, fill it as well. Many buffers are larger than needed and filled with a marker value, so
// that a write past the answer shows up. The module has to be attached before any of this and is
// detached after the printer is closed.
constexpr WORD DC_FIELDS = 1, DC_PAPERS = 2, DC_PAPERSIZE = 3, DC_MINEXTENT = 4, DC_MAXEXTENT = 5,
               DC_BINS = 6, DC_DUPLEX = 7, DC_SIZE = 8, DC_EXTRA = 9, DC_VERSION = 10,
               DC_DRIVER = 11, DC_BINNAMES = 12, DC_ENUMRESOLUTIONS = 13, DC_FILEDEPENDENCIES = 14,
               DC_TRUETYPE = 15, DC_PAPERNAMES = 16, DC_ORIENTATION = 17, DC_COPIES = 18,
               DC_COLLATE = 22, DC_HELPINFO = 20552;

// A UI driver object whose application flags a test sets.
class GFlaggedDriver : public GPrinterUIDriverNT40 {
 public:
  using GDriverContextBase::SetAppFlags;
  using GPrinterUIDriverNT40::GPrinterUIDriverNT40;
};

// Names come back in slots of fixed width, so slot 2 of width 24 starts at character 48. The
// length runs to the first terminator and is not limited to the slot, so each name must be
// terminated inside its own.
std::u16string Field(const std::vector<char16_t>& fields, size_t index, size_t width) {
  const char16_t* field = fields.data() + index * width;
  return std::u16string(field, std::char_traits<char16_t>::length(field));
}

class UIDeviceCapabilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's address serves as a module handle that is not null. The module is attached
    // first because the queries and LoadedDriver depend on its state.
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr));
    // The structure holds plain pointers into these strings, so they must stay alive until
    // AddPrinterW returns.
    std::u16string driver = u"office-mono", port = u"FILE:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name_.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    ClosePrinter(printer_);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  }

  // A null output asks for just the count or value. The last argument is a null record, so the
  // answers come from the printer's default.
  int32_t Ask(WORD index, void* output = nullptr) {
    return DrvDeviceCapabilities(printer_, name_.data(), index, output, nullptr);
  }

  // A driver object of the printer with the model loaded.
  std::unique_ptr<GFlaggedDriver> LoadedDriver() {
    auto driver = std::make_unique<GFlaggedDriver>(printer_, RWWString(name_),
                                                   RWWString(u"office-mono"), RWWString(u"FILE:"));
    // A fatal assertion cannot be used in a function that returns a value, so after a failed load
    // the test goes on with a driver that has no model.
    EXPECT_NE(GetUIModuleDriverServer()->LoadPrinterModel(driver.get()), 0);
    return driver;
  }

  // These members are set up before SetUp runs and undone after TearDown, so the settings root and
  // the model directory cover the printer's whole life.
  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable models_{"ZR_MODEL_DIR", ZR_MODEL_BUILD_DIR};
  std::u16string name_ = u"Office";
  HANDLE printer_ = nullptr;
};

TEST_F(UIDeviceCapabilitiesTest, RecordFieldsAndConfigurationLimits) {
  // The record the queries read: the driver's default.
  std::vector<uint8_t> record(1172);
  // The size is that of the public part and the driver's extra together, 220 + 952 = 1172, the
  // same two numbers DC_SIZE and DC_EXTRA report below.
  LONG needed = 1172;
  ASSERT_TRUE(DrvConvertDevMode(name_.data(), nullptr, reinterpret_cast<DEVMODEW*>(record.data()),
                                &needed, 4));
  uint32_t fields = 0;
  // The fields word lies at byte 72 of the public record. It is copied out because the buffer is
  // only an array of bytes.
  std::memcpy(&fields, record.data() + 72, 4);
  EXPECT_EQ(Ask(DC_FIELDS), static_cast<int32_t>(fields));
  // Without this, two zeros would pass the comparison above.
  EXPECT_NE(fields, 0u);

  struct Case {
    const char* query;
    WORD index;
    int32_t answer;
  };
  // An extent packs the width into the low word and the height into the high word: 3 inches are
  // 76.2 mm, stored as 762, and 5 inches are 1270. A query that is not supported gives -1,
  // including both neighbours of DC_HELPINFO, while 0 is a real answer, as for DC_COLLATE.
  const Case cases[] = {
      {"DC_SIZE", DC_SIZE, 220},
      {"DC_EXTRA", DC_EXTRA, 952},
      {"DC_VERSION", DC_VERSION, 0x401},
      {"DC_DRIVER", DC_DRIVER, 24},
      {"DC_COPIES: the copies range's maximum", DC_COPIES, 999},
      {"DC_DUPLEX: the duplex range admits 1 and 2", DC_DUPLEX, 1},
      {"DC_COLLATE: no collation value", DC_COLLATE, 0},
      {"DC_TRUETYPE", DC_TRUETYPE, 0},
      {"DC_ORIENTATION: portrait by default", DC_ORIENTATION, 90},
      // 3 x 5 inches and 8.5 x 14 inches at 600 dpi, in tenths of a millimetre.
      {"DC_MINEXTENT", DC_MINEXTENT, 762 | 1270 << 16},
      {"DC_MAXEXTENT", DC_MAXEXTENT, 2159 | 3556 << 16},
      {"DC_BINADJUST", 19, -1},
      {"DC_EMF_COMPLIANT", 20, -1},
      {"DC_DATATYPE_PRODUCED", 21, -1},
      {"23", 23, -1},
      {"20551", 20551, -1},
      {"20553", 20553, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.index), c.answer) << c.query;

  // The answer is 0, yet an empty string is still written: one terminator and nothing after it.
  char16_t dependencies[2] = {u'#', u'#'};
  EXPECT_EQ(Ask(DC_FILEDEPENDENCIES, dependencies), 0);
  EXPECT_EQ(dependencies[0], u'\0');
  EXPECT_EQ(dependencies[1], u'#');

  // There is room for three pairs and the model has two, so the last pair must keep its -7.
  std::vector<int32_t> pairs(6, -7);
  EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS), 2);
  EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data()), 2);
  EXPECT_EQ(pairs, (std::vector<int32_t>{600, 600, 1200, 1200, -7, -7}));
}

TEST_F(UIDeviceCapabilitiesTest, HelpRecord) {
  EXPECT_EQ(Ask(DC_HELPINFO), 1538);
  // The record is a 2-byte word and three 512-byte strings, at offsets 2, 514 and 1026, which
  // makes 1538. Two more bytes are allocated to catch an overrun.
  std::vector<uint8_t> help(1540, 0xEE);
  EXPECT_EQ(Ask(DC_HELPINFO, help.data()), 1538);
  // The word is stored low byte first: 0x49 and then 0x50 make 20553.
  EXPECT_EQ(help[0] | help[1] << 8, 20553);
  EXPECT_STREQ(reinterpret_cast<const char*>(&help[2]), "KQGDI6");
  EXPECT_STREQ(reinterpret_cast<const char*>(&help[514]), "syshnts.hlp");
  EXPECT_STREQ(reinterpret_cast<const char*>(&help[1026]), "hints_system");
  EXPECT_EQ(help[1537], 0);
  EXPECT_EQ(help[1538], 0xEE) << "nothing past the record";
}

TEST_F(UIDeviceCapabilitiesTest, PapersArePositionsOfUsableFormsInTheSpoolersList) {
  // The three paper queries must agree on the count, because entry i of each list describes the
  // same form and the buffers are sized from this one number.
  const int32_t count = Ask(DC_PAPERS);
  ASSERT_GT(count, 1);
  EXPECT_EQ(Ask(DC_PAPERNAMES), count);
  EXPECT_EQ(Ask(DC_PAPERSIZE), count);
  std::vector<WORD> numbers(count);
  std::vector<char16_t> names(64 * count);
  std::vector<int32_t> sizes(2 * count);
  Ask(DC_PAPERS, numbers.data());
  Ask(DC_PAPERNAMES, names.data());
  Ask(DC_PAPERSIZE, sizes.data());

  DWORD bytes = 0, returned = 0;
  // The first call has no buffer and only reports the size needed. It is expected to fail, so its
  // result is not checked.
  EnumFormsW(printer_, 1, nullptr, 0, &bytes, &returned);
  std::vector<BYTE> storage(bytes);
  ASSERT_TRUE(EnumFormsW(printer_, 1, storage.data(), bytes, &bytes, &returned));
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(storage.data());
  EXPECT_EQ(numbers[0], 1) << "Letter, the spooler's first form";
  EXPECT_EQ(Field(names, 0, 64), u"Letter");
  EXPECT_EQ(sizes[0], 2159);
  EXPECT_EQ(sizes[1], 2794);
  for (int32_t i = 0; i < count; ++i) {
    // This check is fatal because the number is used as an index into the forms just below.
    ASSERT_LE(numbers[i], returned);
    if (i > 0) {
      EXPECT_GT(numbers[i], numbers[i - 1]);
    }
    // Paper numbers count from 1, while the array of forms counts from 0.
    const FORM_INFO_1W& form = forms[numbers[i] - 1];
    EXPECT_EQ(Field(names, i, 64), std::u16string(form.pName)) << i;
    // The spooler keeps sizes in thousandths of a millimetre and the query answers in tenths, so
    // Letter's width of 215900 becomes 2159.
    EXPECT_EQ(sizes[2 * i], form.Size.cx / 100) << i;
    EXPECT_EQ(sizes[2 * i + 1], form.Size.cy / 100) << i;
  }
  EXPECT_LT(count, static_cast<int32_t>(returned)) << "forms the printer cannot use are left out";
}

TEST_F(UIDeviceCapabilitiesTest, InstalledTraysWithTheirCodesAndNames) {
  std::vector<WORD> bins(5, 0xEEEE);
  EXPECT_EQ(Ask(DC_BINS), 4) << "Tray 3 is not installed";
  EXPECT_EQ(Ask(DC_BINS, bins.data()), 4);
  // Codes and names share one order, so 7 belongs to "Automatically select" and 4 to "Manual
  // feed". Those two are Windows' own bin codes; codes from 256 up are left to drivers.
  EXPECT_EQ(bins, (std::vector<WORD>{7, 260, 257, 4, 0xEEEE}));
  std::vector<char16_t> names(24 * 4);
  EXPECT_EQ(Ask(DC_BINNAMES, names.data()), 4);
  EXPECT_EQ(Field(names, 0, 24), u"Automatically select");
  EXPECT_EQ(Field(names, 1, 24), u"Tray 1 (multipurpose)");
  EXPECT_EQ(Field(names, 2, 24), u"Tray 2");
  EXPECT_EQ(Field(names, 3, 24), u"Manual feed");
}

// Callback for EnumerateTrays that changes trays in place: one gets an empty name and the next a
// name too long for its slot. They turn up in slots 2 and 3 of the answer below.
int32_t RenameTray(GTray* tray, GResourceMapping*, uint32_t index, void*, int32_t*) {
  if (index == 2) tray->SetDisplayName(GDisplayString(0, "", ""));
  if (index == 3) tray->SetDisplayName(GDisplayString(0, "Manual feed, one sheet at once", ""));
  return 1;
}

TEST_F(UIDeviceCapabilitiesTest, LongTrayNamesAreCutAndEmptyOnesComeFromTheResourceModule) {
  std::unique_ptr<GFlaggedDriver> driver = LoadedDriver();
  // The names are changed only in this driver's trays, so the query has to go to the same object
  // and not through Ask.
  driver->EnumerateTrays(&RenameTray, driver.get(), 0, nullptr);
  std::vector<char16_t> names(24 * 5, u'#');
  EXPECT_EQ(driver->DeviceCapabilities(printer_, name_.data(), DC_BINNAMES, names.data(), nullptr),
            4);
  // A slot holds 24 characters including the terminator, so the name is cut after 23, which here
  // falls just behind the space.
  EXPECT_EQ(Field(names, 3, 24), u"Manual feed, one sheet ") << "23 characters";
  EXPECT_EQ(Field(names, 2, 24), u"") << "the mapping's string is not in the module";
  EXPECT_EQ(std::u16string(names.begin() + 4 * 24, names.end()), std::u16string(24, u'#'))
      << "the next field is untouched";
}

TEST_F(UIDeviceCapabilitiesTest, AFormAssignedToATrayLeavesOneBin) {
  std::unique_ptr<GFlaggedDriver> driver = LoadedDriver();
  // The printer's default record is the driver's own, so that its stored
  // installed options are read back.
  ASSERT_EQ(driver->RebuildDevMode(nullptr), 1);
  ASSERT_TRUE(driver->StoreDevModeAsDefault());
  std::unique_ptr<GAttributeComposite> options(
      driver->LoadSettingsObject(AttributeId::kInstalledOptions));
  ASSERT_NE(options, nullptr);
  // The old assignment is taken out and deleted first, so that the options do not hold two
  // children with the same id.
  delete options->RemoveChildById(AttributeId::kFormToTray);
  // The options object takes the database over through AddChild, so it is not deleted here.
  auto* database = new GFormToTrayDatabase();
  database->SetId(AttributeId::kFormToTray);
  database->SetAssociation(1, 9, GFormToTrayDatabase::kDefaultMediaType);
  options->AddChild(database);
  ASSERT_NE(driver->StoreSettingsObject(options.get()), 0);

  std::vector<WORD> bins(2, 0xEEEE);
  EXPECT_EQ(driver->DeviceCapabilities(printer_, name_.data(), DC_BINS, bins.data(), nullptr), 1);
  // One association is enough to replace the four trays with a single bin. Its code, 15, is the
  // one Windows defines for choosing the source by form.
  EXPECT_EQ(bins, (std::vector<WORD>{15, 0xEEEE}));
  std::vector<char16_t> names(24 * 2, u'#');
  EXPECT_EQ(driver->DeviceCapabilities(printer_, name_.data(), DC_BINNAMES, names.data(), nullptr),
            1);
  EXPECT_EQ(Field(names, 0, 24), u"Form Select");
  EXPECT_EQ(names[24], u'#');
}

TEST_F(UIDeviceCapabilitiesTest, RepeatedNeighbouringResolutionsAreReportedOnce) {
  std::unique_ptr<GFlaggedDriver> driver = LoadedDriver();
  GObjectBase* list = driver->GetDeviceConfiguration()->FindById(206);
  ASSERT_NE(list, nullptr);
  list->Clear();
  // Only neighbours are compared: the second 600 is dropped, but the last one follows 1200 and is
  // reported again. Four entries therefore give three pairs.
  for (int16_t dpi : {600, 600, 1200, 600}) {
    auto* entry = new GAttributeComposite(0);
    entry->AddChild(new GValueAttribute(dpi, 323));
    entry->AddChild(new GValueAttribute(dpi, 324));
    list->AddChild(entry);
  }
  std::vector<int32_t> pairs(8, -7);
  EXPECT_EQ(
      driver->DeviceCapabilities(printer_, name_.data(), DC_ENUMRESOLUTIONS, pairs.data(), nullptr),
      3);
  EXPECT_EQ(pairs, (std::vector<int32_t>{600, 600, 1200, 1200, 600, 600, -7, -7}));

  // The configuration holds the list more than once (a nested configuration
  // has its own); take every one away.
  while (GObjectBase* removed = driver->GetDeviceConfiguration()->RemoveChildById(206))
    delete removed;
  // A missing list is a failure, -1, and not an empty answer of 0.
  EXPECT_EQ(
      driver->DeviceCapabilities(printer_, name_.data(), DC_ENUMRESOLUTIONS, pairs.data(), nullptr),
      -1);
}

TEST_F(UIDeviceCapabilitiesTest, ProgramsThatGetOnlyThePublicRecordSeeNoDriverExtra) {
  std::unique_ptr<GFlaggedDriver> driver = LoadedDriver();
  // Either flag is enough alone to make the driver's extra part count as 0 bytes.
  for (uint32_t flags : {0x100u, 0x40000u}) {
    driver->SetAppFlags(flags);
    EXPECT_EQ(driver->DeviceCapabilities(printer_, name_.data(), DC_EXTRA, nullptr, nullptr), 0)
        << flags;
  }
  // Another flag leaves the full 952. It also shows that SetAppFlags replaces the earlier flags,
  // since 0x40000 from the loop no longer has an effect.
  driver->SetAppFlags(0x80);
  EXPECT_EQ(driver->DeviceCapabilities(printer_, name_.data(), DC_EXTRA, nullptr, nullptr), 952);
}

TEST_F(UIDeviceCapabilitiesTest, WithoutAModelTheConfigurationQueriesFail) {
  // This driver is built directly and not by LoadedDriver, so no model is loaded into it.
  GFlaggedDriver driver(printer_, RWWString(name_), RWWString(u"office-mono"), RWWString(u"FILE:"));
  struct Case {
    const char* query;
    WORD index;
    int32_t answer;
  };
  // Limits, resolutions and trays need the model and give -1 without it. Duplex and collation fall
  // back to 0, and the record and help sizes do not depend on a model.
  const Case cases[] = {
      {"DC_COPIES", DC_COPIES, -1},       {"DC_ENUMRESOLUTIONS", DC_ENUMRESOLUTIONS, -1},
      {"DC_MINEXTENT", DC_MINEXTENT, -1}, {"DC_MAXEXTENT", DC_MAXEXTENT, -1},
      {"DC_BINS", DC_BINS, -1},           {"DC_BINNAMES", DC_BINNAMES, -1},
      {"DC_DUPLEX", DC_DUPLEX, 0},        {"DC_COLLATE", DC_COLLATE, 0},
      {"DC_SIZE", DC_SIZE, 220},          {"DC_HELPINFO", DC_HELPINFO, 1538},
  };
  for (const Case& c : cases)
    EXPECT_EQ(driver.DeviceCapabilities(printer_, name_.data(), c.index, nullptr, nullptr),
              c.answer)
        << c.query;
  EXPECT_EQ(driver.GetDevMode(), nullptr) << "the record is dropped after each query";
}

}  // namespace
