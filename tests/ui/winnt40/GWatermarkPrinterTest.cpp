// The watermark drawn on a recording device context: its angle, colour and
// position, the escapes around the text, and which pages get it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "driver/WatermarkRecord.h"
#include "tests/ui/winnt40/UiSettingsSamples.h"
#include "ui/winnt40/GWatermarkPrinter.h"

namespace {

// Draws watermarks through a recording sink and compares the recorded calls with values worked out
// by hand. Settings built from a sample go to PrepareWatermark, which settles the mode, and
// PrintPageWatermark then draws on the device context that writes to the sink. A page with a
// watermark gives exactly three calls, an escape, the text and a second escape, and the tests
// index them in that order. The sink is cleared between preparing and printing, so that only the
// page's own calls are counted. Tests that measure text need the font file and are skipped where
// it is missing.
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
using Call = WinRecordingGdiSink::Call;

// The page is 4800 by 6600 units at 600 dpi, which is 8 by 11 inches. The expected diagonal angle,
// the clip and the centre at (2400, 3300) all follow from these numbers, so changing the sink's
// size means working them out again.
class GWatermarkPrinterTest : public ::testing::Test {
 protected:
  GWatermarkPrinterTest() : sink_(4800, 6600, 600, 600) {
    sink_.AddFace(u"DejaVu Sans", kSans);
    dc_ = WinCreateDeviceContext(&sink_);
  }
  // The body runs before the members are destroyed, so the context is deleted while the sink it
  // was created on still exists.
  ~GWatermarkPrinterTest() override { DeleteDC(dc_); }

  // The calls of one page drawn with `sample` chosen for every page.
  std::vector<Call> DrawOnce(const GWatermarkSample& sample) {
    // The 0 is the first-page flag and gives kEveryPage; a 1 in its place gives kFirstPageOnly.
    auto settings = WatermarkSettings(sample.name, 0, {sample});
    EXPECT_EQ(printer_.PrepareWatermark(settings.get()), 1);
    EXPECT_EQ(printer_.GetMode(), GWatermarkPrinter::kEveryPage);
    sink_.Clear();
    EXPECT_EQ(printer_.PrintPageWatermark(dc_, 1), 1);
    return sink_.Calls();
  }

