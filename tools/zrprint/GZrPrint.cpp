#include "zrprint/GZrPrint.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "foundation/GObjectBase.h"
#include "win32/WinFileLock.h"
#include "win32/WinHostProcess.h"
#include "win32/WinOutOfMemory.h"
#include "win32/WinProcessRoot.h"
#include "win32/WinProfile.h"
#include "win32/WinSettingsRoot.h"
#include "win32/WinSpooler.h"
#include "zrprint/GInstalledPrinter.h"
#include "zrprint/GMessageText.h"
#include "zrprint/GModelCatalog.h"
#include "zrprint/GPrintJob.h"
#include "zrprint/GPrintOptions.h"
#include "zrprint/GPrintScript.h"
#include "zrprint/GSampleDocument.h"

namespace {

constexpr std::chrono::seconds kJobLockWaitBudget{60};

// The process's count of refused allocations when the run started.
uint64_t refusalsAtRunStart = 0;

bool RunRanOutOfMemory() { return WinOutOfMemoryCount() != refusalsAtRunStart; }

// A failure of the run. Once an allocation was refused in the run, whatever
// failed ran out of memory, whatever it reported (a model file that "cannot
// be loaded", a font "not usable"): the run says so, exit code 4.
int Fail(int code, const std::string& message) {
  if (RunRanOutOfMemory()) {
    if (message.find("out of memory") == std::string::npos) {
      std::fputs("zrprint: out of memory\n", stderr);
      return kExitPrinting;
    }
    code = kExitPrinting;
  }
  std::fprintf(stderr, "zrprint: %s\n", Escaped(message).c_str());
  return code;
}

// A progress line; one that finds no memory to be told is left out, since
// the job it tells of stands (or fails saying why) without it.
void Note(const GPrintOptions& options, const std::string& message) noexcept {
  if (options.quiet) return;
  try {
    std::fprintf(stderr, "zrprint: %s\n", Escaped(message).c_str());
  } catch (const std::bad_alloc&) {
  }
}

// The installed printer (installed first when a model was given, and then
// `*installed` set), its model and the job's DEVMODE: the file's, else the
// printer's stored default.
bool OpenPrinterSettings(GPrintOptions* options, std::string* modelFile,
                         std::vector<uint8_t>* devMode, bool* installed, std::string* error) {
  std::string notice;
  if (options->modelGiven) {
    if (!InstallPrinter(options->printer, options->model, error, &notice)) return false;
    *installed = true;
  }
  // Settings set aside are told even to a quiet run: the other printers of
  // the root went with them.
  if (!notice.empty()) std::fprintf(stderr, "zrprint: %s\n", Escaped(notice).c_str());
  HANDLE printer = nullptr;
  if (!OpenInstalledPrinter(options->printer, &printer, &options->model, modelFile, error))
    return false;
  *devMode = StoredDevMode(printer);
  ClosePrinter(printer);
  if (!options->devModeFile.empty()) return ReadDevModeFile(options->devModeFile, devMode, error);
  return true;
}

int RunOrThrow(const std::vector<std::string>& arguments) {
  GPrintOptions options;
  std::string error;
  if (!ParsePrintOptions(arguments, &options, &error)) return Fail(kExitUsage, error);
  if (options.help) {
    std::fputs(PrintUsage().c_str(), stdout);
    return kExitSuccess;
  }
  if (options.output.empty()) options.output = DefaultOutputPath(options);
  // A signal from here on ends the job cleanly instead of the process.
  WinCatchTerminationSignals();
  // What runs of ours killed before they could clean up left behind.
  WinProcessRoot::SweepAbandoned({"zrsettings", "zrengine"});
  WinSweepSettingsRoot();
  SweepAbandonedPartials(options.output);
  // A wait for another program's lock on the settings is told, even to a
  // quiet run: it may be a program that is stopped.
  WinSetLockWaitReporter([](const std::string& text) {
    std::fprintf(stderr, "zrprint: %s\n", Escaped(text).c_str());
  });
  // The locks the job takes, one after another, wait 60 s at most together:
  // a holder that keeps one past it ends the wait once, and a later lock
  // gives up at once instead of waiting as long again.
  const WinLockWaitDeadline lockWaits(kJobLockWaitBudget, "a job");
  // The profile is read by the driver in the job; a file planted in its
  // place (a FIFO, a link, a sparse giant) is refused by name before it.
  if (!WinProfileReadable(&error))
    return Fail(WinTerminationSignal() != 0 ? kExitPrinting : kExitInput, error);
  WinOutputTarget target;
  if (!ResolveOutput(options.output, &target, &error)) return Fail(kExitInput, error);

  std::string modelFile;
  std::vector<uint8_t> devMode;
  // A run that installed its printer and is then stopped by a signal says
  // that the printer stays installed.
  bool installed = false;
  const auto failAfterInstall = [&options, &installed](int code, std::string message) {
    if (installed && WinTerminationSignal() != 0)
      message += "; the printer '" + options.printer + "' was installed before the signal came";
    return Fail(code, message);
  };
  if (options.printer.empty()) {
    const GModelCatalog catalog;
    if (!catalog.Find(options.model, &modelFile, &error)) return Fail(kExitInput, error);
  } else if (!OpenPrinterSettings(&options, &modelFile, &devMode, &installed, &error)) {
    // A signal that ended a wait for a lock ends the run as it ends a job.
    return failAfterInstall(WinTerminationSignal() != 0 ? kExitPrinting : kExitInput, error);
  }
  // The sample is built in memory; a script is checked whole, then read
  // again page by page as the job prints it.
  GScriptDocument sample;
  std::unique_ptr<GPageSource> pages;
  if (options.script.empty()) {
    sample = BuildSampleDocument(FindSampleFont());
    pages = std::make_unique<GDocumentPages>(sample);
  } else {
    auto reader = std::make_unique<GScriptReader>();
    if (!reader->Open(options.script, &error))
      return failAfterInstall(
          IsOutOfMemoryReading(error) || WinTerminationSignal() != 0 ? kExitPrinting : kExitInput,
          error);
    pages = std::move(reader);
  }

  // Memory that ran out before the job (reading the settings, the model,
  // the script) ends the run as it would end the job.
  if (RunRanOutOfMemory()) return Fail(kExitPrinting, "out of memory before the job started");
  GPrintJob job(options, modelFile,
                [&options](const std::string& message) { Note(options, message); });
  if (!devMode.empty()) job.UsePrinterDevMode(std::move(devMode));
  const int result = job.Run(*pages, &error);
  // Told even to a quiet run: the job is not what its settings asked for.
  for (const std::string& warning : job.Warnings()) {
    try {
      std::fprintf(stderr, "zrprint: warning: %s\n", Escaped(warning).c_str());
    } catch (const std::bad_alloc&) {
      // The job file is in place by now: the run still ends as printed.
      std::fputs("zrprint: warning: out of memory while telling a warning\n", stderr);
    }
  }
  if (result != kExitSuccess) return failAfterInstall(result, error);
  if (job.Aborted() && job.BytesWritten() == 0) {
    // Pages held back for a reordering filter (reverse order, a booklet) go
    // with an aborted job: the printer was sent nothing, which exit 0 would
    // hide. An empty job file is not left behind either.
    std::error_code ignored;
    if (std::filesystem::symlink_status(options.output, ignored).type() ==
        std::filesystem::file_type::regular)
      std::filesystem::remove(options.output, ignored);
    return Fail(kExitPrinting, "job aborted after page " + std::to_string(job.PagesSent()) +
                                   " as asked, before any page reached the printer (pages held "
                                   "for reverse order or a booklet are dropped with the job)");
  }
  // The job file is in place: the summary that cannot be told is left out.
  try {
    if (job.Aborted()) {
      Note(options, "job aborted after page " + std::to_string(job.PagesSent()) + " as asked; " +
                        std::to_string(job.BytesWritten()) + " bytes in " + options.output);
    } else {
      Note(options, "printed " + std::to_string(job.PagesSent()) + " page(s), " +
                        std::to_string(job.BytesWritten()) + " bytes, to " + options.output);
    }
  } catch (const std::bad_alloc&) {
  }
  return kExitSuccess;
}

}  // namespace

int RunZrPrint(const std::vector<std::string>& arguments) {
  refusalsAtRunStart = WinOutOfMemoryCount();
  WinPrepareThreadState();
  // A class the class library could not register as it was loaded (memory
  // ran out before main) would be missing from every model and settings
  // file read, which would then tell of a damaged file.
  if (!GClassRegistration::AllClassesRegistered()) {
    std::fputs("zrprint: out of memory\n", stderr);
    return kExitPrinting;
  }
  const GMemoryFailuresEndTheJob memoryFailures;
  try {
    return RunOrThrow(arguments);
  } catch (const std::bad_alloc&) {
    // Told without allocating; what the run made went as it unwound.
    std::fputs("zrprint: out of memory\n", stderr);
    return kExitPrinting;
  }
}

int RunZrPrint(int argc, char** argv) {
  std::vector<std::string> arguments;
  try {
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  } catch (const std::bad_alloc&) {
    std::fputs("zrprint: out of memory\n", stderr);
    return kExitPrinting;
  }
  return RunZrPrint(arguments);
}
