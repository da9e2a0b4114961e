// The about dialog and the two controls that open it, on the fixture's page
// 920: the title line built from the resource texts, the job's descriptive
// texts, the installed options of the configuration, the logo drawn through
// its mask, and the dialog ending with OK or Esc without changing anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GDisplayString.h"
#include "tests/uiext/UIExtPageSupport.h"
#include "tests/uiext/UIExtPictureSupport.h"
#include "uiext/controls/GAbout.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingsDocument.h"
#include "win32/WinGdi.h"

namespace {

using namespace uiext_test;

// Runs the about dialog modally under a driver callback: when a dialog opens, the callback copies
// its texts, option list, rectangles and painted logo into a Shown record, then closes it in the
// way end_ asks. The tests open the page, click one of its controls or start the dialog directly,
// and look at shown_ afterwards, because the dialog is gone by the time the click returns. How the
// title is put together is checked separately, without a window. The page works on the fixture's
// record, parameters and document, so these have to outlive it.
constexpr uint16_t kAboutPage = 920;
constexpr uint16_t kAboutButtonItem = 1050;

TEST(GAboutTitle, TheBuildTextDecidesTheMiddleOfTheLine) {
  struct Case {
    const char* edge;
    const char16_t* build;
    const char16_t* title;
  };
  // The second and last parts bring their own leading blank, so with "-2026_12" the line is
  // "Driver" + " 4.2" + one blank + " (test)", which gives two blanks before the bracket. Only a
  // '-' in first place drops the build part.
  const Case cases[] = {
      {"a plain build", u"42", u"Driver 4.2 - Bld. 42 (test)"},
      {"underscores show as blanks", u"2026_12_15", u"Driver 4.2 - Bld. 2026 12 15 (test)"},
      {"a leading '-' leaves the build part out", u"-2026_12", u"Driver 4.2  (test)"},
      {"a '-' alone", u"-", u"Driver 4.2  (test)"},
      {"a '-' later is kept", u"7-1", u"Driver 4.2 - Bld. 7-1 (test)"},
      {"an empty build", u"", u"Driver 4.2 - Bld.  (test)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(ComposeAboutTitle(u"Driver", u" 4.2", u" (test)", c.build).str(), c.title);
  }
  EXPECT_EQ(ComposeAboutTitle(u"Driver", u" 4.2", u"", u"-x").str(), u"Driver 4.2 ")
      << "with no last part the line ends after the second part and a blank";
}

// What the dialog showed while it was open.
struct Shown {
  std::u16string title, extra, jobText, jobNote;
  std::vector<std::u16string> options;
  bool optionsEnabled = false;
  RECT rect{}, parentRect{};
  WinDibImage logo;
};

std::u16string TextOf(HWND dialog, int item) {
  UiWindowInfo info;
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. If the item is missing, the failure is recorded and an empty text is returned.
  EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog, item), &info));
  return info.text;
}

