#include "driver/GNTPrinterIdentifier.h"

#include <memory>
#include <new>

#include "driver/GNTDriverBasePriv.h"
#include "win32/WinErrors.h"
#include "win32/WinSpooler.h"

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

  DWORD needed = 0;
  const BOOL sized = GNTDriverBasePriv::SpoolerGetPrinter(printer, nullptr, 0, &needed);
  if ((sized == TRUE ||
       GNTDriverBasePriv::SpoolerLastError() == static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) &&
      needed >= sizeof(PRINTER_INFO_2W)) {
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    if (buffer != nullptr &&
        GNTDriverBasePriv::SpoolerGetPrinter(printer, buffer.get(), needed, &needed) == TRUE) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
      if (info->pPrinterName != nullptr) printerName_ = RWWString(info->pPrinterName);
      if (info->pDriverName != nullptr) modelName_ = RWWString(info->pDriverName);
      if (info->pPortName != nullptr) portName_ = RWWString(info->pPortName);
    }
  }
#if !ZR_KERNEL_BUILD
  if (opened) ClosePrinter(printer);
#endif
}

GNTPrinterIdentifier::GNTPrinterIdentifier(void* handle, const RWWString& printerName,
                                           const RWWString& modelName, const RWWString& portName)
    : handle_(handle), printerName_(printerName), modelName_(modelName), portName_(portName) {}

GNTPrinterIdentifier::~GNTPrinterIdentifier() = default;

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
