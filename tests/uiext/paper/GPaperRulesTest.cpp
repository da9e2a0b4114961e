// The two-sided printing and paper source rules, registered and run as a
// sheet runs them: the questions and notices a user action brings (with the
// extension's own texts), what OK and Cancel leave, and the verdicts the
// two-sided control and the source lists read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uiext/UIExtModuleSupport.h"
#include "tests/uiext/UIExtRuleSupport.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GPaperRules.h"

namespace {

using namespace uiext_test;

constexpr int32_t kTwoSidedLock = UiStateId::kDuplexLock;
constexpr int32_t kTwoSidedMessage = UiStateId::kDuplexMessage;
constexpr int32_t kFirstSourceLock = UiStateId::kFirstPagesSourceLock;
constexpr int32_t kOtherSourceLock = UiStateId::kOtherPagesSourceLock;
// Paper numbers as settings 260 and 272 hold them.
constexpr int16_t kLetter = 1, kLegal = 6, kA4 = 23, kA5 = 21, kEnvelope = 13;

// The installed trays: automatic selection, trays 1, 3, 5 and 13, any tray.
GObjectBase* InstalledTrays() {
  // Trays 4, 7 and 8 are left out on purpose of the any-tray test, which needs sources that no
  // installed tray offers. A tray added here changes what that test sees.
  return Composite(
      90, {Device("Input", 0, 0, 1, "",
                  {{1, Composite(0, {Tray(6), Tray(1), Tray(3), Tray(5), Tray(13), Tray(19)})}})});
}

// A document over a two-sided Letter job on plain paper from automatic
// selection, with the duplex unit and the printer features on; `job` and
// `names` override settings, `configuration` adds device values.
struct Sheet : GRuleSheet {
  // The base takes the job settings, the names and the configuration, in that order. Two-sided
  // printing starts on, so a test about trays or verdicts that wants no two-sided question has to
  // pass {253, 0}.
  Sheet(const Values& job, const Names& names = {}, const Values& configuration = {})
      : GRuleSheet(Merge({{308, 1},
                          {253, 1},
                          {260, kLetter},
                          {270, 0},
                          {272, kLetter},
                          {258, 6},
                          {263, 6},
                          {264, 0},
                          {579, 1}},
                         job),
                   Merge(Names{{261, "Plain"}, {262, "Plain"}, {315, ""}}, names),
                   Configuration(configuration)) {}

  // The base is taken by value, so the changes go into a copy. A bare braced list takes no part in
  // deducing Map, which is why the type comes from the overrides.
  template <typename Map>
  static Map Merge(Map base, const Map& overrides) {
    // An override replaces a default with the same id, and an id without a default is added, as
    // {11, 0} is in one of the tests.
    for (const auto& [id, value] : overrides) base[id] = value;
    return base;
  }
  static std::vector<GObjectBase*> Configuration(const Values& values) {
    // The trays are in each configuration, and the device values of a test only come on top of
    // them.
    std::vector<GObjectBase*> objects{InstalledTrays()};
    for (const auto& [id, value] : values) objects.push_back(Value(id, value));
    return objects;
  }

