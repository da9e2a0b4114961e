/*
 * Builds and compares printer identifiers that also carry an engine device handle; the spooler
 * handle and names are left to the base class.
 */
#include "winnt/GNTPdevIdentifier.h"

GNTPdevIdentifier::GNTPdevIdentifier(void* handle, const RWWString& printerName, HDEV hdev)
    : GNTPrinterIdentifier(handle, printerName), hdev_(hdev) {}

GNTPdevIdentifier::GNTPdevIdentifier(void* handle, const RWWString& printerName,
                                     const RWWString& modelName, const RWWString& portName,
                                     HDEV hdev)
    : GNTPrinterIdentifier(handle, printerName, modelName, portName), hdev_(hdev) {}

GNTPdevIdentifier::~GNTPdevIdentifier() = default;

int GNTPdevIdentifier::IsEqual(const GPrinterQueueBase& other) const {
  // A plain GNTPrinterIdentifier fails this cast and is unequal, even with the same handle and
  // names.
  const auto* pdev = dynamic_cast<const GNTPdevIdentifier*>(&other);
  return pdev != nullptr && pdev->hdev_ == hdev_ && GNTPrinterIdentifier::IsEqual(other) ? 1 : 0;
}
