// The printer device's text output on engine fonts made from the DejaVu
// TrueType files: the text command it records, the font object it picks for
// the printer's abilities and the back end's resident fonts, the limits of a
// run, and the fonts that font management names and downloads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddi/DdiFont.h"
#include "ddi/DdiTrueType.h"
#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontDescription.h"
#include "device/GPeripheralComposite.h"
#include "device/GPrinter.h"
#include "device/GTTFontPoolBase.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GTTFont.h"
#include "fonts/GTextString.h"
#include "graphics/GDownloadFace.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GTextGraphic.h"
#include "tests/core/device/RecordingBackEnd.h"
#include "tests/gfx/winnt/DrawingDeviceFixture.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "winnt/DrvEntry.h"
#include "winnt/GTTFontPoolNT.h"

namespace {

using drawing::DrawingDevice;

// The font files must be installed at these paths. ScopedFont passes the path to the font engine
// and records a test failure with the engine's message when no font comes back.
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
// Modes for FontManagement: the first asks for a font's name in a caller's buffer, the second for
// the font to be sent to the printer.
constexpr ULONG kGetFaceName = 513;
constexpr ULONG kDownloadFace = 514;

// A back end with a resident-font list of its own: it answers the driver's
// question from `answer` (by charset code; 1, no match, otherwise) and
// keeps what it was asked.
class FontListBackEnd : public RecordingBackEnd {
 public:
  explicit FontListBackEnd(EventLog* log) : RecordingBackEnd(log) {}
  // Bit 8 of the flags means a match, and only then does `match` point at `resident`. With
  // answer[4] = 8, a question for charset code 4 returns 8 and the font, while one for code 16
  // returns 1 and null.
  int32_t FindDeviceFont(const FontDescription& description, int32_t mode, int32_t,
                         const RWCString** coverage, int32_t italic, int32_t weight,
                         const GDeviceFontDescription** match) override {
    // The description's weight and the weight argument are kept apart because they can differ: a
    // simulated bold of a 400 font is asked for as 700 with a description that still says 400.
    asked.push_back({description.charsetCode, description.weight, italic, weight, mode});
    if (coverage != nullptr) *coverage = nullptr;
    const auto found = answer.find(description.charsetCode);
    const int32_t flags = found != answer.end() ? found->second : 1;
    if (match != nullptr) *match = (flags & 8) != 0 ? &resident : nullptr;
    return flags;
  }
  struct Question {
    int32_t charsetCode;
    int32_t descriptionWeight;
    int32_t italic;
    int32_t weight;
    int32_t mode;
  };
  std::map<int32_t, int32_t> answer;
  std::vector<Question> asked;
  // Handed out by address, so it has to live as long as the back end does. Its second string is
  // the name that font management is expected to give for a matched font.
  GDeviceFontDescription resident{RWCString("DejaVu Sans,"),
                                  RWCString("DejaVuSans-Resident"),
                                  0,
                                  {0},
                                  400,
                                  0,
                                  0,
                                  0,
                                  1,
                                  0,
                                  0,
                                  0};
};

// An engine font of a DejaVu file, destroyed with the scope.
class ScopedFont {
 public:
  // The resolution defaults to 600 dpi, which the ten-point limit in the bitmap and outline cases
  // depends on.
  ScopedFont(const char* path, double em, double angle = 0, LONG dpi = 600) {
    DdiTrueTypeFontParams params;
    params.path = path;
    params.emPixels = em;
    params.angle = angle;
    params.resolution = SIZEL{dpi, dpi};
    std::string error;
    font_ = DdiCreateTrueTypeFont(params, &error);
    EXPECT_NE(font_, nullptr) << error;
  }
  // The engine tells the driver before it deletes a font.
  ~ScopedFont() {
    DrvDestroyFont(font_);
    DdiDeleteFont(font_);
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
  FONTOBJ* get() const { return font_; }

 private:
  FONTOBJ* font_ = nullptr;
};

// A string laid out in a font, deleted with the scope.
class ScopedText {
 public:
  // The text is copied into text_ before anything else, since params.text points into that copy
  // and not at the caller's string. What the call writes to layout_ stays until the destructor's
  // body has deleted the string, because members are destroyed after that body.
  ScopedText(FONTOBJ* font, const std::u16string& text, POINTL origin = {100, 200}) : text_(text) {
    DdiTextParams params;
    params.text = text_.c_str();
    params.count = static_cast<ULONG>(text_.size());
    params.origin = origin;
    string_ = DdiCreateTextString(font, params, &layout_);
    EXPECT_NE(string_, nullptr);
  }
  ~ScopedText() { DdiDeleteString(string_); }
  ScopedText(const ScopedText&) = delete;
  ScopedText& operator=(const ScopedText&) = delete;
  STROBJ* get() const { return string_; }

