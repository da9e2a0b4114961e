#include "zrprint/GInstalledPrinter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "driver/GPrinterInfo.h"
#include "rw/RWWString.h"
#include "win32/WinErrors.h"
#include "win32/WinFiles.h"
#include "win32/WinHostProcess.h"
#include "win32/WinLastError.h"
#include "win32/WinLoader.h"
#include "win32/WinRegistry.h"
#include "win32/WinSettingsRoot.h"
#include "win32/WinSpooler.h"
#include "zrprint/GDriverFailure.h"
#include "zrprint/GDriverUi.h"
#include "zrprint/GHostDevMode.h"
#include "zrprint/GMessageText.h"
#include "zrprint/GModelCatalog.h"
#include "zrprint/GPrintJob.h"

namespace {

constexpr char16_t kPortName[] = u"FILE:";
constexpr DWORD kErrorPrinterAlreadyExists = 1802;
constexpr int kPrinterEventInitialize = 3;
// A DEVMODE file is one record; anything much larger is not one.
constexpr uintmax_t kDevModeFileLimit = 64 * 1024;

using PrinterEventFunction = BOOL (*)(LPWSTR printerName, int event, DWORD flags, intptr_t lParam);

// The model's built file and its name: a path names a file, anything else a
// model of the catalog.
bool ResolveModel(const std::string& model, std::string* file, std::string* name,
                  std::string* error) {
  const std::filesystem::path path(model);
  if (model.find('/') != std::string::npos || path.extension() == ".zrm") {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
      *error = "printer model file '" + Escaped(model) + "' is not a readable file";
      return false;
    }
    *file = model;
    *name = path.stem().string();
    return !name->empty();
  }
  *name = model;
  return GModelCatalog().Find(model, file, error);
}

// The printer's driver (= model) name; empty when the spooler gives none.
std::u16string DriverNameOf(HANDLE printer) {
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> answer = ReadPrinterInfo2(printer, &size);
  if (answer == nullptr) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(answer.get());
  return info->pDriverName != nullptr ? std::u16string(info->pDriverName) : std::u16string();
}

bool SendInitialize(const std::u16string& printerName, std::string* error) {
  HMODULE ui = LoadLibraryW(kDriverUiLibraryName);
  if (ui == nullptr) {
    *error = "the driver's user interface '" + RWUtf16ToUtf8(kDriverUiLibraryName) +
             "' cannot be loaded from '" + WinDriverDirectory() + "'";
    return false;
  }
  auto event = reinterpret_cast<PrinterEventFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(ui, "DrvPrinterEvent")));
  std::u16string name = printerName;
  const bool done = event != nullptr && event(name.data(), kPrinterEventInitialize, 0, 0) != FALSE;
  // The event leaves why the printer's settings were not stored as the last
  // error: a printer whose settings were not stored (the disk is full, their
  // lock cannot be taken) is not installed.
  const DWORD notStored = done ? GetLastError() : 0;
  const std::string cause = StoreFailureSuffix(notStored);
  FreeLibrary(ui);
  if (notStored != 0) {
    *error = "the settings of the printer '" + Escaped(RWUtf16ToUtf8(printerName)) +
             "' cannot be stored under the settings root" +
             (cause.empty() ? " (error " + std::to_string(notStored) + ")" : cause);
    return false;
  }
  if (!done)
    *error = "the driver's user interface refused to initialize the printer '" +
             Escaped(RWUtf16ToUtf8(printerName)) + "'";
  return done;
}

// What PlaceModelFile did, so that a refused install can undo it.
struct GPlacedModel {
  bool created = false;  // no file was at the target before
  std::string previous;  // a hidden link to the file it replaced, if any
};

