// The output bin of the output page (template 4000): the bins listed from
// the installed output devices and their names, the stacker mode and its PJL
// line, the bin held at the standard one without the printer features; the
// rule that keeps the bin within what the accessory takes, and the rule
// that holds the printer features on.
#include <gtest/gtest.h>

#include <functional>

#include "device/GBin.h"
#include "tests/uiext/UIExtAccessorySupport.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/options/GOutputBin.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kOutputPage = 4000;
constexpr int kBinList = 4022, kStackerList = 4024;
constexpr int32_t kBinLock = UiStateId::kOutputBinLock, kBinMessage = UiStateId::kOutputBinMessage;
// Compared whole with setting 240, so the spaces and the line end count too.
const std::string kOutBinProcess = "@PJL SET OUTBINPROCESS =0 \r\n";

// An empty `text` leaves the name to the adapter, which then takes a resource string: the
// printer's bin 2 below is listed as string 11201.
GBin* Bin(int16_t id, const char* text = "") {
  return new GBin("Bin", id, 0, 0, -1, -1, 0, 0, 0, 0, text, "");
}

// The printer's own output device: bin 1 with a text of its own, and bin 2.
GObjectBase* PrinterBins() {
  return Device("Output", 1, 0, 1, "", {{1, Composite(0, {Bin(1, "Face-down tray"), Bin(2)})}});
}

// An installed output accessory holding `bins` in its only member `mode`.
GObjectBase* Accessory(const char* model, uint16_t mode, std::vector<GObjectBase*> bins,
                       int32_t installed = 1) {
  // `mode` is the key of the device's one member and must match the mode a case is about; the bins
  // are found under it. With `installed` 0 the device is still in the tree but its bins are not
  // listed.
  return Device(model, 1, 1, installed, "", {{mode, Composite(0, std::move(bins))}});
}

// The default for StartOutput, so that the page and adapter tests see what the control does alone,
// with no rule correcting the bin behind it.
void NoRules(GSettingsDocument*) {}

class GOutputBinTest : public AccessoryRulesTest {
 protected:
  // The devices end up as input, printer bins, then the accessories of the case. The tests rely on
  // that order, as the printer's standard bin is expected first in the list.
  void StartOutput(const Values& values, const Texts& texts, std::vector<GObjectBase*> devices,
                   void (*addRules)(GSettingsDocument*) = &NoRules) {
    devices.insert(devices.begin(), Device("Input", 0, 0, 1, "", {{1, Composite(0, {Tray(1)})}}));
    // begin() is taken again because the insertion above may have moved the vector's storage and
    // made older iterators invalid.
    devices.insert(devices.begin() + 1, PrinterBins());
    Start(AccessoryJob(values, texts),
          {AccessoryMedia(), ResolutionList(600, 600), PaperList(), Composite(90, devices)},
          addRules);
    // Names for two boxes only. A further box falls back to its own text or to a resource string.
    // They are added after Start, which sets up the settings, and before a test makes its adapter
    // or page.
    Settings()->AddChild(Composite(314, {String(0, "Anna"), String(0, "Ben")}));
  }
  HWND OpenBins() {
    // The list pairs each control id with its help id and ends with a pair of zeros.
    const GItemHelp items[] = {{4009, kNoHelp}, {4021, kNoHelp},         {kBinList, 402},
                               {4023, kNoHelp}, {kStackerList, kNoHelp}, {0, 0}};
    return Open(kOutputPage, {new GOutputBinControl(new GOutputBinAdapter(&Document()), items)});
  }
};

