// The headless window model: dialogs built from a resource module's
// templates, the controls' state and notifications, modal dialogs and
// message boxes, and the common property-sheet library's life of a sheet.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ResourceModules.h"
#include "tests/support/ScopedEnvironment.h"
#include "winui/WinPropertySheet.h"
#include "winui/WinWindows.h"

namespace {

// Style bits carry the cases: 0x00020000 on item 11 starts a radio group that item 12 joins,
// 0x08000000 disables item 17, and item 18 lacks the visible bit 0x10000000. The tests rely on
// ids, order and sizes, so a changed line here changes expected numbers below.
constexpr const char* kSource = R"(# a page with every kind of control
string 1 "unused"
dialog 100 "Page" 0 0 200 120
control 10 "button" 0x50010003 "Collate" 5 5 60 10
control 11 "button" 0x50020009 "Portrait" 5 20 60 10
control 12 "button" 0x50000009 "Landscape" 5 30 60 10
control 13 "edit" 0x50010000 "1" 70 5 30 12
control 14 "msctls_updown32" 0x50000000 "" 100 5 10 12
control 15 "combobox" 0x50010003 "" 5 45 80 60
control 16 "static" 0x5000000D "" 100 40 90 70
control 17 "button" 0x58010000 "Disabled" 5 60 60 14
control 18 "button" 0x40010003 "Hidden" 5 75 60 14
dialog 101 "Second" 0 0 100 50
control 1 "button" 0x50010000 "OK" 5 5 40 14
dialog 102 "Lists" 0 0 100 80
control 20 "combobox" 0x50010003 "" 5 5 80 60
control 21 "listbox" 0x50010000 "" 5 20 80 50
dialog 103 "Typed" 10 20 120 60
control 30 "combobox" 0x50010002 "" 5 5 80 60
control 31 "edit" 0x50010000 "8.50" 5 25 40 12
control 32 "msctls_updown32" 0x50000000 "" 45 25 10 12
)";

struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Everything RecordingProcedure receives, in order; tests clear it just before the step they want
// to observe.
std::vector<Heard> gHeard;
// The answer given to UDN_DELTAPOS: 0 lets the up-down move, nonzero refuses the step.
LONG_PTR gRefuseSpin = 0;
int gHelpControl = 0;

// Records each message before acting on it, so even WM_INITDIALOG and messages it answers FALSE to
// appear in gHeard.
INT_PTR RecordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  gHeard.push_back({message, wParam, lParam});
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    // Items 14 and 15 exist only in dialog 100, so this filling has no control to reach in dialogs
    // 101 and 103.
    SendDlgItemMessageW(dialog, 15, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
    SendDlgItemMessageW(dialog, 15, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
    SendDlgItemMessageW(dialog, 15, CB_SETITEMDATA, 1, 9);
    // The range is set before the position, so position 1 is already inside 1..3 when it arrives.
    SendDlgItemMessageW(dialog, 14, UDM_SETRANGE32, 1, 3);
    SendDlgItemMessageW(dialog, 14, UDM_SETPOS32, 0, 1);
    return TRUE;
  }
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) {
    // A dialog procedure's return value only says whether it handled the message; the real answer
    // travels in DWLP_MSGRESULT, and TRUE makes it count.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, gRefuseSpin);
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    ExtTextOutW(item->hDC, item->rcItem.right, item->rcItem.bottom, 0, nullptr, u"P", 1, nullptr);
    return TRUE;
  }
  if (message == WM_HELP) gHelpControl = reinterpret_cast<HELPINFO*>(lParam)->iCtrlId;
  // A command from item 1 ends the dialog with 42, a value the modal test can tell apart from the
  // -1 of a dialog nobody ended.
  if (message == WM_COMMAND && LOWORD(wParam) == 1) EndDialog(dialog, 42);
  return FALSE;
}

class UiWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(WriteResourceModule(kSource, directory_.Path() / "dialogs.res", &error)) << error;
    module_ = LoadLibraryW(u"dialogs.res");
    ASSERT_NE(module_, nullptr);
    gHeard.clear();
    gRefuseSpin = 0;
    UiResetRecords();
    // Taken after all other setup, so TearDown compares only what the test itself created and left
    // behind.
    windowsBefore_ = UiWindowCount();
  }
  void TearDown() override {
    FreeLibrary(module_);
    // The drivers are set globally, so they are cleared here to keep one test's lambda from
    // running in the next.
    UiSetModalDriver(nullptr);
    UiSetSheetDriver(nullptr);
    EXPECT_EQ(UiWindowCount(), windowsBefore_) << "every window was destroyed";
  }

  // Reduces gHeard to the notification codes, which WM_COMMAND carries in the high word of wParam;
  // the control id in the low word is dropped, so only the order and kind are compared.
  std::vector<UINT> Commands() const {
    std::vector<UINT> codes;
    for (const Heard& heard : gHeard)
      if (heard.message == WM_COMMAND) codes.push_back(HIWORD(heard.wParam));
    return codes;
  }

  ScopedTemporaryDirectory directory_;
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", directory_.Path().c_str()};
  HMODULE module_ = nullptr;
  size_t windowsBefore_ = 0;
};

