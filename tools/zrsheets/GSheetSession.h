// The printer's two property sheets as the web view shows them: the document
// sheet (DrvDocumentProperties with a prompt) and the device sheet
// (PrinterProperties), opened through the driver's user interface
// (libzrui.so) on the headless window model, described as JSON and worked
// by the same calls the tests make (UiClick, UiType, UiSelect, UiSpin, the
// sheet's OK, Apply and Cancel).
//
// Everything here runs on one thread, the program's main thread: the sheets'
// modal loops run inside the driver's calls, and the requests come in
// through a queue (GSheetRequests) that the HTTP server's threads fill.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "win32/WinLoader.h"
#include "winui/WinPropertySheet.h"
#include "zrprint/GInstalledPrinter.h"
#include "zrsheets/GSheetRequests.h"

class GSheetSession {
 public:
  GSheetSession(HANDLE printer, std::string printerName, std::string devModeFile,
                std::vector<uint8_t> devMode);
  ~GSheetSession();
  GSheetSession(const GSheetSession&) = delete;
  GSheetSession& operator=(const GSheetSession&) = delete;

  // Loads the user interface; false and a one-line message when it is
  // missing or lacks an entry point.
  bool Load(std::string* error);

  // Serves the queue until `stop` answers true.
  void Run(GSheetRequests& requests, const std::function<bool()>& stop);

 private:
  using DocumentPropertiesFunction = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
  using PrinterPropertiesFunction = BOOL (*)(HWND, HANDLE);

  // Serves requests until the open sheet closes (or, with no sheet, until
  // `stop` answers true).
  void Serve(GSheetRequests& requests, const std::function<bool()>& stop);
  // Answers a request; a failure it throws is answered by Fail.
  void Handle(GSheetRequest& request);
  // Answers a request whose handling threw with 500 and closes the open
  // sheet (cancelled), which then goes down the usual way.
  void Fail(GSheetRequest& request, const std::string& reason);
  // An action on the open sheet; the answer, or false when the request was
  // kept to be answered once the sheet has closed.
  bool Act(const nlohmann::json& action, GSheetAnswer* answer);
  void OpenDocumentSheet();
  void OpenDeviceSheet();
  // The document sheet's record, kept in the DEVMODE file (when one was
  // given) once the sheet reported OK; false when there was nothing to keep.
  bool KeepDocumentRecord(std::string* message);
  nlohmann::json State();

  HANDLE printer_;
  std::string printerName_;
  std::u16string printerName16_;
  std::string devModeFile_;
  std::vector<uint8_t> devMode_;  // the document sheet's record in (empty: the printer's)
  std::vector<uint8_t> output_;   // the document sheet's record out
  HMODULE ui_ = nullptr;
  DocumentPropertiesFunction documentProperties_ = nullptr;
  PrinterPropertiesFunction printerProperties_ = nullptr;

  GSheetRequests* requests_ = nullptr;
  const std::function<bool()>* stop_ = nullptr;
  UiSheet* sheet_ = nullptr;    // the open sheet
  std::string sheetKind_;       // "document" or "device" while one is open
  bool sheetClosed_ = false;    // OK or Cancel closed the open sheet
  size_t helpCallsBefore_ = 0;  // help calls made before the open sheet showed
  std::string message_;         // what the last closed sheet did
  // The request that opened the sheet (answered once it shows) and the one
  // that closed it (answered once the driver's call returned).
  std::unique_ptr<GSheetRequest> opening_;
  std::unique_ptr<GSheetRequest> closing_;
  // The count of the printer's settings changes when the device sheet read
  // them (PrinterSettingsGeneration), the lock held while its OK or Apply
  // writes them, and the refusal of an Apply over settings changed since,
  // answered once the sheet shows again.
  uint64_t openedGeneration_ = 0;
  std::unique_ptr<GPrinterSettingsLock> settingsLock_;
  std::string reloadError_;
};
