// Scroll bars, radio groups, the keyboard, control window procedures and
// the user's name: the pieces of the window model that controls built on
// subclassing and scrolling rely on.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ResourceModules.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "winui/WinWindows.h"

namespace {

// WS_CHILD | WS_VISIBLE (0x50000000), WS_GROUP 0x20000, WS_TABSTOP 0x10000,
// WS_DISABLED 0x08000000.
constexpr const char* kSource = R"(dialog 200 "Controls" 0 0 200 140
control 50 "scrollbar" 0x50010000 "" 5 5 100 10
control 51 "scrollbar" 0x50000001 "" 110 5 10 60
control 52 "edit" 0x50010000 "" 5 20 40 12
control 40 "button" 0x50030009 "A" 5 35 40 10
control 41 "button" 0x50000009 "B" 5 45 40 10
control 43 "button" 0x50000009 "C" 5 55 40 10
control 44 "button" 0x50020003 "Other" 5 65 40 10
control 53 "combobox" 0x50030003 "" 5 80 60 50
control 54 "button" 0x5003000B "" 70 80 60 14
control 1 "button" 0x50030001 "OK" 5 120 40 14
control 2 "button" 0x50010000 "Cancel" 50 120 40 14
control 55 "scrollbar" 0x58000000 "" 130 5 60 10
)";

// One message as a window procedure received it. The parent and the subclass each keep a list of
// these in order of arrival.
struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Filled by ParentProcedure. SetUp empties it after the dialog is made, so the messages of its
// creation are not counted.
std::vector<Heard> gParent;
// The parent moves the thumb where the person dropped it, as a receiver does.
INT_PTR ParentProcedure(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  gParent.push_back({message, wParam, lParam});
  // Only the drop moves the thumb; while it is dragged (SB_THUMBTRACK) the position stays. The
  // high word carries the position and lParam the bar that sent it.
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && LOWORD(wParam) == SB_THUMBPOSITION)
    SetScrollPos(reinterpret_cast<HWND>(lParam), SB_CTL, HIWORD(wParam), TRUE);
  // TRUE for WM_INITDIALOG accepts the default focus; FALSE leaves the other messages to the
  // dialog's own handling.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A subclass that records what its control hears and calls on to the
// procedure it replaced, unless told to keep one message for itself.
std::vector<Heard> gSubclass;
// Must hold what SetWindowLongPtrW answered when the subclass was put in, because every message
// not swallowed is passed to it.
WNDPROC gPrevious = nullptr;
// The one message that is recorded but not passed on. Zero stands for none here, as the tests send
// no message 0.
UINT gSwallow = 0;
// Added to the control's own answer to WM_GETDLGCODE, so a test can claim more keys without losing
// those the control claims.
LRESULT gExtraCode = 0;
UINT gAskedAbout = 0;  // the message WM_GETDLGCODE came with
LRESULT SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  gSubclass.push_back({message, wParam, lParam});
  // lParam is null when the question is not about a particular message. The number is copied out
  // because the pointer is only good during the call.
  if (message == WM_GETDLGCODE && lParam != 0)
    gAskedAbout = reinterpret_cast<const MSG*>(lParam)->message;
  if (message == gSwallow) return 0;
  const LRESULT result = CallWindowProcW(gPrevious, window, message, wParam, lParam);
  return message == WM_GETDLGCODE ? result | gExtraCode : result;
}

