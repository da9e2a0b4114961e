// The UI extension zruiext as zrui's extension host loads it for printers of
// the shipped models: the pages it counts and builds for each kind of sheet
// and printer language, its tear-down among another extension's pages, and
// the resource module two sheets share.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GDriverServer.h"
#include "device/GValueAttribute.h"
#include "driver/GNTPrinterIdentifier.h"
#include "foundation/GClassIds.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/GUIExtensionHost.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "ui/winnt40/UIModule.h"
#include "win32/WinSpooler.h"
#include "winui/WinWindows.h"

namespace {

// The templates of a sheet's pages, in the order they were built.
using Templates = std::vector<uint16_t>;

uint16_t TemplateOf(const PROPSHEETPAGEW& page) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(page.pszTemplate));
}

class UIExtensionPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path built(ZR_UIEXT_LIBRARY);
    for (const char* name : {"libzruiext.so", "zruiext.res"})
      std::filesystem::copy_file(built.parent_path() / name, drivers_.Path() / name);
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr));
  }
  void TearDown() override {
    if (handle_ != 0) GetUIModuleDriverServer()->ReleaseDriverObject(handle_);
    if (extension_ != nullptr) FreeLibrary(extension_);
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  // A printer of `model`, its driver object speaking `language` (0: the
  // model's default). With `withHandle` the driver object holds a printer
  // handle, as an entry point gives it, so that it reaches the spooler's
  // forms.
  GUIDriverContext* Install(const char16_t* model, int32_t language = 0,
                            std::u16string name = u"Office", bool withHandle = false) {
    std::u16string driverName(model), port(u"FILE:");
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driverName.data();
    info.pPortName = port.data();
    HANDLE installed = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (installed == nullptr) return nullptr;
    if (withHandle)
      printer_ = installed;
    else
      ClosePrinter(installed);
    GUIDriverContext* context = GetUIModuleDriverServer()->AcquireDriverObject(
        new GNTPrinterIdentifier(printer_, RWWString(name.c_str())), &handle_);
    if (context != nullptr && language != 0 &&
        GPrinterUIDriverNT40::FromContext(context)->SelectPrinterLanguage(language) != 1)
      return nullptr;
    return context;
  }

  // The extension's own exports, loaded as the host loads it.
  template <typename Function>
  Function Export(const char* name) {
    if (extension_ == nullptr) extension_ = LoadLibraryW(u"libzruiext.so");
    return extension_ != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(
                                       GetProcAddress(extension_, name)))
                                 : nullptr;
  }

  // Opens a sheet of `kind` through the host and reads its pages.
  static Templates SheetTemplates(GUIDriverContext* context, uint32_t kind) {
    GSheetRecord* record = NewSheetRecord(context);
    if (record == nullptr) return {};
    record->sheetKind = kind;
    GUIExtensionHost host;
    host.StartSheet(record);
    Templates templates;
    const GUIExtensionInfo* info = record->info;
    for (uint16_t i = 0; info->pages != nullptr && i < info->pageCount; ++i) {
      const PROPSHEETPAGEW& page = info->pages[i];
      const auto* parameters = reinterpret_cast<const GUIPageParameters*>(page.lParam);
      EXPECT_EQ(page.dwFlags & PSP_HASHELP, PSP_HASHELP);
      EXPECT_NE(page.pfnDlgProc, nullptr);
      EXPECT_NE(parameters->page, nullptr) << "the page object in its parameter block";
      templates.push_back(TemplateOf(page));
    }
    EXPECT_NE(info->document, nullptr);
    host.EndSheet(record);
    DeleteSheetRecord(record);
    return templates;
  }

  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable models_{"ZR_MODEL_DIR", ZR_MODEL_BUILD_DIR};
  ScopedTemporaryDirectory drivers_;
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", drivers_.Path().c_str()};
  uint32_t handle_ = 0;
  HMODULE extension_ = nullptr;
  HANDLE printer_ = nullptr;
};

