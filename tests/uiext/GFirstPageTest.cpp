// The first page's own paper on the paper page (items 2022, 2023): the
// other pages' source and media type start as the first page's, turning the
// box on copies them again, and the box hides while the other pages' tab
// shows.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/GFirstPage.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kPaperPage = 2000;
constexpr int kBox = 2022;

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

  SetStatus(GFirstPageAdapter::kOtherPagesId, 1);
  Page()->GetControls().front()->RefreshState();
  EXPECT_FALSE(Visible(kBox));
  SetStatus(GFirstPageAdapter::kOtherPagesId, 0);
  Page()->GetControls().front()->RefreshState();
  EXPECT_TRUE(Visible(kBox));
}

}  // namespace
