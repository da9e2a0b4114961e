// Job retention: the destination page's summary and its button, and the
// sub-dialog (template 11000) that edits the mode, the names and the
// personal number. Names are made printable and the number keeps four
// digits as the person types; what OK keeps and Cancel puts back; the
// personal number shows in its own field only.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/options/GJobRetention.h"
#include "uiext/sheets/GPageSet.h"
#include "win32/WinUserName.h"

namespace {

using namespace uiext_test;

// Page 4000.
constexpr int kSummaryLabel = 4017, kSummaryList = 4018, kSummaryButton = 4019;
// Template 11000.
constexpr int kOff = 11003, kNumberInUse = 11004, kQuickCopy = 11005, kStoredJob = 11006,
              kPrivateJob = 11007, kUserName = 11018, kJobName = 11009, kNumberLabel = 11010,
              kNumber = 11011, kNumberHint = 11019, kDescription = 11012, kProofAndHold = 11013;
// The configuration's default personal number.
constexpr int32_t kDefaultNumberId = 286;

// The text comes back in the UiWindowInfo record as a string of its own length, so no buffer size
// can cut what the tests compare.
std::u16string TextOf(HWND dialog, int item) {
  UiWindowInfo info;
  UiGetWindowInfo(GetDlgItem(dialog, item), &info);
  return info.text;
}

// Compares with BST_CHECKED exactly, so a button in the third, indeterminate state would count as
// not checked.
bool Checked(HWND dialog, int item) {
  return IsDlgButtonChecked(dialog, item) == static_cast<UINT>(BST_CHECKED);
}

// Tests store settings first, then open the page, then drive the sub-dialog through the page's
// button, because the page is built over the document those settings make. A test that loops over
// settings closes the page and drops the document before the next round.
class GJobRetentionTest : public ModulePageTest {
 protected:
  // Retention available; the mode, 290, the disk, the names and the number
  // as given.
  void UseRetentionSettings(int16_t mode, int16_t numberInUse, int16_t disk,
                            const char* userName = "ANNE", const char* jobName = "REPORT",
                            const char* number = "1234") {
    // 520 is fixed at 1 here, since without it the summary and its button are hidden and no test
    // could open the sub-dialog.
    UseSettings({Value(287, mode), Value(290, numberInUse), Value(239, disk), Value(520, 1),
                 String(440, userName), String(282, jobName), String(284, number)});
  }
  // Builds the page over the fixture's record, resource module and document. Callers compare the
  // result with null and stop there, because the later steps need a window.
  HWND OpenPage() {
    GPageBuildContext context;
    context.page = Record();
    context.resources = GetResourceModule();
    context.document = &Document();
    context.languageClass = kLanguagePclXL;
    return Open(BuildDestinationPage(context));
  }
  // Opens the sub-dialog from the page's button; `inside` acts in it, then
  // the dialog ends with `end`.
  void RunDialog(const std::function<void(HWND)>& inside, int end = IDOK) {
    // The sub-dialog is modal: the click on the page's button comes back once the driver has ended
    // the dialog. The driver therefore has to be set before that click, and `ran` tells a dialog
    // that ran from a click that opened nothing.
    bool ran = false;
    UiSetModalDriver([&](HWND dialog) {
      ran = true;
      inside(dialog);
      // The ending click comes after `inside`, so `inside` must leave the dialog open, and
      // whatever it checks is seen before OK or Cancel has acted.
      UiClick(GetDlgItem(dialog, end));
    });
    // A failed ASSERT leaves this helper alone and not the test that called it, which goes on to
    // its own checks.
    ASSERT_TRUE(UiClick(Item(kSummaryButton)));
    EXPECT_TRUE(ran) << "the button opens the sub-dialog";
  }
  // The configuration value `id` replaced by `value` (none when null).
  void Reconfigure(int32_t id, GObjectBase* value) {
    // Taking the child out makes this side its owner, hence the delete. Removing before adding
    // keeps a single entry for the id when a loop configures it again.
    delete driver_.Configuration().RemoveChildById(id);
    if (value != nullptr) driver_.Configure(value);
  }
  // A control over the document for the text checks; not attached.
  GJobRetentionControl& Checker() {
    // Built at the first call and kept for the rest of the test, over the document of that moment.
    // The test that uses it therefore stores its settings first and does not reset the document
    // afterwards.
    if (checker_ == nullptr) {
      const GItemHelp none[] = {{0, 0}};
      checker_ =
          std::make_unique<GJobRetentionControl>(new GJobRetentionAdapter(&Document()), none);
    }
    return *checker_;
  }

