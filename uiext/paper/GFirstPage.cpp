/*
 * Gives the first page of a job its own paper source and media type, and runs the tab strip that
 * chooses which pair the paper page edits. The check box's adapter copies the first page's pair
 * over the other pages' when it is built with the setting off and when the setting is turned on.
 * It takes its lock state from the UI state the strip's adapter writes. Clicks and arrow keys
 * first move the strip's own tab, which is then stored in that state; Show goes the other way and
 * fits the strip to the setting and the state.
 */
#include "uiext/paper/GFirstPage.h"

#include <unordered_map>

#include "device/GAttributeIds.h"
#include "ui/winnt40/UIEntryFrame.h"
#include "uiext/framework/GDisplayTextPriv.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"

using uiext_detail::LoadLimitedString;

namespace {

// The tab strips by their item's window, for the window procedure.
std::unordered_map<HWND, GPageTabControl*>& StripControls() {
  static std::unordered_map<HWND, GPageTabControl*> controls;
  return controls;
}

// The procedure the strips' items had before; every strip item is an
// owner-drawn button, so one value serves them all.
WNDPROC previousStripProcedure = nullptr;

}  // namespace

GFirstPageAdapter::GFirstPageAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kOtherPagesOwnPaper) {
  // Runs for each adapter built while 264 is 0, so a pair set apart earlier is lost: with 258 at 4
  // and 263 at 7, 263 becomes 4. With 264 at 1 the 7 stays.
  if (document_ != nullptr && GetValue() == 0) CopyFirstPageSettings();
}

int16_t GFirstPageAdapter::GetLockState() {
  if (document_ == nullptr) return 0;
  int otherPages = 0;
  document_->GetStatusSettings().GetValue(UiStateId::kEditingOtherPages, otherPages);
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
  // Both must hold: the first page's value can be read and the other pages' setting already
  // exists. Otherwise nothing is written, so the copy never adds a setting.
  if (settings.GetValue(AttributeId::kPaperSource, source) != 0 &&
      settings.Exists(AttributeId::kOtherPagesPaperSource) != 0)
    settings.SetValue(AttributeId::kOtherPagesPaperSource, static_cast<int16_t>(source));
  RWCString media;
  if (settings.GetNarrowString(AttributeId::kMediaTypeName, media) != 0 &&
      settings.Exists(AttributeId::kOtherPagesMediaTypeName) != 0)
    settings.SetNarrowString(AttributeId::kOtherPagesMediaTypeName, media);
}

GFirstPageCheckBox::GFirstPageCheckBox(GFirstPageAdapter* adapter, const GItemHelp* items)
    : GCheckBoxControl(adapter, items), firstPage_(adapter) {}

void GFirstPageCheckBox::Show(int32_t force) {
  firstPage_->PrepareShow();
  GCheckBoxControl::Show(force);
}

// --- GPageTabAdapter -------------------------------------------------------------

GPageTabAdapter::GPageTabAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, UiStateId::kEditingOtherPages) {
  if (document_ != nullptr) document_->GetStatusSettings().AddValue(0, id_);
}

int16_t GPageTabAdapter::GetLockState() { return kLockShown; }

int32_t GPageTabAdapter::SetValue(int16_t value) {
  return document_->GetStatusSettings().SetValue(id_, value);
}

int32_t GPageTabAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  return settings.IsChanged(AttributeId::kOtherPagesOwnPaper) != 0 || settings.IsChanged(id_) != 0;
}

int16_t GPageTabAdapter::GetValue() {
  int value = 0;
  document_->GetStatusSettings().GetValue(id_, value);
  return static_cast<int16_t>(value);
}

bool GPageTabAdapter::IsFirstPageOn() {
  return GetSettingValue(AttributeId::kOtherPagesOwnPaper) == 1;
}

// --- GPageTabControl -------------------------------------------------------------

