/*
 * Decides whether a warning button beside a group of controls is seen, and explains the lock
 * behind it on a click. The adapter works out visibility from a lock state and a message ID read
 * afresh at each call, and RefreshState applies the result. The control uses the same message ID
 * as the string to show. OnAttach must run before mouse messages arrive, since it loads the cursor
 * they set.
 */
#include "uiext/controls/GConflictIndicator.h"

#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"

namespace {

// The pictures: the released one, the pressed one the ID after it.
constexpr uint16_t kGroupPicture = 11280;
// Two above the group picture, because the ID between them is that one's pressed picture.
constexpr uint16_t kPagePicture = 11282;
constexpr uint16_t kHandCursor = 11270;
constexpr uint16_t kExplanationCaption = 11901;

bool IsNote(int16_t message) { return message >= kFirstNoteMessage && message <= kLastNoteMessage; }

}  // namespace

// --- GConflictIndicatorAdapter --------------------------------------------------

GConflictIndicatorAdapter::GConflictIndicatorAdapter(GSettingsDocument* document,
                                                     int32_t lockStateId, int32_t messageId)
    : GSettingAdapterBase(document), lockStateId_(lockStateId), messageId_(messageId) {}

GConflictIndicatorAdapter::~GConflictIndicatorAdapter() = default;

// For example, lock 1 with message 11902 hides the indicator, lock 0 with 5310 shows it, and lock
// 2 with 5310 hides it, as the hidden test comes before the note test.
int16_t GConflictIndicatorAdapter::GetLockState() {
  if ((IsReadOnly() & 1) != 0) return kLockHidden;
  const int16_t lock = GetSettingValue(lockStateId_);
  const int16_t message = GetMessageId();
  // Beside hidden controls an indicator would point at nothing.
  if (lock == kLockHidden) return kLockHidden;
  if (lock == kLockGreyed) return message == kLockWithoutMessage ? kLockHidden : kLockShown;
  return IsNote(message) ? kLockShown : kLockHidden;
}

int16_t GConflictIndicatorAdapter::GetMessageId() {
  int value = 0;
  document_->GetStatusSettings().GetValue(messageId_, value);
  return static_cast<int16_t>(value);
}

// --- GConflictIndicatorControl --------------------------------------------------

GConflictIndicatorControl::GConflictIndicatorControl(GConflictIndicatorAdapter* adapter,
                                                     const GItemHelp* items, int32_t kind)
    : GDialogControlBase(adapter, items), adapter_(adapter), kind_(kind) {}

GConflictIndicatorControl::~GConflictIndicatorControl() { delete adapter_; }

int32_t GConflictIndicatorControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(cursor_);
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item == nullptr || item->CtlID != GetItemId(0)) return 0;
      uint16_t picture = kind_ == kPageIndicator ? kPagePicture : kGroupPicture;
      if ((item->itemState & ODS_SELECTED) != 0) ++picture;
      DrawBitmapInWindow(item->hwndItem, picture, 0, 0, 1);
      // Drawn after the picture, which would otherwise paint over the frame.
      if ((item->itemState & ODS_FOCUS) != 0) DrawFocusRect(item->hDC, &item->rcItem);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == GetItemId(0) && HIWORD(wParam) == BN_CLICKED) {
        ShowExplanation();
        // The message box may have left another cursor, and the hand would otherwise return only
        // at the next mouse move.
        SetCursor(cursor_);
      }
      return 0;
    default:
      return 0;
  }
}

void GConflictIndicatorControl::OnAttach() {
  cursor_ = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(kHandCursor));
  // With a null class cursor, Windows does not put the class's cursor back on each mouse move,
  // which would undo the hand.
  SetClassLongPtrW(GetDlgItem(dialog_, GetItemId(0)), GCL_HCURSOR, 0);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void GConflictIndicatorControl::Show(int32_t) {}

void GConflictIndicatorControl::Store() {}

void GConflictIndicatorControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

void GConflictIndicatorControl::ShowExplanation() {
  RWWString text, caption;
  // The ID is read at the click, so the text matches the rule's current result.
  LoadDisplayString(static_cast<uint16_t>(adapter_->GetMessageId()), text);
  LoadDisplayString(kExplanationCaption, caption);
  ShowMessage(text.data(), caption.data(), MB_OK | MB_ICONINFORMATION);
}
