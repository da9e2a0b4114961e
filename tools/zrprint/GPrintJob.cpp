#include "zrprint/GPrintJob.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "ddi/DdiBrush.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSandbox.h"
#include "ddi/DdiSurface.h"
#include "driver/DevModeLayout.h"
#include "pdl/GReserveNewHandler.h"
#include "rw/RWWString.h"
#include "win32/WinErrors.h"
#include "win32/WinFiles.h"
#include "win32/WinGdi.h"
#include "win32/WinHostProcess.h"
#include "win32/WinLastError.h"
#include "win32/WinLoader.h"
#include "win32/WinOutOfMemory.h"
#include "win32/WinSpooler.h"
#include "zrprint/GDdiEntryPoints.h"
#include "zrprint/GDriverFailure.h"
#include "zrprint/GDriverUi.h"
#include "zrprint/GEnginePlayer.h"
#include "zrprint/GHostDevMode.h"
#include "zrprint/GHostDeviceContext.h"
#include "zrprint/GJobFonts.h"
#include "zrprint/GMessageText.h"
#include "zrprint/GSampleDocument.h"

namespace {

constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT4;
constexpr char16_t kPortName[] = u"FILE:";
constexpr DWORD kJobId = 1;
constexpr ULONG kPatternCount = 6;
// A banded page ends when the driver answers the origin (-1, -1); a page
// with more bands than this is taken as a driver that never ends it.
constexpr int kMaxBands = 100000;

// A job a termination signal ended. Written through to a port, the bytes
// that went out cannot be taken back: how many is told instead.
std::string SignalFailure(int signal, int pagesSent, const std::string& port = std::string(),
                          uint64_t bytesOut = 0) {
  return "the job was stopped by " + WinSignalName(signal) + " after " + std::to_string(pagesSent) +
         " page(s); the document was aborted and " +
         (port.empty()
              ? std::string("no job file was kept")
              : std::to_string(bytesOut) + " bytes of it had gone to '" + Escaped(port) + "'");
}

}  // namespace

// Everything the job set up, undone in reverse order by Close; each step
// records what it made so a failure anywhere leaves nothing behind, and
// what the later steps of the job read.
class GJobSession {
 public:
  ~GJobSession() { Close(); }

  HANDLE printer = nullptr;
  // The printer is the process's own for the job (the host's printer for
  // the model), removed with the session.
  bool ownPrinter = false;
  bool outputOpen = false;
  HDEV hdev = nullptr;
  GLoadedDriver ownDriver;  // when the job was given no loaded driver
  GDdiFunctions ddi;
  DHPDEV pdev = nullptr;
  // The device's default palette: the driver makes it, the engine owns it
  // and deletes it with the device.
  HPALETTE palette = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* surfaceObject = nullptr;
  bool inDocument = false;
  // The driver realizes brushes (and may have realized some the engine did
  // not make, which go with the session).
  bool realizesBrushes = false;
  uint64_t bytesOut = 0;    // what reached the job output, counted when it is closed
  ULONG outputFailure = 0;  // why the job output refused a write, read when it is closed
  // The job's engine fonts; each goes to DrvDestroyFont before the PDEV is
  // disabled.
  std::unique_ptr<GJobFonts> fonts;
  // The driver's user interface and the device context it draws on (when
  // the driver directory has the library).
  GDriverUi ui;
  std::unique_ptr<GHostGdiSink> sink;
  HDC dc = nullptr;

  std::u16string printerName;
  std::vector<uint8_t> devMode;  // the job's DEVMODE, the printer's default
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  FLONG hooks = 0;
  bool banding = false;

  void Close() {
    if (realizesBrushes) DdiReleaseForeignRealizations();
    realizesBrushes = false;
    if (inDocument) ui.AbortDoc();
    if (inDocument && ddi.endDoc != nullptr) ddi.endDoc(surfaceObject, ED_ABORTDOC);
    inDocument = false;
    ui.CreateDcPost();
    ui.DeleteDeviceContext();
    if (dc != nullptr) DeleteDC(dc);
    dc = nullptr;
    if (fonts) fonts->Release(pdev != nullptr ? ddi.destroyFont : nullptr);
    fonts.reset();
    if (surfaceObject != nullptr) EngUnlockSurface(surfaceObject);
    surfaceObject = nullptr;
    if (surface != nullptr && ddi.disableSurface != nullptr) ddi.disableSurface(pdev);
    surface = nullptr;
    if (pdev != nullptr && ddi.disablePdev != nullptr) ddi.disablePdev(pdev);
    pdev = nullptr;
    if (palette != nullptr) EngDeletePalette(palette);
    palette = nullptr;
    ownDriver.Unload();
    if (hdev != nullptr) DdiDeleteDevice(hdev);
    hdev = nullptr;
    if (outputOpen) {
      bytesOut = DdiJobOutputBytes(printer);
      outputFailure = DdiJobOutputFailure(printer);
      DdiCloseJobOutput(printer);
    }
    outputOpen = false;
    if (printer != nullptr && ownPrinter) DeletePrinter(printer);
    ownPrinter = false;
    if (printer != nullptr) ClosePrinter(printer);
    printer = nullptr;
  }
};

