// GPrinterUIDriverNT40: the per-printer object behind every entry point of
// zrui. The driver server creates it through the services object
// (GOSFactoryNT40::CreateUIDriver), keeps it between calls and hands out its
// GUIDriverContext part; an entry point turns that back into the whole
// object (FromContext).
//
// It is a driver object in the sense of GNTDriverBase (the printer's DEVMODE
// record and settings) and a UI driver context (GUIDriverContext); the
// virtual base GDriverContextBase carries the printer, model and port names,
// the application flags, the printer peripheral and the settings.
//
// Printer data is written through GetPrinterHandle. A handle the spooler
// opened for an ordinary user may lack the right to write it, so the object
// can open a second handle with full access (OpenForWrite) and use that
// instead (SetUseWriteHandle); the flag is never set without a write handle.
//
// The document-event, printer-event, forms, upgrade, print-query and
// conversion operations pass the call on to the functions of their own files
// (UIDocumentEvents.h, UIPrinterEvents.h, UIPrintQuery.h,
// UIConvertDevMode.h); the per-job state of the document events lives in the
// object's GDocumentEventState.
#pragma once

#include <cstdint>
#include <memory>

#include "device/GUIDriverContext.h"
#include "driver/GNTDriverBase.h"
#include "rw/RWWString.h"
#include "win32/WinDriverUI.h"

class GDocumentEventState;

class GPrinterUIDriverNT40 : public GNTDriverBase, public GUIDriverContext {
 public:
  // The printer-data name written to find out whether the handle may write.
  static constexpr const char16_t* kWriteTestName = u"RegWriteTest";

  // The identifier's four values; the application flags are loaded.
  GPrinterUIDriverNT40(void* printerHandle, const RWWString& printerName,
                       const RWWString& modelName, const RWWString& portName);
  ~GPrinterUIDriverNT40() override;

  // The whole object of a context the driver server handed out; null when
  // the context is another kind of object.
  static GPrinterUIDriverNT40* FromContext(GUIDriverContext* context);

  // The write handle when the use-write-handle flag is set, else the
  // printer handle.
  void* GetPrinterHandle() override;
  // The handle the object was built or rebound with (null for a name alone).
  void* GetOwnPrinterHandle() const { return printerHandle_; }
  void SetOwnPrinterHandle(void* handle) { printerHandle_ = handle; }

  // --- Entry-point bodies ----------------------------------------------------

  // DrvDeviceCapabilities; `capability` is the index's low 16 bits.
  virtual int32_t DeviceCapabilities(HANDLE printer, LPWSTR deviceName, uint16_t capability,
                                     void* output, DEVMODEW* devMode);
  virtual LONG DocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                  DEVMODEW* input, DWORD mode);
  virtual LONG AdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName,
                                          DEVMODEW* output, DEVMODEW* input);
  virtual BOOL PrinterProperties(HWND window, HANDLE printer);
  virtual LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
  virtual LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
  virtual BOOL ConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* needed,
                              DWORD mode);
  virtual BOOL QueryPrintEx(DEVQUERYPRINT_INFO* info);
  virtual BOOL UpgradePrinter(DWORD level, BYTE* info);
  virtual BOOL PrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam);
  virtual int DocumentEvent(HANDLE printer, HDC dc, int escape, ULONG inSize, void* input,
                            ULONG outSize, void* output);

  // --- Write access ------------------------------------------------------------

  // Opens the write handle (closing one that is open first); 1, or 0 with no
  // write handle.
  virtual int32_t OpenForWrite();
  // Closes the write handle (a failing close is ignored) and clears the
  // flag; 1.
  virtual int32_t CloseForWrite();
  // 1 sets the flag when a write handle is open; anything else clears it.
  virtual void SetUseWriteHandle(int32_t on);
  // 1 when "RegWriteTest" can be written, through the printer handle or,
  // failing that, a write handle opened for it (kept in use); else 0.
  virtual int32_t EnsureWriteAccess();
  int32_t IsUsingWriteHandle() const { return useWriteHandle_; }
  void* GetWriteHandle() const { return writeHandle_; }

  // Stores the record's 1172 bytes as the printer's default DEVMODE; the
  // spooler's answer, or 0 without a record, a handle or the printer's
  // information.
  virtual BOOL StoreDevModeAsDefault();
  // The data file the spooler registered for the printer's driver (the
  // printer model file); empty when the printer cannot be opened or has none.
  virtual RWWString GetDriverDataFile();

  // The driver-server handle while a property sheet holds the object.
  void SetServerHandle(uint32_t handle) { serverHandle_ = handle; }
  uint32_t GetServerHandle() const { return serverHandle_; }

  // The document events' per-job state; created with the object.
  GDocumentEventState& GetDocumentEventState() { return *documentEvents_; }

  // --- Driver-context operations --------------------------------------------

  // Releases the cached state and takes the identifier's handle and names,
  // then reloads the application flags.
  void ResetCachedState(const GPrinterQueueBase& identifier) override;
  // A new GNTPrinterIdentifier from the printer handle and the three names;
  // the caller owns it.
  GPrinterQueueBase* CreateIdentifier() override;

 private:
  void* printerHandle_ = nullptr;
  void* writeHandle_ = nullptr;
  int32_t useWriteHandle_ = 0;
  uint32_t serverHandle_ = 0;
  std::unique_ptr<GDocumentEventState> documentEvents_;
};
