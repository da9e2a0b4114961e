// The page preview model: the paper geometry in dots at the job's
// orientation, the layout readings, the click actions, and the watermark's
// drawing values.
#include <gtest/gtest.h>

#include "device/GAttributeIds.h"
#include "tests/uiext/UIExtLayoutSupport.h"
#include "tests/uiext/UIExtWatermarkSupport.h"
#include "uiext/controls/GPagePreviewAdapter.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

using namespace uiext_test;

// Checks the model behind the preview picture by writing job settings and comparing the sizes,
// flags and drawing values the adapter derives from them. Settings, watermark list and edit state
// all live in the document that the fixture shares with the adapter, so a write by the test or by
// a second adapter shows in the next reading. Tests of changes open a change on that document,
// write, and ask the adapter whether it matters to the picture. The value tests at the end need no
// document and call static conversions directly.
RWWString GWatermarkAdapterTestText(const char* narrow) {
  const std::string text(narrow);
  return RWWString(std::u16string(text.begin(), text.end()));
}

class GPagePreviewAdapterTest : public LayoutTestBase {
 protected:
  GPagePreviewAdapter& Adapter() {
    // Built on first use rather than with the fixture, because construction already loads the
    // selected watermark and adds the preview switch. A test can therefore prepare the document
    // first; later calls return the same adapter.
    if (adapter_ == nullptr) adapter_ = std::make_unique<GPagePreviewAdapter>(&Document());
    return *adapter_;
  }
  void PutNup(int32_t id, int16_t value) {
    GObjectBase* nup = Settings()->FindById(AttributeId::kNupSettings);
    GValueAttribute attribute(value, id);
    // An absent ID is added and a present one replaced, so repeated calls leave a single attribute
    // per ID.
    if (nup->FindById(id) == nullptr)
      static_cast<GAttributeComposite*>(nup)->AddChild(Value(id, value));
    else
      static_cast<GAttributeComposite*>(nup)->ReplaceById(id, &attribute);
  }
  int Status(int32_t id) { return ReadSettingValue(Document().GetStatusSettings(), id); }
  // The watermark choice and list of the printing side, selecting `selected`.
  void UseWatermarks(const char* selected, std::vector<GObjectBase*> entries) {
    // The children are added, not replaced, so call this once in a test, and before the first
    // Adapter() if the watermark is to be loaded at construction.
    for (GObjectBase* child : WatermarkSettings(0, selected, std::move(entries)))
      Settings()->AddChild(child);
  }
  static std::string Narrow(const RWWString& wide) {
    // Each UTF-16 unit is cut down to one char, which keeps the text intact only for ASCII.
    return std::string(wide.data(), wide.data() + wide.length());
  }

  std::unique_ptr<GPagePreviewAdapter> adapter_;
};