namespace {

// A spooler refusal with the thread's last error: a full disk by that name,
// any other error by its number.
std::string RefusalText(const std::string& what) {
  const DWORD refusal = GetLastError();
  if (refusal == static_cast<DWORD>(ERROR_DISK_FULL)) return what + " (the disk is full)";
  return what + " (error " + std::to_string(refusal) + ")";
}

// Adds the job's printer for this process alone (WinAddProcessPrinterW) and
// opens it. It starts from the model's own defaults with no printer data and
// no default DEVMODE, as on a new root, and nothing of it is written under
// the settings root: no option of one job reaches another, whether it runs
// before, after or at the same time, and jobs of one model never wait for
// each other or change the settings another program shares.
HANDLE SetUpPrinter(const std::u16string& printerName, const std::u16string& model,
                    std::string* error) {
  std::u16string name = printerName;
  std::u16string driver = model;
  std::u16string port = kPortName;
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  HANDLE printer = WinAddProcessPrinterW(2, reinterpret_cast<BYTE*>(&info));
  if (printer == nullptr)
    *error = RefusalText("the spooler refused the printer '" + RWUtf16ToUtf8(name) + "'");
  return printer;
}

// The whole content of a file; nullopt when it cannot be read.
std::optional<std::string> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Copies the model file into the engine's file space, unless the copy there
// (an earlier job's) already holds the same bytes; the NT path the driver
// opens it by.
bool PlaceModelFile(const std::string& modelFile, const std::string& model, std::u16string* ntPath,
                    std::string* error) {
  const std::string root = DdiEngineRoot();
  if (root.empty()) {
    *error = "the engine's file space cannot be made";
    return false;
  }
  const std::filesystem::path folder = std::filesystem::path(root) / "c" / "zrprint";
  const std::filesystem::path placed = folder / (model + ".zrm");
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  const uintmax_t size = std::filesystem::file_size(modelFile, code);
  bool same = !code && std::filesystem::file_size(placed, code) == size && !code;
  if (same) {
    const std::optional<std::string> source = FileBytes(modelFile);
    same = source && source == FileBytes(placed);
  }
  code.clear();
  int failure = 0;
  if (!same) {
    // Copied by hand, so that a lack of room is told as such (the library's
    // copy reports a short copy as an input/output error); a copy cut short
    // does not stay.
    const std::optional<std::string> source = FileBytes(modelFile);
    if (!source) {
      code = std::make_error_code(std::errc::io_error);
    } else if (!WinWriteWholeFile(placed, *source, &failure)) {
      code = std::error_code(failure, std::generic_category());
      std::error_code ignored;
      std::filesystem::remove(placed, ignored);
    }
  }
  if (code) {
    *error = "the model file '" + modelFile + "' cannot be copied into the engine's file space" +
             (WinIsNoSpaceError(failure) ? ": the disk is full" : " (" + code.message() + ")");
    return false;
  }
  *ntPath = u"C:\\zrprint\\" + RWUtf8ToUtf16(model) + u".zrm";
  return true;
}

// Makes the engine's spool directory, where the page filters that hold a
// whole job keep its pages; only the user can enter a folder made here. A
// job that needs the folder and cannot use it fails in the driver.
void MakeSpoolDirectory() {
  const std::filesystem::path folder =
      std::filesystem::path(DdiEngineRoot()) / "SystemRoot" / "System32" / "Spool" / "Printers";
  std::error_code code;
  if (std::filesystem::create_directories(folder, code)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, code);
  }
}

}  // namespace

