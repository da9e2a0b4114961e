#include "ui/winnt40/UIPrintQuery.h"

#include <algorithm>
#include <string>

#include "device/GAttributeBase.h"
#include "driver/GPrinterDevMode.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIResourceStrings.h"

uint32_t QueryPrintMessageId(uint32_t badFields) {
  switch (badFields) {
    case 0x2:
    case 0x4:
    case 0x8:
    case 0xC:
    case 0x10000:
      return 12003;  // paper
    case 0x200:
      return 12004;  // paper source
    case 0x400:
    case 0x2000:
    case 0x2400:
      return 12002;  // resolution
    case 0x1000:
      return 12005;  // two-sided printing
    case 0x8000:
      return 12006;  // collation
    default:
      return 12001;
  }
}

namespace {

// Writes `text` for a caller's buffer of `capacity` characters: at most
// capacity - 1 of them and a terminating zero, nothing at all into an empty
// buffer; the characters the whole text needs go to `needed`.
void WriteMessage(const std::u16string& text, LPWSTR buffer, DWORD capacity, DWORD* needed) {
  *needed = static_cast<DWORD>(text.size() + 1);
  if (buffer == nullptr || capacity == 0) return;
  const size_t count = std::min<size_t>(text.size(), capacity - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = 0;
}

}  // namespace

BOOL QueryPrintExOf(GPrinterUIDriverNT40& driver, DEVQUERYPRINT_INFO* info) {
  if (info == nullptr || info->cbSize != sizeof(DEVQUERYPRINT_INFO) || info->Level != 1 ||
      info->hPrinter == nullptr)
    return FALSE;
  if (info->pDevMode == nullptr) return TRUE;
  if (driver.RebuildDevMode(nullptr) == 0) return FALSE;
  driver.ReplaceJobSettings(driver.BuildCurrentSettings());
  BOOL result = TRUE;
  uint32_t badFields = 0;
  if (driver.GetJobSettings() != nullptr && driver.GetDevMode() != nullptr) {
    driver.ApplyInstalledOptions(nullptr);
    result = driver.GetDevMode()->Validate(info->pDevMode, GDevMode::kValidateAll, &badFields) != 0
                 ? TRUE
                 : FALSE;
  }
  if (!result) {
    std::u16string text;
    if (!LoadResourceString(driver, QueryPrintMessageId(badFields), &text)) text.clear();
    WriteMessage(text, info->pszErrorStr, info->cchErrorStr, &info->cchNeeded);
  }
  driver.ReplaceJobSettings(nullptr);
  driver.ReplaceDevMode(nullptr);
  return result;
}