TEST_F(GPagePreviewAdapterTest, PaperDotsFollowTheOrientation) {
  struct Case {
    const char* edge;
    int16_t orientation;
    int16_t paper;
    GPaperDots page, twoPages;
  };
  // At 600 dots per inch Letter is 8.5 x 600 = 5100 by 11 x 600 = 6600. The two-page sheet joins
  // two of them along the long side: 2 x 5100 = 10200 by 6600. It does not depend on the chosen
  // paper, so it survives a paper the printer lacks, but not an orientation for which there is no
  // medium.
  const Case cases[] = {
      {"portrait Letter", 0, kLetter, {5100, 6600}, {6600, 10200}},
      {"landscape Letter", 90, kLetter, {6600, 5100}, {10200, 6600}},
      {"portrait A4: the two-page sheet is still Letter's", 0, kA4, {4961, 7016}, {6600, 10200}},
      {"no medium at 270 degrees", 270, kLetter, {0, 0}, {0, 0}},
      {"a paper the printer lacks", 0, 99, {0, 0}, {6600, 10200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetSetting(AttributeId::kOrientation, c.orientation);
    SetSetting(AttributeId::kPaperSize, c.paper);
    const GPaperDots page = Adapter().GetPaperDots();
    EXPECT_EQ(page.width, c.page.width);
    EXPECT_EQ(page.height, c.page.height);
    EXPECT_EQ(page.IsEmpty(), c.page.width == 0);
    const GPaperDots sheet = Adapter().GetTwoPageSheetDots();
    EXPECT_EQ(sheet.width, c.twoPages.width);
    EXPECT_EQ(sheet.height, c.twoPages.height);
  }
  // The target paper of fitting (272 = A4) and any paper by ID.
  SetSetting(AttributeId::kOrientation, 0);
  EXPECT_EQ(Adapter().GetTargetPaperDots().height, 7016);
  EXPECT_EQ(Adapter().GetPaperDotsFor(kLetter).width, 5100);
  // A4's long side is the printer's largest, turned or not; 11 x 17 in is larger.
  EXPECT_EQ(Adapter().GetLargestPaperSize(), 8400);
  // The 8400 dots before this call are 14 inches at 600 dots per inch, more than A4's 7016. The
  // added sheet raises the largest side to 17 x 600 = 10200.
  AddLargeSheet(21);
  EXPECT_EQ(Adapter().GetLargestPaperSize(), 10200);
}

TEST_F(GPagePreviewAdapterTest, TheResolutionIsTheDevicesTakenAtConstruction) {
  EXPECT_EQ(Adapter().GetCachedResolution(), 600);
  // A job at 300 x 600 previews at the smaller.
  GObjectBase* group = Settings()->FindById(AttributeId::kResolutionGroup);
  GValueAttribute x(300, AttributeId::kHorizontalResolution);
  // The adapter already exists at this point, so the new value can only show if the preview
  // resolution is read from the settings on each call, unlike the cached one. The vertical value
  // stays at 600.
  static_cast<GAttributeComposite*>(group)->ReplaceById(AttributeId::kHorizontalResolution, &x);
  EXPECT_EQ(Adapter().GetPreviewResolution(), 300);
}

TEST_F(GPagePreviewAdapterTest, ReadingsOfTheLayout) {
  PutNup(AttributeId::kNupPagesPerSheet, 4);
  PutNup(AttributeId::kNupBorder, 1);
  PutNup(AttributeId::kNupPageOrder, 3);
  EXPECT_EQ(Adapter().GetPagesPerSheet(), 4);
  EXPECT_EQ(Adapter().HasPageBorders(), 1);
  EXPECT_EQ(Adapter().GetPageOrder(), 3);
  PutNup(AttributeId::kNupBorder, 2);
  EXPECT_EQ(Adapter().HasPageBorders(), 0) << "only 1 means borders";

  // The booklet's sheet only while booklets are on.
  EXPECT_EQ(Adapter().GetBookletPaper(), 0);
  Put(AttributeId::kBookletMode, 2);
  EXPECT_EQ(Adapter().GetBookletMode(), 2);
  EXPECT_EQ(Adapter().GetBookletPaper(), kA4);

  struct Flag {
    const char* edge;
    int32_t id;
    int16_t value;
    // A pointer to the getter, so that one loop can run rows that read different flags.
    int32_t (GPagePreviewAdapter::*read)();
    int32_t expected;
  };
  // The rows share one document and earlier values stay set, so a later row for the same ID
  // depends on Put overwriting it. The rows also pin which values count: toner saving accepts 1
  // and not 2, while colour mode counts both 1 and 3 as monochrome.
  const Flag flags[] = {
      {"toner saving", AttributeId::kEconomyMode, 1, &GPagePreviewAdapter::IsEconoModeOn, 1},
      {"toner saving 2 is not on", AttributeId::kEconomyMode, 2,
       &GPagePreviewAdapter::IsEconoModeOn, 0},
      {"mirror", 575, 1, &GPagePreviewAdapter::IsSetting575On, 1},
      {"negative", 576, 1, &GPagePreviewAdapter::IsSetting576On, 1},
      {"finishing", 278, 1, &GPagePreviewAdapter::IsFinishingOn, 1},
      {"other finishing", 612, 1, &GPagePreviewAdapter::IsAlternateFinishingOn, 1},
      {"monochrome 1", AttributeId::kColorMode, 1, &GPagePreviewAdapter::IsSetting296Active, 1},
      {"monochrome 3", AttributeId::kColorMode, 3, &GPagePreviewAdapter::IsSetting296Active, 1},
      {"colour 0", AttributeId::kColorMode, 0, &GPagePreviewAdapter::IsSetting296Active, 0},
      {"first page only", AttributeId::kWatermarkFirstPageOnly, 1,
       &GPagePreviewAdapter::IsWatermarkFirstPageOnly, 1},
      {"no watermark is not first page only", AttributeId::kWatermarkFirstPageOnly, 2,
       &GPagePreviewAdapter::IsWatermarkFirstPageOnly, 0},
      {"fit to the paper", AttributeId::kFitToSize, 1, &GPagePreviewAdapter::IsSubstitutionOn, 1},
      {"scale to fit", AttributeId::kFitProportional, 1, &GPagePreviewAdapter::IsFitOn, 1},
      {"envelope 8", AttributeId::kPaperSize, 8, &GPagePreviewAdapter::IsLargePaperId, 1},
      {"envelope 16", AttributeId::kPaperSize, 16, &GPagePreviewAdapter::IsLargePaperId, 1},
      {"17 is no envelope", AttributeId::kPaperSize, 17, &GPagePreviewAdapter::IsLargePaperId, 0},
  };
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.edge);
    Put(f.id, f.value);
    EXPECT_EQ((Adapter().*f.read)(), f.expected);
  }
  // Missing settings read as 0.
  RemoveSetting(AttributeId::kEconomyMode);
  EXPECT_EQ(Adapter().IsEconoModeOn(), 0);
  EXPECT_EQ(Adapter().GetScale(), 0);
}