// Gives each test a new dialog 200 from a module written for it. The recording lists and switches
// are globals and outlive a test, so SetUp resets them.
class WinControlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(WriteResourceModule(kSource, directory_.Path() / "controls.res", &error)) << error;
    module_ = LoadLibraryW(u"controls.res");
    ASSERT_NE(module_, nullptr);
    // Counted before the dialog exists, so TearDown can tell whether the dialog and all its
    // controls are gone.
    windowsBefore_ = UiWindowCount();
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(200), nullptr, ParentProcedure, 0);
    ASSERT_NE(dialog_, nullptr);
    gParent.clear();
    gSubclass.clear();
    gPrevious = nullptr;
    gSwallow = 0;
    gExtraCode = 0;
  }
  void TearDown() override {
    // A control may still be subclassed here and hear WM_DESTROY, so gPrevious must still be
    // valid; it is reset only in the next SetUp. The dialog goes before the module it came from.
    EXPECT_TRUE(DestroyWindow(dialog_));
    FreeLibrary(module_);
    EXPECT_EQ(UiWindowCount(), windowsBefore_) << "every window was destroyed";
  }

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  // The parent's notifications of one kind, as (low word, high word) of wParam.
  std::vector<std::pair<int, int>> ParentHeard(UINT message) const {
    // For WM_COMMAND the pair is the control's ID and the notification code; for the scroll
    // messages it is the scroll code and the position.
    std::vector<std::pair<int, int>> words;
    for (const Heard& heard : gParent)
      if (heard.message == message) words.emplace_back(LOWORD(heard.wParam), HIWORD(heard.wParam));
    return words;
  }
  std::vector<UINT> SubclassHeard() const {
    std::vector<UINT> messages;
    for (const Heard& heard : gSubclass) messages.push_back(heard.message);
    return messages;
  }

  ScopedTemporaryDirectory directory_;
  // Declared after directory_, whose path it reads when it is initialised.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", directory_.Path().c_str()};
  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
  size_t windowsBefore_ = 0;
};

// Builds the structure with its size filled in. The values that the mask does not name are
// placeholders, and the track position starts at 0.
SCROLLINFO Info(UINT mask, int minimum, int maximum, UINT page, int position) {
  return SCROLLINFO{sizeof(SCROLLINFO), mask, minimum, maximum, page, position, 0};
}

