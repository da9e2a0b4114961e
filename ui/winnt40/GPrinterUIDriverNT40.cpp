/*
 * Implements the driver object behind the printer UI entry points for one printer. Conversion,
 * print query, upgrade, printer and document events are forwarded to free functions that receive
 * this object. The rest manages two spooler handles, the one given at construction and an optional
 * one opened with full access, and GetPrinterHandle picks between them. On top of that sit storing
 * the default DEVMODE, finding the driver's data file and letting UI extensions adjust the job
 * settings.
 */
#include "ui/winnt40/GPrinterUIDriverNT40.h"

#include <memory>
#include <new>
#include <string>

#include "device/GAttributeComposite.h"
#include "device/GOSFactory.h"
#include "driver/GNTPrinterIdentifier.h"
#include "driver/GPrinterDevMode.h"
#include "driver/GPrinterInfo.h"
#include "ui/GUIExtensionHost.h"
#include "ui/winnt40/UIConvertDevMode.h"
#include "ui/winnt40/UIDocumentEvents.h"
#include "ui/winnt40/UIPrintQuery.h"
#include "ui/winnt40/UIPrinterEvents.h"
#include "win32/WinLastError.h"
#include "win32/WinSpooler.h"

GPrinterUIDriverNT40::GPrinterUIDriverNT40(void* printerHandle, const RWWString& printerName,
                                           const RWWString& modelName, const RWWString& portName)
    : printerHandle_(printerHandle), documentEvents_(std::make_unique<GDocumentEventState>()) {
  SetNames(printerName, modelName, portName);
  LoadAppFlags();
}

// Only the write handle is closed here. printerHandle_ came from outside and is left open.
GPrinterUIDriverNT40::~GPrinterUIDriverNT40() {
  CloseSheet();
  CloseForWrite();
}

GPrinterUIDriverNT40* GPrinterUIDriverNT40::FromContext(GUIDriverContext* context) {
  return dynamic_cast<GPrinterUIDriverNT40*>(context);
}

void* GPrinterUIDriverNT40::GetPrinterHandle() {
  return useWriteHandle_ != 0 ? writeHandle_ : printerHandle_;
}

// --- Entry-point bodies of the other files --------------------------------------

BOOL GPrinterUIDriverNT40::ConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output,
                                          LONG* needed, DWORD mode) {
  return ConvertDevModeOf(*this, printerName, input, output, needed, mode);
}

BOOL GPrinterUIDriverNT40::QueryPrintEx(DEVQUERYPRINT_INFO* info) {
  return QueryPrintExOf(*this, info);
}

BOOL GPrinterUIDriverNT40::UpgradePrinter(DWORD level, BYTE* info) {
  return UpgradePrinterOf(*this, level, info);
}

BOOL GPrinterUIDriverNT40::PrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam) {
  return PrinterEventOf(*this, printerName, event, flags, lParam);
}

int GPrinterUIDriverNT40::DocumentEvent(HANDLE printer, HDC dc, int escape, ULONG inSize,
                                        void* input, ULONG outSize, void* output) {
  return DocumentEventOf(*this, printer, dc, escape, inSize, input, outSize, output);
}

// --- Write access ----------------------------------------------------------------

int32_t GPrinterUIDriverNT40::OpenForWrite() {
  // Closing first avoids leaking an earlier write handle and also clears useWriteHandle_. Opening
  // alone therefore does not redirect anything; SetUseWriteHandle must follow.
  CloseForWrite();
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  // Opened by name, so the access granted does not depend on the rights of printerHandle_.
  if (OpenPrinterW(GetPrinterName().data(), &handle, &defaults) != TRUE || handle == nullptr) {
    writeHandle_ = nullptr;
    return 0;
  }
  writeHandle_ = handle;
  return 1;
}

int32_t GPrinterUIDriverNT40::CloseForWrite() {
  if (writeHandle_ != nullptr) ClosePrinter(writeHandle_);
  writeHandle_ = nullptr;
  // Reset together with the handle; otherwise GetPrinterHandle would return null although
  // printerHandle_ may still be usable.
  useWriteHandle_ = 0;
  return 1;
}

void GPrinterUIDriverNT40::SetUseWriteHandle(int32_t on) {
  // Only the exact value 1 switches over, and only while a write handle is open.
  useWriteHandle_ = on == 1 && writeHandle_ != nullptr ? 1 : 0;
}

// Tests access by really writing the value 1 under kWriteTestName, first through the handle in use
// and then through a newly opened one. After success by the second way the write handle stays open
// and selected, so the caller's later writes use it until CloseForWrite.
int32_t GPrinterUIDriverNT40::EnsureWriteAccess() {
  GOSFactory* services = GetOSFactory();
  if (services == nullptr) return 0;
  const RWWString name(kWriteTestName);
  if (services->SetPrinterDataDword(this, name, 1) != 0) return 1;
  // A write handle that is already open is not opened again; the failed test write is then final.
  if (writeHandle_ != nullptr || OpenForWrite() == 0) return 0;
  SetUseWriteHandle(1);
  if (services->SetPrinterDataDword(this, name, 1) != 0) return 1;
  // The failed attempt is undone, so later calls go through printerHandle_ again.
  SetUseWriteHandle(0);
  CloseForWrite();
  return 0;
}

