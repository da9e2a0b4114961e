// The UI utilities over the test resource module (tests/uiext/fixtures):
// the counted module, strings, item texts and the value-to-string maps.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "uiext/GUIUtilities.h"

namespace {

// Exercises the counted resource module and the helpers that read from it, then the pure mapping
// functions. The fixture points the driver directory at the test resources, and a test that loads
// the module frees it as often as it loaded it, because the module and its count outlast a single
// test. The item text test builds real dialogs from the module's templates and counts the messages
// that reach one of them. The map tests need neither module nor fixture.
constexpr char16_t kModule[] = u"uiexttest.res";

class GUIUtilitiesTest : public ::testing::Test {
 protected:
  // As a member it is set before each test body runs, so LoadResourceModule finds the test module
  // there.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
};

TEST_F(GUIUtilitiesTest, TheResourceModuleStaysLoadedUntilEveryLoadIsFreed) {
  ASSERT_EQ(LoadResourceModule(kModule), 1);
  HMODULE first = GetResourceModule();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadResourceModule(kModule), 1);
  EXPECT_EQ(GetResourceModule(), first) << "a second load shares the first";
  FreeResourceModule();
  EXPECT_EQ(GetResourceModule(), first);
  RWWString text;
  // The result is the length of the string, so string 100 has six characters.
  EXPECT_EQ(LoadDisplayString(100, text), 6) << "still loaded after one of two frees";
  FreeResourceModule();
  EXPECT_EQ(GetResourceModule(), nullptr);
  EXPECT_EQ(LoadDisplayString(100, text), 0);
}

TEST_F(GUIUtilitiesTest, AModuleThatDoesNotLoadStillCountsItsLoad) {
  EXPECT_EQ(LoadResourceModule(u"missing.res"), 0);
  EXPECT_EQ(GetResourceModule(), nullptr);
  // The 1 returned here does not mean that a module is there: the failed load already raised the
  // count, so this call merely adds to it and the handle stays null.
  EXPECT_EQ(LoadResourceModule(kModule), 1) << "a later load does not retry";
  EXPECT_EQ(GetResourceModule(), nullptr);
  FreeResourceModule();
  FreeResourceModule();
  ASSERT_EQ(LoadResourceModule(kModule), 1) << "the count is back at 0: this one loads";
  EXPECT_NE(GetResourceModule(), nullptr);
  FreeResourceModule();
}

TEST_F(GUIUtilitiesTest, AStringLoadsOrLeavesAnEmptyText) {
  ASSERT_EQ(LoadResourceModule(kModule), 1);
  // Starting with text shows that a string that gives 0 clears the target instead of leaving the
  // old content.
  RWWString text(u"stale");
  EXPECT_EQ(LoadDisplayString(101, text), 2);
  EXPECT_EQ(text.str(), u"A4");
  EXPECT_EQ(LoadDisplayString(103, text), 0);
  EXPECT_EQ(text.str(), u"");
  FreeResourceModule();
}

// A dialog procedure is a plain function and cannot carry a test's state, so the count lives here
// and is reset before each case.
int gSetTextCalls = 0;

INT_PTR CountSetText(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_SETTEXT) ++gSetTextCalls;
  // Returning 0 leaves the message to the default dialog handling, which stores the new text; the
  // check of the shown text relies on that.
  return 0;
}

TEST_F(GUIUtilitiesTest, AnItemsTextIsSetOnlyWhenItDiffers) {
  ASSERT_EQ(LoadResourceModule(kModule), 1);
  // A dialog made inside another is one of its items (its ID is its template's),
  // and its procedure sees every WM_SETTEXT.
  HWND outer = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(700), nullptr, nullptr, 0);
  HWND item =
      CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(800), outer, CountSetText, 0);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(GetDlgItem(outer, 800), item);
  const std::u16string longText(300, u'x');
  struct Case {
    const char* edge;
    std::u16string text;
    int calls;
  };
  // The cases form a chain: each starts with the text the one before it left, so their order
  // matters. The first expects no message, as the template already shows that text.
  const Case cases[] = {
      {"the text shown", u"Shown", 0},
      {"only the last character differs", u"Showm", 1},
      {"a prefix of the text shown", u"Show", 1},
      {"longer than the first read", longText, 1},
      {"the long text again: read whole", longText, 0},
      {"the long text less its last character", longText.substr(1), 1},
  };
  for (const Case& c : cases) {
    gSetTextCalls = 0;
    SetItemTextIfChanged(outer, 800, c.text);
    EXPECT_EQ(gSetTextCalls, c.calls) << c.edge;
    UiWindowInfo info;
    ASSERT_TRUE(UiGetWindowInfo(item, &info));
    EXPECT_EQ(info.text, c.text) << c.edge;
  }
  // Destroying the outer dialog destroys the inner one too, and both go before the module they
  // were made from is freed.
  DestroyWindow(outer);
  FreeResourceModule();
}

TEST(GUIUtilities, ValueMapsGiveMinusOneOutsideTheirValues) {
  struct Case {
    const char* map;
    int16_t (*function)(int16_t);
    int16_t value;
    int16_t stringId;
  };
  // The maps are not plain offsets. The first runs from 11032 for 0 to 11040 for 8, then jumps to
  // 13524 for 9; the sparse one gives 3 a higher ID than 5. The six-value map starts at 7, so 12
  // gives 13000 + 5 = 13005.
  const Case cases[] = {
      {"eleven", MapElevenValue, 0, 11032}, {"eleven", MapElevenValue, 8, 11040},
      {"eleven", MapElevenValue, 9, 13524}, {"eleven", MapElevenValue, 10, 13525},
      {"eleven", MapElevenValue, 11, -1},   {"eleven", MapElevenValue, -1, -1},
      {"sparse", MapSparse, 0, 11150},      {"sparse", MapSparse, 1, -1},
      {"sparse", MapSparse, 3, 11159},      {"sparse", MapSparse, 5, 11157},
      {"six", MapSixValue, 6, -1},          {"six", MapSixValue, 7, 13000},
      {"six", MapSixValue, 12, 13005},      {"six", MapSixValue, 13, -1},
      {"two A", MapTwoValueA, 1, 11302},    {"two A", MapTwoValueA, 2, -1},
      {"two B", MapTwoValueB, 0, 11351},    {"two B", MapTwoValueB, 1, 11352},
      {"four A", MapFourValueA, 3, 12123},  {"four A", MapFourValueA, 4, -1},
      {"four B", MapFourValueB, 0, 11047},  {"four B", MapFourValueB, 3, 11050},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.function(c.value), c.stringId) << c.map << " map, value " << c.value;
}

TEST(GUIUtilities, PaperIdsEightToSixteenAreOneGroup) {
  // 7 and 17 lie just outside the two ends, and -8 shows that the sign is not dropped.
  const std::pair<int16_t, int32_t> cases[] = {{7, 0}, {8, 1}, {16, 1}, {17, 0}, {-8, 0}};
  for (const auto& [paper, expected] : cases) EXPECT_EQ(IsPaperId8To16(paper), expected) << paper;
}

}  // namespace
