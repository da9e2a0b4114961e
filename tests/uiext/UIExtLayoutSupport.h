// What the tests of the layout, scaling and device-option controls share: the
// paper tests' printer and settings, with a resource module of their own
// written for the test (so that each test chooses the feature number that
// string 11051 holds) carrying the items of the finishing page, the quality
// details, the effects page and the device options in the extension's
// layout.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ResourceModules.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtPaperSupport.h"

namespace uiext_test {

// The module's dialogs and texts; the feature number string is added by the
// fixture.
inline constexpr const char* kLayoutResources = R"(
string 11032 "Off"
string 11033 "Left, Letter"
string 11034 "Left, 11 x 17"
string 11035 "Left, A4"
string 11036 "Left, A3"
string 11037 "Right, Letter"
string 11038 "Right, 11 x 17"
string 11039 "Right, A4"
string 11040 "Right, A3"
string 13524 "Left, Legal"
string 13525 "Right, Legal"
string 11047 "Across"
string 11048 "Down"
string 11049 "Across from the right"
string 11050 "Down from the right"
string 11617 "Print the document on:"
string 11065 "Scaling %1 unread, stays %4"
string 11066 "Scaling %2 to %3: %4 for %1"
string 11068 "Scaling"
string 11070 "Pages per Sheet"
string 11071 "Pages %1 unread, stay %4"
string 11073 "Pages %2 to %3: %4 for %1"

dialog 3000 "Finishing" 0 0 252 218
control 3901 "button" 0x50000007 "Two-sided printing" 6 1 154 44
control 3011 "button" 0x50010003 "Print on both sides" 12 10 124 10
control 3012 "button" 0x50010003 "Flip pages up" 22 20 114 10
control 3024 "static" 0x50000000 "Booklet:" 12 32 32 8
control 3025 "combobox" 0x50210003 "" 46 30 94 12
control 3030 "static" 0x50000010 "" 6 96 154 2
control 3010 "button" 0x50000007 "Layout" 6 103 154 87
control 3015 "edit" 0x50812080 "" 12 124 24 12
control 3016 "msctls_updown32" 0x50000020 "" 36 124 10 12
control 3017 "static" 0x50000000 "pages per sheet" 50 125 80 8
control 3019 "button" 0x50010003 "Print page borders" 12 140 124 10
control 3040 "static" 0x50000000 "Page order:" 12 152 60 8
control 3041 "combobox" 0x50210003 "" 12 162 124 12

dialog 9000 "Print Quality Details" 0 0 240 100
control 9020 "button" 0x50000007 "Print quality" 6 4 228 44
control 9021 "button" 0x50030009 "Best" 12 16 104 10
control 9022 "button" 0x50000009 "Normal" 12 30 104 10
control 9023 "button" 0x50000009 "Fast" 124 16 104 10
control 9024 "button" 0x50000009 "Draft" 124 30 104 10

dialog 6000 "Effects" 0 0 252 218
control 6021 "edit" 0x50812080 "" 12 15 28 12
control 6022 "static" 0x50000000 "% of normal size" 44 17 90 8
control 6023 "scrollbar" 0x50010000 "" 12 31 140 10
control 6024 "button" 0x50010003 "" 12 65 126 10
control 6033 "combobox" 0x50210003 "" 22 77 120 12
control 6034 "button" 0x50010003 "Scale to fit" 22 93 120 10

dialog 7500 "More Options" 0 0 220 120
control 7046 "button" 0x50010003 "Printer hard disk installed" 6 6 200 10
control 7061 "button" 0x50010003 "Job storage enabled" 18 20 188 10
control 7062 "button" 0x50010003 "Optional feature installed" 6 34 200 10
control 7071 "button" 0x50000007 "Fonts on mass storage" 6 50 208 44
control 7047 "button" 0x50010003 "Mass-storage fonts installed" 12 62 140 10
control 7048 "button" 0x50010000 "Settings..." 12 76 60 14

dialog 7100 "Font DIMMs" 0 0 260 170
control 1 "button" 0x50010001 "OK" 148 150 50 14
control 2 "button" 0x50010000 "Cancel" 204 150 50 14
)";

class LayoutTestBase : public PaperTestBase {
 protected:
  // The module with string 11051 reading `featureNumber` (none when null),
  // in place of the paper tests' fixture module.
  void UseResources(const char* featureNumber) {
    std::string source = kLayoutResources;
    if (featureNumber != nullptr) source += "string 11051 \"" + std::string(featureNumber) + "\"\n";
    // A new name each time: the loader may keep a module it loaded.
    const std::string name = "layout" + std::to_string(++modules_) + ".res";
    std::string error;
    ASSERT_TRUE(WriteResourceModule(source, resources_.Path() / name, &error)) << error;
    FreeResourceModule();
    ASSERT_EQ(LoadResourceModule(RWWString(std::u16string(name.begin(), name.end()))), 1);
  }

  // Writes the job setting, adding it at the top when the settings lack it.
  void Put(int32_t id, int16_t value) {
    if (Settings()->FindById(id) == nullptr)
      Settings()->AddChild(Value(id, value));
    else
      SetSetting(id, value);
  }
  // A UI-state value (a lock state the rules would set).
  void PutStatus(int32_t id, int16_t value) { Document().GetStatusSettings().SetValue(id, value); }
  // Also the paper 21 (11 x 17 in) or 22 (A3), in portrait at 600 dpi.
  void AddLargeSheet(int16_t paperId) {
    GObjectBase* pool = driver_.Configuration().FindById(AttributeId::kMediaPool);
    pool->AddChild(paperId == 21 ? PaperMedium(21, 6600, 10200, 0)
                                 : PaperMedium(22, 7016, 9921, 0));
  }

  bool Checked(int itemId) { return IsDlgButtonChecked(window_, itemId) == BST_CHECKED; }
  bool Enabled(int itemId) { return IsWindowEnabled(GetDlgItem(window_, itemId)) != FALSE; }
  bool Click(int itemId) { return UiClick(GetDlgItem(window_, itemId)); }
  void TypeAndLeave(int itemId, const std::u16string& text) {
    ASSERT_TRUE(UiType(GetDlgItem(window_, itemId), text));
    SetFocus(nullptr);
  }
  // The entries of a combo box.
  std::vector<std::u16string> Entries(int itemId) {
    UiWindowInfo info;
    UiGetWindowInfo(GetDlgItem(window_, itemId), &info);
    return info.items;
  }
  int Selection(int itemId) {
    UiWindowInfo info;
    UiGetWindowInfo(GetDlgItem(window_, itemId), &info);
    return info.selection;
  }
  RECT ItemRect(int itemId) {
    UiWindowInfo info;
    UiGetWindowInfo(GetDlgItem(window_, itemId), &info);
    return info.rect;
  }

  int modules_ = 0;
  ScopedTemporaryDirectory resources_;
  ScopedEnvironmentVariable resourceDir_{"ZR_DRIVER_DIR", resources_.Path().c_str()};
};

}  // namespace uiext_test