std::vector<uint8_t> BuildPublicDevMode(const GPrintOptions& options,
                                        const std::u16string& deviceName) {
  namespace L = DevModeLayout;
  std::vector<uint8_t> record(L::kPublicSize, 0);
  uint8_t* bytes = record.data();
  for (size_t i = 0; i < deviceName.size() && i + 1 < L::kNameUnits; ++i)
    L::WriteU16(bytes, L::kDeviceName + 2 * i, deviceName[i]);
  L::WriteU16(bytes, L::kSpecVersionField, L::kSpecVersion);
  L::WriteU16(bytes, L::kDriverVersionField, L::kDriverVersion);
  L::WriteU16(bytes, L::kSize, static_cast<uint16_t>(L::kPublicSize));
  L::WriteU16(bytes, L::kDriverExtra, 0);
  L::WriteU32(bytes, L::kFields,
              L::kOrientationBit | L::kPaperSizeBit | L::kCopiesBit | L::kPrintQualityBit |
                  L::kYResolutionBit | L::kDuplexBit);
  L::WriteI16(bytes, L::kOrientation,
              options.orientation == GPrintOrientation::kLandscape ? L::kLandscape : L::kPortrait);
  L::WriteI16(bytes, L::kPaperSize, options.paperCode);
  L::WriteI16(bytes, L::kScale, 100);
  L::WriteI16(bytes, L::kCopies, options.copies);
  L::WriteI16(bytes, L::kPrintQuality, options.resolution);
  L::WriteI16(bytes, L::kYResolution, options.resolution);
  // The field names the binding edge relative to the paper, so it follows
  // the orientation.
  const bool landscape = options.orientation == GPrintOrientation::kLandscape;
  int16_t duplex = L::kSimplex;
  if (options.duplex == GPrintDuplex::kLongEdge)
    duplex = landscape ? L::kDuplexHorizontal : L::kDuplexVertical;
  if (options.duplex == GPrintDuplex::kShortEdge)
    duplex = landscape ? L::kDuplexVertical : L::kDuplexHorizontal;
  L::WriteI16(bytes, L::kDuplex, duplex);
  return record;
}

bool GLoadedDriver::Load(std::string* error) {
  if (IsLoaded()) return true;
  Unload();
  module_ = LoadLibraryW(kDriverLibraryName);
  if (module_ == nullptr) {
    *error = "the driver library '" + RWUtf16ToUtf8(kDriverLibraryName) +
             "' cannot be loaded from '" + WinDriverDirectory() + "'";
    return false;
  }
  auto enableDriver = reinterpret_cast<DrvEnableDriverFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(module_, "DrvEnableDriver")));
  disableDriver_ = reinterpret_cast<DrvDisableDriverFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(module_, "DrvDisableDriver")));
  if (enableDriver == nullptr || disableDriver_ == nullptr) {
    *error = "the driver library does not export DrvEnableDriver and DrvDisableDriver";
    return false;
  }
  DRVENABLEDATA enableData{};
  EngSetLastError(0);
  if (!enableDriver(kEngineVersion, sizeof(enableData), &enableData)) {
    *error =
        DriverCallFailure("the driver refused to start", "starting the driver", "DrvEnableDriver");
    return false;
  }
  enabled_ = true;
  if (enableData.pdrvfn == nullptr) {
    *error = "the driver's DrvEnableDriver handed back no function table";
    return false;
  }
  GDdiFunctions& ddi = ddi_;
  ddi.FromTable(enableData.pdrvfn, enableData.c);
  table_.assign(enableData.pdrvfn, enableData.pdrvfn + enableData.c);
  if (ddi.enablePdev == nullptr || ddi.completePdev == nullptr || ddi.disablePdev == nullptr ||
      ddi.enableSurface == nullptr || ddi.disableSurface == nullptr || ddi.startDoc == nullptr ||
      ddi.endDoc == nullptr || ddi.startPage == nullptr || ddi.sendPage == nullptr) {
    *error = "the driver's function table lacks a document, page or surface entry point";
    return false;
  }
  ready_ = true;
  return true;
}

void GLoadedDriver::Unload() {
  ready_ = false;
  if (enabled_ && disableDriver_ != nullptr) disableDriver_();
  enabled_ = false;
  disableDriver_ = nullptr;
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
  ddi_ = GDdiFunctions();
  table_.clear();
}

namespace {

// Each page makes and frees the same engine objects again (the clip's
// region and outline, paths, the driver's commands): the process heap keeps
// up to a few MiB that were freed for the next page instead of handing them
// back to the system at the end of each page and taking them again, page
// fault by page fault, on the next.
void KeepFreedMemoryForTheNextPage() {
  static std::once_flag once;
  std::call_once(once, [] { WinTuneHeap(2 << 20, 8 << 20); });
}

}  // namespace

GMemoryFailuresEndTheJob::GMemoryFailuresEndTheJob()
    : before_(SetReserveExhaustedAction(GReserveExhausted::kThrowBadAlloc)) {
  if (std::get_new_handler() == nullptr) {
    std::set_new_handler(&WinMarkingNewHandler);
    handlerSet_ = true;
  }
}

GMemoryFailuresEndTheJob::~GMemoryFailuresEndTheJob() {
  if (handlerSet_ && std::get_new_handler() == &WinMarkingNewHandler) std::set_new_handler(nullptr);
  SetReserveExhaustedAction(before_);
}

GPrintJob::GPrintJob(const GPrintOptions& options, std::string modelFile, Progress progress)
    : options_(options), modelFile_(std::move(modelFile)), progress_(std::move(progress)) {
  KeepFreedMemoryForTheNextPage();
}

int GPrintJob::Run(const GScriptDocument& document, std::string* error) {
  GDocumentPages pages(document);
  return Run(pages, error);
}

