/*
 * Carries the PostScript lists and check boxes to and from the document's settings, with each
 * control owning the adapter it works through. The output and page controls fill their lists on
 * attaching and write a field as soon as its command arrives, which leaves their Store empty; the
 * options control writes its switches together in Store. Show copies settings back to the dialog
 * when forced or when the adapter reports a change. Font matching also depends on order: filling
 * its list caches which printer fonts exist, and Show needs that to pick an entry.
 */
#include "uiext/quality/GPostScriptControls.h"

#include <initializer_list>

#include "device/GAttributeIds.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

constexpr int32_t kThirdFontOptionId = 572;

// Font matching: a printer font of the same face replaces a TrueType font
// (every list), none does, only one of list 424 does.
constexpr int16_t kMatchEveryList = 0;
constexpr int16_t kMatchNone = 1;
constexpr int16_t kMatchList424 = 2;
constexpr int32_t kMatchedListId = 424;
constexpr uint16_t kDeviceFontListsClass = 873;

int32_t AnyChanged(GSettingsDocument* document, std::initializer_list<int32_t> ids) {
  GSettingsAccess settings = document->GetSettings();
  for (int32_t id : ids)
    if (settings.IsChanged(id) != 0) return 1;
  return 0;
}

// The presence of a resource string works as a switch: the outline format is offered only if its
// text can be loaded.
bool HasText(uint16_t id) {
  RWWString text;
  return LoadDisplayString(id, text) != 0;
}

// Adds the resource string with `data`; a missing string only when `always`.
void AddText(GComboBoxItem& list, uint16_t id, int16_t data, bool always) {
  RWWString text;
  if (LoadDisplayString(id, text) != 0 || always) list.AddStringWithData(text, data);
}

// Only the value 1 checks a box. Any other number shows as unchecked, and storing the box then
// writes 0.
UINT CheckState(int16_t value) { return value == 1 ? BST_CHECKED : BST_UNCHECKED; }

}  // namespace

// --- Adapters ---------------------------------------------------------------------

GPostScriptOutputAdapter::GPostScriptOutputAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

int16_t GPostScriptOutputAdapter::GetFontFormat() {
  return GetSettingValue(AttributeId::kPostScriptFontFormat);
}

int32_t GPostScriptOutputAdapter::SetFontFormat(int16_t value) {
  GSettingsAccess settings = document_->GetSettings();
  // Only this first write's result is returned. The second setting is written whatever the
  // outcome, so the pair is kept in step here and not by the callers.
  const int32_t stored = settings.SetValue(AttributeId::kPostScriptFontFormat, value);
  settings.SetValue(AttributeId::kOutlineFontsAsBitmaps, value == 1 ? 1 : 0);
  return stored;
}

int16_t GPostScriptOutputAdapter::GetFontMatching() {
  return GetSettingValue(AttributeId::kPostScriptFontMatching);
}

int32_t GPostScriptOutputAdapter::SetFontMatching(int16_t value) {
  return document_->GetSettings().SetValue(AttributeId::kPostScriptFontMatching, value);
}

GPostScriptOutputAdapter::ResidentFonts GPostScriptOutputAdapter::GetResidentFonts() {
  ResidentFonts fonts;
  auto* lists = static_cast<GDeviceFontListComposite*>(document_->GetConfiguration().FindOfClass(
      AttributeId::kDeviceFontLists, kDeviceFontListsClass));
  // Without the composite the loop never runs and both flags stay false. Empty lists are skipped,
  // so a filled list 424 beside an empty other list sets list424 alone.
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    if (list == nullptr || list->GetCount() == 0) continue;
    (list->GetId() == kMatchedListId ? fonts.list424 : fonts.otherLists) = true;
  }
  return fonts;
}

int16_t GPostScriptOutputAdapter::GetThirdFontOption() {
  return GetSettingValue(kThirdFontOptionId);
}

int32_t GPostScriptOutputAdapter::SetThirdFontOption(int16_t value) {
  return document_->GetSettings().SetValue(kThirdFontOptionId, value);
}

int32_t GPostScriptOutputAdapter::IsChanged() {
  return AnyChanged(document_, {AttributeId::kPostScriptFontFormat,
                                AttributeId::kPostScriptFontMatching, kThirdFontOptionId});
}

GPostScriptPageAdapter::GPostScriptPageAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

int16_t GPostScriptPageAdapter::GetPageHandling() {
  return GetSettingValue(AttributeId::kPostScriptBinaryProtocol);
}

int32_t GPostScriptPageAdapter::SetPageHandling(int16_t value) {
  return document_->GetSettings().SetValue(AttributeId::kPostScriptBinaryProtocol, value);
}