// Puts a copy of the model file `source` at `name` in the models folder
// `folder` (as its check accepted it: every step is relative to its
// descriptor, so a link put in the folder's place meanwhile is never
// written through), which other processes sharing the settings root may be
// reading: the copy is written under a temporary name of its own (made only
// where nothing is) and flushed to the disk, then renamed into place and the
// folder flushed, so a reader sees the old file or the new one whole, never
// a part, a power cut included; a target that already holds the same bytes
// is left alone. A file it replaces stays reachable through a hidden link in
// `placed->previous` until the install is kept or undone. On failure nothing
// new stays (no partial file).
bool PlaceModelFile(const std::filesystem::path& source, const WinSettingsDirectory& folder,
                    const std::string& name, GPlacedModel* placed, std::error_code* code) {
  const int at = folder.Descriptor();
  WinSweepAbandonedPartialsAt(at);
  // Copied by hand, so that a lack of room is told as such (the library's
  // copy reports a short copy as an input/output error).
  std::string bytes;
  {
    std::ifstream in(source, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      *code = std::make_error_code(std::errc::io_error);
      return false;
    }
  }
  // The copy in place is read as a settings file: a FIFO, a link or a
  // sparse giant there is neither waited on nor read, only replaced.
  std::vector<uint8_t> present;
  std::string ignored;
  bool missing = false;
  if (WinReadSettingsFile(folder, name, kWinModelFileLimit, &present, &ignored, &missing) &&
      !missing && present.size() == bytes.size() &&
      std::equal(present.begin(), present.end(), bytes.begin(),
                 [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
    return true;
  const std::string temporary = WinPartialFileBeside(name).string();
  placed->created = !WinEntryExistsAt(at, name);
  if (!placed->created) {
    placed->previous = WinPartialFileBeside(name).string();
    if (!WinLinkAt(at, name, placed->previous)) placed->previous.clear();
  }
  int failure = 0;
  if (!WinWriteNewFileAt(at, temporary, bytes, &failure))
    *code = std::error_code(failure, std::generic_category());
  if (!*code && !WinRenameAt(at, temporary, name, &failure))
    *code = std::error_code(failure, std::generic_category());
  if (!*code && !WinFlushFolderAt(at, &failure)) {
    // In place, but its name may not survive a power cut: the old file (or
    // none) comes back.
    *code = std::error_code(failure, std::generic_category());
    if (placed->created) WinRemoveAt(at, name);
    if (!placed->previous.empty()) WinRenameAt(at, placed->previous, name, nullptr);
  }
  if (!*code) return true;
  WinRemoveAt(at, temporary);
  if (!placed->previous.empty()) WinRemoveAt(at, placed->previous);
  *placed = GPlacedModel{};
  return false;
}

// Keeps the placed model: the link to the file it replaced goes.
void KeepPlacedModel(const GPlacedModel& placed, const WinSettingsDirectory& folder) {
  if (!placed.previous.empty()) WinRemoveAt(folder.Descriptor(), placed.previous);
}

// Undoes PlaceModelFile: a new file goes, a replaced one comes back.
void UndoPlacedModel(const GPlacedModel& placed, const WinSettingsDirectory& folder,
                     const std::string& name) {
  const int at = folder.Descriptor();
  if (placed.created) WinRemoveAt(at, name);
  if (!placed.previous.empty()) WinRenameAt(at, placed.previous, name, nullptr);
}

// The settings root's printers are kept in the machine hive; a damaged one
// reads as no printer at all, so it is told apart here. The hive's file when
// it is damaged, else empty.
std::string DamagedPrinterSettings() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key) != ERROR_BADDB) {
    if (key != nullptr) RegCloseKey(key);
    return {};
  }
  return WinHiveFile(HKEY_LOCAL_MACHINE);
}

// Why the printers' hive cannot be read at all (its folder or its file
// refused, WinHiveReadFailure), as a message; empty when it can.
std::string UnreadablePrinterSettings() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key) != ERROR_CANTREAD) {
    if (key != nullptr) RegCloseKey(key);
    return {};
  }
  return "the printer settings under the root '" + Escaped(WinSettingsRoot()) +
         "' cannot be read: " + Escaped(WinHiveReadFailure(HKEY_LOCAL_MACHINE));
}

std::string DamagedSettingsMessage(const std::string& file) {
  return "the settings under the root '" + Escaped(WinSettingsRoot()) + "' are damaged: '" +
         Escaped(file) +
         "' cannot be read (installing a printer with --model starts them afresh and keeps the "
         "damaged file beside them)";
}

// Installed printers outlive the program only under a settings root the
// programs share; without one each run has a private root that goes with it.
bool HasSharedSettingsRoot(std::string* error) {
  const char* root = std::getenv("ZR_SETTINGS_ROOT");
  if (root != nullptr && root[0] != '\0') return true;
  *error =
      "installed printers are kept under the settings root: set ZR_SETTINGS_ROOT to a folder "
      "that the programs share";
  return false;
}

}  // namespace

