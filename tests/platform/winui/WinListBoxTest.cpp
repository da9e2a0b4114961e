// Multiple-selection list boxes: the selection messages a program sends,
// the clicks and keys of the person, and the single-selection list that
// refuses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ResourceModules.h"
#include "tests/support/ScopedEnvironment.h"
#include "winui/WinWindows.h"

namespace {

// WS_CHILD | WS_VISIBLE | WS_TABSTOP (0x50010000) with LBS_MULTIPLESEL
// (0x8), LBS_EXTENDEDSEL (0x800) or neither.
constexpr const char* kSource = R"(dialog 300 "Lists" 0 0 200 140
control 60 "listbox" 0x50010008 "" 5 5 80 60
control 61 "listbox" 0x50010800 "" 90 5 80 60
control 62 "listbox" 0x50010000 "" 5 70 80 60
)";

std::vector<std::pair<int, int>> gCommands;  // (control, code) of WM_COMMAND
// WM_COMMAND is noted but still reported as unhandled. The TRUE for WM_INITDIALOG leaves the
// initial focus to the dialog.
INT_PTR ParentProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND) gCommands.emplace_back(LOWORD(wParam), HIWORD(wParam));
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

class WinListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(WriteResourceModule(kSource, directory_.Path() / "lists.res", &error)) << error;
    module_ = LoadLibraryW(u"lists.res");
    ASSERT_NE(module_, nullptr);
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(300), nullptr, ParentProcedure, 0);
    ASSERT_NE(dialog_, nullptr);
    // Each list gets the same six items, so valid indexes run from 0 to 5 and 6 is the first one
    // past the end.
    for (int id : {60, 61, 62})
      for (const char16_t* item : {u"A", u"B", u"C", u"D", u"E", u"F"})
        SendDlgItemMessageW(dialog_, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Drops whatever creating and filling the lists reported, so the tests count only their own
    // notifications.
    gCommands.clear();
  }
  void TearDown() override {
    EXPECT_TRUE(DestroyWindow(dialog_));
    FreeLibrary(module_);
  }

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  // The selected items as LB_GETSELITEMS answers them.
  std::vector<int> Selected(int id) const {
    // Sixteen places are more than the six items need, so the answer is never cut short here.
    int buffer[16] = {};
    const LRESULT count =
        SendDlgItemMessageW(dialog_, id, LB_GETSELITEMS, 16, reinterpret_cast<LPARAM>(buffer));
    // Each reading of the selection also checks that the two messages agree on the count.
    EXPECT_EQ(count, SendDlgItemMessageW(dialog_, id, LB_GETSELCOUNT, 0, 0));
    // LB_ERR is negative and would make an invalid range of the buffer. It becomes {-1} instead,
    // which no real selection equals.
    return count < 0 ? std::vector<int>{-1} : std::vector<int>(buffer, buffer + count);
  }
  size_t SelectionChanges(int id) const {
    size_t count = 0;
    // The comparison adds 1 for each LBN_SELCHANGE of this control and 0 for other entries.
    for (const auto& [control, code] : gCommands) count += control == id && code == LBN_SELCHANGE;
    return count;
  }

  ScopedTemporaryDirectory directory_;
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", directory_.Path().c_str()};
  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(WinListBoxTest, ProgramSelectsRangesAndItems) {
  struct Step {
    const char* edge;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // What the message itself answers; `selected` is the whole selection afterwards. Both are
    // needed, as a range past the end answers 0 and yet changes nothing.
    LRESULT answer;
    std::vector<int> selected;
  };
  // Each step starts from the selection the one before it left, so the order is part of the test.
  // LB_SELITEMRANGE takes its ends in lParam and LB_SETSEL its index there, with on or off in
  // wParam. Deselecting 2 to 4 from {1, 2, 3, 4, 5} leaves {1, 5}. Deleting item 2 answers the 5
  // items left, and the old 3, 4 and 5 move down to 2, 3 and 4.
  const Step steps[] = {
      {"a range", LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 3), 0, {1, 2, 3}},
      {"a range given last first", LB_SELITEMRANGE, TRUE, MAKELPARAM(5, 4), 0, {1, 2, 3, 4, 5}},
      {"deselecting a range", LB_SELITEMRANGE, FALSE, MAKELPARAM(2, 4), 0, {1, 5}},
      {"a range running past the end is cut",
       LB_SELITEMRANGE,
       TRUE,
       MAKELPARAM(4, 900),
       0,
       {1, 4, 5}},
      {"a range starting past the end", LB_SELITEMRANGE, TRUE, MAKELPARAM(6, 9), 0, {1, 4, 5}},
      {"one item", LB_SETSEL, TRUE, 0, 0, {0, 1, 4, 5}},
      {"one item off", LB_SETSEL, FALSE, 4, 0, {0, 1, 5}},
      {"an item past the end", LB_SETSEL, TRUE, 6, LB_ERR, {0, 1, 5}},
      {"all off", LB_SETSEL, FALSE, -1, 0, {}},
      {"all on", LB_SETSEL, TRUE, -1, 0, {0, 1, 2, 3, 4, 5}},
      {"one selected item goes", LB_DELETESTRING, 2, 0, 5, {0, 1, 2, 3, 4}},
      {"no single selection", LB_SETCURSEL, 1, 0, LB_ERR, {0, 1, 2, 3, 4}},
  };
  // The multiple and the extended list must give the same results: these messages do not depend on
  // how the person selects.
  for (const int id : {60, 61}) {
    for (const Step& step : steps) {
      EXPECT_EQ(SendDlgItemMessageW(dialog_, id, step.message, step.wParam, step.lParam),
                step.answer)
          << step.edge << " in list " << id;
      EXPECT_EQ(Selected(id), step.selected) << step.edge << " in list " << id;
    }
    // After the last step items 0 to 4 are left and all selected. So 3 reads as selected, then as
    // not once it is turned off, and 9 is past the end.
    EXPECT_EQ(SendDlgItemMessageW(dialog_, id, LB_GETSEL, 3, 0), 1);
    SendDlgItemMessageW(dialog_, id, LB_SETSEL, FALSE, 3);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, id, LB_GETSEL, 3, 0), 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, id, LB_GETSEL, 9, 0), LB_ERR);
  }
  EXPECT_EQ(SelectionChanges(60) + SelectionChanges(61), 0u) << "a program's changes are silent";

  // A short buffer holds the first items only.
  int two[2] = {-7, -7};
  // Items 0, 1, 2 and 4 are selected at this point. The answer is the number written, 2, and not
  // the number selected, 4.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 60, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(two)), 2);
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(two[1], 1);
  SendDlgItemMessageW(dialog_, 60, LB_RESETCONTENT, 0, 0);
  // An emptied list answers a count of 0 and not an error, so Selected gives an empty vector
  // instead of {-1}.
  EXPECT_EQ(Selected(60), std::vector<int>{});
}