// With a page above 0 the largest position is maximum - page + 1, so that the last page ends at
// the maximum: 400 - 10 + 1 = 391.
TEST_F(WinControlInputTest, ScrollInfoRoundTripsAndKeepsThePositionWithinTheLastPage) {
  HWND bar = Item(50);
  // The last four columns are the state expected afterwards. A page of 50 on 0 to 9 shrinks to the
  // 10 values there are, which leaves only position 0. The range 0 to 40 with page 10 ends at 31,
  // and -100 to -10 with page 5 at -14. The whole int range has 2^32 values, more than an int can
  // count, so the limits must not be worked out in 32 bits.
  const struct {
    const char* edge;
    SCROLLINFO set;
    int minimum, maximum, page, position;
  } cases[] = {
      {"everything inside", Info(SIF_ALL, 0, 400, 10, 50), 0, 400, 10, 50},
      {"past the last page's start", Info(SIF_POS, 0, 0, 0, 400), 0, 400, 10, 391},
      {"the last page's start", Info(SIF_POS, 0, 0, 0, 391), 0, 400, 10, 391},
      {"below the minimum", Info(SIF_POS, 0, 0, 0, -5), 0, 400, 10, 0},
      {"page 0: the thumb reaches the maximum", Info(SIF_PAGE | SIF_POS, 0, 0, 0, 400), 0, 400, 0,
       400},
      {"a page wider than the range", Info(SIF_RANGE | SIF_PAGE, 0, 9, 50, 0), 0, 9, 10, 0},
      {"a range alone pulls the position in", Info(SIF_RANGE, 0, 40, 0, 0), 0, 40, 10, 31},
      {"minimum above maximum: one value", Info(SIF_RANGE, 20, 10, 0, 0), 20, 20, 1, 20},
      {"negative range", Info(SIF_ALL, -100, -10, 5, -12), -100, -10, 5, -14},
      {"the whole int range", Info(SIF_ALL, INT32_MIN, INT32_MAX, 0, INT32_MAX), INT32_MIN,
       INT32_MAX, 0, INT32_MAX},
  };
  for (const auto& c : cases) {
    // Every row starts from 0 to 400, page 10, at 50.
    const SCROLLINFO start = Info(SIF_ALL, 0, 400, 10, 50);
    ASSERT_EQ(SetScrollInfo(bar, SB_CTL, &start, TRUE), 50);
    // The answer is the position after clamping, not the one asked for: 400 gives 391.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &c.set, TRUE), c.position) << c.edge;
    // Filled with sevens so that a field the call leaves alone shows up in the comparisons.
    SCROLLINFO got = Info(SIF_ALL, 7, 7, 7, 7);
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got)) << c.edge;
    EXPECT_EQ(got.nMin, c.minimum) << c.edge;
    EXPECT_EQ(got.nMax, c.maximum) << c.edge;
    EXPECT_EQ(got.nPage, static_cast<UINT>(c.page)) << c.edge;
    EXPECT_EQ(got.nPos, c.position) << c.edge;
    // Without a drag going on the track position equals the position.
    EXPECT_EQ(got.nTrackPos, c.position) << c.edge;
  }

  // Only what the mask names is read back.
  SCROLLINFO partial = Info(SIF_POS, 7, 7, 7, 7);
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &partial));
  // The sevens survive because the mask asked for the position only.
  EXPECT_EQ(partial.nMin, 7);
  EXPECT_EQ(partial.nPage, 7u);

  // The shorter calls, and what is refused.
  const SCROLLINFO reset = Info(SIF_ALL, 0, 400, 10, 50);
  SetScrollInfo(bar, SB_CTL, &reset, TRUE);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 120, TRUE), 50) << "answers the position before";
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 120);
  EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 0, 100, TRUE));
  int minimum = 0, maximum = 0;
  ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &minimum, &maximum));
  EXPECT_EQ(maximum, 100);
  // The page of 10 is still in force, so the new range pulls 120 back to 100 - 10 + 1 = 91.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 91);
  // From -2 to INT_MAX is a distance of INT_MAX + 2. SetScrollInfo took a wider range above; this
  // call does not.
  EXPECT_FALSE(SetScrollRange(bar, SB_CTL, -2, INT32_MAX, TRUE)) << "wider than INT_MAX";
  SCROLLINFO badSize = Info(SIF_POS, 0, 0, 0, 5);
  // A size that matches no known layout makes both the setting and the reading call refuse.
  badSize.cbSize = sizeof(SCROLLINFO) + 4;
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &badSize, TRUE), 0);
  EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &badSize));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 91) << "nothing changed";
  const SCROLLINFO position = Info(SIF_POS, 0, 0, 0, 5);
  // SB_HORZ means a bar built into the window's edge, not the control itself.
  EXPECT_EQ(SetScrollInfo(bar, SB_HORZ, &position, TRUE), 0) << "windows have no own bars";
  EXPECT_EQ(SetScrollInfo(Item(52), SB_CTL, &position, TRUE), 0) << "an edit is no scroll bar";
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, nullptr, TRUE), 0);
  // The refused calls carried position 5, and 91 shows that none of them got through.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 91);
  EXPECT_TRUE(gParent.empty()) << "setting the bar tells nobody";
}

