// A property page over the fixture's page 500 built the way the host builds
// it: the record and parameter block, the dialog procedure, message routing
// to the controls, change brackets with rule runs, context help, and every
// message passed on to the host.
#include <gtest/gtest.h>

#include <new>

#include "tests/uiext/UIExtPageSupport.h"
#include "uiext/framework/GPropertyPage.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

namespace {

using namespace uiext_test;

// Runs a GPropertyPage as a property sheet would and watches both ends: the controls below it and
// the host above it. The fixture links record, parameter block and page, and Open creates the
// window from what the page wrote into the record. Messages then go through the page's dialog
// procedure to the controls and on to HostHook, which logs them here. RecordingControl notes what
// reaches a control in heard_, in order. Controls and rules are added before Open, because opening
// already shows the settings and runs the rules.
std::vector<UINT> gHostHeard;
// Set: the host cannot store the settings at PSN_APPLY, for this reason.
DWORD gHostRefusal = 0;

// Plays the host: it logs each message and answers 0 unless a refusal is set. The message is
// tested before lParam is read, since only WM_NOTIFY carries an NMHDR there.
INT_PTR HostHook(HWND, UINT message, WPARAM, LPARAM lParam, GUIExtensionInfo*) {
  gHostHeard.push_back(message);
  if (gHostRefusal == 0 || message != WM_NOTIFY ||
      reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY)
    return 0;
  // Set right before returning, because the page takes the cause of the refusal from the thread's
  // last error.
  SetLastError(gHostRefusal);
  return PSNRET_INVALID_NOCHANGEPAGE;
}

class GPropertyPageTest : public PageTestBase {
 protected:
  // The globals outlive a single test, so they are reset here. The page comes last: its
  // constructor reaches the parameters through record_.lParam and fills in the rest of the record.
  GPropertyPageTest() {
    gHostHeard.clear();
    gHostRefusal = 0;
    block_.info.hostHook = HostHook;
    record_.dwSize = sizeof(PROPSHEETPAGEW);
    record_.lParam = reinterpret_cast<LPARAM>(&parameters_);
    page_ = new GPropertyPage(&record_, GetResourceModule(), kPageTemplate, &Document(), 1, 300);
  }
  // The window goes first: destroying it still sends messages to the dialog procedure, which needs
  // the page.
  ~GPropertyPageTest() override {
    if (window_ != nullptr) DestroyWindow(window_);
    delete page_;
  }

  // Creates the page window as the sheet does.
  void Open() {
    // Uses the template, module and procedure the page stored, and passes the record as the
    // creation parameter, from which the procedure finds its page.
    window_ = CreateDialogParamW(record_.hInstance, record_.pszTemplate, nullptr,
                                 record_.pfnDlgProc, reinterpret_cast<LPARAM>(&record_));
    ASSERT_NE(window_, nullptr);
  }
  HWND ItemWindow(uint16_t id) { return GetDlgItem(window_, id); }
  int Checked(uint16_t id) { return static_cast<int>(IsDlgButtonChecked(window_, id)); }
  void AddRecorder(const char* name, const GItemHelp* items) {
    // The page takes the control over; nothing here deletes it. The order of adding is the order
    // of GetControls() and of notifications to all controls.
    page_->AddControl(new RecordingControl(name, items, &heard_));
  }
  void AddCheckBox(uint16_t item, int32_t setting) {
    // An item table ends with {0, 0}. The help ID 0 means these check boxes offer no context help.
    const GItemHelp items[] = {{item, 0}, {0, 0}};
    page_->AddControl(new GCheckBoxControl(new GNamedSettingAdapter(&Document(), setting), items));
  }
  static std::string Heard(const char* name, UINT message) {
    return std::string(name) + " " + std::to_string(message);
  }