  WinRecordingGdiSink sink_;
  HDC dc_ = nullptr;
  GWatermarkPrinter printer_;
};

// Reads a word at a byte offset without a bounds check, so the caller must know the record reaches
// that far. The colour word starts at offset 8: the bytes FF E8 E8 00 give RGB(255, 232, 232),
// with red in the low byte.
uint32_t Word(const std::vector<BYTE>& bytes, size_t offset) {
  return WatermarkRecord::ReadWord(bytes.data() + offset);
}

// Escapement is in tenths of a degree, but the angle is cut to whole degrees first. The diagonal
// of 53.97 degrees therefore becomes 53 and then 530, not 539, and 306.03 becomes 3060. A custom
// angle of -30 has 360 added and gives 3300.
TEST_F(GWatermarkPrinterTest, AngleModesOnAPortraitPage) {
  struct Case {
    const char* edge;
    int16_t mode;
    int16_t angle;
    LONG escapement;
  };
  const Case cases[] = {
      {"across", 0, 0, 0},
      {"up the diagonal: atan(6600 / 4800) is 53.97 degrees, cut", 1, 0, 530},
      {"straight up", 2, 0, 900},
      {"down the diagonal: 360 - 53.97, cut", 3, 0, 3060},
      {"custom angle", 4, 45, 450},
      {"negative custom angle turns into 0..359", 4, -30, 3300},
      {"unknown mode draws across", 7, 0, 0},
  };
  for (const Case& c : cases) {
    GWatermarkSample sample;
    sample.angleMode = c.mode;
    sample.angle = c.angle;
    const std::vector<Call> calls = DrawOnce(sample);
    ASSERT_EQ(calls.size(), 3u) << c.edge;
    EXPECT_EQ(calls[1].state.font.lfEscapement, c.escapement) << c.edge;
    EXPECT_EQ(calls[1].state.font.lfOrientation, c.escapement) << c.edge;
  }
}

// When the three flags differ, a flagged channel is 255 and the others take the level: red alone
// at 240 gives (255, 240, 240). When all three flags are equal, every channel takes the level,
// which is grey. At level 255 both rules end in white.
TEST_F(GWatermarkPrinterTest, ColourTable) {
  struct Case {
    const char* edge;
    int16_t red, green, blue, level;
    COLORREF colour;
  };
  const Case cases[] = {
      {"red alone at full level is white, as grey is", 1, 0, 0, 255, RGB(255, 255, 255)},
      {"red alone below full level", 1, 0, 0, 240, RGB(255, 240, 240)},
      {"green alone at full level is white", 0, 1, 0, 255, RGB(255, 255, 255)},
      {"red and green", 1, 1, 0, 100, RGB(255, 255, 100)},
      {"green alone", 0, 1, 0, 100, RGB(100, 255, 100)},
      {"green and blue", 0, 1, 1, 100, RGB(100, 255, 255)},
      {"blue alone", 0, 0, 1, 100, RGB(100, 100, 255)},
      {"red and blue", 1, 0, 1, 100, RGB(255, 100, 255)},
      {"all on is grey", 1, 1, 1, 100, RGB(100, 100, 100)},
      {"none on is grey", 0, 0, 0, 100, RGB(100, 100, 100)},
  };
  for (const Case& c : cases) {
    GWatermarkSample sample;
    sample.red = c.red;
    sample.green = c.green;
    sample.blue = c.blue;
    sample.level = c.level;
    const std::vector<Call> calls = DrawOnce(sample);
    ASSERT_EQ(calls.size(), 3u) << c.edge;
    EXPECT_EQ(calls[1].state.textColor, c.colour) << c.edge;
    // The opening escape carries the same colour as the text, so the driver's record and the
    // device context must agree.
    EXPECT_EQ(Word(calls[0].input, 8), c.colour) << c.edge;
  }
}

TEST_F(GWatermarkPrinterTest, TextIsBracketedByTheEscapeAndCentredUnderTheFont) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << "no " << kSans;
  GWatermarkSample sample;
  // Red alone with level 232, which is 0xE8, gives the colour bytes FF E8 E8 in both records
  // below.
  sample.red = 1;
  sample.level = 232;
  sample.style = 3;  // bold italic
  const std::vector<Call> calls = DrawOnce(sample);
  ASSERT_EQ(calls.size(), 3u);

  // The escape before the text: exactly the 12 bytes the driver reads.
  ASSERT_EQ(calls[0].kind, Call::Kind::kEscape);
  EXPECT_EQ(static_cast<uint32_t>(calls[0].escape), 0x303EB8EDu);
  const std::vector<BYTE> on = {0x5A, 0x52, 0x57, 0x4D, 1, 0, 0, 0, 0xFF, 0xE8, 0xE8, 0};
  EXPECT_EQ(calls[0].input, on);
  ASSERT_EQ(calls[2].kind, Call::Kind::kEscape);
  // The closing record differs from the opening one only at offset 4, where 1 becomes 0. The
  // colour is repeated unchanged.
  const std::vector<BYTE> off = {0x5A, 0x52, 0x57, 0x4D, 0, 0, 0, 0, 0xFF, 0xE8, 0xE8, 0};
  EXPECT_EQ(calls[2].input, off);

