/*
 * Describes a print queue by its handle and its printer, model and port names, and compares two
 * such descriptions. One constructor asks the spooler for the names, the other takes them as
 * given; the comparisons then use only the stored values and never query again.
 */
#include "driver/GNTPrinterIdentifier.h"

#include <memory>

#include "driver/GPrinterInfo.h"
#include "win32/WinSpooler.h"

// The spooler's printer name replaces the caller's when the read succeeds. A handle opened here
// serves only this query: handle_ stays null.
GNTPrinterIdentifier::GNTPrinterIdentifier(void* handle, const RWWString& printerName)
    : handle_(handle), printerName_(printerName) {
  HANDLE printer = handle_;
#if !ZR_KERNEL_BUILD
  // The graphics driver cannot open printers: without a handle the model and
  // port names stay empty.
  bool opened = false;
  if (printer == nullptr) opened = OpenPrinterW(printerName_.data(), &printer, nullptr) == TRUE;
#endif
  if (printer == nullptr) return;

  DWORD size = 0;
  if (const std::unique_ptr<BYTE[]> answer = ReadPrinterInfo2(printer, &size)) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(answer.get());
    if (info->pPrinterName != nullptr) printerName_ = RWWString(info->pPrinterName);
    if (info->pDriverName != nullptr) modelName_ = RWWString(info->pDriverName);
    if (info->pPortName != nullptr) portName_ = RWWString(info->pPortName);
  }
#if !ZR_KERNEL_BUILD
  // Only a handle opened above is closed; one passed in still belongs to the caller.
  if (opened) ClosePrinter(printer);
#endif
}

GNTPrinterIdentifier::GNTPrinterIdentifier(void* handle, const RWWString& printerName,
                                           const RWWString& modelName, const RWWString& portName)
    : handle_(handle), printerName_(printerName), modelName_(modelName), portName_(portName) {}

GNTPrinterIdentifier::~GNTPrinterIdentifier() = default;

// Handles count too, so the same queue seen through two different handles compares unequal.
// Another GPrinterQueueBase type yields 0.
int GNTPrinterIdentifier::IsEqual(const GPrinterQueueBase& other) const {
  const auto* identifier = dynamic_cast<const GNTPrinterIdentifier*>(&other);
  return identifier != nullptr && handle_ == identifier->handle_ &&
                 printerName_ == identifier->printerName_ && modelName_ == identifier->modelName_ &&
                 portName_ == identifier->portName_
             ? 1
             : 0;
}

int GNTPrinterIdentifier::IsSameModel(const GPrinterQueueBase& other) const {
  const auto* identifier = dynamic_cast<const GNTPrinterIdentifier*>(&other);
  return identifier != nullptr && modelName_ == identifier->modelName_ ? 1 : 0;
}
