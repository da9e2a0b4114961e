// The paper size adapters: the measuring unit from the settings or the
// locale, the paper-size text, and storing and deleting custom sizes.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtPaperSupport.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/paper/GCustomSizeAdapter.h"

namespace {

using namespace uiext_test;

class GCustomSizeAdapterTest : public PaperTestBase {
 protected:
  // Makes a new adapter for each text, so it reflects the settings as they are at the call.
  // `effective` 1 asks for the paper the job prints on, 0 for the paper size setting.
  RWWString Text(int32_t effective = 0) {
    GPaperSizeAdapter adapter(&Document());
    RWWString text;
    adapter.FormatPaperSizeText(text, effective);
    return text;
  }
};

TEST_F(GCustomSizeAdapterTest, TheUnitComesFromTheSettingElseFromTheLocale) {
  struct Case {
    const char* edge;
    int measure;  // 285; -1 missing
    int localeMeasure;
    int32_t unit;
    uint32_t maxWidth;
  };
  // Both limits are the same length: 850 hundredths of an inch are 8.5 in, and 8.5 x 25400 is
  // 215900 micrometres.
  const Case cases[] = {
      {"285 missing, locale in inches", -1, 1, GCustomMediaSize::kUnitHundredthInch, 850},
      {"285 missing, locale metric", -1, 0, GCustomMediaSize::kUnitMicrometre, 215900},
      {"285 of 0 follows the locale", 0, 0, GCustomMediaSize::kUnitMicrometre, 215900},
      {"285 says inches", 1, 0, GCustomMediaSize::kUnitHundredthInch, 850},
      {"285 says millimetres", 2, 1, GCustomMediaSize::kUnitMicrometre, 215900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The settings are altered directly below, so the document of the previous case is dropped
    // first and the adapter gets one made over the new values.
    document_.reset();
    // The first cases remove the setting, so the next one with a value has to add it back before
    // later cases can simply set it.
    if (c.measure < 0)
      RemoveSetting(kMeasure);
    else if (Settings()->FindById(kMeasure) == nullptr)
      Settings()->AddChild(Value(kMeasure, static_cast<int16_t>(c.measure)));
    else
      SetSetting(kMeasure, static_cast<int16_t>(c.measure));
    WriteIntl(c.localeMeasure, ".");
    GCustomSizeAdapter adapter(&Document());
    EXPECT_EQ(adapter.GetUnit(), c.unit);
    EXPECT_EQ(adapter.GetMaxWidth(), c.maxWidth) << "the limits follow the unit";
    // Again one length in two units: 5 inches, or 127000 micrometres.
    EXPECT_EQ(adapter.GetMinHeight(), c.unit == 0 ? 500u : 127000u);
  }
}

TEST_F(GCustomSizeAdapterTest, ThePaperSizeTextShowsTheLengthsInTheUsersUnitAndSeparator) {
  const int16_t card = StoreCustomSize("Card", 550, 850);
  struct Case {
    const char* edge;
    int16_t paper, orientation, measure;
    const char* decimal;
    std::u16string text;
  };
  // The height comes first in portrait, so Letter reads 11.00 x 8.50. In millimetres 279.4 and
  // 215.9 are rounded to 279 and 216. Landscape swaps the two, and an unknown paper gives an empty
  // text.
  const Case cases[] = {
      {"Letter portrait", kLetter, 0, 1, ".", u"11.00 x 8.50 in"},
      {"in millimetres, rounded", kLetter, 0, 2, ".", u"279 x 216 mm"},
      {"landscape: the shorter first", kLetter, 90, 1, ".", u"8.50 x 11.00 in"},
      {"turned landscape the printer has only unturned", kLetter, 270, 1, ".", u"8.50 x 11.00 in"},
      {"a comma separator", kA4, 0, 1, ",", u"11,69 x 8,27 in"},
      {"a custom size", card, 0, 1, ".", u"8.50 x 5.50 in"},
      {"a paper the printer has not", 77, 0, 1, ".", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetSetting(AttributeId::kPaperSize, c.paper);
    SetSetting(AttributeId::kOrientation, c.orientation);
    SetSetting(kMeasure, c.measure);
    // The locale says inches in each case, so the millimetre text can only come from the setting.
    WriteIntl(1, c.decimal);
    EXPECT_EQ(Text().str(), c.text);
  }
}

TEST_F(GCustomSizeAdapterTest, TheEffectivePaperIsTheOneTheJobPrintsOn) {
  // Fitting to the output paper (A4) wins over the booklet's sheet turned.
  SetSetting(AttributeId::kFitToSize, 1);
  // Both are on together, so that the first text shows which one wins.
  SetSetting(AttributeId::kBookletMode, 1);
  EXPECT_EQ(Text(1).str(), u"11.69 x 8.27 in");
  EXPECT_EQ(Text(0).str(), u"11.00 x 8.50 in") << "not effective: the paper size itself";
  // The lengths are the same as before, so the swapped order is what tells the booklet's sheet
  // from the fitted paper. Two pages a sheet then swap it once more.
  SetSetting(AttributeId::kFitToSize, 0);
  EXPECT_EQ(Text(1).str(), u"8.27 x 11.69 in") << "the booklet's sheet (280) turned";
  SetSetting(AttributeId::kNupPagesPerSheet, 2);
  EXPECT_EQ(Text(1).str(), u"11.69 x 8.27 in") << "two pages a sheet turn the numbers";
}

TEST_F(GCustomSizeAdapterTest, ToggleUnitAndAnotherPaper) {
  GPaperSizeAdapter paper(&Document());
  // The setting leaves the choice to the locale, which is metric here. The toggle must therefore
  // go to inches (1), and the next one to millimetres (2), not back to 0.
  SetSetting(kMeasure, 0);
  WriteIntl(0, ".");
  paper.ToggleUnit();
  EXPECT_EQ(Setting(kMeasure), 1) << "0 counts as the locale's millimetres";
  paper.ToggleUnit();
  EXPECT_EQ(Setting(kMeasure), 2);

  SetSetting(AttributeId::kBookletMode, 1);
  // The return value is 1 in both calls, so it does not tell whether the paper changed; booklet
  // mode does.
  EXPECT_EQ(paper.SetValue(kLetter), 1);
  EXPECT_EQ(Setting(AttributeId::kBookletMode), 1) << "the same paper leaves booklet printing on";
  EXPECT_EQ(paper.SetValue(kA4), 1);
  EXPECT_EQ(Setting(AttributeId::kBookletMode), 0);
  EXPECT_EQ(Setting(AttributeId::kPaperSize), kA4);
}

TEST_F(GCustomSizeAdapterTest, AStoredSizeHasTheShorterSideAsItsWidth) {
  GCustomSizeAdapter adapter(&Document());
  adapter.SelectForEdit(kA4);
  EXPECT_EQ(adapter.GetWidth(), 827u);
  EXPECT_EQ(adapter.GetHeight(), 1169u);
  adapter.SetName("Wide");
  // Width and height are entered the wrong way round, 600 by 400, and storing has to swap them to
  // 400 by 600.
  adapter.SetWidth(600);
  adapter.SetHeight(400);
  Document().BeginChange(nullptr);
  ASSERT_EQ(adapter.AddCustomSize(), 1);
  EXPECT_EQ(adapter.IsListChanged(), 1);
  const GCustomMediaSize* stored = adapter.FindByName("WIDE");
  ASSERT_NE(stored, nullptr) << "names compare without letter case";
  GCustomSizePair size;
  stored->GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{400, 600}));
  EXPECT_EQ(adapter.GetIndex(), stored->GetIndex()) << "the edit copy is what was stored";
  EXPECT_EQ(adapter.GetWidth(), 400u);
  // The edit copy was loaded again from the stored size, swapped sides included, so it no longer
  // differs from it.
  EXPECT_EQ(adapter.IsUnchanged(), 1);
  Document().EndChange();
}

TEST_F(GCustomSizeAdapterTest, ASizeTheDriverRefusesChangesNothing) {
  // Makes the driver turn the new size down, so that adding fails after the values were typed.
  driver_.refuseForms = true;
  GCustomSizeAdapter adapter(&Document());
  adapter.SelectForEdit(kLetter);
  adapter.SetName("Letter");
  adapter.SetWidth(1000);
  adapter.SetHeight(500);
  Document().BeginChange(nullptr);
  EXPECT_EQ(adapter.AddCustomSize(), 0);
  EXPECT_EQ(adapter.IsListChanged(), 0);
  // 276 holds the stored sizes and must still be empty after the refusal.
  EXPECT_EQ(Settings()->FindById(276)->Entries(), 0u);
  // The sides are not swapped either: 1000 by 500 stays as entered when nothing is stored.
  EXPECT_EQ(adapter.GetWidth(), 1000u) << "the edit copy keeps what was typed";
  EXPECT_EQ(adapter.GetHeight(), 500u);
  Document().EndChange();
}

TEST_F(GCustomSizeAdapterTest, DeletingTheSizeInUseSelectsTheDefaultPaper) {
  const int16_t card = StoreCustomSize("Card", 550, 850);
  const int16_t label = StoreCustomSize("Label", 400, 600);
  // The size is in use in two places, and deleting it has to reset both to Letter.
  SetSetting(AttributeId::kPaperSize, card);
  SetSetting(AttributeId::kFitPaperSize, card);
  GCustomSizeAdapter adapter(&Document());
  adapter.SelectForEdit(card);
  EXPECT_EQ(adapter.GetName(), RWCString("Card"));
  adapter.DeleteCustomSize();
  EXPECT_EQ(adapter.FindByName("Card"), nullptr);
  EXPECT_EQ(Setting(AttributeId::kPaperSize), kLetter);
  EXPECT_EQ(Setting(AttributeId::kFitPaperSize), kLetter);

  // The other size is now in use, while the edit copy is asked for the ID just deleted. The second
  // deletion must leave Label and the paper setting alone.
  SetSetting(AttributeId::kPaperSize, label);
  adapter.SelectForEdit(card);
  EXPECT_EQ(adapter.GetName(), RWCString()) << "a custom ID no size has: paper 1 unnamed";
  EXPECT_EQ(adapter.GetWidth(), 850u);
  adapter.DeleteCustomSize();
  EXPECT_NE(adapter.FindByName("Label"), nullptr) << "no stored size has the empty name";
  EXPECT_EQ(Setting(AttributeId::kPaperSize), label);
}

}  // namespace
