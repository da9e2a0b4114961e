// Where the page builders place the paper source, paper per tray, device
// settings and PostScript controls (in the order the pages dispatch to
// them), the device options button's sub-dialog, and the paper-per-tray
// rule among the registered rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/GFormToTrayDatabase.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/controls/GSubDialogButton.h"
#include "uiext/sheets/GPageSet.h"
#include "uiext/sheets/GSheetRules.h"

namespace {

using namespace uiext_test;

using Builder = GPropertyPage* (*)(const GPageBuildContext&);

// The base fixture supplies the record, the document and the window; this class adds just the
// build context that the three tests hand to the page builders.
class GDevicePagesTest : public ModulePageTest {
 protected:
  // The language is fixed to PostScript, so the controls expected below are those of the
  // PostScript variant of each page. A new context is made per call, so no case can leave a change
  // behind for the next.
  GPageBuildContext Context() {
    GPageBuildContext context;
    context.page = Record();
    context.resources = GetResourceModule();
    context.document = &Document();
    context.languageClass = kLanguagePostScript;
    return context;
  }
};

// A control as "item/help item/help ...".
std::string TableOf(GDialogControlBase& control) {
  std::string table;
  // A help table has no stored length; an entry with item id zero ends it, so the loop must test
  // the id before it reads the help id.
  for (const GItemHelp* item = control.GetHelpTable(); item->itemId != 0; ++item) {
    if (!table.empty()) table += ' ';
    // An item without help is written as -1, so an entry of 7021 with kNoHelp becomes "7021/-1"
    // whatever number the constant has.
    table += std::to_string(item->itemId) + "/" +
             (item->helpId == kNoHelp ? std::string("-1") : std::to_string(item->helpId));
  }
  return table;
}

// Whether `wanted` appears in `tables` in that order (other controls may lie
// between them).
bool InOrder(const std::vector<std::string>& tables, const std::vector<std::string>& wanted) {
  auto next = tables.begin();
  for (const std::string& table : wanted) {
    next = std::find(next, tables.end(), table);
    if (next == tables.end()) return false;
    // Stepping past the match makes a string that is wanted twice need two separate controls;
    // without it one control would satisfy both.
    ++next;
  }
  return true;
}

TEST_F(GDevicePagesTest, TheBuildersPlaceTheControlsInOrder) {
  struct Case {
    const char* page;
    Builder build;
    std::vector<std::string> wanted;
  };
  const Case cases[] = {
      {"paper", BuildPaperPage, {"2024/-1", "2020/205", "2025/-1", "11525/-1", "1013/-1"}},
      {"paper trays", BuildTrayPage, {"12003/701 12006/702 12008/703 12009/704", "11525/-1"}},
      {"device settings",
       BuildDevicePage,
       {"7021/-1", "7023/607", "7033/602 7036/603 7035/603", "7037/604 7038/-1", "7049/628",
        "7051/-1", "7052/605", "11525/-1"}},
      {"PostScript",
       BuildPostScriptPage,
       {"6528/-1 6514/802 6529/-1 6515/803", "6527/-1 6523/805 6041/808 6042/809", "6530/817",
        "11525/-1", "1013/-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // The builder returns a raw pointer that the caller owns, so it is wrapped at once and freed
    // even when the assertion below leaves the test.
    std::unique_ptr<GPropertyPage> page(c.build(Context()));
    ASSERT_NE(page, nullptr);
    std::vector<std::string> tables;
    for (const auto& control : page->GetControls()) tables.push_back(TableOf(*control));
    EXPECT_TRUE(InOrder(tables, c.wanted)) << testing::PrintToString(tables);
  }
}

TEST_F(GDevicePagesTest, TheDeviceOptionsButtonRunsItsSubDialog) {
  ASSERT_NE(Open(BuildDevicePage(Context())), nullptr);
  GDialogControlBase* button = nullptr;
  for (const auto& control : Page()->GetControls())
    if (dynamic_cast<GDeviceOptionsButton*>(control.get()) != nullptr) button = control.get();
  ASSERT_NE(button, nullptr);
  for (const int end : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(end);
    std::u16string caption;
    // The driver has to be set before the message is sent, because the dialog is modal and
    // OnMessage returns only after the dialog has ended. The driver reads the caption first, since
    // its click on the button with id IDOK or IDCANCEL closes the dialog.
    UiSetModalDriver([&](HWND dialog) {
      UiWindowInfo info;
      UiGetWindowInfo(dialog, &info);
      caption = info.text;
      UiClick(GetDlgItem(dialog, end));
    });
    // The result tells the two ends apart: 1 after OK, 0 after Cancel.
    EXPECT_EQ(button->OnMessage(WM_COMMAND, 7049, 0), end == IDOK ? 1 : 0);
    EXPECT_EQ(caption, u"More Options");
  }
}

TEST_F(GDevicePagesTest, ThePaperPerTrayRuleIsRegistered) {
  auto* database = new GFormToTrayDatabase();
  database->SetId(510);
  // The association names 23, the same number that settings 260 and 272 hold below, so the rule
  // has an entry to match.
  database->SetAssociation(1, 23, 11102);
  UseSettings({Value(258, 1), Value(263, 1), Value(264, 0), Value(260, 23), Value(270, 0),
               Value(272, 23), String(261, ""), String(262, ""), database});
  // Registration must come before RunRules, which can run just the rules the document already
  // holds. Setting 258 starts at 1, so the 19 read afterwards can only come from the run.
  RegisterConstraintRules(&Document());
  Document().RunRules(1);
  EXPECT_EQ(SettingValue(258), 19);
  EXPECT_EQ(ValueIn(Document().GetStatusComposite(), 0x40000052), 1);
}

}  // namespace