struct SheetCase {
  const char16_t* model;
  int32_t language;
  uint32_t kind;
  Templates templates;
};

TEST_F(UIExtensionPagesTest, SheetsGetTheirPagesInOrder) {
  const SheetCase cases[] = {
      {u"office-mono", 0, kUISheetDocument, {3000, 6000, 2000, 4000, 1000}},
      {u"office-colour", 0, kUISheetDocument, {3000, 6000, 2000, 4000, 1000, 14000}},
      {u"office-colour",
       ClassId::GPostScript,
       kUISheetDocument,
       {3000, 6000, 2000, 4000, 6500, 1000, 14000}},
      {u"office-mono", ClassId::GPcl5e, kUISheetDocument, {3000, 6000, 2000, 4000, 1000}},
      // PostScript as the model's own language.
      {u"office-colour-ps", 0, kUISheetDocument, {3000, 6000, 2000, 4000, 6500, 1000, 14000}},
      {u"office-mono", 0, kUISheetDevice, {12000, 7000}},
      {u"office-mono",
       0,
       kUISheetDocument | kUISheetDevice,
       {3000, 6000, 2000, 4000, 1000, 12000, 7000}},
  };
  int printer = 0;
  for (const SheetCase& sheet : cases) {
    SCOPED_TRACE(testing::Message() << "language " << sheet.language << ", kind " << sheet.kind);
    const std::string name = "Office " + std::to_string(++printer);
    GUIDriverContext* context =
        Install(sheet.model, sheet.language, std::u16string(name.begin(), name.end()));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(SheetTemplates(context, sheet.kind), sheet.templates);
    GetUIModuleDriverServer()->ReleaseDriverObject(handle_);
    handle_ = 0;
  }
}

// A block the test fills the way the host does, with `pages` records.
struct TestBlock {
  TestBlock(GUIDriverContext* context, uint32_t kind, uint16_t pages)
      : record(NewSheetRecord(context)), records(pages), parameters(pages) {
    info.size = sizeof(GUIExtensionInfo);
    info.driverContext = context;
    info.jobSettings = record->jobSettings;
    info.printer = record->printer;
    info.sheetKind = kind;
    for (uint16_t i = 0; i < pages; ++i) {
      records[i].dwSize = sizeof(PROPSHEETPAGEW);
      parameters[i] =
          GUIPageParameters{sizeof(GUIPageParameters), nullptr, nullptr, &info, 0, 0, nullptr};
      records[i].lParam = reinterpret_cast<LPARAM>(&parameters[i]);
    }
  }
  ~TestBlock() { DeleteSheetRecord(record); }
  void Offer() {
    info.pageCount = static_cast<uint16_t>(records.size());
    info.pages = records.data();
  }

  GUIExtensionInfo info{};
  GSheetRecord* record;
  std::vector<PROPSHEETPAGEW> records;
  std::vector<GUIPageParameters> parameters;
};

