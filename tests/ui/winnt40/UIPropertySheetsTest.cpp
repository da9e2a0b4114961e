// The document and device property sheets through the driver-UI entry
// points, with the pages of the test UI extension that the test model names
// (twice: libzrtestuiext.so and zrtestuiext-second.so), driven through the
// headless window model.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GDriverServer.h"
#include "device/GStringAttribute.h"
#include "foundation/GCountedPtr.h"
#include "tests/support/ResourceModules.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/GUIExtensionHost.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "ui/winnt40/UIModule.h"
#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"
#include "win32/WinResourceFile.h"
#include "win32/WinSpooler.h"
#include "winui/WinPropertySheet.h"

namespace {

constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
// The modes are bits and are combined: prompt with copy is 6, and prompt for the default settings
// is 0x44.
constexpr DWORD DM_USER_DEFAULT = 0x40;

// The tests reach the controls by these numbers: 11 steps the copies, 13 chooses landscape, 14 is
// painted by the page, and 20 is the tray on the device page.
constexpr const char* kTemplates = R"(dialog 100 "Layout" 0 0 200 120
control 10 "edit" 0x50010000 "" 5 5 40 12
control 11 "msctls_updown32" 0x50000000 "" 45 5 10 12
control 12 "button" 0x50020009 "Portrait" 5 20 60 10
control 13 "button" 0x50000009 "Landscape" 5 30 60 10
control 14 "static" 0x5000000D "" 100 5 90 90
dialog 200 "Device" 0 0 200 120
control 20 "button" 0x50010003 "Tray 3" 5 5 60 10
)";

// What the extension's block says about a page of an open sheet.
GUIPageParameters* ParametersOf(HWND page) {
  // An open page keeps the address of its PROPSHEETPAGEW in DWLP_USER, and that record's lParam
  // leads to the block. It is null until the page has stored the address, and it may be used only
  // while the sheet is open.
  const auto* record = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
  return record != nullptr ? reinterpret_cast<GUIPageParameters*>(record->lParam) : nullptr;
}

class UIPropertySheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr));
    // One library copied under two names counts as two modules, so each copy is loaded, asked and
    // released by itself.
    for (const char* name : {"libzrtestuiext.so", "zrtestuiext-second.so"})
      std::filesystem::copy_file(ZR_TEST_UIEXT_LIBRARY, drivers_.Path() / name);
    std::string error;
    // The page templates have to be in the driver directory before a sheet is opened.
    ASSERT_TRUE(WriteResourceModule(kTemplates, drivers_.Path() / "testuiext.res", &error))
        << error;
  }
  void TearDown() override {
    // The sheet drivers capture locals of the test by reference. Those locals are gone by now, so
    // the driver is dropped before anything else runs.
    UiSetSheetDriver(nullptr);
    if (printer_ != nullptr) ClosePrinter(printer_);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  }

  // The printer takes its name from name_, so a test that wants another name sets it beforehand. A
  // failed assertion leaves this helper but not the test that called it.
  void Install(const char16_t* model) {
    std::u16string driver = model, port = u"FILE:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name_.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(printer_, nullptr);
  }

  // Opens the document sheet with `mode`; `driver` works it.
  LONG Document(DWORD mode, UiSheetDriver driver, std::vector<uint8_t>* out) {
    UiSetSheetDriver(std::move(driver));
    // The buffer is zeroed for each call, so an all-zero result means that nothing was copied out.
    out->assign(1172, 0);
    return DrvDocumentProperties(nullptr, printer_, name_.data(),
                                 reinterpret_cast<DEVMODEW*>(out->data()), nullptr, mode);
  }

  // The text is empty when no extension has written a line.
  std::string Log() const {
    std::ifstream file(log_.Path() / "log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  bool HasDefaultRecord() {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    // The record is looked at only after the call has succeeded, since a failed one leaves nothing
    // usable in the buffer.
    return GetPrinterW(printer_, 2, buffer.data(), needed, &needed) &&
           reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode != nullptr;
  }

  // Whether the copy `name` of the test extension is loaded in the process.
  bool IsLoaded(const char* name) const {
    const std::string path = (drivers_.Path() / name).string();
    // With RTLD_NOLOAD the call finds a library that is already loaded but never loads one. A hit
    // still adds a reference, which is given back at once so that the check does not keep the
    // library alive.
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (loaded != nullptr) dlclose(loaded);
    return loaded != nullptr;
  }

  static int16_t Get16(const std::vector<uint8_t>& bytes, size_t at) {
    // Copying the bytes avoids an unaligned read through a cast pointer.
    int16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
  }

  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable models_{"ZR_MODEL_DIR", ZR_UITEST_MODEL_DIR};
  // The directories stand before the variables that name them, because members are initialized in
  // the order of declaration.
  ScopedTemporaryDirectory drivers_;
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", drivers_.Path().c_str()};
  ScopedTemporaryDirectory log_;
  ScopedEnvironmentVariable logFile_{"ZR_TEST_UIEXT_LOG", (log_.Path() / "log").c_str()};
  // By default the second extension adds no pages, so a sheet shows the single page of the first.
  // Tests that need other counts set this variable again in their own scope.
  ScopedEnvironmentVariable modes_{"ZR_TEST_UIEXT", "zrtestuiext-second.so=0"};
  std::u16string name_ = u"Office";
  HANDLE printer_ = nullptr;
};

