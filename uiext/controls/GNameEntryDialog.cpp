/*
 * Runs a modal dialog that collects a name and keeps it for the caller after the window has gone.
 * Run passes the object itself as the creation parameter; DialogProcedure stores that pointer in
 * the window at WM_INITDIALOG and uses it to route later messages to HandleMessage. The object
 * must therefore outlive Run, and GetName has a result only once OK or Cancel has ended the
 * dialog.
 */
#include "uiext/controls/GNameEntryDialog.h"

#include <string>
#include <vector>

#include "ui/winnt40/UIEntryFrame.h"
#include "uiext/framework/GUIUtilities.h"

namespace {

// The window's whole text; false when there is no window to read.
bool ReadText(HWND window, std::u16string& out) {
  out.clear();
  if (window == nullptr) return false;
  std::vector<char16_t> buffer(256);
  while (true) {
    const int read = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    if (read < 0) return false;
    // GetWindowTextW cuts a long text without saying so, so a full buffer is taken as possibly
    // cut. With 256 places, 255 characters may be the whole text or its start; the buffer grows to
    // 512 and the text is read again.
    if (static_cast<size_t>(read) + 1 < buffer.size()) {
      out.assign(buffer.data(), static_cast<size_t>(read));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// More than blanks.
bool HasName(const std::u16string& text) {
  for (char16_t c : text)
    if (!IsBlank(c)) return true;
  return false;
}

}  // namespace

GNameEntryDialog::GNameEntryDialog(HWND owner, uint16_t promptId)
    : owner_(owner), promptId_(promptId) {}

GNameEntryDialog::~GNameEntryDialog() = default;

INT_PTR GNameEntryDialog::Run() {
  return DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(kTemplate), owner_, DialogProcedure,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR GNameEntryDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      RWWString prompt;
      if (LoadDisplayString(promptId_, prompt) != 0)
        SetItemTextIfChanged(window_, kPromptItem, prompt);
      EnableWindow(GetDlgItem(window_, IDOK), FALSE);
      // A non-zero answer to WM_INITDIALOG lets the system give the focus to the first control
      // that can take it.
      return 1;
    }
    case WM_COMMAND: {
      const WORD item = LOWORD(wParam);
      if (item == kNameItem && HIWORD(wParam) == EN_CHANGE) {
        std::u16string text;
        const bool named = ReadText(GetDlgItem(window_, kNameItem), text) && HasName(text);
        EnableWindow(GetDlgItem(window_, IDOK), named ? TRUE : FALSE);
        return 1;
      }
      if (item == IDOK || item == IDCANCEL) {
        std::u16string text;
        const bool named = ReadText(GetDlgItem(window_, kNameItem), text) && HasName(text);
        // OK is disabled without a name; an OK that comes anyway (the Enter
        // key) does not end the dialog with a blank name.
        if (item == IDOK && !named) return 1;
        // Copied before EndDialog, while the edit box can still be read. Cancel comes this way
        // too, even with a blank name.
        name_ = RWWString(text.data(), text.size());
        EndDialog(window_, item);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

INT_PTR GNameEntryDialog::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunUIEntryPoint<INT_PTR>(0, [&]() -> INT_PTR {
    GNameEntryDialog* dialog = nullptr;
    if (message == WM_INITDIALOG) {
      dialog = reinterpret_cast<GNameEntryDialog*>(lParam);
      if (dialog == nullptr) return 0;
      dialog->window_ = window;
      SetWindowLongPtrW(window, DWL_USER, lParam);
    } else {
      dialog = reinterpret_cast<GNameEntryDialog*>(GetWindowLongPtrW(window, DWL_USER));
      // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG; no object is
      // attached yet, so they get the default handling.
      if (dialog == nullptr) return 0;
    }
    // The window and the dialog forget each other when it goes, also when
    // handling that throws.
    GOnExit forget([&] {
      if (message != WM_DESTROY) return;
      // Messages that follow WM_DESTROY, such as WM_NCDESTROY, then find no pointer and return
      // early.
      SetWindowLongPtrW(window, DWL_USER, 0);
      dialog->window_ = nullptr;
    });
    return dialog->HandleMessage(message, wParam, lParam);
  });
}