// Checks the source text's path into records and back: parse, decode one dialog, write the file,
// read it again, then the inputs that parsing and reading must refuse.
TEST(WinDialogTemplateTest, SourceLinesBecomeRecordsAndBadLinesNameTheirLine) {
  WinResourceTable table;
  std::string error;
  ASSERT_TRUE(WinParseResourceSource(kSource, &table, &error)) << error;
  WinDialogTemplate dialog;
  ASSERT_TRUE(WinDecodeDialog(table.at({kWinResourceDialog, 100}), &dialog));
  EXPECT_EQ(dialog.caption, u"Page");
  EXPECT_EQ(dialog.cx, 200);
  // Items keep the order of their source lines, so index 1 is control 11 and index 4 is control
  // 14.
  ASSERT_EQ(dialog.items.size(), 9u);
  EXPECT_EQ(dialog.items[1].className, "button");
  EXPECT_EQ(dialog.items[1].style, 0x50020009u);
  EXPECT_EQ(dialog.items[1].text, u"Portrait");
  EXPECT_EQ(dialog.items[4].x, 100);
  // The file reads back to the same table.
  WinResourceTable read;
  const std::vector<uint8_t> bytes = WinWriteResourceFile(table);
  ASSERT_TRUE(WinReadResourceFile(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read, table);

  // In turn: a control before any dialog, a missing height, an id used twice, a class without
  // quotes, a height of 40000 that exceeds a signed 16-bit value, and a caption with no closing
  // quote. A repeated id is reported at the second dialog's line.
  const struct {
    const char* source;
    const char* line;
  } bad[] = {
      {"control 1 \"button\" 0 \"x\" 0 0 1 1\n", "line 1"},
      {"dialog 5 \"a\" 0 0 1\n", "line 1"},
      {"dialog 5 \"a\" 0 0 1 1\ndialog 5 \"b\" 0 0 1 1\n", "line 2"},
      {"dialog 5 \"a\" 0 0 1 1\ncontrol 1 button 0 \"x\" 0 0 1 1\n", "line 2"},
      {"dialog 5 \"a\" 0 0 1 40000\n", "line 1"},
      {"dialog 5 \"a 0 0 1 1\n", "line 1"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(WinParseResourceSource(c.source, &table, &error)) << c.source;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the line's name.
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
    // The table was full from kSource before the first bad input, and some inputs start with a
    // valid dialog; a failed parse leaves neither behind.
    EXPECT_TRUE(table.empty());
  }
  // A damaged dialog record makes the file damaged.
  WinResourceTable damaged{{{kWinResourceDialog, 7}, {1, 0}}};
  // The writer takes the two-byte dialog record as it is; it is the reader that decodes dialogs
  // and refuses the file.
  const std::vector<uint8_t> damagedBytes = WinWriteResourceFile(damaged);
  EXPECT_FALSE(WinReadResourceFile(damagedBytes.data(), damagedBytes.size(), &read));
}

// Walks one dialog through its whole life. The steps share state: button 17 is enabled before its
// style is changed, and gHeard is cleared between the parts so each sees only its own messages.
TEST_F(UiWindowsTest, DialogHasTheTemplatesControlsAndItsProcedureHearsThem) {
  // Only the address matters: it is a value the procedure can have got from nowhere but the
  // creation parameter.
  int parameter = 0;
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), nullptr, RecordingProcedure,
                                   reinterpret_cast<LPARAM>(&parameter));
  ASSERT_NE(dialog, nullptr);
  ASSERT_FALSE(gHeard.empty());
  EXPECT_EQ(gHeard[0].message, WM_INITDIALOG);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), reinterpret_cast<LONG_PTR>(&parameter));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 10)) << "TRUE from WM_INITDIALOG focuses the first";
  EXPECT_EQ(UiChildren(dialog).size(), 9u);
  EXPECT_EQ(GetParent(GetDlgItem(dialog, 13)), dialog);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, 13)), 13);
  EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
  UiWindowInfo info;
  ASSERT_TRUE(UiGetWindowInfo(GetDlgItem(dialog, 13), &info));
  EXPECT_EQ(info.rect.left, 70);
  // The rectangle is in the template's dialog units, 70 + 30 = 100, unlike the pixel sizes used
  // for painting.
  EXPECT_EQ(info.rect.right, 100);
  EXPECT_EQ(info.text, u"1");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 17)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 18)));

  // Check box toggles; a radio button takes the check from its group.
  gHeard.clear();
  // Item 10 comes before the line that starts the radio group, so the radio clicks that follow
  // must leave its check alone.
  EXPECT_TRUE(UiClick(GetDlgItem(dialog, 10)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED);
  EXPECT_TRUE(UiClick(GetDlgItem(dialog, 11)));
  EXPECT_TRUE(UiClick(GetDlgItem(dialog, 12)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 11), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 12), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED) << "another group";
  // Disabled and hidden controls take no input.
  EXPECT_FALSE(UiClick(GetDlgItem(dialog, 17)));
  EXPECT_FALSE(UiClick(GetDlgItem(dialog, 18)));
  EnableWindow(GetDlgItem(dialog, 17), TRUE);
  EXPECT_TRUE(UiClick(GetDlgItem(dialog, 17)));
  // One click each from items 10, 11, 12 and the newly enabled 17; the two refused clicks send no
  // command.
  EXPECT_EQ(Commands(), (std::vector<UINT>{BN_CLICKED, BN_CLICKED, BN_CLICKED, BN_CLICKED}));

  gHeard.clear();
  EXPECT_TRUE(UiType(GetDlgItem(dialog, 13), u"12"));
  char16_t text[8] = {};
  // The size of 2 counts the terminator, so one character of \"12\" fits and the returned length
  // is 1.
  EXPECT_EQ(GetDlgItemTextW(dialog, 13, text, 2), 1u) << "cut to the buffer";
  EXPECT_EQ(std::u16string(text), u"1");
  EXPECT_TRUE(UiSelect(GetDlgItem(dialog, 15), 1));
  // The combo box holds two items, so index 2 is past the end; the refusal keeps item 1 selected
  // and sends no CBN_SELCHANGE.
  EXPECT_FALSE(UiSelect(GetDlgItem(dialog, 15), 2));
  EXPECT_EQ(SendDlgItemMessageW(dialog, 15, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessageW(dialog, 15, CB_GETITEMDATA, 1, 0), 9);
  // The focus moves first: the edit hears it gained it, and lost it when
  // the combo box took it.
  EXPECT_EQ(Commands(),
            (std::vector<UINT>{EN_SETFOCUS, EN_CHANGE, EN_KILLFOCUS, CBN_SETFOCUS, CBN_SELCHANGE}));

  // Up-down: the step stops at the range, a nonzero answer refuses it.
  HWND spin = GetDlgItem(dialog, 14);
  gHeard.clear();
  // From position 1 a step of 5 would reach 6, which the range 1..3 cuts to 3.
  EXPECT_TRUE(UiSpin(spin, 5));
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 3);
  // The first message is the WM_NOTIFY asking about the step, the second the WM_VSCROLL that
  // reports the new position in its high word.
  ASSERT_EQ(gHeard.size(), 2u);
  EXPECT_EQ(gHeard[1].message, WM_VSCROLL);
  EXPECT_EQ(HIWORD(gHeard[1].wParam), 3);
  gRefuseSpin = 1;
  // The call still reports TRUE when the dialog refuses the step; only the position tells that
  // nothing moved.
  EXPECT_TRUE(UiSpin(spin, -1));
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 3);

  // The owner-drawn picture paints through a device context into the log.
  std::vector<std::string> log;
  EXPECT_TRUE(UiPaint(GetDlgItem(dialog, 16), &log));
  // Item 16 is 90 by 70 units, so its rcItem ends at 180,140.
  EXPECT_EQ(log, (std::vector<std::string>{"TextOut 180 140 P"})) << "rcItem in pixels";
  EXPECT_FALSE(UiPaint(GetDlgItem(dialog, 13), &log)) << "an edit is not owner-drawn";

  SendMessageW(dialog, DM_SETDEFID, 17, 0);
  ASSERT_TRUE(UiGetWindowInfo(dialog, &info));
  EXPECT_EQ(info.defaultId, 17);
  // BM_SETSTYLE changes a button's kind only, not its window style bits.
  SendDlgItemMessageW(dialog, 17, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  ASSERT_TRUE(UiGetWindowInfo(GetDlgItem(dialog, 17), &info));
  // Only the low button-kind bits change: BS_DEFPUSHBUTTON is 1 and turns 0x58010000 into
  // 0x58010001.
  EXPECT_EQ(info.style, 0x58010001u);
  SendDlgItemMessageW(dialog, 17, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  ASSERT_TRUE(UiGetWindowInfo(GetDlgItem(dialog, 17), &info));
  EXPECT_EQ(info.style, 0x58010000u);
  EXPECT_TRUE(UiHelp(GetDlgItem(dialog, 13)));
  EXPECT_EQ(gHelpControl, 13);
  EXPECT_EQ(gHeard.back().message, WM_HELP);
  // The message goes to the dialog, with the handle of the control it is about in wParam.
  EXPECT_TRUE(UiContextMenu(GetDlgItem(dialog, 16)));
  EXPECT_EQ(gHeard.back().message, WM_CONTEXTMENU);
  EXPECT_EQ(gHeard.back().wParam, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 16)));

  // Posted messages wait for the pump; destroying ends the handles.
  gHeard.clear();
  EXPECT_TRUE(PostMessageW(dialog, WM_USER + 7, 1, 0));
  EXPECT_TRUE(PostMessageW(dialog, WM_USER + 8, 2, 0));
  EXPECT_TRUE(gHeard.empty());
  // The count is the number of messages delivered, and they arrive in the order they were posted.
  EXPECT_EQ(UiPumpMessages(), 2u);
  ASSERT_EQ(gHeard.size(), 2u);
  EXPECT_EQ(gHeard[0].message, WM_USER + 7);
  // The handle is fetched while the dialog lives, so it can be tried after its parent is gone.
  HWND edit = GetDlgItem(dialog, 13);
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_EQ(gHeard.back().message, WM_DESTROY);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(PostMessageW(dialog, WM_USER, 0, 0));
  // A length of 0 could also come from an empty edit, so a dead window answers with a value of its
  // own.
  EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), kWinMessageNotDelivered);
  EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(555), nullptr, RecordingProcedure, 0),
            nullptr);
}