TEST_F(UIPropertySheetsTest, DocumentSheetOkCopiesTheEditedRecordAndCancelGivesTwo) {
  Install(u"office-uitest");
  std::vector<uint8_t> out;
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, name_.data(), nullptr, nullptr, 0), 1172);
  EXPECT_EQ(Document(0, nullptr, &out), 1172) << "fMode 0 answers the size";
  EXPECT_EQ(out, std::vector<uint8_t>(1172, 0)) << "and touches no buffer";

  // A default sheet runs no probe; the advanced sheet may not store.
  uint32_t permissions = 99;
  uint16_t flags = 0;
  std::u16string title;
  DWORD type = 0, value = 0, needed = 0;
  // The driver reads the sheet and presses no button, which ends it as cancelled.
  auto peek = [&](UiSheet* sheet) {
    const UiSheetView view = UiViewSheet(sheet);
    flags = view.header.Flags;
    title = view.title;
    ASSERT_EQ(view.pages.size(), 1u);
    permissions = ParametersOf(view.pages[0])->info->permissions;
  };
  // A cancelled document sheet answers 2 and an accepted one 1.
  EXPECT_EQ(Document(DM_PROMPT | DM_USER_DEFAULT, peek, &out), 2);
  // These flags exceed the 6 of the ordinary sheet further down by 16.
  EXPECT_EQ(flags, 22);
  EXPECT_EQ(title, u"Office Default Properties");
  EXPECT_EQ(permissions, 0u);
  EXPECT_NE(GetPrinterDataW(printer_, u"RegWriteTest", &type, reinterpret_cast<BYTE*>(&value), 4,
                            &needed),
            ERROR_SUCCESS)
      << "no probe";
  // This entry point is not called through Document, so its driver is set by hand.
  UiSetSheetDriver(peek);
  EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer_, name_.data(),
                                          reinterpret_cast<DEVMODEW*>(out.data()), nullptr),
            0)
      << "nothing applied";
  // The value 2 marks a sheet that may not store, against 0 for the default sheet above.
  EXPECT_EQ(permissions, 2u);
  EXPECT_EQ(title, u"Office Properties");

  // Asking for a copy is not enough: after a cancel the output buffer is still all zeros.
  EXPECT_EQ(Document(DM_PROMPT | DM_COPY, nullptr, &out), 2) << "cancelled";
  EXPECT_EQ(out, std::vector<uint8_t>(1172, 0));

  std::vector<std::string> picture;
  auto driver = [&](UiSheet* sheet) {
    const UiSheetView view = UiViewSheet(sheet);
    flags = view.header.Flags;
    ASSERT_EQ(view.pages.size(), 1u);
    HWND page = view.pages[0];
    const GUIPageParameters* parameters = ParametersOf(page);
    ASSERT_NE(parameters, nullptr);
    permissions = parameters->info->permissions;
    EXPECT_EQ(parameters->window, page) << "the hook kept the window";
    EXPECT_EQ(parameters->created, 1u);
    EXPECT_EQ(parameters->info->sheetKind, kUISheetDocument);
    // Two steps up lead to the 3 copies checked in the record.
    EXPECT_TRUE(UiSpin(GetDlgItem(page, 11), 2));
    EXPECT_TRUE(UiClick(GetDlgItem(page, 13)));
    // Painting after the click makes the picture show the new orientation, drawn as L.
    EXPECT_TRUE(UiPaint(GetDlgItem(page, 14), &picture));
    // OK comes last, since it ends the sheet and the page windows with it.
    EXPECT_TRUE(UiSheetOk(sheet));
  };
  EXPECT_EQ(Document(DM_PROMPT | DM_COPY, driver, &out), 1);
  EXPECT_EQ(flags, 6);
  EXPECT_EQ(permissions, 0u) << "the probe could write";
  EXPECT_EQ(picture, (std::vector<std::string>{"TextOut 0 0 L"}));
  EXPECT_EQ(Get16(out, 68), 220);
  EXPECT_EQ(Get16(out, 86), 3) << "copies";
  EXPECT_EQ(Get16(out, 76), 2) << "landscape";
  // A probe that succeeds leaves its value in the printer's data. That is what makes its absence
  // in the other tests meaningful.
  EXPECT_EQ(GetPrinterDataW(printer_, u"RegWriteTest", &type, reinterpret_cast<BYTE*>(&value), 4,
                            &needed),
            ERROR_SUCCESS);
}