namespace {

bool InstallPrinterSteps(const std::string& name, const std::string& model, std::string* error,
                         std::string* notice) {
  if (!HasSharedSettingsRoot(error)) return false;
  std::string file, modelName;
  if (!ResolveModel(model, &file, &modelName, error)) return false;
  // A printer whose lock and change count cannot be named is refused as
  // one whose lock file cannot be made.
  if (const std::string problem = WinPrinterFilesProblem(name); !problem.empty()) {
    *error = "the printer '" + Escaped(name) + "' cannot be installed: " + problem;
    return false;
  }
  // One program at a time changes the printer's settings, and the change is
  // counted, so that a sheet that read them before refuses to store its
  // view over the printer installed here.
  const GPrinterSettingsLock lock(name);
  if (!lock.Held()) {
    *error = "the settings of the printer '" + Escaped(name) +
             "' cannot be changed: " + Escaped(lock.Failure());
    return false;
  }
  if (std::string unreadable = UnreadablePrinterSettings(); !unreadable.empty()) {
    *error = std::move(unreadable);
    return false;
  }
  // Damaged settings are never written over: they are kept beside, under a
  // name that says so, and the printers start afresh.
  if (const std::string damaged = DamagedPrinterSettings(); !damaged.empty()) {
    const std::string kept = WinSetDamagedHiveAside(HKEY_LOCAL_MACHINE);
    if (kept.empty() && !DamagedPrinterSettings().empty()) {
      const std::string why = WinHiveLockFailure(HKEY_LOCAL_MACHINE);
      *error = DamagedSettingsMessage(damaged) + "; the damaged file cannot be set aside" +
               (why.empty() ? std::string() : ": " + Escaped(why));
      return false;
    }
    if (!kept.empty() && notice != nullptr)
      *notice = "the settings under the root '" + Escaped(WinSettingsRoot()) + "' were damaged: '" +
                Escaped(damaged) + "' is kept as '" + Escaped(kept) +
                "' and the printer is installed afresh";
  }
  std::string refused;
  const WinSettingsDirectory models = WinOpenSettingsFolder("models", true, &refused);
  const std::string target = modelName + ".zrm";
  const std::string folder = models.Path().string();
  std::error_code code;
  GPlacedModel placed;
  // A copy another user made first (in a models folder every user may
  // write) is neither read nor replaced.
  if (models.IsOpen()) refused = WinSettingsEntryProblem(models, target);
  if (!models.IsOpen() || !refused.empty() ||
      !PlaceModelFile(file, models, target, &placed, &code)) {
    *error = "the model file '" + Escaped(file) + "' cannot be copied under the settings root" +
             (!refused.empty() ? ": " + Escaped(refused)
              : !code          ? std::string()
              : code.category() == std::generic_category() && WinIsNoSpaceError(code.value())
                  ? ": the disk is full"
                  : " (" + code.message() + ")");
    return false;
  }
  setenv("ZR_MODEL_DIR", folder.c_str(), 1);

  std::u16string printerName = RWUtf8ToUtf16(name);
  std::u16string driver = RWUtf8ToUtf16(modelName);
  std::u16string port = kPortName;
  PRINTER_INFO_2W info{};
  info.pPrinterName = printerName.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  // The model an existing printer had, to point it back there if the
  // install is refused; empty when the printer is new.
  std::u16string previousDriver;
  // From here on the printer's settings may change, even when the install is
  // refused and undone: the change is counted first, so that a change that
  // cannot be counted is not made at all.
  if (!CountPrinterSettingsChange(name, error)) {
    UndoPlacedModel(placed, models, target);
    return false;
  }
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (printer == nullptr) {
    const bool exists = GetLastError() == kErrorPrinterAlreadyExists &&
                        OpenPrinterW(printerName.c_str(), &printer, nullptr);
    if (exists) previousDriver = DriverNameOf(printer);
    if (!exists || !SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&info), 0)) {
      const std::string cause = StoreFailureSuffix();
      if (printer != nullptr) ClosePrinter(printer);
      UndoPlacedModel(placed, models, target);
      *error = "the spooler refused the printer '" + Escaped(name) + "'" + cause;
      return false;
    }
  }
  if (SendInitialize(printerName, error)) {
    // A termination signal caught by now (in the pause the driver takes
    // after INITIALIZE, say) undoes the install as a refusal does; once
    // past this look the printer stays installed.
    const int signal = WinTerminationSignal();
    if (signal == 0) {
      ClosePrinter(printer);
      KeepPlacedModel(placed, models);
      return true;
    }
    *error = "the install of the printer '" + Escaped(name) + "' was stopped by " +
             WinSignalName(signal);
  }
  // A refused install leaves nothing of itself: a new printer goes, an
  // existing one gets its model back, and so does the models folder.
  if (previousDriver.empty()) {
    DeletePrinter(printer);
    *error += "; it is not installed";
  } else {
    PRINTER_INFO_2W previous{};
    previous.pDriverName = previousDriver.data();
    SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(&previous), 0);
    *error += "; it keeps its model " + Escaped(RWUtf16ToUtf8(previousDriver));
  }
  ClosePrinter(printer);
  UndoPlacedModel(placed, models, target);
  return false;
}

}  // namespace

