// The name prompt (template 11511 of the fixture): its prompt, OK following
// the typed name, and the name it keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "uiext/controls/GNameEntryDialog.h"
#include "uiext/framework/GUIUtilities.h"

namespace {

// Drives the modal name prompt without a user. Run installs a driver that receives the open
// dialog's window, lets the test type and click there, and returns the value the prompt ended
// with. The tests compare the state of the OK button after each typed text, then the returned
// button ID and the name the prompt object still holds once the dialog is gone.
class GNameEntryDialogTest : public ::testing::Test {
 protected:
  GNameEntryDialogTest() { EXPECT_EQ(LoadResourceModule(u"uiexttest.res"), 1); }
  ~GNameEntryDialogTest() override {
    UiSetModalDriver(nullptr);
    FreeResourceModule();
  }
  // Runs the prompt; `act` works the open dialog.
  INT_PTR Run(GNameEntryDialog& prompt, std::function<void(HWND)> act) {
    // The driver holds `act` by reference, so it may be called only while this Run is active. It
    // stays installed until the next Run replaces it or the destructor clears it.
    UiSetModalDriver([&](HWND dialog) { act(dialog); });
    return prompt.Run();
  }
  static UiWindowInfo Item(HWND dialog, int id) {
    UiWindowInfo info;
    EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog, id), &info));
    return info;
  }

  // Members are initialised before the constructor body, so the variable is already set when the
  // body loads the module.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
};

TEST_F(GNameEntryDialogTest, OkNeedsMoreThanBlanks) {
  GNameEntryDialog prompt(nullptr, 945);
  const INT_PTR result = Run(prompt, [](HWND dialog) {
    EXPECT_EQ(Item(dialog, GNameEntryDialog::kPromptItem).text, u"Name of the quick set:");
    EXPECT_FALSE(Item(dialog, IDOK).enabled) << "nothing typed yet";
    HWND name = GetDlgItem(dialog, GNameEntryDialog::kNameItem);
    struct Typed {
      const char* edge;
      const char16_t* text;
      bool enabled;
    };
    for (const Typed& t : {Typed{"blanks and a tab", u" \t  ", false},
                           {"a name", u" Draft", true},
                           {"emptied", u"", false},
                           {"one letter", u"x", true},
                           {"blanks again", u"   ", false}}) {
      UiType(name, t.text);
      EXPECT_EQ(Item(dialog, IDOK).enabled, t.enabled) << t.edge;
    }
    EXPECT_FALSE(UiClick(GetDlgItem(dialog, IDOK)));
    // Sent straight to the dialog, this does not pass through the disabled button, so the command
    // handler itself has to refuse a blank name.
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);  // the Enter key
    UiWindowInfo info;
    ASSERT_TRUE(UiGetWindowInfo(dialog, &info));
    EXPECT_FALSE(info.ended) << "a blank name does not end the prompt";
    UiType(name, u" Draft copy ");
    EXPECT_TRUE(UiClick(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(prompt.GetName().str(), u" Draft copy ") << "kept as typed";
}

TEST_F(GNameEntryDialogTest, CancelKeepsTheTypedTextAndAMissingPromptLeavesTheTemplates) {
  GNameEntryDialog prompt(nullptr, 946);
  const INT_PTR result = Run(prompt, [](HWND dialog) {
    EXPECT_EQ(Item(dialog, GNameEntryDialog::kPromptItem).text, u"");
    UiType(GetDlgItem(dialog, GNameEntryDialog::kNameItem), u"Half");
    EXPECT_TRUE(UiClick(GetDlgItem(dialog, IDCANCEL)));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(prompt.GetName().str(), u"Half");
}

}  // namespace
