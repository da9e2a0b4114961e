// The font-DIMM manager: DIMMs and their fonts from real description files,
// enabling and disabling fonts across several selected DIMMs, removing DIMMs,
// adding one through the new-DIMM dialog, and what OK and Cancel leave in the
// printer data and the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GMassStorageFonts.h"
#include "rw/RWFile.h"
#include "tests/support/ResourceModules.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtPaperSupport.h"
#include "uiext/fonts/GFontDescriptionWriter.h"
#include "uiext/fonts/GFontDimmList.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinFindFile.h"

namespace {

using namespace uiext_test;

constexpr int kDimms = 7105;
constexpr int kToggle = 7106;
constexpr int kFonts = 7109;
constexpr int kRemove = 7107;
constexpr int kNew = 7110;

constexpr const char* kResources = R"(
string 13101 "Disable Font"
dialog 7100 "Font DIMMs" 0 0 260 170
control 7105 "listbox" 0x50A10801 "" 6 16 120 100
control 7109 "listbox" 0x50A10801 "" 134 16 120 100
control 7106 "button" 0x50010000 "Enable Font" 6 122 60 14
control 7107 "button" 0x50010000 "Remove" 70 122 56 14
control 7110 "button" 0x50010000 "New DIMM..." 134 122 70 14
control 1 "button" 0x50010001 "OK" 148 150 50 14
control 2 "button" 0x50010000 "Cancel" 204 150 50 14
dialog 7200 "New Font DIMM" 0 0 240 86
control 1 "button" 0x50010001 "Install" 128 66 50 14
control 2 "button" 0x50010000 "Cancel" 184 66 50 14
)";

std::string Utf8(const RWWString& text) { return RWUtf16ToUtf8(text.str()); }

// A record with one symbol set, enabled or disabled.
std::vector<uint8_t> Record(bool enabled) {
  std::vector<uint8_t> bytes(28, 0);
  bytes[21] = enabled ? 2 : 0x82;
  bytes[24] = 1;
  bytes[26] = 207;
  return bytes;
}

class GFontDimmListTest : public PaperTestBase {
 protected:
  GFontDimmListTest() : previous_(GetOSFactory()) {
    services_.directory = RWWString(RWUtf8ToUtf16(directory_.Path().string()));
    SetOSFactory(&services_);
    std::string error;
    EXPECT_TRUE(WriteResourceModule(kResources, directory_.Path() / "dimms.res", &error)) << error;
    FreeResourceModule();
    EXPECT_EQ(LoadResourceModule(u"dimms.res"), 1);
  }
  ~GFontDimmListTest() override {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    SetOSFactory(previous_);
  }

  GDriverContextBase* Printer() { return &driver_; }

  // A DIMM on `source`: its description file with the fonts (name, enabled).
  void MakeDimm(int32_t source, const char16_t* title,
                const std::vector<std::pair<const char16_t*, bool>>& fonts) {
    GFontDescriptionWriter writer(Printer(), source);
    int32_t attributeId = 0;
    writer.ReadHeader(&attributeId);
    writer.SetDescription(title);
    for (const auto& [name, enabled] : fonts)
      writer.AddRecord(name, u"DEV", Record(enabled).data());
    ASSERT_EQ(writer.Commit(), 1);
    SetMassStorageDeviceEnabled(Printer(), source, 1);
  }

  // The font states of the source's file: "name" or "name-" when disabled.
  std::vector<std::string> FileFonts(int32_t source) {
    GFontDescriptionWriter reader(Printer(), source);
    reader.Contains(u"");
    std::vector<std::string> fonts;
    for (const auto& entry : reader.GetEntries())
      fonts.push_back(Utf8(entry.name) + ((entry.record[21] & 0x80) != 0 ? "-" : ""));
    return fonts;
  }

  // Opens the manager's page anew (a page opened before goes first).
  void Open() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    delete page_;
    page_ = nullptr;
    OpenPage(7100, [this](GPropertyPage* page) {
      const GItemHelp items[] = {{kDimms, 620}, {kToggle, 623}, {kFonts, 621}, {kRemove, 622},
                                 {kNew, 619},   {1, kNoHelp},   {2, kNoHelp},  {0, 0}};
      auto* control = new GFontDimmListControl(new GFontDimmListAdapter(&Document()), items,
                                               new GSettingsDialog(7200, &Document(), 1, 65535));
      control_ = control;
      page->AddControl(control);
    });
    ASSERT_NE(window_, nullptr);
  }

  std::vector<std::u16string> Items(int itemId) {
    UiWindowInfo info;
    UiGetWindowInfo(GetDlgItem(window_, itemId), &info);
    return info.items;
  }
  bool Enabled(int itemId) { return IsWindowEnabled(GetDlgItem(window_, itemId)) != FALSE; }
  bool Click(int itemId) { return UiClick(GetDlgItem(window_, itemId)); }
  bool SelectAlso(int itemId, int index) {
    return UiSelectItem(GetDlgItem(window_, itemId), index, MK_CONTROL);
  }
  bool Disabled(int32_t source) { return IsMassStorageDeviceDisabled(Printer(), source) != 0; }

  ScopedTemporaryDirectory directory_;
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", directory_.Path().c_str()};
  DirectoryServices services_;
  GOSFactory* previous_;
  GFontDimmListControl* control_ = nullptr;
};