  GUIPageParameters parameters_{
      sizeof(GUIPageParameters), nullptr, nullptr, &block_.info, 0, 0, nullptr};
  PROPSHEETPAGEW record_{};
  GPropertyPage* page_ = nullptr;
  HWND window_ = nullptr;
  // The recorders hold its address. The destructor body deletes the page before the members go, so
  // the pointer stays valid for them.
  std::vector<std::string> heard_;
};

TEST_F(GPropertyPageTest, ThePageFillsItsRecordAndFindsItselfThroughIt) {
  EXPECT_EQ(record_.dwFlags, PSP_HASHELP);
  EXPECT_EQ(record_.hInstance, GetResourceModule());
  EXPECT_EQ(record_.pszTemplate, MAKEINTRESOURCEW(kPageTemplate));
  EXPECT_NE(record_.pfnDlgProc, nullptr);
  // This back pointer, together with the record kept in DWL_USER, leads from a window to its page.
  EXPECT_EQ(parameters_.page, page_);
  AddCheckBox(kCheckItem, 11);
  Open();
  EXPECT_EQ(page_->GetWindow(), window_);
  EXPECT_EQ(GetWindowLongPtrW(window_, DWL_USER), reinterpret_cast<LONG_PTR>(&record_));
  EXPECT_EQ(Checked(kCheckItem), 1) << "the controls show their settings";
  ASSERT_FALSE(gHostHeard.empty());
  EXPECT_EQ(gHostHeard.front(), WM_INITDIALOG) << "the host hears every message after the page";

  PROPSHEETPAGEW other{};
  GUIPageParameters otherParameters{};
  other.lParam = reinterpret_cast<LPARAM>(&otherParameters);
  // The fifth argument decides on the help button: 0 leaves PSP_HASHELP out, where the fixture
  // passes 1. The parameter block is needed even here, as the constructor stores the page in it.
  GPropertyPage withoutHelp(&other, GetResourceModule(), kPageTemplate, &Document(), 0, 300);
  EXPECT_EQ(other.dwFlags, 0u);
}

TEST_F(GPropertyPageTest, TheHelpButtonOpensThePageTopicAndReachesNoControl) {
  // The recorder claims item 9, the help button, with an ID of its own, 301. The page must still
  // open its topic 300 and keep the click from the recorder.
  const GItemHelp all[] = {{9, 301}, {kCheckItem, 302}, {0, 0}};
  AddRecorder("all", all);
  Open();
  ASSERT_TRUE(UiClick(ItemWindow(9)));
  // The second way to ask for help: the sheet's own button, which arrives as a notification
  // instead of a command.
  NMHDR help{window_, 0, PSN_HELP};
  SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
  const std::vector<UiHelpRequest> calls = UiHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  for (const UiHelpRequest& call : calls) {
    EXPECT_EQ(call.file, page_->GetHelpFile().str());
    EXPECT_EQ(call.command, HELP_CONTEXT);
    EXPECT_EQ(call.data, 300u);
  }
  EXPECT_TRUE(heard_.empty());
}

TEST_F(GPropertyPageTest, ContextHelpComesFromTheControlWithHelpIds) {
  const GItemHelp none[] = {{kCheckItem, 0}, {kLabelItem, kNoHelp}, {0, 0}};
  // The choice is made per table, not per item: 511 has ID 0, yet 321 on item 512 is enough for
  // the whole table to count as having help.
  const GItemHelp some[] = {{511, 0}, {512, 321}, {0, 0}};
  AddRecorder("none", none);
  AddRecorder("some", some);
  Open();
  ASSERT_TRUE(UiHelp(ItemWindow(kCheckItem)));
  ASSERT_TRUE(UiHelp(ItemWindow(kLabelItem)));
  EXPECT_TRUE(UiHelpCalls().empty()) << "help IDs 0 and -1 only: no help";
  EXPECT_TRUE(heard_.empty());

  ASSERT_TRUE(UiHelp(ItemWindow(511)));
  ASSERT_EQ(UiHelpCalls().size(), 1u);
  EXPECT_EQ(UiHelpCalls()[0].command, HELP_WM_HELP);
  // Compared with the table the control reports, not with the local array. Index 1 is "some", the
  // second recorder added.
  EXPECT_EQ(UiHelpCalls()[0].data,
            reinterpret_cast<ULONG_PTR>(page_->GetControls()[1]->GetHelpTable()));

  // Drops the earlier request, so the size of 1 below counts the right click alone.
  UiResetRecords();
  ASSERT_TRUE(UiContextMenu(ItemWindow(512)));
  ASSERT_EQ(UiHelpCalls().size(), 1u);
  EXPECT_EQ(UiHelpCalls()[0].command, HELP_CONTEXTMENU);
  EXPECT_TRUE(heard_.empty()) << "help given: the control is not told";
  ASSERT_TRUE(UiContextMenu(ItemWindow(kCheckItem)));
  EXPECT_EQ(heard_, std::vector<std::string>{Heard("none", WM_CONTEXTMENU)})
      << "no help: a right click goes to the owning control";
}

TEST_F(GPropertyPageTest, AClickAtAnItemsPositionReachesItsControl) {
  const GItemHelp group[] = {{511, 0}, {512, 0}, {0, 0}};
  AddRecorder("group", group);
  Open();
  // Item 512 lies at (130, 17) dialog units, 2 pixels each.
  ASSERT_TRUE(UiClickAt(window_, 262, 36));
  // The point is 130 * 2 + 2 = 262 across and 17 * 2 + 2 = 36 down, just inside the item. The
  // click goes to the page's window, so the page itself has to find the item and its control.
  EXPECT_EQ(heard_, (std::vector<std::string>{Heard("group", WM_LBUTTONDOWN),
                                              Heard("group", WM_LBUTTONUP)}));
  heard_.clear();
  ASSERT_TRUE(UiClickAt(window_, 10, 200));
  EXPECT_TRUE(heard_.empty()) << "a point in no item";
}

// A control that throws while it handles a press: out of memory, or
// something that is no standard exception at all.
class ThrowingControl : public RecordingControl {
 public:
  using RecordingControl::RecordingControl;
  // Only a press throws, and the flag picks what. Other messages are still recorded, so a later
  // release can show that the page goes on routing.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LBUTTONDOWN && outOfMemory) throw std::bad_alloc();
    if (message == WM_LBUTTONDOWN) throw 7;
    return RecordingControl::OnMessage(message, wParam, lParam);
  }
  bool outOfMemory = false;
};

