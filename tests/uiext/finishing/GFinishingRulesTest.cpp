// The finishing rules of the output accessories, run as a sheet runs them:
// what no accessory hides and resets, the mailbox's stacker line, the AX205's
// orientation test and long-edge limit, the papers it takes, the questions
// before a choice is undone and what Cancel keeps, and AX207's option.
#include <gtest/gtest.h>

#include "device/GAttributeIds.h"
#include "tests/uiext/UIExtAccessorySupport.h"
#include "uiext/controls/GConflictIndicator.h"
#include "uiext/controls/GGenericControls.h"
#include "uiext/controls/GSettingCheckBox.h"
#include "uiext/finishing/GFinishingRules.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

using namespace uiext_test;

// A lock of 0 leaves the controls free, 1 shows them greyed and 2 hides them. A message is the id
// of the text that explains the state, with 0 for none.
constexpr int32_t kLock = UiStateId::kFinishingLock, kMessage = UiStateId::kFinishingMessage;
constexpr int32_t kTurnMessage = UiStateId::kFinishingOrientationMessage;
// AX207's option has a lock and a message of its own, because the two rules judge independently:
// with AX207 installed kLock is 2 while kAltLock can be 0.
constexpr int32_t kAltLock = UiStateId::kAlternateFinishingLock;
constexpr int32_t kAltMessage = UiStateId::kAlternateFinishingMessage;
// The stacker line, as the printer expects it.
const std::string kOutBinProcess = "@PJL SET OUTBINPROCESS =0 \r\n";

class GFinishingRuleTest : public AccessoryRulesTest {};

TEST_F(GFinishingRuleTest, WithoutAnAccessoryTheControlsHideAndTheOptionsReset) {
  // Each of the six settings starts at a value other than its reset value, so an untouched one
  // would show. The bin, for example, goes from 3 to 1 and the position from 1 to 7.
  Start(AccessoryJob({{278, 1}, {612, 1}, {248, 3}, {311, 1}, {613, 1}, {289, 1}}, {}));
  const GItemHelp option[] = {{3027, 305}, {0, 0}};
  const GItemHelp alternate[] = {{3042, 343}, {0, 0}};
  const GItemHelp indicator[] = {{3028, kNoHelp}, {0, 0}};
  ASSERT_NE(Open(3000, {new GCheckBoxControl(new GFinishingOptionAdapter(&Document()), option),
                        new GCheckBoxControl(new GAlternateFinishingOptionAdapter(&Document()),
                                             alternate),
                        new GConflictIndicatorControl(
                            new GConflictIndicatorAdapter(&Document(), kLock, kMessage), indicator,
                            kGroupIndicator)}),
            nullptr);
  EXPECT_FALSE(Visible(3027));
  EXPECT_FALSE(Visible(3042));
  EXPECT_FALSE(Visible(3028));
  EXPECT_EQ(Status(kLock), 2);
  EXPECT_EQ(Status(kAltLock), 2);
  for (const auto& [id, value] : Values{{278, 0}, {612, 0}, {248, 1}, {311, 0}, {613, 0}, {289, 7}})
    EXPECT_EQ(SettingValue(id), value) << id;
  // The options are reset without a question, although finishing was on in the job.
  EXPECT_TRUE(UiMessageBoxes().empty());
}