TEST_F(GPagePreviewAdapterTest, TheBindingEdgeShowsOnlyWithTwoSidedPrinting) {
  // Portrait, long edge: the duplex control's choice 1.
  EXPECT_EQ(Adapter().GetDuplexChoice(), 0) << "neither a duplex unit nor both sides by hand";
  // No binding edge is written here. The choice goes from 0 to 1 because the edge was stored all
  // along and merely hidden.
  Put(308, 1);
  EXPECT_EQ(Adapter().GetDuplexChoice(), 1);
  SetSetting(AttributeId::kDuplex, AttributeId::kDuplexShortEdge);
  EXPECT_EQ(Adapter().GetDuplexChoice(), 2);
  // Either way of printing two sides is enough: with 308 off again, manual duplex alone keeps the
  // short edge, choice 2, visible.
  Put(308, 0);
  Put(AttributeId::kManualDuplex, 1);
  EXPECT_EQ(Adapter().GetDuplexChoice(), 2);
}

TEST_F(GPagePreviewAdapterTest, ToggleOrientationSwapsTheBindingEveryTime) {
  struct Case {
    int16_t from, to;
  };
  // The toggle drops the turn by 180 degrees: 0 and 180 both go to 90, and 90 and 270 both go to
  // 0. The binding is swapped in every row, from long edge to short.
  const Case cases[] = {{0, 90}, {90, 0}, {180, 90}, {270, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    SetSetting(AttributeId::kOrientation, c.from);
    SetSetting(AttributeId::kDuplex, AttributeId::kDuplexLongEdge);
    // Opened after the row's own settings are written, so the revert goes back to `from` and not
    // to the state before the row.
    Document().BeginChange(nullptr);
    Adapter().ToggleOrientation();
    EXPECT_EQ(Setting(AttributeId::kOrientation), c.to);
    EXPECT_EQ(Setting(AttributeId::kDuplex), AttributeId::kDuplexShortEdge);
    EXPECT_EQ(Adapter().IsChanged(), 1);
    // The toggle is one user action that can be undone.
    Document().RevertChanges();
    Document().EndChange();
    EXPECT_EQ(Setting(AttributeId::kOrientation), c.from);
  }
}

TEST_F(GPagePreviewAdapterTest, ChangesOfWhatThePicturesShow) {
  // Built before any change is opened, so that what construction writes to the document lies
  // outside the changes measured below.
  Adapter();
  struct Case {
    const char* edge;
    int32_t id;
    int16_t value;
    bool nup;
  };
  const Case cases[] = {
      {"pages per sheet inside the N-up settings", AttributeId::kNupPagesPerSheet, 2, true},
      {"scale", AttributeId::kScalePercent, 50, false},
      {"scale to fit, tested last", AttributeId::kFitProportional, 1, false},
      {"paper size through the paper-size adapter", AttributeId::kPaperSize, kA4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Written before the change opens. For the rows outside the N-up settings this is the value
    // the later write differs from, for example scale 0 becoming 50.
    Put(c.id, 0);
    Document().BeginChange(nullptr);
    EXPECT_EQ(Adapter().IsChanged(), 0);
    GSettingsAccess settings = Document().GetSettings();
    // The pages per sheet are stored one level down, so the access has to move into the N-up group
    // before SetValue can reach them.
    if (c.nup) settings.Descend(AttributeId::kNupSettings);
    ASSERT_EQ(settings.SetValue(c.id, c.value), 1);
    EXPECT_EQ(Adapter().IsChanged(), 1);
    Document().EndChange();
  }
  Document().BeginChange(nullptr);
  // The setting is created first and the write below is asserted to succeed, so the 0 that follows
  // means the adapter ignores this ID, not that nothing was written.
  Put(999, 0);
  ASSERT_EQ(Document().GetSettings().SetValue(999, 1), 1);
  EXPECT_EQ(Adapter().IsChanged(), 0) << "a setting no picture shows";
  Document().EndChange();
}

TEST_F(GPagePreviewAdapterTest, ThePreviewSwitchIsAddedOnceAndWrittenByTheRightClick) {
  Adapter();
  EXPECT_EQ(Status(UiStateId::kPreviewSwitch), 1);
  Adapter().SetPreviewSwitch(0);
  EXPECT_EQ(Status(UiStateId::kPreviewSwitch), 0);
  // A second adapter keeps the stored value; the box shows whatever it holds.
  GPagePreviewAdapter second(&Document());
  EXPECT_EQ(Status(UiStateId::kPreviewSwitch), 0);
  EXPECT_EQ(second.IsPreviewAvailable(), 1);
  EXPECT_EQ(second.GetLockState(), kLockShown);
}

TEST_F(GPagePreviewAdapterTest, TheSelectedWatermarksDrawingValues) {
  GAttributeComposite* red = WatermarkEntry("Red", "URGENT");
  // The values come back through the getters once this entry is selected: 388 as style 3, 403 as
  // shade 255, 398 to 400 as the red, green and blue parts, 394 as angle 30, 390 as size 72 and
  // 387 as charset 204.
  for (auto [id, value] : {std::pair{388, 3},
                           {403, 255},
                           {398, 255},
                           {399, 0},
                           {400, 0},
                           {393, 4},
                           {394, 30},
                           {390, 72},
                           {387, 204}})
    red->ReplaceById(id, std::make_unique<GValueAttribute>(value, id).get());
  UseWatermarks("DRAFT", {WatermarkEntry("", "(none)"), WatermarkEntry("DRAFT", "DRAFT"), red});

  EXPECT_EQ(Adapter().IsWatermarkEmpty(), 0);
  EXPECT_EQ(Adapter().GetWatermarkState(), 3) << "a saved watermark, loaded at construction";
  RWWString text, face;
  Adapter().GetWatermarkText(text);
  Adapter().GetWatermarkFace(face);
  EXPECT_EQ(Narrow(text), "DRAFT");
  EXPECT_EQ(Narrow(face), "Arial");
  EXPECT_EQ(Adapter().GetWatermarkSize(), 48);
  EXPECT_EQ(Adapter().GetWatermarkStyle(), 1);
  EXPECT_EQ(Adapter().GetWatermarkShade(), 224);
  // Shade and colour are kept apart. A grey entry reports its grey as the shade, 224, and white as
  // the colour; BlendShade puts the two together again as RGB(224, 224, 224).
  EXPECT_EQ(Adapter().GetWatermarkColour(), RGB(255, 255, 255)) << "light grey is no colour";
  EXPECT_EQ(Adapter().GetWatermarkAngle(), 52) << "Letter's diagonal";
  SetSetting(AttributeId::kOrientation, 90);
  // The angle follows the sheet at the time of the call. Turning the sheet swaps the two sides, so
  // 52.3 degrees becomes 90 - 52.3 = 37.7, truncated to 37.
  EXPECT_EQ(Adapter().GetWatermarkAngle(), 37) << "the landscape sheet's diagonal";

  // Another selection is loaded again when the state asks for it.
  ASSERT_EQ(Document().GetSettings().SetString(383, GWatermarkAdapterTestText("Red")), 1);
  // This call has to come before the getters below, since it is the one that loads the new
  // selection.
  EXPECT_EQ(Adapter().GetWatermarkState(), 3);
  Adapter().GetWatermarkText(text);
  EXPECT_EQ(Narrow(text), "URGENT");
  EXPECT_EQ(Adapter().GetWatermarkStyle(), 3);
  EXPECT_EQ(Adapter().GetWatermarkSize(), 72);
  EXPECT_EQ(Adapter().GetWatermarkCharset(), 204);
  EXPECT_EQ(Adapter().GetWatermarkShade(), 255);
  EXPECT_EQ(Adapter().GetWatermarkColour(), RGB(255, 0, 0));
  EXPECT_EQ(GPagePreviewAdapter::BlendShade(Adapter().GetWatermarkShade(),
                                            Adapter().GetWatermarkColour()),
            RGB(255, 255, 255));
  EXPECT_EQ(Adapter().GetWatermarkAngle(), 30) << "a user angle";
}

TEST_F(GPagePreviewAdapterTest, NoWatermarkUnlessOneIsSelectedOrBeingMade) {
  UseWatermarks("", {WatermarkEntry("", "(none)"), WatermarkEntry("DRAFT", "DRAFT")});
  EXPECT_EQ(Adapter().IsWatermarkEmpty(), 1);
  EXPECT_EQ(Adapter().GetWatermarkState(), 0);

  // A new watermark whose text was typed shows while it is edited; the
  // no-watermark text and an empty one do not.
  GWatermarkAdapter editing(&Document());
  // This is a separate adapter on the same document. The preview's adapter still sees the edit
  // state and the text set through it, which is how a watermark being edited shows before it is
  // saved.
  editing.SetEditState(2);
  struct Case {
    const char* text;
    int32_t empty;
  };
  // A module with the no-watermark text.
  std::string error;
  ASSERT_TRUE(
      WriteResourceModule("string 11060 \"(none)\"\n", resources_.Path() / "none.res", &error))
      << error;
  FreeResourceModule();
  ASSERT_EQ(LoadResourceModule(u"none.res"), 1);
  RWWString none;
  // Guards the last check: if the string were missing, `none` would be empty and would count as no
  // watermark for that reason alone.
  ASSERT_GT(LoadDisplayString(11060, none), 0);
  for (const Case& c : {Case{"NEW", 0}, Case{"", 1}}) {
    SCOPED_TRACE(c.text);
    editing.SetText(GWatermarkAdapterTestText(c.text));
    EXPECT_EQ(Adapter().IsWatermarkEmpty(), c.empty);
  }
  editing.SetText(none);
  EXPECT_EQ(Adapter().IsWatermarkEmpty(), 1) << "the no-watermark text";
  EXPECT_EQ(Adapter().GetWatermarkState(), 2) << "an edit in progress is not reloaded";
  // The edit state is visible to other adapters on the document, so the edit is closed before this
  // one goes away.
  editing.SetEditState(0);
}

TEST(GPagePreviewAdapterValues, ShadeBlends) {
  struct Case {
    const char* edge;
    int16_t grey;
    COLORREF colour, expected;
  };
  // A COLORREF holds blue, green, red from the high byte down, so 0x0000FF is red. For the known
  // colours a full channel stays at 255 and an empty one takes the grey: 128 with green gives
  // (128, 255, 128). A higher grey therefore means a paler tint, until 255 leaves plain white.
  // White and unknown colours give the grey in all three channels.
  const Case cases[] = {
      {"255 with red is white, as it prints", 255, 0x0000FF, RGB(255, 255, 255)},
      {"254 with red is the palest tint", 254, 0x0000FF, RGB(255, 254, 254)},
      {"255 with white is white", 255, 0xFFFFFF, RGB(255, 255, 255)},
      {"255 with an unknown colour is the grey", 255, 0x123456, RGB(255, 255, 255)},
      {"128 with green", 128, 0x00FF00, RGB(128, 255, 128)},
      {"0 with yellow", 0, 0x00FFFF, RGB(255, 255, 0)},
      {"64 with blue", 64, 0xFF0000, RGB(64, 64, 255)},
      {"96 with magenta", 96, 0xFF00FF, RGB(255, 96, 255)},
      {"32 with cyan", 32, 0xFFFF00, RGB(32, 255, 255)},
      {"224 grey", 224, 0xFFFFFF, RGB(224, 224, 224)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GPagePreviewAdapter::BlendShade(c.grey, c.colour), c.expected) << c.edge;
}

TEST(GPagePreviewAdapterValues, ChoicesBecomeDrawingValues) {
  // The IDs 11061 to 11064 map to 0 to 3 in order, and the next one falls back to 0.
  EXPECT_EQ(GPagePreviewAdapter::StyleOfChoice(11061), 0);
  EXPECT_EQ(GPagePreviewAdapter::StyleOfChoice(11062), 1);
  EXPECT_EQ(GPagePreviewAdapter::StyleOfChoice(11063), 2);
  EXPECT_EQ(GPagePreviewAdapter::StyleOfChoice(11064), 3);
  EXPECT_EQ(GPagePreviewAdapter::StyleOfChoice(11065), 0);

  // From 11090 on, each ID is 32 darker than the one before: 11094 gives 224 - 4 x 32 = 96, and
  // 11097 reaches 0. One step up from 224 would be 256, so 11089 is held at 255. IDs outside the
  // list give 224.
  const int16_t shades[][2] = {{11089, 255}, {11090, 224}, {11091, 192}, {11092, 160},
                               {11093, 128}, {11094, 96},  {11095, 64},  {11096, 32},
                               {11097, 0},   {11098, 224}, {0, 224}};
  for (const auto& shade : shades)
    EXPECT_EQ(GPagePreviewAdapter::ShadeOfChoice(shade[0]), shade[1]) << shade[0];

  EXPECT_EQ(GPagePreviewAdapter::ColourOfChoice(11083), RGB(255, 0, 0));
  EXPECT_EQ(GPagePreviewAdapter::ColourOfChoice(11084), RGB(255, 255, 0));
  EXPECT_EQ(GPagePreviewAdapter::ColourOfChoice(11085), RGB(0, 255, 0));
  EXPECT_EQ(GPagePreviewAdapter::ColourOfChoice(11086), RGB(0, 255, 255));
  EXPECT_EQ(GPagePreviewAdapter::ColourOfChoice(11087), RGB(0, 0, 255));
  EXPECT_EQ(GPagePreviewAdapter::ColourOfChoice(11088), RGB(255, 0, 255));
  // An ID that is not one of the six colours gives white, which BlendShade then draws as the plain
  // grey of the shade.
  EXPECT_EQ(GPagePreviewAdapter::ColourOfChoice(11067), RGB(255, 255, 255));
}

TEST(GPagePreviewAdapterValues, TheDiagonalAngle) {
  EXPECT_EQ(GPagePreviewAdapter::DiagonalAngle({5100, 6600}), 52) << "52.3 truncated";
  EXPECT_EQ(GPagePreviewAdapter::DiagonalAngle({6600, 5100}), 37);
  EXPECT_EQ(GPagePreviewAdapter::DiagonalAngle({100, 100}), 45);
  // A width of zero or less has no diagonal to measure, so the answer is 0 and no division by the
  // width takes place.
  EXPECT_EQ(GPagePreviewAdapter::DiagonalAngle({0, 6600}), 0);
  EXPECT_EQ(GPagePreviewAdapter::DiagonalAngle({-5, 6600}), 0);
}

}  // namespace
