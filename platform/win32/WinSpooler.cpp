#include "WinSpooler.h"

#include <mutex>
#include <set>
#include <string>

#include "WinErrors.h"
#include "WinRegistry.h"

struct WinPrinter {
  std::u16string dataKey;  // the printer-data key below HKEY_LOCAL_MACHINE
};

namespace {

constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr char16_t kDataKey[] = u"\\PrinterDriverData";

std::mutex gPrintersMutex;
std::set<WinPrinter*> gOpenPrinters;

// The data key of an open printer, or false for a handle this module did not
// hand out.
bool DataKeyOf(HANDLE printer, std::u16string* key) {
  std::lock_guard<std::mutex> guard(gPrintersMutex);
  auto* opened = static_cast<WinPrinter*>(printer);
  if (gOpenPrinters.find(opened) == gOpenPrinters.end()) return false;
  *key = opened->dataKey;
  return true;
}

}  // namespace

BOOL OpenPrinterW(LPCWSTR printerName, HANDLE* printer, const void*) {
  if (printer == nullptr) return FALSE;
  *printer = nullptr;
  if (printerName == nullptr || *printerName == u'\0') return FALSE;
  std::u16string name(printerName);
  for (char16_t& unit : name) {
    if (unit == u'\\') unit = u',';
  }
  auto* opened = new WinPrinter{kPrintersKey + name + kDataKey};
  std::lock_guard<std::mutex> guard(gPrintersMutex);
  gOpenPrinters.insert(opened);
  *printer = opened;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  std::lock_guard<std::mutex> guard(gPrintersMutex);
  auto* opened = static_cast<WinPrinter*>(printer);
  if (gOpenPrinters.erase(opened) == 0) return FALSE;
  delete opened;
  return TRUE;
}

DWORD SetPrinterDataW(HANDLE printer, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  std::u16string dataKey;
  if (!DataKeyOf(printer, &dataKey)) return ERROR_INVALID_HANDLE;
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, dataKey.c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  status = RegSetValueExW(key, valueName, 0, type, data, size);
  RegCloseKey(key);
  return static_cast<DWORD>(status);
}

DWORD GetPrinterDataW(HANDLE printer, LPCWSTR valueName, DWORD* type, BYTE* data, DWORD size,
                      DWORD* needed) {
  std::u16string dataKey;
  if (!DataKeyOf(printer, &dataKey)) return ERROR_INVALID_HANDLE;
  if (needed == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, dataKey.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  DWORD stored = 0;
  status = RegQueryValueExW(key, valueName, nullptr, type, nullptr, &stored);
  if (status == ERROR_SUCCESS) {
    *needed = stored;
    if (size < stored) {
      status = ERROR_MORE_DATA;
    } else if (stored > 0) {
      status = data != nullptr ? RegQueryValueExW(key, valueName, nullptr, type, data, &stored)
                               : ERROR_INVALID_PARAMETER;
    }
  }
  RegCloseKey(key);
  return static_cast<DWORD>(status);
}
