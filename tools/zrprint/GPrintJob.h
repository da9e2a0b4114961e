// One print job through the graphics driver, with the host playing the
// spooler and the graphics engine:
//
// 1. the spooler: a printer whose driver name is the model, on port "FILE:",
//    added for the job in this process alone, from the model's defaults
//    (WinAddProcessPrinterW: nothing of it is written under the settings
//    root, so jobs print side by side), or the installed printer the options
//    name; the job's bytes (EngWritePrinter) go to a temporary file beside
//    the output file;
// 2. the engine: a device (hdev) whose printer model file is a copy of the
//    built model inside the engine's file space;
// 3. the driver: the library is loaded from the driver directory and driven
//    through DrvEnableDriver, DrvEnablePDEV (with a DEVMODE carrying the
//    options), DrvCompletePDEV, DrvEnableSurface, DrvStartDoc, for each page
//    DrvStartPage, the drawing calls and DrvSendPage (or DrvStartBanding and
//    DrvNextBand for a banded surface), DrvEndDoc, and the disabling calls.
//
// On success the temporary file is renamed to the output file; on any
// failure it is removed and the output file is left as it was. A character
// device as the output is written through instead. SIGTERM, SIGINT or SIGHUP
// (once WinCatchTerminationSignals is on) stop the job before its next page:
// the document is aborted and the run fails as any other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdl/GReserveNewHandler.h"
#include "win32/WinHostProcess.h"
#include "win32/WinLoader.h"
#include "zrprint/GDdiEntryPoints.h"
#include "zrprint/GPrintOptions.h"
#include "zrprint/GPrintScript.h"

// While one lives (a run of the program, a job), memory that runs out
// reaches the program as std::bad_alloc with the process's out-of-memory
// state marked (win32/WinOutOfMemory.h): a new handler that marks it and
// throws is put in place where there is none, and the driver's reserve new
// handler (which its user interface puts in place for the whole process,
// and which marks the state too) still gives its reserve back and asks the
// driver server for memory first, but throws when nothing can be freed
// instead of ending the process with the driver's fatal report (and the
// job's files left behind). Each puts back what it found.
class GMemoryFailuresEndTheJob {
 public:
  GMemoryFailuresEndTheJob();
  ~GMemoryFailuresEndTheJob();
  GMemoryFailuresEndTheJob(const GMemoryFailuresEndTheJob&) = delete;
  GMemoryFailuresEndTheJob& operator=(const GMemoryFailuresEndTheJob&) = delete;

 private:
  GReserveExhausted before_;
  bool handlerSet_ = false;
};

// The file name of the driver library in the driver directory.
inline constexpr char16_t kDriverLibraryName[] = u"libzrgfx.so";

// The driver library loaded from the driver directory and enabled
// (DrvEnableDriver), with its function table checked for the document, page
// and surface entry points. A job given one uses it as it is and leaves it
// enabled, so a program printing many jobs (a batch, a benchmark) enables the
// driver once; a job given none loads and enables its own and takes it down
// at its end.
class GLoadedDriver {
 public:
  GLoadedDriver() = default;
  ~GLoadedDriver() { Unload(); }
  GLoadedDriver(const GLoadedDriver&) = delete;
  GLoadedDriver& operator=(const GLoadedDriver&) = delete;

  // False and a one-line message when the library cannot be loaded, does not
  // start or lacks an entry point; Unload then undoes what was done.
  bool Load(std::string* error);
  // DrvDisableDriver (when it was enabled) and the library unloaded; again
  // does nothing.
  void Unload();
  bool IsLoaded() const { return ready_; }
  const GDdiFunctions& Functions() const { return ddi_; }
  // The function table as DrvEnableDriver handed it back, which the engine
  // keeps for each device of the driver.
  const std::vector<DRVFN>& Table() const { return table_; }

 private:
  HMODULE module_ = nullptr;
  DrvDisableDriverFunction disableDriver_ = nullptr;
  bool enabled_ = false;
  bool ready_ = false;  // loaded, enabled and its table checked
  GDdiFunctions ddi_;
  std::vector<DRVFN> table_;
};

class GEnginePlayer;
class GJobSession;

class GPrintJob {
 public:
  using Progress = std::function<void(const std::string& message)>;

  // `modelFile` is the model's built file (GModelCatalog). `progress` gets
  // one line per page (may be empty).
  GPrintJob(const GPrintOptions& options, std::string modelFile, Progress progress);

  // Prints the document to options.output. Answers an exit code (GPrintOptions.h)
  // and, for anything but success, a one-line message.
  int Run(const GScriptDocument& document, std::string* error);
  // The same for pages read as the job goes (a script read page by page).
  int Run(GPageSource& pages, std::string* error);

  // Print with `driver` (loaded by the first job that needs it, kept loaded
  // after the job; it outlives the job) instead of loading the library for
  // this job alone.
  void UseLoadedDriver(GLoadedDriver* driver) { driver_ = driver; }
  // Print on the installed printer options.printer with this DEVMODE (the
  // driver's own record) instead of installing a printer for the model and
  // building the record from the options; empty: the printer's model
  // defaults.
  void UsePrinterDevMode(std::vector<uint8_t> devMode) { printerDevMode_ = std::move(devMode); }