class GAboutTest : public ::testing::Test {
 protected:
  GAboutTest() {
    // A constructor cannot use ASSERT, so a failed load is recorded here and the test body still
    // runs.
    EXPECT_EQ(LoadResourceModule(u"uiexttest.res"), 1);
    UiResetRecords();
    record_.dwSize = sizeof(PROPSHEETPAGEW);
    record_.lParam = reinterpret_cast<LPARAM>(&parameters_);
    // The dialog reports what it shows, then ends as `end` asks.
    UiSetModalDriver([this](HWND dialog) {
      Shown seen;
      seen.title = TextOf(dialog, kAboutTitleItem);
      seen.extra = TextOf(dialog, kAboutExtraItem);
      seen.jobText = TextOf(dialog, kAboutJobTextItem);
      seen.jobNote = TextOf(dialog, kAboutJobNoteItem);
      UiWindowInfo list;
      EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog, kAboutOptionsItem), &list));
      seen.options = list.items;
      seen.optionsEnabled = list.enabled;
      GetWindowRect(dialog, &seen.rect);
      GetWindowRect(GetParent(dialog), &seen.parentRect);
      HWND logo = GetDlgItem(dialog, kAboutLogoItem);
      // The item is painted first, because the pixel check compares what the drawing left in the
      // window.
      EXPECT_TRUE(UiPaintItem(logo, 0, nullptr));
      EXPECT_TRUE(UiGetWindowPixels(logo, &seen.logo));
      shown_.push_back(seen);
      // end_ is read while the dialog is open, so a test may still change it after the fixture is
      // built. OK goes through the real button; another value is sent as the command itself, which
      // is how a dialog receives Esc as IDCANCEL.
      if (end_ == IDOK)
        UiClick(GetDlgItem(dialog, IDOK));
      else
        SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(end_), 0);
    });
  }
  ~GAboutTest() override {
    // The callback captures this fixture, so it is taken out first. The window goes before the
    // page object that serves it, and the resource module is released after both. A test that
    // never opened the page has null pointers here, which both steps accept.
    UiSetModalDriver(nullptr);
    if (window_ != nullptr) DestroyWindow(window_);
    delete page_;
    FreeResourceModule();
  }

  // The page with the about button and the logo, made as the sheet makes it.
  void Open() {
    page_ = new GPropertyPage(&record_, GetResourceModule(), kAboutPage, &Document(), 1, 100);
    // Item tables end with a {0, 0} entry, so a new entry has to go before it.
    const GItemHelp button[] = {{kAboutButtonItem, 105}, {0, 0}};
    const GItemHelp logo[] = {{kAboutLogoItem, kNoHelp}, {0, 0}};
    page_->AddControl(new GAboutButton(new GAboutAdapter(&Document()), button));
    page_->AddControl(new GAboutLogoButton(new GAboutAdapter(&Document()), logo));
    // The fixture filled in only dwSize and lParam. Module, template and dialog procedure come
    // from the GPropertyPage constructor, so the page must exist before this call.
    window_ = CreateDialogParamW(record_.hInstance, record_.pszTemplate, nullptr,
                                 record_.pfnDlgProc, reinterpret_cast<LPARAM>(&record_));
    ASSERT_NE(window_, nullptr);
  }
  GSettingsDocument& Document() {
    // Built on first use, so a test can configure the driver before the document exists, as
    // InstallOptions followed by Open does.
    if (document_ == nullptr) document_ = std::make_unique<GSettingsDocument>(block_.info);
    return *document_;
  }
  // Installed options: one by its literal text, one by its resource.
  void InstallOptions() {
    // String ID 0 selects the literal text; with ID 930 the literal "unused" must not appear, and
    // the list shows the resource's "Envelope feeder" instead.
    driver_.Configure(Composite(450, {new GDisplayStringAttribute(1, 0, "Duplex unit", nullptr),
                                      new GDisplayStringAttribute(2, 930, "unused", nullptr)}));
  }

  // Members are initialised in the order they are declared, so the variable is already set when
  // the driver, the block and the constructor body, which loads the resource module, come to run.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
  FakeDriver driver_;
  Block block_{
      Composite(360, {Value(11, 1), new GDisplayStringAttribute(515, 0, "Office ", nullptr),
                      new GDisplayStringAttribute(516, 931, "unused", nullptr)}),
      &driver_};
  std::unique_ptr<GSettingsDocument> document_;
  GUIPageParameters parameters_{
      sizeof(GUIPageParameters), nullptr, nullptr, &block_.info, 0, 0, nullptr};
  PROPSHEETPAGEW record_{};
  GPropertyPage* page_ = nullptr;
  HWND window_ = nullptr;
  int end_ = IDOK;
  std::vector<Shown> shown_;
};

