#include "ui/winnt40/UIConvertDevMode.h"

BOOL ConvertDevModeOf(GPrinterUIDriverNT40&, LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) {
  return FALSE;
}