TEST_F(WinControlInputTest, TheParentHearsTheScrollCodesAndMovesTheThumbItself) {
  HWND bar = Item(50);
  const SCROLLINFO range = Info(SIF_ALL, 0, 400, 10, 50);
  SetScrollInfo(bar, SB_CTL, &range, TRUE);
  // The rows run in order on one bar, so the drop in the ninth row leaves 391 for the tenth. The
  // high word carries a position only for the two thumb codes: the 77 given with SB_LINELEFT
  // arrives as 0. A drag to 395 is heard as 391, the last page's start.
  const struct {
    int code, position;
    int heardPosition;  // in the high word
    int positionAfter;
  } cases[] = {
      {SB_LINELEFT, 77, 0, 50},
      {SB_LINERIGHT, 0, 0, 50},
      {SB_PAGELEFT, 0, 0, 50},
      {SB_PAGERIGHT, 0, 0, 50},
      {SB_LEFT, 0, 0, 50},
      {SB_RIGHT, 0, 0, 50},
      {SB_THUMBTRACK, 200, 200, 50},
      {SB_THUMBTRACK, 395, 391, 50},
      {SB_THUMBPOSITION, 391, 391, 391},
      {SB_ENDSCROLL, 0, 0, 391},
  };
  for (const auto& c : cases) {
    gParent.clear();
    ASSERT_TRUE(UiScroll(bar, c.code, c.position)) << c.code;
    ASSERT_EQ(gParent.size(), 1u) << c.code;
    EXPECT_EQ(gParent[0].message, WM_HSCROLL) << c.code;
    EXPECT_EQ(gParent[0].wParam,
              MAKEWPARAM(static_cast<WORD>(c.code), static_cast<WORD>(c.heardPosition)))
        << c.code;
    EXPECT_EQ(gParent[0].lParam, reinterpret_cast<LPARAM>(bar)) << c.code;
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.positionAfter) << c.code << ": only the parent moves it";
  }
  EXPECT_EQ(GetFocus(), bar) << "a bar with a tab stop takes the focus";

  // The track position follows the drag; a vertical bar tells WM_VSCROLL.
  SCROLLINFO track = Info(SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0);
  ASSERT_TRUE(UiScroll(bar, SB_THUMBTRACK, 12));
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &track));
  EXPECT_EQ(track.nTrackPos, 12);
  // Still where the parent put it in the table above, as a drag alone moves nothing.
  EXPECT_EQ(track.nPos, 391);
  gParent.clear();
  // Style 0x50000001 has the vertical bit but no WS_TABSTOP, so scrolling this bar leaves the
  // focus where it was.
  HWND vertical = Item(51);
  ASSERT_TRUE(UiScroll(vertical, SB_LINEDOWN, 0));
  EXPECT_EQ(ParentHeard(WM_VSCROLL), (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}}));
  EXPECT_EQ(GetFocus(), bar) << "no tab stop, no focus";

  // The keyboard on a bar: the code, then the end of the scroll.
  const struct {
    int key;
    int code;
  } keys[] = {{VK_LEFT, SB_LINELEFT},  {VK_DOWN, SB_LINERIGHT}, {VK_PRIOR, SB_PAGELEFT},
              {VK_NEXT, SB_PAGERIGHT}, {VK_HOME, SB_LEFT},      {VK_END, SB_RIGHT}};
  // Each key makes two messages, both with 0 in the high word. VK_DOWN works on a horizontal bar
  // too, because SB_LINEDOWN and SB_LINERIGHT are the same number.
  for (const auto& k : keys) {
    gParent.clear();
    ASSERT_TRUE(UiKey(bar, k.key));
    EXPECT_EQ(ParentHeard(WM_HSCROLL),
              (std::vector<std::pair<int, int>>{{k.code, 0}, {SB_ENDSCROLL, 0}}))
        << k.key;
  }

  // Cleared once for the three refused calls; the check after them shows that the parent heard of
  // none.
  gParent.clear();
  EXPECT_FALSE(UiScroll(Item(55), SB_LINERIGHT, 0)) << "disabled";
  EXPECT_FALSE(UiScroll(bar, SB_ENDSCROLL + 1, 0)) << "no such code";
  EXPECT_FALSE(UiScroll(Item(52), SB_LINERIGHT, 0)) << "an edit";
  EXPECT_TRUE(gParent.empty());
}