  // A member of the derived class is destroyed before the members of its base, so the control goes
  // before the document that its adapter was given.
  std::unique_ptr<GJobRetentionControl> checker_;
};

// Calls the two checks directly, without a window. Both edit the text in place and return 1 when
// they altered it, else 0. A fill of 0 is the check made while typing, 1 the one made on leaving a
// field, which also completes short or empty text.
TEST_F(GJobRetentionTest, NamesBecomePrintableAndNumbersKeepFourDigits) {
  UseRetentionSettings(0, 0, 1);
  struct Case {
    const char* edge;
    bool number;  // CheckNumber, else CheckName
    std::u16string text;
    int32_t fill;
    std::u16string expected;
    int32_t changed;
  };
  // Names are cut at the first character that cannot be printed, then limited to 16 and made upper
  // case; a quote in front leaves nothing, so leaving gives UNTITLED. Numbers lose their
  // non-digits before the limit of four applies: 1-2-3-4-5 becomes 12345 and then 1234, whereas
  // limiting first would keep 1-2- and end as 12.
  const Case cases[] = {
      {"lower case becomes upper case", false, u"anne smith", 0, u"ANNE SMITH", 1},
      {"a printable name stays", false, u"ANNE-2 ~ {X}", 0, u"ANNE-2 ~ {X}", 0},
      {"20 characters keep 16", false, u"ABCDEFGHIJKLMNOPQRST", 0, u"ABCDEFGHIJKLMNOP", 1},
      {"a double quote cuts", false, u"AB\"CD", 0, u"AB", 1},
      {"a control character cuts", false, u"AB\tCD", 0, u"AB", 1},
      {"a character above 126 cuts", false, u"CAF\u00C9 AU LAIT", 0, u"CAF", 1},
      {"DEL (127) cuts", false, u"AB\u007FCD", 0, u"AB", 1},
      {"the cut comes before the length", false, u"abcdefghijklmnopq\"", 0, u"ABCDEFGHIJKLMNOP", 1},
      {"empty stays empty while typing", false, u"", 0, u"", 0},
      {"empty takes the default on leaving", false, u"", 1, u"UNTITLED", 1},
      {"nothing printable takes the default", false, u"\"quoted\"", 1, u"UNTITLED", 1},
      {"letters among digits disappear", true, u"12a3", 0, u"123", 1},
      {"three digits stay while typing", true, u"123", 0, u"123", 0},
      {"three digits get a zero in front on leaving", true, u"123", 1, u"0123", 1},
      {"more than four digits keep the first four", true, u"9876543", 0, u"9876", 1},
      {"only digits count toward four", true, u"1-2-3-4-5", 0, u"1234", 1},
      {"empty becomes 0000 on leaving", true, u"", 1, u"0000", 1},
      {"four digits stay", true, u"0042", 1, u"0042", 0},
      {"digits beyond ASCII are not digits", true, u"1\u0663\uFF12", 1, u"0001", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // A fresh copy for each case, because the check writes its result into the string it is given.
    RWWString text(c.text);
    const int32_t changed =
        c.number ? Checker().CheckNumber(text, c.fill) : Checker().CheckName(text, c.fill);
    EXPECT_EQ(text.str(), c.expected);
    EXPECT_EQ(changed, c.changed);
  }
}

// What the sub-dialog shows for a stored mode: the radio button checked,
// the items of the private modes, the number fields and the check box.
TEST_F(GJobRetentionTest, TheDialogShowsTheModeAndTheFieldsThatGoWithIt) {
  // `disk` becomes setting 239, and only 1 counts as a disk. `privateShown` covers proof and hold,
  // the stored job and the number check box; the private job button is not among them and stays
  // offered without a disk.
  struct Case {
    const char* edge;
    int16_t mode, numberInUse, disk;
    int checked;  // 0: none
    bool privateShown, numberFields, numberInUseEnabled, numberInUseTicked;
  };
  // The number fields follow the mode first and 290 second. Mode 3 with 290 at 0 leaves the check
  // box enabled and the fields grey; at 1 both are enabled. Mode 4 with 290 at 0 still ticks the
  // box, greys it and enables the fields. Mode 3 without a disk would check a hidden button, so no
  // button is checked.
  const Case cases[] = {
      {"off", 0, 0, 1, kOff, true, false, false, false},
      {"proof and hold", 1, 0, 1, kProofAndHold, true, false, false, false},
      {"quick copy", 2, 1, 1, kQuickCopy, true, false, false, true},
      {"stored job without a number", 3, 0, 1, kStoredJob, true, false, true, false},
      {"stored job with a number", 3, 1, 1, kStoredJob, true, true, true, true},
      {"private job whatever 290 says: the PIN goes, ticked", 4, 0, 1, kPrivateJob, true, true,
       false, true},
      {"a mode out of range shows off", 7, 1, 1, kOff, true, false, false, true},
      {"no disk: proof and hold checks nothing", 1, 0, 0, 0, false, false, false, false},
      {"no disk: a stored job checks nothing", 3, 1, 0, 0, false, false, false, true},
      {"no disk: private job still offered", 4, 0, 0, kPrivateJob, false, true, false, true},
      {"disk not known (2) counts as none", 2, 0, 2, kQuickCopy, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The page is closed before its document is dropped, since its controls work on that document.
    // The next OpenPage then starts from this case's settings.
    Close();
    document_.reset();
    UseRetentionSettings(c.mode, c.numberInUse, c.disk);
    ASSERT_NE(OpenPage(), nullptr);
    RunDialog(
        [&](HWND dialog) {
          // Looks at all five buttons, so a second checked button fails too. A `checked` of 0
          // matches none of the ids and thus demands that none is checked.
          for (int radio : {kOff, kProofAndHold, kQuickCopy, kStoredJob, kPrivateJob})
            EXPECT_EQ(Checked(dialog, radio), radio == c.checked) << radio;
          for (int item : {kProofAndHold, kStoredJob, kNumberInUse})
            EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, item)) != FALSE, c.privateShown) << item;
          for (int item : {kNumberLabel, kNumber, kNumberHint})
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, item)) != FALSE, c.numberFields) << item;
          EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kNumberInUse)) != FALSE,
                    c.numberInUseEnabled);
          EXPECT_EQ(Checked(dialog, kNumberInUse), c.numberInUseTicked);
          EXPECT_EQ(TextOf(dialog, kUserName), u"ANNE");
          EXPECT_EQ(TextOf(dialog, kJobName), u"REPORT");
          EXPECT_EQ(TextOf(dialog, kNumber), u"1234");
        },
        IDCANCEL);
    // Showing a mode must not correct it in the settings: the stored 7 appears as off, yet is
    // still 7 after Cancel.
    EXPECT_EQ(SettingValue(287), c.mode) << "nothing stored";
  }
}

