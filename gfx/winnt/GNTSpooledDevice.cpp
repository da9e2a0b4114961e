/*
 * Adds the engine's device handle to the base printer device. The handle arrives through the
 * constructor, is replaced in ResetCachedState, names the device in the printer-data query, and is
 * passed on by CreateIdentifier.
 */
#include "winnt/GNTSpooledDevice.h"

#include "ddi/DdiPrinter.h"
#include "winnt/GNTPdevIdentifier.h"

GNTSpooledDevice::GNTSpooledDevice(void* printerHandle, const RWWString& printerName,
                                   const RWWString& modelName, const RWWString& portName, HDEV hdev)
    : GNTPrinterDevice(printerHandle, printerName, modelName, portName), identifierDevice_(hdev) {}

GNTSpooledDevice::~GNTSpooledDevice() = default;

int32_t GNTSpooledDevice::IsAborted() {
  // A nonzero base result is returned unchanged, so the engine is asked only while the base
  // reports 0.
  if (const int32_t aborted = GNTPrinterDevice::IsAborted()) return aborted;
  SURFOBJ* page = GetPageSurface();
  return page != nullptr && EngCheckAbort(page) != FALSE ? 1 : 0;
}

RWWString GNTSpooledDevice::GetPrinterDataFileName() {
  return RWWString(EngGetPrinterDataFileName(identifierDevice_));
}

void GNTSpooledDevice::ResetCachedState(const GPrinterQueueBase& identifier) {
  GNTPrinterDevice::ResetCachedState(identifier);
  // An identifier of another kind carries no engine device, so the current one stays.
  if (const auto* pdev = dynamic_cast<const GNTPdevIdentifier*>(&identifier)) {
    identifierDevice_ = pdev->GetEngineDevice();
  }
}

GPrinterQueueBase* GNTSpooledDevice::CreateIdentifier() {
  return new GNTPdevIdentifier(GetPrinterHandle(), GetPrinterName(), GetModelName(), GetPortName(),
                               identifierDevice_);
}
