// SendMessageW: windows of this process get their message at once through
// the window model. Kept apart so that delivery to windows of other
// processes can join here.
#include "ui/WinWindows.h"

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiDispatchMessage(window, message, wParam, lParam);
}