int GPrintJob::Run(GPageSource& pages, std::string* error) {
  pagesSent_ = 0;
  stage_ = Stage::kStarting;
  aborted_ = false;
  bytesWritten_ = 0;
  engineCalls_ = 0;
  // What ran out before the job is its caller's to tell; from here on, one
  // allocation refused anywhere ends this job.
  refusalsAtStart_ = WinOutOfMemoryCount();
  WinOutputTarget target;
  if (!ResolveOutput(options_.output, &target, error)) return kExitInput;
  if (const int signal = WinTerminationSignal()) {
    *error = SignalFailure(signal, 0);
    return kExitPrinting;
  }
  // A character device is written through: nothing to rename, nothing to
  // remove. Anything else is written beside the output and renamed into
  // place once the job is complete.
  const bool writeThrough = target.kind == WinOutputKind::kCharacterDevice;
  const std::filesystem::path output(target.path);
  std::error_code code;
  if (!writeThrough && !output.parent_path().empty())
    std::filesystem::create_directories(output.parent_path(), code);
  const std::string temporary = writeThrough ? target.path : PartialFileBeside(output);

  const GMemoryFailuresEndTheJob memoryFailures;
  GJobSession session;
  // The temporary file goes whatever happens, unless it became the output.
  struct GRemoveTemporary {
    const std::string& path;
    bool keep = false;
    ~GRemoveTemporary() {
      std::error_code ignored;
      if (!keep) std::filesystem::remove(path, ignored);
    }
  } removeTemporary{temporary, writeThrough};

  int result = kExitSuccess;
  try {
    result = PrintThroughDriver(session, pages, temporary, error);
  } catch (const std::bad_alloc&) {
    // The host's own memory ran out (a page's objects, an engine path): the
    // job ends as a failure that says so, the driver closed as for any other.
    *error = "out of memory while printing page " + std::to_string(pagesSent_ + 1);
    result = kExitPrinting;
  } catch (const std::exception& problem) {
    // Any other failure that ends a page (its source's own) is told by its
    // own words, and the job is closed the same way.
    *error = "page " + std::to_string(pagesSent_ + 1) +
             " could not be printed: " + Escaped(problem.what());
    result = kExitPrinting;
  }
  session.Close();
  // A signal that stopped the job (a wait for a port that takes no more,
  // a read of settings, a page's start) is what the job ended by.
  if (const int signal = WinTerminationSignal(); result != kExitSuccess && signal != 0) {
    *error = SignalFailure(signal, pagesSent_, writeThrough ? target.path : std::string(),
                           session.bytesOut);
    return kExitPrinting;
  }
  // The driver reports a write the output refused as a cancelled job; the
  // cause is the output's.
  if (result != kExitSuccess && session.outputFailure != 0) {
    const std::string reason = EngineErrorReason(session.outputFailure);
    *error = (reason.empty() ? "write error" : reason) + " on '" + Escaped(target.path) + "' (" +
             *error + ")";
  }
  // An allocation refused anywhere in the job (answered as "none", as "not
  // a font" or not at all by its caller) ends it so, whatever the failing
  // call reported, before the job file is put in place.
  if (RanOutOfMemory()) {
    *error = OutOfMemoryFailure();
    result = kExitPrinting;
  }
  if (result != kExitSuccess) return result;
  if (writeThrough) {
    bytesWritten_ = session.bytesOut;
    return kExitSuccess;
  }
  if (!KeepJobFile(temporary, target.path, error)) return kExitPrinting;
  removeTemporary.keep = true;
  return kExitSuccess;
}

int GPrintJob::PrintThroughDriver(GJobSession& session, GPageSource& pages,
                                  const std::string& temporary, std::string* error) {
  const std::u16string model = RWUtf8ToUtf16(options_.model);
  session.printerName =
      options_.printer.empty() ? u"zrprint " + model : RWUtf8ToUtf16(options_.printer);
  if (!options_.watermark.empty()) {
    watermarkFont_ = options_.watermarkFont.empty() ? FindSampleFont() : options_.watermarkFont;
    if (watermarkFont_.empty()) {
      *error = "no TrueType font for the watermark on this machine (give --watermark-font)";
      return kExitInput;
    }
    watermarkFace_ = WinFontFamilyName(watermarkFont_);
    if (watermarkFace_.empty()) {
      *error = "font file '" + Escaped(watermarkFont_) + "' has no family name for the watermark";
      return kExitInput;
    }
  }
  int result = SetUpSpooler(session, model, temporary, error);
  if (result == kExitSuccess) result = SetUpEngineDevice(session, error);
  if (result == kExitSuccess) result = EnableDriverDevice(session, error);
  if (result == kExitSuccess) result = StartDocument(session, pages.Title(), error);
  if (result == kExitSuccess) result = PrintPages(session, pages, error);
  if (result == kExitSuccess) result = EndDocument(session, error);
  return result;
}