// Runs one script against both controls, since their messages differ in number but are expected to
// behave alike.
TEST_F(UiWindowsTest, ComboAndListBoxesDeleteMeasureAndFindTheirItems) {
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(102), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  // Each row lists the messages of one control in the same column order. CB_ERR serves for both,
  // as LB_ERR is also -1.
  const struct {
    int id;
    UINT add, remove, length, getText, find, setSelection, getSelection, getData, setData;
  } boxes[] = {
      {20, CB_ADDSTRING, CB_DELETESTRING, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_FINDSTRINGEXACT,
       CB_SETCURSEL, CB_GETCURSEL, CB_GETITEMDATA, CB_SETITEMDATA},
      {21, LB_ADDSTRING, LB_DELETESTRING, LB_GETTEXTLEN, LB_GETTEXT, LB_FINDSTRINGEXACT,
       LB_SETCURSEL, LB_GETCURSEL, LB_GETITEMDATA, LB_SETITEMDATA},
  };
  for (const auto& box : boxes) {
    const auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
      return SendDlgItemMessageW(dialog, box.id, message, wParam, lParam);
    };
    const auto text = [](const char16_t* item) { return reinterpret_cast<LPARAM>(item); };
    // Neither style asks for sorting, so the indexes are Letter 0, A4 1, Legal 2, a4 3; the pair
    // differing only in case gives the searches two possible hits.
    for (const char16_t* item : {u"Letter", u"A4", u"Legal", u"a4"}) send(box.add, 0, text(item));
    send(box.setData, 2, 77);
    send(box.setSelection, 2, 0);
    EXPECT_EQ(send(box.length, 2, 0), 5) << box.id;
    EXPECT_EQ(send(box.length, 4, 0), CB_ERR) << box.id;
    // The search begins after the item in wParam, so -1 means from the first item.
    EXPECT_EQ(send(box.find, static_cast<WPARAM>(-1), text(u"LEGAL")), 2) << "case ignored";
    EXPECT_EQ(send(box.find, 1, text(u"a4")), 3) << "starts after the item";
    EXPECT_EQ(send(box.find, 3, text(u"a4")), 1) << "wraps around";
    EXPECT_EQ(send(box.find, static_cast<WPARAM>(-1), text(u"A")), CB_ERR) << "whole texts only";

    // Removing Letter moves Legal from index 2 to 1, and the next checks follow its selection,
    // data and text there.
    EXPECT_EQ(send(box.remove, 0, 0), 3) << "the items left";
    EXPECT_EQ(send(box.getSelection, 0, 0), 1) << "the selection moves with its item";
    EXPECT_EQ(send(box.getData, 1, 0), 77) << "so does its data";
    char16_t buffer[8] = {};
    EXPECT_EQ(send(box.getText, 1, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_EQ(std::u16string(buffer), u"Legal");
    // This removes Legal, the selected item, and leaves A4 and a4, so index 2 below is already
    // past the end.
    EXPECT_EQ(send(box.remove, 1, 0), 2);
    EXPECT_EQ(send(box.getSelection, 0, 0), -1) << "the selected item went";
    EXPECT_EQ(send(box.remove, 2, 0), CB_ERR) << "past the end";
  }
  EXPECT_TRUE(DestroyWindow(dialog));
}

// Uses dialog 103, whose combo box has an edit of its own and whose position 10,20 makes screen
// and dialog coordinates differ.
TEST_F(UiWindowsTest, EditableComboUpDownSelectionAndPointerBehaveAsTheControlsDo) {
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(103), nullptr, RecordingProcedure, 0);
  ASSERT_NE(dialog, nullptr);
  HWND combo = GetDlgItem(dialog, 30);
  HWND edit = GetDlgItem(dialog, 31);
  for (const char16_t* item : {u"Card", u"Photo"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));

  // Choosing an item shows it in the combo box's edit; typing replaces the
  // text, drops the selection and is heard as an edit change.
  gHeard.clear();
  // Takes the focus away from the combo box first, so that choosing an item has to move it back
  // and both changes are heard.
  SetFocus(edit);
  ASSERT_TRUE(UiSelect(combo, 1));
  char16_t text[16] = {};
  GetWindowTextW(combo, text, 16);
  EXPECT_EQ(std::u16string(text), u"Photo");
  ASSERT_TRUE(UiType(combo, u"Poster"));
  GetWindowTextW(combo, text, 16);
  EXPECT_EQ(std::u16string(text), u"Poster");
  // Poster matches no item, so the typed text leaves the combo box without a selection.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  SetFocus(nullptr);
  // The dialog gave the combo box the focus at its start.
  EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_KILLFOCUS, EN_SETFOCUS, EN_KILLFOCUS, CBN_SETFOCUS,
                                           CBN_SELCHANGE, CBN_EDITCHANGE, CBN_KILLFOCUS}));
  EXPECT_FALSE(UiType(GetDlgItem(dialog, 32), u"1")) << "an up-down takes no typing";

  // The 16-bit up-down messages: the range packed upper then lower, signed.
  HWND spin = GetDlgItem(dialog, 32);
  // As a 16-bit word -5 is 65531, so the lower limit comes back right only if the word is read as
  // signed.
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(300, static_cast<WORD>(-5)));
  UiWindowInfo info;
  ASSERT_TRUE(UiGetWindowInfo(spin, &info));
  EXPECT_EQ(info.low, -5);
  EXPECT_EQ(info.high, 300);
  // Position 400 is above the upper limit of 300 and is cut to it.
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(400, 0));
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS, 0, 0), 300) << "kept inside the range";

  // EM_SETSEL: -1 as the end selects to the end; a start of -1 removes it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  // Both start at 9, a value neither should end with, so an output left unwritten would show.
  DWORD start = 9, end = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  // The edit holds 8.50, so selecting to the end gives 4.
  EXPECT_EQ(end, 4u);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  ASSERT_TRUE(UiGetWindowInfo(edit, &info));
  // With nothing selected the two ends are equal; where they stand is left open.
  EXPECT_EQ(info.selectionEnd - info.selectionStart, 0);

  // The pointer: a click puts it at the point in screen pixels, and the
  // dialog reads it back in its own.
  ASSERT_TRUE(UiClickAt(dialog, 30, 12));
  POINT at{};
  ASSERT_TRUE(GetCursorPos(&at));
  // The dialog's origin of 10,20 units is 20,40 pixels on the screen, so the click at 30,12 puts
  // the pointer at 50,52.
  EXPECT_EQ(at.x, 30 + 20);
  EXPECT_EQ(at.y, 12 + 40);
  ASSERT_TRUE(ScreenToClient(dialog, &at));
  EXPECT_EQ(at.x, 30);
  EXPECT_EQ(at.y, 12);
  EXPECT_TRUE(InvalidateRect(edit, nullptr, FALSE));
  ASSERT_TRUE(UiGetWindowInfo(edit, &info));
  // The request is counted on the window, so a test can see it without any painting.
  EXPECT_EQ(info.invalidations, 1);
  EXPECT_TRUE(DestroyWindow(dialog));
}

