// The printer's two property sheets as the web view shows them: the document
// sheet (DrvDocumentProperties with a prompt) and the device sheet
// (PrinterProperties), opened through the driver's user interface
// (libzrui.so) on the headless window model, described as JSON and worked
// by the same calls the tests make (UiClick, UiType, UiSelect, UiSpin,
// UiScroll, UiKey, UiClickAt, UiMoveTo, SetFocus, the sheet's OK, Apply and
// Cancel).
//
// Over the sheet the driver may open modal dialogs (DialogBoxParamW) and
// message boxes (MessageBoxW): each is a layer the person works before
// anything under it, until EndDialog closes the dialog or a button answers
// the box. A request is answered when the person's turn comes again: once
// its action is done, or once the sheet, dialog or box it opened shows; the
// request that closes a dialog or answers a box is answered once the action
// under it is done.
//
// Everything here runs on one thread, the program's main thread: the sheets'
// modal loops run inside the driver's calls, and the requests come in
// through a queue (GSheetRequests) that the HTTP server's threads fill.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

  // Whether the answers carry the pixels of what the person sees (the
  // default); a client that draws nothing is spared painting them into
  // images and reading them.
  void SendPixels(bool pixels) { pixels_ = pixels; }

  // Serves the queue until `stop` answers true.
  void Run(GSheetRequests& requests, const std::function<bool()>& stop);

 private:
  using DocumentPropertiesFunction = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
  using PrinterPropertiesFunction = BOOL (*)(HWND, HANDLE);

  // When an action's request is answered.
  enum class Outcome {
    kNow,         // with the answer Act gives, once the action is done
    kWhenClosed,  // once the sheet has closed and the driver's call returned
  };
  // A modal dialog, or (with no dialog) a message box, over the sheet.
  struct GLayer {
    HWND dialog = nullptr;
    UiMessageBox box;
    int answer = 0;  // the box's button, once pressed
  };
  // What an owner-drawn item drew when it was last painted.
  struct GPainted {
    int invalidations = 0;
    uint64_t inputs = 0;
    nlohmann::json drawing;
  };

  // Serves requests until the open sheet closes (or, with no sheet, until
  // `stop` answers true).
  void Serve(GSheetRequests& requests, const std::function<bool()>& stop);
  // Serves requests until `done` answers true, the sheet closes or `stop`
  // answers true: the loop of a dialog or box over the sheet.
  void ServeLayer(const std::function<bool()>& done);
  // Answers a request; a failure it throws is answered by Fail.
  void Handle(GSheetRequest& request);
  // Answers a request whose handling threw with 500 and closes the open
  // sheet (cancelled), which then goes down the usual way.
  void Fail(GSheetRequest& request, const std::string& reason);
  // An action on the open sheet or the layer over it.
  Outcome Act(const nlohmann::json& action, GSheetAnswer* answer);
  // An action on the top layer; true when it was one (answered in `answer`).
  bool ActOnLayer(const nlohmann::json& action, GSheetAnswer* answer);
  // The window an action names: the sheet's page or the dialog over it
  // ("page" or "dialog"); null and the refusal when there is none or it
  // takes no input now.
  HWND TargetWindow(const nlohmann::json& action, GSheetAnswer* refusal);
  // The person's turn has come: the request due is answered.
  void Settle(GSheetAnswer answer);
  // Whether the top layer has just ended (its dialog closed, its box answered).
  bool LayerEnded() const;
  // The modal dialog `dialog` over the sheet, served until it ends.
  void RunDialog(HWND dialog);
  // The message box, served until the person presses a button; the button.
  int RunMessageBox(const UiMessageBox& box);
  void OpenDocumentSheet();
  void OpenDeviceSheet();
  // The document sheet's record, kept in the DEVMODE file (when one was
  // given) once the sheet reported OK; false when there was nothing to keep.
  bool KeepDocumentRecord(std::string* message);
  // The answer to an Apply or OK whose document record could not be kept
  // (message_ says why): 507 with the sheet, which stays open.
  GSheetAnswer NotStored();
  nlohmann::json State();
  // What the open sheet is told when the printer's settings were stored by
  // another sheet or program since it read them (their change count moved):
  // what its OK will do then; null when they were not, or no sheet is open.
  nlohmann::json ChangedNotice();
  // A page's or dialog's controls as the web page draws them. A window the
  // person sees (`shown`: the active page, the dialogs over it and the page
  // an action last named, which a client may work without bringing it to
  // the front) has its
  // owner-drawn items painted when due and, when pixels are sent, carries
  // the pictures' and those items' pixels; a hidden page's items keep the
  // drawing they made when last shown, as on screen, where a hidden page is
  // not painted.
  nlohmann::json DescribeWindow(HWND window, bool shown);
  nlohmann::json Describe(HWND control, bool shown);

  HANDLE printer_;
  std::string printerName_;
  std::u16string printerName16_;
  std::string devModeFile_;
  std::vector<uint8_t> devMode_;  // the document sheet's record in (empty: the printer's)
  std::vector<uint8_t> output_;   // the document sheet's record out
  bool pixels_ = true;
  HMODULE ui_ = nullptr;
  DocumentPropertiesFunction documentProperties_ = nullptr;
  PrinterPropertiesFunction printerProperties_ = nullptr;

  GSheetRequests* requests_ = nullptr;
  const std::function<bool()>* stop_ = nullptr;
  UiSheet* sheet_ = nullptr;    // the open sheet
  std::string sheetKind_;       // "document" or "device" while one is open
  bool sheetClosed_ = false;    // OK or Cancel closed the open sheet
  bool cancelled_ = false;      // the person's Cancel closed it
  size_t helpCallsBefore_ = 0;  // help calls made before the open sheet showed
  std::string message_;         // what the last closed sheet did
  // The request that opened the sheet (answered once it shows) and the one
  // that closed it (answered once the driver's call returned).
  std::unique_ptr<GSheetRequest> opening_;
  std::unique_ptr<GSheetRequest> closing_;
  // The request answered at the person's next turn (see Settle), and the
  // number of the last request that became due.
  std::unique_ptr<GSheetRequest> due_;
  uint64_t dueNumber_ = 0;
  // The dialogs and the box over the sheet, the top one last.
  std::vector<GLayer> layers_;
  // Owner-drawn items are painted again after any input and when they were
  // invalidated since their last painting.
  uint64_t inputs_ = 0;
  std::map<HWND, GPainted> painted_;
  // The page the last action on a page named (see DescribeWindow).
  HWND workedPage_ = nullptr;
  // The count of the printer's settings changes when the open sheet read
  // them (PrinterSettingsGeneration), the lock held while its OK or Apply
  // writes them, and the refusal of an Apply over settings changed since,
  // answered once the sheet shows again.
  uint64_t openedGeneration_ = 0;
  std::unique_ptr<GPrinterSettingsLock> settingsLock_;
  std::string reloadError_;
  // What the error boxes shown over the open sheet since it opened or was
  // last applied said: an OK or Apply that stores the settings then says
  // that those failures were not undone by it. `okFailures_` holds them
  // while an OK closes the sheet.
  std::vector<std::string> failures_;
  std::vector<std::string> okFailures_;
  // "the printer's settings were stored" or "applied" (`done`), or, after
  // failures, that the other settings were and what failed.
  std::string StoredMessage(const std::vector<std::string>& failures, const char* done) const;
  // That an Apply did not store the settings: what the error boxes it
  // showed said (`shown`), and the settings' own reason.
  std::string NotAppliedMessage(const std::vector<std::string>& shown) const;
};