int GPrintJob::SetUpSpooler(GJobSession& session, const std::u16string& model,
                            const std::string& temporary, std::string* error) {
  if (!options_.printer.empty()) {
    // An installed printer: its settings are the user's, left as they are.
    if (!OpenPrinterW(session.printerName.c_str(), &session.printer, nullptr)) {
      session.printer = nullptr;
      *error = "the spooler cannot open the printer '" + Escaped(options_.printer) + "'";
      return kExitPrinting;
    }
  } else {
    session.printer = SetUpPrinter(session.printerName, model, error);
    if (session.printer == nullptr) return kExitPrinting;
    session.ownPrinter = true;
  }
  if (!DdiSetJobOutput(session.printer, temporary.c_str())) {
    *error = "the job file '" + Escaped(options_.output) + "' cannot be written";
    return kExitPrinting;
  }
  session.outputOpen = true;
  if (!printerDevMode_.empty()) {
    session.devMode = printerDevMode_;
    return kExitSuccess;
  }

  // The printer's default DEVMODE, as the driver's user interface leaves
  // it: the model's defaults with the options merged; the job gets the same.
  session.devMode = BuildDriverDevMode(options_, session.printer, session.printerName, kPortName,
                                       modelFile_, watermarkFace_, error);
  if (session.devMode.empty()) return kExitInput;
  if (!options_.printer.empty()) return kExitSuccess;
  PRINTER_INFO_2W stored{};
  stored.pDevMode = reinterpret_cast<DEVMODEW*>(session.devMode.data());
  if (!SetPrinterW(session.printer, 2, reinterpret_cast<BYTE*>(&stored), 0)) {
    *error = "the spooler refused the printer's default DEVMODE" + StoreFailureSuffix();
    return kExitPrinting;
  }
  return kExitSuccess;
}

int GPrintJob::SetUpEngineDevice(GJobSession& session, std::string* error) {
  std::u16string modelPath;
  if (!PlaceModelFile(modelFile_, options_.model, &modelPath, error)) return kExitPrinting;
  MakeSpoolDirectory();
  session.hdev = DdiCreateDevice();
  if (session.hdev == nullptr) {
    *error = "the engine could not make a device";
    return kExitPrinting;
  }
  DdiSetPrinterDataFileName(session.hdev, modelPath.c_str());
  DdiSetDriverName(session.hdev, kDriverLibraryName);
  return kExitSuccess;
}

