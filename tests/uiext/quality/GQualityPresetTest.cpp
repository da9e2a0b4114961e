// The print quality of the finishing page: the resolution list of the
// quality details (items 9008, 9009 of template 9000), the three preset
// radio buttons (3031 to 3033) and the details button (3034). Settings and
// presets are built in each case; a case names the edge it pins.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/quality/GQualityPreset.h"
#include "uiext/quality/GResolution.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kFinishingPage = 3000;
constexpr uint16_t kDetailsDialog = 9000;
constexpr int kResolutionList = 9009;
// The three radio buttons must stay consecutive and in this order, because CheckedPreset takes the
// preset's number from the distance to the first.
constexpr int kFirst = 3031, kSecond = 3032, kCustom = 3033, kDetails = 3034;

// The quality settings of a job, or the values of a preset.
struct Quality {
  // Each comment gives the job's ID, then the preset's. The defaults are the first preset's
  // values. Some cases fill the struct by position, so a field added or moved here has to be
  // followed there.
  int16_t enhancement = 2;                // 250 / 218
  int16_t detail = 1;                     // 277 / 221
  int16_t printArea = 0;                  // 442 / 443
  int16_t protect = 1;                    // 251 / 219
  int16_t quality = 0;                    // 255 / 242
  int16_t option = 0;                     // 293 / 220
  int16_t textMode = 0;                   // 585 / 589
  int16_t extended[3] = {1, 1060, 450};   // 582-584 / 586-588
  int16_t resolution[3] = {600, 600, 2};  // 249: 323-325 / 222: 223-225
};

// "Best quality" and "faster printing" as the tests' model defines them.
Quality Best() { return Quality{}; }
// Differs from the first preset in three values only: enhancement, detail and the bits per pixel.
// A case that wants to match neither preset has to mix these.
Quality Faster() {
  Quality faster;
  faster.enhancement = 0;
  faster.detail = 0;
  faster.resolution[2] = 1;
  return faster;
}

// Writes the values under the preset IDs, the resolution as a nested composite 222. Objects in
// `more` become further children; the second preset gets its label and note this way. The caller
// takes over the result.
GAttributeComposite* Preset(int32_t id, const Quality& q, std::vector<GObjectBase*> more = {}) {
  std::vector<GObjectBase*> values{
      Value(218, q.enhancement),
      Value(221, q.detail),
      Value(443, q.printArea),
      Value(219, q.protect),
      Value(242, q.quality),
      Value(220, q.option),
      Value(586, q.extended[0]),
      Value(587, q.extended[1]),
      Value(588, q.extended[2]),
      Value(589, q.textMode),
      Composite(222, {Value(223, q.resolution[0]), Value(224, q.resolution[1]),
                      Value(225, q.resolution[2])})};
  values.insert(values.end(), more.begin(), more.end());
  return Composite(id, std::move(values));
}

// The same values under the job's IDs. Both functions must pair the fields alike, or a job built
// from a preset's values would no longer equal that preset.
std::vector<GObjectBase*> JobQuality(const Quality& q) {
  return {Value(250, q.enhancement),
          Value(277, q.detail),
          Value(442, q.printArea),
          Value(251, q.protect),
          Value(255, q.quality),
          Value(293, q.option),
          Value(582, q.extended[0]),
          Value(583, q.extended[1]),
          Value(584, q.extended[2]),
          Value(585, q.textMode),
          Composite(249, {Value(323, q.resolution[0]), Value(324, q.resolution[1]),
                          Value(325, q.resolution[2])})};
}

// The order of the triples is the order of the list's entries, so a test's entry number is the
// position in the argument.
GAttributeComposite* Resolutions(std::vector<std::array<int16_t, 3>> offered) {
  std::vector<GObjectBase*> children;
  for (const auto& [x, y, bits] : offered)
    children.push_back(Composite(0, {Value(323, x), Value(324, y), Value(325, bits)}));
  return Composite(206, std::move(children));
}

class GQualityPresetTest : public ModulePageTest {
 protected:
  // Replaces the configuration's attributes of the same IDs.
  void Configure(std::vector<GObjectBase*> objects) {
    // The driver lives through all cases of a test, so an attribute of the same ID is removed and
    // freed before the new one is added. Deleting null covers the first time.
    for (GObjectBase* object : objects) {
      delete driver_.Configuration().RemoveChildById(object->GetId());
      driver_.Configure(object);
    }
  }
  // The model's two presets, with `extended` as configuration 593.
  void ConfigurePresets(const Quality& first, const Quality& second, int16_t extended = 0) {
    // 550 and 551 are given to the second preset alone: the string IDs of its button label, 11905,
    // and of its note, 11906.
    Configure({Preset(326, first), Preset(327, second, {Value(550, 11905), Value(551, 11906)}),
               Value(593, extended)});
  }
  void UseQuality(const Quality& q, std::vector<GObjectBase*> more = {}) {
    std::vector<GObjectBase*> children = JobQuality(q);
    children.insert(children.end(), more.begin(), more.end());
    // The page closes first because its controls hold adapters that point to the document dropped
    // on the next line. The new settings then start a new document.
    Close();
    document_.reset();
    UseSettings(std::move(children));
  }
  // Without an argument the button gets the working details dialog. The radio buttons and the
  // details button have separate adapters, so what the dialog changes reaches the radio buttons
  // through the document.
  HWND OpenPresets(GSettingsDialog* details = nullptr) {
    const GItemHelp presets[] = {{kFirst, 310}, {kSecond, 315}, {kCustom, 312}, {0, 0}};
    const GItemHelp button[] = {{kDetails, 321}, {0, 0}};
    if (details == nullptr) details = DetailsDialog();
    return Open(
        kFinishingPage,
        {new GQualityPresetControl(new GQualityPresetAdapter(&Document()), presets),
         new GQualityDetailsButton(new GQualityPresetAdapter(&Document()), details, button)});
  }
  GSettingsDialog* DetailsDialog() {
    auto* dialog = new GSettingsDialog(kDetailsDialog, &Document(), 1, 332);
    const GItemHelp items[] = {{9008, 326}, {kResolutionList, 326}, {0, 0}};
    dialog->AddControl(new GResolutionListControl(new GResolutionAdapter(&Document()), items));
    return dialog;
  }
  // Opens the template of the details as an ordinary page, so the list can be tested without
  // running a modal dialog.
  HWND OpenResolutions() {
    Close();
    const GItemHelp items[] = {{9008, 326}, {kResolutionList, 326}, {0, 0}};
    return Open(kDetailsDialog,
                {new GResolutionListControl(new GResolutionAdapter(&Document()), items)});
  }
  // Gives 0, 1 or 2, or -1 when no button is checked. It looks at all three instead of stopping at
  // the first, so that two checked buttons make the test fail.
  int CheckedPreset() {
    int checked = -1;
    for (int item : {kFirst, kSecond, kCustom})
      if (IsDlgButtonChecked(Window(), item) == BST_CHECKED) {
        EXPECT_EQ(checked, -1) << "one button checked";
        checked = item - kFirst;
      }
    return checked;
  }
  int ResolutionValue(int32_t id) { return ValueIn(Settings()->FindById(249), id); }
  int CustomValue(int32_t id) { return ValueIn(Settings()->FindById(328), id); }
};

// --- The resolution list ------------------------------------------------------