TEST_F(UIPropertySheetsTest, ARecordNamingAnotherExtensionLoadsOnlyTheModelsOwn) {
  Install(u"office-uitest");
  std::filesystem::copy_file(ZR_TEST_UIEXT_LIBRARY, drivers_.Path() / "zrtestuiext-evil.so");
  ScopedEnvironmentVariable modes("ZR_TEST_UIEXT",
                                  "libzrtestuiext.so=poison;zrtestuiext-second.so=0");
  std::vector<uint8_t> record;
  // The first sheet serves to produce a record: in this mode the first extension changes the
  // settings, and OK copies them out.
  EXPECT_EQ(Document(
                DM_PROMPT | DM_COPY, [](UiSheet* sheet) { UiSheetOk(sheet); }, &record),
            1);

  // Starting the log anew leaves out the loads made while the record was produced.
  std::filesystem::remove(log_.Path() / "log");
  std::vector<uint8_t> out(1172, 0);
  size_t pages = 0;
  std::string named;
  UiSetSheetDriver([&](UiSheet* sheet) {
    const UiSheetView view = UiViewSheet(sheet);
    pages = view.pages.size();
    ASSERT_EQ(pages, 1u);
    // The sheet edits the record's settings, which name the other library.
    GObjectBase* names = ParametersOf(view.pages[0])->info->jobSettings->FindById(63);
    ASSERT_NE(names, nullptr);
    // The iterator belongs to the caller. It starts before the first child, so Advance comes
    // before each Current.
    std::unique_ptr<GIteratorBase> children(names->CreateIterator());
    while (children->Advance())
      named += static_cast<GStringAttribute*>(children->Current())->GetValue().data();
  });
  // Mode bit 8 makes the call read the input record, so the altered settings really reach the
  // sheet. The driver presses nothing, hence the 2.
  EXPECT_EQ(DrvDocumentProperties(
                nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                reinterpret_cast<DEVMODEW*>(record.data()), DM_PROMPT | DM_COPY | 8),
            2);
  EXPECT_EQ(pages, 1u);
  // The two libraries of the model are the only ones in the log. The second builds from index 1,
  // after the one page of the first.
  EXPECT_EQ(Log(),
            "libzrtestuiext.so build 0\nzrtestuiext-second.so build 1\n"
            "libzrtestuiext.so destroy\nzrtestuiext-second.so destroy\n");
}