TEST_F(GFinishingRuleTest, TheMailboxSendsTheStackerLineWhileFinishing) {
  // A4: Letter outside a booklet goes to the standard bin with the mailbox.
  Start(AccessoryJob({{260, 23}, {272, 23}}, {{316, "MBX-12"}}));
  // The rules run once over the settings as they came in, so that what follows is the effect of
  // the single change alone.
  RunAll();
  EXPECT_EQ(SettingValue(311), 1);
  Change(278, 1);
  // Setting 240 holds the line exactly while 278 is on. It is checked after each way of switching,
  // by the option itself and by the bin, so neither can leave it behind.
  EXPECT_EQ(StringSetting(240), kOutBinProcess);
  EXPECT_EQ(SettingValue(248), 4) << "the mailbox's own bin";
  EXPECT_EQ(Status(kLock), 0);
  EXPECT_EQ(Status(kMessage), 0) << "no note for the mailbox";
  Change(278, 0);
  EXPECT_EQ(StringSetting(240), "");
  // The link works both ways. Bin 3 is the choice made, but the rule turns finishing on and moves
  // the bin to the mailbox's 4; choosing bin 1 turns finishing off again.
  Change(248, 3);
  EXPECT_EQ(SettingValue(278), 1) << "choosing the accessory bin turns finishing on";
  EXPECT_EQ(SettingValue(248), 4);
  EXPECT_EQ(StringSetting(240), kOutBinProcess);
  Change(248, 1);
  EXPECT_EQ(SettingValue(278), 0) << "another bin turns it off";
  EXPECT_EQ(StringSetting(240), "");
}

TEST_F(GFinishingRuleTest, StaplingKeepsTheAccessoryBinUnderEveryRule) {
  // Both accessories finish into bin 3. They differ in the note and in the position: AX201 has
  // none and shows 7, AX205 has 1.
  for (const char* model : {"AX201", "AX205"}) {
    SCOPED_TRACE(model);
    Start(AccessoryJob({}, {{316, model}}));
    RunAll();
    Change(278, 1);
    EXPECT_EQ(SettingValue(278), 1) << "the AX207 rule leaves the other accessories' bin alone";
    EXPECT_EQ(SettingValue(248), 3);
    EXPECT_EQ(Status(kLock), 0);
    EXPECT_EQ(Status(kMessage), model == std::string("AX201") ? 5302 : 5303);
    EXPECT_EQ(SettingValue(289), model == std::string("AX201") ? 7 : 1);
  }
}