// A modal call returns only when its dialog is over, so the input has to come from a driver that
// is set beforehand and handed the dialog.
TEST_F(UiWindowsTest, ModalDialogRunsItsDriverUntilEndDialogAndMessageBoxesAreRecorded) {
  // The click sends WM_COMMAND for item 1, RecordingProcedure calls EndDialog with 42, and that
  // becomes the return value of DialogBoxParamW.
  UiSetModalDriver([](HWND dialog) { UiClick(GetDlgItem(dialog, 1)); });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, RecordingProcedure, 0), 42);
  UiSetModalDriver(nullptr);
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, RecordingProcedure, 0), -1)
      << "nobody ended it";

  // The queued answer is used up by the next box; the second box finds none and answers Yes by
  // itself.
  UiQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Sure?", u"Printer", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"Printer", MB_YESNO), IDYES);
  ASSERT_EQ(UiMessageBoxes().size(), 2u);
  EXPECT_EQ(UiMessageBoxes()[1].text, u"Again?");
  WinHelpA(nullptr, "help.hlp", 1, 300);
  // The record joins the file, the command and the data with spaces.
  EXPECT_EQ(UiHelpRequests(), (std::vector<std::string>{"help.hlp 1 300"}));
}

// A sheet function as a driver writes one: two pages, each reporting OK for
// itself at PSN_APPLY.
struct SheetLog {
  // One line for each call into the page procedure's notifications, the page callback and the
  // sheet function, so their relative order can be compared as a whole.
  std::vector<std::string> events;
  // What SheetFunction answers at INIT; zero or less makes it fail before adding a page.
  LONG initAnswer = 1;
  LPARAM failingPage = 0;  // the page whose PSN_APPLY cannot apply
  HMODULE module = nullptr;
  // Saved at each call of SheetFunction, because a page needs its function pointer and handle to
  // report a result.
  PROPSHEETUI_INFO* info = nullptr;
};
SheetLog gSheet;

