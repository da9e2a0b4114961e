/*
 * Takes the place of a printer device and turns work away: starting documents and pages, drawing,
 * escapes and banding set the out-of-memory error and return failure without touching their
 * arguments. Calls that finish or clean up, such as EndDoc, SendPage, DisablePDEV and
 * ReleaseJobResources, go on to the wrapped device if there is one. The two groups share only
 * wrapped_, which may be null and is tested before each use.
 */
#include "winnt/GNTErrorDevice.h"

#include "ddi/DdiPrinter.h"

namespace {

// Every refusal leaves this as the engine's last error.
void SetOutOfMemory() { EngSetLastError(ERROR_OUTOFMEMORY); }

}  // namespace

// The cast gives null for a null context and for one that is not a GNTPrinterDevice; the
// forwarding methods then do nothing or return 0 or FALSE. The text calls here refuse without
// using a font, so the font objects are dropped at once.
GNTErrorDevice::GNTErrorDevice(GDriverContextBase* wrapped)
    : GNTSpooledDevice(nullptr, kPrinterName, kModelName, kPortName, nullptr),
      wrapped_(dynamic_cast<GNTPrinterDevice*>(wrapped)) {
  DeleteFontObjects();
}

GNTErrorDevice::~GNTErrorDevice() = default;

// --- Recorder -------------------------------------------------------------------------

int32_t GNTErrorDevice::ResetForJob() { return 0; }

uint32_t GNTErrorDevice::GetDeviceHandle() {
  return wrapped_ != nullptr ? wrapped_->GetDeviceHandle() : 0;
}

// Reports failure whatever state the wrapped device is in; it is not asked.
int16_t GNTErrorDevice::CheckJobState() { return kJobFailed; }

// --- PDEV and surface -------------------------------------------------------------------

int32_t GNTErrorDevice::EnablePDEV(GPdevRecord*, DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*,
                                   ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE) {
  SetOutOfMemory();
  return 0;
}

int32_t GNTErrorDevice::ResetPDEV(GNTPrinterDevice*) {
  SetOutOfMemory();
  return 0;
}

void GNTErrorDevice::CompletePDEV(HDEV) {}

// Forwarded although EnablePDEV here refuses, so that what the wrapped device enabled itself can
// still be taken down.
void GNTErrorDevice::DisablePDEV() {
  if (wrapped_ != nullptr) wrapped_->DisablePDEV();
}

// Null is the failure answer of this call; unlike the refusals around it, it leaves the last error
// as it was.
HSURF GNTErrorDevice::EnableSurface() { return nullptr; }

void GNTErrorDevice::DisableSurface() {
  if (wrapped_ != nullptr) wrapped_->DisableSurface();
}

// --- Documents and pages ------------------------------------------------------------------

BOOL GNTErrorDevice::StartDocOnBitmap(SURFOBJ*, LPWSTR, DWORD) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::StartDoc(LPWSTR, DWORD) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::EndDocOnBitmap(SURFOBJ*, FLONG) {
  SetOutOfMemory();
  return FALSE;
}

// The wrapped device ends its document first and its result is returned, so this can succeed. The
// error is set afterwards, so it replaces whatever the wrapped call left; setting it earlier could
// let that call overwrite it. EndDocOnBitmap does not forward.
BOOL GNTErrorDevice::EndDoc(FLONG flags) {
  const BOOL result = wrapped_ != nullptr ? wrapped_->EndDoc(flags) : FALSE;
  SetOutOfMemory();
  return result;
}

BOOL GNTErrorDevice::StartPage(SURFOBJ*) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::SendPageOnBitmap(SURFOBJ*) {
  SetOutOfMemory();
  return FALSE;
}

// Works in the same order as EndDoc: forward, set the error, return the wrapped result.
// SendPageOnBitmap refuses without forwarding.
BOOL GNTErrorDevice::SendPage() {
  const BOOL result = wrapped_ != nullptr ? wrapped_->SendPage() : FALSE;
  SetOutOfMemory();
  return result;
}

