// The "New Font Dimm" dialog and its report: picking files with the Open
// dialog, the title of the source the fonts go to, installing at once or on
// the button, and what the report dialog lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device/GMassStorageFonts.h"
#include "tests/support/ResourceModules.h"
#include "tests/uiext/PfmBuilder.h"
#include "tests/uiext/UIExtFontDimmSupport.h"
#include "uiext/fonts/GFontDescriptionWriter.h"
#include "uiext/fonts/GFontDimmInstall.h"
#include "uiext/fonts/GNewFontDimm.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUIUtilities.h"
#include "winui/WinOpenFileName.h"

using namespace pfmbuild;
using namespace uiext_test;

namespace {

namespace fs = std::filesystem;

// These ids repeat the control numbers in the resource text below, and the two must change
// together. 7303 exists in the report dialog but not in the new-DIMM dialog, which is how Run
// tells them apart.
constexpr int kTitle = 7204;
constexpr int kFolder = 7205;
constexpr int kBrowse = 7201;
constexpr int kUnreadable = 7303;
constexpr int kNotConvertible = 7306;
constexpr int kNoScreenFont = 7309;

// Both dialogs and their strings come from this text, so the titles the tests expect are fixed
// here. The default titles follow the source number: source 6 goes with string 13200, so source 8
// goes with 13202, "Font DIMM 3".
constexpr const char* kResources = R"(
string 13104 "Select Font Files"
string 13105 "All Font Files"
string 13106 "PFM Files"
string 13107 "KQD Files"
string 13109 "PCM Files"
string 13200 "Font DIMM 1"
string 13201 "Font DIMM 2"
string 13202 "Font DIMM 3"
string 13203 "Font DIMM 4"
dialog 7200 "New Font DIMM" 0 0 240 86
control 7204 "edit" 0x50810080 "" 60 6 174 12
control 7205 "static" 0x5000100C "" 60 24 118 12
control 7201 "button" 0x50010000 "Browse..." 184 23 50 14
control 1 "button" 0x50010001 "Install" 128 66 50 14
control 2 "button" 0x50010000 "Cancel" 184 66 50 14
dialog 7300 "Font Installation Report" 0 0 240 178
control 7303 "listbox" 0x50A10001 "" 6 16 228 36
control 7306 "listbox" 0x50A10001 "" 6 66 228 36
control 7309 "listbox" 0x50A10001 "" 6 116 228 36
control 1 "button" 0x50010001 "OK" 184 158 50 14
)";

// The buffer starts zeroed, so a control without text gives an empty string. Text beyond 599
// characters would be cut, which matters for the folder control when the temporary path is long.
std::u16string Text(HWND dialog, int itemId) {
  char16_t buffer[600] = {};
  GetDlgItemTextW(dialog, itemId, buffer, 600);
  return buffer;
}

bool Enabled(HWND dialog, int itemId) {
  return IsWindowEnabled(GetDlgItem(dialog, itemId)) != FALSE;
}

// What the report dialog showed: each list's entries, or nothing for a
// disabled list.
struct Report {
  // These also stay empty when no report opened, so a test that expects an empty list has to check
  // `reports_` as well.
  std::vector<std::u16string> unreadable, notConvertible, noScreenFont;
};