int16_t GPostScriptPageAdapter::GetMirror() {
  return GetSettingValue(AttributeId::kPostScriptMirror);
}

int32_t GPostScriptPageAdapter::SetMirror(int16_t value) {
  return document_->GetSettings().SetValue(AttributeId::kPostScriptMirror, value);
}

int16_t GPostScriptPageAdapter::GetNegative() {
  return GetSettingValue(AttributeId::kPostScriptNegative);
}

int32_t GPostScriptPageAdapter::SetNegative(int16_t value) {
  return document_->GetSettings().SetValue(AttributeId::kPostScriptNegative, value);
}

int32_t GPostScriptPageAdapter::IsChanged() {
  return AnyChanged(document_, {AttributeId::kPostScriptBinaryProtocol,
                                AttributeId::kPostScriptMirror, AttributeId::kPostScriptNegative});
}

GPostScriptOptionsAdapter::GPostScriptOptionsAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

int16_t GPostScriptOptionsAdapter::GetLockState() {
  int value = 0;
  // The lock comes from the status settings, which are separate from the job settings that hold
  // the switches.
  document_->GetStatusSettings().GetValue(UiStateId::kExclusiveOptionLock, value);
  return static_cast<int16_t>(value);
}

// The index is not checked here or in SetOption; callers must keep it from 0 to kOptionCount - 1,
// as the control's loops do.
int16_t GPostScriptOptionsAdapter::GetOption(int32_t index) {
  return GetSettingValue(kOptionIds[index]);
}

int32_t GPostScriptOptionsAdapter::SetOption(int32_t index, int16_t value) {
  return document_->GetSettings().SetValue(kOptionIds[index], value);
}

int32_t GPostScriptOptionsAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  // Loops over the array itself because AnyChanged takes an initializer list, which an array does
  // not convert to.
  for (int32_t id : kOptionIds)
    if (settings.IsChanged(id) != 0) return 1;
  return 0;
}

// --- GPostScriptOutputControl -------------------------------------------------------

GPostScriptOutputControl::GPostScriptOutputControl(GPostScriptOutputAdapter* adapter,
                                                   const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GPostScriptOutputControl::~GPostScriptOutputControl() { delete adapter_; }

int32_t GPostScriptOutputControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The notification code in the high word is not tested. StoreField must therefore cope with a
  // list that has no selection yet.
  if (message == WM_COMMAND && LOWORD(wParam) == GetItemId(1)) {
    StoreField(1);
    return 1;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == GetItemId(3)) {
    StoreField(3);
    return 1;
  }
  return GDialogControlBase::OnMessage(message, wParam, lParam);
}

void GPostScriptOutputControl::OnAttach() {
  formats_.Bind(dialog_, GetItemId(1));
  matching_.Bind(dialog_, GetItemId(3));
  // Done before the first Show, which then reads 1 and finds the bitmap entry. A stored 0 is
  // replaced as well as a stored 2, so attaching the dialog can change the document.
  if (!HasText(kOutlineFontsText)) adapter_->SetFontFormat(1);
  FillFirstList();
  FillSecondList();
}

// Each entry carries its setting value as data, so the display order 2, 0, 1 is free to differ
// from the numbers. The bitmap entry is added even without a text, so the list always has an entry
// to select.
void GPostScriptOutputControl::FillFirstList() {
  formats_.Clear();
  AddText(formats_, kOutlineFontsText, 2, false);
  AddText(formats_, kNativeFontsText, 0, false);
  AddText(formats_, kBitmapFontsText, 1, true);
}

void GPostScriptOutputControl::FillSecondList() {
  // Must come before ShownMatching is called, below or from Show, because that method reads only
  // this cached copy.
  residentFonts_ = adapter_->GetResidentFonts();
  matching_.Clear();
  AddText(matching_, 13504, kMatchEveryList, true);
  // The function that picks the shown entry also decides whether entry 2 is offered, so Show
  // cannot ask for a 2 that was left out of the list.
  if (ShownMatching(kMatchList424) == kMatchList424) AddText(matching_, 13506, kMatchList424, true);
  AddText(matching_, 13505, kMatchNone, true);
}

// Values 0 and 1 pass unchanged. A 2 becomes 1 without list 424, 0 when list 424 is the only
// filled one, and stays 2 when both kinds exist. With no fonts at all the first test decides,
// giving 1.
int16_t GPostScriptOutputControl::ShownMatching(int16_t value) const {
  if (value != kMatchList424) return value;
  if (!residentFonts_.list424) return kMatchNone;
  if (!residentFonts_.otherLists) return kMatchEveryList;
  return kMatchList424;
}