TEST_F(WinControlInputTest, CheckRadioButtonSetsOneInItsRangeAndTellsNobody) {
  // Button 44 is a check box outside the radio group. It stays checked through all the rows, which
  // shows that the call touches only its range.
  CheckDlgButton(dialog_, 44, BST_CHECKED);
  CheckDlgButton(dialog_, 40, BST_CHECKED);
  // Each row starts from the state the row before left. Button 40 was checked above, so the first
  // row also has to clear it. The last row asks for 44, which exists but lies outside 40 to 43:
  // the range is cleared and nothing in it is set.
  const struct {
    const char* edge;
    int first, last, check;
    UINT expected40, expected41, expected43;
  } cases[] = {
      {"the middle one", 40, 43, 41, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED},
      {"past the missing ID 42", 40, 43, 43, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED},
      {"first and last swapped", 43, 40, 40, BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED},
      {"a check outside the range clears them all", 40, 43, 44, BST_UNCHECKED, BST_UNCHECKED,
       BST_UNCHECKED},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(CheckRadioButton(dialog_, c.first, c.last, c.check)) << c.edge;
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 40), c.expected40) << c.edge;
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 41), c.expected41) << c.edge;
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 43), c.expected43) << c.edge;
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 44), BST_CHECKED) << c.edge << ": outside the range";
  }
  // Setting a check by program sends no BN_CLICKED; only a click or a key does.
  EXPECT_TRUE(ParentHeard(WM_COMMAND).empty());
  EXPECT_FALSE(CheckRadioButton(nullptr, 40, 43, 41));
}