 private:
  std::u16string text_;
  STROBJ* string_ = nullptr;
  DdiTextLayout layout_;
};

// The driver's TrueType pool for the scope; it outlives the device, whose
// fonts hold readers of the pool.
class ScopedDriverPool {
 public:
  ScopedDriverPool() {
    // Drops a pool that an earlier user may have left, so that the scope starts with the one made
    // on the next line.
    GTTFontPoolBase::DestroyInstance();
    EXPECT_NE(CreateTTFontPoolNT(), nullptr);
  }
  ~ScopedDriverPool() { GTTFontPoolBase::DestroyInstance(); }
  ScopedDriverPool(const ScopedDriverPool&) = delete;
  ScopedDriverPool& operator=(const ScopedDriverPool&) = delete;
};

// A device with a job in progress and a page started, ready to record text. Tests call Draw and
// look at the command it returns, after changing the back end's answers, the capability sets or
// the engine font itself.
class TextOutTest : public ::testing::Test {
 protected:
  TextOutTest() {
    // The tree is the root, the printer below it and the back end below the printer. Each parent
    // takes the child it is given and the device takes the root, so backEnd_ is only a way to
    // reach an object that the tree holds.
    auto* root = new GPeripheralComposite("Root", nullptr, nullptr, 353, 0, 6, 2);
    auto* printer = new GPrinter("Printer", nullptr, nullptr, AttributeId::kPrinter);
    backEnd_ = new FontListBackEnd(&log_);
    printer->AddChild(backEnd_);
    root->AddChild(printer);
    device_.SetPrinter(root);
    // Starts empty, which is itself a tested state: a printer without capability sets gets outline
    // fonts.
    sets_ = new GConfiguration(AttributeId::kCapabilitySets);
    device_.GetDeviceConfiguration()->AddChild(sets_);
    // The reset comes first, so that it cannot undo the job state and the started page set after
    // it. Without a started page TextOut records nothing.
    device_.ResetForJob();
    device_.SetJobState(GNTPrinterDevice::kJobInDocument);
    device_.SetPageStarted(1);
  }
  // The major version is remembered outside any device. The symbol test changes the engine's
  // version, and a value left behind would reach the next test.
  ~TextOutTest() override { GNTPrinterDevice::ForgetOSMajorVersion(); }

  // The printer's capability set `id` with `bits` set.
  void SetCapabilities(int32_t id, std::vector<uint32_t> bits) {
    // A set with the same id is replaced, not added to. RemoveChildById hands the old one back to
    // the caller, hence the delete.
    delete sets_->RemoveChildById(id);
    sets_->AddChild(new GCapabilities(id, 32, bits.data(), static_cast<uint16_t>(bits.size())));
  }

  // Draws the string; the text command it recorded (null when none).
  GTextGraphic* Draw(FONTOBJ* font, STROBJ* string, BOOL expected = TRUE) {
    // Destroys the commands of the previous call, and their runs and fonts with them. A pointer
    // from an earlier Draw must not be used after this, so a test copies what it wants to compare.
    device_.submitted.clear();
    EXPECT_EQ(
        device_.TextOut(string, font, nullptr, nullptr, nullptr, &black_, nullptr, nullptr, 0x0D0D),
        expected);
    // Null also stands for more than one command or one of another type. A test that expects
    // nothing recorded therefore checks that `submitted` is empty as well.
    if (device_.submitted.size() != 1) return nullptr;
    return dynamic_cast<GTextGraphic*>(device_.submitted[0].get());
  }

