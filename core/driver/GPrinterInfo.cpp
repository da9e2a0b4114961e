/*
 * Applies the retrying ReadWholeAnswer to the spooler's level-2 printer query.
 */
#include "driver/GPrinterInfo.h"

#include "driver/GNTDriverBasePriv.h"
#include "win32/WinSpooler.h"

std::unique_ptr<BYTE[]> ReadPrinterInfo2(void* printer, DWORD* size) {
  std::unique_ptr<BYTE[]> answer = ReadWholeAnswer(
      [printer](BYTE* buffer, DWORD bytes, DWORD* needed) {
        return GNTDriverBasePriv::SpoolerGetPrinter(printer, buffer, bytes, needed);
      },
      [] { return GNTDriverBasePriv::SpoolerLastError(); }, size);
  // A shorter buffer could not be read as the structure; the size goes back to 0 to match the
  // null.
  if (answer != nullptr && *size < sizeof(PRINTER_INFO_2W)) {
    *size = 0;
    return nullptr;
  }
  return answer;
}
