// The objects GOSFactoryNT makes whose classes live elsewhere in the driver.
#include <new>

#include "device/GFontObjectRegistry.h"
#include "driver/GNTPrinterIdentifier.h"
#include "winnt/GNTErrorDevice.h"
#include "winnt/GNTPdevIdentifier.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GNTSpooledDevice.h"
#include "winnt/GOSFactoryNTPriv.h"

namespace GOSFactoryNTPriv {

GDriverContextBase* NewSpooledDevice(const GPrinterQueueBase& identifier) {
  // A plain printer identifier names no engine device.
  const auto* printer = dynamic_cast<const GNTPrinterIdentifier*>(&identifier);
  if (printer == nullptr) return nullptr;
  const auto* pdev = dynamic_cast<const GNTPdevIdentifier*>(printer);
  return new (std::nothrow)
      GNTSpooledDevice(printer->GetHandle(), printer->GetPrinterName(), printer->GetModelName(),
                       printer->GetPortName(), pdev != nullptr ? pdev->GetEngineDevice() : nullptr);
}

GDriverContextBase* NewErrorDevice(GDriverContextBase* device) {
  return new (std::nothrow) GNTErrorDevice(device);
}

// The kernel font registry, glyph renderer and font metrics come with the
// driver's text path. Until then the registry is the plain one and the
// services answer null for the other two (every caller tests for null).
GFontObjectRegistry* NewFontObjectRegistry(GCommandRecorder* owner) {
  return new (std::nothrow) GFontObjectRegistry(owner);
}

GBitmapGlyphCache* NewBitmapFontManager() { return nullptr; }

GFontMetricsBase* NewFontMetrics() { return nullptr; }

RWWString PrinterDataFileName(GCommandRecorder* device) {
  auto* printer = dynamic_cast<GNTPrinterDevice*>(device);
  return printer != nullptr ? printer->GetPrinterDataFileName() : RWWString();
}

}  // namespace GOSFactoryNTPriv