  // What an action said, each box as "ask 5101" or "tell 5105".
  static std::vector<std::string> Described(const std::vector<UiMessageBox>& boxes) {
    std::vector<std::string> said;
    for (const UiMessageBox& box : boxes) {
      // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not
      // compile in a function that returns one.
      EXPECT_EQ(box.caption, ResourceString(5100));
      // A text outside 5101 to 5106 keeps this wording, so the comparison in the test fails and
      // shows it instead of dropping the box.
      std::string text = "unknown text";
      for (uint16_t id = 5101; id <= 5106; ++id)
        if (box.text == ResourceString(id)) text = std::to_string(id);
      // Buttons and icon have to match exactly. OK and Cancel with the information icon is a
      // question, OK alone with it is a notice, and any other mix gives "? ", which no test
      // expects.
      const char* kind = box.type == static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION) ? "ask "
                         : box.type == static_cast<UINT>(MB_OK | MB_ICONINFORMATION)     ? "tell "
                                                                                         : "? ";
      said.push_back(kind + text);
    }
    return said;
  }
  std::vector<std::string> Change(int32_t id, int16_t value, std::vector<int> answers = {}) {
    // The base class has a Change of its own that this one hides; without the qualifier the call
    // would find this method again. The answers are the buttons pressed in the boxes that the
    // action brings.
    return Described(GRuleSheet::Change(id, value, answers));
  }
  std::vector<std::string> Rename(int32_t id, const char* name, std::vector<int> answers = {}) {
    return Described(GRuleSheet::Rename(id, name, answers));
  }
  // As the paper source list stores a choice of the first pages.
  std::vector<std::string> ChooseSource(int16_t tray, std::vector<int> answers = {}) {
    // The choice goes through the source adapter inside an action, so the rules run on what the
    // list really stores and not on a bare write of 258. The adapter works on the document, which
    // leaves the access argument unused.
    return Described(
        Act([&](GSettingsAccess) { GPaperSourceAdapter(document.get()).SetValue(tray); }, answers));
  }
};

using Said = std::vector<std::string>;

// The tests that build a Sheet use this fixture. The last test only calls static functions of the
// rule and does without it.
class GPaperRulesTest : public ModulePageTest {};

