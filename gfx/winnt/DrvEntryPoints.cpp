// The DDI entry points for PDEVs, surfaces, documents, pages, bands, escapes
// and fonts, the device lookup and the surface routing. Drawing entry points
// are in DrvRouting.cpp.
#include <cstring>
#include <new>
#include <utility>

#include "device/GDriverServer.h"
#include "rw/RWWString.h"
#include "winnt/DrvEntry.h"
#include "winnt/DrvEntryFrame.h"
#include "winnt/GFontObjectRegistryNT.h"
#include "winnt/GNTBandingSurface.h"
#include "winnt/GNTFontRecords.h"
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

// Takes down a PDEV the engine will not call again (one it never got, or one
// it disables): the device forgets the record, the driver server gets the
// device back and the record is freed. Also after a device operation threw,
// so that neither the record nor the device's registration is left behind.
void AbandonPdev(GPdevRecord* record) noexcept {
  RunEntryPoint([record] {
    GNTPrinterDevice* device = record->device;
    if (device != nullptr && device->GetPdevRecord() == record) device->SetPdevRecord(nullptr);
    if (GDriverServer* server = GetModuleDriverServer())
      server->ReleaseDevice(record->deviceHandle);
  });
  delete record;
}

// A PDEV record that is abandoned when it goes out of scope unless the engine
// was handed it: a refused or thrown DrvEnablePDEV leaves no record behind
// and no device registered.
class GPendingPdev {
 public:
  explicit GPendingPdev(GPdevRecord* record) : record_(record) {}
  GPendingPdev(const GPendingPdev&) = delete;
  GPendingPdev& operator=(const GPendingPdev&) = delete;
  ~GPendingPdev() {
    if (record_ != nullptr) AbandonPdev(record_);
  }
  GPdevRecord* get() const { return record_; }
  GPdevRecord* release() { return std::exchange(record_, nullptr); }

 private:
  GPdevRecord* record_;
};

// The frame of the entry points that only pass a call on to the device of
// their surface: `failure` for a surface without the driver's device, and
// when the call throws.
template <typename Result, typename Call>
Result OnDeviceOf(SURFOBJ* surface, Result failure, Call call) {
  return RunEntryPoint<Result>(failure, [&]() -> Result {
    GNTPrinterDevice* device = DeviceOfSurface(surface);
    return device != nullptr ? static_cast<Result>(call(device)) : failure;
  });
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
      if (graphicsMode == GCommandRecorder::kRasterMode) return kRouteBand;
      if (banding == 0 || firstBandPass != 0) return kRouteDevice;
      // Later band passes: the glyphs went out as commands in the first one.
      return graphicsMode == GCommandRecorder::kRasterTextMode ? kRouteBandWithoutText : kRouteDrop;
    case kKindBrush:
    case kKindDrawing:
    case kKindPaint:
      return GCommandRecorder::IsRasterMode(graphicsMode) ? kRouteBand : kRouteDevice;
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
  return RunEntryPoint<DHPDEV>(nullptr, [&]() -> DHPDEV {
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
    auto* made = new (std::nothrow) GPdevRecord{handle, device};
    if (made == nullptr) {
      server->ReleaseDevice(handle);
      return nullptr;
    }
    GPendingPdev record(made);
    if (device->EnablePDEV(record.get(), pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps,
                           reinterpret_cast<GDIINFO*>(pdevcaps), cjDevInfo, pdi, hdev,
                           pwszDeviceName, hDriver) != 1)
      return nullptr;
    return record.release();
  });
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  return RunEntryPoint<BOOL>(FALSE, [&]() -> BOOL {
    GNTPrinterDevice* oldDevice = DeviceOfPdev(dhpdevOld);
    GNTPrinterDevice* newDevice = DeviceOfPdev(dhpdevNew);
    if (oldDevice == nullptr || newDevice == nullptr) return FALSE;
    return oldDevice->ResetPDEV(newDevice) != 0 ? TRUE : FALSE;
  });
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  RunEntryPoint([&] {
    if (GNTPrinterDevice* device = DeviceOfPdev(dhpdev)) device->CompletePDEV(hdev);
  });
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  auto* record = static_cast<GPdevRecord*>(dhpdev);
  if (record == nullptr) return;
  RunEntryPoint([record] {
    if (GNTPrinterDevice* device = record->device) device->DisablePDEV();
  });
  // The engine is done with the PDEV all the same, also when disabling threw.
  AbandonPdev(record);
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  return RunEntryPoint<HSURF>(nullptr, [&]() -> HSURF {
    GNTPrinterDevice* device = DeviceOfPdev(dhpdev);
    return device != nullptr ? device->EnableSurface() : nullptr;
  });
}

