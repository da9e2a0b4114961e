#include "win32/WinSettingsRoot.h"

#include <cstdlib>
#include <filesystem>

#include "win32/WinFiles.h"
#include "win32/WinProcessRoot.h"

std::string WinSettingsRoot() {
  static WinProcessRoot root("ZR_SETTINGS_ROOT", "zrsettings");
  return root.Path();
}

int WinSweepSettingsRoot() {
  const char* named = std::getenv("ZR_SETTINGS_ROOT");
  if (named == nullptr || named[0] == '\0') return 0;
  const std::filesystem::path root(named);
  int removed = 0;
  for (const char* folder : {"", "registry", "printers", "windows", "models"})
    removed += WinSweepAbandonedPartials(root / folder);
  return removed;
}