  int PagesSent() const { return pagesSent_; }
  // The page's size in device pixels as the driver reported it (0 x 0 before
  // the PDEV is enabled).
  int32_t PageWidth() const { return pageWidth_; }
  int32_t PageHeight() const { return pageHeight_; }
  bool Aborted() const { return aborted_; }
  uintmax_t BytesWritten() const { return bytesWritten_; }
  // Drawing calls the driver neither took nor had broken down for it, left
  // to the engine's own functions (which do not draw on a printer's page).
  int EngineCalls() const { return engineCalls_; }
  // What the job did otherwise than its settings asked while it still
  // printed (a resolution the model does not print), one line each.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  // The stages of Run, in order. Each answers an exit code (kExitSuccess to
  // go on) and, for anything else, a one-line message; what it sets up goes
  // into the session, which undoes it all at the end of the job.
  int PrintThroughDriver(GJobSession& session, GPageSource& pages, const std::string& temporary,
                         std::string* error);
  // The spooler's printer for the model, its job output into `temporary`,
  // and the printer's default DEVMODE.
  int SetUpSpooler(GJobSession& session, const std::u16string& model, const std::string& temporary,
                   std::string* error);
  // The engine's device, with the model file in the engine's file space.
  int SetUpEngineDevice(GJobSession& session, std::string* error);
  // The driver loaded and enabled, its PDEV enabled and completed and its
  // surface enabled and locked.
  int EnableDriverDevice(GJobSession& session, std::string* error);
  int StartDocument(GJobSession& session, const std::string& title, std::string* error);
  // Each page started, drawn (once per band on a banded surface) and sent;
  // stops after options_.abortAfterPage pages.
  int PrintPages(GJobSession& session, GPageSource& pages, std::string* error);
  int PrintPage(GJobSession& session, GEnginePlayer& player, const GScriptPage& scriptPage,
                size_t index, size_t pageCount, std::string* error);
  int PrintBandedPage(GJobSession& session, GEnginePlayer& player, const GScriptPage& scriptPage,
                      const std::string& page, std::string* error);
  // Whether the driver may keep a page past DrvSendPage: a filter that
  // reorders pages or gathers them onto sheets is asked for, or the job's
  // DEVMODE is a stored one, whose filters the host does not read.
  bool MayHoldPages() const;
  int PrintWholePage(GJobSession& session, GEnginePlayer& player, const GScriptPage& scriptPage,
                     const std::string& page, std::string* error);
  // Ends the document, or aborts it after options_.abortAfterPage pages.
  int EndDocument(GJobSession& session, std::string* error);
  // Whether an allocation was refused in the process since the job started,
  // and the failure of such a job, by its stage.
  bool RanOutOfMemory() const;
  std::string OutOfMemoryFailure() const;
  // After the session is closed: the temporary job file checked and moved to
  // the output file.
  bool KeepJobFile(const std::string& temporary, const std::string& output, std::string* error);
  // Warns when the DEVMODE given with an installed printer asks for a
  // resolution (or a print quality) the driver did not print at.
  void WarnOfResolutionNotPrinted(const std::vector<uint8_t>& record, uint32_t xDpi, uint32_t yDpi);

  GPrintOptions options_;
  std::string modelFile_;
  Progress progress_;
  int pagesSent_ = 0;
  // How far the job got, for the words of a job that ran out of memory.
  enum class Stage { kStarting, kPages, kEnding };
  Stage stage_ = Stage::kStarting;
  uint64_t refusalsAtStart_ = 0;  // the process's count of refused allocations
  int32_t pageWidth_ = 0;
  int32_t pageHeight_ = 0;
  bool aborted_ = false;
  uintmax_t bytesWritten_ = 0;
  int engineCalls_ = 0;
  GLoadedDriver* driver_ = nullptr;
  // The watermark's font file and its family name (empty: no watermark).
  std::string watermarkFont_;
  std::string watermarkFace_;
  std::vector<uint8_t> printerDevMode_;
  std::vector<std::string> warnings_;
};

// The public part of a DEVMODE (220 bytes, no private part) for the options,
// as an application hands it in; the driver merges it into its defaults.
std::vector<uint8_t> BuildPublicDevMode(const GPrintOptions& options,
                                        const std::u16string& deviceName);

// Where the job for `output` goes: a new name or a regular file (a symbolic
// link followed to its regular target), or a character device. False and a
// one-line message for a directory, a FIFO, any other kind of file or a link
// to nothing.
bool ResolveOutput(const std::string& output, WinOutputTarget* target, std::string* error);

// The hidden name a file is written under beside `output` before it is
// renamed into place: ".<name>.<pid>.<16 hex digits>.partial"; the process
// id lets a later run tell a file of a killed process from one still being
// written.
std::string PartialFileBeside(const std::filesystem::path& output);

// Removes the hidden partial files in the output's folder that a job of a
// process no longer running left behind (killed before it could remove them);
// answers how many went.
int SweepAbandonedPartials(const std::string& output);