  // The text run of a text command.
  static GTextStringGraphic* RunOf(GTextGraphic* text) {
    // Accepts null so that a Draw can be passed straight in and the caller needs only one check.
    // The loop is needed because the run is not always the first child: an opaque rectangle goes
    // before it.
    if (text == nullptr) return nullptr;
    const GCountedPtrVector& children = text->Children().Children();
    for (uint32_t i = 0; i < children.Count(); ++i) {
      if (auto* run = dynamic_cast<GTextStringGraphic*>(children.At(i).Get())) return run;
    }
    return nullptr;
  }

  // The order of these members matters, as they are destroyed from the last to the first. The
  // device goes before the pool its fonts read from and the log its back end writes to, and the
  // kernel services go last.
  kernelservices::ScopedKernelServices services_;
  ScopedDriverPool pool_;
  EventLog log_;
  FontListBackEnd* backEnd_ = nullptr;  // the printer's
  GConfiguration* sets_ = nullptr;      // the device configuration's
  DrawingDevice device_;
  BRUSHOBJ black_{0, nullptr, 0};
};

TEST_F(TextOutTest, ARunCarriesTheCharactersAtTheirPositionsBetweenItsRectangles) {
  ScopedFont font(kSans, 50);
  ScopedText text(font.get(), u"Hello");
  STROBJ* string = text.get();
  RECTL opaque{300, 250, 90, 150};  // reversed: recorded normalised
  // An all-zero rectangle ends the list, so the fourth one is not drawn. That leaves one
  // background, one run and two bars, four children where a reader that missed the end would make
  // more.
  RECTL bars[] = {{100, 210, 200, 212}, {100, 180, 200, 182}, {0, 0, 0, 0}, {1, 1, 2, 2}};
  device_.submitted.clear();
  ASSERT_EQ(device_.TextOut(string, font.get(), nullptr, bars, &opaque, &black_, &black_, nullptr,
                            0x0D0D),
            TRUE);
  ASSERT_EQ(device_.submitted.size(), 1u);
  auto* command = dynamic_cast<GTextGraphic*>(device_.submitted[0].get());
  ASSERT_NE(command, nullptr);
  const GCountedPtrVector& children = command->Children().Children();
  ASSERT_EQ(children.Count(), 4u) << "the opaque rectangle, the run, two bars";
  auto* background = dynamic_cast<GRectangleGraphic*>(children.At(0).Get());
  ASSERT_NE(background, nullptr);
  // Left and right, and top and bottom, are swapped where they are reversed: 300 to 90 becomes 90
  // to 300, and 250 to 150 becomes 150 to 250.
  EXPECT_EQ(background->GetBoundingBox(), GRect16(90, 150, 300, 250));
  auto* run = dynamic_cast<GTextStringGraphic*>(children.At(1).Get());
  ASSERT_NE(run, nullptr);
  for (uint32_t i = 2; i < 4; ++i) {
    auto* bar = dynamic_cast<GRectangleGraphic*>(children.At(i).Get());
    ASSERT_NE(bar, nullptr) << i;
    // Children 2 and 3 are bars 0 and 1: the bars keep the order of the list and come after the
    // text.
    EXPECT_EQ(bar->GetBoundingBox(), GRect16(100, static_cast<int16_t>(bars[i - 2].top), 200,
                                             static_cast<int16_t>(bars[i - 2].bottom)));
  }

  // An outline font of the face, with the characters as Unicode.
  auto* trueType = dynamic_cast<GTTFont*>(run->GetFont());
  ASSERT_NE(trueType, nullptr);
  EXPECT_EQ(trueType->GetRequestFlags(), FontRequest::kDownloadedGlyphs);
  EXPECT_EQ(trueType->GetDescription().faceName, RWCString("DejaVu Sans"));
  EXPECT_EQ(trueType->GetDescription().height, 50);
  EXPECT_EQ(trueType->GetDescription().charsetCode, 16);
  GTextString* codes = run->GetTextString();
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(codes->GetLength(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(codes->GetCharAt(i), u"Hello"[i]) << i;
  // The run starts where the engine placed the first glyph, which is compared here in place of the
  // origin given to ScopedText.
  EXPECT_EQ(run->GetStartPoint(), GPoint16(static_cast<int16_t>(string->pgp[0].ptl.x),
                                           static_cast<int16_t>(string->pgp[0].ptl.y)));

  // The same font again: the font object is the one made first (the first
  // command, and the font with it, goes when the next one is drawn).
  const int32_t firstId = trueType->GetFontId();
  GTextGraphic* again = Draw(font.get(), string);
  ASSERT_NE(RunOf(again), nullptr);
  EXPECT_EQ(RunOf(again)->GetFont()->GetFontId(), firstId);
  EXPECT_EQ(backEnd_->asked.size(), 2u) << "the slot and the Unicode slot, asked once";
}

// A run holds up to 65535 characters, the largest count 16 bits can carry. With one more, TextOut
// returns FALSE and records nothing: the string is neither cut short nor split into two runs.
TEST_F(TextOutTest, StringsLongerThanARunAreRefusedWhole) {
  ScopedFont font(kSans, 20);
  const std::u16string longest(65535, u'x');
  ScopedText fits(font.get(), longest);
  GTextStringGraphic* run = RunOf(Draw(font.get(), fits.get()));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetTextString()->GetLength(), 65535u);
  ScopedText tooLong(font.get(), longest + u"x");
  EXPECT_EQ(Draw(font.get(), tooLong.get(), FALSE), nullptr);
  EXPECT_TRUE(device_.submitted.empty());
}

TEST_F(TextOutTest, IgnoredOutputAndRefusedCallsRecordNothing) {
  ScopedFont font(kSans, 20);
  ScopedText text(font.get(), u"quiet");
  // Draw expects TRUE by default, so both halves also check that TextOut reports success when it
  // drops the text. Output is switched on again before the page state changes, so that each
  // condition is tried alone.
  device_.SetIgnoreOutput(1);
  EXPECT_EQ(Draw(font.get(), text.get()), nullptr);
  EXPECT_TRUE(device_.submitted.empty());
  device_.SetIgnoreOutput(0);
  device_.SetPageStarted(0);
  EXPECT_EQ(Draw(font.get(), text.get()), nullptr);
  EXPECT_TRUE(device_.submitted.empty());
}

TEST_F(TextOutTest, ThePrintersAbilitiesChooseBitmapsOrOutlines) {
  struct Case {
    const char* name;
    // Capability set ids with the bits set in each. The two rotated cases differ only in bit 19 of
    // set 127: with it the font at 45 degrees stays an outline, without it the glyphs go as
    // bitmaps.
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> sets;
    // The size rule turns between 83 and 84 pixels: ten points at 600 dpi are 10 * 600 / 72 =
    // 83.3, so an em of 83 is still within ten points and 84 is not.
    double em;
    double angle;
    bool bitmap;
  };
  // 600 dpi: ten points are 83 pixels.
  const Case cases[] = {
      {"no capability sets", {}, 40, 0, false},
      {"size rule, em of ten points", {{128, {21}}}, 83, 0, true},
      {"size rule, one pixel taller", {{128, {21}}}, 84, 0, false},
      {"rotated, printer rotates", {{127, {10, 11, 19, 20}}}, 60, 45, false},
      {"rotated, printer does not", {{127, {10, 11, 20}}}, 60, 45, true},
  };
  for (const Case& c : cases) {
    for (const auto& [id, bits] : c.sets) SetCapabilities(id, bits);
    // Each case makes its own engine font after its sets are in place. The device keeps the font
    // object it first picks for an engine font, so a shared font would carry one case's choice
    // into the next.
    ScopedFont font(kSerif, c.em, c.angle);
    ScopedText text(font.get(), u"abc");
    GTextStringGraphic* run = RunOf(Draw(font.get(), text.get()));
    ASSERT_NE(run, nullptr) << c.name;
    // Anything that is not a GTTFont counts as a bitmap font here.
    const bool outline = dynamic_cast<GTTFont*>(run->GetFont()) != nullptr;
    EXPECT_EQ(!outline, c.bitmap) << c.name;
    EXPECT_EQ(run->GetFont()->GetRequest().escapement.GetDegrees(), c.angle) << c.name;
    // Takes the case's sets away again. SetCapabilities replaces only a set of the same id, so set
    // 128 would otherwise still apply its size rule to the 60-pixel rotated cases, which use set
    // 127.
    for (const auto& [id, bits] : c.sets) delete sets_->RemoveChildById(id);
  }
}

TEST_F(TextOutTest, SimulatedBoldAddsThreeHundredUpToAThousand) {
  struct Case {
    uint16_t weight;
    uint16_t requested;
    // The question does not simply repeat the requested weight. The 400 font is asked for as 700,
    // but the 800 font as 800 although its request is 1000.
    int32_t asked;  // the resident-font question's weight
  };
  // 400 + 300 gives 700, while 800 + 300 would be 1100 and stops at 1000.
  for (const Case& c : {Case{400, 700, 700}, Case{800, 1000, 800}}) {
    ScopedFont font(kSans, 30);
    // The flag and the weight are changed on the engine's own objects, and before the first draw,
    // because that is when the driver chooses the font object it then keeps.
    font.get()->flFontType |= FO_SIM_BOLD;
    FONTOBJ_pifi(font.get())->usWinWeight = c.weight;
    ScopedText text(font.get(), u"bold");
    // Leaves only this case's questions, so that asked[0] is the first one for this font.
    backEnd_->asked.clear();
    GTextStringGraphic* run = RunOf(Draw(font.get(), text.get()));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetFont()->GetEffectiveWeight(), c.requested) << c.weight;
    ASSERT_FALSE(backEnd_->asked.empty());
    EXPECT_EQ(backEnd_->asked[0].weight, c.asked) << c.weight;
    EXPECT_EQ(backEnd_->asked[0].descriptionWeight, c.weight);
  }
}

TEST_F(TextOutTest, AResidentFontForTheCodePageIsUsedAsADeviceFont) {
  // The printer has the face for the Western code page (charset code 4) but
  // not as a Unicode font.
  backEnd_->answer[4] = 8;
  ScopedFont font(kSans, 40);
  ScopedText text(font.get(), u"Resident");
  GTextStringGraphic* run = RunOf(Draw(font.get(), text.get()));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetFont()->GetRequestFlags(), FontRequest::kDeviceFont);
  EXPECT_EQ(run->GetFont()->GetCharsetCode(), 4);
  ASSERT_EQ(run->GetTextString()->GetLength(), 8u);
  // The letter has the same code in the Western code page and in Unicode, so this shows that the
  // text arrived and not which encoding was used. The charset code above tells that.
  EXPECT_EQ(run->GetTextString()->GetCharAt(0), u'R');