TEST(WinUserNameTest, TheLoginNameOfTheProcesssUserWithItsSizeInCharacters) {
  const passwd* account = getpwuid(geteuid());
  ASSERT_NE(account, nullptr);
  // Copied at once, because getpwuid answers with storage that a later call may overwrite.
  const std::string login = account->pw_name;
  // Widening byte by byte is right only for ASCII; a UTF-8 name would need decoding.
  const std::u16string expected(login.begin(), login.end());  // login names are ASCII here
  const auto needed = static_cast<DWORD>(expected.size() + 1);

  char16_t buffer[300];
  DWORD size = 300;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), expected);
  EXPECT_EQ(size, needed) << "characters with the terminator";

  // Exactly big enough, one too small, and asking for the size.
  size = needed;
  EXPECT_TRUE(GetUserNameW(buffer, &size));
  // A marker in every place, so that a partial copy by the refused call would be seen.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  size = needed - 1;
  // Cleared so that the error read below must come from the next call.
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, needed);
  EXPECT_EQ(buffer[0], u'#') << "nothing written";
  // Asking with no buffer and size 0 is how a caller learns how much to allocate; the call fails
  // but still fills in the size.
  size = 0;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(size, needed);
  EXPECT_FALSE(GetUserNameW(buffer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WinControlInputTest, ASubclassedEditHearsFocusKeysAndTypingAndCallsOnToItsProcedure) {
  HWND edit = Item(52);
  // Kept so that the end of the test can put the procedure back.
  const LONG_PTR builtIn = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  ASSERT_NE(builtIn, 0);
  gPrevious = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProcedure)));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(gPrevious), builtIn) << "answers the procedure before";
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubclassProcedure));
  // The refusal leaves the subclass in place, as the typing below shows.
  EXPECT_EQ(SetWindowLongPtrW(edit, GWLP_WNDPROC, 0), 0) << "a null procedure is refused";

  // Typing: the focus arrives, the text is selected and replaced, and the
  // built-in procedure behind the subclass still tells the parent.
  ASSERT_TRUE(UiType(edit, u"1234"));
  EXPECT_EQ(SubclassHeard(), (std::vector<UINT>{WM_SETFOCUS, EM_SETSEL, EM_REPLACESEL}));
  char16_t text[16] = {};
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"1234");
  // The parent hears of the change only because the subclass passed EM_REPLACESEL on; compare the
  // swallowed message further down.
  EXPECT_EQ(ParentHeard(WM_COMMAND),
            (std::vector<std::pair<int, int>>{{52, EN_SETFOCUS}, {52, EN_CHANGE}}));

  // Keys reach the focused edit: asked first, then pressed; the caret moves.
  gSubclass.clear();
  // A key given to the dialog goes to the control with the focus, here the edit since the typing
  // above.
  ASSERT_TRUE(UiKey(dialog_, VK_HOME));
  ASSERT_EQ(gSubclass.size(), 2u);
  EXPECT_EQ(gSubclass[0].message, WM_GETDLGCODE);
  EXPECT_EQ(gSubclass[0].wParam, static_cast<WPARAM>(VK_HOME));
  EXPECT_EQ(gAskedAbout, WM_KEYDOWN);
  EXPECT_EQ(gSubclass[1].message, WM_KEYDOWN);
  EXPECT_EQ(gSubclass[1].wParam, static_cast<WPARAM>(VK_HOME));
  // The nines must be overwritten: after "1234" the caret stood behind the text, and Home brings
  // it to 0.
  DWORD start = 9, end = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
  ASSERT_TRUE(UiKey(edit, VK_RIGHT));
  // With null pointers the positions come back packed in the answer, the start in the low word.
  // One step right of 0 is 1.
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(SendMessageW(edit, EM_GETSEL, 0, 0))), 1);

  // Losing the focus: the subclass hears who takes it, the parent EN_KILLFOCUS.
  gSubclass.clear();
  gParent.clear();
  SetFocus(Item(53));
  ASSERT_EQ(gSubclass.size(), 1u);
  EXPECT_EQ(gSubclass[0].message, WM_KILLFOCUS);
  EXPECT_EQ(gSubclass[0].wParam, reinterpret_cast<WPARAM>(Item(53)));
  EXPECT_EQ(ParentHeard(WM_COMMAND),
            (std::vector<std::pair<int, int>>{{52, EN_KILLFOCUS}, {53, CBN_SETFOCUS}}));

  // A subclass that keeps a message from the control: typing then does
  // nothing, because typing goes through the procedure too.
  gSwallow = EM_REPLACESEL;
  gParent.clear();
  // Typing still counts as done although the text does not change. The focus moves from the combo
  // box back to the edit, and EN_CHANGE is absent because the built-in procedure never saw the
  // replacement.
  ASSERT_TRUE(UiType(edit, u"99"));
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"1234");
  EXPECT_EQ(ParentHeard(WM_COMMAND),
            (std::vector<std::pair<int, int>>{{53, CBN_KILLFOCUS}, {52, EN_SETFOCUS}}));

  // Putting the built-in procedure back ends the subclass; destroying the
  // dialog tells a subclassed control WM_DESTROY.
  gSwallow = 0;
  // The answer is the procedure being replaced, so this also shows that the subclass was still in
  // place.
  EXPECT_EQ(SetWindowLongPtrW(edit, GWLP_WNDPROC, builtIn),
            reinterpret_cast<LONG_PTR>(SubclassProcedure));
  gSubclass.clear();
  ASSERT_TRUE(UiType(edit, u"5"));
  EXPECT_TRUE(gSubclass.empty());
  SetWindowLongPtrW(Item(53), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProcedure));
  ASSERT_TRUE(DestroyWindow(dialog_));
  // TearDown destroys dialog_ and expects that to succeed, so a new dialog takes the old one's
  // place. Its combo box starts with the built-in procedure and adds nothing to the list compared
  // below.
  dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(200), nullptr, ParentProcedure, 0);
  EXPECT_EQ(SubclassHeard(), (std::vector<UINT>{WM_DESTROY}));
}

