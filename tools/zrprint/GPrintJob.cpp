#include "zrprint/GPrintJob.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "ddi/DdiBrush.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSandbox.h"
#include "ddi/DdiSurface.h"
#include "driver/DevModeLayout.h"
#include "rw/RWWString.h"
#include "win32/WinLastError.h"
#include "win32/WinLoader.h"
#include "win32/WinSpooler.h"
#include "zrprint/GDdiEntryPoints.h"
#include "zrprint/GEnginePlayer.h"
#include "zrprint/GHostDevMode.h"

namespace {

constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT4;
constexpr char16_t kPortName[] = u"FILE:";
constexpr DWORD kJobId = 1;
constexpr ULONG kPatternCount = 6;
// A banded page ends when the driver answers the origin (-1, -1); a page
// with more bands than this is taken as a driver that never ends it.
constexpr int kMaxBands = 100000;
constexpr DWORD kErrorPrinterAlreadyExists = 1802;

// ", engine error N" after a failed driver call, or nothing when the driver
// set no engine error.
std::string EngineError() {
  const ULONG code = EngGetLastError();
  return code == 0 ? std::string() : ", engine error " + std::to_string(code);
}

std::string TemporaryName(const std::filesystem::path& output) {
  std::random_device random;
  char suffix[17] = {};
  const uint64_t value = (static_cast<uint64_t>(random()) << 32) | random();
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) suffix[i] = kHex[(value >> (4 * i)) & 0xF];
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the
  // chained operator+ of a literal and a temporary string.
  std::string name = ".";
  name += output.filename().string();
  name += '.';
  name += suffix;
  name += ".partial";
  return (output.parent_path() / name).string();
}

// Everything the job set up, undone in reverse order by Close; each step
// records what it made so a failure anywhere leaves nothing behind.
class GJobSession {
 public:
  ~GJobSession() { Close(); }

  HANDLE printer = nullptr;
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
  bool realizeHookSet = false;

  void Close() {
    if (realizeHookSet) {
      DdiSetRealizeBrushHook(nullptr);
      DdiReleaseForeignRealizations();
    }
    realizeHookSet = false;
    if (inDocument && ddi.endDoc != nullptr) ddi.endDoc(surfaceObject, ED_ABORTDOC);
    inDocument = false;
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
    if (outputOpen) DdiCloseJobOutput(printer);
    outputOpen = false;
    if (printer != nullptr) ClosePrinter(printer);
    printer = nullptr;
  }
};

// Installs the job's printer in the spooler (or updates the one a previous
// run left in a kept settings root) and opens it.
HANDLE SetUpPrinter(const std::u16string& printerName, const std::u16string& model,
                    std::string* error) {
  std::u16string name = printerName;
  std::u16string driver = model;
  std::u16string port = kPortName;
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (printer != nullptr) return printer;
  if (GetLastError() != kErrorPrinterAlreadyExists ||
      !OpenPrinterW(name.c_str(), &printer, nullptr)) {
    *error = "the spooler refused the printer '" + RWUtf16ToUtf8(name) + "' (error " +
             std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  if (!SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&info), 0)) {
    *error = "the spooler refused to update the printer '" + RWUtf16ToUtf8(name) + "'";
    ClosePrinter(printer);
    return nullptr;
  }
  return printer;
}

// Copies the model file into the engine's file space; the NT path the driver
// opens it by.
bool PlaceModelFile(const std::string& modelFile, const std::string& model, std::u16string* ntPath,
                    std::string* error) {
  const std::string root = DdiEngineRoot();
  if (root.empty()) {
    *error = "the engine's file space cannot be made";
    return false;
  }
  const std::filesystem::path folder = std::filesystem::path(root) / "c" / "zrprint";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  std::filesystem::copy_file(modelFile, folder / (model + ".zrm"),
                             std::filesystem::copy_options::overwrite_existing, code);
  if (code) {
    *error = "the model file '" + modelFile + "' cannot be copied into the engine's file space (" +
             code.message() + ")";
    return false;
  }
  *ntPath = u"C:\\zrprint\\" + RWUtf8ToUtf16(model) + u".zrm";
  return true;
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
                  L::kYResolutionBit);
  L::WriteI16(bytes, L::kOrientation,
              options.orientation == GPrintOrientation::kLandscape ? L::kLandscape : L::kPortrait);
  L::WriteI16(bytes, L::kPaperSize, options.paperCode);
  L::WriteI16(bytes, L::kScale, 100);
  L::WriteI16(bytes, L::kCopies, options.copies);
  L::WriteI16(bytes, L::kPrintQuality, options.resolution);
  L::WriteI16(bytes, L::kYResolution, options.resolution);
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
    *error = "the driver refused to start (DrvEnableDriver" + EngineError() + ")";
    return false;
  }
  enabled_ = true;
  if (enableData.pdrvfn == nullptr) {
    *error = "the driver's DrvEnableDriver handed back no function table";
    return false;
  }
  GDdiFunctions& ddi = ddi_;
  ddi.FromTable(enableData.pdrvfn, enableData.c);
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
}

