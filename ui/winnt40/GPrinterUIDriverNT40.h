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
#include <vector>

#include "device/GUIDriverContext.h"
#include "driver/GNTDriverBase.h"
#include "rw/RWWString.h"
#include "win32/WinDriverUI.h"

class GDocumentEventState;
class GUIExtensionHost;
struct GSheetRecord;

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

  // --- Capability queries ----------------------------------------------------
  // DeviceCapabilities rebuilds the record from the caller's DEVMODE, answers
  // the index through one of these and drops the record again. Each answers
  // a count or value, or -1 when what it reads is missing (GetDuplex and
  // GetCollate: 0). `output` may be null: the count alone.

  // dmFields, dmSize, dmSpecVersion, dmDriverVersion of the record; dmDriverExtra
  // unless the calling program gets only the public record (then 0).
  virtual int32_t GetFields();
  virtual int32_t GetDevModeSize();
  using GNTDriverBase::GetDevModeSize;
  virtual int32_t GetDriverExtra();
  virtual int32_t GetSpecVersion();
  virtual int32_t GetDriverVersion();
  // The usable forms of the spooler's list: their 1-based positions (16-bit
  // each), sizes (two 32-bit numbers each, tenths of a millimetre) or names
  // (64-character fields).
  virtual int32_t GetPapers(void* output);
  virtual int32_t GetPaperSizes(void* output);
  virtual int32_t GetPaperNames(void* output);
  // The smallest and largest custom paper at the record's resolution, width
  // in the low and height in the high 16 bits (tenths of a millimetre).
  virtual int32_t GetMinExtent();
  virtual int32_t GetMaxExtent();
  // The installed trays' public codes (16-bit each) and names (24-character
  // fields, cut to 23 and terminated); the single bin 15, "Form Select",
  // while forms are assigned to trays.
  virtual int32_t GetBins(void* output);
  virtual int32_t GetBinNames(void* output);
  // 1 when the printer prints on both sides (duplex range admits 1 or 2).
  virtual int32_t GetDuplex();
  // The distinct neighbouring resolution pairs (two 32-bit numbers each).
  virtual int32_t EnumResolutions(void* output);
  // None: an empty string, 0.
  virtual int32_t GetFileDependencies(void* output);
  virtual int32_t GetTrueType();
  // The turn of landscape pages: 270 or 90; 0 without an orientation.
  virtual int32_t GetOrientation();
  // The copies range's maximum.
  virtual int32_t GetCopies();
  // 1 when the printer collates (configuration value 310 is 1).
  virtual int32_t GetCollate();
  // The help record of the private index kHelpInfoIndex: its size, and the
  // record when `output` is given.
  virtual int32_t GetHelpInfo(void* output);
  // Any index not answered: -1.
  virtual int32_t GetOther();
  // The forms of the spooler's list usable at the record's resolution and
  // orientation, into whichever outputs are given; -1 when there are none.
  virtual int32_t EnumSupportedForms(void* names, void* numbers, void* sizes);

  // The private capability index of the help record, and the record's size.
  static constexpr uint16_t kHelpInfoIndex = 20552;
  static constexpr int32_t kHelpInfoSize = 1538;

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

  // The record and extension host of the open property sheet; null when none.
  GSheetRecord* GetSheetRecord() const { return sheetRecord_; }
  GUIExtensionHost* GetExtensionHost() const { return extensionHost_; }

  // DrvDocumentProperties without a user interface: rebuilds the record
  // (from the header's input for DM_PROMPT or DM_MODIFY), copies it out for
  // DM_UPDATE or DM_COPY, and for the exact mode 0x100A replaces the
  // output's private part by the marker block.
  LONG ApplyDocumentProperties(DOCUMENTPROPERTYHEADER* header);
  // The sheet (DM_PROMPT) or ApplyDocumentProperties; the sheet's result
  // is 0 unless it reports one.
  LONG ShowDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                              DEVMODEW* input, DWORD mode);

  // The document events' per-job state; created with the object.
  GDocumentEventState& GetDocumentEventState() { return *documentEvents_; }

  // --- Driver-context operations --------------------------------------------

  // Refreshes the device configuration from the device status (the base's
  // update through the status provider). A nonzero status, or a nonzero
  // `flag` (the caller copies the configuration into its settings itself),
  // is the answer. Otherwise every UI extension the model names copies the
  // configuration into the current settings (built from the defaults when
  // there are none) through UI_CONFIGTOSETTINGS, loaded for this call only:
  // 1 when one of them answered nonzero, else 0.
  int16_t UpdateFromDeviceStatus(int32_t flag);
  using GDriverContextBase::UpdateFromDeviceStatus;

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
  GSheetRecord* sheetRecord_ = nullptr;
  GUIExtensionHost* extensionHost_ = nullptr;
  // A write handle the document sheet opened for its probe, closed at DESTROY.
  bool sheetOpenedWriteHandle_ = false;
  // The device-wide settings (kDeviceWideIds) as stored when the document
  // sheet opened or last stored them, each as DeviceWideImage makes it.
  std::vector<std::vector<uint8_t>> openedDeviceWide_;
  // The document sheet's OK or Apply: stores the record, and of the
  // device-wide settings only those the sheet changed, holding the
  // printer's settings lock while it compares and stores. A device-wide
  // setting another sheet or program stored since this sheet opened is
  // never written over: nothing is stored then, and the thread's last error
  // is ERROR_REVISION_MISMATCH. A change stored is counted first
  // (WinCountPrinterChange). `store` 0 stores the record alone. 1, or 0
  // with the last error saying why.
  int32_t StoreDocumentSheet(GAttributeBase* settings, int32_t store);
  // The stored device-wide settings' images, in kDeviceWideIds' order.
  std::vector<std::vector<uint8_t>> StoredDeviceWide();
  // Ends the sheet: pages, host and record.
  void CloseSheet();
};