int GPrintJob::EnableDriverDevice(GJobSession& session, std::string* error) {
  GLoadedDriver* driver = driver_ != nullptr ? driver_ : &session.ownDriver;
  if (!driver->Load(error)) return kExitPrinting;
  session.ddi = driver->Functions();
  GDdiFunctions& ddi = session.ddi;

  // The engine calls the driver through the device's own function table:
  // it realizes brushes on demand, and its drawing (text among it) paints
  // the device surface through DrvBitBlt.
  if (!DdiSetDeviceFunctions(session.hdev, driver->Table().data(),
                             static_cast<ULONG>(driver->Table().size()))) {
    *error = "the engine could not keep the driver's function table";
    return kExitPrinting;
  }
  session.realizesBrushes = ddi.realizeBrush != nullptr;

  // The user interface stamps the DEVMODE the driver gets with what only
  // the application's side knows.
  void* devMode = session.devMode.data();
  // The user interface finds the printer's model where the host found it.
  WinSetEnvironmentDefault("ZR_MODEL_DIR",
                           std::filesystem::path(modelFile_).parent_path().string());
  const bool withUi =
      session.ui.Load() && session.ui.CreateDcPre(session.printer, session.printerName,
                                                  session.devMode.data(), &devMode);
  if (!withUi && !options_.watermark.empty()) {
    *error = "the watermark needs the driver's user interface '" +
             RWUtf16ToUtf8(kDriverUiLibraryName) + "' in '" + WinDriverDirectory() +
             "' to take the printer";
    return kExitPrinting;
  }
  std::u16string logicalAddress = kPortName;
  std::u16string deviceName = session.printerName;
  HSURF patterns[kPatternCount] = {};
  GDIINFO& gdiInfo = session.gdiInfo;
  EngSetLastError(0);
  session.pdev = ddi.enablePdev(static_cast<DEVMODEW*>(devMode), logicalAddress.data(),
                                kPatternCount, patterns, sizeof(gdiInfo),
                                reinterpret_cast<ULONG*>(&gdiInfo), sizeof(session.devInfo),
                                &session.devInfo, session.hdev, deviceName.data(), session.printer);
  session.ui.CreateDcPost();
  if (session.pdev == nullptr) {
    // The driver reads the printer's model file (an installed printer's copy
    // under the settings root) here: the file is named, since a file the
    // driver cannot read is what it most often refuses.
    *error = DriverCallFailure(
        "the driver refused the printer with the model file '" + Escaped(modelFile_) + "'",
        "enabling the printer with the model file '" + Escaped(modelFile_) + "'",
        "DrvEnablePDEV failed");
    return kExitPrinting;
  }
  session.palette = session.devInfo.hpalDefault;
  DdiSetDevicePdev(session.hdev, session.pdev);
  // The engine styles the cosmetic lines it draws for the driver (the
  // raster graphics modes) by the driver's style step.
  DdiSetDeviceStyleStep(session.hdev, gdiInfo.xStyleStep, gdiInfo.yStyleStep, gdiInfo.denStyleStep);
  // An installed printer's DEVMODE chooses the resolution itself; one the
  // model does not print at is told, and the job prints at the driver's.
  if (!options_.printer.empty())
    WarnOfResolutionNotPrinted(session.devMode, gdiInfo.ulLogPixelsX, gdiInfo.ulLogPixelsY);
  if (options_.printer.empty() &&
      (gdiInfo.ulLogPixelsX != static_cast<ULONG>(options_.resolution) ||
       gdiInfo.ulLogPixelsY != static_cast<ULONG>(options_.resolution))) {
    *error = "printer model '" + options_.model + "' does not print at " +
             std::to_string(options_.resolution) + " dpi (the driver chose " +
             std::to_string(gdiInfo.ulLogPixelsX) + " x " + std::to_string(gdiInfo.ulLogPixelsY) +
             ")";
    return kExitInput;
  }
  ddi.completePdev(session.pdev, session.hdev);
  pageWidth_ = static_cast<int32_t>(gdiInfo.ulHorzRes);
  pageHeight_ = static_cast<int32_t>(gdiInfo.ulVertRes);
  session.sink = std::make_unique<GHostGdiSink>(
      static_cast<int32_t>(gdiInfo.ulHorzRes), static_cast<int32_t>(gdiInfo.ulVertRes),
      static_cast<int32_t>(gdiInfo.ulLogPixelsX), static_cast<int32_t>(gdiInfo.ulLogPixelsY));
  if (!watermarkFace_.empty()) session.sink->AddFace(RWUtf8ToUtf16(watermarkFace_), watermarkFont_);
  session.dc = WinCreateDeviceContext(session.sink.get());
  session.ui.SetDeviceContext(session.dc);

  EngSetLastError(0);
  session.surface = ddi.enableSurface(session.pdev);
  if (session.surface == nullptr) {
    *error = DriverCallFailure("the driver made no drawing surface", "making the drawing surface",
                               "DrvEnableSurface failed");
    return kExitPrinting;
  }
  session.surfaceObject = EngLockSurface(session.surface);
  if (session.surfaceObject == nullptr) {
    *error = "the engine cannot lock the driver's surface";
    return kExitPrinting;
  }
  session.hooks = DdiGetSurfaceHooks(session.surface);
  session.banding = DdiIsBandingSurface(session.surface) != 0;
  if (session.banding && (ddi.startBanding == nullptr || ddi.nextBand == nullptr)) {
    *error = "the driver asked for banding but has no DrvStartBanding or DrvNextBand";
    return kExitPrinting;
  }
  return kExitSuccess;
}

void GPrintJob::WarnOfResolutionNotPrinted(const std::vector<uint8_t>& record, uint32_t xDpi,
                                           uint32_t yDpi) {
  namespace L = DevModeLayout;
  if (record.size() < L::kPublicSize) return;
  const uint8_t* bytes = record.data();
  const uint32_t fields = L::ReadU32(bytes, L::kFields);
  if ((fields & L::kPrintQualityBit) == 0) return;
  const int16_t x = L::ReadI16(bytes, L::kPrintQuality);
  const int16_t yField =
      (fields & L::kYResolutionBit) != 0 ? L::ReadI16(bytes, L::kYResolution) : 0;
  const int16_t y = yField > 0 ? yField : x;
  // Draft, low, medium and high quality (-1 to -4) leave the resolution to
  // the driver.
  constexpr int16_t kHighestQuality = -4;
  std::string asked;
  if (x > 0) {
    if (static_cast<uint32_t>(x) == xDpi && static_cast<uint32_t>(y) == yDpi) return;
    asked = std::to_string(x) + (x == y ? "" : " x " + std::to_string(y)) +
            " dpi, which printer model '" + options_.model + "' does not print";
  } else if (x < kHighestQuality || x == 0) {
    asked = "print quality " + std::to_string(x) + ", which is none of draft (-1), low (-2), " +
            "medium (-3) or high (-4)";
  } else {
    return;
  }
  const std::string source = options_.devModeFile.empty()
                                 ? "the stored DEVMODE of printer '" + options_.printer + "'"
                                 : "the DEVMODE '" + options_.devModeFile + "'";
  warnings_.push_back(source + " asks for " + asked + ": printing at " + std::to_string(xDpi) +
                      " x " + std::to_string(yDpi) + " dpi");
}

