// What the control, page and sub-dialog tests share: the test resource
// module loaded, a settings document over a bare block, the page set's pages
// built over it, adapters whose lock state and value list a test sets, and a
// control that only records what it hears.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device/GResourceMapping.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/controls/GGenericControls.h"
#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/sheets/GPageSet.h"

namespace uiext_test {

// Item IDs of the fixture's page 500.
inline constexpr uint16_t kPageTemplate = 500;
inline constexpr uint16_t kCheckItem = 501;
inline constexpr uint16_t kLabelItem = 502;
inline constexpr uint16_t kComboItem = 503;
inline constexpr uint16_t kEditItem = 505;
inline constexpr uint16_t kGroupItems[] = {511, 512, 513};

// A named adapter whose lock state the test sets.
class LockAdapter : public GNamedSettingAdapter {
 public:
  LockAdapter(GSettingsDocument* document, int32_t id, const int16_t* lock = nullptr)
      : GNamedSettingAdapter(document, id), lock_(lock) {}
  int16_t GetLockState() override { return lock_ != nullptr ? *lock_ : kLockShown; }

 private:
  const int16_t* lock_;
};

// Records the messages it hears as "name message" lines; stores nothing.
class RecordingControl : public GDialogControlBase {
 public:
  RecordingControl(std::string name, const GItemHelp* items, std::vector<std::string>* heard)
      : GDialogControlBase(nullptr, items), name_(std::move(name)), heard_(heard) {}
  int32_t OnMessage(UINT message, WPARAM, LPARAM) override {
    heard_->push_back(name_ + " " + std::to_string(message));
    return 0;
  }
  void Show(int32_t) override {}
  void Store() override {}
  void RefreshState() override {}

 private:
  std::string name_;
  std::vector<std::string>* heard_;
};

// The fixture resource module loaded and a document over job settings with
// values 11 (1), 12 (0) and 13 (2).
class PageTestBase : public ::testing::Test {
 protected:
  PageTestBase() {
    EXPECT_EQ(LoadResourceModule(u"uiexttest.res"), 1);
    UiResetRecords();
  }
  ~PageTestBase() override { FreeResourceModule(); }

  GSettingsDocument& Document() {
    if (document_ == nullptr) document_ = std::make_unique<GSettingsDocument>(block_.info);
    return *document_;
  }
  int SettingValue(int32_t id) { return ValueIn(block_.info.jobSettings, id); }
  // Changes a job setting behind the document's back.
  void SetSetting(int32_t id, int16_t value) {
    GValueAttribute attribute(value, id);
    block_.info.jobSettings->ReplaceById(id, &attribute);
  }

  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
  Block block_{Composite(360, {Value(11, 1), Value(12, 0), Value(13, 2)})};
  std::unique_ptr<GSettingsDocument> document_;
};

// A help context as the page tables are written: -1 for none.
inline std::string HelpText(DWORD id) {
  return id == kNoHelp ? std::string("-1") : std::to_string(id);
}

// The pages of the page set, built over the document as the sheet builds
// them.
class PageSetTestBase : public PageTestBase {
 protected:
  // The page `build` makes for a language device of class `language`.
  std::unique_ptr<GPropertyPage> Build(GPropertyPage* (*build)(const GPageBuildContext&),
                                       int32_t language = kLanguagePclXL) {
    record_ = PROPSHEETPAGEW{};
    record_.dwSize = sizeof record_;
    GPageBuildContext context;
    context.page = &record_;
    context.resources = GetResourceModule();
    context.document = &Document();
    context.languageClass = language;
    return std::unique_ptr<GPropertyPage>(build(context));
  }

 private:
  PROPSHEETPAGEW record_{};
};

}  // namespace uiext_test

namespace uiext_test {

// When setting 11 changes (or on a full run, when `onFullRun`), sets 12 to
// 11 + `offset`: a rule that writes through the document like every rule.
class FollowRule : public GConstraintRuleBase {
 public:
  FollowRule(GSettingsDocument* document, int16_t offset, bool onFullRun)
      : GConstraintRuleBase(document), offset_(offset), onFullRun_(onFullRun) {}
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override {
    const bool concerned = std::find(changed.begin(), changed.end(), 11) != changed.end();
    if (!concerned && !(full != 0 && onFullRun_)) return;
    int value = 0;
    document_->GetSettings().GetValue(11, value);
    document_->GetSettings().SetValue(12, static_cast<int16_t>(value + offset_));
  }

 private:
  int16_t offset_;
  bool onFullRun_;
};

}  // namespace uiext_test