TEST_F(UIPropertySheetsTest, AConnectionMayNotStoreAndIsNotProbed) {
  // Unescaped this is \\hub\Office, a printer on a server. It is set before Install, which uses
  // it, as does Document.
  name_ = u"\\\\hub\\Office";
  Install(u"office-uitest");
  // The printer's data can be written, so a probe would have left its value.
  const DWORD one = 1;
  ASSERT_EQ(
      SetPrinterDataW(printer_, u"Writable", REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
      ERROR_SUCCESS);
  uint32_t permissions = 99;
  std::vector<uint8_t> out;
  EXPECT_EQ(Document(
                DM_PROMPT,
                [&](UiSheet* sheet) {
                  const UiSheetView view = UiViewSheet(sheet);
                  ASSERT_EQ(view.pages.size(), 1u);
                  permissions = ParametersOf(view.pages[0])->info->permissions;
                },
                &out),
            2);
  // The connection gets the 2 of a sheet that may not store, although its data can be written.
  EXPECT_EQ(permissions, 2u);
  DWORD type = 0, value = 0, needed = 0;
  EXPECT_NE(GetPrinterDataW(printer_, u"RegWriteTest", &type, reinterpret_cast<BYTE*>(&value), 4,
                            &needed),
            ERROR_SUCCESS);
}

TEST_F(UIPropertySheetsTest, DeviceSheetWithoutPermissionStoresNothing) {
  Install(u"office-uitest");
  uint32_t permissions = 99;
  UiSetSheetDriver([&](UiSheet* sheet) {
    const UiSheetView view = UiViewSheet(sheet);
    ASSERT_EQ(view.pages.size(), 1u);
    permissions = ParametersOf(view.pages[0])->info->permissions;
    EXPECT_TRUE(UiSheetOk(sheet));
  });
  // The 1 in the flags member is DPS_NOPERMISSION, by which the spooler says that the user may not
  // change the printer.
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 1, printer_, name_.data()};
  DWORD result = 0;
  // The sheet code calls DrvDevicePropertySheets back with the header's address, so the header
  // must live until the call returns.
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, DrvDevicePropertySheets,
                                   reinterpret_cast<LPARAM>(&header), &result),
            1);
  EXPECT_EQ(result, 1u) << "OK is reported";
  // Here the value is 1, unlike the 2 that a document sheet gets when it may not store.
  EXPECT_EQ(permissions, 1u);
  // Install gave the printer no DEVMODE, so a record found here could only have come from the
  // sheet.
  EXPECT_FALSE(HasDefaultRecord()) << "but nothing is stored";
}

TEST_F(UIPropertySheetsTest, AnApplicationLimitedToThePublicPartIsToldItsSize) {
  Install(u"office-uitest");
  // The derived class opens a setter of the base to the test and inherits the constructor; it
  // changes no behaviour.
  class GFlaggedDriver : public GPrinterUIDriverNT40 {
   public:
    using GDriverContextBase::SetAppFlags;
    using GPrinterUIDriverNT40::GPrinterUIDriverNT40;
  };
  GFlaggedDriver driver(printer_, RWWString(name_), RWWString(u"office-uitest"),
                        RWWString(u"FILE:"));
  // The object is made without the entry points, so its model has to be loaded by hand before it
  // can answer.
  ASSERT_NE(GetUIModuleDriverServer()->LoadPrinterModel(&driver), 0);
  driver.SetAppFlags(GNTDriverBase::kPublicOnlyAppFlags);
  // The buffer is larger than the caller is told, so that a write past byte 219 lands in it and
  // can be seen.
  std::vector<uint8_t> out(1172, 0);
  EXPECT_EQ(driver.DocumentProperties(nullptr, printer_, name_.data(),
                                      reinterpret_cast<DEVMODEW*>(out.data()), nullptr, 0),
            220);
  // The marker block needs the full record's room, which this caller was not told of.
  EXPECT_EQ(driver.DocumentProperties(nullptr, printer_, name_.data(),
                                      reinterpret_cast<DEVMODEW*>(out.data()), nullptr, 0x100A),
            1);
  // The copy is a complete public record with a private size of 0, so whoever reads it expects
  // nothing after byte 219.
  EXPECT_EQ(Get16(out, 68), 220);
  EXPECT_EQ(Get16(out, 70), 0);
  EXPECT_EQ(out[220], 0) << "nothing past the public part";
}

