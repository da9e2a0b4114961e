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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "win32/WinLoader.h"
#include "winui/WinPropertySheet.h"
#include "zrprint/GInstalledPrinter.h"

// An answer to one request: an HTTP status and a JSON body.
struct GSheetAnswer {
  int status = 200;
  nlohmann::json body;
};

// One request from the page: {"action": ..., ...} and where its answer goes.
struct GSheetRequest {
  nlohmann::json action;
  std::promise<GSheetAnswer> answer;
  // kQueued until the main thread takes the request or its asker gives up
  // on it, whichever comes first.
  std::shared_ptr<std::atomic<int>> claim;
};

// The queue between the server's threads and the main thread.
class GSheetRequests {
 public:
  // Queues the action; the future holds its answer once the session has
  // served it (for a caller that runs the session itself afterwards).
  std::future<GSheetAnswer> Submit(nlohmann::json action);
  // Queues the action and waits up to `wait` for its answer. When the main
  // thread has not taken the request by then (a dialog is busy), the request
  // is withdrawn and never runs; either way the answer is then 503. After
  // Close every request is answered at once with 503.
  GSheetAnswer Ask(nlohmann::json action, std::chrono::milliseconds wait);
  // The next request, waiting up to `milliseconds`; false when none came.
  // Requests their askers gave up on are skipped.
  bool Next(GSheetRequest* request, int milliseconds);
  // Answers what is queued with 503 and refuses what comes later.
  void Close();

  static constexpr int kQueued = 0;
  static constexpr int kTaken = 1;
  static constexpr int kWithdrawn = 2;

 private:
  std::future<GSheetAnswer> Queue(nlohmann::json action, std::shared_ptr<std::atomic<int>> claim);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<GSheetRequest> queue_;
  bool closed_ = false;
};

// Whether `action` has the fields its kind needs, of the types it needs
// ("open": "sheet" "document" or "device"; "page": an unsigned "page";
// "click", "type", "select", "spin": unsigned "page" and "control", and a
// string "text", an integer "index" or "delta"); false and the reason when
// it has not. Whether the page or control exists is not checked here.
bool IsWellFormedAction(const nlohmann::json& action, std::string* error);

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
  UiSheet* sheet_ = nullptr;  // the open sheet
  std::string sheetKind_;     // "document" or "device" while one is open
  bool sheetClosed_ = false;  // OK or Cancel closed the open sheet
  std::string message_;       // what the last closed sheet did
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