TEST_F(GFontDimmListTest, AFontInTwoSelectedDimmsChangesInOneOnly) {
  MakeDimm(6, u"Office", {{u"A", true}, {u"B", true}});
  MakeDimm(7, u"Legal", {{u"A", false}});
  Open();
  EXPECT_EQ(Items(kDimms), (std::vector<std::u16string>{u"Office", u"Legal"}));
  EXPECT_FALSE(Enabled(kRemove));
  EXPECT_TRUE(Enabled(1));

  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kDimms), 0));
  ASSERT_TRUE(SelectAlso(kDimms, 1));
  EXPECT_TRUE(Enabled(kRemove));
  // From the last selected DIMM to the first, each DIMM's fonts from the
  // last listed: Legal's A, then Office's B and A.
  EXPECT_EQ(Items(kFonts),
            (std::vector<std::u16string>{u"A (Disable)", u"B (Enable)", u"A (Enable)"}));
  EXPECT_FALSE(Enabled(kToggle)) << "no font selected";

  // Either line of A: enabled in one selected DIMM, so the button disables.
  for (int line : {0, 2}) {
    ASSERT_TRUE(UiSelect(GetDlgItem(window_, kFonts), line));
    EXPECT_TRUE(Enabled(kToggle));
    EXPECT_EQ(ItemText(window_, kToggle), u"Disable Font") << "line " << line;
  }

  // A alone in Legal, where it is disabled: the button enables.
  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kDimms), 1));
  EXPECT_EQ(Items(kFonts), (std::vector<std::u16string>{u"A (Disable)"}));
  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kFonts), 0));
  EXPECT_EQ(ItemText(window_, kToggle), u"Enable Font") << "the default text";

  // Both DIMMs, B pressed: disabled in Office.
  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kDimms), 0));
  ASSERT_TRUE(SelectAlso(kDimms, 1));
  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kFonts), 1));
  ASSERT_TRUE(Click(kToggle));
  EXPECT_EQ(Items(kFonts),
            (std::vector<std::u16string>{u"A (Disable)", u"B (Disable)", u"A (Enable)"}));
  // Office's A pressed: the change goes to one DIMM only, the first found
  // from the last selected (Legal, where A already was disabled).
  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kFonts), 2));
  EXPECT_EQ(ItemText(window_, kToggle), u"Disable Font");
  ASSERT_TRUE(Click(kToggle));
  GFontDimmListAdapter* adapter = control_->GetAdapter();
  EXPECT_EQ(adapter->EntryAt(0)->GetFontValue(u"A"), 1);
  EXPECT_EQ(adapter->EntryAt(1)->GetFontValue(u"A"), 0);

  // Nothing is written before OK; OK writes the changed DIMM.
  EXPECT_EQ(FileFonts(6), (std::vector<std::string>{"A", "B"}));
  ASSERT_TRUE(Click(1));
  EXPECT_EQ(FileFonts(6), (std::vector<std::string>{"B-", "A"}));
  EXPECT_EQ(FileFonts(7), (std::vector<std::string>{"A-"}));
}

TEST_F(GFontDimmListTest, RemovedDimmsComeBackOnCancelAndResetTheAddedFontsOnOk) {
  MakeDimm(6, u"Office", {{u"A", true}});
  MakeDimm(8, u"Legal", {{u"B", true}});
  const RWWString officePath = GetMassStorageFontPath(Printer(), 6);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    Open();
    ASSERT_TRUE(UiSelect(GetDlgItem(window_, kDimms), 0));
    ASSERT_TRUE(Click(kRemove));
    EXPECT_TRUE(Disabled(6)) << "at once";
    EXPECT_EQ(Items(kDimms), (std::vector<std::u16string>{u"Legal"}));
    EXPECT_FALSE(Enabled(kRemove));
    ASSERT_TRUE(Click(ok ? 1 : 2));
    EXPECT_EQ(Disabled(6), ok);
    EXPECT_EQ(GetMassStorageFontPath(Printer(), 6), officePath);
  }
  std::unique_ptr<GObjectBase> added(
      services_.LoadPrinterDataObject(Printer(), RWWString(u"AddedFonts")));
  auto* composite = dynamic_cast<GDeviceFontListComposite*>(added.get());
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->FindList(422), nullptr);
  EXPECT_EQ(composite->FindList(428), nullptr);
}