  // Without it the same string goes in a downloaded Unicode font.
  backEnd_->answer.clear();
  // A second font is needed because the first already has its device font, and drawing with it
  // again would not ask the back end.
  ScopedFont other(kSans, 41);
  ScopedText again(other.get(), u"Resident");
  run = RunOf(Draw(other.get(), again.get()));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetFont()->GetRequestFlags(), FontRequest::kDownloadedGlyphs);
  EXPECT_EQ(run->GetFont()->GetCharsetCode(), 16);
}

TEST_F(TextOutTest, SymbolCodesFollowTheSystemVersion) {
  // A run in a symbol font's own slot: the older system sends glyph
  // handles, the newer one the characters without their page.
  struct Case {
    uint32_t engineVersion;
    int32_t major;
    bool glyphHandles;
  };
  for (const Case& c : {Case{0x20000, 4, true}, Case{0x50000, 5, false}}) {
    // The remembered version has to go before the engine's is changed, or the second case would
    // still see version 4.
    GNTPrinterDevice::ForgetOSMajorVersion();
    services_->SetEngineVersion(c.engineVersion);
    ASSERT_EQ(GNTPrinterDevice::GetOSMajorVersion(), c.major);
    ScopedFont font(kSans, 30);
    // The font is turned into a symbol font by changing its metrics. The charset stands in two
    // places, the field and the list found dpCharSets bytes from the start of the structure, and
    // both are set so that they agree. Charset 2 then gives charset code 3.
    IFIMETRICS* metrics = FONTOBJ_pifi(font.get());
    metrics->jWinCharSet = 2;
    reinterpret_cast<BYTE*>(metrics)[metrics->dpCharSets] = 2;
    ScopedText text(font.get(), u"\uF041\uF042");
    // The font and the run are made by hand instead of through TextOut, so that the run surely
    // uses the font of charset code 3.
    std::unique_ptr<GFontBase> symbol(device_.RealizeDownloadFont(font.get(), 0, 0));
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(symbol->GetCharsetCode(), 3);
    // The release passes the font on to the call. If the unique_ptr kept it, the font would have
    // two owners.
    std::unique_ptr<GTextStringGraphic> run(device_.BuildTextString(text.get(), symbol.release()));
    ASSERT_NE(run, nullptr);
    GTextString* codes = run->GetTextString();
    ASSERT_EQ(codes->GetLength(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
      // The older system's codes are the engine's glyph handles cut to 16 bits. For the newer one
      // the page 0xF000 is dropped, so 0xF041 and 0xF042 become 0x41 and 0x42.
      const uint16_t expected = c.glyphHandles ? static_cast<uint16_t>(text.get()->pgp[i].hg)
                                               : static_cast<uint16_t>(0x41 + i);
      EXPECT_EQ(codes->GetCharAt(i), expected) << c.major;
    }
    EXPECT_EQ(codes->GetEncoding(), 3) << c.major;
  }
}

TEST_F(TextOutTest, FontManagementNamesAndDownloadsEachFontOnce) {
  ScopedFont first(kSans, 30);
  ScopedFont second(kSans, 31);
  ScopedFont third(kSerif, 32);
  char name[32];
  for (FONTOBJ* font : {first.get(), second.get(), third.get()}) {
    // Filling the buffer first keeps the name of one font from passing as the answer for the next.
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(device_.FontManagement(font, kGetFaceName, 0, nullptr, sizeof name, name), 1u);
  }
  // Fonts are numbered in the order in which they are first named, and the buffer still holds the
  // answer to the loop's last question, the third font's.
  EXPECT_STREQ(name, "F003000");
  // The first font keeps its number.
  EXPECT_EQ(device_.FontManagement(first.get(), kGetFaceName, 0, nullptr, sizeof name, name), 1u);
  EXPECT_STREQ(name, "F001000");
  // Too small for the name: an empty string where a byte fits.
  std::memset(name, '#', sizeof name);
  EXPECT_EQ(device_.FontManagement(first.get(), kGetFaceName, 0, nullptr, 7, name), 1u);
  // The name takes seven characters and a terminator, eight bytes, so a size of 7 is one short.
  // Only the first byte is cleared and the second still holds the fill. The call returns 1 all the
  // same.
  EXPECT_EQ(std::string(name, 2), std::string("\0#", 2));
  EXPECT_EQ(device_.FontManagement(first.get(), kGetFaceName, 0, nullptr, 0, name), 1u);

  device_.submitted.clear();
  // Both requests succeed, but only the first records a command.
  EXPECT_EQ(device_.FontManagement(second.get(), kDownloadFace, 0, nullptr, 0, nullptr), 1u);
  EXPECT_EQ(device_.FontManagement(second.get(), kDownloadFace, 0, nullptr, 0, nullptr), 1u);
  auto* download = device_.Only<GDownloadFace>();
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->GetFaceType(), 2);

  // A face the printer has is named by its device name and never sent.
  backEnd_->answer[16] = 8;
  // A new font is used because the answer has to be in place before the driver first looks the
  // font up. The three fonts above were named while the back end had no match.
  ScopedFont resident(kSans, 33);
  EXPECT_EQ(device_.FontManagement(resident.get(), kGetFaceName, 0, nullptr, sizeof name, name),
            1u);
  EXPECT_STREQ(name, "DejaVuSans-Resident");
  device_.submitted.clear();
  // Success here means that the printer can use the font, not that anything was sent.
  EXPECT_EQ(device_.FontManagement(resident.get(), kDownloadFace, 0, nullptr, 0, nullptr), 1u);
  EXPECT_TRUE(device_.submitted.empty());
}