INT_PTR PageProcedure(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // At this message lParam is the page's PROPSHEETPAGEW. Later notifications do not say which
    // page they are for, so the record is kept to read its number.
    SetWindowLongPtrW(page, DWLP_USER, lParam);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  const auto* record = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
  const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
  // The PSN codes are negative numbers held in an unsigned field; the cast and the minus log them
  // as 200 for activation, 201 for leaving, 202 for apply and 203 for reset.
  gSheet.events.push_back("page " + std::to_string(record->lParam) + " notify " +
                          std::to_string(-static_cast<int>(code)));
  if (code == PSN_APPLY && record->lParam == gSheet.failingPage) {
    // The refusal goes through DWLP_MSGRESULT, and returning before the report below means a
    // failing page never sets a result.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    return TRUE;
  }
  // The report calls back into SheetFunction before this procedure returns, so the log shows page
  // 1's notify 202, then reason 3 and result 101 1, and only then page 2's turn.
  if (code == PSN_APPLY)
    gSheet.info->pfnComPropSheet(gSheet.info->hComPropSheet, CPSFUNC_SET_RESULT,
                                 100 + record->lParam, CPSUI_OK);
  return TRUE;
}

// Logs 2 when a page is created and 1 when it is released; at creation the nonzero return lets the
// page go ahead.
UINT PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  gSheet.events.push_back("callback " + std::to_string(page->lParam) + " " +
                          std::to_string(message));
  return 1;
}

