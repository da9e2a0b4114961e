// The controls of the device options sub-dialog: the hard disk with job
// storage, the option that needs collation in the printer, and the
// mass-storage fonts with their font DIMMs sub-dialog.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtLayoutSupport.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/options/GDeviceOptionControls.h"
#include "uiext/options/GDeviceOptions.h"

namespace {

using namespace uiext_test;

// These ids name items of template 7500, the one Open() loads, so a change to that template has to
// be matched here.
constexpr int kDisk = 7046;
constexpr int kStorage = 7061;
constexpr int kOption = 7062;
constexpr int kFontGroup = 7071;
constexpr int kFonts = 7047;
constexpr int kFontButton = 7048;

class GDeviceOptionControlsTest : public LayoutTestBase {
 protected:
  // The settings that the tests check start at 0, so a later nonzero value was written by a
  // control or by the test itself. A test that needs another start puts it before Open().
  GDeviceOptionControlsTest() {
    UseResources("4");
    for (int32_t id : {239, 520, 451, 310, 317, 307}) Put(id, 0);
  }
  // The modal driver set in CountFontDialogs() captures this fixture. Left in place, it would
  // outlive the fixture and point at a destroyed object in the next test.
  ~GDeviceOptionControlsTest() override { UiSetModalDriver(nullptr); }

  // The device's defaults: whether it holds jobs (441) and ties job storage
  // to the disk (519).
  void Defaults(int16_t holdsJobs, int16_t tiedToDisk) {
    // The lambda copies both numbers because it runs after this method has returned. It builds a
    // new composite on each call, so no result is shared between callers.
    driver_.defaults = [=] {
      GAttributeComposite* settings = PaperSettings();
      settings->AddChild(Value(441, holdsJobs));
      settings->AddChild(Value(519, tiedToDisk));
      return settings;
    };
  }
  // Call this after Defaults(), Put() and Configure(), since the tests expect the page to show
  // those values as soon as it opens. The ASSERT at the end leaves only this method, not the test
  // that called it.
  void Open() {
    OpenPage(7500, [this](GPropertyPage* page) {
      // The item lists are passed without a length, so the {0, 0} entry has to close them.
      const GItemHelp storage[] = {{kDisk, 610}, {kStorage, 617}, {0, 0}};
      page->AddControl(
          new GJobStorageOptionControl(new GLinkedOptionAdapter(&Document()), storage));
      const GItemHelp option[] = {{kOption, 307}, {0, 0}};
      page->AddControl(new GOptionCheckControl(new GOption451Adapter(&Document()), option));
      const GItemHelp fonts[] = {{kFontGroup, kNoHelp}, {kFonts, 614}, {kFontButton, 615}, {0, 0}};
      page->AddControl(
          new GOptionWithSettingsControl(new GFontStorageAdapter(&Document()),
                                         new GSettingsDialog(7100, &Document(), 1, 616), fonts));
    });
    ASSERT_NE(window_, nullptr);
  }
  // Counts the font DIMMs sub-dialog's runs, each ended with OK.
  void CountFontDialogs() {
    // The driver plays the person at the modal dialog. Ending it with IDOK lets the click that
    // opened it return to the test.
    UiSetModalDriver([this](HWND dialog) {
      ++fontDialogs_;
      EndDialog(dialog, IDOK);
    });
  }

