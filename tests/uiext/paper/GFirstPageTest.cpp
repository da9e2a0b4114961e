// The first page's own paper on the paper page (items 2022, 2023): the
// other pages' source and media type start as the first page's, turning the
// box on copies them again, and the box hides while the other pages' tab
// shows. The tab strip (items 2010, 2011) offers that tab while the box is
// on, chosen by a click or the arrow keys.
#include <gtest/gtest.h>

#include "device/GAttributeIds.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GFirstPage.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kPaperPage = 2000;
constexpr int kBox = 2022;
constexpr int kStrip = 2010;
constexpr int32_t kTab = UiStateId::kEditingOtherPages;

class GFirstPageTest : public ModulePageTest {
 protected:
  void UseFirstPage(int16_t separate) {
    UseSettings({Value(258, 3), Value(263, 1), Value(264, separate), String(261, "Letterhead"),
                 String(262, "Plain")});
  }
  HWND OpenBox() {
    const GItemHelp items[] = {{kBox, 214}, {2023, 214}, {0, 0}};
    return Open(kPaperPage, {new GFirstPageCheckBox(new GFirstPageAdapter(&Document()), items)});
  }
  // The tab strip, then the box, as the paper page holds them.
  HWND OpenTabsAndBox() {
    const GItemHelp tabs[] = {{kStrip, 216}, {2011, kNoHelp}, {0, 0}};
    const GItemHelp box[] = {{kBox, 214}, {2023, 214}, {0, 0}};
    tabs_ = new GPageTabControl(new GPageTabAdapter(&Document()), tabs);
    return Open(kPaperPage,
                {tabs_, new GFirstPageCheckBox(new GFirstPageAdapter(&Document()), box)});
  }
  // The strip's labels, the current one marked with '*'.
  std::vector<std::u16string> Tabs() {
    std::vector<std::u16string> labels;
    const GTabStrip& strip = tabs_->GetStrip();
    for (int16_t i = 0; i < strip.GetTabCount(); ++i) {
      RWWString label;
      strip.GetTabLabel(i, label);
      labels.push_back((i == strip.GetCurrentTab() ? u"*" : u"") + label.str());
    }
    return labels;
  }
  // A click on the tab: the pointer over its middle, then the button's click.
  bool ClickTab(int16_t index) {
    RECT rect;
    const_cast<GTabStrip&>(tabs_->GetStrip()).GetTabRect(index, rect);
    POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(Item(kStrip), &point);
    SetCursorPos(point.x, point.y);
    return UiClick(Item(kStrip));
  }
  int Status(int32_t id) {
    int value = -1;
    Document().GetStatusSettings().GetValue(id, value);
    return value;
  }

  GPageTabControl* tabs_ = nullptr;
};