  const Call& text = calls[1];
  ASSERT_EQ(text.kind, Call::Kind::kTextOut);
  EXPECT_EQ(text.text, u"DRAFT");
  EXPECT_EQ(std::u16string(text.state.font.lfFaceName), u"DejaVu Sans");
  // A negative height asks for the character height without internal leading, so 72 points at 600
  // dpi is 72 * 600 / 72 = 600 units.
  EXPECT_EQ(text.state.font.lfHeight, -600);  // 72 points at 600 dpi
  EXPECT_EQ(text.state.font.lfWeight, 700);
  EXPECT_EQ(text.state.font.lfItalic, 1);
  EXPECT_EQ(text.state.font.lfCharSet, DEFAULT_CHARSET);  // none in the definition
  EXPECT_EQ(text.state.font.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(text.state.backgroundMode, TRANSPARENT);
  ASSERT_TRUE(text.state.clip.has_value());
  EXPECT_EQ(text.state.clip->right, 4800);
  EXPECT_EQ(text.state.clip->bottom, 6600);

  // The centre of the turned text box is the centre of the page.
  SIZE extent{};
  ASSERT_TRUE(WinMeasureFontText(kSans, 600, 0, u"DRAFT", 5, &extent));
  // The whole 53 degrees are used, not 53.97, because the text is drawn at the cut angle.
  const double t = 53 * 3.14159265358979323846 / 180;
  // The text position is the top left corner of the unturned box. Half the width is followed along
  // the baseline, direction (cos, -sin), and half the height across it, direction (sin, cos). The
  // sine is subtracted for the width because y grows downwards while the text climbs.
  const double centreX = text.x + extent.cx / 2.0 * std::cos(t) + extent.cy / 2.0 * std::sin(t);
  const double centreY = text.y - extent.cx / 2.0 * std::sin(t) + extent.cy / 2.0 * std::cos(t);
  // One unit of tolerance leaves room for rounding to whole device coordinates.
  EXPECT_NEAR(centreX, 2400, 1.0);
  EXPECT_NEAR(centreY, 3300, 1.0);

  // Everything the drawing changed is back.
  const WinGdiState* state = WinGetDeviceContextState(dc_);
  EXPECT_EQ(state->backgroundMode, OPAQUE);
  EXPECT_EQ(state->textColor, RGB(0, 0, 0));
  EXPECT_FALSE(state->clip.has_value());
  EXPECT_EQ(state->font.lfFaceName[0], 0);
}

// Preparing the same printer object again starts a new job, so page 1 is drawn in the second round
// too. Pages 2 and 3 still return 1, because having nothing to draw counts as success.
TEST_F(GWatermarkPrinterTest, FirstPageOnlyPrintsOnTheFirstPageOfEachJob) {
  GWatermarkSample sample;
  auto settings = WatermarkSettings(sample.name, 1, {sample});
  for (int job = 0; job < 2; ++job) {
    printer_.PrepareWatermark(settings.get());
    EXPECT_EQ(printer_.GetMode(), GWatermarkPrinter::kFirstPageOnly);
    for (int page = 1; page <= 3; ++page) {
      sink_.Clear();
      EXPECT_EQ(printer_.PrintPageWatermark(dc_, page), 1);
      EXPECT_EQ(sink_.Calls().size(), page == 1 ? 3u : 0u) << "job " << job << " page " << page;
    }
  }
}

TEST_F(GWatermarkPrinterTest, AnyMissingPieceTurnsTheWatermarkOff) {
  GWatermarkSample draft;
  GWatermarkSample other;
  // This name begins with "Draft", so it would be picked if the lookup were satisfied with a
  // matching beginning.
  other.name = "Draftx";
  struct Case {
    const char* edge;
    std::unique_ptr<GAttributeComposite> settings;
  };
  std::vector<Case> cases;
  cases.push_back({"name matches no definition", WatermarkSettings("Confidential", 0, {draft})});
  cases.push_back({"only a longer name", WatermarkSettings("Draft", 0, {other})});
  cases.push_back({"empty name", WatermarkSettings("", 0, {draft})});
  cases.push_back({"first-page flag neither 0 nor 1", WatermarkSettings("Draft", 2, {draft})});
  {
    auto disabled = WatermarkSettings("Draft", 0, {draft});
    // The attribute stays in the settings tree and is changed in place. The value is given as
    // int16_t explicitly, since a plain 1 would be an int.
    static_cast<GValueAttribute*>(disabled->FindById(AttributeId::kWatermarkDisabled))
        ->SetValue(int16_t{1});
    cases.push_back({"disabled", std::move(disabled)});
  }
  {
    auto noList = WatermarkSettings("Draft", 0, {draft});
    // RemoveChildById detaches the child and hands it to the caller, who has to delete it.
    delete noList->RemoveChildById(AttributeId::kWatermarkSettings);
    cases.push_back({"no definitions", std::move(noList)});
  }
  cases.push_back({"no settings", nullptr});
  for (const Case& c : cases) {
    // Each case starts from a working watermark, so kNone must come from the second
    // PrepareWatermark and cannot be left from an earlier case. The temporary settings are
    // destroyed at the end of this statement, and the mode has to outlast them.
    printer_.PrepareWatermark(WatermarkSettings("Draft", 0, {draft}).get());
    ASSERT_EQ(printer_.GetMode(), GWatermarkPrinter::kEveryPage);
    EXPECT_EQ(printer_.PrepareWatermark(c.settings.get()), 1) << c.edge;
    EXPECT_EQ(printer_.GetMode(), GWatermarkPrinter::kNone) << c.edge;
    sink_.Clear();
    EXPECT_EQ(printer_.PrintPageWatermark(dc_, 1), 1) << c.edge;
    EXPECT_TRUE(sink_.Calls().empty()) << c.edge;
  }
  GWatermarkPrinter fresh;
  // DrawWatermark called directly reports 0 when nothing was ever prepared, unlike
  // PrintPageWatermark, which returns 1 for a watermark that is turned off.
  EXPECT_EQ(fresh.DrawWatermark(dc_), 0);  // no record yet
}

}  // namespace