TEST_F(UIPropertySheetsTest, MarkerModeReplacesThePrivatePart) {
  Install(u"office-uitest");
  std::vector<uint8_t> out;
  EXPECT_EQ(Document(0x100A, nullptr, &out), 1) << "the copy's size, reported as IDOK";
  EXPECT_EQ(Get16(out, 68), 220);
  // The private size stays at 1172 - 220 = 952, although the contents of that part have been
  // replaced.
  EXPECT_EQ(Get16(out, 70), 952);
  // The four letters have no terminator after them, so they are compared as bytes.
  EXPECT_EQ(std::memcmp(out.data() + 220, "QKQK", 4), 0);
  EXPECT_EQ(Get16(out, 224), 152);
  EXPECT_EQ(out[226], 0);
}

TEST_F(UIPropertySheetsTest, ExtensionsAreCountedBuiltAndOfferedInOrder) {
  Install(u"office-uitest");
  // The page objects are plain numbers: 100 and up from the first library, 200 and up from the
  // second. The number after build in the log is the index at which a library's pages begin, which
  // is the count of pages before it. With three pages from the first, the second starts at 3.
  const struct {
    const char* name;
    const char* modes;
    std::vector<uintptr_t> pages;  // the page objects offered, in order
    // The count can exceed the pages offered: in the overrun case it is 3, while two pages reach
    // the sheet.
    uint16_t pageCount;            // counted
    // The overrunning library is destroyed twice, once at the overrun and once when the sheet
    // closes. A refused library has no line at all, so the next one builds from 0.
    const char* log;
    const char* unloaded = nullptr;  // a copy no longer loaded while the sheet is open
  } cases[] = {
      {"3 and 2 pages from indexes 0 and 3",
       "libzrtestuiext.so=3;zrtestuiext-second.so=2",
       {100, 101, 102, 200, 201},
       5,
       "libzrtestuiext.so build 0\nzrtestuiext-second.so build 3\n"
       "libzrtestuiext.so destroy\nzrtestuiext-second.so destroy\n"},
      {"an overrunning extension is destroyed and not offered",
       "libzrtestuiext.so=2;zrtestuiext-second.so=over",
       {100, 101},
       3,
       "libzrtestuiext.so build 0\nzrtestuiext-second.so build 2\n"
       "zrtestuiext-second.so destroy\n"
       "libzrtestuiext.so destroy\nzrtestuiext-second.so destroy\n"},
      {"interface version 3 is refused",
       "libzrtestuiext.so=v3;zrtestuiext-second.so=1",
       {200},
       1,
       "zrtestuiext-second.so build 0\nzrtestuiext-second.so destroy\n",
       "libzrtestuiext.so"},
  };
  for (const auto& c : cases) {
    // The log is appended to by later sheets, so each case starts without one.
    std::filesystem::remove(log_.Path() / "log");
    ScopedEnvironmentVariable modes("ZR_TEST_UIEXT", c.modes);
    std::vector<uintptr_t> offered;
    uint16_t pageCount = 0;
    std::vector<uint8_t> out;
    EXPECT_EQ(Document(
                  DM_PROMPT,
                  [&](UiSheet* sheet) {
                    for (HWND page : UiViewSheet(sheet).pages) {
                      offered.push_back(reinterpret_cast<uintptr_t>(ParametersOf(page)->page));
                      // The pages share one count, so it does not matter that the last page read
                      // decides the value.
                      pageCount = ParametersOf(page)->info->pageCount;
                    }
                    // The check has to run in the driver, because the question is what is loaded
                    // while the sheet is open.
                    if (c.unloaded != nullptr) {
                      EXPECT_FALSE(IsLoaded(c.unloaded)) << c.name;
                      EXPECT_TRUE(IsLoaded("zrtestuiext-second.so")) << "the check sees a copy";
                    }
                  },
                  &out),
              2)
        << c.name;
    EXPECT_EQ(offered, c.pages) << c.name;
    EXPECT_EQ(pageCount, c.pageCount) << c.name;
    // The log is read after the sheet has closed, so the destroy lines are in it.
    EXPECT_EQ(Log(), c.log) << c.name;
  }
}