// What a control throws ends in the page's dialog procedure: the dialog
// manager gets the message's failure and the thread's last error says why;
// the page keeps working.
TEST_F(GPropertyPageTest, WhatAControlThrowsEndsAsTheDialogProceduresFailure) {
  const GItemHelp group[] = {{511, 0}, {512, 0}, {0, 0}};
  // The pointer is kept so that the flag can be switched between the cases.
  auto* control = new ThrowingControl("group", group, &heard_);
  page_->AddControl(control);
  Open();
  const struct {
    const char* thrown;
    bool outOfMemory;
    DWORD error;
  } cases[] = {
      {"std::bad_alloc", true, ERROR_OUTOFMEMORY},
      {"an int", false, ERROR_GEN_FAILURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thrown);
    control->outOfMemory = c.outOfMemory;
    // Cleared so that the error checked below must come from this case and not from the one
    // before.
    SetLastError(0);
    // Item 512 lies at (130, 17) dialog units, 2 pixels each.
    const LPARAM at = MAKELPARAM(262, 36);
    // Sent directly rather than with a click helper, so that the result and the last error can be
    // read before the release follows.
    EXPECT_EQ(SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at), 0);
    EXPECT_EQ(GetLastError(), c.error);
    heard_.clear();
    SendMessageW(window_, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(heard_, std::vector<std::string>{Heard("group", WM_LBUTTONUP)});
  }
}

TEST_F(GPropertyPageTest, LeavingThePageTellsEveryControlInOrder) {
  const GItemHelp a[] = {{kCheckItem, 0}, {0, 0}};
  const GItemHelp b[] = {{kComboItem, 0}, {0, 0}};
  const GItemHelp c[] = {{511, 0}, {0, 0}};
  AddRecorder("a", a);
  AddRecorder("b", b);
  AddRecorder("c", c);
  Open();
  // This notification concerns the page as a whole, so it goes to all controls and not to the
  // owner of one item. The shared list makes their order visible.
  NMHDR leave{window_, 0, PSN_KILLACTIVE};
  SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave));
  EXPECT_EQ(heard_, (std::vector<std::string>{Heard("a", WM_NOTIFY), Heard("b", WM_NOTIFY),
                                              Heard("c", WM_NOTIFY)}));
}