// The five document pages of office-mono built by the extension into a
// block, and the page of one template opened as the sheet opens it; torn
// down with the page.
class OpenedDocumentPage {
 public:
  // The sheet of `kind` has `pages` pages (the document sheet five).
  OpenedDocumentPage(GUIDriverContext* context, GUIInitializeFunction initialize,
                     GUIInfoFunction destroy, uint16_t templateId, uint32_t kind = kUISheetDocument,
                     uint16_t pages = 5)
      : block_(context, kind, pages), destroy_(destroy) {
    block_.Offer();
    if (initialize == nullptr || initialize(&block_.info, 0) != pages) return;
    for (PROPSHEETPAGEW& record : block_.records)
      if (TemplateOf(record) == templateId) record_ = &record;
    if (record_ != nullptr)
      window_ = CreateDialogParamW(record_->hInstance, record_->pszTemplate, nullptr,
                                   record_->pfnDlgProc, reinterpret_cast<LPARAM>(record_));
  }
  ~OpenedDocumentPage() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (destroy_ != nullptr) {
      EXPECT_EQ(destroy_(&block_.info), 0);
    }
    UiResetRecords();
  }

  HWND Window() const { return window_; }
  HINSTANCE Resources() const { return record_->hInstance; }
  GAttributeComposite* Settings() const { return block_.info.jobSettings; }

 private:
  TestBlock block_;
  GUIInfoFunction destroy_;
  PROPSHEETPAGEW* record_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(UIExtensionPagesTest, CountingBuildsNothingAndTearDownSparesAnotherExtensionsPages) {
  GUIDriverContext* context = Install(u"office-mono");
  ASSERT_NE(context, nullptr);
  auto initialize = Export<GUIInitializeFunction>("UI_INITIALIZE");
  auto destroy = Export<GUIInfoFunction>("UI_DESTROY");
  ASSERT_NE(initialize, nullptr);
  ASSERT_NE(destroy, nullptr);

  TestBlock block(context, kUISheetDocument, 6);
  EXPECT_EQ(initialize(&block.info, 0), 5) << "the counting call";
  EXPECT_EQ(block.info.document, nullptr);

  // Another extension's page first, with a page object of its own.
  int others = 0;
  block.records[0].hInstance = reinterpret_cast<HINSTANCE>(&others);
  block.parameters[0].page = &others;
  block.Offer();
  ASSERT_EQ(initialize(&block.info, 1), 5);
  ASSERT_NE(block.info.document, nullptr);
  for (uint16_t i = 1; i < 6; ++i) EXPECT_NE(block.parameters[i].page, nullptr);
  EXPECT_EQ(destroy(&block.info), 0);
  EXPECT_EQ(block.parameters[0].page, &others);
  for (uint16_t i = 1; i < 6; ++i) EXPECT_EQ(block.parameters[i].page, nullptr);
  EXPECT_EQ(block.info.document, nullptr);
  EXPECT_EQ(destroy(&block.info), 0) << "a second tear-down is harmless";
}

TEST_F(UIExtensionPagesTest, AnArrayTooShortForThePagesGetsNoneWritten) {
  GUIDriverContext* context = Install(u"office-mono");
  ASSERT_NE(context, nullptr);
  auto initialize = Export<GUIInitializeFunction>("UI_INITIALIZE");
  auto destroy = Export<GUIInfoFunction>("UI_DESTROY");
  TestBlock block(context, kUISheetDocument, 5);
  block.Offer();
  EXPECT_EQ(initialize(&block.info, 1), 5) << "the count, as the host needs to see the overrun";
  for (const PROPSHEETPAGEW& page : block.records) EXPECT_EQ(page.hInstance, nullptr);
  EXPECT_EQ(block.info.document, nullptr);
  EXPECT_EQ(destroy(&block.info), 0);
}

TEST_F(UIExtensionPagesTest, TwoSheetsShareOneLoadOfTheResourceModule) {
  GUIDriverContext* context = Install(u"office-mono");
  ASSERT_NE(context, nullptr);
  auto initialize = Export<GUIInitializeFunction>("UI_INITIALIZE");
  auto destroy = Export<GUIInfoFunction>("UI_DESTROY");
  TestBlock first(context, kUISheetDevice, 2), second(context, kUISheetDevice, 2);
  first.Offer();
  second.Offer();
  ASSERT_EQ(initialize(&first.info, 0), 2);
  ASSERT_EQ(initialize(&second.info, 0), 2);
  HMODULE resources = first.records[0].hInstance;
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(second.records[0].hInstance, resources);

  destroy(&first.info);
  char16_t text[80];
  EXPECT_GT(LoadStringW(resources, 12001, text, 80), 0) << "still loaded for the second sheet";
  destroy(&second.info);
  // Freed: a load of ours is now the only one.
  HMODULE again = LoadLibraryW(u"zruiext.res");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_FALSE(FreeLibrary(again));
}

