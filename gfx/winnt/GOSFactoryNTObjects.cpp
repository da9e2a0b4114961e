// The objects GOSFactoryNT makes whose classes live elsewhere in the driver.
#include <new>

#include "driver/GNTPrinterIdentifier.h"
#include "winnt/GBitmapFontManagerNT40.h"
#include "winnt/GFontMetricsNT40.h"
#include "winnt/GFontObjectRegistryNT.h"
#include "winnt/GNTErrorDevice.h"
#include "winnt/GNTPdevIdentifier.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GNTSpooledDevice.h"
#include "winnt/GOSFactoryNTPriv.h"

namespace GOSFactoryNTPriv {

// Null has two meanings here: the identifier is not a GNTPrinterIdentifier, or memory ran out. A
// caller cannot tell them apart from the result.
GDriverContextBase* NewSpooledDevice(const GPrinterQueueBase& identifier) {
  // A plain printer identifier names no engine device.
  const auto* printer = dynamic_cast<const GNTPrinterIdentifier*>(&identifier);
  if (printer == nullptr) return nullptr;
  // Starting from the printer pointer, this cast only asks whether the identifier is also the PDEV
  // kind. When it is not, the device is still made, with the same handle and names but a null
  // engine device.
  const auto* pdev = dynamic_cast<const GNTPdevIdentifier*>(printer);
  return new (std::nothrow)
      GNTSpooledDevice(printer->GetHandle(), printer->GetPrinterName(), printer->GetModelName(),
                       printer->GetPortName(), pdev != nullptr ? pdev->GetEngineDevice() : nullptr);
}

GDriverContextBase* NewErrorDevice(GDriverContextBase* device) {
  return new (std::nothrow) GNTErrorDevice(device);
}

GFontObjectRegistry* NewFontObjectRegistry(GCommandRecorder* owner) {
  return new (std::nothrow) GFontObjectRegistryNT(owner);
}

GBitmapGlyphCache* NewBitmapFontManager() { return new (std::nothrow) GBitmapFontManagerNT40; }

GFontMetricsBase* NewFontMetrics() { return new (std::nothrow) GFontMetricsNT40; }

RWWString PrinterDataFileName(GCommandRecorder* device) {
  // The cast of a null pointer gives null, so a null device takes the same path as one of another
  // class and answers the empty name.
  auto* printer = dynamic_cast<GNTPrinterDevice*>(device);
  return printer != nullptr ? printer->GetPrinterDataFileName() : RWWString();
}

}  // namespace GOSFactoryNTPriv