// Reads the printer's whole level 2 record, replaces the DEVMODE pointer and writes the record
// back, so the other settings keep the values just read.
BOOL GPrinterUIDriverNT40::StoreDevModeAsDefault() {
  GPrinterDevMode* devMode = GetDevMode();
  HANDLE printer = GetPrinterHandle();
  if (devMode == nullptr || devMode->GetBuffer() == nullptr || printer == nullptr) return FALSE;
  DWORD size = 0;
  std::unique_ptr<BYTE[]> answer = ReadPrinterInfo2(printer, &size);
  if (answer == nullptr) return FALSE;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(answer.get());
  // Borrowed from the driver's DEVMODE object, which must keep its buffer until SetPrinterW
  // returns.
  info->pDevMode = reinterpret_cast<DEVMODEW*>(devMode->GetBuffer());
  // A null descriptor leaves the printer's security as it is; sending it back would require
  // further access rights.
  info->pSecurityDescriptor = nullptr;
  // Cleared so that an error found after a FALSE result does not stem from an earlier call.
  SetLastError(0);
  return SetPrinterW(printer, 2, answer.get(), 0);
}

RWWString GPrinterUIDriverNT40::GetDriverDataFile() {
  // Reading needs no write access, so this uses printerHandle_ directly, or a temporary handle
  // opened by name when there is none.
  HANDLE printer = printerHandle_;
  bool opened = false;
  if (printer == nullptr) {
    if (OpenPrinterW(GetPrinterName().data(), &printer, nullptr) != TRUE) return RWWString();
    opened = true;
  }
  DWORD size = 0;
  std::unique_ptr<BYTE[]> answer = ReadWholeAnswer(
      [printer](BYTE* buffer, DWORD bytes, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, 2, buffer, bytes, needed);
      },
      [] { return GetLastError(); }, &size);
  RWWString file;
  if (answer != nullptr) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(answer.get());
    if (info->pDataFile != nullptr) file = RWWString(info->pDataFile);
  }
  // Only the temporary handle is closed; printerHandle_ must remain open for its owner.
  if (opened) ClosePrinter(printer);
  return file;
}

// --- Driver-context operations ------------------------------------------------

int16_t GPrinterUIDriverNT40::UpdateFromDeviceStatus(int32_t flag) {
  const int16_t status = GDriverContextBase::UpdateFromDeviceStatus();
  // Extensions are asked only when the base update answered 0 and the caller passed flag 0.
  if (status != 0 || flag != 0) return status;
  if (GetJobSettings() == nullptr) ReplaceJobSettings(BuildDefaultSettings());

  // The information block takes writable string pointers, so it gets local copies, which must
  // outlive the ConfigToSettings call.
  std::u16string model(GetModelName().data(), GetModelName().length());
  std::u16string printer(GetPrinterName().data(), GetPrinterName().length());
  std::u16string port(GetPortName().data(), GetPortName().length());
  GUIExtensionInfo info{};
  info.size = sizeof(GUIExtensionInfo);
  info.driverContext = this;
  // Null when the job settings are not a GAttributeComposite.
  info.jobSettings = dynamic_cast<GAttributeComposite*>(GetJobSettings());
  info.printer = GetPrinter();
  if (GOSFactory* services = GetOSFactory()) info.hostModule = services->GetModuleHandle();
  info.modelName = model.data();
  info.printerName = printer.data();
  info.portName = port.data();
  // The list unloads every extension when it goes.
  GUIExtensionList extensions;
  // Any nonzero answer from the extensions is reduced to 1; otherwise the result is status, which
  // is 0 at this point.
  return extensions.ConfigToSettings(&info) != 0 ? 1 : status;
}

void GPrinterUIDriverNT40::ResetCachedState(const GPrinterQueueBase& identifier) {
  GUIDriverContext::ResetCachedState(identifier);
  // An identifier of another kind leaves this class's handle and the names as they are; the
  // application flags are reloaded either way.
  if (const auto* printer = dynamic_cast<const GNTPrinterIdentifier*>(&identifier)) {
    printerHandle_ = printer->GetHandle();
    SetNames(printer->GetPrinterName(), printer->GetModelName(), printer->GetPortName());
  }
  LoadAppFlags();
}

// Carries printerHandle_ even while the write handle is selected, since CloseForWrite may end the
// latter at any time. Null when memory runs out.
GPrinterQueueBase* GPrinterUIDriverNT40::CreateIdentifier() {
  return new (std::nothrow)
      GNTPrinterIdentifier(printerHandle_, GetPrinterName(), GetModelName(), GetPortName());
}