// Configuration value 238 chooses between two runs of five strings, which lie in the order of the
// modes. Set 0 starts at 12101 and set 1 at 12106, so mode 3 of set 1 is string 12109. A mode of
// -1 takes the string of mode 0.
TEST_F(GJobRetentionTest, EachModeHasItsDescriptionInEitherSet) {
  for (int16_t set : {0, 1}) {
    for (int16_t mode : {0, 1, 2, 3, 4, -1}) {
      SCOPED_TRACE(testing::Message() << "set " << set << ", mode " << mode);
      Close();
      document_.reset();
      // Replaced rather than added, because the configuration outlives the page and still holds
      // the value of the previous round.
      Reconfigure(238, Value(238, set));
      UseRetentionSettings(mode, 0, 1);
      ASSERT_NE(OpenPage(), nullptr);
      const int16_t shown = mode < 0 ? 0 : mode;
      RunDialog([&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, kDescription),
                  ResourceString(static_cast<uint16_t>((set == 0 ? 12101 : 12106) + shown)));
      });
    }
  }
}

// Clicks store at once: the radio button gives the mode, the check box 290
// (cleared by the modes without a number); the description follows.
TEST_F(GJobRetentionTest, ClicksStoreTheModeAndTheNumberSwitch) {
  UseRetentionSettings(0, 0, 1);
  ASSERT_NE(OpenPage(), nullptr);
  RunDialog([&](HWND dialog) {
    // The steps run in one open dialog and start from what the step before left, so their order
    // matters. A stored job after quick copy finds 290 cleared to 0; a stored job after a private
    // job finds it at 1 and has its number fields enabled.
    struct Step {
      int click;
      int mode, numberInUse;
      bool numberFields;
    };
    // A private job takes its PIN: the box it ticks stays ticked for a
    // stored job after it.
    for (const Step& step : {Step{kStoredJob, 3, 0, false}, Step{kNumberInUse, 3, 1, true},
                             Step{kPrivateJob, 4, 1, true}, Step{kQuickCopy, 2, 0, false},
                             Step{kStoredJob, 3, 0, false}, Step{kPrivateJob, 4, 1, true},
                             Step{kStoredJob, 3, 1, true}, Step{kProofAndHold, 1, 0, false}}) {
      SCOPED_TRACE(step.click);
      ASSERT_TRUE(UiClick(GetDlgItem(dialog, step.click)));
      // Read while the dialog is still open, which shows that the click itself stored the mode and
      // not the OK that follows.
      EXPECT_EQ(SettingValue(287), step.mode);
      EXPECT_EQ(SettingValue(290), step.numberInUse);
      EXPECT_EQ(Checked(dialog, kNumberInUse), step.numberInUse == 1);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kNumber)) != FALSE, step.numberFields);
      // This test leaves 238 alone and expects the strings that start at 12101, so mode 3 gives
      // 12104.
      EXPECT_EQ(TextOf(dialog, kDescription), ResourceString(12101 + step.mode));
    }
  });
  EXPECT_EQ(SettingValue(287), 1) << "OK keeps the last choice";
}

