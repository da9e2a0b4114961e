// The DDI entry points for PDEVs, surfaces, documents, pages, bands, escapes
// and fonts, the device lookup and the surface routing. Drawing entry points
// are in DrvRouting.cpp.
#include <cstring>
#include <new>

#include "device/GDriverServer.h"
#include "rw/RWWString.h"
#include "winnt/DrvEntry.h"
#include "winnt/GNTBandingSurface.h"
#include "winnt/GNTPdevIdentifier.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GPdevRecord.h"

namespace {

// The escape whose support DrvFontManagement answers without a surface.
constexpr ULONG kGetFaceNameEscape = 513;

GNTPrinterDevice* DeviceOfPdev(DHPDEV dhpdev) {
  auto* record = static_cast<GPdevRecord*>(dhpdev);
  return record != nullptr ? record->device : nullptr;
}

bool IsRasterMode(int32_t graphicsMode) { return graphicsMode == 2 || graphicsMode == 3; }

// Takes down a PDEV the engine will not call again (one it never got, or one
// it disables): the device forgets the record, the driver server gets the
// device back and the record is freed. Also after a device operation threw,
// so that neither the record nor the device's registration is left behind.
void AbandonPdev(GPdevRecord* record) noexcept {
  try {
    GNTPrinterDevice* device = record->device;
    if (device != nullptr && device->GetPdevRecord() == record) device->SetPdevRecord(nullptr);
    if (GDriverServer* server = GetModuleDriverServer())
      server->ReleaseDevice(record->deviceHandle);
  } catch (...) {
  }
  delete record;
}

}  // namespace

// --- Device lookup and routing -------------------------------------------------------

GNTPrinterDevice* DeviceOfSurface(const SURFOBJ* surface) {
  if (surface == nullptr || surface->iType != STYPE_DEVICE) return nullptr;
  return DeviceOfPdev(surface->dhpdev);
}

int32_t ChooseRoute(int32_t kind, int32_t graphicsMode, int32_t banding, int32_t firstBandPass) {
  switch (kind) {
    case kKindText:
      if (graphicsMode == 3) return kRouteBand;
      if (banding == 0 || firstBandPass != 0) return kRouteDevice;
      // Later band passes: the glyphs went out as commands in the first one.
      return graphicsMode == 2 ? kRouteBandWithoutText : kRouteDrop;
    case kKindBrush:
    case kKindDrawing:
    case kKindPaint:
      return IsRasterMode(graphicsMode) ? kRouteBand : kRouteDevice;
    default:
      return kRouteDevice;
  }
}

int32_t RouteSurface(GNTPrinterDevice* device, SURFOBJ** surface, int32_t kind) {
  if (*surface == nullptr || (*surface)->iType != STYPE_DEVICE) return kRouteEngineBitmap;
  if (device == nullptr || kind == kKindControl) return kRouteDevice;
  GNTBandingSurface& band = device->GetBandingSurface();
  int32_t route =
      ChooseRoute(kind, device->GetGraphicsMode(), band.IsBanding(), band.IsFirstBandPass());
  if (route != kRouteBand && route != kRouteBandWithoutText) return route;
  SURFOBJ* bandSurface = band.BeginBandDrawing();
  if (bandSurface == nullptr) return kRouteDrop;
  *surface = bandSurface;
  return route;
}

