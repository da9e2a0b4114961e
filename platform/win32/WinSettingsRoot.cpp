#include "win32/WinSettingsRoot.h"

#include "win32/WinProcessRoot.h"

std::string WinSettingsRoot() {
  static WinProcessRoot root("ZR_SETTINGS_ROOT", "zrsettings");
  return root.Path();
}