// The library calls this for each stage, and the logged reasons are 0 for INIT, 1 for the header,
// 2 for destroy and 3 for a page's result.
LONG SheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam) {
  gSheet.info = info;
  gSheet.events.push_back("reason " + std::to_string(info->Reason));
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      if (gSheet.initAnswer <= 0) return gSheet.initAnswer;
      // Both pages use template 101 and the same procedure; only lParam, 1 or 2, tells them apart.
      for (LPARAM i = 1; i <= 2; ++i) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        // Without this flag pfnCallback would be ignored and the callback lines would be absent
        // from the log.
        page.dwFlags = PSP_USECALLBACK;
        page.hInstance = gSheet.module;
        page.pszTemplate = MAKEINTRESOURCEW(101);
        page.pfnDlgProc = PageProcedure;
        page.lParam = i;
        page.pfnCallback = PageCallback;
        EXPECT_NE(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                        reinterpret_cast<LPARAM>(&page), 0),
                  0);
      }
      // A zeroed record, whose dwSize is 0 too, must be refused with a null handle; the driver's
      // later count of two pages shows it was not added.
      PROPSHEETPAGEW refused{};
      EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                      reinterpret_cast<LPARAM>(&refused), 0),
                0);
      // The result the caller gets if no page reports one, as when the sheet is cancelled.
      info->Result = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = u"Office";
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      gSheet.events.push_back("result " +
                              std::to_string(reinterpret_cast<intptr_t>(result->hSetResult)) + " " +
                              std::to_string(result->Result));
      // Passes the page's CPSUI_OK on as the sheet's own result, which is the 1 that the OK case
      // expects.
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    default:
      return 1;
  }
}

// The words follow the title in a fixed order, Default before Properties; PSUIHDRF_NOAPPLYNOW adds
// none, and without a title there is no leading space.
TEST(UiSheetCaptionTest, TheHeadersFlagsAddTheirWordsToTheTitle) {
  const struct {
    const char* edge;
    const char16_t* title;
    WORD flags;
    std::u16string caption;
  } cases[] = {
      {"no flags: the title alone", u"Office", PSUIHDRF_NOAPPLYNOW, u"Office"},
      {"properties", u"Office", PSUIHDRF_PROPTITLE, u"Office Properties"},
      {"default and properties", u"Office", PSUIHDRF_PROPTITLE | PSUIHDRF_DEFTITLE,
       u"Office Default Properties"},
      {"no title", nullptr, PSUIHDRF_PROPTITLE, u"Properties"},
      {"no title, no flags", nullptr, 0, u""},
  };
  for (const auto& c : cases) {
    PROPSHEETUI_INFO_HEADER header{};
    header.pTitle = c.title;
    header.Flags = c.flags;
    EXPECT_EQ(UiSheetCaption(header), c.caption) << c.edge;
  }
}