bool InstallPrinter(const std::string& name, const std::string& model, std::string* error,
                    std::string* notice) {
  if (InstallPrinterSteps(name, model, error, notice)) return true;
  // A step a termination signal broke off says which signal, unless its
  // message does already.
  const int signal = WinTerminationSignal();
  if (signal != 0 && error->find(WinSignalName(signal)) == std::string::npos)
    *error += " (the install was stopped by " + WinSignalName(signal) + ")";
  return false;
}

bool OpenInstalledPrinter(const std::string& name, HANDLE* printer, std::string* model,
                          std::string* modelFile, std::string* error) {
  if (!HasSharedSettingsRoot(error)) return false;
  if (std::string unreadable = UnreadablePrinterSettings(); !unreadable.empty()) {
    *printer = nullptr;
    *error = std::move(unreadable);
    return false;
  }
  if (const std::string damaged = DamagedPrinterSettings(); !damaged.empty()) {
    *printer = nullptr;
    *error = DamagedSettingsMessage(damaged);
    return false;
  }
  const std::u16string printerName = RWUtf8ToUtf16(name);
  *printer = nullptr;
  if (!OpenPrinterW(printerName.c_str(), printer, nullptr)) {
    *printer = nullptr;
    *error = "no printer '" + Escaped(name) + "' is installed under the settings root '" +
             Escaped(WinSettingsRoot()) + "' (install it with --model)";
    return false;
  }
  *model = RWUtf16ToUtf8(DriverNameOf(*printer));
  if (model->empty()) {
    ClosePrinter(*printer);
    *printer = nullptr;
    *error = "no printer '" + Escaped(name) + "' is installed under the settings root '" +
             Escaped(WinSettingsRoot()) + "' (install it with --model)";
    return false;
  }
  std::string refused;
  const WinSettingsDirectory models = WinOpenSettingsFolder("models", false, &refused);
  const std::string folder = models.Path().string();
  const std::filesystem::path file = models.Entry(*model + ".zrm");
  // The copy is opened as a settings file, so that a FIFO, a link or a
  // sparse giant in its place is named here instead of read by the driver.
  if (!models.IsOpen() ||
      !WinSettingsFileOpens(models, *model + ".zrm", kWinModelFileLimit, &refused)) {
    *error = "the model '" + Escaped(*model) + "' of printer '" + Escaped(name) +
             "' is not installed under the settings root (" +
             (refused.empty() ? std::string("install the printer again with --model")
                              : Escaped(refused)) +
             ")";
    ClosePrinter(*printer);
    *printer = nullptr;
    return false;
  }
  *modelFile = file.string();
  setenv("ZR_MODEL_DIR", folder.c_str(), 1);
  return true;
}

std::vector<uint8_t> StoredDevMode(HANDLE printer) {
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> answer = ReadPrinterInfo2(printer, &size);
  if (answer == nullptr) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(answer.get());
  if (info->pDevMode == nullptr || GPrinterDevMode::IsOwnDevMode(info->pDevMode) == 0) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(info->pDevMode);
  return std::vector<uint8_t>(bytes, bytes + DevModeLayout::kTotalSize);
}