// One install adapter serves both the new-DIMM control and the report control, so the report reads
// the results of the very installation the first dialog ran. Tests go through Run, then look at
// `report_`, `reports_` and the adapter.
class GNewFontDimmTest : public FontDimmTestBase {
 protected:
  GNewFontDimmTest() {
    // Queued answers and recorded requests outlive a single test. They are cleared here and in the
    // destructor, otherwise a count such as `requests.size()` would include another test's
    // dialogs.
    UiResetOpenFileRecords();
    std::string error;
    // The module has to be on disk before it is loaded by its bare name, and a module still loaded
    // from earlier is released first. `dialog_` is already constructed at this point, but it is
    // not run until the test body.
    EXPECT_TRUE(WriteResourceModule(kResources, drivers_.Path() / "dimm.res", &error)) << error;
    FreeResourceModule();
    EXPECT_EQ(LoadResourceModule(u"dimm.res"), 1);
    auto* report = new GSettingsDialog(7300, &document_, 1, 65535);
    const GItemHelp reportItems[] = {
        {7303, kNoHelp}, {7306, kNoHelp}, {7309, kNoHelp}, {1, kNoHelp}, {0, 0}};
    auto* reportControl =
        new GFontInstallReportControl(new GSettingAdapterBase(&document_), reportItems);
    install_ = new GFontDimmInstallAdapter(&document_);
    // The control was constructed with a plain base adapter; this exchanges it for the shared one,
    // which holds the installation's results.
    reportControl->SetAdapter(install_);
    report->AddControl(reportControl);
    const GItemHelp items[] = {{7204, 626}, {7205, 624}, {7201, 625}, {1, kNoHelp}, {0, 0}};
    control_ = new GNewFontDimmControl(install_, items, report);
    dialog_.AddControl(control_);
  }
  ~GNewFontDimmTest() override {
    // The driver captures `this` and the test's locals, so it must not stay registered once the
    // fixture is gone.
    UiSetModalDriver(nullptr);
    UiResetOpenFileRecords();
    FreeResourceModule();
  }

  // Only the face name differs between the files built here, so the tests identify an installed
  // font by that name.
  static Bytes Pfm(const char* face) {
    PfmSpec spec;
    spec.face = face;
    return BuildPfm(spec);
  }
  bool Disabled(int32_t source) { return IsMassStorageDeviceDisabled(&driver_, source) != 0; }

  // Runs the dialog: `act` works the new-DIMM dialog, and a report dialog
  // that opens is read into `report_` and closed.
  INT_PTR Run(const std::function<void(HWND)>& act) {
    // The same driver is called for both modal dialogs, the report opening while the new-DIMM
    // dialog is being worked. `act` is captured by value, and the driver stays registered after
    // Run returns until the next Run replaces it.
    UiSetModalDriver([this, act](HWND dialog) {
      if (GetDlgItem(dialog, kUnreadable) != nullptr) {
        ++reports_;
        report_.unreadable = Entries(dialog, kUnreadable);
        report_.notConvertible = Entries(dialog, kNotConvertible);
        report_.noScreenFont = Entries(dialog, kNoScreenFont);
        EndDialog(dialog, IDOK);
        return;
      }
      act(dialog);
    });
    return dialog_.Run(nullptr, 0);
  }
  static std::vector<std::u16string> Entries(HWND dialog, int itemId) {
    // A disabled list reads as empty whatever it holds, so entries in a list left disabled by
    // mistake show up as missing.
    if (!Enabled(dialog, itemId)) return {};
    UiWindowInfo info;
    UiGetWindowInfo(GetDlgItem(dialog, itemId), &info);
    return info.items;
  }

  GSettingsDialog dialog_{7200, &document_, 1, 65535};
  GFontDimmInstallAdapter* install_ = nullptr;
  GNewFontDimmControl* control_ = nullptr;
  Report report_;
  int reports_ = 0;
};

