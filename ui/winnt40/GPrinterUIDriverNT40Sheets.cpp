// The property-sheet operations of the driver object. Until the sheets are
// built each answers its failure value.
#include "ui/winnt40/GPrinterUIDriverNT40.h"

LONG GPrinterUIDriverNT40::DocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) {
  return -1;
}

LONG GPrinterUIDriverNT40::AdvancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*) {
  return 0;
}

BOOL GPrinterUIDriverNT40::PrinterProperties(HWND, HANDLE) { return FALSE; }

LONG GPrinterUIDriverNT40::DocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) { return -1; }

LONG GPrinterUIDriverNT40::DevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) { return -1; }