TEST_F(GAboutTest, EitherControlOpensTheDialogOverThePageWithTheInstalledOptions) {
  InstallOptions();
  Open();
  for (uint16_t item : {kAboutButtonItem, kAboutLogoItem}) {
    SCOPED_TRACE(item);
    // Cleared on each pass, so a size of 1 really counts the dialogs of this one click.
    shown_.clear();
    ASSERT_TRUE(UiClick(GetDlgItem(window_, item)));
    ASSERT_EQ(shown_.size(), 1u) << "one modal dialog per click";
    const Shown& seen = shown_[0];
    EXPECT_EQ(seen.title, u"Driver 4.2 - Bld. 2026 12 15 (test)");
    EXPECT_EQ(seen.extra, u"as in the template") << "no extra text: the template's stays";
    EXPECT_EQ(seen.jobText, u"Office for the office") << "515 then 516, each by its loader";
    EXPECT_EQ(seen.jobNote, u"") << "517 missing";
    // Listed once each time: the lines move out of the adapter as they are listed.
    EXPECT_EQ(seen.options, (std::vector<std::u16string>{u"Duplex unit", u"Envelope feeder"}));
    EXPECT_TRUE(seen.optionsEnabled);
    // The halved sums are integers, so centres half a pixel apart still match: 100 / 2 and 101 / 2
    // are both 50.
    EXPECT_EQ((seen.rect.left + seen.rect.right) / 2,
              (seen.parentRect.left + seen.parentRect.right) / 2)
        << "centred over the page";
    EXPECT_EQ((seen.rect.top + seen.rect.bottom) / 2,
              (seen.parentRect.top + seen.parentRect.bottom) / 2);
  }
  // A second click lists the options once more, not twice.
  shown_.clear();
  ASSERT_TRUE(UiClick(GetDlgItem(window_, kAboutLogoItem)));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].options.size(), 2u);
  EXPECT_EQ(Document().IsModified(), 0);
}

TEST_F(GAboutTest, OkAndEscBothEndTheDialog) {
  for (int end : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(end);
    end_ = end;
    // No page is opened here; the dialog gets its adapter directly and has no parent window. The
    // call returns the ID of the command that ended it.
    GAboutAdapter adapter(&Document());
    EXPECT_EQ(ShowAboutDialog(&adapter, nullptr, kAboutDialog), end);
  }
  EXPECT_EQ(Document().IsModified(), 0);
}

TEST_F(GAboutTest, WithoutInstalledOptionsTheListIsEmptyButEnabled) {
  // InstallOptions is left out, so an adapter exists but has nothing to list. An empty list is
  // therefore no reason to disable it; a missing adapter is, as the next test shows.
  Open();
  ASSERT_TRUE(UiClick(GetDlgItem(window_, kAboutButtonItem)));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(shown_[0].options.empty());
  EXPECT_TRUE(shown_[0].optionsEnabled);
}

TEST_F(GAboutTest, WithoutAnAdapterTheListIsDisabled) {
  Open();
  // The last argument is where the dialog procedure gets its adapter, and 0 stands for none. The
  // title still appears in full, so it does not depend on the adapter.
  DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(kAboutDialog), window_, AboutDialogProc, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_FALSE(shown_[0].optionsEnabled);
  EXPECT_EQ(shown_[0].title, u"Driver 4.2 - Bld. 2026 12 15 (test)");
}

TEST_F(GAboutTest, TheLogoIsDrawnThroughItsMask) {
  Open();
  // On the page's logo button.
  HWND logo = GetDlgItem(window_, kAboutLogoItem);
  ASSERT_TRUE(UiPaintItem(logo, 0, nullptr));
  WinDibImage painted;
  ASSERT_TRUE(UiGetWindowPixels(logo, &painted));
  EXPECT_TRUE(painted.pixels == MaskedLogoOnFace(painted, 11251, 11252).pixels);
  // The mask lets the face show at the logo's cut corners and nowhere inside.
  const int top = (painted.height - 36) / 2;
  const auto at = [&](const WinDibImage& image, int x, int y) {
    // Only the three colour bytes are compared; the unused top byte is masked off.
    return image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFF;
  };
  EXPECT_EQ(at(painted, 0, top), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
  // Read as 0x00BBGGRR the value is blue 0xA0, green 0x40 and red 0. The point lies inside the
  // picture, so the face colour here would mean that the mask had cut too much.
  EXPECT_EQ(at(painted, 10, top + 1), 0x00A04000u) << "the badge's blue (0x00BBGGRR)";

  // And in the dialog.
  ASSERT_TRUE(UiClick(GetDlgItem(window_, kAboutButtonItem)));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(shown_[0].logo.pixels == MaskedLogoOnFace(shown_[0].logo, 11251, 11252).pixels);
}

}  // namespace
