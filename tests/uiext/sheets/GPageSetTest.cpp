// What the page set decides from the printer language (the quality
// sub-dialog of the finishing page and whether the paper page offers custom
// sizes) and the conflict indicators each page builder places.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/uiext/UIExtPageSupport.h"
#include "uiext/controls/GAbout.h"
#include "uiext/controls/GConflictIndicator.h"
#include "uiext/controls/GEnumChoice.h"
#include "uiext/controls/GLogoControl.h"
#include "uiext/controls/GPagePreviewControl.h"
#include "uiext/controls/GQuickSet.h"
#include "uiext/controls/GSettingCheckBox.h"
#include "uiext/controls/GSharedControls.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/options/GOptionCheckBoxes.h"
#include "uiext/quality/GColorMode.h"
#include "uiext/quality/GQualityCheckBoxes.h"
#include "uiext/quality/GQualityPreset.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

// Both answers are checked from one table because they split the languages differently: the PCL
// pair shares dialog 9000 while PCL 5e alone lacks custom sizes. The language 0 stands for one
// that neither function knows; it gets no dialog (template 0) but keeps the custom size button.
TEST(GPageSet, TheLanguageChoosesTheQualityDialogAndTheCustomSizeButton) {
  struct Case {
    int32_t language;
    uint16_t qualityDialog;
    bool customSizes;
  };
  const Case cases[] = {{kLanguagePclXL, 9000, true},
                        {kLanguagePcl5e, 9000, false},
                        {kLanguagePostScript, 13000, true},
                        {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(QualityDialogTemplate(c.language), c.qualityDialog);
    EXPECT_EQ(HasCustomSizeButton(c.language), c.customSizes);
  }
}

// An indicator as a page holds it: item, watched pair, kind.
struct Indicator {
  uint16_t item;
  int32_t lockStateId, messageId, kind;
  // The memberwise comparison lets whole vectors of indicators be compared in one expectation,
  // order included.
  bool operator==(const Indicator&) const = default;
};

// gtest uses this to print a mismatch. The ids are shown in hex, as the tables below write them,
// and the stream goes back to decimal before the kind; the tail prints as "{1013, 0x40000049,
// 0x4000004a, kind 1}". Leaving hex on would also change the numbers printed after it.
std::ostream& operator<<(std::ostream& out, const Indicator& i) {
  return out << "{" << i.item << std::hex << ", 0x" << i.lockStateId << ", 0x" << i.messageId
             << std::dec << ", kind " << i.kind << "}";
}

using Builder = GPropertyPage* (*)(const GPageBuildContext&);

class GPageSetIndicatorTest : public PageSetTestBase {};

TEST_F(GPageSetIndicatorTest, EachPageHoldsItsIndicatorsInOrder) {
  // The page-wide indicator that closes the document pages. It watches the same pair as item 2025
  // of the paper page and 6014 of the effects page, so the item id is what tells them apart; 6014
  // differs in kind as well.
  const Indicator tail{1013, 0x40000049, 0x4000004A, 1};
  struct Case {
    const char* page;
    Builder build;
    std::vector<Indicator> indicators;
  };
  // The lists are complete, not excerpts: a page with an empty list must hold no indicator at all.
  // The colour, paper tray and device settings pages have no tail.
  const Case cases[] = {
      {"basics", BuildBasicsPage, {tail}},
      {"paper",
       BuildPaperPage,
       {{2024, 0x40000046, 0x40000047, 0}, {2025, 0x40000049, 0x4000004A, 1}, tail}},
      {"finishing",
       BuildFinishingPage,
       {{3013, 0x4000001C, 0x4000001D, 0},
        {3026, 0x4000002E, 0x4000002F, 0},
        {3028, 0x4000003A, 0x4000003B, 0},
        {3043, 0x40000079, 0x4000007A, 0},
        {3018, 0x40000028, 0x40000029, 0},
        tail}},
      {"destination", BuildDestinationPage, {tail}},
      {"PostScript", BuildPostScriptPage, {tail}},
      {"effects",
       BuildEffectsPage,
       {{6025, 0x4000002B, 0x4000002C, 0},
        {6026, 0x40000031, 0x40000032, 0},
        {6014, 0x40000049, 0x4000004A, 0},
        tail}},
      {"colour", BuildColorPage, {}},
      {"paper trays", BuildTrayPage, {}},
      {"device settings",
       BuildDevicePage,
       {{7021, 0x4000003D, 0x4000003E, 0}, {7051, 0x40000040, 0x40000041, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::unique_ptr<GPropertyPage> page = Build(c.build, kLanguagePclXL);
    ASSERT_NE(page, nullptr);
    std::vector<Indicator> held;
    for (const auto& control : page->GetControls()) {
      auto* indicator = dynamic_cast<GConflictIndicatorControl*>(control.get());
      if (indicator == nullptr) continue;
      // The entry after the first must be the terminator. This matters because item 0 is the one
      // recorded below, so a second item would otherwise go unnoticed.
      ASSERT_EQ(indicator->GetHelpTable()[1].itemId, 0u) << "one item";
      EXPECT_EQ(indicator->GetHelpTable()[0].helpId, kNoHelp);
      // The watched pair is read from the indicator's adapter and the item from the control, so
      // the comparison also catches an indicator that sits in the right place but is wired to
      // another page's conflict.
      held.push_back({indicator->GetItemId(0), indicator->GetAdapter()->GetLockStateId(),
                      indicator->GetAdapter()->GetMessageAttributeId(), indicator->GetKind()});
    }
    EXPECT_EQ(held, c.indicators);
  }
}

// Every page of both sheets carries the about logo; on the document pages it
// opens the common tail that the page-wide indicator closes,
// and the copies and orientation page also has the about push button.
TEST_F(GPageSetIndicatorTest, EachPageCarriesTheAboutLogo) {
  struct Case {
    const char* page;
    Builder build;
    std::vector<std::string> about;  // "item/help kind", in order
    // Whether the page ends with the page-wide indicator; the three pages with false here are
    // those with an empty list or no 1013 entry in the test above.
    bool tail;
  };
  const Case cases[] = {
      {"basics", BuildBasicsPage, {"1050/105 button", "11525/-1 logo"}, true},
      {"paper", BuildPaperPage, {"11525/-1 logo"}, true},
      {"finishing", BuildFinishingPage, {"11525/-1 logo"}, true},
      {"destination", BuildDestinationPage, {"11525/-1 logo"}, true},
      {"PostScript", BuildPostScriptPage, {"11525/-1 logo"}, true},
      {"effects", BuildEffectsPage, {"11525/-1 logo"}, true},
      {"colour", BuildColorPage, {"11525/-1 logo"}, false},
      {"paper trays", BuildTrayPage, {"11525/-1 logo"}, false},
      {"device settings", BuildDevicePage, {"11525/-1 logo"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::unique_ptr<GPropertyPage> page = Build(c.build, kLanguagePclXL);
    ASSERT_NE(page, nullptr);
    std::vector<std::string> about;
    const auto& controls = page->GetControls();
    // The loop runs by index because the tail check needs to know whether a control follows the
    // logo.
    for (size_t i = 0; i < controls.size(); ++i) {
      GDialogControlBase* control = controls[i].get();
      const bool logo = dynamic_cast<GAboutLogoButton*>(control) != nullptr;
      // Both about controls are collected in page order, so the basics page must have its push
      // button ahead of its logo; other controls are passed over.
      if (!logo && dynamic_cast<GAboutButton*>(control) == nullptr) continue;
      const GItemHelp* items = control->GetHelpTable();
      EXPECT_EQ(items[1].itemId, 0u) << "one item";
      about.push_back(std::to_string(items[0].itemId) + "/" + HelpText(items[0].helpId) +
                      (logo ? " logo" : " button"));
      if (logo && c.tail) {
        // A logo in last place would mean that the tail is missing. The check asks for a later
        // control and for 1013 at the very end, and leaves open what stands between them.
        ASSERT_LT(i + 1, controls.size());
        auto* last = dynamic_cast<GConflictIndicatorControl*>(controls.back().get());
        ASSERT_NE(last, nullptr) << "the page-wide indicator ends the tail the logo starts";
        EXPECT_EQ(last->GetItemId(0), 1013);
      }
    }
    EXPECT_EQ(about, c.about);
  }
}

// The first controls of the basics and paper pages as item tables
// ("item/help ..."), before the about controls and the common tail; the
// paper page offers custom sizes except on PCL 5e, where the paper source
// list follows the group indicator.
TEST_F(GPageSetIndicatorTest, TheBasicsAndPaperPagesStartWithTheirControls) {
  // The language is part of the case because the paper page changes with it: the first four
  // controls are the same, and the fifth is 2016 on PCL XL but 2018 on PCL 5e.
  struct Case {
    const char* page;
    Builder build;
    int32_t language;
    std::vector<std::string> first;
  };
  const Case cases[] = {
      {"basics",
       BuildBasicsPage,
       kLanguagePclXL,
       {"1021/101 1022/101 1024/101 1023/101", "1031/102 1032/103 1033/104", "1050/105"}},
      {"paper",
       BuildPaperPage,
       kLanguagePclXL,
       {"2010/216 2011/-1", "2022/214 2023/214", "2015/202 2014/215", "2024/-1", "2016/206"}},
      {"paper, PCL 5e",
       BuildPaperPage,
       kLanguagePcl5e,
       {"2010/216 2011/-1", "2022/214 2023/214", "2015/202 2014/215", "2024/-1", "2018/203"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::unique_ptr<GPropertyPage> page = Build(c.build, c.language);
    ASSERT_NE(page, nullptr);
    std::vector<std::string> first;
    for (const auto& control : page->GetControls()) {
      // The expected list sets how many controls are read, so later ones are free to change. A
      // page that is too short gives a shorter list and fails the comparison.
      if (first.size() == c.first.size()) break;
      std::string table;
      for (const GItemHelp* item = control->GetHelpTable(); item->itemId != 0; ++item) {
        // The space goes in front of an item once the string has content, so a table with one item
        // has no blank at either end and can be compared as it stands.
        table += (table.empty() ? "" : " ") + std::to_string(item->itemId) + "/" +
                 HelpText(item->helpId);
      }
      first.push_back(table);
    }
    EXPECT_EQ(first, c.first);
  }
}

// The option controls, logos and indicators of a page or sub-dialog, each
// as "kind item/help" (the items after the first as "+item"); the controls
// of other feature areas are left out.
std::vector<std::string> OptionControls(const GPropertyPageBase& page) {
  // Three tests compare these strings exactly, so a new control type added to the chain below
  // changes the expected lists of the pages and dialogs that hold it.
  std::vector<std::string> described;
  for (const auto& owned : page.GetControls()) {
    GDialogControlBase* control = owned.get();
    std::string kind;
    // The first cast that succeeds decides the kind, so a type derived from another in the chain
    // has to be tried before its base. Moving the general check boxes to the front could hide a
    // more specific kind behind them.
    if (dynamic_cast<GConflictIndicatorControl*>(control) != nullptr) {
      kind = "indicator";
    } else if (dynamic_cast<GAccessoryOptionsButton*>(control) != nullptr) {
      kind = "accessory options";
    } else if (dynamic_cast<GTriStateCheckBox*>(control) != nullptr) {
      kind = "three-state";
    } else if (dynamic_cast<GQualityOptionCheckBox*>(control) != nullptr) {
      kind = "quality option";
    } else if (dynamic_cast<GQualityCheckBoxControl*>(control) != nullptr) {
      kind = "quality box";
    } else if (dynamic_cast<GDetailCheckBoxControl*>(control) != nullptr) {
      kind = "detail box";
    } else if (auto* box = dynamic_cast<GCheckBox*>(control)) {
      // The setting id goes into the kind, because several boxes share this type; 320 with item
      // 7022 gives "check box 320 7022/627".
      kind = "check box " + std::to_string(box->GetAdapter()->GetId());
    } else if (dynamic_cast<GCheckBoxControl*>(control) != nullptr) {
      kind = "plain check box";
    } else if (dynamic_cast<GOptionalCheckBoxControl*>(control) != nullptr) {
      kind = "optional check box";
    } else if (dynamic_cast<GLogoControl*>(control) != nullptr) {
      kind = "logo";
    } else if (dynamic_cast<GAboutLogoButton*>(control) != nullptr) {
      kind = "about logo";
    } else if (dynamic_cast<GTwoValueCheckBoxControl*>(control) != nullptr) {
      kind = "two values";
    } else if (dynamic_cast<GHiddenItemsControl*>(control) != nullptr) {
      kind = "hidden";
    } else if (auto* list = dynamic_cast<GEnumChoiceListControl*>(control)) {
      // Three ids describe a choice list: composite, setting and list of choices, in that order,
      // as in "choice list 364/605/606 13525/1214". Two lists with the same item but another
      // setting would thus not compare equal.
      const GEnumChoiceAdapter* adapter = list->GetAdapter();
      kind = "choice list " + std::to_string(adapter->GetCompositeId()) + "/" +
             std::to_string(adapter->GetSettingId()) + "/" +
             std::to_string(adapter->GetChoiceListId());
    } else {
      // Skipping a control here removes it from the result without a trace, so these lists prove
      // the order of the known kinds and say nothing about what lies between them.
      continue;
    }
    // The first entry is read before the terminator is looked for, so a control of a listed kind
    // must have at least one item.
    const GItemHelp* items = control->GetHelpTable();
    std::string text =
        kind + " " + std::to_string(items[0].itemId) + "/" + HelpText(items[0].helpId);
    for (const GItemHelp* item = items + 1; item->itemId != 0; ++item)
      text += " +" + std::to_string(item->itemId) + "/" + HelpText(item->helpId);
    described.push_back(text);
  }
  return described;
}

// The colour page appears twice because the language changes its controls: PostScript uses items
// 13526 and 13525 as working controls, while PCL XL has one control of kind "hidden" that covers
// both of them and three more.
TEST_F(GPageSetIndicatorTest, OptionControlsJoinTheirPagesInOrder) {
  struct Case {
    const char* page;
    Builder build;
    int32_t language;
    std::vector<std::string> controls;
  };
  const Case cases[] = {
      {"finishing",
       BuildFinishingPage,
       kLanguagePclXL,
       {"indicator 3013/-1", "indicator 3026/-1", "indicator 3028/-1", "indicator 3043/-1",
        "indicator 3018/-1", "plain check box 3027/305", "plain check box 3042/343",
        "accessory options 3029/306", "about logo 11525/-1", "indicator 1013/-1"}},
      {"effects",
       BuildEffectsPage,
       kLanguagePclXL,
       {"logo 6019/-1", "indicator 6025/-1", "indicator 6026/-1", "optional check box 6012/503",
        "indicator 6014/-1", "about logo 11525/-1", "indicator 1013/-1"}},
      {"device settings",
       BuildDevicePage,
       kLanguagePclXL,
       {"indicator 7021/-1", "check box 320 7022/627", "plain check box 7023/607",
        "indicator 7051/-1", "about logo 11525/-1"}},
      {"colour, PostScript",
       BuildColorPage,
       kLanguagePostScript,
       {"check box 296 14116/1211", "two values 13526/1213", "choice list 364/605/606 13525/1214",
        "about logo 11525/-1"}},
      {"colour, PCL XL",
       BuildColorPage,
       kLanguagePclXL,
       {"check box 296 14116/1211", "hidden 13526/1213 +13528/-1 +13530/-1 +13525/1214 +13527/-1",
        "about logo 11525/-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::unique_ptr<GPropertyPage> page = Build(c.build, c.language);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(OptionControls(*page), c.controls);
    for (const auto& control : page->GetControls()) {
      // Pages without an accessory button pass through this loop with nothing checked; the
      // expected list above is what guarantees that the finishing page has one.
      auto* button = dynamic_cast<GAccessoryOptionsButton*>(control.get());
      if (button == nullptr) continue;
      const GSettingsDialog* options = button->GetSubDialog();
      ASSERT_NE(options, nullptr);
      EXPECT_EQ(options->GetTemplateId(), 3500);
      EXPECT_EQ(options->GetHelpContextId(), 65535);
      // The sub-dialog ends with its own indicator, 1014, instead of the 1013 of the pages.
      EXPECT_EQ(OptionControls(*options), (std::vector<std::string>{"indicator 1014/-1"}));
    }
  }
}

TEST_F(GPageSetIndicatorTest, TheQualityDialogHoldsItsOptionBoxesInOrder) {
  // Boxes and the indicators that belong to them alternate here, so the order has to be kept in
  // pairs. PostScript holds exactly this list.
  const std::vector<std::string> common{"detail box 9016/331",    "three-state 9030/345",
                                        "indicator 3037/-1",      "quality option 6044/346",
                                        "check box 703 9032/344", "indicator 3039/-1",
                                        "check box 702 9031/347", "indicator 3038/-1"};
  // The PCL list is the common one with two entries in front, built by insertion so that a change
  // to the common part is made in one place.
  std::vector<std::string> pcl{"quality box 3021/313", "indicator 3023/-1"};
  pcl.insert(pcl.end(), common.begin(), common.end());
  struct Case {
    int32_t language;
    uint16_t templateId;
    // A pointer, so that both PCL cases can share one list and the unknown language can have none;
    // the lists are locals that outlive the loop.
    const std::vector<std::string>* controls;
  };
  for (const Case& c : {Case{kLanguagePclXL, 9000, &pcl}, Case{kLanguagePcl5e, 9000, &pcl},
                        Case{kLanguagePostScript, 13000, &common}, Case{0, 0, nullptr}}) {
    SCOPED_TRACE(c.language);
    GPageBuildContext context;
    context.document = &Document();
    context.languageClass = c.language;
    std::unique_ptr<GSettingsDialog> dialog(BuildQualityDialog(context));
    // Template 0 marks the case with no dialog. The loop must go on to the next case here, since
    // both the dialog and the expected list are null.
    if (c.templateId == 0) {
      EXPECT_EQ(dialog, nullptr) << "no quality dialog for another language";
      continue;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTemplateId(), c.templateId);
    EXPECT_EQ(dialog->GetHelpContextId(), kQualityDialogHelp);
    EXPECT_EQ(OptionControls(*dialog), *c.controls) << "the option 293 only for PCL";
  }
}

// Every control's item table ("item/help ..."), in the page's order.
std::vector<std::string> ItemTables(const GPropertyPageBase& page) {
  // Unlike OptionControls this keeps one string per control whatever its type, so positions and
  // counts match the page's own list.
  std::vector<std::string> tables;
  for (const auto& control : page.GetControls()) {
    std::string table;
    for (const GItemHelp* item = control->GetHelpTable(); item->itemId != 0; ++item)
      table +=
          (table.empty() ? "" : " ") + std::to_string(item->itemId) + "/" + HelpText(item->helpId);
    tables.push_back(table);
  }
  return tables;
}

// `wanted` in its order among `tables` (others may come between); the
// first one missing or out of order, else "".
std::string FirstOutOfOrder(const std::vector<std::string>& tables,
                            const std::vector<std::string>& wanted) {
  // The search goes on from the match itself, not from the place after it, so the same string
  // twice in a row in `wanted` is met by a single control. Returning the string that was not found
  // makes a failed comparison print which control is missing or misplaced.
  auto at = tables.begin();
  for (const std::string& table : wanted) {
    at = std::find(at, tables.end(), table);
    if (at == tables.end()) return table;
  }
  return "";
}

// The media, colour and quality controls among the others of their pages.
TEST_F(GPageSetIndicatorTest, MediaColourAndQualityControlsSitInTheirPagesOrder) {
  // Three things are checked per page: the order of the named controls, the template of the
  // quality sub-dialog, and the end of the colour page. The finishing page is built for three
  // languages, because its quality controls and their dialog depend on the language.
  struct Case {
    const char* page;
    Builder build;
    int32_t language;
    std::vector<std::string> order;
    uint16_t qualityDialog;  // the details button's sub-dialog, 0 for no button
  };
  const Case cases[] = {
      {"paper",
       BuildPaperPage,
       kLanguagePclXL,
       {"2010/216 2011/-1", "2022/214 2023/214", "2015/202 2014/215", "2024/-1", "2016/206",
        "2018/203", "2020/205", "2025/-1", "11525/-1", "1013/-1"},
       0},
      {"finishing, PCL XL",
       BuildFinishingPage,
       kLanguagePclXL,
       {"3029/306", "3031/310 3032/315 3033/312", "3034/321", "11525/-1", "1013/-1"},
       9000},
      {"finishing, PostScript",
       BuildFinishingPage,
       kLanguagePostScript,
       {"3029/306", "3031/310 3032/315 3033/312", "3034/321", "11525/-1"},
       13000},
      {"finishing, another language: no presets", BuildFinishingPage, 0, {"3029/306"}, 0},
      {"colour",
       BuildColorPage,
       kLanguagePclXL,
       {"14002/1205 14003/1206 14001/-1", "14004/1207", "14116/1211", "11525/-1", "1070/901"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::unique_ptr<GPropertyPage> page = Build(c.build, c.language);
    ASSERT_NE(page, nullptr);
    const std::vector<std::string> tables = ItemTables(*page);
    EXPECT_EQ(FirstOutOfOrder(tables, c.order), "");
    // Reset for each case, so a page without a details button compares as 0, the value the table
    // uses for "no button".
    uint16_t qualityDialog = 0;
    for (const auto& control : page->GetControls())
      if (auto* details = dynamic_cast<GQualityDetailsButton*>(control.get())) {
        ASSERT_NE(details->GetSubDialog(), nullptr);
        qualityDialog = details->GetSubDialog()->GetTemplateId();
        EXPECT_EQ(details->GetSubDialog()->GetHelpContextId(), kQualityDialogHelp);
      }
    EXPECT_EQ(qualityDialog, c.qualityDialog);
    // Comparing the builder's address picks out the colour page without relying on the case's
    // label.
    if (c.build == BuildColorPage) {
      // The last two places are checked by type and counted from the end, so controls added
      // earlier on the page do not disturb them. The size check comes first because the index
      // below would wrap on a shorter list.
      const auto& controls = page->GetControls();
      ASSERT_GE(controls.size(), 2u);
      EXPECT_NE(dynamic_cast<GPagePreviewControl*>(controls[controls.size() - 2].get()), nullptr)
          << "the page preview comes before the quick sets";
      EXPECT_NE(dynamic_cast<GQuickSetListControl*>(controls.back().get()), nullptr)
          << "the quick sets close the colour page, with no page-wide indicator";
    }
    // The order check cannot show that something is absent, so the preset controls are counted
    // here: for a language without a quality dialog there must be none.
    if (c.qualityDialog == 0 && c.build == BuildFinishingPage) {
      EXPECT_EQ(std::count(tables.begin(), tables.end(), "3031/310 3032/315 3033/312"), 0);
    }
  }

  // The dialog is built again to place the control with items 9008 and 9009 between 3039 and 9031.
  // OptionControls leaves that control out, so the full comparison in the test above does not
  // notice where it stands.
  GPageBuildContext context;
  context.document = &Document();
  context.languageClass = kLanguagePclXL;
  std::unique_ptr<GSettingsDialog> quality(BuildQualityDialog(context));
  EXPECT_EQ(FirstOutOfOrder(ItemTables(*quality),
                            {"9032/344", "3039/-1", "9008/326 9009/326", "9031/347", "3038/-1"}),
            "");

  // This dialog is built from the document alone, with no language, so there is one expected list.
  // It is compared whole: seven controls, no more.
  std::unique_ptr<GSettingsDialog> colour(BuildColorSettingsDialog(&Document()));
  EXPECT_EQ(colour->GetTemplateId(), 14501);
  EXPECT_EQ(colour->GetHelpContextId(), 1212);
  EXPECT_EQ(ItemTables(*colour),
            (std::vector<std::string>{"13506/1209", "13508/1208", "13511/1209", "13513/1208",
                                      "13516/1209", "13518/1208", "13523/-1"}));
  // Six of the seven controls are choice lists. They all write setting 295, so the list of choices
  // is compared as well; it alternates between two runs, 534 to 536 and 530 to 532, and swapping
  // two neighbours would fail here.
  std::vector<int32_t> lists;
  for (const auto& control : colour->GetControls())
    if (auto* list = dynamic_cast<GEnumChoiceListControl*>(control.get())) {
      EXPECT_EQ(list->GetAdapter()->GetSettingId(), 295);
      lists.push_back(list->GetAdapter()->GetChoiceListId());
    }
  EXPECT_EQ(lists, (std::vector<int32_t>{534, 530, 535, 531, 536, 532}));
}

}  // namespace
