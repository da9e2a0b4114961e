// The device's text, escape and font-management operations: each checks the
// call order and answers failure (or nothing), so that the engine falls back
// and the job state machine stays exact.
#include "foundation/GStatusCodes.h"
#include "winnt/GNTPrinterDevice.h"

// --- Drawing ---------------------------------------------------------------------

BOOL GNTPrinterDevice::TextOut(STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                               POINTL*, MIX) {
  if (CheckCallState(kOpDraw) != kCallAllowed) return FALSE;
  return FALSE;
}

// --- Escapes and font management ---------------------------------------------------

ULONG GNTPrinterDevice::EscapeOnBitmap(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }

ULONG GNTPrinterDevice::Escape(ULONG, ULONG, PVOID, ULONG, PVOID) {
  if (CheckCallState(kOpEscape) != kCallAllowed) return 0;
  return 0;
}

ULONG GNTPrinterDevice::DrawEscapeOnBitmap(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) {
  return 0;
}

ULONG GNTPrinterDevice::DrawEscape(ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) {
  if (CheckCallState(kOpEscape) != kCallAllowed) return 0;
  return 0;
}

ULONG GNTPrinterDevice::FontManagementOnBitmap(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG,
                                               PVOID) {
  return 0;
}

ULONG GNTPrinterDevice::FontManagement(FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  if (CheckCallState(kOpEscape) != kCallAllowed) return 0;
  return 0;
}

// --- Paths ---------------------------------------------------------------------------

int16_t GNTPrinterDevice::PlayPath(int32_t) { return Status::kSuccess; }

int32_t GNTPrinterDevice::IsNestedPathClosed(int32_t) { return 0; }