TEST_F(WinListBoxTest, SingleSelectionListRefusesTheMultipleSelectionMessages) {
  int buffer[4] = {};
  // Item 0 to 2 is a valid range in this list, so the error comes from its style and not from the
  // indexes.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 62, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 2)), LB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 62, LB_SETSEL, TRUE, 1), LB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 62, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 62, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(buffer)),
            LB_ERR);
  // The single-selection list answers with the index it selected, where the other two lists answer
  // LB_ERR. LB_GETSEL works in both kinds of list.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 62, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 62, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 62, LB_GETSEL, 1, 0), 0);
  EXPECT_FALSE(UiSelectItem(Item(62), 1, 0)) << "no multiple selection to click in";
}

TEST_F(WinListBoxTest, PersonClicksAndKeys) {
  struct Step {
    const char* edge;
    int list;
    int index;  // -1: a key
    WPARAM keys;
    int key;
    std::vector<int> selected;
    // What LB_GETCURSEL answers. In these lists that is the item with the focus frame, which need
    // not be selected: deselecting item 1 leaves the frame on it.
    int focusFrame;
  };
  // The steps build on each other. In the extended list the control-click on 1 sets the start of
  // the run, and shift-clicks keep it: a shift-click on 3 gives 1 to 3, and the next on 0 gives 0
  // to 1. Control and shift on 5 then add 1 to 5 to {0, 1}. The control-click on 3 moves the frame
  // there, so the up arrow comes to 2 and selects it alone.
  const Step steps[] = {
      {"multiple: a click selects", 60, 1, 0, 0, {1}, 1},
      {"multiple: another click adds", 60, 4, 0, 0, {1, 4}, 4},
      {"multiple: a click again deselects", 60, 1, 0, 0, {4}, 1},
      {"multiple: the arrow moves the frame only", 60, -1, 0, VK_DOWN, {4}, 2},
      {"multiple: space toggles the framed item", 60, -1, 0, VK_SPACE, {2, 4}, 2},
      {"extended: a click selects that item alone", 61, 2, 0, 0, {2}, 2},
      {"extended: another click moves the selection", 61, 4, 0, 0, {4}, 4},
      {"extended: control adds", 61, 1, MK_CONTROL, 0, {1, 4}, 1},
      {"extended: shift takes the run from the last click", 61, 3, MK_SHIFT, 0, {1, 2, 3}, 3},
      {"extended: the run moves with a second shift-click", 61, 0, MK_SHIFT, 0, {0, 1}, 0},
      {"extended: control and shift add the run",
       61,
       5,
       MK_CONTROL | MK_SHIFT,
       0,
       {0, 1, 2, 3, 4, 5},
       5},
      {"extended: control takes one away", 61, 3, MK_CONTROL, 0, {0, 1, 2, 4, 5}, 3},
      {"extended: the arrow selects the item it comes to", 61, -1, 0, VK_UP, {2}, 2},
  };
  // A running total over both lists, so a step that notified twice or for the wrong moment shows
  // up at once.
  size_t changes = 0;
  for (const Step& step : steps) {
    // A step with an index is a click with `keys` held down; one with -1 presses `key`.
    const bool moved = step.index >= 0 ? UiSelectItem(Item(step.list), step.index, step.keys)
                                       : UiKey(Item(step.list), step.key);
    EXPECT_TRUE(moved) << step.edge;
    EXPECT_EQ(Selected(step.list), step.selected) << step.edge;
    EXPECT_EQ(SendDlgItemMessageW(dialog_, step.list, LB_GETCURSEL, 0, 0), step.focusFrame)
        << step.edge;
    EXPECT_EQ(GetFocus(), Item(step.list)) << step.edge;
    // The down arrow in the multiple list moves the frame without touching the selection, so it
    // sends no LBN_SELCHANGE. The other steps send exactly one each: 13 steps, 12 notifications.
    const bool framedOnly = step.list == 60 && step.key == VK_DOWN;
    if (!framedOnly) ++changes;
    EXPECT_EQ(SelectionChanges(60) + SelectionChanges(61), changes) << step.edge;
  }
  // UiSelect is a click without keys.
  EXPECT_TRUE(UiSelect(Item(61), 5));
  // Item 2 was selected before, and a click without keys replaces it.
  EXPECT_EQ(Selected(61), std::vector<int>{5});
  EXPECT_FALSE(UiSelectItem(Item(61), 6, 0)) << "past the end";
  // Index 1 is valid, which leaves the disabled window as the reason for the refusal below.
  EnableWindow(Item(61), FALSE);
  EXPECT_FALSE(UiSelectItem(Item(61), 1, 0)) << "disabled";
}

}  // namespace
