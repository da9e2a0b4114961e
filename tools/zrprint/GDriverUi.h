// The driver's user-interface library as the engine's caller uses it: the
// document events around the printer device context of a job.
//
// The host sends them as the engine does for an application: CREATEDCPRE
// with the job's DEVMODE (the stamped copy it hands back goes to
// DrvEnablePDEV) and CREATEDCPOST, STARTDOC before DrvStartDoc and
// STARTDOCPOST after it, STARTPAGE before each DrvStartPage, ENDPAGE before
// each page is sent (the user interface draws on the device context then),
// ENDDOC and ENDDOCPOST around DrvEndDoc or ABORTDOC for an aborted job,
// and DELETEDC at the end.
//
// The library is optional: without it (a driver directory that holds only a
// graphics driver) the job prints without the events, and without what the
// user interface draws.
#pragma once

#include <cstdint>
#include <string>

#include "win32/WinGdi.h"
#include "win32/WinLoader.h"

inline constexpr char16_t kDriverUiLibraryName[] = u"libzrui.so";

class GDriverUi {
 public:
  // The document events and their answers, as the engine sends them.
  enum Event : int {
    kCreateDcPre = 1,
    kCreateDcPost = 2,
    kStartDoc = 5,
    kStartPage = 6,
    kEndPage = 7,
    kEndDoc = 8,
    kAbortDoc = 9,
    kDeleteDc = 10,
    kEndDocPost = 12,
    kStartDocPost = 13,
  };
  static constexpr int kSuccess = 1;
  static constexpr int kUnsupported = 0;
  static constexpr int kFailure = -1;

  using DocumentEventFunction = int (*)(HANDLE printer, HDC dc, int escape, ULONG inSize,
                                        void* input, ULONG outSize, void* output);

  GDriverUi() = default;
  // Sends DELETEDC when a device context is open, frees the stamped DEVMODE
  // and unloads the library.
  ~GDriverUi();
  GDriverUi(const GDriverUi&) = delete;
  GDriverUi& operator=(const GDriverUi&) = delete;

  // Loads the library from the driver directory; false when it is missing or
  // lacks DrvDocumentEvent.
  bool Load();
  bool IsLoaded() const { return event_ != nullptr; }

  // CREATEDCPRE for the printer with `devMode` (the caller keeps it). The
  // DEVMODE the graphics driver gets goes to `*forDriver`: the user
  // interface's stamped copy (valid until CreateDcPost), or `devMode` itself
  // when it handed back none. False when the event failed.
  bool CreateDcPre(HANDLE printer, const std::u16string& device, void* devMode, void** forDriver);
  // CREATEDCPOST with the stamped copy, which the user interface frees; once
  // after an accepted CREATEDCPRE (kUnsupported otherwise).
  int CreateDcPost();
  // The device context the user interface draws on from now on (not owned).
  void SetDeviceContext(HDC dc) { dc_ = dc; }

  // Each answers the event's result (kFailure without an open
  // device context).
  int StartDoc(const std::u16string& title);
  int StartDocPost();
  int StartPage();
  int EndPage();
  int EndDoc();
  int EndDocPost();
  int AbortDoc();
  int DeleteDeviceContext();

 private:
  int Send(int escape, ULONG inSize, void* input, ULONG outSize, void* output);

  HMODULE module_ = nullptr;
  DocumentEventFunction event_ = nullptr;
  HANDLE printer_ = nullptr;
  HDC dc_ = nullptr;
  bool open_ = false;
  bool postPending_ = false;
  void* stamped_ = nullptr;  // the user interface's, until CREATEDCPOST
  std::u16string title_;
  DOCINFOW document_{};
};
