/*
 * Paints a bitmap through a mask when the dialog asks for its owner-drawn item, and otherwise does
 * nothing.
 */
#include "uiext/controls/GLogoControl.h"

#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GUIUtilities.h"

namespace {

constexpr int kCentredVertically = 1;
constexpr int kThroughMask = 2;

}  // namespace

GLogoControl::GLogoControl(GSettingAdapterBase* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GLogoControl::~GLogoControl() { delete adapter_; }

int32_t GLogoControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // For WM_DRAWITEM the low word of wParam is the control's ID. Other messages end here with 0 and
  // do not reach the base class.
  if (message != WM_DRAWITEM || LOWORD(wParam) != GetItemId(0)) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr || item->itemAction != ODA_DRAWENTIRE) return 0;
  // Falls back to looking the item up by its ID when the draw request carries no window.
  HWND window = item->hwndItem != nullptr ? item->hwndItem : GetDlgItem(dialog_, GetItemId(0));
  DrawBitmapInWindow(window, kEffectsLogoBitmap, kLogoMaskBitmap, kCentredVertically, kThroughMask);
  return 0;
}

void GLogoControl::OnAttach() {}

void GLogoControl::Show(int32_t) {}

void GLogoControl::Store() {}

void GLogoControl::RefreshState() {}