TEST_F(GQualityPresetTest, TheResolutionListShowsTheJobsChoiceAmongTheOffered) {
  const std::u16string smoothed = ResourceString(12120), high = ResourceString(12121),
                       plain = ResourceString(12122);
  struct Case {
    const char* edge;
    std::vector<GObjectBase*> resolution;  // the job's 249
    bool offered;                          // the configuration has 206
    std::u16string selected;
  };
  auto triple = [](int16_t x, int16_t y, int16_t bits) {
    return std::vector<GObjectBase*>{
        Composite(249, {Value(323, x), Value(324, y), Value(325, bits)})};
  };
  // The first case stores 2 bits while the printer offers 1200 dpi with 1, so at 1200 the bits do
  // not decide. At 600 they do: 2 is the smoothed choice, while 1 and 3 are the plain one.
  const Case cases[] = {
      {"1200 x 1200 x 2 is the 1200 dpi choice", triple(1200, 1200, 2), true, high},
      {"600 x 600 x 2", triple(600, 600, 2), true, smoothed},
      {"600 x 600 x 3 counts as plain 600 dpi", triple(600, 600, 3), true, plain},
      {"a missing 323 counts as plain 600 dpi",
       {Composite(249, {Value(324, 600), Value(325, 2)})},
       true,
       plain},
      {"300 dpi the printer does not offer: no selection", triple(300, 300, 1), true, u""},
      {"no list 206: an empty list", triple(600, 600, 1), false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    // Removed in every pass, so that the last case really runs without the list the earlier ones
    // added.
    delete driver_.Configuration().RemoveChildById(206);
    if (c.offered) Configure({Resolutions({{600, 600, 2}, {1200, 1200, 1}, {600, 600, 1}})});
    UseSettings(c.resolution);
    ASSERT_NE(OpenResolutions(), nullptr);
    const ListState list = ListOf(Window(), kResolutionList);
    EXPECT_EQ(list.texts, c.offered ? (std::vector<std::u16string>{smoothed, high, plain})
                                    : std::vector<std::u16string>{});
    EXPECT_EQ(list.selection >= 0 ? list.texts[list.selection] : u"", c.selected);
  }
}

TEST_F(GQualityPresetTest, ChoosingAResolutionWritesItsTripleAnd1200TurnsEnhancementOff) {
  Configure({Resolutions({{600, 600, 2}, {1200, 1200, 1}, {600, 600, 1}, {300, 300, 1}})});
  Quality q = Best();
  q.resolution[2] = 2;
  q.enhancement = 3;
  UseQuality(q);
  ASSERT_NE(OpenResolutions(), nullptr);
  struct Step {
    int entry;
    int x, y, bits, enhancement;
  };
  // Enhancement starts at 3 and survives the plain 600 entry. The 1200 entry sets it to 0, and the
  // later entries leave it there: going back to a lower resolution does not restore the 3.
  for (const Step& s : {Step{2, 600, 600, 1, 3}, Step{1, 1200, 1200, 1, 0}, Step{3, 300, 300, 1, 0},
                        Step{0, 600, 600, 2, 0}}) {
    SCOPED_TRACE(s.entry);
    ASSERT_TRUE(UiSelect(Item(kResolutionList), s.entry));
    EXPECT_EQ(ResolutionValue(323), s.x);
    EXPECT_EQ(ResolutionValue(324), s.y);
    EXPECT_EQ(ResolutionValue(325), s.bits);
    EXPECT_EQ(SettingValue(250), s.enhancement);
  }

  GResolutionAdapter adapter(&Document());
  // The adapter is called directly with -1, the number of an empty selection; it falls back to 600
  // x 600 x 1.
  adapter.SetChoice(-1);
  EXPECT_EQ(adapter.GetCurrentChoice(), GResolutionAdapter::kPlain600) << "nothing selected";
  EXPECT_EQ(ResolutionValue(325), 1);
}

// --- Which preset the job's settings equal ---------------------------------

TEST_F(GQualityPresetTest, TheCheckedPresetIsTheOneTheSettingsEqual) {
  struct Case {
    const char* edge;
    Quality job;
    bool samePresets;  // 327 equals 326
    int16_t extended;  // configuration 593
    int checked;
  };
  // Takes the first preset and changes one value, so a case that no longer matches can blame that
  // value alone.
  auto with = [](auto change) {
    Quality q = Best();
    change(q);
    return q;
  };
  // Enhancement is compared as on or off: 1, 2 and 3 all match the preset's 2, and 0 does not. The
  // -1 in 442 fits either preset value. 582 to 584 are compared only while configuration 593 is 1.
  const Case cases[] = {
      {"the first preset", Best(), false, 0, 0},
      {"the second preset", Faster(), false, 0, 1},
      {"equal to both presets: the first", Best(), true, 0, 0},
      {"enhancement 1 matches a preset's 2", with([](Quality& q) { q.enhancement = 1; }), false, 0,
       0},
      {"enhancement 3 matches too", with([](Quality& q) { q.enhancement = 3; }), false, 0, 0},
      {"enhancement off does not", with([](Quality& q) { q.enhancement = 0; }), false, 0, 2},
      {"442 = -1 matches any 443", with([](Quality& q) { q.printArea = -1; }), false, 0, 0},
      {"442 = 1 against 443 = 0", with([](Quality& q) { q.printArea = 1; }), false, 0, 2},
      {"593 = 0: 582 to 584 play no part", with([](Quality& q) { q.extended[1] = 900; }), false, 0,
       0},
      {"593 = 1: they count", with([](Quality& q) { q.extended[1] = 900; }), false, 1, 2},
      {"another resolution", with([](Quality& q) { q.resolution[0] = 1200; }), false, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    ConfigurePresets(Best(), c.samePresets ? Best() : Faster(), c.extended);
    UseQuality(c.job);
    ASSERT_NE(OpenPresets(), nullptr);
    EXPECT_EQ(CheckedPreset(), c.checked);
    // A new adapter must give the same answer as the radio buttons, so an error in showing the
    // preset can be told from one in comparing it.
    EXPECT_EQ(GQualityPresetAdapter(&Document()).GetCurrentPreset(), c.checked);
  }
}

TEST_F(GQualityPresetTest, APresetButtonWritesThePresetsValues) {
  Quality custom = Faster();
  custom.quality = 3;
  custom.option = 1;
  custom.resolution[0] = custom.resolution[1] = 1200;
  struct Case {
    const char* edge;
    int button;
    bool secondPreset;  // the model has 327
    bool customPreset;  // the job has 328
    Quality written;
  };
  // A preset that is not there is written as zeros, the resolution included, and not skipped. The
  // 1060 stays in each case because 593 is 0.
  const Case cases[] = {
      {"the second preset", kSecond, true, false, Faster()},
      {"the first preset", kFirst, true, false, Best()},
      {"the custom preset copies 328", kCustom, true, true, custom},
      {"a custom preset never stored writes zeros", kCustom, true, false,
       Quality{0, 0, 0, 0, 0, 0, 0, {1, 1060, 450}, {0, 0, 0}}},
      {"a model without 327 writes zeros", kSecond, false, false,
       Quality{0, 0, 0, 0, 0, 0, 0, {1, 1060, 450}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    ConfigurePresets(Best(), Faster());
    // Taken out after both presets were set up; the next pass puts it back through
    // ConfigurePresets.
    if (!c.secondPreset) delete driver_.Configuration().RemoveChildById(327);
    // Somewhere between: every value is written.
    Quality start = Best();
    // Detail 0 rules out the first preset and enhancement 1 the second, so the page opens on the
    // custom button.
    start.enhancement = 1;
    start.detail = 0;
    start.resolution[2] = 1;
    UseQuality(start, c.customPreset ? std::vector<GObjectBase*>{Preset(328, custom)}
                                     : std::vector<GObjectBase*>{});
    ASSERT_NE(OpenPresets(), nullptr);
    ASSERT_EQ(CheckedPreset(), 2);
    // In the custom cases this button is already checked, so the click has to write the values
    // even though the checked button does not change.
    ASSERT_TRUE(UiClick(Item(c.button)));
    const Quality& w = c.written;
    EXPECT_EQ(SettingValue(250), w.enhancement);
    EXPECT_EQ(SettingValue(277), w.detail);
    EXPECT_EQ(SettingValue(442), w.printArea);
    EXPECT_EQ(SettingValue(251), w.protect);
    EXPECT_EQ(SettingValue(255), w.quality);
    EXPECT_EQ(SettingValue(293), w.option);
    EXPECT_EQ(SettingValue(585), w.textMode);
    EXPECT_EQ(SettingValue(583), 1060) << "593 = 0: 582 to 584 are not written";
    EXPECT_EQ(ResolutionValue(323), w.resolution[0]);
    EXPECT_EQ(ResolutionValue(324), w.resolution[1]);
    EXPECT_EQ(ResolutionValue(325), w.resolution[2]);
  }
}

// --- The details sub-dialog ---------------------------------------------------

TEST_F(GQualityPresetTest, OkInTheDetailsStoresTheCustomPresetOnlyWhenNoPresetMatches) {
  struct Case {
    const char* edge;
    int entry;  // the resolution chosen in the details (-1: none)
    int end;
    int checked;
    int customResolution;  // 328's 223 afterwards (-1: no 328)
  };
  // Offered: 600 x 600 x 2 (the first preset's), 1200, 600 x 600 x 1.
  const Case cases[] = {
      {"OK on the first preset's settings leaves 328 alone", -1, IDOK, 0, -1},
      {"OK on the second preset's resolution leaves 328 alone", 2, IDOK, 1, -1},
      {"OK on 1200 dpi stores the custom preset", 1, IDOK, 2, 1200},
      {"Cancel puts the settings back", 1, IDCANCEL, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Configure({Resolutions({{600, 600, 2}, {1200, 1200, 1}, {600, 600, 1}})});
    ConfigurePresets(Best(), Faster());
    Quality start = Best();
    if (c.entry == 2) {  // the second preset at 2 bits per pixel
      start = Faster();
      start.resolution[2] = 2;
    }
    UseQuality(start);
    ASSERT_NE(OpenPresets(), nullptr);
    // The driver works the dialog from inside the click on the details button further down, so it
    // has to be in place before that click.
    UiSetModalDriver([&](HWND dialog) {
      if (c.entry >= 0) {
        EXPECT_TRUE(UiSelect(GetDlgItem(dialog, kResolutionList), c.entry));
      }
      UiClick(GetDlgItem(dialog, c.end));
    });
    ASSERT_TRUE(UiClick(Item(kDetails)));
    // The driver refers to this pass's case, so it is dropped before the case goes out of use.
    UiSetModalDriver(nullptr);
    EXPECT_EQ(CheckedPreset(), c.checked);
    if (c.end == IDCANCEL) {
      EXPECT_EQ(ResolutionValue(323), 600);
    }
    // Checks both ways: 328 must exist after the custom case and must not appear after the others,
    // Cancel included.
    EXPECT_EQ(Settings()->FindById(328) != nullptr, c.customResolution >= 0);
    if (c.customResolution < 0) continue;
    // The values the custom preset should hold: the first preset with the resolution changed and,
    // as a result of choosing 1200, enhancement at 0.
    const Quality now = [&] {
      Quality q = Best();
      q.enhancement = 0;  // 1200 dpi turned it off
      q.resolution[0] = q.resolution[1] = 1200;
      q.resolution[2] = 1;
      return q;
    }();
    EXPECT_EQ(CustomValue(218), now.enhancement);
    EXPECT_EQ(CustomValue(221), now.detail);
    EXPECT_EQ(CustomValue(219), now.protect);
    EXPECT_EQ(CustomValue(589), now.textMode);
    EXPECT_EQ(CustomValue(586), -1) << "593 = 0: 582 to 584 are not kept";
    EXPECT_EQ(ValueIn(Settings()->FindById(328)->FindById(222), 223), c.customResolution);
    EXPECT_EQ(ValueIn(Settings()->FindById(328)->FindById(222), 225), 1);
    // The custom button now brings the same settings back.
    ASSERT_TRUE(UiClick(Item(kFirst)));
    // The first preset is chosen in between so that the job really leaves 1200 dpi; the values
    // found afterwards can then only come from 328.
    ASSERT_TRUE(UiClick(Item(kCustom)));
    EXPECT_EQ(ResolutionValue(323), 1200);
    EXPECT_EQ(SettingValue(250), 0);
    EXPECT_EQ(CheckedPreset(), 2);
  }
}

TEST_F(GQualityPresetTest, TheSecondPresetsLabelAndTheCustomLock) {
  ConfigurePresets(Best(), Faster());
  UseQuality(Best());
  // Set before the page opens, so the custom button has to come up greyed without a separate
  // update; the change back to 0 is followed by UpdateControls.
  SetStatus(UiStateId::kCustomPresetLock, 1);
  ASSERT_NE(OpenPresets(), nullptr);
  UiWindowInfo info;
  ASSERT_TRUE(UiGetWindowInfo(Item(kSecond), &info));
  EXPECT_EQ(info.text, ResourceString(11905));
  EXPECT_FALSE(Enabled(kCustom));
  EXPECT_TRUE(Enabled(kFirst));
  GQualityPresetAdapter adapter(&Document());
  // The name counts from zero: preset one is the second preset, 327, and its note is the string ID
  // in 551.
  EXPECT_EQ(adapter.GetPresetOneNoteId(), 11906);
  SetStatus(UiStateId::kCustomPresetLock, 0);
  Page()->UpdateControls(1);
  EXPECT_TRUE(Enabled(kCustom));
}

TEST_F(GQualityPresetTest, TheDetailsNoteNamesThePresetTheSettingsMatch) {
  Quality custom = Best();
  // Detail 0 differs from the first preset and enhancement 2 from the second, so one changed value
  // is enough to match neither.
  custom.detail = 0;
  const struct {
    const char* edge;
    Quality quality;
    uint16_t note;
  } cases[] = {
      {"the first preset", Best(), GQualityPresetNoteControl::kFirstPresetNote},
      {"the second preset: the model's own note", Faster(), 11906},
      {"settings of one's own", custom, GQualityPresetNoteControl::kCustomNote},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    ConfigurePresets(Best(), Faster());
    UseQuality(c.quality);
    const GItemHelp note[] = {{9002, kNoHelp}, {0, 0}};
    ASSERT_NE(Open(kDetailsDialog,
                   {new GQualityPresetNoteControl(new GQualityPresetAdapter(&Document()), note)}),
              nullptr);
    UiWindowInfo info;
    ASSERT_TRUE(UiGetWindowInfo(Item(9002), &info));
    EXPECT_EQ(info.text, ResourceString(c.note));
    // Without this check the comparison above would also pass if the string were missing and both
    // texts were empty.
    EXPECT_FALSE(info.text.empty());
  }
}

}  // namespace