  int fontDialogs_ = 0;
};

TEST_F(GDeviceOptionControlsTest, JobStorageFollowsTheDiskWhereTheDefaultsTieThem) {
  struct Step {
    const char* edge;
    int click;
    int disk, storage;
    bool storageEnabled;
  };
  Defaults(1, 1);
  Open();
  EXPECT_TRUE(ItemVisible(window_, kStorage));
  EXPECT_FALSE(Enabled(kStorage)) << "no disk, no job storage";
  // The steps share one open page and must run in this order. Storage is switched on again in the
  // third step so that the fourth can show the disk taking it away: 520 goes from 1 to 0 together
  // with 239.
  const Step steps[] = {
      {"the disk turns storage on", kDisk, 1, 1, true},
      {"storage off by hand", kStorage, 1, 0, true},
      {"storage on again", kStorage, 1, 1, true},
      {"no disk, no storage", kDisk, 0, 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.edge);
    // A click that fails ends the test, because the later steps count on the state it would have
    // left.
    ASSERT_TRUE(Click(s.click));
    EXPECT_EQ(Setting(239), s.disk);
    EXPECT_EQ(Setting(520), s.storage);
    EXPECT_EQ(Checked(kDisk), s.disk == 1);
    EXPECT_EQ(Checked(kStorage), s.storage == 1);
    EXPECT_EQ(Enabled(kStorage), s.storageEnabled);
  }
  // 307 started at 0, so 414 shows that switching the disk off wrote a value and did not merely
  // leave the old one.
  EXPECT_EQ(Setting(307), 414) << "the disk's linked value follows it";
}

TEST_F(GDeviceOptionControlsTest, UntiedJobStorageKeepsItsOwnState) {
  Defaults(1, 0);
  Open();
  EXPECT_TRUE(Enabled(kStorage));
  ASSERT_TRUE(Click(kStorage));
  EXPECT_EQ(Setting(520), 1);
  EXPECT_EQ(Setting(239), 0);
  // The disk goes on and off again, 239 running 0, 1, 0. With 519 at 1 the second click would have
  // cleared 520 as well.
  ASSERT_TRUE(Click(kDisk));
  ASSERT_TRUE(Click(kDisk));
  EXPECT_EQ(Setting(239), 0);
  EXPECT_EQ(Setting(520), 1) << "the disk off keeps storage that was ticked";
}

TEST_F(GDeviceOptionControlsTest, ADeviceThatHoldsNoJobsOffersNoJobStorage) {
  Defaults(0, 1);
  // The disk starts on while 520 is 0, a pair that the tie in 519 would not produce by clicking.
  // With 441 at 0 the tie has no effect.
  Put(239, 1);
  Open();
  EXPECT_FALSE(ItemVisible(window_, kStorage));
  EXPECT_TRUE(Checked(kDisk)) << "the disk box still shows the disk";
  ASSERT_TRUE(Click(kDisk));
  EXPECT_EQ(Setting(239), 0);
  ASSERT_TRUE(Click(kDisk));
  EXPECT_EQ(Setting(239), 1);
  EXPECT_EQ(Setting(520), 0) << "never written";
}

TEST_F(GDeviceOptionControlsTest, TheOptionNeedsCollationInThePrinter) {
  // 451 is stored as on while 310 is still 0 from the constructor, so the box has to differ from
  // the setting.
  Put(451, 1);
  Open();
  EXPECT_FALSE(Enabled(kOption));
  EXPECT_FALSE(Checked(kOption)) << "shown off while it cannot be had";

  // The setting is changed behind the page's back, so UpdateControls() is needed to make the box
  // look at 310 again. The tick comes back without a click, which shows that 451 kept its 1 while
  // the box was disabled.
  SetSetting(310, 1);
  page_->UpdateControls(1);
  EXPECT_TRUE(Enabled(kOption));
  EXPECT_TRUE(Checked(kOption));
  ASSERT_TRUE(Click(kOption));
  EXPECT_EQ(Setting(451), 0);
}

TEST_F(GDeviceOptionControlsTest, TheFirstTickOfFontStorageOpensTheFontDimms) {
  // Both 237 and 568 must be nonzero for the three items to show.
  driver_.Configure(Value(237, 1));
  driver_.Configure(Value(568, 1));
  CountFontDialogs();
  Open();
  for (int item : {kFontGroup, kFonts, kFontButton}) EXPECT_TRUE(ItemVisible(window_, item));
  EXPECT_FALSE(Enabled(kFontButton));

  ASSERT_TRUE(Click(kFonts));
  EXPECT_EQ(fontDialogs_, 1);
  EXPECT_EQ(Setting(317), 1);
  EXPECT_TRUE(Enabled(kFontButton));

  // Clearing the box must not open the dialog either; the count of 1 checked after the next tick
  // covers both clicks.
  ASSERT_TRUE(Click(kFonts));
  EXPECT_EQ(Setting(317), 0);
  EXPECT_FALSE(Enabled(kFontButton));
  ASSERT_TRUE(Click(kFonts));
  EXPECT_EQ(fontDialogs_, 1) << "only the first tick opens it";

  ASSERT_TRUE(Click(kFontButton));
  EXPECT_EQ(fontDialogs_, 2);
  EXPECT_EQ(Setting(317), 1);
}

TEST_F(GDeviceOptionControlsTest, FontStorageShowsOnlyWhereThePrinterSupportsAndOffersIt) {
  struct Case {
    const char* edge;
    int16_t supported, offered;
    bool shown;
  };
  const Case cases[] = {
      {"not supported", 0, 1, false},
      {"supported, not offered", 1, 0, false},
      {"supported and offered", 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    driver_.Configure(Value(237, c.supported));
    driver_.Configure(Value(568, c.offered));
    Open();
    for (int item : {kFontGroup, kFonts, kFontButton})
      EXPECT_EQ(ItemVisible(window_, item), c.shown) << item;
    // The window goes before the page that serves it, and both pointers are cleared so that
    // nothing refers to the destroyed objects when the next case opens its own.
    DestroyWindow(window_);
    window_ = nullptr;
    delete page_;
    page_ = nullptr;
    // RemoveChildById() hands the child over to the caller, who deletes it. Without the removal,
    // this case's values would still be in the configuration when the next case adds its own.
    delete driver_.Configuration().RemoveChildById(237);
    delete driver_.Configuration().RemoveChildById(568);
  }
}

}  // namespace
