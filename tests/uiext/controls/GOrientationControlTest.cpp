// The orientation on the basics page: what a click stores, when the binding
// edge turns with it, and what a printer without the paper turned by 180
// degrees offers.
#include <gtest/gtest.h>

#include "device/GMediaPool.h"
#include "tests/uiext/UIExtPaperSupport.h"
#include "uiext/controls/GOrientationControl.h"

namespace {

using namespace uiext_test;

// Clicks the orientation items on a property page and reads back what each click stored. A test
// opens the page, writes settings directly where it needs a starting state, refreshes the controls
// and then clicks. The stored orientation is 0, 90, 180 or 270 degrees, put together from a
// portrait or landscape choice and a separate check box for turned.
constexpr int kPortrait = 1031;
constexpr int kLandscape = 1032;
constexpr int kTurned = 1033;

class GOrientationControlTest : public PaperTestBase {
 protected:
  void Open() {
    OpenPage(960, [this](GPropertyPage* page) {
      const GItemHelp items[] = {{kPortrait, 102}, {kLandscape, 103}, {kTurned, 104}, {0, 0}};
      page->AddControl(new GOrientationControl(new GOrientationAdapter(&Document()), items));
    });
    ASSERT_NE(window_, nullptr);
  }
  // The printer also has Letter turned by 180 degrees.
  void OfferTurnedPortrait() {
    driver_.Configuration()
        .FindById(AttributeId::kMediaPool)
        ->AddChild(PaperMedium(kLetter, 5100, 6600, 180));
  }
  bool Checked(int itemId) { return IsDlgButtonChecked(window_, itemId) == BST_CHECKED; }
};

TEST_F(GOrientationControlTest, AClickStoresTheOrientationAndTurnsTheBindingEdge) {
  OfferTurnedPortrait();
  struct Case {
    const char* edge;
    int16_t from, binding;
    int click;
    int16_t to, bindingAfter;
  };
  // Bindings 1 and 2 change places when the edge turns, while 0 has no edge to turn. From 270 a
  // click on portrait keeps the check box ticked, so the result is 180 rather than 0, and binding
  // 1 becomes 2.
  const Case cases[] = {
      {"portrait to landscape", 0, 2, kLandscape, 90, 1},
      {"portrait turned: the edge turns too", 0, 2, kTurned, 180, 1},
      {"landscape turned keeps the edge", 90, 2, kTurned, 270, 2},
      {"turned landscape to portrait", 270, 1, kPortrait, 180, 2},
      {"no binding stays none", 0, 0, kLandscape, 90, 0},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetSetting(AttributeId::kOrientation, c.from);
    SetSetting(AttributeId::kDuplex, c.binding);
    // The two settings were written past the control. Without this refresh its items would still
    // show the previous row.
    page_->UpdateControls(1);
    ASSERT_TRUE(UiClick(GetDlgItem(window_, c.click)));
    EXPECT_EQ(Setting(AttributeId::kOrientation), c.to);
    EXPECT_EQ(Setting(AttributeId::kDuplex), c.bindingAfter);
  }
}

TEST_F(GOrientationControlTest, WithoutThePaperTurnedPortraitIsNeverTurned) {
  Open();
  EXPECT_TRUE(Checked(kPortrait));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kTurned)));

  // A stored 180 shows as landscape without the check mark.
  SetSetting(AttributeId::kOrientation, 180);
  page_->UpdateControls(1);
  EXPECT_TRUE(Checked(kLandscape));
  EXPECT_FALSE(Checked(kTurned));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kTurned)));

  // The stored 180 is showing as plain landscape, so ticking the box gives 90 + 180 = 270.
  ASSERT_TRUE(UiClick(GetDlgItem(window_, kTurned)));
  EXPECT_EQ(Setting(AttributeId::kOrientation), 270);
  ASSERT_TRUE(UiClick(GetDlgItem(window_, kPortrait)));
  EXPECT_EQ(Setting(AttributeId::kOrientation), 0) << "the check box still ticked";
  EXPECT_FALSE(Checked(kTurned));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kTurned)));
}

}  // namespace