// --- Fixed answers -----------------------------------------------------------------------------

TEST(TextHelpers, AnglesOfEngineVectors) {
  struct Case {
    int64_t x;
    int64_t y;
    int32_t degrees;
  };
  // The angle is measured from the positive y axis towards positive x: (0, 5760) is 0, (1, 0) is
  // 90 and (0, -1) is 180. Results are whole degrees, so (100000, 1), a hair under 90, gives 90.
  // The zero vector, which has no direction, gives 0.
  const Case cases[] = {{1, 0, 90},       {0, -1, 180},         {-1, 0, 270}, {-1, 1, 315},
                        {1, 1, 45},       {0, 5760, 0},         {0, 0, 0},    {100000, 1, 90},
                        {5760, 5760, 45}, {-70000, -70000, 225}};
  for (const Case& c : cases) {
    EXPECT_EQ(GNTPrinterDevice::AngleFromVector(c.x, c.y), c.degrees) << c.x << ", " << c.y;
  }
  struct Length {
    int64_t x;
    int64_t y;
    int64_t length;
  };
  // Lengths are rounded up, not to the nearest: (1, 1) is 1.41 long and gives 2, and (4073, 4073)
  // is about 5760.09 long and gives 5761.
  for (const Length& c : {Length{3, 4, 5}, Length{1, 1, 2}, Length{0, -7, 7}, Length{-9, 0, 9},
                          Length{4073, 4073, 5761}}) {
    EXPECT_EQ(GNTPrinterDevice::VectorLength(c.x, c.y), c.length) << c.x << ", " << c.y;
  }
}