// A sheet whose resource module does not load holds no load of it: a second
// sheet opened meanwhile tries again and gets no pages either (pages built
// without a module would never be freed), and once the module is back the
// next sheet loads it, to be freed with that sheet alone.
TEST_F(UIExtensionPagesTest, AMissingResourceModuleGivesNoPagesToAnySheet) {
  std::filesystem::remove(drivers_.Path() / "zruiext.res");
  GUIDriverContext* context = Install(u"office-mono");
  ASSERT_NE(context, nullptr);
  auto initialize = Export<GUIInitializeFunction>("UI_INITIALIZE");
  auto destroy = Export<GUIInfoFunction>("UI_DESTROY");
  TestBlock first(context, kUISheetDocument, 5), second(context, kUISheetDevice, 2);
  for (TestBlock* block : {&first, &second}) {
    SCOPED_TRACE(block == &first ? "first sheet" : "second sheet, the first still open");
    block->Offer();
    EXPECT_EQ(initialize(&block->info, 0), 0);
    EXPECT_EQ(block->info.document, nullptr);
    for (size_t i = 0; i < block->records.size(); ++i) {
      EXPECT_EQ(block->records[i].hInstance, nullptr);
      EXPECT_EQ(block->parameters[i].page, nullptr);
    }
  }

  const std::filesystem::path built(ZR_UIEXT_LIBRARY);
  std::filesystem::copy_file(built.parent_path() / "zruiext.res", drivers_.Path() / "zruiext.res");
  TestBlock third(context, kUISheetDevice, 2);
  third.Offer();
  ASSERT_EQ(initialize(&third.info, 0), 2);
  HMODULE resources = third.records[0].hInstance;
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(destroy(&first.info), 0);
  EXPECT_EQ(destroy(&second.info), 0);
  char16_t text[80];
  EXPECT_GT(LoadStringW(resources, 12001, text, 80), 0) << "the failed sheets gave back no load";
  EXPECT_EQ(destroy(&third.info), 0);
  HMODULE again = LoadLibraryW(u"zruiext.res");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_FALSE(FreeLibrary(again)) << "freed with the third sheet";
}

// The paper page of a document sheet opened as the sheet opens it: its
// page-wide indicator, hidden while no rule has anything to tell, paints the
// module's released or pressed picture and shows the hand cursor.
TEST_F(UIExtensionPagesTest, ThePageWideIndicatorPaintsItsPicturesAndShowsTheHand) {
  GUIDriverContext* context = Install(u"office-mono");
  ASSERT_NE(context, nullptr);
  OpenedDocumentPage paper(context, Export<GUIInitializeFunction>("UI_INITIALIZE"),
                           Export<GUIInfoFunction>("UI_DESTROY"), 2000);
  HWND page = paper.Window();
  ASSERT_NE(page, nullptr);
  HWND indicator = GetDlgItem(page, 2025);
  EXPECT_FALSE(IsWindowVisible(indicator));

  for (const uint16_t bitmapId : {11283, 11282}) {
    SCOPED_TRACE(bitmapId);
    ASSERT_TRUE(UiPaintItem(indicator, bitmapId == 11283 ? ODS_SELECTED : 0, nullptr));
    WinDibImage painted, picture;
    ASSERT_TRUE(UiGetWindowPixels(indicator, &painted));
    HGDIOBJ bitmap = LoadBitmapW(paper.Resources(), MAKEINTRESOURCEW(bitmapId));
    ASSERT_TRUE(bitmap != nullptr && WinGetBitmapImage(bitmap, &picture));
    DeleteObject(bitmap);
    // The picture fills the button; its background colour became the face.
    ASSERT_EQ(painted.width, picture.width);
    ASSERT_EQ(painted.height, picture.height);
    EXPECT_EQ(painted.pixels[0], GetSysColor(COLOR_BTNFACE));
    size_t drawn = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      if (picture.pixels[i] == picture.pixels[0]) continue;
      EXPECT_EQ(painted.pixels[i], picture.pixels[i]) << "pixel " << i;
      ++drawn;
    }
    EXPECT_GT(drawn, 0u);
  }

  ASSERT_TRUE(UiSetCursorOver(indicator));
  UiCursorInfo cursor;
  ASSERT_TRUE(UiGetCursorInfo(UiCurrentCursor(), &cursor));
  EXPECT_EQ(cursor.resourceId, 11270);
}

