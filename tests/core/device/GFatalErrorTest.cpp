// The fatal-error reporter (report first, then the server shutdown, then the
// end of the process; kind 1 at once; other kinds return) and media built for
// custom paper sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GCustomSizeMedia.h"
#include "device/GFatalError.h"
#include "device/GMedia.h"
#include "device/GValueAttribute.h"

namespace {

// A global, because the installed shutdown is a plain function with no object to count in. It
// outlives a single test, so a test that reads it sets it to 0 first.
int gShutdowns = 0;

void CountingShutdown() { ++gShutdowns; }

// Writes to stderr, the stream the reporter writes to and the death tests match, so one pattern
// can check that the report comes before the shutdown.
void AnnouncingShutdown() { std::fputs("server shut down\n", stderr); }

void FailingShutdown() { ReportFatalError(kFatalShutdown, kErrorLockRelease, "", 610, "drvrsrvr"); }

// Installs a shutdown for one test and puts the previous one back.
class GShutdownScope {
 public:
  // SetFatalErrorShutdown hands back the shutdown it replaces, so installing the new one and
  // remembering the old one is a single call.
  explicit GShutdownScope(GFatalShutdown shutdown) : previous_(SetFatalErrorShutdown(shutdown)) {}
  ~GShutdownScope() { SetFatalErrorShutdown(previous_); }