TEST_F(GPropertyPageTest, AUserActionRunsTheRulesAndRefreshesWhatTheyChanged) {
  // With this rule setting 12 follows setting 11. It is added before Open, so 12 is already 1 when
  // the page first shows.
  Document().AddRule(new FollowRule(&Document(), 0, true));
  AddCheckBox(kCheckItem, 11);
  AddCheckBox(511, 12);
  Open();
  EXPECT_EQ(SettingValue(12), 1) << "every rule ran when the page opened";
  EXPECT_EQ(Checked(511), 1);

  ASSERT_TRUE(UiClick(ItemWindow(kCheckItem)));
  EXPECT_EQ(SettingValue(11), 0);
  EXPECT_EQ(SettingValue(12), 0) << "the rule followed the click";
  EXPECT_EQ(Checked(511), 0) << "the control of the rule's setting is refreshed";
  // One revert brings back both settings, so the click's bracket has to close only after the rules
  // have run.
  Document().RevertChanges();
  EXPECT_EQ(SettingValue(11), 1) << "the click and its repair are one action";
  EXPECT_EQ(SettingValue(12), 1);
}

TEST_F(GPropertyPageTest, AMessageNoControlOwnsRefreshesOnlyAModifiedDocument) {
  Document().AddRule(new FollowRule(&Document(), 0, true));
  AddCheckBox(kCheckItem, 11);
  AddCheckBox(511, 12);
  Open();
  const WPARAM command = MAKEWPARAM(kEditItem, EN_CHANGE);
  // Changes the setting without marking the document, so the check box goes on showing the old 1.
  SetSetting(11, 0);
  SendMessageW(window_, WM_COMMAND, command, reinterpret_cast<LPARAM>(ItemWindow(kEditItem)));
  EXPECT_EQ(Checked(kCheckItem), 1) << "not modified: nothing refreshed";
  EXPECT_EQ(SettingValue(12), 1);

  Document().SetModified(1);
  // The same message as before; only the modified flag makes the difference.
  SendMessageW(window_, WM_COMMAND, command, reinterpret_cast<LPARAM>(ItemWindow(kEditItem)));
  EXPECT_EQ(Checked(kCheckItem), 0) << "modified: every control refreshed";
  EXPECT_EQ(SettingValue(12), 0) << "and every rule run";
  EXPECT_EQ(Checked(511), 0);
  // The refresh uses the flag up, so the next message without an owner does no work.
  EXPECT_EQ(Document().IsModified(), 0);
}

// An Apply the host could not store: the page tells the person and keeps the
// sheet open; the notice names the cause the host's last error gives (a full
// disk, damaged settings, a lock file that cannot be taken, a lock another
// program keeps), and only a full disk asks for room.
TEST_F(GPropertyPageTest, AnApplyTheHostCannotStoreIsToldWithItsCause) {
  // Each text depends on the code alone. ERROR_ACCESS_DENIED stands for the codes without advice
  // of their own and gets the general text.
  const struct {
    DWORD refusal;
    const char16_t* text;
  } cases[] = {
      {static_cast<DWORD>(ERROR_DISK_FULL),
       u"The printer's settings could not be stored: the disk is full. Your choices are still "
       u"shown: make room on the disk and try again, or cancel."},
      {static_cast<DWORD>(ERROR_BADDB),
       u"The printer's settings could not be stored: the settings stored before are damaged. "
       u"Your choices are still shown: cancel, and install the printer again to start its "
       u"settings afresh."},
      {static_cast<DWORD>(ERROR_LOCK_FAILED),
       u"The printer's settings could not be stored: their lock file cannot be taken. Your "
       u"choices are still shown: ask whoever looks after the shared settings to let every user "
       u"take the lock file, then try again, or cancel."},
      // A lock only kept by another program: no advice about the lock file.
      {static_cast<DWORD>(ERROR_LOCK_VIOLATION),
       u"The printer's settings could not be stored: another program kept their lock for longer "
       u"than could be waited. Your choices are still shown: try again once it is done, or "
       u"cancel."},
      {static_cast<DWORD>(ERROR_ACCESS_DENIED),
       u"The printer's settings could not be stored. Your choices are still shown: try again, or "
       u"cancel."},
  };
  // One page serves all the cases, so it must remain usable after each refusal.
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    gHostRefusal = c.refusal;
    // Drops the notice of the case before, so the size of 1 below means exactly one notice per
    // refused Apply.
    UiResetRecords();
    // PSHNOTIFY starts with the NMHDR, which is the part HostHook reads to recognise the Apply.
    PSHNOTIFY apply{{window_, 0, PSN_APPLY}, 0};
    EXPECT_EQ(SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply)),
              PSNRET_INVALID_NOCHANGEPAGE)
        << "the sheet stays open";
    const std::vector<UiMessageBox> boxes = UiMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, u"Settings Not Stored");
  }
}

}  // namespace
