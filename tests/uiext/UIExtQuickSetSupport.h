// What the quick-set tests share: the paper printer of the paper tests
// with a quick-set template (375: paper size, orientation, duplex, pages
// per sheet, the watermark's use and name) and presets (431), a country whose default paper the
// test chooses, job settings that are the factory defaults when that paper is Letter, printer data
// in memory, and the fixture's quick-set page (970).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/uiext/UIExtPaperSupport.h"
#include "uiext/controls/GQuickSet.h"

namespace uiext_test {

inline constexpr uint16_t kQuickSetPage = 970;
inline constexpr uint16_t kNamesItem = 1011;
inline constexpr uint16_t kActionItem = 1012;
inline constexpr uint16_t kOtherItem = 1015;
inline constexpr uint16_t kRestoreItem = 1016;
inline constexpr int32_t kPagesPerSheet = AttributeId::kNupPagesPerSheet;
inline constexpr int32_t kWatermarkUse = AttributeId::kWatermarkFirstPageOnly;
inline constexpr int32_t kChosenWatermark = AttributeId::kWatermarkChoiceName;

class QuickSetDriver : public PaperDriver {
 public:
  QuickSetDriver() {
    Configure(Composite(
        GQuickSetAdapter::kTemplateId,
        {Value(AttributeId::kPaperSize, kLetter), Value(AttributeId::kOrientation, 0),
         Value(AttributeId::kDuplex, AttributeId::kDuplexLongEdge), Value(kPagesPerSheet, 1),
         Value(kWatermarkUse, 2), String(kChosenWatermark, "")}));
    // A preset named by string 971 (all the template's settings, two pages
    // per sheet, on the country's paper), the template (never a preset), a
    // preset named in place without a paper size, and one whose name string
    // is missing.
    Configure(Composite(
        GQuickSetAdapter::kPresetsId,
        {Composite(7, {Value(AttributeId::kPaperSize, kLetter), Value(AttributeId::kOrientation, 0),
                       Value(AttributeId::kDuplex, AttributeId::kDuplexLongEdge),
                       Value(kPagesPerSheet, 2), Value(kWatermarkUse, 2),
                       String(kChosenWatermark, ""), String(GQuickSetAdapter::kNameId, "?"),
                       Value(GQuickSetAdapter::kPresetNameId, 971)}),
         Composite(GQuickSetAdapter::kTemplateId, {Value(kPagesPerSheet, 9)}),
         Composite(8, {Value(kPagesPerSheet, 4), String(GQuickSetAdapter::kNameId, "Four up")}),
         Composite(9, {Value(kPagesPerSheet, 6), Value(GQuickSetAdapter::kPresetNameId, 972)})}));
  }
  int16_t GetDefaultMediaForCountry() override { return countryPaper; }

  int16_t countryPaper = kLetter;
};

class QuickSetTestBase : public ::testing::Test {
 protected:
  QuickSetTestBase() {
    EXPECT_EQ(LoadResourceModule(u"uiexttest.res"), 1);
    UiResetRecords();
  }
  ~QuickSetTestBase() override {
    CloseSheet();
    UiSetModalDriver(nullptr);
    UiSetMessageBoxDriver(nullptr);
    FreeResourceModule();
    UiResetRecords();
  }

  GSettingsDocument& Document() {
    if (document_ == nullptr) document_ = std::make_unique<GSettingsDocument>(block_->info);
    return *document_;
  }
  // Closes the page and the document (which stores the pool) and opens
  // new job settings, as the next sheet would.
  void CloseSheet() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    page_.reset();
    document_.reset();
  }
  void NewSheet() {
    CloseSheet();
    block_ = std::make_unique<Block>(JobSettings(), &driver_);
    parameters_.info = &block_->info;
  }