// Typing is checked at once with the caret kept; leaving a field completes
// it; OK keeps what was typed and Cancel puts everything back.
TEST_F(GJobRetentionTest, TypedTextIsCheckedAtOnceAndCompletedOnLeaving) {
  for (int end : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(end);
    Close();
    document_.reset();
    // Mode 4 enables the number field whatever 290 holds, so the text typed into it below reaches
    // an enabled control.
    UseRetentionSettings(4, 1, 1);
    ASSERT_NE(OpenPage(), nullptr);
    RunDialog(
        [&](HWND dialog) {
          HWND user = GetDlgItem(dialog, kUserName);
          ASSERT_TRUE(UiType(user, u"anne smith"));
          EXPECT_EQ(TextOf(dialog, kUserName), u"ANNE SMITH") << "upper case at once";
          // The new text replaces the old and has 21 characters. The first 16 end with the T of
          // Twenty.
          ASSERT_TRUE(UiType(user, u"Pasted Name Of Twenty"));
          EXPECT_EQ(TextOf(dialog, kUserName), u"PASTED NAME OF T");
          HWND job = GetDlgItem(dialog, kJobName);
          // The cut falls at the first quote and takes everything behind it, but the space before
          // the quote is printable and stays.
          ASSERT_TRUE(UiType(job, u"Q3 \"draft\""));
          EXPECT_EQ(TextOf(dialog, kJobName), u"Q3 ");
          HWND number = GetDlgItem(dialog, kNumber);
          // Two digits remain as they are, because zeros are put in front on leaving and not while
          // the person may still be typing.
          ASSERT_TRUE(UiType(number, u"12a"));
          EXPECT_EQ(TextOf(dialog, kNumber), u"12") << "the letter disappears at once";
          // A letter typed between digits, the caret after it.
          SetWindowTextW(number, u"1x23");
          // The caret goes behind the x, and EN_CHANGE is sent by hand once text and caret are
          // both in place, so that the check runs with the caret at 2.
          SendMessageW(number, EM_SETSEL, 2, 2);
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kNumber, EN_CHANGE),
                       reinterpret_cast<LPARAM>(number));
          EXPECT_EQ(TextOf(dialog, kNumber), u"123");
          DWORD start = 0, finish = 0;
          // The caret keeps its position, not its neighbour: 2 lies behind 1x in the text 1x23 and
          // behind 12 once the letter has gone.
          SendMessageW(number, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&finish));
          EXPECT_EQ(start, 2u) << "the caret kept";
          // Leaving the field: a zero in front, and everything stored.
          SetFocus(job);
          // Moving the focus to the job name is what leaves the number field; no OK is involved.
          // The user name typed earlier is expected in the settings at the same moment.
          EXPECT_EQ(TextOf(dialog, kNumber), u"0123");
          EXPECT_EQ(StringSetting(284), "0123");
          EXPECT_EQ(StringSetting(440), "PASTED NAME OF T");
          // An emptied job name takes the default when left.
          ASSERT_TRUE(UiType(job, u""));
          SetFocus(number);
          EXPECT_EQ(TextOf(dialog, kJobName), u"UNTITLED");
          EXPECT_EQ(StringSetting(282), "UNTITLED");
        },
        end);
    if (end == IDOK) {
      EXPECT_EQ(StringSetting(440), "PASTED NAME OF T");
      EXPECT_EQ(StringSetting(282), "UNTITLED");
      EXPECT_EQ(StringSetting(284), "0123");
    } else {
      // These settings had already been overwritten inside the dialog, as the checks there show,
      // so Cancel has to restore the former values and not merely discard the text in the fields.
      EXPECT_EQ(StringSetting(440), "ANNE");
      EXPECT_EQ(StringSetting(282), "REPORT");
      EXPECT_EQ(StringSetting(284), "1234");
    }
  }
}

