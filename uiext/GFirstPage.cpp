/*
 * Binds job setting 264 to a check box and carries the first page's paper source and media type
 * over to the other pages. The adapter copies them when it is constructed with the setting at 0
 * and after each write of a nonzero value; writing 0 leaves the other pages' values as they are.
 */
#include "uiext/GFirstPage.h"

#include "uiext/GSettingsAccess.h"
#include "uiext/GSettingsDocument.h"

namespace {

constexpr int32_t kFirstSourceId = 258;
constexpr int32_t kOtherSourceId = 263;
constexpr int32_t kFirstMediaId = 261;
constexpr int32_t kOtherMediaId = 262;

}  // namespace

GFirstPageAdapter::GFirstPageAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, kSettingId) {
  if (document_ != nullptr && GetValue() == 0) CopyFirstPageSettings();
}

int16_t GFirstPageAdapter::GetLockState() {
  if (document_ == nullptr) return 0;
  int otherPages = 0;
  document_->GetStatusSettings().GetValue(kOtherPagesId, otherPages);
  return otherPages != 0 ? 2 : 0;
}

int32_t GFirstPageAdapter::SetValue(int16_t value) {
  const int32_t stored = GNamedSettingAdapter::SetValue(value);
  if (value != 0) CopyFirstPageSettings();
  return stored;
}

void GFirstPageAdapter::CopyFirstPageSettings() {
  GSettingsAccess settings = document_->GetSettings();
  int source = 0;
  // A value is copied only if the first page's can be read and the other pages' setting already
  // exists; source and media type are decided separately.
  if (settings.GetValue(kFirstSourceId, source) != 0 && settings.Exists(kOtherSourceId) != 0)
    settings.SetValue(kOtherSourceId, static_cast<int16_t>(source));
  RWCString media;
  if (settings.GetNarrowString(kFirstMediaId, media) != 0 && settings.Exists(kOtherMediaId) != 0)
    settings.SetNarrowString(kOtherMediaId, media);
}

GFirstPageCheckBox::GFirstPageCheckBox(GFirstPageAdapter* adapter, const GItemHelp* items)
    : GCheckBoxControl(adapter, items), firstPage_(adapter) {}

void GFirstPageCheckBox::Show(int32_t force) {
  firstPage_->PrepareShow();
  GCheckBoxControl::Show(force);
}
