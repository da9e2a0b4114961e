// The controls' built-in procedures by class: the messages every control
// answers whatever its class, and those only their own class acts on (the
// others answer 0 and change nothing).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "winui/WinWindows.h"

namespace {

// One control of each class, the last of a class the model does not know,
// all WS_CHILD | WS_VISIBLE (0x50000000): the button an automatic check box
// (BS_AUTOCHECKBOX), the combo box one with an edit (CBS_DROPDOWN), the
// scroll bar horizontal.
WinDialogTemplate EachClassTemplate() {
  WinDialogTemplate dialog{u"Classes", 0, 0, 200, 100, {}};
  const std::vector<std::pair<std::string, uint32_t>> classes = {
      {"button", 0x50000003},   {"edit", 0x50000000},     {"msctls_updown32", 0x50000000},
      {"combobox", 0x50000002}, {"listbox", 0x50000000},  {"scrollbar", 0x50000000},
      {"static", 0x50000000},   {"zrcustom", 0x50000000},
  };
  // Ids run from 10 in table order, so the button is 10 and the unknown class 17. The order
  // matters beyond the ids: EachClassTellsTheDialogWhatKeysItWants pairs the children with its own
  // table by index.
  uint16_t id = 10;
  for (const auto& [className, style] : classes)
    dialog.items.push_back({id++, className, style, u"", 5, 5, 40, 12});
  return dialog;
}

// Runs `check` on the controls of a modal dialog of EachClassTemplate.
void WithEachClass(const std::function<void(const std::vector<HWND>& controls)>& check) {
  // The driver runs while the modal dialog is up and has to end it itself. The IDOK it passes to
  // EndDialog is what the dialog call below returns, so that expectation also shows the driver
  // ran.
  UiSetModalDriver([&](HWND dialog) {
    check(UiChildren(dialog));
    EndDialog(dialog, IDOK);
  });
  EXPECT_EQ(UiDialogBoxFromTemplate(EachClassTemplate(), nullptr, nullptr, 0), IDOK);
  // The driver captures `check` by reference, which lives only as long as this call, so it must
  // not stay installed.
  UiSetModalDriver(nullptr);
}

UiWindowInfo Info(HWND control) {
  UiWindowInfo info;
  // A failed expectation does not stop the function; the caller then gets a default-constructed
  // record.
  EXPECT_TRUE(UiGetWindowInfo(control, &info));
  return info;
}

TEST(WinControlMessagesTest, EveryControlKeepsItsTextCheckSelectionAndPosition) {
  WithEachClass([](const std::vector<HWND>& controls) {
    for (HWND control : controls) {
      const std::string name = Info(control).className;
      // Six units of text also give the EM_SETSEL below room: positions 1 and 4 both lie inside
      // it.
      EXPECT_EQ(SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"abcdef")), TRUE)
          << name;
      EXPECT_EQ(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0), 6) << name;
      // The indeterminate state is neither checked nor unchecked, so a control that kept only a
      // yes or no would fail here.
      SendMessageW(control, BM_SETCHECK, BST_INDETERMINATE, 0);
      EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0), BST_INDETERMINATE) << name;
      // The ends are given backwards, 4 then 1, and come back in order: the start 1 in the low
      // word and the end 4 in the high word.
      EXPECT_EQ(SendMessageW(control, EM_SETSEL, 4, 1), TRUE) << name;
      EXPECT_EQ(SendMessageW(control, EM_GETSEL, 0, 0), MAKELPARAM(1, 4)) << name;
      SendMessageW(control, UDM_SETRANGE32, 0, 10);
      // Setting a position answers the one before it, here 0. The 12 lies above the range 0 to 10,
      // so 10 is kept.
      EXPECT_EQ(SendMessageW(control, UDM_SETPOS32, 0, 12), 0) << name;
      EXPECT_EQ(SendMessageW(control, UDM_GETPOS32, 0, 0), 10) << name << ": kept in the range";
    }
  });
}

TEST(WinControlMessagesTest, OnlyTheirOwnClassAnswersAClassesMessages) {
  WithEachClass([](const std::vector<HWND>& controls) {
    for (HWND control : controls) {
      // Taken before any message is sent, so that the style can be compared with it later. `name`
      // refers into this record.
      const UiWindowInfo before = Info(control);
      const std::string& name = before.className;
      // The fields set here are the range 0 to 50 and the position 20. A scroll bar answers the
      // message with its resulting position, hence 20 below.
      const SCROLLINFO range{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 50, 0, 20, 0};
      const LRESULT scrolled =
          SendMessageW(control, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&range));
      EXPECT_EQ(scrolled, name == "scrollbar" ? 20 : 0) << name;
      EXPECT_EQ(Info(control).high, name == "scrollbar" ? 50 : 0) << name;

      SendMessageW(control, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      // For the button the type bits are replaced and the window style bits kept: 0x50000003
      // becomes 0x50000001. The same message leaves the style of the other classes as it was.
      EXPECT_EQ(Info(control).style, name == "button" ? 0x50000001u : before.style) << name;

      // The address of `range` merely serves as a nonzero value to store and read back as a
      // picture handle.
      const auto picture = reinterpret_cast<LPARAM>(&range);
      // The answer is the previous picture. A static control had none, so it answers 0 just as the
      // classes that ignore the message do; only STM_GETIMAGE tells them apart.
      EXPECT_EQ(SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, picture), 0) << name;
      EXPECT_EQ(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0),
                name == "static" ? picture : 0)
          << name;
      // `range` ends with this pass of the loop, so its address is taken out of the static control
      // again.
      SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, 0);

      // The first string added gets index 0, which is also what a class that ignores the message
      // answers. The item lists compared below make the difference visible.
      EXPECT_EQ(SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"combo")), 0)
          << name;
      EXPECT_EQ(SendMessageW(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"list")), 0)
          << name;
      const std::vector<std::u16string> items = Info(control).items;
      EXPECT_EQ(items, name == "combobox"  ? std::vector<std::u16string>{u"combo"}
                       : name == "listbox" ? std::vector<std::u16string>{u"list"}
                                           : std::vector<std::u16string>{})
          << name;

      // The texts are still empty from the template, so replacing the selection leaves exactly the
      // typed text.
      SendMessageW(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"typed"));
      const bool typesText = name == "edit" || name == "combobox";
      EXPECT_EQ(Info(control).text, typesText ? u"typed" : u"") << name;
    }
  });
}

TEST(WinControlMessagesTest, EachClassTellsTheDialogWhatKeysItWants) {
  // Listed in the order of EachClassTemplate, because the loop below matches controls and entries
  // by index.
  const std::vector<std::pair<std::string, LRESULT>> expected = {
      {"button", DLGC_BUTTON},
      {"edit", DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
      {"msctls_updown32", 0},
      {"combobox", DLGC_WANTCHARS | DLGC_WANTARROWS},
      {"listbox", DLGC_WANTCHARS | DLGC_WANTARROWS},
      {"scrollbar", DLGC_WANTARROWS},
      {"static", DLGC_STATIC},
      {"zrcustom", 0},
  };
  WithEachClass([&](const std::vector<HWND>& controls) {
    // A failed assertion leaves only this lambda. WithEachClass still ends the dialog afterwards,
    // and the loop never indexes past the shorter table.
    ASSERT_EQ(controls.size(), expected.size());
    for (size_t i = 0; i < controls.size(); ++i) {
      EXPECT_EQ(Info(controls[i]).className, expected[i].first);
      EXPECT_EQ(SendMessageW(controls[i], WM_GETDLGCODE, 0, 0), expected[i].second)
          << expected[i].first;
    }
  });
}

}  // namespace