GPrintJob::GPrintJob(const GPrintOptions& options, std::string modelFile, Progress progress)
    : options_(options), modelFile_(std::move(modelFile)), progress_(std::move(progress)) {}

int GPrintJob::Run(const GScriptDocument& document, std::string* error) {
  pagesSent_ = 0;
  aborted_ = false;
  bytesWritten_ = 0;
  engineCalls_ = 0;
  const std::filesystem::path output(options_.output);
  std::error_code code;
  if (!output.parent_path().empty())
    std::filesystem::create_directories(output.parent_path(), code);
  const std::string temporary = TemporaryName(output);

  GJobSession session;
  // The temporary file goes whatever happens, unless it became the output.
  struct GRemoveTemporary {
    const std::string& path;
    bool keep = false;
    ~GRemoveTemporary() {
      std::error_code ignored;
      if (!keep) std::filesystem::remove(path, ignored);
    }
  } removeTemporary{temporary};

  const int result = [&]() -> int {
    const std::u16string model = RWUtf8ToUtf16(options_.model);
    const std::u16string printerName = u"zrprint " + model;
    session.printer = SetUpPrinter(printerName, model, error);
    if (session.printer == nullptr) return kExitPrinting;
    if (!DdiSetJobOutput(session.printer, temporary.c_str())) {
      *error = "the job file '" + options_.output + "' cannot be written";
      return kExitPrinting;
    }
    session.outputOpen = true;

    // The printer's default DEVMODE, as the driver's user interface leaves
    // it: the model's defaults with the options merged; the job gets the same.
    std::vector<uint8_t> devMode =
        BuildDriverDevMode(options_, session.printer, printerName, kPortName, modelFile_, error);
    if (devMode.empty()) return kExitInput;
    PRINTER_INFO_2W stored{};
    stored.pDevMode = reinterpret_cast<DEVMODEW*>(devMode.data());
    if (!SetPrinterW(session.printer, 2, reinterpret_cast<BYTE*>(&stored), 0)) {
      *error = "the spooler refused the printer's default DEVMODE";
      return kExitPrinting;
    }

    std::u16string modelPath;
    if (!PlaceModelFile(modelFile_, options_.model, &modelPath, error)) return kExitPrinting;
    session.hdev = DdiCreateDevice();
    if (session.hdev == nullptr) {
      *error = "the engine could not make a device";
      return kExitPrinting;
    }
    DdiSetPrinterDataFileName(session.hdev, modelPath.c_str());
    DdiSetDriverName(session.hdev, kDriverLibraryName);

    GLoadedDriver* driver = driver_ != nullptr ? driver_ : &session.ownDriver;
    if (!driver->Load(error)) return kExitPrinting;
    session.ddi = driver->Functions();
    GDdiFunctions& ddi = session.ddi;

    // The engine realizes brushes on demand by calling the driver.
    if (ddi.realizeBrush != nullptr) {
      DdiSetRealizeBrushHook(ddi.realizeBrush);
      session.realizeHookSet = true;
    }

    std::u16string logicalAddress = kPortName;
    std::u16string deviceName = printerName;
    HSURF patterns[kPatternCount] = {};
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
    EngSetLastError(0);
    session.pdev =
        ddi.enablePdev(reinterpret_cast<DEVMODEW*>(devMode.data()), logicalAddress.data(),
                       kPatternCount, patterns, sizeof(gdiInfo), reinterpret_cast<ULONG*>(&gdiInfo),
                       sizeof(devInfo), &devInfo, session.hdev, deviceName.data(), session.printer);
    if (session.pdev == nullptr) {
      *error = "the driver refused the printer (DrvEnablePDEV failed" + EngineError() + ")";
      return kExitPrinting;
    }
    session.palette = devInfo.hpalDefault;
    DdiSetDevicePdev(session.hdev, session.pdev);
    if (gdiInfo.ulLogPixelsX != static_cast<ULONG>(options_.resolution) ||
        gdiInfo.ulLogPixelsY != static_cast<ULONG>(options_.resolution)) {
      *error = "printer model '" + options_.model + "' does not print at " +
               std::to_string(options_.resolution) + " dpi (the driver chose " +
               std::to_string(gdiInfo.ulLogPixelsX) + " x " + std::to_string(gdiInfo.ulLogPixelsY) +
               ")";
      return kExitInput;
    }
    ddi.completePdev(session.pdev, session.hdev);

    EngSetLastError(0);
    session.surface = ddi.enableSurface(session.pdev);
    if (session.surface == nullptr) {
      *error = "the driver made no drawing surface (DrvEnableSurface failed" + EngineError() + ")";
      return kExitPrinting;
    }
    session.surfaceObject = EngLockSurface(session.surface);
    if (session.surfaceObject == nullptr) {
      *error = "the engine cannot lock the driver's surface";
      return kExitPrinting;
    }
    const FLONG hooks = DdiGetSurfaceHooks(session.surface);
    const bool banding = DdiIsBandingSurface(session.surface) != 0;
    if (banding && (ddi.startBanding == nullptr || ddi.nextBand == nullptr)) {
      *error = "the driver asked for banding but has no DrvStartBanding or DrvNextBand";
      return kExitPrinting;
    }

    std::u16string title = RWUtf8ToUtf16(document.title);
    EngSetLastError(0);
    if (!ddi.startDoc(session.surfaceObject, title.empty() ? nullptr : title.data(), kJobId)) {
      *error = "the driver refused to start the document (DrvStartDoc" + EngineError() + ")";
      return kExitPrinting;
    }
    session.inDocument = true;

    GEnginePlayer player(ddi, session.surfaceObject, hooks,
                         static_cast<int32_t>(gdiInfo.ulLogPixelsX),
                         static_cast<int32_t>(gdiInfo.ulLogPixelsY));
    if (devInfo.hpalDefault != nullptr) {
      const ULONG paletteMode = DdiGetPaletteMode(devInfo.hpalDefault);
      if (paletteMode != 0) player.SetPaletteMode(paletteMode);
    }
    const size_t pageCount = document.pages.size();
    for (size_t p = 0; p < pageCount; ++p) {
      const std::string page = "page " + std::to_string(p + 1);
      if (progress_) progress_(page + " of " + std::to_string(pageCount));
      EngSetLastError(0);
      if (!ddi.startPage(session.surfaceObject)) {
        *error = "the driver failed to start " + page + " (DrvStartPage" + EngineError() + ")";
        return kExitPrinting;
      }
      std::string problem;
      if (banding) {
        POINTL origin{};
        if (!ddi.startBanding(session.surfaceObject, &origin)) {
          *error = "the driver failed to band " + page + " (DrvStartBanding" + EngineError() + ")";
          return kExitPrinting;
        }
        for (int band = 0; origin.x != -1 || origin.y != -1; ++band) {
          if (band == kMaxBands) {
            *error = "the driver never ended the bands of " + page;
            return kExitPrinting;
          }
          if (!player.PlayPage(document.pages[p], origin, &problem)) {
            *error = page + ", " + problem;
            return kExitPrinting;
          }
          EngSetLastError(0);
          if (!ddi.nextBand(session.surfaceObject, &origin)) {
            *error = "the driver failed a band of " + page + " (DrvNextBand" + EngineError() + ")";
            return kExitPrinting;
          }
        }
      } else {
        if (!player.PlayPage(document.pages[p], POINTL{0, 0}, &problem)) {
          *error = page + ", " + problem;
          return kExitPrinting;
        }
        EngSetLastError(0);
        if (!ddi.sendPage(session.surfaceObject)) {
          *error = "the driver failed to send " + page + " (DrvSendPage" + EngineError() + ")";
          return kExitPrinting;
        }
      }
      ++pagesSent_;
      engineCalls_ = player.GetCounts().engineCalls;
      if (options_.abortAfterPage != 0 && pagesSent_ == options_.abortAfterPage) {
        aborted_ = true;
        break;
      }
    }

    EngSetLastError(0);
    const BOOL ended = ddi.endDoc(session.surfaceObject, aborted_ ? ED_ABORTDOC : 0);
    session.inDocument = false;
    if (!ended) {
      *error = std::string("the driver failed to ") + (aborted_ ? "abort" : "end") +
               " the document (DrvEndDoc" + EngineError() + ")";
      return kExitPrinting;
    }
    return kExitSuccess;
  }();

  session.Close();
  if (result != kExitSuccess) return result;

  bytesWritten_ = std::filesystem::file_size(temporary, code);
  if (code) {
    *error = "the job file '" + temporary + "' cannot be read back";
    return kExitPrinting;
  }
  if (bytesWritten_ == 0 && pagesSent_ > 0 && !aborted_) {
    *error = "the driver wrote no job output for " + std::to_string(pagesSent_) + " page(s)";
    return kExitPrinting;
  }
  std::filesystem::rename(temporary, output, code);
  if (code) {
    *error = "the job file cannot be moved to '" + options_.output + "' (" + code.message() + ")";
    return kExitPrinting;
  }
  removeTemporary.keep = true;
  return kExitSuccess;
}