// Each case supplies the user's actions as a driver and compares the complete event list, so an
// extra, absent or reordered call fails it.
TEST_F(UiWindowsTest, PropertySheetRunsInitPagesOkAndDestroyInOrder) {
  const struct {
    const char* name;
    LONG initAnswer;
    LPARAM failingPage;
    std::function<void(UiSheet*)> driver;
    LONG answer;
    DWORD result;
    std::vector<std::string> events;
  } cases[] = {
      {"OK applies every page",
       1,
       0,
       [](UiSheet* sheet) {
         const UiSheetView view = UiViewSheet(sheet);
         EXPECT_EQ(view.title, u"Office Properties");
         EXPECT_EQ(view.header.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
         ASSERT_EQ(view.pages.size(), 2u);
         // Page indexes start at 0, so this opens page 2: page 1 hears 201 for leaving, then page
         // 2 hears 200. OK then sends 201 to the page now open and 202 to both pages in order.
         EXPECT_TRUE(UiSheetSelectPage(sheet, 1));
         EXPECT_TRUE(UiSheetOk(sheet));
       },
       1,
       1,
       {"reason 0", "reason 1", "callback 1 2", "callback 2 2", "page 1 notify 200",
        "page 1 notify 201", "page 2 notify 200", "page 2 notify 201", "page 1 notify 202",
        "reason 3", "result 101 1", "page 2 notify 202", "reason 3", "result 102 1", "callback 1 1",
        "callback 2 1", "reason 2"}},
      {"Cancel resets every page and reports nothing",
       1,
       0,
       [](UiSheet* sheet) { UiSheetCancel(sheet); },
       1,
       0,
       {"reason 0", "reason 1", "callback 1 2", "callback 2 2", "page 1 notify 200",
        "page 1 notify 203", "page 2 notify 203", "callback 1 1", "callback 2 1", "reason 2"}},
      {"a page that cannot apply keeps the sheet open and the later pages unasked",
       1,
       1,
       [](UiSheet* sheet) {
         // Both attempts stop at page 1, each logging 201 and 202 for it. Page 2 hears nothing
         // until Cancel sends 203 to both pages.
         EXPECT_FALSE(UiSheetApply(sheet));
         EXPECT_FALSE(UiSheetOk(sheet));
         EXPECT_EQ(UiViewSheet(sheet).pages.size(), 2u);
         UiSheetCancel(sheet);
       },
       1,
       0,
       {"reason 0", "reason 1", "callback 1 2", "callback 2 2", "page 1 notify 200",
        "page 1 notify 201", "page 1 notify 202", "page 1 notify 201", "page 1 notify 202",
        "page 1 notify 203", "page 2 notify 203", "callback 1 1", "callback 2 1", "reason 2"}},
      {"a failed INIT shows nothing but is destroyed",
       0,
       0,
       nullptr,
       -1,
       0,
       {"reason 0", "reason 2"}},
  };
  for (const auto& c : cases) {
    // A fresh log for each case, filled before the call, because SheetFunction reads the module
    // and the INIT answer from it.
    gSheet = SheetLog();
    gSheet.module = module_;
    gSheet.initAnswer = c.initAnswer;
    gSheet.failingPage = c.failingPage;
    UiSetSheetDriver(c.driver);
    // No case expects 77, so a result left unwritten would fail, including after a failed INIT,
    // where 0 is due.
    DWORD result = 77;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, SheetFunction, 5, &result), c.answer) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(gSheet.events, c.events) << c.name;
  }
}

}  // namespace