// Empty settings get their first values when the sub-dialog opens: the
// default name, the model's default personal number (a value or a string
// of the configuration, made four digits).
TEST_F(GJobRetentionTest, EmptySettingsGetTheirFirstValues) {
  struct Case {
    const char* edge;
    // A function rather than an object, because the configuration takes over the attribute and
    // Reconfigure deletes it later, so one has to be made when its case runs. Null stands for no
    // entry.
    GObjectBase* (*configure)();
    std::string number;
  };
  // The number 42 is padded to 0042, and 7a9 loses its letter and becomes 0079. The number 12345
  // is not shortened as typed text would be: it gives no default and the setting stays empty.
  const Case cases[] = {
      {"a value", [] { return static_cast<GObjectBase*>(Value(kDefaultNumberId, 42)); }, "0042"},
      {"a string", [] { return static_cast<GObjectBase*>(String(kDefaultNumberId, "7788")); },
       "7788"},
      {"a string with letters",
       [] { return static_cast<GObjectBase*>(String(kDefaultNumberId, "7a9")); }, "0079"},
      {"a value beyond four digits",
       [] { return static_cast<GObjectBase*>(Value(kDefaultNumberId, 12345)); }, ""},
      {"none", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    // Passing null still removes the entry, otherwise the last case would find the 12345 of the
    // case before it.
    Reconfigure(kDefaultNumberId, c.configure != nullptr ? c.configure() : nullptr);
    UseRetentionSettings(4, 1, 1, "", "", "");
    ASSERT_NE(OpenPage(), nullptr);
    // OK is pressed without visiting the number field. An empty number is therefore stored empty,
    // since the completion to 0000 belongs to leaving the field.
    RunDialog([&](HWND dialog) { EXPECT_EQ(TextOf(dialog, kJobName), u"UNTITLED"); });
    EXPECT_EQ(StringSetting(282), "UNTITLED");
    EXPECT_EQ(StringSetting(284), c.number);
  }
}

// An empty user name becomes the login name of the person at the sheet,
// made printable: upper case, 16 characters at most.
TEST_F(GJobRetentionTest, AnEmptyUserNameTakesTheLoginName) {
  char16_t buffer[300] = {};
  DWORD size = 300;
  ASSERT_NE(GetUserNameW(buffer, &size), FALSE) << "the system knows the user";
  std::u16string expected(buffer);
  for (char16_t& c : expected) {
    // The expected name below is made by changing case and length alone. A login name with a quote
    // or a character outside 32 to 126 would also be cut, so the test is skipped for it.
    if (c < 32 || c > 126 || c == u'"') GTEST_SKIP() << "a login name that is not plain ASCII";
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  // Taking the smaller of the two lengths means that resize can shorten a long name but not pad a
  // short one.
  expected.resize(std::min<size_t>(expected.size(), 16));
  UseRetentionSettings(0, 0, 1, "", "REPORT", "1234");
  ASSERT_NE(OpenPage(), nullptr);
  RunDialog([&](HWND dialog) { EXPECT_EQ(TextOf(dialog, kUserName), expected); });
  EXPECT_EQ(StringSetting(440), RWUtf16ToUtf8(expected));
}

// Three settings meet here: 520 shows or hides the summary as a whole, 579 at 0 greys the button,
// and the lock greys it at 1 and hides it at 2. When 579 is 0 and the lock is 2, the grey state
// wins and the button is shown.
TEST_F(GJobRetentionTest, TheSummaryFollowsAvailabilityAndItsLocks) {
  struct Case {
    const char* edge;
    int16_t available;
    int16_t features;  // -1: absent
    int16_t lock;      // 0x40000074; -1: absent
    bool shown, buttonShown, buttonEnabled;
  };
  const Case cases[] = {
      {"available", 1, -1, -1, true, true, true},
      {"not available hides it all", 0, 1, -1, false, false, false},
      {"printer features off grey the button", 1, 0, -1, true, true, false},
      {"printer features on", 1, 1, -1, true, true, true},
      {"its lock greys the button", 1, 1, 1, true, true, false},
      {"its lock hides the button", 1, 1, 2, true, false, false},
      {"features off show a hidden button greyed", 1, 0, 2, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    std::vector<GObjectBase*> settings{Value(287, 0), Value(520, c.available)};
    // A negative value leaves the setting out instead of storing -1, so the first case covers a
    // document without 579, where the button is enabled.
    if (c.features >= 0) settings.push_back(Value(579, c.features));
    UseSettings(settings);
    if (c.lock >= 0) SetStatus(0x40000074, c.lock);
    ASSERT_NE(OpenPage(), nullptr);
    EXPECT_EQ(Visible(kSummaryLabel), c.shown);
    EXPECT_EQ(Visible(kSummaryList), c.shown);
    EXPECT_EQ(Enabled(kSummaryList), true);
    EXPECT_EQ(Visible(kSummaryButton), c.buttonShown);
    // The enabled state is compared for a visible button alone; for a hidden one the table makes
    // no demand.
    if (c.buttonShown) {
      EXPECT_EQ(Enabled(kSummaryButton), c.buttonEnabled);
    }
    // The list is filled and has its entry selected even when it is hidden, so the text for mode 0
    // is expected in every case.
    EXPECT_EQ(ListOf(Window(), kSummaryList).texts,
              (std::vector<std::u16string>{ResourceString(11041)}));
    EXPECT_EQ(ListOf(Window(), kSummaryList).selection, 0);
  }
}

// The lock and the availability change while the page is open: the next
// refresh shows the button again.
TEST_F(GJobRetentionTest, TheSummaryButtonComesBackWhenItsLockClears) {
  UseSettings({Value(287, 0), Value(520, 1), Value(579, 0)});
  ASSERT_NE(OpenPage(), nullptr);
  EXPECT_FALSE(Enabled(kSummaryButton));
  SetSetting(579, 1);
  // Changing a setting does not touch the windows; the refresh makes the controls read 579 and 520
  // again.
  Page()->UpdateControls(1);
  EXPECT_TRUE(Enabled(kSummaryButton));
  SetSetting(520, 0);
  Page()->UpdateControls(1);
  EXPECT_FALSE(Visible(kSummaryButton));
  SetSetting(520, 1);
  Page()->UpdateControls(1);
  EXPECT_TRUE(Visible(kSummaryButton));
  EXPECT_TRUE(Visible(kSummaryList));
}

// The personal number is a secret: only its own field shows it, on the page
// and in the sub-dialog, and no message box carries it.
TEST_F(GJobRetentionTest, ThePersonalNumberShowsOnlyInItsField) {
  UseRetentionSettings(4, 1, 1, "ANNE", "REPORT", "8642");
  ASSERT_NE(OpenPage(), nullptr);
  // Returns the ids of the children that hold the number, with -1 for the window itself. The exact
  // comparison with the one field id checks both that the field shows it and that nothing else
  // does.
  const auto holders = [](HWND window) {
    std::vector<int> found;
    UiWindowInfo info;
    if (UiGetWindowInfo(window, &info) && info.text.find(u"8642") != std::u16string::npos)
      found.push_back(-1);
    for (HWND child : UiChildren(window)) {
      UiGetWindowInfo(child, &info);
      bool holds = info.text.find(u"8642") != std::u16string::npos;
      // The entries of a list are not part of its window text, so they are searched separately.
      for (const std::u16string& entry : info.items)
        holds = holds || entry.find(u"8642") != std::u16string::npos;
      if (holds) found.push_back(info.id);
    }
    return found;
  };
  RunDialog([&](HWND dialog) {
    EXPECT_EQ(holders(dialog), std::vector<int>{kNumber});
    // Going to the stored job and back makes the dialog renew its description and fields, after
    // which the number must still be in its field alone.
    UiClick(GetDlgItem(dialog, kStoredJob));
    UiClick(GetDlgItem(dialog, kPrivateJob));
    EXPECT_EQ(holders(dialog), std::vector<int>{kNumber});
  });
  EXPECT_EQ(holders(Window()), std::vector<int>{});
  for (const UiMessageBox& box : UiMessageBoxes())
    EXPECT_EQ(box.text.find(u"8642"), std::u16string::npos);
}

TEST_F(GJobRetentionTest, TheBuilderPlacesTheSummaryFirstWithItsSubDialog) {
  UseRetentionSettings(0, 0, 1);
  ASSERT_NE(OpenPage(), nullptr);
  ASSERT_FALSE(Page()->GetControls().empty());
  // The cast gives null when the first control is of another type, and the check after it stops
  // the test before the pointer is used.
  auto* summary = dynamic_cast<GJobRetentionSummaryControl*>(Page()->GetControls()[0].get());
  ASSERT_NE(summary, nullptr);
  const GItemHelp* items = summary->GetHelpTable();
  EXPECT_EQ(items[0].itemId, 4017u);
  EXPECT_EQ(items[1].helpId, 410u);
  EXPECT_EQ(items[2].helpId, 411u);
  GSettingsDialog* dialog = summary->GetSubDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTemplateId(), 11000);
  EXPECT_EQ(dialog->GetHelpContextId(), 412);
  ASSERT_EQ(dialog->GetControls().size(), 1u);
  std::string table;
  // The table ends at the entry whose item id is 0. Joining it into one string compares order, ids
  // and help numbers together, and a failure prints the whole table.
  for (const GItemHelp* item = dialog->GetControls()[0]->GetHelpTable(); item->itemId != 0; ++item)
    table += std::to_string(item->itemId) + "/" +
             (item->helpId == kNoHelp ? std::string("-1") : std::to_string(item->helpId)) + " ";
  EXPECT_EQ(table,
            "11003/413 11004/421 11005/415 11006/416 11007/417 11018/420 11009/418 11010/-1 "
            "11011/419 11019/-1 11012/-1 11013/414 ");
}

}  // namespace
