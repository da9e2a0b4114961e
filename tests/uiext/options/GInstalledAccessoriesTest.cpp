// The installable accessories of the device settings page (template 7000):
// the output and input accessory lists built from the configuration's
// optional devices, and what choosing an accessory, a mode or the deep input
// drawer writes.
#include <gtest/gtest.h>

#include "device/GDisplayString.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/controls/GAbout.h"
#include "uiext/options/GInstalledAccessories.h"
#include "uiext/options/GOptionCheckBoxes.h"

namespace {

using namespace uiext_test;

// Items of template 7000. The drawer box and the two accessory lists belong to separate controls,
// which affect one another through the settings.
constexpr uint16_t kAccessoriesPage = 7000;
constexpr int kOutputList = 7033, kModeLabel = 7036, kModeList = 7035, kInputList = 7037;
constexpr int kDrawerBox = 7022;

// Each call makes a new empty composite, because the modes are separate nodes of the tree and
// cannot share one.
GObjectBase* Bins() { return Composite(0, {}); }

// Optional output accessories (one with its own text and three modes, two
// without texts), input accessories, and the built-in devices.
GObjectBase* Accessories() {
  // The first number is 1 for an output device and 0 for an input one; the second is 1 for an
  // optional device and the third for a built-in one. The order fixes the list entries that the
  // tests select: output 1 is MBX-12, 2 is AX204 and 3 is AX205; input 1 is AX211 and 2 the deep
  // drawer, since AX212 and AX214 are skipped.
  return Composite(
      90, {Device("Input", 0, 0, 1, "Paper input"), Device("Output", 1, 0, 1, "Output"),
           Device("MBX-12", 1, 1, 0, "Mailbox unit", {{2, Bins()}, {3, Bins()}, {5, Bins()}}),
           Device("AX204", 1, 1, 0, ""), Device("AX205", 1, 1, 0, "", {{0, Bins()}}),
           Device("AX211", 0, 1, 0, ""), Device("AX212", 0, 1, 0, "Never offered"),
           Device("AX214", 0, 1, 0, "Nor this one"), Device(kDeepInputDrawer, 0, 1, 0, "")});
}

class GInstalledAccessoriesTest : public ModulePageTest {
 protected:
  // The values start away from what a reset writes, so that a reset shows: 248 is 3 and becomes 1,
  // 278 is 1 and becomes 0, the two names in 314 go, and 258 and 263 become 19. Call it before
  // OpenAccessories(), which builds its adapters on the document.
  void UseAccessorySettings(const char* output, const char* input) {
    UseSettings({String(316, output), Value(213, 0), Value(248, 3), Value(278, 1),
                 Composite(314, {String(0, "Anna"), String(0, "Ben")}), Value(313, 0),
                 String(315, input), Value(258, 1), Value(263, 4), Value(264, 1), Value(320, 0),
                 Value(204, 0), Value(308, 0), Value(239, 0), Value(441, 0), Value(520, 0),
                 Value(274, 8)});
  }
  // All three controls are opened together because a choice in one has to show in the others, such
  // as the drawer box following the input list.
  HWND OpenAccessories() {
    const GItemHelp drawer[] = {{kDrawerBox, 627}, {0, 0}};
    const GItemHelp output[] = {{kOutputList, 602}, {kModeLabel, 603}, {kModeList, 603}, {0, 0}};
    const GItemHelp input[] = {{kInputList, 604}, {7038, kNoHelp}, {0, 0}};
    return Open(kAccessoriesPage,
                {new GCheckBox(new GInputDrawerAdapter(&Document()), drawer),
                 new GOutputAccessoryControl(new GOutputAccessoryAdapter(&Document()), output),
                 new GInputAccessoryControl(new GInputAccessoryAdapter(&Document()), input)});
  }
  bool DrawerTicked() const { return IsDlgButtonChecked(Window(), kDrawerBox) == BST_CHECKED; }
  std::vector<std::u16string> Texts(int item) { return ListOf(Window(), item).texts; }
  // Counts the entries of 314, which starts with two names.
  size_t MailboxNames() { return Settings()->FindById(314)->Entries(); }
};

TEST_F(GInstalledAccessoriesTest, TheListsOfferTheOptionalDevicesOfEachSide) {
  // Entry 0 of both lists is the text for no accessory, also when nothing else can be offered.
  // Devices without a text of their own are named by the table's string, or by the model string,
  // as AX204 is.
  const std::u16string none = ResourceString(11150);
  struct Case {
    const char* edge;
    GObjectBase* devices;
    std::vector<std::u16string> output, input;
  };
  const Case cases[] = {
      {"no optional devices: no accessory alone",
       Composite(90, {Device("Input", 0, 0, 1, ""), Device("Output", 1, 0, 1, "")}),
       {none},
       {none}},
      {"own texts, model strings, the table's strings; never AX212 or AX214",
       Accessories(),
       {none, u"Mailbox unit", u"AX204", ResourceString(11149)},
       {none, ResourceString(11160), ResourceString(11213)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The page is closed before its document goes, because its adapters were built on that
    // document.
    Close();
    document_.reset();
    // The devices of the previous case are taken out first; otherwise the configuration would hold
    // two composites with id 90.
    delete driver_.Configuration().RemoveChildById(90);
    driver_.Configure(c.devices);
    UseAccessorySettings("", "");
    ASSERT_NE(OpenAccessories(), nullptr);
    EXPECT_EQ(Texts(kOutputList), c.output);
    EXPECT_EQ(Texts(kInputList), c.input);
    EXPECT_EQ(ListOf(Window(), kOutputList).selection, 0);
  }
  // Makes sure that the table's text for AX205 differs from its model string. If they were equal,
  // the list check above could not tell which of the two was used.
  EXPECT_NE(ResourceString(11149), u"AX205");
}

TEST_F(GInstalledAccessoriesTest, AnotherOutputAccessoryResetsTheOutputSettings) {
  driver_.Configure(Accessories());
  UseAccessorySettings("", "");
  ASSERT_NE(OpenAccessories(), nullptr);
  // Choosing MBX-12 moves 213 from 0 to 2, the first of its modes 2, 3 and 5, and the mode list
  // shows their texts in that order.
  ASSERT_TRUE(UiSelect(Item(kOutputList), 1));
  EXPECT_EQ(StringSetting(316), "MBX-12");
  EXPECT_EQ(SettingValue(213), 2) << "the accessory's selected mode";
  EXPECT_EQ(SettingValue(248), 1);
  EXPECT_EQ(SettingValue(278), 0);
  EXPECT_EQ(MailboxNames(), 0u);
  EXPECT_EQ(Texts(kModeList),
            (std::vector<std::u16string>{ResourceString(11155), ResourceString(11159),
                                         ResourceString(11157)}));
  EXPECT_TRUE(Enabled(kModeList));

  // Both settings are moved off their reset values again, so that a second reset would be noticed
  // when the same entry is chosen.
  SetSetting(248, 3);
  SetSetting(278, 1);
  ASSERT_TRUE(UiSelect(Item(kOutputList), 1));
  EXPECT_EQ(SettingValue(248), 3) << "the same accessory again changes nothing";
  EXPECT_EQ(SettingValue(278), 1);

  // Entry 1 of the mode list is mode 3. 248 was set to 3 above, so the 1 found afterwards comes
  // from this change of mode.
  ASSERT_TRUE(UiSelect(Item(kModeList), 1));
  EXPECT_EQ(SettingValue(213), 3);
  EXPECT_EQ(SettingValue(248), 1) << "another mode resets the output bin";

  // AX204 was given no modes, so 213 falls back to 0 and the mode list holds nothing but the text
  // for no accessory.
  ASSERT_TRUE(UiSelect(Item(kOutputList), 2));
  EXPECT_EQ(StringSetting(316), "AX204");
  EXPECT_EQ(SettingValue(213), 0);
  EXPECT_EQ(Texts(kModeList), (std::vector<std::u16string>{ResourceString(11150)}));
  EXPECT_FALSE(Enabled(kModeList)) << "fewer than two modes";
}

// The stapler's two modes (3 and 5, neither the mode 2 a mailbox has) make
// its mode list one to choose from as soon as it is chosen.
TEST_F(GInstalledAccessoriesTest, TheModeListFollowsTheChosenAccessoryAtOnce) {
  // Without MBX-12 the output entries move up: AX204 is entry 1 and AX205 entry 2.
  driver_.Configure(
      Composite(90, {Device("Output", 1, 0, 1, "Output"), Device("AX204", 1, 1, 0, ""),
                     Device("AX205", 1, 1, 0, "", {{3, Bins()}, {5, Bins()}})}));
  UseAccessorySettings("", "");
  ASSERT_NE(OpenAccessories(), nullptr);
  EXPECT_FALSE(Enabled(kModeList)) << "no accessory";
  // The steps run on one open page, so they test that the mode list is enabled and disabled again
  // on each choice, not just when the page opens.
  const struct {
    const char* edge;
    int accessory;
    bool modes;
  } steps[] = {{"the stapler", 2, true},
               {"an accessory of one mode", 1, false},
               {"the stapler again", 2, true},
               {"no accessory", 0, false}};
  for (const auto& step : steps) {
    ASSERT_TRUE(UiSelect(Item(kOutputList), step.accessory)) << step.edge;
    EXPECT_EQ(Enabled(kModeList), step.modes) << step.edge;
  }
}

// The drawer box and the additional input drawer in the input list are one
// choice, whichever of them the person changes; with the deep input drawer
// the box is that drawer's tray and leaves the list alone.
TEST_F(GInstalledAccessoriesTest, TheDrawerBoxAndTheInputListAlwaysAgree) {
  driver_.Configure(Accessories());
  UseAccessorySettings("", "");
  ASSERT_NE(OpenAccessories(), nullptr);
  // Each step starts from the state the one before it left. Clearing the box after AX211 empties
  // 315, but after the deep drawer it keeps that model and changes only 320 from 1 to 0 and 274
  // from 7 to 8. The last step then has to tick the box again, although an input accessory was
  // already chosen.
  const struct {
    const char* edge;
    bool click;  // the box clicked, else the input list's entry `entry` chosen
    int entry;   // the input list's entry shown afterwards: 0 none, 1 AX211, 2 deep
    const char* model;
    bool ticked;
  } steps[] = {
      {"the box ticked chooses the drawer", true, 1, "AX211", true},
      {"the box cleared removes it", true, 0, "", false},
      {"the drawer chosen ticks the box", false, 1, "AX211", true},
      {"no accessory chosen clears it", false, 0, "", false},
      {"the deep drawer ticks the box for its tray", false, 2, kDeepInputDrawer, true},
      {"its tray cleared keeps the deep drawer", true, 2, kDeepInputDrawer, false},
      {"the drawer after the deep one ticks the box", false, 1, "AX211", true},
  };
  for (const auto& step : steps) {
    if (step.click) {
      ASSERT_TRUE(UiClick(Item(kDrawerBox))) << step.edge;
    } else {
      ASSERT_TRUE(UiSelect(Item(kInputList), step.entry)) << step.edge;
    }
    // The choice is checked in the settings and on the screen, since a control that wrote the
    // right value could still leave the other one showing the old state.
    EXPECT_EQ(StringSetting(315), step.model) << step.edge;
    EXPECT_EQ(SettingValue(320), step.ticked ? 1 : 0) << step.edge;
    EXPECT_EQ(SettingValue(274), step.ticked ? 7 : 8) << step.edge;
    EXPECT_EQ(DrawerTicked(), step.ticked) << step.edge;
    EXPECT_EQ(ListOf(Window(), kInputList).selection, step.entry) << step.edge;
  }
}

TEST_F(GInstalledAccessoriesTest, AConfigurationFromThePrinterFixesTheMode) {
  driver_.Configure(Accessories());
  UseAccessorySettings("MBX-12", "");
  // Must follow UseAccessorySettings(), which sets 313 to 0, and come before the page opens.
  SetSetting(313, 2);
  ASSERT_NE(OpenAccessories(), nullptr);
  // MBX-12 has three modes, so its mode list would normally be enabled. That it is not comes from
  // 313 alone, and the accessory itself can still be changed.
  EXPECT_EQ(ListOf(Window(), kOutputList).selection, 1);
  EXPECT_TRUE(Enabled(kOutputList));
  EXPECT_FALSE(Enabled(kModeList));
  EXPECT_FALSE(Enabled(kModeLabel));
}

TEST_F(GInstalledAccessoriesTest, AnotherInputAccessoryResetsThePaperSources) {
  driver_.Configure(Accessories());
  UseAccessorySettings("", "");
  ASSERT_NE(OpenAccessories(), nullptr);
  // Entry 1 is AX211. The paper sources leave their starting values: 258 goes from 1 to 19, 263
  // from 4 to 19 and 264 from 1 to 0.
  ASSERT_TRUE(UiSelect(Item(kInputList), 1));
  EXPECT_EQ(StringSetting(315), "AX211");
  EXPECT_EQ(SettingValue(258), 19);
  EXPECT_EQ(SettingValue(263), 19);
  EXPECT_EQ(SettingValue(264), 0);
  EXPECT_EQ(SettingValue(320), 1) << "the drawer box is the same choice";
  EXPECT_EQ(SettingValue(274), 7);

  // 258 is put back to 1 by hand; if choosing AX211 again counted as a change, it would return to
  // 19.
  SetSetting(258, 1);
  ASSERT_TRUE(UiSelect(Item(kInputList), 1));
  EXPECT_EQ(SettingValue(258), 1) << "the same accessory again changes nothing";
}

TEST_F(GInstalledAccessoriesTest, TheDeepInputDrawerTakesTheOutputAccessorysPlace) {
  driver_.Configure(Accessories());
  // An output accessory is installed at the start, so that the deep drawer has something to
  // remove.
  UseAccessorySettings("MBX-12", "");
  ASSERT_NE(OpenAccessories(), nullptr);
  ASSERT_TRUE(UiSelect(Item(kInputList), 2));
  EXPECT_EQ(StringSetting(316), "");
  // All six were 0 at the start, so this one choice turned them on.
  for (int id : {320, 204, 308, 239, 441, 520}) EXPECT_EQ(SettingValue(id), 1) << id;
  EXPECT_EQ(SettingValue(274), 7);
  EXPECT_FALSE(Enabled(kOutputList));
  EXPECT_FALSE(Enabled(kModeList));

  // Leaving the deep drawer takes back what it switched on, except 441, which is why that id is
  // missing from the loop and checked by itself.
  ASSERT_TRUE(UiSelect(Item(kInputList), 0));
  EXPECT_EQ(StringSetting(315), "");
  for (int id : {320, 204, 308, 239, 520}) EXPECT_EQ(SettingValue(id), 0) << id;
  EXPECT_EQ(SettingValue(441), 1) << "kept on";
  EXPECT_EQ(SettingValue(274), 8);
  EXPECT_TRUE(Enabled(kOutputList));
}

TEST_F(GInstalledAccessoriesTest, AConfigurationWithoutDevicesListsNoAccessoryOnly) {
  // Nothing is configured here, so the stored names match no device. The lists still need their
  // entry for no accessory, and choosing it replaces the stored MBX-12 with an empty name.
  UseAccessorySettings("MBX-12", "AX211");
  ASSERT_NE(OpenAccessories(), nullptr);
  EXPECT_EQ(Texts(kOutputList), (std::vector<std::u16string>{ResourceString(11150)}));
  EXPECT_EQ(Texts(kModeList), (std::vector<std::u16string>{ResourceString(11150)}));
  ASSERT_TRUE(UiSelect(Item(kOutputList), 0));
  EXPECT_EQ(StringSetting(316), "");
}

// The about box lists what the configuration has built in, then the duplex
// unit while it is installed and the drawer and the output accessory the
// device page installed, as its lists name them: nothing that is not.
TEST_F(GInstalledAccessoriesTest, TheAboutBoxListsOnlyWhatIsInstalled) {
  driver_.Configure(Accessories());
  // The built-in line comes from composite 450. The built-in devices named Input and Output in
  // composite 90 must not appear in the list.
  driver_.Configure(Composite(450, {new GDisplayStringAttribute(1, 0, "Tray 1", nullptr)}));
  const std::u16string duplexUnit = ResourceString(11214);
  const struct {
    const char* edge;
    int16_t duplexUnit;  // 308
    const char* output;
    const char* input;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"none installed: the built-in ones alone", 0, "", "", {u"Tray 1"}},
      {"the duplex unit", 1, "", "", {u"Tray 1", duplexUnit}},
      {"the drawer and the stapler, no duplex unit",
       0,
       "AX205",
       "AX211",
       {u"Tray 1", ResourceString(11160), ResourceString(11149)}},
      {"all three",
       1,
       "AX205",
       "AX211",
       {u"Tray 1", duplexUnit, ResourceString(11160), ResourceString(11149)}},
      {"an accessory by its own text", 0, "MBX-12", "", {u"Tray 1", u"Mailbox unit"}},
  };
  // Checks the resource text itself, so that a missing string cannot make the comparisons below
  // pass with an empty line.
  ASSERT_EQ(duplexUnit, u"Duplex unit");
  for (const auto& c : cases) {
    // The cases differ only in their settings, so the document is renewed while the configuration
    // stays. 308 has to be set after UseAccessorySettings(), which writes 0 to it.
    document_.reset();
    UseAccessorySettings(c.output, c.input);
    SetSetting(308, c.duplexUnit);
    std::list<RWWString> lines;
    // The list is filled straight from the document, so no dialog has to be open.
    FillInstalledOptions(lines, &Document());
    std::vector<std::u16string> texts;
    for (const RWWString& line : lines) texts.push_back(line.str());
    EXPECT_EQ(texts, c.lines) << c.edge;
  }
}

}  // namespace