TEST_F(WinControlInputTest, KeysTheControlDoesNotClaimAreTheDialogs) {
  // Control 54 starts a group with WS_GROUP, and so does the next control, which leaves it alone
  // in its own.
  HWND tabs = Item(54);
  // The owner-drawn button claims no arrows: the right arrow moves the focus
  // on within its group (it is alone in it: it stays), and it never hears it.
  SetFocus(tabs);
  // Put in after the focus has arrived, so that WM_SETFOCUS is not in the list compared below.
  gPrevious = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(tabs, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProcedure)));
  ASSERT_TRUE(UiKey(dialog_, VK_RIGHT));
  EXPECT_EQ(SubclassHeard(), (std::vector<UINT>{WM_GETDLGCODE}));
  // With DLGC_WANTARROWS added it hears the key.
  gExtraCode = DLGC_WANTARROWS;
  gSubclass.clear();
  ASSERT_TRUE(UiKey(dialog_, VK_RIGHT));
  EXPECT_EQ(SubclassHeard(), (std::vector<UINT>{WM_GETDLGCODE, WM_KEYDOWN}));
  EXPECT_EQ(gSubclass[1].wParam, static_cast<WPARAM>(VK_RIGHT));

  // Arrows in a radio group move the check along it, wrapping; each is a click.
  ASSERT_TRUE(UiClick(Item(40)));
  gParent.clear();
  ASSERT_TRUE(UiKey(dialog_, VK_DOWN));
  EXPECT_EQ(GetFocus(), Item(41));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 41), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 40), BST_UNCHECKED);
  ASSERT_TRUE(UiKey(dialog_, VK_UP));
  // From 41 the first Up goes to 40 and the second wraps to 43. The group runs from 40, which has
  // WS_GROUP, up to 44, which starts the next.
  ASSERT_TRUE(UiKey(dialog_, VK_UP));
  EXPECT_EQ(GetFocus(), Item(43)) << "wraps to the group's end, not into the next group";
  EXPECT_EQ(ParentHeard(WM_COMMAND), (std::vector<std::pair<int, int>>{
                                         {41, BN_CLICKED}, {40, BN_CLICKED}, {43, BN_CLICKED}}));

  // A combo box moves its selection and tells its parent.
  HWND combo = Item(53);
  // The box starts with nothing selected. Three presses of Down go to item 0, then item 1, then
  // nowhere, so the parent hears only two changes.
  for (const char16_t* item : {u"Letter", u"A4"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  gParent.clear();
  ASSERT_TRUE(UiKey(combo, VK_DOWN));
  ASSERT_TRUE(UiKey(combo, VK_DOWN));
  ASSERT_TRUE(UiKey(combo, VK_DOWN));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << "stops at the last";
  EXPECT_EQ(ParentHeard(WM_COMMAND),
            (std::vector<std::pair<int, int>>{
                {53, CBN_SETFOCUS}, {53, CBN_SELCHANGE}, {53, CBN_SELCHANGE}}))
      << "the focus arrives first";

  // Tab goes to the next tab stop; Enter is the default button, Escape Cancel.
  SetFocus(Item(52));
  // Button 40 follows the edit in the template and has WS_TABSTOP. It gets the focus although the
  // check is on 43 by now.
  ASSERT_TRUE(UiKey(dialog_, VK_TAB));
  EXPECT_EQ(GetFocus(), Item(40));
  gParent.clear();
  // Buttons 1 and 2 are IDOK and IDCANCEL, and 1 has the default button style. ParentProcedure
  // does not close the dialog on either, so the test can go on using it.
  ASSERT_TRUE(UiKey(dialog_, VK_RETURN));
  ASSERT_TRUE(UiKey(dialog_, VK_ESCAPE));
  EXPECT_EQ(ParentHeard(WM_COMMAND),
            (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
  // Space clicks a button.
  gParent.clear();
  // Button 44 is an automatic check box that was unchecked in the new dialog, so one press checks
  // it.
  ASSERT_TRUE(UiKey(Item(44), VK_SPACE));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 44), BST_CHECKED);

  // With no focus there is no control that a key given to the dialog could go to.
  SetFocus(nullptr);
  EXPECT_FALSE(UiKey(dialog_, VK_DOWN)) << "no focused control in the dialog";
  EXPECT_FALSE(UiKey(Item(55), VK_LEFT)) << "a disabled control takes no keys";
}

}  // namespace