TEST_F(GPaperRulesTest, TwoSidedVerdictFollowsPaperMediaAndPrinterFeatures) {
  struct Case {
    const char* edge;
    Values job;
    Names names;
    Values configuration;
    // The lock is 0 for a free control, 1 for a greyed one and 2 for a hidden one. The message is
    // the text that gives the reason, and 0 when there is none.
    int lock, message;
  };
  // Several cases break two conditions at once to fix the order: a missing duplex unit comes first
  // and gives no reason, then the paper (5111), then the media type (5112), then the printer
  // features (5154). While 270 is on, 272 is judged instead of 260, so an envelope in 260 with
  // Letter in 272 is free.
  const Case cases[] = {
      {"Letter on plain paper", {}, {}, {}, 0, 0},
      {"every paper two-sided printing suits", {{260, 6}, {272, 40}, {270, 1}}, {}, {}, 0, 0},
      {"an envelope", {{260, kEnvelope}}, {}, {}, 1, 5111},
      {"a custom size", {{260, 16384}}, {}, {}, 1, 5111},
      {"the output paper counts while 270 is on", {{270, 1}, {272, kEnvelope}}, {}, {}, 1, 5111},
      {"an envelope document printed on Letter", {{260, kEnvelope}, {270, 1}}, {}, {}, 0, 0},
      {"heavy media on the first pages", {}, {{261, "Heavy"}}, {}, 1, 5112},
      {"heavy media on the other pages only", {}, {{262, "Heavy"}}, {}, 0, 0},
      {"media names compare exactly", {}, {{261, "labels"}}, {}, 0, 0},
      {"the paper is named before the media type",
       {{260, kEnvelope}},
       {{261, "Labels"}},
       {},
       1,
       5111},
      {"printer features off where the device links them", {{579, 0}}, {}, {{611, 1}}, 1, 5154},
      {"printer features off, not linked", {{579, 0}}, {}, {}, 0, 0},
      {"the media type before the printer features",
       {{579, 0}},
       {{261, "Envelope"}},
       {{611, 1}},
       1,
       5112},
      {"no duplex unit: hidden whatever the paper",
       {{308, 0}, {260, kEnvelope}},
       {{261, "Labels"}},
       {},
       2,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Values job = c.job;
    // emplace leaves a 253 that a case gives itself. The entry then counts as an override and
    // beats the default of 1 in Sheet.
    job.emplace(253, 0);  // one-sided: no question, only the verdict
    // Drops the boxes recorded in earlier rounds, so the check below sees only what building this
    // sheet brings up.
    UiResetRecords();
    Sheet sheet(job, c.names, c.configuration);
    EXPECT_TRUE(UiMessageBoxes().empty());
    // No action has run yet: the verdict has to be there as soon as the sheet is built.
    EXPECT_EQ(sheet.Status(kTwoSidedLock), c.lock);
    EXPECT_EQ(sheet.Status(kTwoSidedMessage), c.message);
  }
}

TEST_F(GPaperRulesTest, AMediaTypeTwoSidedPrintingDoesNotSuitIsQuestioned) {
  Sheet ok(Values{});
  EXPECT_EQ(ok.Rename(261, "Labels", {IDOK}), (Said{"ask 5101"}));
  EXPECT_EQ(ok.Job(253), 0) << "OK turns two-sided printing off";
  EXPECT_EQ(ok.Name(261), "Labels");
  EXPECT_EQ(ok.Status(kTwoSidedLock), 1) << "and the control stays greyed";
  EXPECT_EQ(ok.Status(kTwoSidedMessage), 5112);

  // A new sheet, because OK has already changed the settings of the first. After Cancel the
  // verdict has to follow the restored media type back to 0 and must not keep the value it had for
  // "Labels".
  Sheet cancel(Values{});
  EXPECT_EQ(cancel.Rename(261, "Labels", {IDCANCEL}), (Said{"ask 5101"}));
  EXPECT_EQ(cancel.Name(261), "Plain") << "Cancel puts the media type back";
  EXPECT_EQ(cancel.Job(253), 1);
  EXPECT_EQ(cancel.Status(kTwoSidedLock), 0);
  EXPECT_EQ(cancel.Status(kTwoSidedMessage), 0);
}

TEST_F(GPaperRulesTest, APaperTwoSidedPrintingDoesNotSuitIsQuestioned) {
  Sheet ok(Values{});
  EXPECT_EQ(ok.Change(260, kEnvelope, {IDOK}), (Said{"ask 5102"}));
  EXPECT_EQ(ok.Job(253), 0);
  EXPECT_EQ(ok.Job(260), kEnvelope);
  // The verdict depends on the paper and not on 253, so it stays although two-sided printing is
  // now off.
  EXPECT_EQ(ok.Status(kTwoSidedLock), 1);
  EXPECT_EQ(ok.Status(kTwoSidedMessage), 5111);

  Sheet cancel(Values{});
  EXPECT_EQ(cancel.Change(260, kEnvelope, {IDCANCEL}), (Said{"ask 5102"}));
  EXPECT_EQ(cancel.Job(260), kLetter);
  EXPECT_EQ(cancel.Job(253), 1);
  EXPECT_EQ(cancel.Status(kTwoSidedMessage), 0);

  // Here the paper is unsuitable from the start and the tick is the action. Cancel therefore takes
  // back the tick and leaves the envelope, and the control stays greyed with the same reason.
  Sheet ticked(Values{{253, 0}, {260, kEnvelope}});
  EXPECT_EQ(ticked.Change(253, 1, {IDCANCEL}), (Said{"ask 5102"}))
      << "ticking two-sided printing with an envelope";
  EXPECT_EQ(ticked.Job(253), 0);
  EXPECT_EQ(ticked.Status(kTwoSidedMessage), 5111);

  // 253 is still 1 here, so only the missing duplex unit keeps the questions away.
  Sheet unit(Values{{308, 0}});
  EXPECT_EQ(unit.Change(260, kEnvelope), Said{}) << "nothing is asked without the duplex unit";
  EXPECT_EQ(unit.Rename(261, "Labels"), Said{});
  EXPECT_EQ(unit.Status(kTwoSidedLock), 2);
}

TEST_F(GPaperRulesTest, AnUnsuitablePaperKeepsTwoSidedGreyedThroughUnrelatedActions) {
  // Setting 11 plays no part in the verdict. An action that touches neither paper nor media type
  // must not reset the lock or its message.
  Sheet sheet(Values{{253, 0}, {260, kEnvelope}, {11, 0}});
  ASSERT_EQ(sheet.Status(kTwoSidedMessage), 5111);
  EXPECT_EQ(sheet.Change(11, 1), Said{});
  EXPECT_EQ(sheet.Status(kTwoSidedLock), 1);
  EXPECT_EQ(sheet.Status(kTwoSidedMessage), 5111);
}

TEST_F(GPaperRulesTest, ATrayThatCannotTakeTheMediaTypeGivesWayToAutomaticSelection) {
  // Tray 5 takes envelopes (15), which two-sided printing does not suit.
  Sheet sheet(Values{{253, 0}, {260, 15}}, {{261, "Transparency"}});
  // A notice and not a question, since the choice of the tray itself is the action and there is no
  // media change to cancel.
  EXPECT_EQ(sheet.ChooseSource(5), (Said{"tell 5105"}));
  EXPECT_EQ(sheet.Job(258), 6);
  // Automatic selection was also the starting source, so 258 alone would not show that tray 5 was
  // turned down; the status does.
  EXPECT_EQ(sheet.Status(kFirstSourceLock), 1);

  // Tray 5 takes paper 15 and two-sided printing is off, so the media type is the only conflict
  // and exactly one question may come.
  Sheet asked(Values{{253, 0}, {260, 15}, {258, 5}, {263, 5}});
  EXPECT_EQ(asked.Rename(261, "Transparency", {IDOK}), (Said{"ask 5103"}));
  EXPECT_EQ(asked.Job(258), 6);
  EXPECT_EQ(asked.Status(kFirstSourceLock), 1);
  EXPECT_EQ(asked.Name(261), "Transparency");

  Sheet cancelled(Values{{253, 0}, {260, 15}, {258, 5}, {263, 5}});
  EXPECT_EQ(cancelled.Rename(261, "Transparency", {IDCANCEL}), (Said{"ask 5103"}));
  EXPECT_EQ(cancelled.Name(261), "Plain");
  EXPECT_EQ(cancelled.Job(258), 5);
  EXPECT_EQ(cancelled.Status(kFirstSourceLock), 0);

  // 264 gives the other pages their own source and media type. Two-sided printing is on, yet only
  // the tray is questioned, because the two-sided verdict looks at the media type of the first
  // pages. The first pages keep their source and an untouched status.
  Sheet other(Values{{264, 1}, {263, 3}});
  EXPECT_EQ(other.Rename(262, "Heavy", {IDOK}), (Said{"ask 5103"}))
      << "the other pages' own media type against their tray";
  EXPECT_EQ(other.Job(263), 6);
  EXPECT_EQ(other.Status(kOtherSourceLock), 1);
  EXPECT_EQ(other.Job(258), 6);
  EXPECT_EQ(other.Status(kFirstSourceLock), 0);
}

TEST_F(GPaperRulesTest, ATrayThatCannotTakeThePaperIsRefusedOrQuestioned) {
  // A tray that cannot take the paper is put back to the previous one, here 3, and not replaced by
  // automatic selection as with the media type. The status therefore stays 0.
  Sheet refused(Values{{258, 3}, {263, 3}, {260, kA5}});
  EXPECT_EQ(refused.ChooseSource(1), (Said{"tell 5106"}));
  EXPECT_EQ(refused.Job(258), 3) << "the choice is put back";
  EXPECT_EQ(refused.Job(263), 3);
  EXPECT_EQ(refused.Status(kFirstSourceLock), 0);

  Sheet taken(Values{{260, kA5}});
  EXPECT_EQ(taken.ChooseSource(3), Said{}) << "tray 3 takes paper 21";
  EXPECT_EQ(taken.Job(258), 3);

  // With the tray chosen first and the paper changed afterwards it is a question: OK keeps paper
  // 21 and moves the source from tray 1 to automatic selection, Cancel keeps tray 1 and brings
  // Letter back.
  Sheet asked(Values{{258, 1}, {263, 1}});
  EXPECT_EQ(asked.Change(260, kA5, {IDOK}), (Said{"ask 5104"}));
  EXPECT_EQ(asked.Job(260), kA5);
  EXPECT_EQ(asked.Job(258), 6);
  EXPECT_EQ(asked.Status(kFirstSourceLock), 1);

  Sheet cancelled(Values{{258, 1}, {263, 1}});
  EXPECT_EQ(cancelled.Change(260, kA5, {IDCANCEL}), (Said{"ask 5104"}));
  EXPECT_EQ(cancelled.Job(260), kLetter);
  EXPECT_EQ(cancelled.Job(258), 1);
  EXPECT_EQ(cancelled.Status(kFirstSourceLock), 0);
}

TEST_F(GPaperRulesTest, AutomaticSelectionIsNeverQuestioned) {
  // Two-sided printing is off because "Transparency" and the envelope could otherwise bring its
  // questions, and this test is about the source alone.
  Sheet sheet(Values{{253, 0}});
  EXPECT_EQ(sheet.Rename(261, "Transparency"), Said{});
  EXPECT_EQ(sheet.Change(260, kEnvelope), Said{});
  EXPECT_EQ(sheet.Job(258), 6);
  EXPECT_EQ(sheet.Status(kFirstSourceLock), 0);
}

TEST_F(GPaperRulesTest, ASourceNoInstalledTrayOffersBecomesAnyTray) {
  // Neither 7 nor 8 is installed, and both are replaced while the sheet is being built, before any
  // action.
  Sheet sheet(Values{{258, 7}, {263, 8}, {253, 0}});
  EXPECT_EQ(sheet.Job(258), 19);
  EXPECT_EQ(sheet.Job(263), 19);
  // Tray 4 also conflicts with Letter in the table of the next test, but no box appears: replacing
  // a source that is not installed comes before any question about its paper.
  EXPECT_EQ(sheet.Change(258, 4), Said{});
  EXPECT_EQ(sheet.Job(258), 19);
}

TEST(GPaperSourceRule, TraysAndWhatTheyCannotTake) {
  struct Case {
    int16_t tray;
    const char* media;
    bool mediaConflict;
    int16_t paper;
    bool deepDrawer, paperConflict;
  };
  // Media type and paper are judged apart, so each row tests two independent answers. Tray 13
  // refuses Legal only with the deep drawer. Trays 6, 18 and 19 refuse nothing here, not even
  // papers 16384 and 99, while tray 4 has no media conflict but refuses Letter.
  const Case cases[] = {
      {1, "Labels", true, kA4, false, false},
      {1, "Transparency", false, kA5, false, true},
      {3, "Card Stock", true, kA5, false, false},
      {5, "Transparency", true, kEnvelope, false, false},
      {5, "Heavy", false, kLetter, false, true},
      {13, "Envelope", true, kLegal, false, false},
      {13, "Plain", false, kLegal, true, true},
      {13, "", false, kA4, true, false},
      {20, "Transparency", true, kLetter, false, true},
      {6, "Labels", false, 16384, false, false},
      {18, "Heavy", false, kEnvelope, false, false},
      {19, "Envelope", false, 99, false, false},
      {4, "Labels", false, kLetter, false, true},
  };
  for (const Case& c : cases) {
    // The rows have no description of their own, so the trace is put together from the tray, the
    // media type and the paper.
    SCOPED_TRACE(testing::Message() << "tray " << c.tray << " " << c.media << " paper " << c.paper);
    EXPECT_EQ(GPaperSourceRule::MediaConflicts(c.tray, c.media), c.mediaConflict);
    EXPECT_EQ(GPaperSourceRule::PaperConflicts(c.tray, c.paper, c.deepDrawer), c.paperConflict);
  }
}

}  // namespace