// With sources 6 and 7 taken, the first free one is 8. The three picked files end in two installed
// fonts and one unreadable entry, and the target then moves on to 9.
TEST_F(GNewFontDimmTest, PickedPfmFilesInstallIntoTheFreeSourceAndTheReportListsWhatWasLeftOut) {
  UseSource(6, "kqdimA01.kqd");
  UseSource(7, "kqdimB02.kqd");
  Write("ARIAL.PFM", Pfm("Office Sans"));
  Write("Times.PFM", Pfm("Office Serif"));
  Write("broken.pfm", Bytes(40, 0));
  // A valid font in the same folder that is not picked: it shows that the installation goes by the
  // picked names and not by everything matching `*.pfm`.
  Write("other.pfm", Pfm("Not Picked"));

  const INT_PTR result = Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kTitle), u"Font DIMM 3") << "the title of source 8";
    EXPECT_FALSE(Enabled(dialog, IDOK)) << "nothing picked yet";
    // The answer must be queued before the click, because the Open dialog runs inside it. The
    // final 1 is the chosen filter, counted from one. "times.pfm" differs in case from the file on
    // disk, so the lookup has to ignore case.
    UiQueueOpenFileAnswer({Folder(), {u"ARIAL.PFM", u"times.pfm", u"broken.pfm"}, 1});
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, kBrowse)));
    EXPECT_EQ(UiPumpMessages(), 0u) << "PFM files wait for the button";
    EXPECT_EQ(install_->SelectedCount(), 3);
    for (const char16_t* name : {u"ARIAL.PFM", u"TIMES.PFM", u"Times.PFM", u"BROKEN.PFM"})
      EXPECT_EQ(install_->IsSelected(RWWString(name)), 1) << RWUtf16ToUtf8(name);
    EXPECT_EQ(install_->IsSelected(RWWString(u"other.pfm")), 0);
    EXPECT_EQ(Text(dialog, kFolder), Folder());
    // The first filter covers three extensions, so this single pattern comes from the picked files
    // and not from the filter.
    EXPECT_EQ(control_->GetPattern(), RWWString(u"*.pfm"));
    EXPECT_TRUE(Enabled(dialog, IDOK));
    // Typed before Install is pressed, this replaces the default title and is read back below as
    // the description in the file's header.
    SetDlgItemTextW(dialog, kTitle, u"Office DIMM");
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_EQ(result, IDOK);

  const std::vector<UiOpenFileRequest> requests = UiOpenFileRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, u"Select Font Files");
  using Filters = std::vector<std::pair<std::u16string, std::u16string>>;
  EXPECT_EQ(requests[0].filters, (Filters{{u"All Font Files", u"*.pfm;*.pcm;*.kqd"},
                                          {u"PFM Files", u"*.pfm"},
                                          {u"PCM Files", u"*.pcm"},
                                          {u"KQD Files", u"*.kqd"}}));
  EXPECT_EQ(requests[0].filterIndex, 1u);
  const DWORD flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Masking lets the dialog pass further flags without failing the test.
  EXPECT_EQ(requests[0].flags & flags, flags);

  EXPECT_FALSE(Disabled(8));
  EXPECT_EQ(install_->GetTargetSource(), 9);
  GFontDescriptionWriter reader(&driver_, 8);
  reader.ReadHeader(nullptr);
  EXPECT_EQ(reader.GetDescription(), RWWString(u"Office DIMM"));
  EXPECT_EQ(reader.Contains(RWWString(u"Office Sans")), 1);
  EXPECT_EQ(reader.Contains(RWWString(u"Office Serif")), 1);
  EXPECT_EQ(reader.Contains(RWWString(u"Not Picked")), 0);

  // Installed, and listed for want of a screen font, the last one first.
  ASSERT_EQ(reports_, 1);
  EXPECT_EQ(report_.noScreenFont, (std::vector<std::u16string>{u"Office Serif", u"Office Sans"}));
  ASSERT_EQ(report_.unreadable.size(), 1u);
  EXPECT_NE(report_.unreadable[0].find(u"broken.pfm"), std::u16string::npos);
  EXPECT_TRUE(report_.notConvertible.empty()) << "an empty list is disabled";
}

// Here the browse click posts a message instead of waiting for the button. Pumping delivers that
// one message, which installs the file and ends the dialog, so the driver neither clicks Install
// nor calls EndDialog.
TEST_F(GNewFontDimmTest, ADescriptionFilePickedWithTheFirstFilterInstallsAtOnce) {
  Write("office.kqd", SoundKqd().bytes);
  bool endedByBrowse = false;
  const INT_PTR result = Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kTitle), u"Font DIMM 1");
    UiQueueOpenFileAnswer({Folder(), {u"office.kqd"}, 1});
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, kBrowse)));
    // A single pick: the folder keeps its closing "\".
    EXPECT_EQ(Text(dialog, kFolder), Folder() + u"\\");
    EXPECT_EQ(control_->GetPattern(), RWWString(u"*.kqd"));
    EXPECT_EQ(UiPumpMessages(), 1u);
    // A failing ASSERT inside the lambda leaves just the lambda, so this flag shows that the steps
    // ran to the end.
    endedByBrowse = true;
  });
  EXPECT_TRUE(endedByBrowse);
  EXPECT_EQ(result, IDOK) << "the posted install ends the dialog";
  // The source points to a file that still has the picked name, unlike PFM files, whose fonts are
  // gathered into a description file.
  EXPECT_EQ(fs::path(GetMassStorageFontPath(&driver_, 6).str()).filename(), "office.kqd");
  EXPECT_FALSE(Disabled(6));
  EXPECT_EQ(install_->GetTargetSource(), 7);
  EXPECT_EQ(reports_, 0) << "nothing left out";
}