// --- Drawing --------------------------------------------------------------------------------

BOOL GNTErrorDevice::TextOut(STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                             POINTL*, MIX) {
  SetOutOfMemory();
  return FALSE;
}

// The -1 is DDI_ERROR. For path calls FALSE would mean that the driver declines and the engine
// should draw the path itself; -1 reports a real failure, so the engine does not try again with
// simpler calls.
BOOL GNTErrorDevice::StrokePath(PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                                MIX) {
  SetOutOfMemory();
  return -1;
}

// Returns -1 for the same reason as StrokePath: FALSE would ask the engine to do the fill.
BOOL GNTErrorDevice::FillPath(PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  SetOutOfMemory();
  return -1;
}

// Also -1, as FALSE would invite the engine to split the work into a separate fill and stroke.
BOOL GNTErrorDevice::StrokeAndFillPath(PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                       BRUSHOBJ*, POINTL*, MIX, FLONG) {
  SetOutOfMemory();
  return -1;
}

BOOL GNTErrorDevice::Paint(CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::BitBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                            BRUSHOBJ*, POINTL*, ROP4) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::StretchBltOnBitmap(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                        COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::StretchBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                RECTL*, RECTL*, POINTL*, ULONG) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::CopyBits(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::RealizeBrushOnBitmap(SURFOBJ*, BRUSHOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*,
                                          ULONG) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::RealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  SetOutOfMemory();
  return FALSE;
}

// --- Escapes, font management, bands ----------------------------------------------------------

ULONG GNTErrorDevice::EscapeOnBitmap(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  SetOutOfMemory();
  return 0;
}

// The escape number is not looked at, so a query for whether an escape is supported also gets 0,
// meaning no.
ULONG GNTErrorDevice::Escape(ULONG, ULONG, PVOID, ULONG, PVOID) {
  SetOutOfMemory();
  return 0;
}

ULONG GNTErrorDevice::DrawEscapeOnBitmap(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) {
  SetOutOfMemory();
  return 0;
}

ULONG GNTErrorDevice::DrawEscape(ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) {
  SetOutOfMemory();
  return 0;
}

ULONG GNTErrorDevice::FontManagementOnBitmap(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG,
                                             PVOID) {
  SetOutOfMemory();
  return 0;
}

ULONG GNTErrorDevice::FontManagement(FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  SetOutOfMemory();
  return 0;
}

BOOL GNTErrorDevice::StartBandingOnBitmap(SURFOBJ*, POINTL*) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::StartBanding(POINTL*) {
  SetOutOfMemory();
  return FALSE;
}

BOOL GNTErrorDevice::NextBandOnBitmap(SURFOBJ*, POINTL*) {
  SetOutOfMemory();
  return FALSE;
}

// The origin is left unwritten, so a caller must check the result before using the point.
BOOL GNTErrorDevice::NextBand(POINTL*) {
  SetOutOfMemory();
  return FALSE;
}

// --- Driver context ----------------------------------------------------------------------------

void GNTErrorDevice::LoadAppFlags() {}

// Neither settings builder makes an object, nor does CreateIdentifier; callers have to accept null
// from all three.
GAttributeBase* GNTErrorDevice::BuildDeviceSettings() { return nullptr; }

GAttributeBase* GNTErrorDevice::BuildJobSettings() { return nullptr; }

// Only the wrapped device's state is reset; this object clears nothing of its own.
void GNTErrorDevice::ResetCachedState(const GPrinterQueueBase& identifier) {
  if (wrapped_ != nullptr) wrapped_->ResetCachedState(identifier);
}

void GNTErrorDevice::ReleaseJobResources() {
  if (wrapped_ != nullptr) wrapped_->ReleaseJobResources();
}

GPrinterQueueBase* GNTErrorDevice::CreateIdentifier() { return nullptr; }