void GPostScriptOutputControl::StoreField(int32_t field) {
  if (field == 1) {
    // The value for a list without a selection follows the rule of OnAttach: outlines (2) where
    // their text exists, otherwise bitmaps (1).
    const int16_t none = HasText(kOutlineFontsText) ? 2 : 1;
    adapter_->SetFontFormat(
        formats_.GetCurSel() < 0 ? none : static_cast<int16_t>(formats_.GetSelectedData()));
  } else if (field == 3) {
    adapter_->SetFontMatching(
        matching_.GetCurSel() < 0 ? 0 : static_cast<int16_t>(matching_.GetSelectedData()));
  }
}

void GPostScriptOutputControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  formats_.SelectByData(adapter_->GetFontFormat());
  // Only the selection is translated; the stored matching value is not touched here.
  matching_.SelectByData(ShownMatching(adapter_->GetFontMatching()));
}

// Nothing is left to write, since OnMessage has already stored each field on its command.
void GPostScriptOutputControl::Store() {}

void GPostScriptOutputControl::RefreshState() {}

// --- GPostScriptPageControl -------------------------------------------------------------

GPostScriptPageControl::GPostScriptPageControl(GPostScriptPageAdapter* adapter,
                                               const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GPostScriptPageControl::~GPostScriptPageControl() { delete adapter_; }

int32_t GPostScriptPageControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // Starts at 1 because item 0 is a label; its commands go to the base class. Field numbers
    // equal item numbers, which StoreField relies on.
    for (int32_t field = 1; field <= 3; ++field)
      if (LOWORD(wParam) == GetItemId(field)) {
        StoreField(field);
        return 1;
      }
  }
  return GDialogControlBase::OnMessage(message, wParam, lParam);
}

void GPostScriptPageControl::OnAttach() {
  handling_.Bind(dialog_, GetItemId(1));
  FillList();
}

void GPostScriptPageControl::FillList() {
  handling_.Clear();
  AddText(handling_, 13508, 0, true);
  AddText(handling_, 13509, 1, true);
}

void GPostScriptPageControl::StoreField(int32_t field) {
  switch (field) {
    case 1:
      // Without a selection the page handling falls back to 0, the first entry of the list.
      adapter_->SetPageHandling(
          handling_.GetCurSel() < 0 ? 0 : static_cast<int16_t>(handling_.GetSelectedData()));
      break;
    case 2:
      // The state is read from the box and not from the message, so the box must already have
      // toggled when its command arrives.
      adapter_->SetMirror(IsDlgButtonChecked(dialog_, GetItemId(2)) == BST_CHECKED ? 1 : 0);
      break;
    case 3:
      adapter_->SetNegative(IsDlgButtonChecked(dialog_, GetItemId(3)) == BST_CHECKED ? 1 : 0);
      break;
    default:
      break;
  }
}

void GPostScriptPageControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  handling_.SelectByData(adapter_->GetPageHandling());
  CheckDlgButton(dialog_, GetItemId(2), CheckState(adapter_->GetMirror()));
  CheckDlgButton(dialog_, GetItemId(3), CheckState(adapter_->GetNegative()));
}

void GPostScriptPageControl::Store() {}

void GPostScriptPageControl::RefreshState() {}

// --- GPostScriptOptionsControl ------------------------------------------------------

GPostScriptOptionsControl::GPostScriptOptionsControl(GPostScriptOptionsAdapter* adapter,
                                                     const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GPostScriptOptionsControl::~GPostScriptOptionsControl() { delete adapter_; }

void GPostScriptOptionsControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // The loop index serves as both item number and option index, so the dialog's items must stay in
  // the order of kOptionIds.
  for (int32_t i = 0; i < GPostScriptOptionsAdapter::kOptionCount; ++i)
    CheckDlgButton(dialog_, GetItemId(i), CheckState(adapter_->GetOption(i)));
}

void GPostScriptOptionsControl::Store() {
  // Every switch is written, including those the user did not touch. A setting that held 2 was
  // shown unchecked and is stored as 0.
  for (int32_t i = 0; i < GPostScriptOptionsAdapter::kOptionCount; ++i)
    adapter_->SetOption(
        i, static_cast<int16_t>(IsDlgButtonChecked(dialog_, GetItemId(i)) == BST_CHECKED ? 1 : 0));
}

void GPostScriptOptionsControl::RefreshState() {
  // Both outcomes are applied, so the box is enabled again once the lock is lifted.
  EnableItem(2, adapter_->GetLockState() != kLockGreyed ? 1 : 0);
}