// The extension loaded as the host loads it opens the about dialog of its
// own resource module from the basics page's button and its logo.
TEST_F(UIExtensionPagesTest, TheBasicsPageOpensTheAboutDialog) {
  GUIDriverContext* context = Install(u"office-mono");
  ASSERT_NE(context, nullptr);
  OpenedDocumentPage basics(context, Export<GUIInitializeFunction>("UI_INITIALIZE"),
                            Export<GUIInfoFunction>("UI_DESTROY"), 1000);
  HWND page = basics.Window();
  ASSERT_NE(page, nullptr);
  std::vector<std::u16string> titles;
  UiSetModalDriver([&](HWND dialog) {
    UiWindowInfo info;
    EXPECT_TRUE(UiGetWindowInfo(dialog, &info));
    EXPECT_EQ(info.text, u"About");
    EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog, 11521), &info));
    titles.push_back(info.text);
    EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog, 11522), &info));
    EXPECT_TRUE(info.enabled);
    UiClick(GetDlgItem(dialog, 1));
  });
  for (int item : {1050, 11525}) ASSERT_TRUE(UiClick(GetDlgItem(page, item))) << item;
  UiSetModalDriver(nullptr);
  EXPECT_EQ(titles, (std::vector<std::u16string>(2, u"ZR printer driver 4.2 - Bld. 2026 12")));
}

// The value of a job setting, -1 when it is missing.
int SettingIn(GAttributeComposite* settings, int32_t id) {
  GObjectBase* found = settings != nullptr ? settings->FindById(id) : nullptr;
  if (found == nullptr || !found->IsKindOf(GValueAttribute::kClassId)) return -1;
  return static_cast<GValueAttribute*>(found)->GetValue();
}

std::u16string ItemText(HWND dialog, int itemId) {
  UiWindowInfo info;
  return UiGetWindowInfo(GetDlgItem(dialog, itemId), &info) ? info.text : u"?";
}

// The shipped models' printers keep held jobs: the device page's further
// options offer job storage, which installing the disk turns on (the
// document sheet's job retention needs it).
TEST_F(UIExtensionPagesTest, TheShippedModelsOfferJobStorageWithTheDisk) {
  for (const char16_t* model : {u"office-mono", u"office-colour", u"office-colour-ps"}) {
    SCOPED_TRACE(std::string(model, model + std::char_traits<char16_t>::length(model)));
    const std::u16string name = u"Office " + std::u16string(model);
    GUIDriverContext* context = Install(model, 0, name);
    ASSERT_NE(context, nullptr);
    {
      OpenedDocumentPage device(context, Export<GUIInitializeFunction>("UI_INITIALIZE"),
                                Export<GUIInfoFunction>("UI_DESTROY"), 7000, kUISheetDevice, 2);
      HWND page = device.Window();
      ASSERT_NE(page, nullptr);
      UiSetModalDriver([&](HWND dialog) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 7061))) << "job storage offered";
        EXPECT_EQ(IsDlgButtonChecked(dialog, 7061), BST_UNCHECKED);
        EXPECT_TRUE(UiClick(GetDlgItem(dialog, 7046)));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 7061), BST_CHECKED) << "with the disk";
        UiClick(GetDlgItem(dialog, 1));
      });
      ASSERT_TRUE(UiClick(GetDlgItem(page, 7049)));
      UiSetModalDriver(nullptr);
      EXPECT_EQ(SettingIn(device.Settings(), 239), 1);
      EXPECT_EQ(SettingIn(device.Settings(), 520), 1);
    }
    GetUIModuleDriverServer()->ReleaseDriverObject(handle_);
    handle_ = 0;
  }
}

