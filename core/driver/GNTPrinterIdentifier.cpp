#include "GNTPrinterIdentifier.h"

#include <memory>
#include <new>

#include "WinErrors.h"
#include "WinLastError.h"
#include "WinSpooler.h"

GNTPrinterIdentifier::GNTPrinterIdentifier(void* handle, const RWWString& printerName)
    : handle_(handle), printerName_(printerName) {
  HANDLE printer = handle_;
  bool opened = false;
  if (printer == nullptr) opened = OpenPrinterW(printerName_.data(), &printer, nullptr) == TRUE;
  if (printer == nullptr) return;

  DWORD needed = 0;
  const BOOL sized = GetPrinterW(printer, 2, nullptr, 0, &needed);
  if ((sized == TRUE || GetLastError() == static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) &&
      needed >= sizeof(PRINTER_INFO_2W)) {
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    if (buffer != nullptr && GetPrinterW(printer, 2, buffer.get(), needed, &needed) == TRUE) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
      if (info->pPrinterName != nullptr) printerName_ = RWWString(info->pPrinterName);
      if (info->pDriverName != nullptr) modelName_ = RWWString(info->pDriverName);
      if (info->pPortName != nullptr) portName_ = RWWString(info->pPortName);
    }
  }
  if (opened) ClosePrinter(printer);
}

GNTPrinterIdentifier::GNTPrinterIdentifier(void* handle, const RWWString& printerName,
                                           const RWWString& modelName, const RWWString& portName)
    : handle_(handle), printerName_(printerName), modelName_(modelName), portName_(portName) {}

GNTPrinterIdentifier::~GNTPrinterIdentifier() = default;

int GNTPrinterIdentifier::IsEqual(const GPrinterQueueBase& other) const {
  const auto* identifier = dynamic_cast<const GNTPrinterIdentifier*>(&other);
  return identifier != nullptr && handle_ == identifier->handle_ &&
                 printerName_ == identifier->printerName_ &&
                 modelName_ == identifier->modelName_ && portName_ == identifier->portName_
             ? 1
             : 0;
}

int GNTPrinterIdentifier::IsSameModel(const GPrinterQueueBase& other) const {
  const auto* identifier = dynamic_cast<const GNTPrinterIdentifier*>(&other);
  return identifier != nullptr && modelName_ == identifier->modelName_ ? 1 : 0;
}