TEST_F(GFontDimmListTest, ANewDimmIsListedAndCancelDisablesItByItsSource) {
  MakeDimm(6, u"New Font DIMM", {{u"A", true}});
  MakeDimm(7, u"Legal", {{u"B", true}});
  MakeDimm(8, u"Other", {{u"C", true}});
  Open();
  EXPECT_TRUE(Enabled(kNew));
  // The installer: a DIMM with the same title as the first on the free
  // source; the DIMMs' files are hidden while it runs.
  std::vector<DWORD> attributes;
  UiSetModalDriver([&](HWND dialog) {
    for (int32_t source : {6, 7, 8})
      attributes.push_back(GetFileAttributesW(GetMassStorageFontPath(Printer(), source).data()));
    MakeDimm(control_->GetAdapter()->FirstFreeDimmSource(), u"New Font DIMM", {{u"D", true}});
    EndDialog(dialog, IDOK);
  });
  ASSERT_TRUE(Click(kNew));
  for (DWORD value : attributes) EXPECT_EQ(value & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesW(GetMassStorageFontPath(Printer(), 6).data()) & FILE_ATTRIBUTE_HIDDEN,
            0u);
  EXPECT_EQ(Items(kDimms),
            (std::vector<std::u16string>{u"New Font DIMM", u"Legal", u"Other", u"New Font DIMM"}));
  EXPECT_FALSE(Enabled(kNew)) << "all four sources in use";
  const std::string newFile = Utf8(GetMassStorageFontPath(Printer(), 9));

  ASSERT_TRUE(Click(2));
  EXPECT_TRUE(Disabled(9)) << "added since the dialog opened";
  for (int32_t source : {6, 7, 8}) EXPECT_FALSE(Disabled(source)) << source;
  EXPECT_TRUE(RWFile::Exists(newFile.c_str())) << "its file stays";
}

TEST_F(GFontDimmListTest, RemovingADimmFreesASourceForANewOne) {
  for (int32_t source = 6; source <= 9; ++source) MakeDimm(source, u"DIMM", {{u"A", true}});
  Open();
  EXPECT_FALSE(Enabled(kNew));
  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kDimms), 2));
  ASSERT_TRUE(Click(kRemove));
  EXPECT_TRUE(Enabled(kNew));
  EXPECT_EQ(Items(kDimms).size(), 3u);
}

TEST_F(GFontDimmListTest, DisabledDimmsAreNotListedAndUnreadableOnesAreListedByFileName) {
  MakeDimm(6, u"Office", {{u"A", true}});
  MakeDimm(7, u"Disabled", {{u"B", true}});
  SetMassStorageDeviceEnabled(Printer(), 7, 0);
  SetMassStorageFontPath(Printer(), 8, RWWString(u"missing.kqd"));
  // A file whose header reads but whose record lies past its end.
  MakeDimm(9, u"Damaged", {{u"C", true}});
  const std::string damaged = Utf8(GetMassStorageFontPath(Printer(), 9));
  {
    RWFile file(damaged.c_str());
    ASSERT_TRUE(file.SeekTo(32));
    ASSERT_TRUE(file.Write(uint32_t{0x7FFFFFF0}));
  }
  Open();
  const std::u16string damagedName(std::filesystem::path(damaged).filename().u16string());
  EXPECT_EQ(Items(kDimms), (std::vector<std::u16string>{u"Office", u"missing.kqd", damagedName}));

  // Listed, an unreadable DIMM shows no fonts and can be removed, which
  // frees its source.
  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kDimms), 2));
  EXPECT_TRUE(Items(kFonts).empty());
  EXPECT_TRUE(Enabled(kRemove));
  ASSERT_TRUE(Click(kRemove));
  EXPECT_TRUE(Disabled(9));
  ASSERT_TRUE(Click(1));
  Open();
  EXPECT_EQ(Items(kDimms), (std::vector<std::u16string>{u"Office", u"missing.kqd"}));

  // No DIMM at all: OK cannot be pressed.
  for (int32_t source : {6, 8}) SetMassStorageDeviceEnabled(Printer(), source, 0);
  Open();
  EXPECT_TRUE(Items(kDimms).empty());
  EXPECT_FALSE(Enabled(1));
}

}  // namespace
