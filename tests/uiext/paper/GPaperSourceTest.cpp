// The paper source list of the paper page (template 2000, item 2020): the
// trays of the installed input devices with their texts, what a choice
// writes for the first and the other pages, and the lock it follows.
#include <gtest/gtest.h>

#include "device/GAttributeIds.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GResourceMapping.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GPaperSource.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kPaperPage = 2000;
constexpr int kSourceItem = 2020;

class GPaperSourceTest : public ModulePageTest {
 protected:
  GPaperSourceTest() {
    UseSettings({Value(258, 1), Value(263, 1), Value(264, 0)});
    auto* trays = new GResourceMappingList();
    trays->AddMapping(new GResourceMapping(13000, 0, 1));
    driver_.SetTrayMappings(trays);
  }
  // The input device's trays, an uninstalled optional drawer, the output
  // side and a duplex unit.
  void ConfigureTrays() {
    driver_.Configure(Composite(
        90, {Device("Input", 0, 0, 1, "",
                    {{1, Composite(
                             0, {Tray(6, "Automatically select"), Tray(1), Tray(18, "Manual")})}}),
             Device("Drawer", 0, 1, 0, "Drawer", {{1, Tray(5, "Tray 3")}}),
             Device("Output", 1, 0, 1, "", {{1, Composite(0, {Tray(9, "Not a source")})}}),
             Device("Duplexer", 2, 0, 1, "")}));
  }
  HWND OpenList() {
    const GItemHelp items[] = {{kSourceItem, 205}, {0, 0}};
    return Open(kPaperPage,
                {new GPaperSourceListControl(new GPaperSourceAdapter(&Document()), items)});
  }
};

TEST_F(GPaperSourceTest, ListsTheInstalledInputTraysByTheirTexts) {
  ConfigureTrays();
  ASSERT_NE(OpenList(), nullptr);
  const ListState list = ListOf(Window(), kSourceItem);
  EXPECT_EQ(list.texts, (std::vector<std::u16string>{u"Automatically select", ResourceString(13000),
                                                     u"Manual"}))
      << "a tray without a text of its own takes its tray mapping's string";
  EXPECT_EQ(list.selection, 1) << "258 is tray 1";
  EXPECT_FALSE(ResourceString(13000).empty());
}

TEST_F(GPaperSourceTest, AChoiceWritesTheSourcesOfThePagesBeingEdited) {
  struct Case {
    const char* edge;
    int16_t separate;    // 264
    int16_t otherPages;  // 0x40000054
    int index;           // -1: nothing selected
    int first, other;    // 258, 263 after the store
  };
  const Case cases[] = {
      {"first pages: both sources", 0, 0, 0, 6, 6},
      {"first pages with separate settings: only 258", 1, 0, 0, 6, 1},
      {"other pages: only 263", 1, 1, 2, 1, 18},
      {"nothing selected: any tray", 0, 0, -1, 19, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    UseSettings({Value(258, 1), Value(263, 1), Value(264, c.separate)});
    if (!driver_.Configuration().FindById(90)) ConfigureTrays();
    SetStatus(UiStateId::kEditingOtherPages, c.otherPages);
    ASSERT_NE(OpenList(), nullptr);
    if (c.index >= 0) {
      ASSERT_TRUE(UiSelect(Item(kSourceItem), c.index));
    } else {
      SendDlgItemMessageW(Window(), kSourceItem, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kSourceItem, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(Item(kSourceItem)));
    }
    EXPECT_EQ(SettingValue(258), c.first);
    EXPECT_EQ(SettingValue(263), c.other);
  }
}

TEST_F(GPaperSourceTest, FollowsTheLockOfThePagesBeingEdited) {
  ConfigureTrays();
  SetStatus(UiStateId::kFirstPagesSourceLock, 1);
  SetStatus(UiStateId::kOtherPagesSourceLock, 2);
  ASSERT_NE(OpenList(), nullptr);
  EXPECT_FALSE(Enabled(kSourceItem)) << "the first pages' lock";
  EXPECT_TRUE(Visible(kSourceItem));
  SetStatus(UiStateId::kEditingOtherPages, 1);
  Page()->UpdateControls(1);
  EXPECT_FALSE(Visible(kSourceItem)) << "the other pages' lock";
}

// While papers are assigned to trays the list shows the tray the job is fed
// from: the installed tray holding the paper (the output paper while the
// pages are fitted to one), else automatic selection; the source setting
// itself stays "any tray".
TEST_F(GPaperSourceTest, WithTrayAssignmentsTheListShowsTheTrayHoldingThePaper) {
  struct Case {
    const char* edge;
    int16_t paper, fitted, outputPaper;
    int selection;  // 0 automatic, 1 tray 1, 2 manual
  };
  const Case cases[] = {
      {"the paper's tray; the drawer's is not installed", 9, 0, 0, 1},
      {"no tray holds the paper", 4, 0, 0, 0},
      {"the output paper decides", 4, 1, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    auto* database = new GFormToTrayDatabase();
    database->SetId(AttributeId::kFormToTray);
    database->SetAssociation(5, 9, 11913);
    database->SetAssociation(1, 9, 11913);
    UseSettings({Value(258, 19), Value(263, 19), Value(264, 0), Value(260, c.paper),
                 Value(270, c.fitted), Value(272, c.outputPaper), Composite(365, {database})});
    if (!driver_.Configuration().FindById(90)) ConfigureTrays();
    ASSERT_NE(OpenList(), nullptr);
    EXPECT_EQ(ListOf(Window(), kSourceItem).selection, c.selection);
    EXPECT_EQ(SettingValue(258), 19);
  }
}

TEST_F(GPaperSourceTest, AConfigurationWithoutTraysGivesAnEmptyList) {
  ASSERT_NE(OpenList(), nullptr);
  EXPECT_TRUE(ListOf(Window(), kSourceItem).texts.empty());
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kSourceItem, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Item(kSourceItem)));
  EXPECT_EQ(SettingValue(258), 19);
}

}  // namespace