int GPrintJob::StartDocument(GJobSession& session, const std::string& documentTitle,
                             std::string* error) {
  std::u16string title = RWUtf8ToUtf16(documentTitle);
  session.ui.StartDoc(title);
  EngSetLastError(0);
  if (!session.ddi.startDoc(session.surfaceObject, title.empty() ? nullptr : title.data(),
                            kJobId)) {
    *error = DriverCallFailure("the driver refused to start the document", "starting the document",
                               "DrvStartDoc");
    return kExitPrinting;
  }
  session.inDocument = true;
  session.ui.StartDocPost();
  return kExitSuccess;
}

int GPrintJob::PrintPages(GJobSession& session, GPageSource& pages, std::string* error) {
  GEnginePlayer player(session.ddi, session.surfaceObject, session.hooks,
                       static_cast<int32_t>(session.gdiInfo.ulLogPixelsX),
                       static_cast<int32_t>(session.gdiInfo.ulLogPixelsY));
  if (session.devInfo.hpalDefault != nullptr) {
    const ULONG paletteMode = DdiGetPaletteMode(session.devInfo.hpalDefault);
    if (paletteMode != 0) player.SetPaletteMode(paletteMode);
    player.SetPaletteSize(DdiGetPaletteSize(session.devInfo.hpalDefault));
  }
  session.fonts = std::make_unique<GJobFonts>(static_cast<int32_t>(session.gdiInfo.ulLogPixelsX),
                                              static_cast<int32_t>(session.gdiInfo.ulLogPixelsY));
  player.SetFonts(session.fonts.get());
  const size_t pageCount = pages.PageCount();
  stage_ = Stage::kPages;
  // What the engine needs memory for where a refusal cannot be answered
  // (thread-local scratch, FreeType's reserve) is had before the first page.
  if (!DdiPrepareForJob()) {
    *error = OutOfMemoryFailure();
    return kExitPrinting;
  }
  int result = kExitSuccess;
  std::string readError;
  // Each page is played as soon as it is read; the source lets go of it
  // once it has been sent.
  const bool read = pages.ReadPages(
      [&](size_t index, const GScriptPage& page) {
        result = PrintPage(session, player, page, index, pageCount, error);
        return result == kExitSuccess && !aborted_;
      },
      &readError);
  if (result != kExitSuccess) return result;
  if (!read) {
    *error = readError;
    return IsOutOfMemoryReading(readError) ? kExitPrinting : kExitInput;
  }
  return kExitSuccess;
}

int GPrintJob::PrintPage(GJobSession& session, GEnginePlayer& player, const GScriptPage& scriptPage,
                         size_t index, size_t pageCount, std::string* error) {
  if (const int signal = WinTerminationSignal()) {
    *error = SignalFailure(signal, pagesSent_);
    return kExitPrinting;
  }
  const std::string page = "page " + std::to_string(index + 1);
  if (progress_) progress_(page + " of " + std::to_string(pageCount));
  session.ui.StartPage();
  EngSetLastError(0);
  if (!session.ddi.startPage(session.surfaceObject)) {
    *error =
        DriverCallFailure("the driver failed to start " + page, "starting " + page, "DrvStartPage");
    return kExitPrinting;
  }
  const int result = session.banding ? PrintBandedPage(session, player, scriptPage, page, error)
                                     : PrintWholePage(session, player, scriptPage, page, error);
  if (result != kExitSuccess) return result;
  // A page during which memory ran out may lack what a call answered as
  // "none": the job ends here.
  if (RanOutOfMemory()) {
    *error = OutOfMemoryFailure();
    return kExitPrinting;
  }
  ++pagesSent_;
  engineCalls_ = player.GetCounts().engineCalls;
  // Fonts the pages after this one may not need go now, unless the driver
  // may still hold this page's text (pages kept for another order or for
  // the sheets of N-up, or filters a stored DEVMODE may choose): its held
  // pages read their glyphs through the engine's fonts when they are sent.
  session.fonts->EndPage(session.ddi.destroyFont, MayHoldPages());
  if (options_.abortAfterPage != 0 && pagesSent_ == options_.abortAfterPage) aborted_ = true;
  return kExitSuccess;
}

bool GPrintJob::MayHoldPages() const {
  return !options_.printer.empty() || options_.reverseOrder || options_.manualDuplex ||
         options_.bookletMode != 0 || options_.pagesPerSheet > 1;
}