// --- PDEVs and surfaces ------------------------------------------------------------------

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                     LPWSTR pwszDeviceName, HANDLE hDriver) {
  GPdevRecord* record = nullptr;
  try {
    GDriverServer* server = GetModuleDriverServer();
    if (server == nullptr) return nullptr;
    // The server takes the identifier and deletes it in every case.
    auto* identifier = new GNTPdevIdentifier(hDriver, RWWString(pwszDeviceName), hdev);
    uint32_t handle = 0;
    GCommandRecorder* recorder = server->AcquireDevice(identifier, &handle);
    auto* device = dynamic_cast<GNTPrinterDevice*>(recorder);
    if (device == nullptr) {
      if (recorder != nullptr) server->ReleaseDevice(handle);
      return nullptr;
    }
    record = new (std::nothrow) GPdevRecord{handle, device};
    if (record == nullptr) {
      server->ReleaseDevice(handle);
      return nullptr;
    }
    if (device->EnablePDEV(record, pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps,
                           reinterpret_cast<GDIINFO*>(pdevcaps), cjDevInfo, pdi, hdev,
                           pwszDeviceName, hDriver) == 1)
      return record;
  } catch (...) {
  }
  // The device must not keep the record, nor stay registered for a PDEV the
  // engine never gets.
  if (record != nullptr) AbandonPdev(record);
  return nullptr;
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  BOOL result = FALSE;
  try {
    GNTPrinterDevice* oldDevice = DeviceOfPdev(dhpdevOld);
    GNTPrinterDevice* newDevice = DeviceOfPdev(dhpdevNew);
    if (oldDevice == nullptr || newDevice == nullptr) return FALSE;
    result = oldDevice->ResetPDEV(newDevice) != 0 ? TRUE : FALSE;
  } catch (...) {
  }
  return result;
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  try {
    if (GNTPrinterDevice* device = DeviceOfPdev(dhpdev)) device->CompletePDEV(hdev);
  } catch (...) {
  }
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  auto* record = static_cast<GPdevRecord*>(dhpdev);
  if (record == nullptr) return;
  try {
    if (GNTPrinterDevice* device = record->device) device->DisablePDEV();
  } catch (...) {
    // The engine is done with the PDEV all the same.
  }
  AbandonPdev(record);
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  HSURF result = nullptr;
  try {
    if (GNTPrinterDevice* device = DeviceOfPdev(dhpdev)) result = device->EnableSurface();
  } catch (...) {
  }
  return result;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  try {
    if (GNTPrinterDevice* device = DeviceOfPdev(dhpdev)) device->DisableSurface();
  } catch (...) {
  }
}

// --- Documents, pages, bands ------------------------------------------------------------

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  BOOL result = FALSE;
  try {
    if (GNTPrinterDevice* device = DeviceOfSurface(pso))
      result = device->StartDoc(pwszDocName, dwJobId);
  } catch (...) {
  }
  return result;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  BOOL result = FALSE;
  try {
    if (GNTPrinterDevice* device = DeviceOfSurface(pso)) result = device->EndDoc(fl);
  } catch (...) {
  }
  return result;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  BOOL result = FALSE;
  try {
    if (GNTPrinterDevice* device = DeviceOfSurface(pso)) result = device->StartPage(pso);
  } catch (...) {
  }
  return result;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  BOOL result = FALSE;
  try {
    if (GNTPrinterDevice* device = DeviceOfSurface(pso)) result = device->SendPage();
  } catch (...) {
  }
  return result;
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  BOOL result = FALSE;
  try {
    if (GNTPrinterDevice* device = DeviceOfSurface(pso)) result = device->StartBanding(pptl);
  } catch (...) {
  }
  return result;
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  BOOL result = FALSE;
  try {
    if (GNTPrinterDevice* device = DeviceOfSurface(pso)) result = device->NextBand(pptl);
  } catch (...) {
  }
  return result;
}

// --- Escapes and fonts -----------------------------------------------------------------------

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  ULONG result = 0;
  try {
    if (GNTPrinterDevice* device = DeviceOfSurface(pso))
      result = device->Escape(iEsc, cjIn, pvIn, cjOut, pvOut);
  } catch (...) {
  }
  return result;
}

ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  ULONG result = 0;
  try {
    if (GNTPrinterDevice* device = DeviceOfSurface(pso))
      result = device->DrawEscape(iEsc, pco, prcl, cjIn, pvIn);
  } catch (...) {
  }
  return result;
}

ULONG DrvFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn,
                        ULONG cjOut, PVOID pvOut) {
  ULONG result = 0;
  try {
    if (pso == nullptr) {
      // Without a surface the engine only asks whether face names can be
      // had; the answer is the device enabled last.
      if (iMode != QUERYESCSUPPORT || cjIn < sizeof(ULONG) || pvIn == nullptr) return 0;
      ULONG escape = 0;
      std::memcpy(&escape, pvIn, sizeof escape);
      if (escape != kGetFaceNameEscape) return 0;
      return static_cast<ULONG>(GNTPrinterDevice::GetLastCapabilityFlag());
    }
    if (GNTPrinterDevice* device = DeviceOfSurface(pso))
      result = device->FontManagement(pfo, iMode, cjIn, pvIn, cjOut, pvOut);
  } catch (...) {
  }
  return result;
}

void DrvDestroyFont(FONTOBJ* /*pfo*/) {
  // The kernel text path keeps no per-font record, so a font has nothing of
  // the driver's to release.
}

ULONG DrvDitherColor(DHPDEV /*dhpdev*/, ULONG /*iMode*/, ULONG /*rgb*/, ULONG* /*pul*/) {
  return DCR_HALFTONE;
}
