// The layout and print-quality rules, registered and run as a sheet runs
// them: which reason each rule gives for each combination, what booklet
// printing gives up when it is greyed, the quality option's custom copy, the
// resolution that greys resolution enhancement, the quality check boxes of
// the details dialog, and the pages-per-sheet items of the finishing page
// moving below the finishing option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "tests/uiext/UIExtRuleSupport.h"
#include "uiext/controls/GConflictIndicator.h"
#include "uiext/finishing/GLayoutRules.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/quality/GQualityCheckBoxes.h"

namespace {

using namespace uiext_test;

// The capability the quality option needs, in the configuration's capability
// sets.
GObjectBase* Capability() {
  // Builds a new set on each call, so every sheet or driver that takes one gets its own objects.
  auto* sets = new GConfiguration(AttributeId::kCapabilitySets);
  sets->AddChild(new GCapabilities(135, 1, 0));
  return sets;
}

// One page per sheet at 100 %, two-sided on Letter with the duplex unit, no
// booklet, no quality option, no other paper size; `job` overrides.
Values Layout(const Values& job) {
  // The base against which no rule has an objection: each case names just the settings that
  // differ, and all five verdicts are free without any.
  Values values{{308, 1}, {253, 1}, {269, 100}, {266, 1}, {279, 0}, {270, 0}, {293, 0},
                {255, 0}, {260, 1}, {272, 1},   {278, 0}, {612, 0}, {248, 1}, {288, 0}};
  // An id already in the base is replaced, another one is added. {{269, 90}} changes the scaling,
  // while {{11, 0}} brings in a setting the base lacks.
  for (const auto& [id, value] : job) values[id] = value;
  return values;
}

// Each rule's verdict as "lock/message".
struct Verdicts {
  // The tables fill this by position, so the order of the fields is part of every expected row.
  std::string pagesPerSheet, scaling, qualityOption, paperSubstitution, booklet;
};

// The lock is 0 for free, 1 for greyed and 2 for hidden; the message is the string id of the
// reason, or 0. "1/5108" is greyed because of the scaling, "2/0" hidden without a reason.
std::string Verdict(GRuleSheet& sheet, int32_t lock, int32_t message) {
  return std::to_string(sheet.Status(lock)) + "/" + std::to_string(sheet.Status(message));
}

// Must list the pairs in the order of the fields in Verdicts, as nothing but the position ties
// them together.
Verdicts VerdictsOf(GRuleSheet& sheet) {
  return {Verdict(sheet, UiStateId::kPagesPerSheetLock, UiStateId::kPagesPerSheetMessage),
          Verdict(sheet, UiStateId::kScalingLock, UiStateId::kScalingMessage),
          Verdict(sheet, UiStateId::kQualityOptionLock, UiStateId::kQualityOptionMessage),
          Verdict(sheet, UiStateId::kPaperSubstitutionLock, UiStateId::kPaperSubstitutionMessage),
          Verdict(sheet, UiStateId::kBookletLock, UiStateId::kBookletMessage)};
}

// Compares field by field so that a failure says which rule went wrong.
void ExpectVerdicts(GRuleSheet& sheet, const Verdicts& expected) {
  const Verdicts got = VerdictsOf(sheet);
  EXPECT_EQ(got.pagesPerSheet, expected.pagesPerSheet) << "pages per sheet";
  EXPECT_EQ(got.scaling, expected.scaling) << "scaling";
  EXPECT_EQ(got.qualityOption, expected.qualityOption) << "quality option";
  EXPECT_EQ(got.paperSubstitution, expected.paperSubstitution) << "paper substitution";
  EXPECT_EQ(got.booklet, expected.booklet) << "booklet";
}

TEST(GLayoutRules, EachRuleGivesTheFirstReasonThatApplies) {
  struct Case {
    const char* edge;
    Values job;
    Names names;
    bool capability;
    Verdicts verdicts;
  };
  const std::string free = "0/0";
  // The reasons are 5108 for scaling, 5109 for pages per sheet, 5110 for the quality option, 5135
  // for another paper size and 5115 for a booklet. In these rows a setting does not count against
  // its own rule: 90 % leaves scaling free. The rules rank reasons differently. With 90 % and two
  // pages, the quality option and the booklet name the scaling, while paper substitution names the
  // pages. With the capability, the option itself excludes nothing, and setting 255 at 3 greys it
  // with 5153 even at 90 %.
  const Case cases[] = {
      {"nothing excludes anything", {}, {}, false, {free, free, free, free, free}},
      {"scaled to 90 %", {{269, 90}}, {}, false, {"1/5108", free, "1/5108", "1/5108", "1/5108"}},
      {"four pages per sheet",
       {{266, 4}},
       {},
       false,
       {free, "1/5109", "1/5109", "1/5109", "1/5109"}},
      {"the quality option without the capability",
       {{293, 1}},
       {},
       false,
       {"1/5110", "1/5110", free, "1/5110", "1/5110"}},
      {"the quality option with the capability",
       {{293, 1}},
       {},
       true,
       {free, free, free, free, free}},
      {"the capability: only quality setting 3 excludes the option",
       {{255, 3}, {269, 90}},
       {},
       true,
       {"1/5108", free, "1/5153", "1/5108", "1/5108"}},
      {"quality setting 3 without the capability",
       {{255, 3}},
       {},
       false,
       {free, free, free, free, free}},
      {"another paper size", {{270, 1}}, {}, false, {"1/5135", "1/5135", "1/5135", free, "1/5135"}},
      {"booklet printing", {{279, 1}}, {}, false, {"1/5115", "1/5115", "1/5115", "1/5115", free}},
      {"scaling before pages per sheet",
       {{269, 90}, {266, 2}},
       {},
       false,
       {"1/5108", "1/5109", "1/5108", "1/5109", "1/5108"}},
      {"pages per sheet before another paper size (quality)",
       {{266, 2}, {270, 1}},
       {},
       false,
       {"1/5135", "1/5109", "1/5109", "1/5109", "1/5109"}},
      {"booklet: one-sided greys it without an explanation",
       {{253, 0}, {269, 90}},
       {},
       false,
       {"1/5108", free, "1/5108", "1/5108", "1/11902"}},
      {"booklet: stapling without the mailbox",
       {{278, 1}},
       {{316, "AX205"}},
       false,
       {free, free, free, free, "1/5117"}},
      {"booklet: stapling on the mailbox",
       {{278, 1}},
       {{316, "MBX-12"}},
       false,
       {free, free, free, free, free}},
      {"booklet: fold stitching",
       {{612, 1}},
       {{316, "AX207"}},
       false,
       {free, free, free, free, "1/5406"}},
      {"booklet: A4 and Legal", {{260, 23}}, {}, false, {free, free, free, free, free}},
      {"booklet: a paper two-sided printing suits but a booklet not",
       {{260, 17}},
       {},
       false,
       {free, free, free, free, "1/5116"}},
      {"booklet: hidden without the duplex unit",
       {{308, 0}, {260, 17}},
       {},
       false,
       {free, free, free, free, "2/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Filled only for the rows with the capability; an empty list is a printer without it.
    std::vector<GObjectBase*> configuration;
    if (c.capability) configuration.push_back(Capability());
    // Building the sheet already runs the rules, so the verdicts can be read at once without a
    // change.
    GRuleSheet sheet(Layout(c.job), c.names, configuration);
    ExpectVerdicts(sheet, c.verdicts);
  }
}

TEST(GLayoutRules, AJobWithoutScalingReadsZero) {
  // Setting 11 plays no part in the layout. It is there so that the test can change something
  // later without touching a setting the rules look at.
  Values job = Layout({{11, 0}});
  // Without 269 the scaling reads 0, which is not 100, so pages per sheet is greyed with the
  // scaling reason.
  job.erase(269);
  GRuleSheet sheet(job, {}, {});
  EXPECT_EQ(Verdict(sheet, UiStateId::kPagesPerSheetLock, UiStateId::kPagesPerSheetMessage),
            "1/5108");
  // The argument orders differ: AddValue takes the value and then the id, SetValue the id and then
  // the value. So this writes 100 to 269 and 1 to 11.
  sheet.Act([](GSettingsAccess settings) {
    settings.AddValue(100, 269);
    settings.SetValue(11, 1);  // any change runs the rules
  });
  EXPECT_EQ(Verdict(sheet, UiStateId::kPagesPerSheetLock, UiStateId::kPagesPerSheetMessage), "0/0")
      << "once 269 is written";
}

TEST(GLayoutRules, AVerdictClearsWithItsCause) {
  GRuleSheet sheet(Layout({{266, 4}}), {}, {});
  ASSERT_EQ(Verdict(sheet, UiStateId::kScalingLock, UiStateId::kScalingMessage), "1/5109");
  // The rules run again on the change and must reset both lock and message. A message left behind
  // would show as "0/5109".
  sheet.Change(266, 1);
  ExpectVerdicts(sheet, {"0/0", "0/0", "0/0", "0/0", "0/0"});
}

TEST(GBookletRule, GreyingTheBookletSwitchesItOffAndKeepsTwoSidedPrinting) {
  GRuleSheet sheet(Layout({{279, 1}}), {}, {});
  ASSERT_EQ(Verdict(sheet, UiStateId::kBookletLock, UiStateId::kBookletMessage), "0/0");
  // The scaling greys the booklet. The rule then sets 279 to 0 and moves 253 from 1 to 2, the long
  // edge, so the job stays two-sided. The reason still names the scaling after the booklet is
  // gone.
  sheet.Change(269, 90);
  EXPECT_EQ(sheet.Job(279), 0);
  EXPECT_EQ(sheet.Job(253), 2);
  EXPECT_EQ(Verdict(sheet, UiStateId::kBookletLock, UiStateId::kBookletMessage), "1/5108");

  // The booklet is already on when the sheet is built, so the first run of the rules has to switch
  // it off. Hiding gives up the same settings as greying.
  GRuleSheet hidden(Layout({{279, 1}, {253, 1}, {308, 0}}), {}, {});
  EXPECT_EQ(hidden.Job(279), 0) << "hidden without the duplex unit";
  EXPECT_EQ(hidden.Job(253), 2);
  EXPECT_EQ(Verdict(hidden, UiStateId::kBookletLock, UiStateId::kBookletMessage), "2/0");

  // Greyed in the same way, but 279 was 0 from the start. The edge changes only together with a
  // booklet being switched off, so a short edge the user chose is kept.
  GRuleSheet off(Layout({{269, 90}, {253, 1}}), {}, {});
  EXPECT_EQ(off.Job(253), 1) << "no booklet to switch off: two-sided printing stays";
}

TEST(GBookletRule, KeepsTheMailboxBinFlag) {
  struct Case {
    const char* accessory;
    int16_t paper, bin, duplexUnit;
    int flag;  // 288 starts at 5
  };
  // A4 stays in the mailbox bin; Letter outside a booklet goes back to the
  // standard bin, and the flag follows it.
  const Case cases[] = {{"MBX-12", 23, 4, 1, 1},
                        {"MBX-12", 23, 1, 1, 0},
                        {"MBX-12", 1, 4, 1, 0},
                        {"AX205", 23, 4, 1, 0},
                        {"MBX-12", 23, 4, 0, 5}};
  // The flag becomes 1 only for A4 going to bin 4 on the mailbox with the duplex unit present.
  // Another bin, Letter or another accessory gives 0. The starting 5 is neither result, so the
  // last row, still at 5, shows that the rule wrote nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.accessory << " paper " << c.paper << " bin " << c.bin
                                    << " unit " << c.duplexUnit);
    // 260 and 272 get the same paper, so no row depends on the two differing.
    GRuleSheet sheet(
        Layout({{260, c.paper}, {272, c.paper}, {248, c.bin}, {308, c.duplexUnit}, {288, 5}}),
        {{316, c.accessory}}, {});
    EXPECT_EQ(sheet.Job(288), c.flag) << "left alone while the booklet is hidden";
  }
}

TEST(GQualityOptionRule, AGreyedOptionClearsTheCustomPresetsCopy) {
  struct Case {
    const char* edge;
    Values job;
    bool capability;
    int copy;
  };
  // With the capability, only setting 3 greys the option and clears the copy; 2 leaves it at 1.
  // Without it, the layout reasons count, so 90 % scaling clears it. The rows with 1 show that a
  // free option leaves the copy alone.
  const Case cases[] = {
      {"capability, quality setting 3", {{255, 3}}, true, 0},
      {"capability, another quality setting", {{255, 2}}, true, 1},
      {"no capability, scaled", {{269, 90}}, false, 0},
      {"no capability, nothing else", {}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    std::vector<GObjectBase*> configuration;
    if (c.capability) configuration.push_back(Capability());
    // The copy, 220, sits inside composite 328 and starts at 1, so a 0 afterwards was written by
    // the rule.
    GRuleSheet sheet(Layout(c.job), {}, configuration, {Composite(328, {Value(220, 1)})});
    EXPECT_EQ(ValueIn(sheet.Settings()->FindById(328), 220), c.copy);
  }
}

TEST(GHighResolutionRule, OnlyTwelveHundredByTwelveHundredGreysEnhancement) {
  struct Case {
    int16_t x, y;
    int lock;
  };
  // Both directions must be 1200. The two mixed rows, one each way round, would catch a test of
  // one direction alone.
  for (const Case& c :
       {Case{1200, 600, 0}, Case{600, 1200, 0}, Case{600, 600, 0}, Case{1200, 1200, 1}}) {
    SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
    GRuleSheet sheet(Layout({}), {}, {},
                     {Composite(249, {Value(323, c.x), Value(324, c.y), Value(325, 1)})});
    EXPECT_EQ(sheet.Status(UiStateId::kHighResolutionLock), c.lock);
  }
  // The same 1200 by 1200, but put directly in the job and not in composite 249. The rule must not
  // pick the values up from there.
  GRuleSheet flat(Layout({{323, 1200}, {324, 1200}}), {}, {});
  EXPECT_EQ(flat.Status(UiStateId::kHighResolutionLock), 0)
      << "only inside the resolution composite";
}

class GLayoutPageTest : public ModulePageTest {};

TEST_F(GLayoutPageTest, TheQualityOptionBoxIsGreyedWithItsReason) {
  // With the capability configured, setting 255 at 3 is what greys the option, so the reason
  // expected below is 5153.
  driver_.Configure(Capability());
  UseSettings({Value(293, 1), Value(255, 3), Value(277, 0), Composite(328, {Value(220, 1)})});
  // The rules are registered and run before the page opens, so the box and the indicator find the
  // lock in place when they are first shown.
  RegisterConstraintRules(&Document());
  Document().RunRules(1);
  const GItemHelp quality[] = {{3021, 313}, {0, 0}};
  const GItemHelp indicator[] = {{3023, kNoHelp}, {0, 0}};
  const GItemHelp detail[] = {{9016, 331}, {0, 0}};
  // The pointer is kept because the test calls Store on this control directly further down.
  auto* detailBox = new GDetailCheckBoxControl(new GDetailCheckBoxAdapter(&Document()), detail);
  ASSERT_NE(
      Open(9000, {new GQualityCheckBoxControl(new GQualityCheckBoxAdapter(&Document()), quality),
                  new GConflictIndicatorControl(
                      new GConflictIndicatorAdapter(&Document(), 0x4000004C, 0x4000004D), indicator,
                      kGroupIndicator),
                  detailBox}),
      nullptr);
  EXPECT_FALSE(Enabled(3021));
  // Greying the box does not uncheck it: setting 293 is still 1, and the box goes on showing it.
  EXPECT_EQ(IsDlgButtonChecked(Window(), 3021), static_cast<UINT>(BST_CHECKED));
  EXPECT_TRUE(Visible(3023));
  // Clicking the indicator tells the user the reason: exactly one box, with the text of the
  // message the rule gave.
  ASSERT_TRUE(UiClick(Item(3023)));
  const std::vector<UiMessageBox> boxes = UiMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, ResourceString(5153));

  EXPECT_TRUE(Enabled(9016)) << "277 is never locked";
  ASSERT_TRUE(UiClick(Item(9016)));
  EXPECT_EQ(SettingValue(277), 1);
  // The third state is set on the button directly and 277 is put back to 0, so the 1 found after
  // Store can only come from that call.
  CheckDlgButton(Window(), 9016, BST_INDETERMINATE);
  SetSetting(277, 0);
  detailBox->Store();
  EXPECT_EQ(SettingValue(277), 1) << "any state but cleared stores 1";
}

TEST_F(GLayoutPageTest, PagesPerSheetItemsFollowTheFinishingOption) {
  struct Case {
    const char* edge;
    int16_t finishing, fold;
    int spacing;
  };
  const Case cases[] = {{"no finishing accessory", 0, 0, 12},
                        {"a finishing accessory", 1, 0, 18},
                        {"the fold-stitching accessory", 0, 1, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Every case gets a new page and a new document, because the rule belongs to one and moves the
    // items of the other. A page kept from the case before would start with its items already
    // moved.
    Close();
    document_.reset();
    UseSettings({Value(311, c.finishing), Value(613, c.fold), Value(269, 100), Value(266, 1)});
    ASSERT_NE(Open(3000, {}), nullptr);
    // The rule is given the page, so the page has to be open first. The items move when the rules
    // run, not when the rule is added.
    Document().AddRule(new GPagesPerSheetRule(&Document(), Page()));
    Document().RunRules(1);
    const auto top = [&](int item) {
      UiWindowInfo info;
      EXPECT_TRUE(UiGetWindowInfo(Item(item), &info)) << item;
      return static_cast<int>(info.rect.top);
    };
    // The distances build on this 112. With a spacing of 12, 3015 is at 124, 3019 at 140, 3040 at
    // 152 and 3041 at 162; with 18 each of them lies 6 lower. Either accessory setting alone gives
    // the 18.
    EXPECT_EQ(top(3027), 112) << "the finishing option stays";
    EXPECT_EQ(top(3015) - top(3027), c.spacing);
    EXPECT_EQ(top(3016), top(3015));
    EXPECT_EQ(top(3018), top(3015));
    // 3017 sits one unit lower than the items beside it, and the move has to keep that offset.
    EXPECT_EQ(top(3017), top(3015) + 1);
    EXPECT_EQ(top(3019), top(3015) + 16);
    EXPECT_EQ(top(3040), top(3019) + 12);
    EXPECT_EQ(top(3041), top(3040) + 10);
    UiWindowInfo field;
    ASSERT_TRUE(UiGetWindowInfo(Item(3015), &field));
    EXPECT_EQ(field.rect.left, 12) << "left edge and size kept";
    // Checks the width and height as differences, so they hold for either spacing: the field moves
    // without being resized.
    EXPECT_EQ(field.rect.right - field.rect.left, 24);
    EXPECT_EQ(field.rect.bottom - field.rect.top, 12);
  }
}

}  // namespace