TEST_F(GFinishingRuleTest, TheAX205OrientationTest) {
  struct Case {
    const char* edge;
    int16_t paper, orientation, pagesPerSheet;
    bool passes;
  };
  // Papers 1 and 23 pass upright, other papers pass turned, and paper 17 passes in neither
  // direction. Two or six pages per sheet turn the page once more, so Letter at 90 with six pages
  // counts as upright and passes.
  const Case cases[] = {
      {"Letter portrait", 1, 0, 1, true},
      {"Letter landscape", 1, 90, 1, false},
      {"A4 portrait", 23, 0, 1, true},
      {"Letter, two pages per sheet turn the page", 1, 0, 2, false},
      {"Letter landscape, six pages per sheet turn it back", 1, 90, 6, true},
      {"another paper turned", 5, 270, 1, true},
      {"another paper portrait", 5, 0, 1, false},
      {"paper 17 portrait", 17, 0, 1, false},
      {"paper 17 at 90", 17, 90, 1, false},
      {"paper 17 at 270", 17, 270, 1, false},
      {"paper 17, turned by two pages per sheet", 17, 0, 2, false},
      {"paper 17 at 180", 17, 180, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The job asks for the angled position 2, so the verdict shows twice: in the lock, and in the
    // position, which a failed test sets back to 1.
    Start(AccessoryJob(
        {{278, 1}, {289, 2}, {260, c.paper}, {265, c.orientation}, {266, c.pagesPerSheet}},
        {{316, "AX205"}}));
    RunAll();
    EXPECT_EQ(Status(UiStateId::kFinishingOrientationLock), c.passes ? 0 : 1);
    EXPECT_EQ(Status(kTurnMessage), c.passes ? 0 : 5118);
    EXPECT_EQ(SettingValue(289), c.passes ? 2 : 1) << "a failed test leaves position 2";
    // The orientation has its own lock and message. A failed test costs only the angle, and the
    // accessory's own note stays the same in all cases.
    EXPECT_EQ(Status(kMessage), 5303) << "the paper is taken: finishing stays on";
  }
}

TEST_F(GFinishingRuleTest, TheLongEdgeLimitFollowsTheDeviceResolution) {
  struct Case {
    const char* edge;
    int16_t resolutionX, resolutionY;
    int16_t length;  // of the paper, in dots at the device resolution
    int16_t binding;
    bool asked;
  };
  // The limit grows with the resolution: 7020 dots at 600 dpi, 7020 x 2 = 14040 at 1200. Binding 2
  // is asked about from the limit upwards, binding 1 below it, so 7019 and 7020 give opposite
  // answers for the two. With unequal resolutions any length counts as having reached the limit.
  const Case cases[] = {
      {"600 dpi, just under 7020, long edge", 600, 600, 7019, 2, false},
      {"600 dpi, 7020 reaches the limit", 600, 600, 7020, 2, true},
      {"1200 dpi, just under 14040", 1200, 1200, 14039, 2, false},
      {"1200 dpi, 14040", 1200, 1200, 14040, 2, true},
      {"the other binding: asked when the paper is short", 600, 600, 7019, 1, true},
      {"the other binding, a long paper", 600, 600, 7020, 1, false},
      {"unequal resolutions: every paper reaches the limit", 600, 1200, 100, 2, true},
      {"unequal resolutions, the other binding", 600, 1200, 100, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // For the unequal pair the job and the medium carry 600, while the device's resolution list
    // keeps 600 x 1200. The mismatch is therefore in the list alone.
    const int16_t resolution = c.resolutionX == c.resolutionY ? c.resolutionX : 600;
    auto* pool = new GMediaPool(AttributeId::kMediaPool);
    // The medium with the length under test comes first in the pool, ahead of a second one for the
    // same paper.
    pool->AddChild(Medium(1, 5100, c.length, static_cast<uint16_t>(resolution)));
    pool->AddChild(Medium(1, 5100, 6600));
    Start(
        AccessoryJob({{278, 1}, {289, 1}, {323, resolution}, {324, resolution}}, {{316, "AX205"}}),
        {pool, ResolutionList(c.resolutionX, c.resolutionY), PaperList()});
    RunAll();
    // Whatever the first run of the rules put on record is dropped, so that only questions caused
    // by the binding are counted.
    UiResetRecords();
    // The answer has to be queued before the change, because the question is asked while Change()
    // runs.
    UiQueueMessageBoxAnswer(IDOK);
    Change(253, c.binding);
    EXPECT_EQ(Asked({5152}), c.asked ? std::vector<uint16_t>{5152} : std::vector<uint16_t>{});
    // The binding stands whether or not a question came, since OK accepts it. Cancel, tried after
    // the loop, brings back the 0 from before.
    EXPECT_EQ(SettingValue(253), c.binding);
  }
  Start(AccessoryJob({{278, 1}, {289, 1}}, {{316, "AX205"}}),
        {AccessoryMedia(), ResolutionList(600, 600), PaperList()});
  RunAll();
  UiQueueMessageBoxAnswer(IDCANCEL);
  Change(253, 1);
  EXPECT_EQ(Asked({5152}), std::vector<uint16_t>{5152});
  EXPECT_EQ(SettingValue(253), 0) << "Cancel undoes the binding";
}

TEST_F(GFinishingRuleTest, ThePapersTheAX205Takes) {
  struct Case {
    const char* edge;
    int16_t paper;
    bool supported;
  };
  // Size decides only for papers outside the paper list. Papers 5 and 62 are both 8.5 x 14 in, yet
  // 62 is refused because it is in the list, and 27 is taken without having a medium. A paper that
  // is neither listed nor has a medium, such as 70, is refused.
  const Case cases[] = {
      {"listed: Letter", 1, true},
      {"listed: 17", 17, true},
      {"listed without a medium: 27", 27, true},
      {"8.5 x 14 in outside the paper list", 5, true},
      {"5 x 7 in outside the paper list", 7, false},
      {"5.83 x 7.48 in: the smallest taken", 60, true},
      {"5.82 in across", 61, false},
      {"8.5 x 14 in but in the paper list", 62, false},
      {"8 to 16 never", 8, false},
      {"41 to 44 never", 44, false},
      {"no medium", 70, false},
  };
  // The paper is passed as an argument, so one document serves all the cases.
  Start(AccessoryJob({}, {{316, "AX205"}}));
  for (const Case& c : cases)
    EXPECT_EQ(IsPaperSupportedByAX205(&Document(), c.paper), c.supported) << c.edge;
}

TEST_F(GFinishingRuleTest, APaperTheAccessoryCannotTakeIsAskedAbout) {
  struct Case {
    const char* edge;
    int answer;
    int16_t paper, option, bin;
    int lock, message;
  };
  const Case cases[] = {
      {"OK: finishing goes off, and the standard bin", IDOK, 41, 0, 1, 1, 5116},
      {"Cancel: the paper comes back, finishing stays", IDCANCEL, 1, 1, 3, 0, 5303},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Start(AccessoryJob({{278, 1}}, {{316, "AX205"}}));
    RunAll();
    ASSERT_EQ(Status(kMessage), 5303);
    UiQueueMessageBoxAnswer(c.answer);
    Change(260, 41);
    // Naming both ids proves that 5118 was asked once and that 5140 did not follow it.
    EXPECT_EQ(Asked({5118, 5140}), std::vector<uint16_t>{5118});
    EXPECT_EQ(SettingValue(260), c.paper);
    EXPECT_EQ(SettingValue(278), c.option);
    // The bin goes with the option: OK switches finishing off and returns to bin 1, Cancel keeps
    // both finishing and bin 3.
    EXPECT_EQ(SettingValue(248), c.bin);
    EXPECT_EQ(Status(kLock), c.lock);
    EXPECT_EQ(Status(kMessage), c.message);
    EXPECT_EQ(Status(UiStateId::kFinishingOrientationLock), c.answer == IDCANCEL ? 0 : 1)
        << "the orientation verdict is the paper's that stays";
  }
  Start(AccessoryJob({{278, 0}, {260, 41}}, {{316, "AX205"}}));
  RunAll();
  EXPECT_TRUE(UiMessageBoxes().empty()) << "finishing off: nothing to ask";
  // The paper is judged even while finishing is off: the controls are greyed and explained, only
  // the question is left out.
  EXPECT_EQ(Status(kLock), 1);
  EXPECT_EQ(Status(kMessage), 5116);
  // Settings that came in with finishing on: one question, and finishing is
  // not switched on again for the accessory bin the rule chose itself.
  Start(AccessoryJob({{278, 1}, {260, 41}}, {{316, "AX205"}}));
  // Here the first run of the rules asks the question, so the answer is queued ahead of RunAll().
  UiQueueMessageBoxAnswer(IDOK);
  RunAll();
  EXPECT_EQ(Asked({5118}), std::vector<uint16_t>{5118});
  EXPECT_EQ(SettingValue(278), 0);
  EXPECT_EQ(SettingValue(248), 1);
}

TEST_F(GFinishingRuleTest, AMediaTypeTheAccessoryCannotFinish) {
  Start(AccessoryJob({{278, 1}}, {{316, "AX201"}}));
  RunAll();
  UiQueueMessageBoxAnswer(IDCANCEL);
  ChangeText(262, "Labels");
  EXPECT_EQ(Asked({5138}), std::vector<uint16_t>{5138});
  EXPECT_EQ(StringSetting(262), "Plain") << "Cancel undoes the media type";
  EXPECT_EQ(SettingValue(278), 1);
  // The earlier question is cleared from the record, so the next comparison counts just the one
  // for "Card Stock".
  UiResetRecords();
  UiQueueMessageBoxAnswer(IDOK);
  ChangeText(262, "Card Stock");
  EXPECT_EQ(Asked({5138}), std::vector<uint16_t>{5138});
  EXPECT_EQ(SettingValue(278), 0);
  EXPECT_EQ(Status(kLock), 1);
  EXPECT_EQ(Status(kMessage), 5145);
  UiResetRecords();
  ChangeText(262, "Prepunched");
  EXPECT_TRUE(UiMessageBoxes().empty()) << "prepunched paper is finished by AX201";
  // The lock goes from 1 back to 0 with the media type, so the refusal of "Card Stock" does not
  // outlast it.
  EXPECT_EQ(Status(kLock), 0);
}

TEST_F(GFinishingRuleTest, TheVerdictLastsWhileItsCauseDoes) {
  // A booklet as its control writes it: two-sided, nothing finished (the
  // booklet rule turns a booklet off while stapling is on without the
  // mailbox, before the finishing rule resets the option).
  Start(AccessoryJob({{279, 1}, {253, 1}}, {}));
  RunAll();
  ASSERT_EQ(Status(kLock), 2) << "no accessory";
  // One document passes through all three states: 2 without an accessory, 1 once it is installed
  // but the booklet is in the way, 0 when the booklet goes.
  ChangeText(316, "AX205");
  EXPECT_EQ(Status(kLock), 1) << "installed: shown, greyed by the booklet";
  EXPECT_EQ(Status(kMessage), 5115);
  // Setting 11 has nothing to do with finishing. A rule that cleared its verdict at each change
  // and set it only for changes it knows would show 0 here.
  Change(11, 1);
  EXPECT_EQ(Status(kLock), 1) << "an unrelated change keeps the verdict";
  EXPECT_EQ(Status(kMessage), 5115) << "and its explanation";
  Change(279, 0);
  EXPECT_EQ(Status(kLock), 0);
  EXPECT_EQ(Status(kMessage), 0);
}

TEST_F(GFinishingRuleTest, TheAX207Option) {
  // Setting 308 is the prerequisite of the option. This first job lacks it, the two jobs after it
  // have it.
  Start(AccessoryJob({{308, 0}, {612, 0}}, {{316, "AX207"}}));
  RunAll();
  EXPECT_EQ(SettingValue(613), 1);
  EXPECT_EQ(Status(kAltLock), 1) << "without its prerequisite";
  EXPECT_EQ(Status(kAltMessage), 5405);
  // A missing prerequisite is only noted in the status at first; the message box waits until the
  // user turns the option on.
  EXPECT_TRUE(UiMessageBoxes().empty());
  // The box has nothing but an OK button, so no answer is queued. The choice is undone in any
  // case.
  Change(612, 1);
  ASSERT_EQ(UiMessageBoxes().size(), 1u);
  EXPECT_EQ(UiMessageBoxes()[0].text, ResourceString(5405));
  EXPECT_EQ(UiMessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(SettingValue(612), 0);
  EXPECT_EQ(SettingValue(248), 1) << "told once; the bin goes back to the standard one";

  Start(AccessoryJob({{308, 1}}, {{316, "AX207"}}));
  RunAll();
  Change(612, 1);
  EXPECT_EQ(SettingValue(248), 3);
  EXPECT_EQ(Status(kAltLock), 0);
  EXPECT_EQ(Status(kAltMessage), 5304);
  EXPECT_EQ(Status(kLock), 2) << "the other rule's controls stay hidden";
  Change(248, 4);
  // Moving to bin 4 does not switch the option off: 612 becomes 3 instead of 0, and the bin stays
  // as chosen.
  EXPECT_EQ(SettingValue(612), 3) << "the mailbox bin has a mode of its own";
  EXPECT_EQ(SettingValue(248), 4);
  EXPECT_EQ(Status(kAltMessage), 0);

  // Paper 41 is refused as with AX205, but the outcome differs: after OK this option's lock is 0
  // without a note, where the other rule leaves its lock at 1 with note 5116.
  Start(AccessoryJob({{308, 1}, {612, 1}, {248, 3}}, {{316, "AX207"}}));
  RunAll();
  UiQueueMessageBoxAnswer(IDOK);
  Change(260, 41);
  EXPECT_EQ(Asked({5402}), std::vector<uint16_t>{5402});
  EXPECT_EQ(SettingValue(612), 0);
  EXPECT_EQ(SettingValue(248), 1);
  EXPECT_EQ(Status(kAltLock), 0) << "off, the option has nothing to finish";
  EXPECT_EQ(Status(kAltMessage), 0);
}

}  // namespace