TEST(TextHelpers, CharsetsOfCodePagesAndFaces) {
  EXPECT_EQ(GNTPrinterDevice::CodePageToCharset(1252), 0);
  EXPECT_EQ(GNTPrinterDevice::CodePageToCharset(932), 128);
  EXPECT_EQ(GNTPrinterDevice::CodePageToCharset(437), 255);
  struct Case {
    uint8_t charset;
    const char* face;
    int32_t code;
  };
  // For charset 134 the face name decides as well: SimSun gets 19, while a name with GB2312 in it
  // gets 18. Charset 99 is not a Windows charset and gives 0.
  const Case cases[] = {
      {0, "Arial", 4},
      {2, "Symbol", 3},
      {238, "Arial", 5},
      {134, "SimSun", 19},
      {134, "@GB2312 Song", 18},
      {134,
       "\xA3\xC7\xA3\xC2"
       "2312",
       18},
      {134, "\xA3\xC7\xA3\xC2\xA3\xB2\xA3\xB3\xA3\xB1\xA3\xB2", 18},
      {134,
       "\xA3\xC7\xA3\xC2"
       "GB2312",
       19},  // the full-width letters end the scan
      {99, "Arial", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GNTPrinterDevice::CharsetToCharsetCode(c.charset, c.face), c.code) << c.face;
  }
}

