#include "ui/winnt40/GPrinterUIDriverNT40.h"

int32_t GPrinterUIDriverNT40::DeviceCapabilities(HANDLE, LPWSTR, uint16_t, void*, DEVMODEW*) {
  return -1;
}