TEST_F(UIPropertySheetsTest, ApplyOnAnyPageReportsOkForThatPage) {
  Install(u"office-uitest");
  // The first extension gives both pages here, so the page examined below is not the first of the
  // sheet.
  ScopedEnvironmentVariable modes("ZR_TEST_UIEXT", "libzrtestuiext.so=2;zrtestuiext-second.so=0");
  uint16_t applyState = 0;
  std::vector<uint8_t> out;
  EXPECT_EQ(Document(
                DM_PROMPT | DM_COPY,
                [&](UiSheet* sheet) {
                  const UiSheetView view = UiViewSheet(sheet);
                  ASSERT_EQ(view.pages.size(), 2u);
                  auto* record =
                      static_cast<GSheetRecord*>(ParametersOf(view.pages[1])->info->hostSheet);
                  // The state begins as 2, the answer of a cancelled sheet, and Apply turns it
                  // into 1.
                  EXPECT_EQ(record->applyState, 2);
                  EXPECT_TRUE(UiSheetApply(sheet));
                  // The state is copied before the cancel, since the sheet's record should not be
                  // used once the sheet closes.
                  applyState = record->applyState;
                  UiSheetCancel(sheet);
                },
                &out),
            1)
      << "Apply reported OK, then the sheet was closed";
  EXPECT_EQ(applyState, 1);
  EXPECT_EQ(Get16(out, 68), 220) << "the record was copied out at Apply";
}

TEST_F(UIPropertySheetsTest, WithoutExtensionsTheDocumentSheetFailsAndTheDeviceSheetIsEmpty) {
  Install(u"office-mono");
  bool shown = false;
  std::vector<uint8_t> out;
  // The answer 2 is also that of a cancelled sheet, so the flag is what shows that no sheet was
  // opened.
  EXPECT_EQ(Document(
                DM_PROMPT, [&](UiSheet*) { shown = true; }, &out),
            2);
  EXPECT_FALSE(shown);
  // 9 cannot be mistaken for the expected 0 if the driver is never called.
  size_t pages = 9;
  // This replaces the driver that Document set. It presses no button, so the empty sheet ends as
  // cancelled.
  UiSetSheetDriver([&](UiSheet* sheet) { pages = UiViewSheet(sheet).pages.size(); });
  EXPECT_FALSE(PrinterProperties(nullptr, printer_)) << "cancelled";
  EXPECT_EQ(pages, 0u) << "shown without pages";
}

TEST_F(UIPropertySheetsTest, DeviceSheetOkStoresTheOptionAndTheDefaultRecord) {
  Install(u"office-uitest");
  UiSetSheetDriver([&](UiSheet* sheet) {
    const UiSheetView view = UiViewSheet(sheet);
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_EQ(view.header.IconID, IDI_CPSUI_PRINTER);
    EXPECT_EQ(view.title, u"Office Properties")
        << "the printer's name, though the caller gave none";
    EXPECT_EQ(ParametersOf(view.pages[0])->info->permissions, 2u);
    // The click changes the page alone; the option reaches the settings when OK is pressed.
    EXPECT_TRUE(UiClick(GetDlgItem(view.pages[0], 20)));
    EXPECT_TRUE(UiSheetOk(sheet));
  });
  // Checked beforehand, so that the record found afterwards must come from this sheet.
  EXPECT_FALSE(HasDefaultRecord());
  EXPECT_TRUE(PrinterProperties(nullptr, printer_));
  // The option line stands between the builds and the destroys: both extensions still exist while
  // the page hands its choice over.
  EXPECT_EQ(
      Log(),
      "libzrtestuiext.so build 0\nzrtestuiext-second.so build 1\n"
      "libzrtestuiext.so option 1\nlibzrtestuiext.so destroy\nzrtestuiext-second.so destroy\n");
  EXPECT_TRUE(HasDefaultRecord()) << "the default record was stored";
  // The option the page set is in the installed options, kept in printer data.
  GPrinterUIDriverNT40 driver(printer_, RWWString(name_), RWWString(u"office-uitest"),
                              RWWString(u"FILE:"));
  // The caller owns the loaded settings object.
  std::unique_ptr<GAttributeComposite> options(driver.LoadSettingsObject(365));
  ASSERT_NE(options, nullptr);
  // The cast gives null both for a missing attribute and for one of another type, so the assertion
  // covers the two cases.
  auto* tray = dynamic_cast<GStringAttribute*>(options->FindById(315));
  ASSERT_NE(tray, nullptr);
  EXPECT_STREQ(tray->GetValue().data(), "AX211");
}

}  // namespace