// A name table of Windows records with these languages (platform 1 first
// when asked), in big-endian order.
std::vector<uint8_t> NameTable(std::vector<uint16_t> languages, bool macintoshFirst = false) {
  std::vector<std::vector<uint16_t>> records;
  // This record names Japanese on purpose, before the Windows ones. A reader that did not skip
  // other platforms would answer 932 for it where the test expects 936.
  if (macintoshFirst) records.push_back({1, 0, 0x0411, 4, 0, 0});
  for (uint16_t language : languages) records.push_back({3, 1, language, 4, 0, 0});
  std::vector<uint8_t> table;
  auto put = [&](uint16_t value) {
    table.push_back(static_cast<uint8_t>(value >> 8));
    table.push_back(static_cast<uint8_t>(value));
  };
  put(0);
  put(static_cast<uint16_t>(records.size()));
  // The string storage begins right behind the 6-byte header and the 12-byte records, at 18 for a
  // single record. The records' strings have length 0, so the table ends there.
  put(static_cast<uint16_t>(6 + 12 * records.size()));
  for (const auto& record : records)
    for (uint16_t value : record) put(value);
  return table;
}

// A one-table font file around a name table, or a collection of `faces`
// copies of it.
std::vector<uint8_t> FontFile(const std::vector<uint8_t>& name, uint32_t faces = 0) {
  std::vector<uint8_t> file;
  auto put32 = [&](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      file.push_back(static_cast<uint8_t>(value >> shift));
  };
  auto put16 = [&](uint16_t value) {
    file.push_back(static_cast<uint8_t>(value >> 8));
    file.push_back(static_cast<uint8_t>(value));
  };
  // A collection starts with a tag, a version and a face count, 12 bytes, followed by a 4-byte
  // offset for each face. Two faces make 20 bytes, and the font itself starts there.
  const uint32_t header = faces == 0 ? 0 : 12 + 4 * faces;
  if (faces != 0) {
    put32(0x74746366);
    put32(0x00010000);
    put32(faces);
    for (uint32_t i = 0; i < faces; ++i) put32(header);  // every face the same
  }
  put32(0x00010000);
  put16(1);
  put16(16);
  put16(0);
  put16(0);
  put32(0x6E616D65);  // 'name'
  put32(0);
  // Table offsets count from the start of the file, even inside a collection: the 12-byte font
  // header and one 16-byte directory entry come first. The table lies at 28 in a plain font and at
  // 48 in a collection of two.
  put32(header + 12 + 16);
  put32(static_cast<uint32_t>(name.size()));
  file.insert(file.end(), name.begin(), name.end());
  return file;
}