TEST_F(GOutputBinTest, TheBinsOfTheInstalledOutputDevices) {
  const std::u16string top = u"Face-down tray";
  struct Case {
    const char* edge;
    const char* model;
    // A function rather than finished devices: the objects are created when the case runs, for the
    // settings of that case alone.
    std::function<std::vector<GObjectBase*>()> accessories;
    std::vector<int16_t> codes;
    std::vector<std::u16string> names;
  };
  // Outside mailbox mode several boxes make one entry. In mode 3, bins 4, 5 and 15 all become bin
  // 4, listed once where the first of them stands, and bin 24 follows as 3: codes 1, 4, 3. In
  // mailbox mode AX203 turns its bins 4 and 5 into 7 and 8, named Anna and Ben. The third box of
  // MBX-12, code 9, has no name left and gets string 11169.
  const Case cases[] = {
      {"the printer alone: its own text, then the string of the second bin",
       "",
       [] { return std::vector<GObjectBase*>{}; },
       {1, 2},
       {top, ResourceString(11201)}},
      {"an accessory that is not installed adds nothing",
       "",
       [] { return std::vector<GObjectBase*>{Accessory("PILEMAX 30", 0, {Bin(20)}, 0)}; },
       {1, 2},
       {top, ResourceString(11201)}},
      {"a stacker: the printer's second bin goes; 20 is the stacker's bin",
       "PILEMAX 20",
       [] { return std::vector<GObjectBase*>{Accessory("PILEMAX 20", 0, {Bin(20)})}; },
       {1, 4},
       {top, ResourceString(11164)}},
      {"the mailbox in mailbox mode: its boxes last, under the printer's names",
       "MBX-12",
       [] {
         return std::vector<GObjectBase*>{
             Accessory("MBX-12", 2, {Bin(4), Bin(5), Bin(6), Bin(24), Bin(23)})};
       },
       {1, 3, 4, 8, 9},
       {top, ResourceString(11202), u"Anna", u"Ben", ResourceString(11169)}},
      {"the mailbox in another mode: its boxes are the one bin a job goes to, 4, in device "
       "order, neither the printer's names nor the boxes' own used",
       "MBX-12",
       [] {
         return std::vector<GObjectBase*>{
             Accessory("MBX-12", 3, {Bin(4, "Box 1"), Bin(5, "Box 2"), Bin(24), Bin(15)})};
       },
       {1, 4, 3},
       {top, ResourceString(11184), ResourceString(11202)}},
      {"eight bins in another mode: 7 and up are the one bin 4, named as its first",
       "AX203",
       [] {
         return std::vector<GObjectBase*>{Accessory("AX203", 1, {Bin(4, "Bin A"), Bin(5)})};
       },
       {1, 4},
       {top, u"Bin A"}},
      {"eight bins in mailbox mode: each bin of its own",
       "AX203",
       [] {
         return std::vector<GObjectBase*>{Accessory("AX203", 2, {Bin(4, "Bin A"), Bin(5)})};
       },
       {1, 7, 8},
       {top, u"Anna", u"Ben"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    StartOutput({}, {{316, c.model}}, c.accessories());
    GOutputBinAdapter adapter(&Document());
    std::vector<int16_t> codes;
    std::vector<RWWString> names;
    // Fills two lists in step: codes[i] is the value stored for the entry shown as names[i].
    adapter.ListBins(codes, names);
    EXPECT_EQ(codes, c.codes);
    std::vector<std::u16string> texts;
    for (const RWWString& name : names) texts.push_back(name.str());
    EXPECT_EQ(texts, c.names);
  }
}

// A record holding a box of the mailbox (code 18) opens on the bin the job
// asks for: outside the mailbox mode the accessory's bin 4, as the output-bin
// picture stores it; in mailbox mode that box.
TEST_F(GOutputBinTest, AMailboxBoxIsShownAndKeptAsTheBinItsModePrintsTo) {
  struct Case {
    const char* edge;
    int16_t mode;
    int stored;
    std::vector<std::u16string> texts;
    int selection;
  };
  // Bin 15, "Box 12", is what code 18 stands for. In mailbox mode it is entry 3, after the
  // standard bin and the two named boxes. In modes 3 and 5 the three boxes share entry 1, so 18
  // has to turn into 4 to be found in the list.
  const Case cases[] = {
      {"stacker: the mailbox's bin", 3, 4, {u"Face-down tray", ResourceString(11184)}, 1},
      {"job separator: the mailbox's bin", 5, 4, {u"Face-down tray", ResourceString(11184)}, 1},
      {"mailbox: the box itself", 2, 18, {u"Face-down tray", u"Anna", u"Ben", u"Box 12"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The mode is given twice, as setting 213 and as the key of the accessory's member, and the
    // two must agree for the bins to be found.
    StartOutput(
        {{213, c.mode}, {248, 18}}, {{316, "MBX-12"}},
        {Accessory("MBX-12", static_cast<uint16_t>(c.mode), {Bin(4), Bin(5), Bin(15, "Box 12")})});
    ASSERT_NE(OpenBins(), nullptr);
    // No rule is registered and nothing was selected, so the stored bin was changed by opening the
    // page.
    EXPECT_EQ(SettingValue(248), c.stored);
    EXPECT_EQ(ListOf(Window(), kBinList).texts, c.texts);
    EXPECT_EQ(ListOf(Window(), kBinList).selection, c.selection);
  }
}

TEST_F(GOutputBinTest, AStackerModeIsOfferedAwayFromTheStandardBin) {
  StartOutput({}, {{316, "PILEMAX 20"}}, {Accessory("PILEMAX 20", 0, {Bin(20)})});
  ASSERT_NE(OpenBins(), nullptr);
  const std::u16string none = ResourceString(11150);
  // The job opens on the standard bin, where the stacker list holds only the "none" entry and is
  // disabled.
  EXPECT_EQ(ListOf(Window(), kBinList).selection, 0);
  EXPECT_EQ(ListOf(Window(), kStackerList).texts, std::vector<std::u16string>{none});
  EXPECT_FALSE(Enabled(kStackerList));

  // Entry 1 is the stacker's bin. The code 4 is stored, not the position, and the second list is
  // filled again for the new bin.
  ASSERT_TRUE(UiSelect(Item(kBinList), 1));
  EXPECT_EQ(SettingValue(248), 4);
  EXPECT_EQ(ListOf(Window(), kStackerList).texts,
            (std::vector<std::u16string>{none, ResourceString(11203)}));
  EXPECT_TRUE(Enabled(kStackerList));
  // Offering the mode does not choose it: the PJL line is written only once the entry is selected,
  // and selecting "none" empties it again.
  EXPECT_EQ(StringSetting(240), "");
  ASSERT_TRUE(UiSelect(Item(kStackerList), 1));
  EXPECT_EQ(StringSetting(240), kOutBinProcess);
  ASSERT_TRUE(UiSelect(Item(kStackerList), 0));
  EXPECT_EQ(StringSetting(240), "");
}

TEST_F(GOutputBinTest, WithoutThePrinterFeaturesTheBinIsTheStandardOne) {
  // Bin 4 is one this stacker does have, so only 579 = 0 can be the reason for the change to 1.
  StartOutput({{579, 0}, {248, 4}}, {{316, "PILEMAX 20"}}, {Accessory("PILEMAX 20", 0, {Bin(20)})});
  ASSERT_NE(OpenBins(), nullptr);
  EXPECT_EQ(SettingValue(248), 1);
  EXPECT_FALSE(Enabled(kBinList));
  EXPECT_FALSE(Enabled(kStackerList));
}

TEST_F(GOutputBinTest, ABinTheListDoesNotHoldBecomesTheStandardOne) {
  // Without an accessory the list holds bins 1 and 2, so 9 has no entry to select.
  StartOutput({{248, 9}}, {}, {});
  ASSERT_NE(OpenBins(), nullptr);
  EXPECT_EQ(SettingValue(248), 1);
  EXPECT_EQ(ListOf(Window(), kBinList).selection, 0);
}

TEST_F(GOutputBinTest, TheBinRuleKeepsTheBinWithinWhatTheAccessoryTakes) {
  // Each case starts from `job`, then makes one change, `changed` to `value`, and checks the
  // questions, the settings and the verdict that follow.
  struct Case {
    const char* edge;
    const char* model;
    Values job;
    const char* mediaType;
    int32_t changed;
    int16_t value;
    // The button queued for the question; 0 queues none, for the cases that must not ask.
    int answer;
    std::vector<uint16_t> asked;
    Values expected;
    int lock, message;
  };
  // Paper size asks with 5140 and leaves 5142; media type asks with 5141 and leaves 5143. What
  // Cancel leaves depends on what was changed. With paper 39 already set on AX205, undoing bin 4
  // leaves the paper unfit and the verdict stands. With bin 4 already set, undoing paper 7 brings
  // back Letter, which fits, so lock and message are 0. The heavy media case with bin 2 shows that
  // a verdict does not need a question.
  const Case cases[] = {
      {"no accessory: bin 3 becomes 1", "", {}, "Plain", 248, 3, 0, {}, {{248, 1}}, 0, 0},
      {"no accessory: a mailbox becomes 1", "", {}, "Plain", 248, 8, 0, {}, {{248, 1}}, 0, 0},
      {"no accessory: bin 2 stays", "", {}, "Plain", 248, 2, 0, {}, {{248, 2}}, 0, 0},
      {"the bulk module: 4 becomes 1",
       "BULK OUTPUT MODULE",
       {},
       "Plain",
       248,
       4,
       0,
       {},
       {{248, 1}},
       0,
       0},
      {"a stacker keeps its bin", "PILEMAX 20", {}, "Plain", 248, 4, 0, {}, {{248, 4}}, 0, 0},
      {"AX203 takes paper 39 in any bin",
       "AX203",
       {{260, 39}},
       "Plain",
       248,
       4,
       0,
       {},
       {{248, 4}},
       0,
       0},
      {"AX205 does not: asked, then the standard bin",
       "AX205",
       {{260, 39}},
       "Plain",
       248,
       4,
       IDOK,
       {5140},
       {{248, 1}},
       1,
       5142},
      {"Cancel: the bin as it was, the verdict stands",
       "AX205",
       {{260, 39}},
       "Plain",
       248,
       4,
       IDCANCEL,
       {5140},
       {{248, 1}},
       1,
       5142},
      {"8.5 x 14 in outside the paper list fits AX205",
       "AX205",
       {{248, 4}},
       "Plain",
       260,
       5,
       0,
       {},
       {{248, 4}, {260, 5}},
       0,
       0},
      {"5 x 7 in does not; Cancel puts Letter back",
       "AX205",
       {{248, 4}},
       "Plain",
       260,
       7,
       IDCANCEL,
       {5140},
       {{248, 4}, {260, 1}},
       0,
       0},
      {"heavy media: asked, then the standard bin",
       "AX203",
       {},
       "Heavy",
       248,
       4,
       IDOK,
       {5141},
       {{248, 1}},
       1,
       5143},
      {"heavy media in the standard bin: no question, the verdict stands",
       "AX203",
       {},
       "Heavy",
       248,
       2,
       0,
       {},
       {{248, 2}},
       1,
       5143},
      {"the mailbox: Letter outside a booklet goes to the standard bin",
       "MBX-12",
       {},
       "Plain",
       248,
       8,
       IDOK,
       {5140},
       {{248, 1}},
       1,
       5142},
      {"the mailbox takes A4", "MBX-12", {{260, 23}}, "Plain", 248, 8, 0, {}, {{248, 8}}, 0, 0},
      {"no retention where the printer keeps no jobs",
       "",
       {{520, 0}},
       "Plain",
       287,
       2,
       0,
       {},
       {{287, 0}},
       0,
       0},
      {"retention where it does", "", {}, "Plain", 287, 2, 0, {}, {{287, 2}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // No accessory device is passed: in these cases the rule has only the model name in 316 to go
    // by. The lambda must not capture anything, because StartOutput takes a plain function
    // pointer.
    StartOutput(c.job, {{316, c.model}, {261, c.mediaType}}, {}, [](GSettingsDocument* document) {
      document->AddRule(new GOutputBinRule(document));
    });
    // Queued before the change, since the question is asked while the change is being made.
    if (c.answer != 0) UiQueueMessageBoxAnswer(c.answer);
    Change(c.changed, c.value);
    // An empty `asked` matters as well: it checks that neither question came up.
    EXPECT_EQ(Asked({5140, 5141}), c.asked);
    for (const auto& [id, value] : c.expected) EXPECT_EQ(SettingValue(id), value) << id;
    EXPECT_EQ(Status(kBinLock), c.lock);
    EXPECT_EQ(Status(kBinMessage), c.message);
  }
}

TEST_F(GOutputBinTest, ThePrinterFeaturesAreHeldOnForTheOptionsThatNeedThem) {
  constexpr int32_t kLock = UiStateId::kExclusiveOptionLock;
  constexpr int32_t kMessage = UiStateId::kExclusiveOptionMessage;
  struct Case {
    const char* edge;
    int16_t check611;
    Values job;
    int features, lock, message;
  };
  // In the EconoMode case every reason holds at once, resolution enhancement, retention and
  // another bin included, and 5158 is the one shown. Without 611 the reason is still told, but 579
  // stays 0 and nothing is locked. 5305 appears only where the features are off and nothing needs
  // them.
  const Case cases[] = {
      {"retention with the features tied: switched on and locked",
       1,
       {{287, 1}, {579, 0}},
       1,
       1,
       5157},
      {"retention, features not tied: only told", 0, {{287, 1}, {579, 0}}, 0, 0, 5157},
      {"features off alone: a note, no lock", 1, {{579, 0}}, 0, 0, 5305},
      {"EconoMode first", 1, {{252, 1}, {250, 2}, {287, 1}, {248, 4}, {579, 0}}, 1, 1, 5158},
      {"resolution enhancement", 1, {{250, 2}, {579, 0}}, 1, 1, 5155},
      {"another bin", 1, {{248, 4}}, 1, 1, 5156},
      {"nothing to hold", 1, {}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    std::vector<GObjectBase*> configuration{AccessoryMedia(), ResolutionList(600, 600)};
    // For 0 the setting is left out of the configuration altogether, not stored as 0.
    if (c.check611 != 0) configuration.push_back(Value(611, c.check611));
    Start(AccessoryJob(c.job, {}), configuration, [](GSettingsDocument* document) {
      document->AddRule(new GExclusiveOptionRule(document));
    });
    // The job is complete from the start and nothing is changed, so all rules are run over it.
    RunAll();
    EXPECT_EQ(SettingValue(579), c.features);
    EXPECT_EQ(Status(kLock), c.lock);
    EXPECT_EQ(Status(kMessage), c.message);
  }
}

TEST_F(GOutputBinTest, RegisteredWithTheOtherRules) {
  // Retention switched on with the features tied to it: the sheet holds the
  // features on and explains why.
  Start(AccessoryJob({{579, 0}}, {}),
        {AccessoryMedia(), ResolutionList(600, 600), PaperList(), Value(611, 1)});
  // Gives the state to compare with: features off and nothing needing them, which is only a note.
  // The change of 287 then has to replace 5305 with 5157.
  RunAll();
  EXPECT_EQ(Status(UiStateId::kExclusiveOptionMessage), 5305);
  Change(287, 1);
  EXPECT_EQ(SettingValue(579), 1);
  EXPECT_EQ(Status(UiStateId::kExclusiveOptionMessage), 5157);
  // Checks the bin rule in the same set: with no accessory, bin 3 goes back to 1.
  Change(248, 3);
  EXPECT_EQ(SettingValue(248), 1) << "no accessory";
}

}  // namespace