GPageTabControl::GPageTabControl(GPageTabAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GPageTabControl::~GPageTabControl() {
  // The window may outlive this control and still run StripProcedure, which must not find a dead
  // pointer in the map.
  if (stripWindow_ != nullptr) StripControls().erase(stripWindow_);
  delete adapter_;
}

void GPageTabControl::Update(int32_t force) {
  // Comes before the early return, so the lock state is applied even when no value changed.
  RefreshState();
  if (force == 0 && adapter_->IsChanged() == 0) return;
  Show(force);
  InvalidateRect(GetDlgItem(dialog_, GetItemId(0)), nullptr, FALSE);
}

// Returns 1 once per move: with the strip at 1 and 0 stored, 1 is written, and the next call finds
// them equal and returns 0.
int32_t GPageTabControl::StoreIfMoved() {
  if (strip_.GetCurrentTab() == adapter_->GetValue()) return 0;
  Store();
  return 1;
}

int32_t GPageTabControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      focus_ = 1;
      return 0;
    case WM_KILLFOCUS:
      focus_ = 0;
      return 0;
    case WM_DRAWITEM: {
      const auto* record = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (record == nullptr) return 0;
      strip_.DrawItem(record, record->CtlID == GetItemId(0) ? 1 : 0);
      return StoreIfMoved();
    }
    case WM_COMMAND:
      // A click: the item and BN_CLICKED (0) in a word.
      if (LOWORD(wParam) != GetItemId(0) || wParam > 0xFFFF) return 0;
      strip_.HitTest();
      return StoreIfMoved();
    default:
      return 0;
  }
}

void GPageTabControl::OnAttach() {
  focus_ = 0;
  RWWString paper;
  LoadLimitedString(kPaperTabText, kMaxTabText, paper);
  strip_.Attach(dialog_, GetItemId(0));
  strip_.AddTab(paper);
  Store();
  if (stripWindow_ != nullptr) StripControls().erase(stripWindow_);
  stripWindow_ = GetDlgItem(dialog_, GetItemId(0));
  if (stripWindow_ == nullptr) return;
  // Entered before the procedure is replaced, so the first key that reaches StripProcedure finds
  // its control.
  StripControls()[stripWindow_] = this;
  const auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      stripWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GPageTabControl::StripProcedure)));
  // On a window that already has StripProcedure, keeping the returned pointer would make the
  // procedure call itself without end.
  if (previous != nullptr && previous != &GPageTabControl::StripProcedure)
    previousStripProcedure = previous;
}

LRESULT GPageTabControl::StripProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunUIEntryPoint<LRESULT>(0, [&](LRESULT& answer) -> LRESULT {
    answer = CallWindowProcW(previousStripProcedure, window, message, wParam, lParam);
    // Without this flag the dialog manager uses the arrow keys to move between controls, and no
    // WM_KEYDOWN for them arrives here.
    if (message == WM_GETDLGCODE) return answer | DLGC_WANTARROWS;
    if (message != WM_KEYDOWN) return answer;
    const auto found = StripControls().find(window);
    if (found == StripControls().end()) return answer;
    // Each moves only when there is a tab that way, and redraws the strip;
    // drawing it stores the new tab.
    if (wParam == VK_LEFT) found->second->strip_.PreviousTab();
    if (wParam == VK_RIGHT) found->second->strip_.NextTab();
    return answer;
  });
}

void GPageTabControl::Show(int32_t) {
  RWWString paper, firstPage, otherPages;
  LoadLimitedString(kPaperTabText, kMaxTabText, paper);
  LoadLimitedString(kFirstPageTabText, kMaxTabText, firstPage);
  LoadLimitedString(kOtherPagesTabText, kMaxTabText, otherPages);
  if (adapter_->IsFirstPageOn()) {
    // Show runs repeatedly, so the count keeps a second call from adding the tab again.
    if (strip_.GetTabCount() < 2) {
      strip_.AddTab(otherPages);
      strip_.SetTabLabel(0, firstPage);
    }
    // Follows AddTab because a stored 1 needs the second tab to exist.
    strip_.SetCurrentTab(adapter_->GetValue());
  } else if (strip_.GetTabCount() >= 2) {
    strip_.RemoveTab(1);
    strip_.SetTabLabel(0, paper);
  }
}

void GPageTabControl::Store() {
  if (strip_.GetCurrentTab() != adapter_->GetValue()) adapter_->SetValue(strip_.GetCurrentTab());
}

void GPageTabControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }
