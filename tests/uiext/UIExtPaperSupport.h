// What the tests of the paper size, custom size, copies and orientation
// controls share: a printer with Letter, A4 and the custom-size limits (3 x 5
// in to 8.5 x 14 in) at 600 dpi in portrait and landscape, job settings with
// the paper settings, a driver object that lists the papers and files custom
// sizes (or refuses them, as a spooler can), WIN.INI's [intl] values, and
// the fixture resource module loaded.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "device/GCustomMediaSize.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GRangeAttribute.h"
#include "device/GResourceMapping.h"
#include "foundation/GStringConversion.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "winui/WinWindows.h"

namespace uiext_test {

inline constexpr int16_t kLetter = 1;
inline constexpr int16_t kA4 = 23;
inline constexpr int32_t kMeasure = 285;

// A medium of `width` x `height` dots at 600 dpi, turned for 90 and 270.
inline GMedia* PaperMedium(int16_t paperId, int16_t width, int16_t height, int32_t orientation) {
  const bool turned = orientation == 90 || orientation == 270;
  const GPoint16 size(turned ? height : width, turned ? width : height);
  return new GMedia("Paper", size, size, GPoint16(), orientation, paperId, 600, 600, 190, 0, "",
                    "");
}

// The printer of the paper tests; its job settings' custom sizes (276) are
// listed after Letter and A4.
class PaperDriver : public FakeDriver {
 public:
  PaperDriver() {
    auto* pool = new GMediaPool(AttributeId::kMediaPool);
    for (int32_t orientation : {0, 90}) {
      pool->AddChild(PaperMedium(kLetter, 5100, 6600, orientation));
      pool->AddChild(PaperMedium(kA4, 4961, 7016, orientation));
      pool->AddChild(PaperMedium(17385, 1800, 3000, orientation));
      pool->AddChild(PaperMedium(17384, 5100, 8400, orientation));
    }
    Configure(pool);
    Configure(Composite(AttributeId::kResolutionList,
                        {Composite(0, {Value(AttributeId::kHorizontalResolution, 600),
                                       Value(AttributeId::kVerticalResolution, 600)})}));
  }

  int32_t EnumerateTrayForms(GFormCallback callback, void* user,
                             GAttributeBase* settings) override {
    uint32_t index = 0;
    const auto report = [&](int16_t paperId, const char* name) {
      GResourceMapping mapping(0, static_cast<uint16_t>(index + 1), paperId);
      int32_t selected = 0;
      return callback(&mapping, index++, user, &selected, name) == 1;
    };
    if (!report(kLetter, "Letter") || !report(kA4, "A4")) return static_cast<int32_t>(index);
    GObjectBase* list =
        settings != nullptr ? settings->FindById(AttributeId::kCustomMediaSizes) : nullptr;
    for (GObjectBase* entry : uiext_detail::ChildrenOf(list)) {
      const auto* size = uiext_detail::As<GCustomMediaSize>(entry);
      if (size != nullptr && !report(size->GetIndex(), size->GetName().data())) break;
    }
    return static_cast<int32_t>(index);
  }

  // A refusing spooler answers 0 and keeps nothing.
  int32_t AddCustomMediaSize(GCustomMediaSize* size, GObjectBase* list) override {
    return refuseForms ? 0 : FakeDriver::AddCustomMediaSize(size, list);
  }

  bool refuseForms = false;
};

// Letter portrait at 600 dpi, binding on the long edge, one copy, inches
// (285 = 1), no custom sizes yet.
inline GAttributeComposite* PaperSettings() {
  return Composite(
      360,
      {Value(AttributeId::kPaperSize, kLetter), Value(AttributeId::kOrientation, 0),
       Composite(AttributeId::kResolutionGroup, {Value(AttributeId::kHorizontalResolution, 600),
                                                 Value(AttributeId::kVerticalResolution, 600)}),
       Value(AttributeId::kDuplex, AttributeId::kDuplexLongEdge), Value(AttributeId::kCopies, 1),
       Value(kMeasure, 1), Value(264, 0), Value(279, 0), Value(280, kA4),
       Value(AttributeId::kFitToSize, 0), Value(AttributeId::kFitPaperSize, kA4),
       Composite(AttributeId::kNupSettings, {Value(AttributeId::kNupPagesPerSheet, 1)}),
       Composite(AttributeId::kCustomMediaSizes, {})});
}

class PaperTestBase : public ::testing::Test {
 protected:
  PaperTestBase() {
    EXPECT_EQ(LoadResourceModule(u"uiexttest.res"), 1);
    UiResetRecords();
    WriteIntl(1, ".");
    // The defaults name Letter as the paper size.
    driver_.defaults = [] { return PaperSettings(); };
  }
  ~PaperTestBase() override {
    if (window_ != nullptr) DestroyWindow(window_);
    delete page_;
    UiSetModalDriver(nullptr);
    FreeResourceModule();
    UiResetRecords();
  }

  // The fixture's page `templateId` with the controls `add` gives it, its
  // window made as the sheet makes it.
  HWND OpenPage(uint16_t templateId, const std::function<void(GPropertyPage*)>& add) {
    record_.dwSize = sizeof(PROPSHEETPAGEW);
    record_.lParam = reinterpret_cast<LPARAM>(&parameters_);
    page_ = new GPropertyPage(&record_, GetResourceModule(), templateId, &Document(), 1, 200);
    add(page_);
    window_ = CreateDialogParamW(record_.hInstance, record_.pszTemplate, nullptr,
                                 record_.pfnDlgProc, reinterpret_cast<LPARAM>(&record_));
    return window_;
  }

  // WIN.INI's [intl] measuring system and decimal separator.
  void WriteIntl(int measure, const char* decimal) {
    std::ofstream(root_.Path() / "win.ini")
        << "[intl]\niMeasure=" << measure << "\nsDecimal=" << decimal << "\n";
  }

  GSettingsDocument& Document() {
    if (document_ == nullptr) document_ = std::make_unique<GSettingsDocument>(block_.info);
    return *document_;
  }
  GAttributeComposite* Settings() { return block_.info.jobSettings; }
  int Setting(int32_t id) { return ValueIn(Settings(), id); }
  void SetSetting(int32_t id, int16_t value) {
    GValueAttribute attribute(value, id);
    Settings()->ReplaceById(id, &attribute);
  }
  void RemoveSetting(int32_t id) { delete Settings()->RemoveChildById(id); }
  // Files a custom size as the driver object would; its index.
  int16_t StoreCustomSize(const char* name, uint32_t width, uint32_t height) {
    auto* size =
        new GCustomMediaSize(0, name, GCustomMediaSize::kUnitHundredthInch, width, height, 0);
    EXPECT_EQ(driver_.AddCustomMediaSize(size, Settings()->FindById(276)), 1);
    return size->GetIndex();
  }

  static std::u16string ItemText(HWND dialog, int itemId) {
    UiWindowInfo info;
    return UiGetWindowInfo(GetDlgItem(dialog, itemId), &info) ? info.text : u"?";
  }
  static bool ItemVisible(HWND dialog, int itemId) {
    return IsWindowVisible(GetDlgItem(dialog, itemId)) != FALSE;
  }

  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
  ScopedSettingsRoot root_;
  PaperDriver driver_;
  Block block_{PaperSettings(), &driver_};
  std::unique_ptr<GSettingsDocument> document_;
  GUIPageParameters parameters_{
      sizeof(GUIPageParameters), nullptr, nullptr, &block_.info, 0, 0, nullptr};
  PROPSHEETPAGEW record_{};
  GPropertyPage* page_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace uiext_test