int GPrintJob::PrintBandedPage(GJobSession& session, GEnginePlayer& player,
                               const GScriptPage& scriptPage, const std::string& page,
                               std::string* error) {
  // The page ends for the user interface before its bands are played: what
  // it draws then goes into every band after the page's own operations.
  session.ui.EndPage();
  const std::vector<GHostDrawing> drawings = session.sink->TakeDrawings();
  POINTL origin{};
  if (!session.ddi.startBanding(session.surfaceObject, &origin)) {
    *error = DriverCallFailure("the driver failed to band " + page, "banding " + page,
                               "DrvStartBanding");
    return kExitPrinting;
  }
  std::string problem;
  for (int band = 0; origin.x != -1 || origin.y != -1; ++band) {
    if (band == kMaxBands) {
      *error = "the driver never ended the bands of " + page;
      return kExitPrinting;
    }
    if (!player.PlayPage(scriptPage, origin, &problem) ||
        !PlayHostDrawings(drawings, session.ddi.escape, session.surfaceObject, player, origin,
                          &problem)) {
      *error = page + ", " + problem;
      return kExitPrinting;
    }
    EngSetLastError(0);
    if (!session.ddi.nextBand(session.surfaceObject, &origin)) {
      *error = DriverCallFailure("the driver failed a band of " + page, "sending a band of " + page,
                                 "DrvNextBand");
      return kExitPrinting;
    }
  }
  return kExitSuccess;
}

int GPrintJob::PrintWholePage(GJobSession& session, GEnginePlayer& player,
                              const GScriptPage& scriptPage, const std::string& page,
                              std::string* error) {
  std::string problem;
  if (!player.PlayPage(scriptPage, POINTL{0, 0}, &problem)) {
    *error = page + ", " + problem;
    return kExitPrinting;
  }
  session.ui.EndPage();
  if (!PlayHostDrawings(session.sink->TakeDrawings(), session.ddi.escape, session.surfaceObject,
                        player, POINTL{0, 0}, &problem)) {
    *error = page + ", " + problem;
    return kExitPrinting;
  }
  EngSetLastError(0);
  if (!session.ddi.sendPage(session.surfaceObject)) {
    *error =
        DriverCallFailure("the driver failed to send " + page, "sending " + page, "DrvSendPage");
    return kExitPrinting;
  }
  return kExitSuccess;
}

int GPrintJob::EndDocument(GJobSession& session, std::string* error) {
  stage_ = Stage::kEnding;
  if (aborted_)
    session.ui.AbortDoc();
  else
    session.ui.EndDoc();
  EngSetLastError(0);
  const BOOL ended = session.ddi.endDoc(session.surfaceObject, aborted_ ? ED_ABORTDOC : 0);
  session.inDocument = false;
  if (!aborted_) session.ui.EndDocPost();
  if (!ended) {
    const std::string ending = aborted_ ? "abort" : "end";
    *error =
        DriverCallFailure("the driver failed to " + ending + " the document",
                          aborted_ ? "aborting the document" : "ending the document", "DrvEndDoc");
    return kExitPrinting;
  }
  return kExitSuccess;
}

bool GPrintJob::RanOutOfMemory() const { return WinOutOfMemoryCount() != refusalsAtStart_; }

std::string GPrintJob::OutOfMemoryFailure() const {
  switch (stage_) {
    case Stage::kStarting:
      return "out of memory while starting the job";
    case Stage::kPages:
      return "out of memory while printing page " + std::to_string(pagesSent_ + 1);
    case Stage::kEnding:
      break;
  }
  return "out of memory while ending the job";
}

bool GPrintJob::KeepJobFile(const std::string& temporary, const std::string& output,
                            std::string* error) {
  std::error_code code;
  bytesWritten_ = std::filesystem::file_size(temporary, code);
  if (code) {
    *error = "the job file '" + Escaped(temporary) + "' cannot be read back";
    return false;
  }
  if (bytesWritten_ == 0 && pagesSent_ > 0 && !aborted_) {
    *error = "the driver wrote no job output for " + std::to_string(pagesSent_) + " page(s)";
    return false;
  }
  std::filesystem::rename(temporary, output, code);
  if (code) {
    *error = "the job file cannot be moved to '" + Escaped(output) + "' (" + code.message() + ")";
    return false;
  }
  return true;
}

bool ResolveOutput(const std::string& output, WinOutputTarget* target, std::string* error) {
  *target = WinResolveOutput(output);
  const std::string name = "the output '" + Escaped(output) + "'";
  switch (target->kind) {
    case WinOutputKind::kNew:
    case WinOutputKind::kRegular:
    case WinOutputKind::kCharacterDevice:
      return true;
    case WinOutputKind::kDanglingLink:
      *error = name + " is a symbolic link to nothing";
      return false;
    case WinOutputKind::kOther:
      *error = name + " is " + target->what + ", not a regular file";
      return false;
  }
  return false;
}

std::string PartialFileBeside(const std::filesystem::path& output) {
  return WinPartialFileBeside(output).string();
}

int SweepAbandonedPartials(const std::string& output) {
  return WinSweepAbandonedPartials(std::filesystem::path(output).parent_path());
}
