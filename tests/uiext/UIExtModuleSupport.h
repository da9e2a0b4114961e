// What the tests of the device sheet's and the PostScript page's controls
// share: the extension's own resource module (its templates and strings, as
// built beside the library) loaded from a driver directory of its own, a
// settings document over job settings and a device configuration the test
// makes in memory, and a page of one template holding the controls a test
// adds, opened as the sheet opens it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/GPaperHandlingDevice.h"
#include "device/GTray.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GUIUtilities.h"

namespace uiext_test {

// The texts of a combo box's entries and the selected one's index.
struct ListState {
  std::vector<std::u16string> texts;
  int selection = -1;
};

inline ListState ListOf(HWND dialog, int item) {
  UiWindowInfo info;
  ListState state;
  if (!UiGetWindowInfo(GetDlgItem(dialog, item), &info)) return state;
  state.texts = info.items;
  state.selection = info.selection;
  return state;
}

inline std::u16string ResourceString(uint16_t id) {
  RWWString text;
  LoadDisplayString(id, text);
  return text.str();
}

// A tray with its ID and display text ("" for none).
inline GTray* Tray(int16_t id, const char* text = "") {
  return new GTray("Tray", id, 0, 0, -1, -1, nullptr, 0, 0, text, "");
}

// A paper-handling device (parent 0 input, 1 output) whose members are the
// given composites or trays under their keys.
inline GPaperHandlingDevice* Device(const char* name, int32_t parent, int32_t optional,
                                    int32_t installed, const char* text,
                                    std::vector<std::pair<uint16_t, GObjectBase*>> members = {}) {
  auto* device = new GPaperHandlingDevice(name, parent, optional, installed, 0, 0, 0, 0, text, "");
  for (auto& [key, member] : members) device->AddMember(key, member);
  return device;
}

// `Driver` is FakeDriver or a test's own variant of it.
template <typename Driver = FakeDriver>
class ModulePageTestOf : public ::testing::Test {
 protected:
  ModulePageTestOf() {
    const std::filesystem::path built(ZR_UIEXT_LIBRARY);
    std::filesystem::copy_file(built.parent_path() / "zruiext.res",
                               drivers_.Path() / "zruiext.res");
    EXPECT_EQ(LoadResourceModule(u"zruiext.res"), 1);
    UiResetRecords();
    record_.dwSize = sizeof(PROPSHEETPAGEW);
    record_.lParam = reinterpret_cast<LPARAM>(&parameters_);
  }
  ~ModulePageTestOf() override {
    Close();
    document_.reset();
    block_.reset();
    UiSetModalDriver(nullptr);
    FreeResourceModule();
  }

  // The job settings (owned by the document's block from now on) and the
  // driver's configuration are fixed by the first call of Document().
  GSettingsDocument& Document() {
    if (document_ == nullptr) {
      if (block_ == nullptr) block_ = std::make_unique<Block>(Composite(360, {}), &driver_);
      parameters_.info = &block_->info;
      document_ = std::make_unique<GSettingsDocument>(block_->info);
    }
    return *document_;
  }
  void UseSettings(std::vector<GObjectBase*> children) {
    block_ = std::make_unique<Block>(Composite(360, std::move(children)), &driver_);
  }
  GAttributeComposite* Settings() { return block_->info.jobSettings; }
  int SettingValue(int32_t id) { return ValueIn(Settings(), id); }
  std::string StringSetting(int32_t id) {
    auto* found = Settings()->FindById(id);
    return found != nullptr && found->IsKindOf(GStringAttribute::kClassId)
               ? std::string(static_cast<GStringAttribute*>(found)->GetValue().data())
               : std::string("<none>");
  }
  // Changes a job setting behind the document's back.
  void SetSetting(int32_t id, int16_t value) {
    GValueAttribute attribute(value, id);
    Settings()->ReplaceById(id, &attribute);
  }
  void SetStatus(int32_t id, int16_t value) {
    delete Document().RemoveStatusChild(id);
    Document().AddStatusChild(Value(id, value));
  }

  // A page of `templateId` holding `controls` (owned by the page), its
  // window made as the sheet makes it.
  HWND Open(uint16_t templateId, std::vector<GDialogControlBase*> controls) {
    page_ = std::make_unique<GPropertyPage>(&record_, GetResourceModule(), templateId, &Document(),
                                            1, 100);
    for (GDialogControlBase* control : controls) page_->AddControl(control);
    return OpenWindow();
  }
  // A page a builder made over Record().
  HWND Open(GPropertyPage* page) {
    page_.reset(page);
    return OpenWindow();
  }
  void Close() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    page_.reset();
  }
  PROPSHEETPAGEW* Record() {
    Document();
    return &record_;
  }
  HWND Window() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
  bool Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
  GPropertyPage* Page() const { return page_.get(); }

  ScopedTemporaryDirectory drivers_;
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", drivers_.Path().c_str()};
  Driver driver_;
  std::unique_ptr<Block> block_;
  std::unique_ptr<GSettingsDocument> document_;

 private:
  HWND OpenWindow() {
    window_ = CreateDialogParamW(record_.hInstance, record_.pszTemplate, nullptr,
                                 record_.pfnDlgProc, reinterpret_cast<LPARAM>(&record_));
    EXPECT_NE(window_, nullptr);
    return window_;
  }

  GUIPageParameters parameters_{
      sizeof(GUIPageParameters), nullptr, nullptr, nullptr, 0, 0, nullptr};
  PROPSHEETPAGEW record_{};
  std::unique_ptr<GPropertyPage> page_;
  HWND window_ = nullptr;
};

using ModulePageTest = ModulePageTestOf<>;

}  // namespace uiext_test