// The basics page stores typed copies when the focus leaves, and the
// orientation.
TEST_F(UIExtensionPagesTest, TheBasicsPageStoresCopiesAndOrientation) {
  GUIDriverContext* context = Install(u"office-mono");
  ASSERT_NE(context, nullptr);
  OpenedDocumentPage basics(context, Export<GUIInitializeFunction>("UI_INITIALIZE"),
                            Export<GUIInfoFunction>("UI_DESTROY"), 1000);
  HWND page = basics.Window();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ItemText(page, 1021), u"1");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 1024))) << "one copy";
  ASSERT_TRUE(UiType(GetDlgItem(page, 1021), u"3"));
  ASSERT_TRUE(UiClick(GetDlgItem(page, 1032)));
  EXPECT_EQ(SettingIn(basics.Settings(), AttributeId::kCopies), 3);
  EXPECT_EQ(SettingIn(basics.Settings(), AttributeId::kOrientation), 90);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 1023))) << "copies";
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1024)));
}

// The paper page of office-mono: the size text, a custom size filed as a
// spooler form and used as the job's paper, and a name the spooler refuses.
TEST_F(UIExtensionPagesTest, ThePaperPageFilesACustomSizeAsAFormAndUsesIt) {
  GUIDriverContext* context = Install(u"office-mono", 0, u"Office", true);
  ASSERT_NE(context, nullptr);
  OpenedDocumentPage paper(context, Export<GUIInitializeFunction>("UI_INITIALIZE"),
                           Export<GUIInfoFunction>("UI_DESTROY"), 2000);
  HWND page = paper.Window();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ItemText(page, 2014), u"11.00 x 8.50 in");

  UiSetModalDriver([&](HWND dialog) {
    ASSERT_TRUE(UiType(GetDlgItem(dialog, 2050), u"Letter"));
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, 2051)));
    ASSERT_TRUE(UiType(GetDlgItem(dialog, 2050), u"Card"));
    ASSERT_TRUE(UiType(GetDlgItem(dialog, 11411), u"8.5"));
    ASSERT_TRUE(UiType(GetDlgItem(dialog, 11421), u"5.5"));
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, 2051)));
    EXPECT_EQ(ItemText(dialog, 2051), u"Delete");
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, 8)));
  });
  ASSERT_TRUE(UiClick(GetDlgItem(page, 2016)));
  UiSetModalDriver(nullptr);

  const std::vector<UiMessageBox> boxes = UiMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u) << "only the refused name";
  char16_t refused[256];
  ASSERT_GT(LoadStringW(paper.Resources(), 11010, refused, 256), 0);
  EXPECT_EQ(boxes[0].text, std::u16string(refused));

  const int paperSize = SettingIn(paper.Settings(), AttributeId::kPaperSize);
  EXPECT_GE(paperSize, AttributeId::kFirstCustomPaperId);
  EXPECT_LE(paperSize, AttributeId::kLastCustomPaperId);
  EXPECT_EQ(ItemText(page, 2014), u"8.50 x 5.50 in");
  UiWindowInfo list;
  ASSERT_TRUE(UiGetWindowInfo(GetDlgItem(page, 2015), &list));
  ASSERT_GE(list.selection, 0);
  EXPECT_EQ(list.items[static_cast<size_t>(list.selection)], u"Card");

  // The form the spooler keeps: thousandths of a millimetre, the shorter
  // side across.
  DWORD needed = 0;
  DWORD returned = 0;
  EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &returned));
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  const FORM_INFO_1W* card = nullptr;
  for (DWORD i = 0; i < returned; ++i)
    if (std::u16string(forms[i].pName) == u"Card") card = &forms[i];
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Size.cx, 139700);
  EXPECT_EQ(card->Size.cy, 215900);
}

}  // namespace