TEST_F(GNewFontDimmTest, AnInstallationThatAddsNothingStillShowsTheReport) {
  // Three bytes are too short for a description file. Filter 4 is "KQD Files", so the same kind of
  // file as in the previous test now waits for the button.
  Write("foreign.kqd", {'K', 'Q', 'X'});
  Run([&](HWND dialog) {
    UiQueueOpenFileAnswer({Folder(), {u"foreign.kqd"}, 4});
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, kBrowse)));
    EXPECT_EQ(UiPumpMessages(), 0u) << "only the first filter installs at once";
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, IDOK)));
  });
  ASSERT_EQ(reports_, 1);
  // The folder the dialog closed with a "\" is shown with its own "/".
  EXPECT_EQ(report_.unreadable, std::vector<std::u16string>{Folder() + u"/foreign.kqd"});
  EXPECT_TRUE(GetMassStorageFontPath(&driver_, 6).isNull());
  // Since nothing was added, source 6 remains free and is still the target for another attempt.
  EXPECT_EQ(install_->GetTargetSource(), 6);
}

TEST_F(GNewFontDimmTest, WithoutAFreeSourceNothingCanBeInstalled) {
  for (int32_t source = 6; source <= 9; ++source)
    UseSource(source, "kqdim" + std::to_string(source) + ".kqd");
  Write("ARIAL.PFM", Pfm("Office Sans"));
  Run([&](HWND dialog) {
    EXPECT_FALSE(Enabled(dialog, kTitle));
    // Browsing still works with all four sources taken; it is Install that stays disabled, even
    // with a valid file picked. The driver therefore has to end the dialog itself.
    UiQueueOpenFileAnswer({Folder(), {u"ARIAL.PFM"}, 2});
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, kBrowse)));
    EXPECT_FALSE(Enabled(dialog, IDOK));
    EndDialog(dialog, IDCANCEL);
  });
  EXPECT_EQ(reports_, 0);
}

// The free source changes between two runs of the same dialog object, from 9 to 6. A target
// remembered from the first run would show "Font DIMM 4" again and point at a source that is back
// in use.
TEST_F(GNewFontDimmTest, EachRunTakesTheSourceThatIsFreeWhenItStarts) {
  for (int32_t source = 6; source <= 9; ++source)
    UseSource(source, "kqdim" + std::to_string(source) + ".kqd");
  // The manager removes DIMM 4, the installer opens and is cancelled, the
  // manager's Cancel brings DIMM 4 back; then DIMM 1 is removed.
  SetMassStorageDeviceEnabled(&driver_, 9, 0);
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kTitle), u"Font DIMM 4");
    EndDialog(dialog, IDCANCEL);
  });
  SetMassStorageDeviceEnabled(&driver_, 9, 1);
  SetMassStorageDeviceEnabled(&driver_, 6, 0);
  Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kTitle), u"Font DIMM 1") << "not the restored DIMM 4";
    EXPECT_EQ(install_->GetTargetSource(), 6);
    // Install without picked files adds nothing and shows no report.
    EXPECT_FALSE(Enabled(dialog, IDOK));
    // The command goes straight to the dialog because the button is disabled. It exercises the
    // handler with an empty selection, and source 6 must come out still disabled.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(Disabled(6));
  EXPECT_EQ(reports_, 0);
}

}  // namespace