TEST(TextHelpers, CodePagesFromNameTablesAreReadOnlyInsideTheFile) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t codePage;
  };
  std::vector<uint8_t> japanese = NameTable({0x0411});
  std::vector<uint8_t> badFormat = japanese;
  // Numbers are big-endian, so byte 1 is the low half of the format, which becomes 1.
  badFormat[1] = 1;
  std::vector<uint8_t> shortStrings = japanese;
  shortStrings[5] = 6 + 11;  // the strings would overlap the records
  std::vector<uint8_t> hugeCollection = FontFile(japanese, 1);
  // Bytes 8 to 11 hold the face count. The offsets of 255 faces alone would end at 12 + 4 * 255 =
  // 1032, while the file is 16 + 28 + 18 = 62 bytes long.
  hugeCollection[11] = 0xFF;  // 255 faces in a few dozen bytes
  std::vector<uint8_t> faceOutside = FontFile(japanese, 1);
  faceOutside[12] = 0x7F;  // the face's offset far past the end
  const std::vector<uint8_t> whole = FontFile(japanese);
  // Twenty bytes hold the 12-byte font header and only half of the 16-byte directory entry that it
  // announces.
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 20);
  // A code page of 0 means that no listed language was found or that the file does not hold
  // together. A language without an entry does not end the search: 0x0409 is passed over and
  // 0x0804 behind it gives 936.
  const Case cases[] = {
      {"Japanese", FontFile(japanese), 932},
      {"Windows records after a Macintosh one", FontFile(NameTable({0x0409, 0x0804}, true)), 936},
      {"Traditional Chinese", FontFile(NameTable({0x0C04})), 950},
      {"Korean", FontFile(NameTable({0x0412})), 949},
      {"no language listed", FontFile(NameTable({0x0409})), 0},
      {"format 1", FontFile(badFormat), 0},
      {"strings inside the records", FontFile(shortStrings), 0},
      {"a collection", FontFile(japanese, 2), 932},
      {"more faces than the file holds", hugeCollection, 0},
      {"a face past the end", faceOutside, 0},
      {"a cut file", cut, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GNTPrinterDevice::DetectCodePageFromNames(c.file.data(),
                                                        static_cast<uint32_t>(c.file.size())),
              c.codePage)
        << c.name;
  }
}

TEST(TextHelpers, CoverageSegmentsHoldTheirCharacters) {
  // Two segments, 0x20-0x7E and 0x00A0-0x00FF, then the closing 0xFFFF.
  const uint16_t table[] = {14, 6, 4, 1, 2, 0x7E, 0xFF, 0xFFFF, 0, 0x20, 0xA0, 0xFFFF, 0, 0};
  // The table's first word is its length in words, 14, and the second is twice the number of
  // segments, 6 for three. The segments' last characters start at the sixth word, and their first
  // characters follow after a zero word.
  struct Case {
    uint16_t character;
    bool covered;
  };
  // Both ends of a segment belong to it, 0x7F falls in the gap between the two, and 0xFFFF is
  // covered by the closing segment.
  for (const Case& c : {Case{0x1F, false}, Case{0x20, true}, Case{0x7E, true}, Case{0x7F, false},
                        Case{0xA0, true}, Case{0x100, false}, Case{0xFFFF, true}}) {
    EXPECT_EQ(GNTPrinterDevice::IsCharCovered(c.character, table), c.covered) << c.character;
  }
  const uint16_t cut[] = {6, 6, 4, 1, 2, 0x7E};  // its segments do not fit its length
  // Three last characters, the zero word and three first characters after the five leading words
  // need 12 words, and this table has 6. The answer is no, although 0x30 lies below the one end
  // that is there.
  EXPECT_FALSE(GNTPrinterDevice::IsCharCovered(0x30, cut));
  EXPECT_FALSE(GNTPrinterDevice::IsCharCovered(0x30, nullptr));
}

}  // namespace