 private:
  GFatalShutdown previous_;
};

// Death tests re-run the test program instead of forking a copy of this
// process, whatever threads earlier tests left behind.
class GFatalErrorDeathTest : public ::testing::Test {
 protected:
  // The style is read in the initializer list, before the constructor body overwrites the flag.
  GFatalErrorDeathTest() : style_(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  // The flag belongs to the whole test program, so it is put back for the tests that run later.
  ~GFatalErrorDeathTest() override { GTEST_FLAG_SET(death_test_style, style_); }

 private:
  std::string style_;
};

// The reporter runs in a child process, so its exit does not end the test program. The first
// pattern is anchored at both ends: nothing may come before the report, and nothing but the
// shutdown's line may follow it. In the second call 0x10000 + 302 is 65838, whose low 16 bits are
// 302.
TEST_F(GFatalErrorDeathTest, CriticalErrorReportsThenShutsTheServerDownThenEnds) {
  GShutdownScope scope(&AnnouncingShutdown);
  EXPECT_EXIT(ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", 578, "osfactry"),
              ::testing::ExitedWithCode(kFatalExitStatus),
              "^There has been a critical error and the printer driver cannot continue\\.  Save "
              "your work, and exit the current application\\.  \\(Error id = 301\\) "
              "\\[osfactry:578\\]\nserver shut down\n$");
  // The error ID is reduced to 16 bits; the message follows the place.
  EXPECT_EXIT(ReportFatalError(kFatalShutdown, 0x10000 + 302, "table lock", 325, "drvrsrvr"),
              ::testing::ExitedWithCode(kFatalExitStatus),
              "\\(Error id = 302\\) \\[drvrsrvr:325\\] table lock\nserver shut down\n$");
}

// With no shutdown installed the pattern ends right after the report's line. The exit status is
// the same as with a server, so a null shutdown is skipped and not treated as a different failure.
TEST_F(GFatalErrorDeathTest, CriticalErrorWithoutServerStillEnds) {
  GShutdownScope scope(nullptr);
  EXPECT_EXIT(ReportFatalError(kFatalShutdown, kErrorOutOfMemory, "", 444, "newhndlr"),
              ::testing::ExitedWithCode(kFatalExitStatus),
              "\\(Error id = 101\\) \\[newhndlr:444\\]\n$");
}

// AnnouncingShutdown is installed so that a call to it would show: its line would come after the
// place and break the match at the closing anchor. EXPECT_DEATH asks for an unsuccessful end
// without naming a status.
TEST_F(GFatalErrorDeathTest, AbortKindEndsAtOnceWithoutShutdown) {
  GShutdownScope scope(&AnnouncingShutdown);
  EXPECT_DEATH(ReportFatalError(kFatalAbort, kErrorUnregisteredHandle, "", 432, "drvrsrvr"),
               "^Error id = 501  \\(No error string table, yet\\.\\.\\.\\) \\[drvrsrvr:432\\]\n$");
}

TEST_F(GFatalErrorDeathTest, FailureDuringShutdownAbortsInsteadOfRecursing) {
  GShutdownScope scope(&FailingShutdown);
  EXPECT_DEATH(ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", 594, "drvrsrvr"),
               "\\(Error id = 301\\) \\[drvrsrvr:594\\]\n.*\\(Error id = 302\\) "
               "\\[drvrsrvr:610\\]\n$");
}

// No child process is needed, because a kind that is neither shutdown nor abort comes back to the
// caller. The report is captured from stderr in this process and compared whole, so its text is
// checked to the last character.
TEST(GFatalError, OtherKindsReturnWithoutShutdown) {
  GShutdownScope scope(&CountingShutdown);
  gShutdowns = 0;
  ::testing::internal::CaptureStderr();
  ReportFatalError(0, 42, "", 1, "test");
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(gShutdowns, 0);
  EXPECT_EQ(report, "Error id = 42  (No error string table, yet...) [test:1]\n");
}

// --- Media for custom sizes -------------------------------------------------

// Margins in ten-thousandths of an inch: left 0.1, top 0.2, right 0.3, bottom
// 0.4 inch (60, 120, 180 and 240 dots at 600 dpi).
std::unique_ptr<GConfiguration> ConfigurationWithMargins() {
  // The four values sit under one composite, which becomes a child of the configuration. release()
  // gives up the unique_ptr's hold when the composite is handed over; otherwise it would be
  // deleted here as well as by its new parent.
  auto margins = std::make_unique<GAttributeComposite>(331);
  margins->AddChild(new GValueAttribute(1000, 332));
  margins->AddChild(new GValueAttribute(2000, 333));
  margins->AddChild(new GValueAttribute(3000, 334));
  margins->AddChild(new GValueAttribute(4000, 335));
  auto configuration = std::make_unique<GConfiguration>(198);
  configuration->AddChild(margins.release());
  return configuration;
}

// 850 by 1100 hundredths of an inch are 8.5 by 11 inches, which is 5100 by 6600 dots at 600 dpi.
const GCustomMediaSize kLetter(16385, "My Letter", GCustomMediaSize::kUnitHundredthInch, 850, 1100,
                               276);

// The margins belong to fixed sides of the page as it is laid out and do not turn with it.
// Upright, 5100 - 60 - 180 = 4860 across and 6600 - 120 - 240 = 6240 down. In landscape the sides
// are swapped first, then the same margins come off: 6600 - 240 = 6360 and 5100 - 360 = 4740.
TEST(GCustomSizeMedia, PageSwapsForLandscapeButTheOriginNever) {
  const std::unique_ptr<GConfiguration> configuration = ConfigurationWithMargins();
  struct Case {
    int32_t orientation;
    GPoint16 page;
    GPoint16 imageable;
  };
  // Imageable: letter less 0.4 in across and 0.6 in down, after the swap.
  const std::vector<Case> cases = {
      {0, GPoint16(5100, 6600), GPoint16(4860, 6240)},
      {90, GPoint16(6600, 5100), GPoint16(6360, 4740)},
      {180, GPoint16(5100, 6600), GPoint16(4860, 6240)},
      {270, GPoint16(6600, 5100), GPoint16(6360, 4740)},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GMedia> media(
        MakeMediaForCustomSize(kLetter, configuration.get(), 600, 600, c.orientation));
    // ASSERT leaves the test here when there is no media, as the lines below dereference the
    // pointer.
    ASSERT_NE(media, nullptr) << c.orientation;
    EXPECT_EQ(media->GetSize(), c.page) << c.orientation;
    EXPECT_EQ(media->GetImageableSize(), c.imageable) << c.orientation;
    // Left and top margin in dots, the same pair for the four orientations.
    EXPECT_EQ(media->GetImageableOrigin(), GPoint16(60, 120)) << c.orientation;
    EXPECT_EQ(media->GetOrientation(), c.orientation);
    EXPECT_EQ(media->GetName().str(), "My Letter");
    EXPECT_EQ(media->GetPaperId(), 16385);
    EXPECT_EQ(media->GetId(), 190);
    EXPECT_EQ(media->GetMediaId(), 0);
  }

  // Without margins the imageable area is the page; past 16 bits there is no
  // media.
  std::unique_ptr<GMedia> bare(MakeMediaForCustomSize(kLetter, nullptr, 300, 600, 0));
  // The two axes are converted separately: 850 * 300 / 100 = 2550 across and 1100 * 600 / 100 =
  // 6600 down.
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetSize(), GPoint16(2550, 6600));
  EXPECT_EQ(bare->GetImageableSize(), GPoint16(2550, 6600));
  EXPECT_EQ(bare->GetImageableOrigin(), GPoint16(0, 0));
  // 6000 hundredths are 60 inches, or 36000 dots at 600 dpi. That is more than 32767, the largest
  // signed 16-bit coordinate.
  const GCustomMediaSize banner(16386, "Banner", GCustomMediaSize::kUnitHundredthInch, 850, 6000,
                                276);
  EXPECT_EQ(MakeMediaForCustomSize(banner, nullptr, 600, 600, 0), nullptr);
}

TEST(GCustomSizeMedia, SettingsGiveResolutionAndOrientation) {
  const std::unique_ptr<GConfiguration> configuration = ConfigurationWithMargins();
  GAttributeComposite settings(246);
  // The resolution is a composite of its own with x (323) and y (324), while the orientation (265)
  // is a direct child of the settings. The two resolutions differ so that a mix-up of the axes
  // shows in the size.
  auto* resolution = new GAttributeComposite(249);
  resolution->AddChild(new GValueAttribute(600, 323));
  resolution->AddChild(new GValueAttribute(300, 324));
  settings.AddChild(resolution);
  settings.AddChild(new GValueAttribute(90, 265));

  std::unique_ptr<GMedia> media(
      MakeMediaForCustomSizeFromSettings(kLetter, settings, configuration.get()));
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->GetXResolution(), 600);
  EXPECT_EQ(media->GetYResolution(), 300);
  EXPECT_EQ(media->GetOrientation(), 90);
  // 850 * 600 / 100 = 5100 across and 1100 * 300 / 100 = 3300 down, then swapped for 90 degrees.
  // Swapping before the conversion would give 6600 by 2550 instead.
  EXPECT_EQ(media->GetSize(), GPoint16(3300, 5100)) << "converted at 600 x 300, then swapped";

  // The resolution passed in wins over the 600 x 300 of the settings, but the orientation still
  // comes from the settings: 10200 by 13200 dots, swapped to 13200 by 10200.
  std::unique_ptr<GMedia> atResolution(
      MakeMediaForCustomSizeAtResolution(kLetter, settings, configuration.get(), 1200, 1200));
  ASSERT_NE(atResolution, nullptr);
  EXPECT_EQ(atResolution->GetSize(), GPoint16(13200, 10200));
  EXPECT_EQ(atResolution->GetOrientation(), 90);

  // Without a resolution in the settings there is nothing to convert with, so the result is null
  // and no default resolution is assumed.
  GAttributeComposite noResolution(246);
  EXPECT_EQ(MakeMediaForCustomSizeFromSettings(kLetter, noResolution, configuration.get()),
            nullptr);
}

}  // namespace