void DrvDisableSurface(DHPDEV dhpdev) {
  RunEntryPoint([&] {
    if (GNTPrinterDevice* device = DeviceOfPdev(dhpdev)) device->DisableSurface();
  });
}

// --- Documents, pages, bands ------------------------------------------------------------

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  return OnDeviceOf<BOOL>(
      pso, FALSE, [&](GNTPrinterDevice* device) { return device->StartDoc(pwszDocName, dwJobId); });
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  return OnDeviceOf<BOOL>(pso, FALSE, [&](GNTPrinterDevice* device) { return device->EndDoc(fl); });
}

BOOL DrvStartPage(SURFOBJ* pso) {
  return OnDeviceOf<BOOL>(pso, FALSE,
                          [&](GNTPrinterDevice* device) { return device->StartPage(pso); });
}

BOOL DrvSendPage(SURFOBJ* pso) {
  return OnDeviceOf<BOOL>(pso, FALSE, [](GNTPrinterDevice* device) { return device->SendPage(); });
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  return OnDeviceOf<BOOL>(pso, FALSE,
                          [&](GNTPrinterDevice* device) { return device->StartBanding(pptl); });
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  return OnDeviceOf<BOOL>(pso, FALSE,
                          [&](GNTPrinterDevice* device) { return device->NextBand(pptl); });
}

// --- Escapes and fonts -----------------------------------------------------------------------

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  return OnDeviceOf<ULONG>(pso, 0, [&](GNTPrinterDevice* device) {
    return device->Escape(iEsc, cjIn, pvIn, cjOut, pvOut);
  });
}

ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  return OnDeviceOf<ULONG>(pso, 0, [&](GNTPrinterDevice* device) {
    return device->DrawEscape(iEsc, pco, prcl, cjIn, pvIn);
  });
}

ULONG DrvFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn,
                        ULONG cjOut, PVOID pvOut) {
  if (pso == nullptr) {
    // Without a surface the engine only asks whether face names can be
    // had; the answer is the device enabled last.
    if (iMode != QUERYESCSUPPORT || cjIn < sizeof(ULONG) || pvIn == nullptr) return 0;
    ULONG escape = 0;
    std::memcpy(&escape, pvIn, sizeof escape);
    if (escape != kGetFaceNameEscape) return 0;
    return static_cast<ULONG>(GNTPrinterDevice::GetLastCapabilityFlag());
  }
  return OnDeviceOf<ULONG>(pso, 0, [&](GNTPrinterDevice* device) {
    return device->FontManagement(pfo, iMode, cjIn, pvIn, cjOut, pvOut);
  });
}

void DrvDestroyFont(FONTOBJ* pfo) {
  if (pfo == nullptr) return;
  // Every device drops the font objects it cached under the font's address
  // (the engine may hand the address to a new font), then the driver's
  // per-font record and font ID go.
  if (GFontMetricsManagerNT* manager = GFontMetricsManagerNT::Existing())
    manager->ReleaseFont(reinterpret_cast<uintptr_t>(pfo));
  ReleaseConsumerRecord(pfo);
}

ULONG DrvDitherColor(DHPDEV /*dhpdev*/, ULONG /*iMode*/, ULONG /*rgb*/, ULONG* /*pul*/) {
  return DCR_HALFTONE;
}