namespace {

// A watermark far longer than the page's diagonal is drawn from the first
// character that can reach the page to the last, starting where that
// character stands on the whole text's baseline; what lies beyond both ends
// of the page is not sent.
TEST_F(GWatermarkPrinterTest, ALongWatermarkSendsWhatThePageShows) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << "no " << kSans;
  GWatermarkSample sample;
  sample.text.clear();
  // Numbers that never repeat, so the run sent is found at one place only.
  for (int i = 100000; sample.text.size() < 20000; ++i) sample.text += std::to_string(i) + " ";
  // The text is only ASCII digits and spaces, so widening it character by character is exact. Each
  // number with its space takes 7 characters, and the loop stops at 2858 numbers, or 20006
  // characters.
  const std::u16string whole(sample.text.begin(), sample.text.end());
  const std::vector<Call> calls = DrawOnce(sample);
  ASSERT_EQ(calls.size(), 3u);
  const Call& text = calls[1];
  ASSERT_EQ(text.kind, Call::Kind::kTextOut);
  ASSERT_FALSE(text.text.empty());
  // The page's diagonal is about 8161 units, so at this font size a small part of the 20006
  // characters is enough to cross it.
  EXPECT_LT(text.text.size(), 100u);
  const size_t first = whole.find(text.text);
  ASSERT_NE(first, std::u16string::npos);
  // A second match would make the position of the run ambiguous, and the offset computed from it
  // below meaningless.
  EXPECT_EQ(whole.find(text.text, first + 1), std::u16string::npos);

  // Where the whole text would start, centred as a short one is.
  SIZE extent{};
  ASSERT_TRUE(
      WinMeasureFontText(kSans, 600, 0, whole.c_str(), static_cast<int>(whole.size()), &extent));
  const double t = 53 * 3.14159265358979323846 / 180;
  // This is the centring formula of the short text solved for the start: from the page's centre,
  // go back half the height across the baseline and half the width along it.
  const double startX = 2400 - extent.cy / 2.0 * std::sin(t) - extent.cx / 2.0 * std::cos(t);
  const double startY = 3300 + extent.cx / 2.0 * std::sin(t) - extent.cy / 2.0 * std::cos(t);
  SIZE before{};
  // Measures the characters left out before the run. Their width is the distance the run's start
  // has moved along the baseline from the whole text's start.
  ASSERT_TRUE(WinMeasureFontText(kSans, 600, 0, whole.c_str(), static_cast<int>(first), &before));
  EXPECT_NEAR(text.x, startX + before.cx * std::cos(t), 2.0);
  EXPECT_NEAR(text.y, startY - before.cx * std::sin(t), 2.0);

  // The run's two ends lie off the page: nothing the page shows is missing.
  SIZE run{};
  ASSERT_TRUE(WinMeasureFontText(kSans, 600, 0, text.text.c_str(),
                                 static_cast<int>(text.text.size()), &run));
  const double endX = text.x + run.cx * std::cos(t), endY = text.y - run.cx * std::sin(t);
  auto onPage = [](double x, double y) { return x >= 0 && x <= 4800 && y >= 0 && y <= 6600; };
  // The edges count as on the page, so both ends have to lie strictly outside it.
  EXPECT_FALSE(onPage(text.x, text.y));
  EXPECT_FALSE(onPage(endX, endY));
}

}  // namespace