TEST_F(GFirstPageTest, TheOtherPagesStartAsTheFirstUntilSetApart) {
  struct Case {
    const char* edge;
    int16_t separate;
    int otherSource;
    const char* otherMedia;
  };
  const Case cases[] = {
      {"off: the other pages follow the first", 0, 3, "Letterhead"},
      {"on: the other pages keep their own", 1, 1, "Plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    UseFirstPage(c.separate);
    ASSERT_NE(OpenBox(), nullptr);
    EXPECT_EQ(SettingValue(263), c.otherSource);
    EXPECT_EQ(StringSetting(262), c.otherMedia);
    EXPECT_EQ(IsDlgButtonChecked(Window(), kBox), static_cast<UINT>(c.separate));
  }
}

TEST_F(GFirstPageTest, TickingItCopiesTheFirstPageAgainAndTheOtherPagesTabHidesIt) {
  UseFirstPage(0);
  ASSERT_NE(OpenBox(), nullptr);
  SetSetting(263, 1);  // set apart behind the box's back
  ASSERT_TRUE(UiClick(Item(kBox)));
  EXPECT_EQ(SettingValue(264), 1);
  EXPECT_EQ(SettingValue(263), 3) << "copied again when turned on";
  ASSERT_TRUE(UiClick(Item(kBox)));
  EXPECT_EQ(SettingValue(264), 0);

  SetStatus(UiStateId::kEditingOtherPages, 1);
  Page()->GetControls().front()->RefreshState();
  EXPECT_FALSE(Visible(kBox));
  SetStatus(UiStateId::kEditingOtherPages, 0);
  Page()->GetControls().front()->RefreshState();
  EXPECT_TRUE(Visible(kBox));
}

TEST_F(GFirstPageTest, TheBoxAddsTheOtherPagesTabAndTheTabHidesTheBox) {
  const std::u16string paper = ResourceString(11023), first = ResourceString(11024),
                       other = ResourceString(11025);
  UseFirstPage(0);
  ASSERT_NE(OpenTabsAndBox(), nullptr);
  EXPECT_EQ(Tabs(), (std::vector<std::u16string>{u"*" + paper}));

  ASSERT_TRUE(UiClick(Item(kBox)));
  EXPECT_EQ(Tabs(), (std::vector<std::u16string>{u"*" + first, other}))
      << "264 on: the second tab, the stored tab (0) selected";
  ASSERT_TRUE(ClickTab(1));
  EXPECT_EQ(Status(kTab), 1);
  EXPECT_EQ(Tabs(), (std::vector<std::u16string>{first, u"*" + other}));
  EXPECT_FALSE(Visible(kBox)) << "the box hides while the second tab shows";

  ASSERT_TRUE(ClickTab(0));
  EXPECT_EQ(Status(kTab), 0);
  EXPECT_TRUE(Visible(kBox));
  ASSERT_TRUE(ClickTab(1));

  // 264 turned off while the second tab shows (a quick set, a rule).
  Document().BeginChange(Window());
  Document().GetSettings().SetValue(AttributeId::kOtherPagesOwnPaper, 0);
  Page()->UpdateControls(0);
  EXPECT_EQ(Tabs(), (std::vector<std::u16string>{u"*" + paper}));
  EXPECT_EQ(Status(kTab), 1) << "not stored yet";
  tabs_->Store();
  EXPECT_EQ(Status(kTab), 0) << "the next store writes the first tab";
  Document().EndChange();
}

// The arrow keys move between the tabs; the strip is drawn again (as the
// sheet repaints an item it was asked to) and drawing stores the tab.
TEST_F(GFirstPageTest, TheArrowKeysMoveBetweenTheTabsUpToTheLast) {
  UseFirstPage(1);
  ASSERT_NE(OpenTabsAndBox(), nullptr);
  HWND strip = Item(kStrip);
  EXPECT_EQ(SendMessageW(strip, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
  struct Step {
    const char* edge;
    int key;
    int16_t tab;
    bool boxShown;
  };
  const Step steps[] = {
      {"left at the first tab: nothing", VK_LEFT, 0, true},
      {"right: the other pages", VK_RIGHT, 1, false},
      {"right at the last tab: nothing", VK_RIGHT, 1, false},
      {"left: the first pages again", VK_LEFT, 0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.edge);
    ASSERT_TRUE(UiKey(strip, s.key));
    ASSERT_TRUE(UiPaintItem(strip, ODS_FOCUS, nullptr));
    EXPECT_EQ(tabs_->GetStrip().GetCurrentTab(), s.tab);
    EXPECT_EQ(Status(kTab), s.tab);
    EXPECT_EQ(Visible(kBox), s.boxShown);
  }
  UiWindowInfo info;
  ASSERT_TRUE(UiGetWindowInfo(strip, &info));
  EXPECT_EQ(info.invalidations >= 2, true) << "each move asks for a redraw";
}

TEST_F(GFirstPageTest, AttachingTheStripStoresTheFirstTab) {
  UseFirstPage(1);
  SetStatus(kTab, 1);
  ASSERT_NE(OpenTabsAndBox(), nullptr);
  EXPECT_EQ(Status(kTab), 0);
  EXPECT_EQ(Tabs().size(), 2u);
  EXPECT_TRUE(Visible(kBox));

  Close();
  document_.reset();
  UseFirstPage(0);
  ASSERT_EQ(Document().FindStatusChild(kTab), nullptr);
  GPageTabAdapter adapter(&Document());
  EXPECT_EQ(Document().FindStatusChild(kTab) != nullptr, true) << "made as 0";
  EXPECT_EQ(adapter.GetValue(), 0);
}

}  // namespace