bool ReadPrinterSettingsGeneration(const std::string& name, uint64_t* generation,
                                   std::string* error) {
  std::string refused;
  if (WinReadPrinterChangeCount(name, generation, &refused)) return true;
  *error =
      "the change count of the printer '" + Escaped(name) + "' cannot be read: " + Escaped(refused);
  return false;
}

uint64_t PrinterSettingsGeneration(const std::string& name) {
  uint64_t generation = 0;
  std::string ignored;
  ReadPrinterSettingsGeneration(name, &generation, &ignored);
  return generation;
}

bool CountPrinterSettingsChange(const std::string& name, std::string* error) {
  // The settings live in the machine hive: a change whose lock cannot be
  // taken changes nothing, so it is not counted either.
  if (WinCheckHiveLock(HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) {
    *error = "the settings of the printer '" + Escaped(name) +
             "' cannot be changed: " + Escaped(WinHiveLockFailure(HKEY_LOCAL_MACHINE));
    return false;
  }
  std::string refused;
  std::string file;
  int failure = 0;
  if (WinCountPrinterChange(name, &refused, &failure, &file)) return true;
  if (file.empty()) {
    // The count, or its folder, was refused.
    *error = "the change count of the printer '" + Escaped(name) +
             "' cannot be read: " + Escaped(refused);
    return false;
  }
  *error = "the change count '" + Escaped(file) + "' of the printer '" + Escaped(name) +
           "' cannot be written" +
           (WinIsNoSpaceError(failure) ? std::string(": the disk is full")
            : failure != 0             ? " (" + WinErrorText(failure) + ")"
                                       : std::string());
  return false;
}

GPrinterSettingsLock::GPrinterSettingsLock(const std::string& name) : lock_(name) {}

bool ReadDevModeFile(const std::string& path, std::vector<uint8_t>* record, std::string* error) {
  std::error_code code;
  const bool regular = std::filesystem::is_regular_file(path, code);
  const uintmax_t size = regular ? std::filesystem::file_size(path, code) : 0;
  if (!regular || code) {
    *error = "DEVMODE file '" + Escaped(path) + "' is not a readable file";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(size, kDevModeFileLimit)));
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    *error = "DEVMODE file '" + Escaped(path) + "' cannot be read";
    return false;
  }
  if (size != DevModeLayout::kTotalSize ||
      GPrinterDevMode::IsOwnDevMode(GDevModeInput(bytes.data(), bytes.size())) == 0 ||
      DevModeLayout::ReadU16(bytes.data(), DevModeLayout::kUsedLength) >
          DevModeLayout::kDataCapacity) {
    *error = "DEVMODE file '" + Escaped(path) + "' is not this driver's DEVMODE record (" +
             std::to_string(size) + " bytes)";
    return false;
  }
  // The packed settings must restore here, as the driver restores them when
  // the job starts: a damaged record is refused before the job, not by a
  // failing DrvEnablePDEV.
  if (!DevModeSettingsRestore(bytes)) {
    *error = "DEVMODE file '" + Escaped(path) + "' holds settings that cannot be restored";
    return false;
  }
  *record = std::move(bytes);
  return true;
}

bool WriteDevModeFile(const std::string& path, const std::vector<uint8_t>& record,
                      std::string* error) {
  const std::filesystem::path target(path);
  // A name of this writer's own, made only where nothing is, and the record
  // on the disk before it takes the file's name.
  const std::filesystem::path temporary = PartialFileBeside(target);
  int failure = 0;
  if (!WinWriteNewFile(
          temporary, std::string_view(reinterpret_cast<const char*>(record.data()), record.size()),
          &failure)) {
    *error = "DEVMODE file '" + Escaped(path) + "' cannot be written" +
             (WinIsNoSpaceError(failure) ? ": the disk is full" : "");
    return false;
  }
  std::error_code code;
  std::filesystem::rename(temporary, target, code);
  if (!code && !WinFlushFolder(target.parent_path(), &failure))
    code = std::error_code(failure, std::generic_category());
  if (code) {
    *error = "DEVMODE file '" + Escaped(path) + "' cannot be written (" + code.message() + ")";
    std::filesystem::remove(temporary, code);
    return false;
  }
  return true;
}