  // Letter, portrait, long edge, one page per sheet, no watermark (the list
  // holds "DRAFT"): the factory defaults on a Letter country. No 376 or 377
  // yet.
  static GAttributeComposite* JobSettings() {
    GAttributeComposite* settings = PaperSettings();
    settings->AddChild(Composite(AttributeId::kWatermarkChoice,
                                 {Value(AttributeId::kWatermarkDisabled, 0),
                                  Value(kWatermarkUse, 2), String(kChosenWatermark, "")}));
    settings->AddChild(
        Composite(AttributeId::kWatermarkSettings,
                  {Composite(AttributeId::kWatermarkList,
                             {Composite(380, {String(AttributeId::kWatermarkName, "DRAFT")})})}));
    return settings;
  }

  GAttributeComposite* Settings() { return block_->info.jobSettings; }
  int Setting(int32_t id) { return ValueIn(Settings(), id); }
  // A change the user makes elsewhere on the sheet.
  void ChangeSetting(int32_t id, int16_t value) {
    Document().BeginChange(nullptr);
    Document().GetSettings().SetValue(id, value);
    Document().EndChange();
  }
  GAttributeComposite* Pool() {
    int32_t loaded = 0;
    return Document().GetQuickSetPool(loaded);
  }
  // The pool's names in order.
  std::vector<std::string> PoolNames() {
    std::vector<std::string> names;
    for (GObjectBase* entry : uiext_detail::ChildrenOf(Pool())) {
      auto* name = uiext_detail::As<GStringAttribute>(entry->FindById(GQuickSetAdapter::kNameId));
      names.push_back(name != nullptr ? name->GetValue().data() : "(none)");
    }
    return names;
  }
  GObjectBase* Entry(const char* name) {
    for (GObjectBase* entry : uiext_detail::ChildrenOf(Pool())) {
      auto* text = uiext_detail::As<GStringAttribute>(entry->FindById(GQuickSetAdapter::kNameId));
      if (text != nullptr && text->GetValue() == RWCString(name)) return entry;
    }
    return nullptr;
  }
  RWCString SelectedName() {
    return ReadSettingText(Document().GetSettings(), GQuickSetAdapter::kNameId);
  }
  int16_t StoreCustomSize(const char* name, uint32_t width, uint32_t height) {
    auto* size =
        new GCustomMediaSize(0, name, GCustomMediaSize::kUnitHundredthInch, width, height, 0);
    EXPECT_EQ(driver_.AddCustomMediaSize(size, Settings()->FindById(276)), 1);
    return size->GetIndex();
  }

  // The fixture's quick-set page with one box, its window made as the
  // sheet makes it; the box.
  GQuickSetListControl* OpenPage() {
    record_ = PROPSHEETPAGEW{};
    record_.dwSize = sizeof(PROPSHEETPAGEW);
    record_.lParam = reinterpret_cast<LPARAM>(&parameters_);
    page_ = std::make_unique<GPropertyPage>(&record_, GetResourceModule(), kQuickSetPage,
                                            &Document(), 1, 200);
    const GItemHelp items[] = {{kNamesItem, 902}, {kActionItem, 903}, {kRestoreItem, 904}, {0, 0}};
    auto* box = new GQuickSetListControl(new GQuickSetAdapter(&Document()), items);
    page_->AddControl(box);
    window_ = CreateDialogParamW(record_.hInstance, record_.pszTemplate, nullptr,
                                 record_.pfnDlgProc, reinterpret_cast<LPARAM>(&record_));
    EXPECT_NE(window_, nullptr);
    return box;
  }
  HWND Item(uint16_t id) { return GetDlgItem(window_, id); }
  UiWindowInfo Info(uint16_t id) {
    UiWindowInfo info;
    EXPECT_TRUE(UiGetWindowInfo(id == 0 ? window_ : Item(id), &info));
    return info;
  }

  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
  ScopedSettingsRoot root_;
  ScopedPrinterData data_;
  QuickSetDriver driver_;
  std::unique_ptr<Block> block_ = std::make_unique<Block>(JobSettings(), &driver_);
  std::unique_ptr<GSettingsDocument> document_;
  GUIPageParameters parameters_{
      sizeof(GUIPageParameters), nullptr, nullptr, &block_->info, 0, 0, nullptr};
  PROPSHEETPAGEW record_{};
  std::unique_ptr<GPropertyPage> page_;
  HWND window_ = nullptr;
};

}  // namespace uiext_test
