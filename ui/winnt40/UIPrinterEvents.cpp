#include "ui/winnt40/UIPrinterEvents.h"

#include <memory>
#include <string>

#include "device/GAttributeBase.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GMassStorageFonts.h"
#include "device/GMedia.h"
#include "device/GOSFactory.h"
#include "device/GResourceMapping.h"
#include "device/GStringAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "driver/GPrinterInfo.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GStringConversion.h"
#include "ui/GDisplayStringLoader.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIResourceStrings.h"
#include "win32/WinCopyFile.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinSpooler.h"
#include "win32/WinTime.h"

namespace {

// Printer events.
constexpr int kAddConnection = 1;
constexpr int kDeleteConnection = 2;
constexpr int kInitialize = 3;
constexpr int kDeletePrinter = 4;
constexpr int kCacheRefresh = 5;
constexpr int kCacheDelete = 6;

// The spooler gives a printer it has just installed time to settle before
// the installation goes on.
constexpr DWORD kInitializeSettleMilliseconds = 3000;

// Configuration values read at installation: the font path of the first
// font DIMM and whether mass-storage fonts are on.
constexpr int32_t kConfiguredFontPathId = 445;
constexpr int32_t kConfiguredFontSource = 6;
// In the job options: refresh the configuration from the device at
// installation.
constexpr int32_t kUpdateFromDeviceId = 306;

// The print server's driver share, after the server's name.
constexpr char16_t kServerDriverDirectory[] = u"\\print$\\w32x86\\2\\";

// The printer's own handle replaced for the length of one operation, and
// the handle the operation opened closed at its end.
class GScopedPrinter {
 public:
  GScopedPrinter(GPrinterUIDriverNT40& driver, DWORD access) : driver_(driver) {
    previous_ = driver.GetOwnPrinterHandle();
    std::u16string name = driver.GetPrinterName().str();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (OpenPrinterW(name.c_str(), &handle_, access != 0 ? &defaults : nullptr))
      driver.SetOwnPrinterHandle(handle_);
    else
      handle_ = nullptr;
  }
  ~GScopedPrinter() {
    if (handle_ != nullptr) ClosePrinter(handle_);
    driver_.SetOwnPrinterHandle(previous_);
  }
  GScopedPrinter(const GScopedPrinter&) = delete;
  GScopedPrinter& operator=(const GScopedPrinter&) = delete;
  HANDLE Handle() const { return handle_; }

 private:
  GPrinterUIDriverNT40& driver_;
  HANDLE handle_ = nullptr;
  void* previous_ = nullptr;
};

// Why a store of the printer's settings failed: the thread's last error,
// or ERROR_CANTWRITE when the failure left none.
DWORD NotStoredReason() {
  const DWORD error = GetLastError();
  return error != 0 ? error : static_cast<DWORD>(ERROR_CANTWRITE);
}

bool IsBareFileName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(u"\\/:") == std::u16string::npos;
}

// A printer was installed: its settings are made anew from the defaults and
// its forms join the spooler's. The result does not depend on the settings
// being stored; the thread's last error says whether they were: 0, else why
// not (ERROR_DISK_FULL: the disk is full), so that the installer can tell.
BOOL OnInitialize(GPrinterUIDriverNT40& driver, LPCWSTR, DWORD) {
  BOOL result = FALSE;
  DWORD storeError = 0;
  {
    GScopedPrinter printer(driver, PRINTER_ALL_ACCESS);
    if (printer.Handle() == nullptr) return FALSE;
    StoreConfiguredFontPath(driver);
    if (driver.RebuildDevMode(nullptr) != 0) {
      driver.ReplaceJobSettings(driver.BuildCurrentSettings());
      GAttributeBase* settings = driver.GetJobSettings();
      GObjectBase* jobOptions =
          settings != nullptr ? settings->FindById(AttributeId::kJobOptions) : nullptr;
      if (IntegerValueIn(jobOptions, kUpdateFromDeviceId, 0) == 1) driver.UpdateFromDeviceStatus(0);
      if (settings != nullptr && driver.ApplySettings(settings, 1) == 0)
        storeError = NotStoredReason();
      // The record becomes the printer's default. A printer without one has
      // every later driver object start from the defaults and write them over
      // the printer's data, so what a document sheet stored there (the
      // watermark definitions its job chooses from) would be gone by the time
      // the job prints.
      if (settings != nullptr && driver.StoreDevModeAsDefault() == FALSE && storeError == 0)
        storeError = NotStoredReason();
      InstallForms(driver);
      driver.ReplaceDevMode(nullptr);
      driver.ReplaceJobSettings(nullptr);
      result = TRUE;
    }
  }
  Sleep(kInitializeSettleMilliseconds);
  SetLastError(storeError);
  return result;
}

// A connection to a print server's printer was added, or its cache
// refreshed: the server's font description files are copied.
BOOL OnAddConnection(GPrinterUIDriverNT40& driver, LPCWSTR printerName, DWORD) {
  CopyServerFiles(driver, printerName);
  return TRUE;
}

BOOL OnCacheRefresh(GPrinterUIDriverNT40& driver, LPCWSTR printerName, DWORD) {
  CopyServerFiles(driver, printerName);
  return TRUE;
}

// Nothing of the driver's outlives a connection, a printer or its cache.
BOOL OnDeleteConnection(GPrinterUIDriverNT40&, LPCWSTR, DWORD) { return TRUE; }
BOOL OnDeletePrinter(GPrinterUIDriverNT40&, LPCWSTR, DWORD) { return TRUE; }
BOOL OnCacheDelete(GPrinterUIDriverNT40&, LPCWSTR, DWORD) { return TRUE; }

// An event this driver does not know fails.
BOOL OnOtherPrinterEvent(GPrinterUIDriverNT40&, LPCWSTR, int, DWORD, LPARAM) { return FALSE; }

}  // namespace

void StoreConfiguredFontPath(GPrinterUIDriverNT40& driver) {
  GObjectBase* configuration = driver.GetDeviceConfiguration();
  GObjectBase* found =
      configuration != nullptr ? configuration->FindById(kConfiguredFontPathId) : nullptr;
  if (found == nullptr || !found->IsKindOf(GStringAttribute::kClassId)) return;
  const RWCString& path = static_cast<GStringAttribute*>(found)->GetValue();
  if (path.length() == 0) return;
  if (IntegerValueIn(configuration, AttributeId::kMassStorageFonts, 0) != 0)
    SetMassStorageFontsEnabled(1, &driver);
  RWWString wide;
  NarrowToWide(path, wide);
  SetMassStorageFontPath(&driver, kConfiguredFontSource, wide);
}

void CopyServerFiles(GPrinterUIDriverNT40& driver, LPCWSTR printerName) {
  GScopedPrinter printer(driver, 0);
  if (printer.Handle() == nullptr || printerName == nullptr) return;
  const std::u16string name(printerName);
  const size_t separator = name.find_last_of(u'\\');
  if (separator == std::u16string::npos || separator == 0) return;
  const std::u16string share = name.substr(0, separator) + kServerDriverDirectory;
  GOSFactory* services = GetOSFactory();
  if (services == nullptr) return;
  for (int32_t source = 0; source < static_cast<int32_t>(kMassStorageSourceCount); ++source) {
    // Only a file of the driver directory is the server's to give: a stored
    // path elsewhere (or one reaching out of the directory) is left alone.
    const std::u16string stored =
        services
            ->GetPrinterDataString(
                &driver, RWWString(kMassStorageSources[static_cast<size_t>(source)].pathValueName),
                RWWString())
            .str();
    if (!IsBareFileName(stored)) continue;
    const std::u16string local = GetMassStorageFontPath(&driver, source).str();
    if (local.empty()) continue;
    const std::u16string remote = share + stored;
    CopyFileW(remote.c_str(), local.c_str(), FALSE);
  }
}

BOOL PrinterEventOf(GPrinterUIDriverNT40& driver, LPWSTR printerName, int event, DWORD flags,
                    LPARAM lParam) {
  switch (event) {
    case kAddConnection:
      return OnAddConnection(driver, printerName, flags);
    case kDeleteConnection:
      return OnDeleteConnection(driver, printerName, flags);
    case kInitialize:
      return OnInitialize(driver, printerName, flags);
    case kDeletePrinter:
      return OnDeletePrinter(driver, printerName, flags);
    case kCacheRefresh:
      return OnCacheRefresh(driver, printerName, flags);
    case kCacheDelete:
      return OnCacheDelete(driver, printerName, flags);
    default:
      return OnOtherPrinterEvent(driver, printerName, event, flags, lParam);
  }
}

namespace {

struct GFormWalk {
  GPrinterUIDriverNT40* driver;
  const GNTFormList* forms;
  std::string module;  // the resource module's bare name
  int32_t added = 0;
};

// Gives back the spooler's form list once the forms are in.
void FreeForms(GNTFormList* forms) { GNTFormList().swap(*forms); }

bool MatchesUserForm(const GNTFormList& forms, const GMedia& medium) {
  for (const GNTForm& form : forms) {
    if (!form.IsBuiltIn() &&
        GNTDriverBase::MediumMatchesForm(form, medium, GNTDriverBase::kFormTolerance) != 0)
      return true;
  }
  return false;
}

int32_t AddMediumForm(GMedia* medium, GResourceMapping* mapping, uint32_t, void* user, int32_t*) {
  auto* walk = static_cast<GFormWalk*>(user);
  if (medium == nullptr || mapping == nullptr || mapping->GetPublicId() != 0) return 1;
  if (MatchesUserForm(*walk->forms, *medium)) return 1;
  RWWString name;
  GDisplayStringLoader loader(nullptr, nullptr);
  if (loader.LoadFromModuleFile(walk->module.c_str(), static_cast<uint16_t>(mapping->GetStringId()),
                                &name) == 0)
    return 1;
  if (walk->driver->AddOrUpdateFormFromMedium(*medium, name, 0) != 0) ++walk->added;
  return 1;
}

}  // namespace

BOOL InstallForms(GPrinterUIDriverNT40& driver) {
  GNTFormList forms;
  driver.EnumForms(&forms);
  GPrinterDevMode* devMode = driver.GetDevMode();
  if (devMode == nullptr) return FALSE;
  namespace L = DevModeLayout;
  const uint8_t* record = devMode->GetBuffer();
  const auto x = static_cast<uint16_t>(L::ReadI16(record, L::kPrintQuality));
  const auto y = static_cast<uint16_t>(L::ReadI16(record, L::kYResolution));
  const int32_t angle = L::ReadI16(record, L::kOrientation) == L::kPortrait ? 0 : 90;
  BOOL result = FALSE;
  GFormWalk walk{&driver, &forms, ResourceModuleName(driver)};
  if (!walk.module.empty()) {
    uint32_t count = 0;
    driver.EnumerateMatchingMedia(&AddMediumForm, &walk, angle, x, y, 1, &count);
    if (count > 0) result = TRUE;
  }
  GObjectBase* configuration = driver.GetDeviceConfiguration();
  GObjectBase* defaults = configuration != nullptr
                              ? configuration->FindById(AttributeId::kConfigurationDefaults)
                              : nullptr;
  GObjectBase* sizes =
      defaults != nullptr ? defaults->FindById(AttributeId::kCustomMediaSizes) : nullptr;
  if (sizes != nullptr) {
    std::unique_ptr<GIteratorBase> entries(sizes->CreateIterator());
    while (entries != nullptr && entries->Advance()) {
      GObjectBase* entry = entries->Current();
      if (entry == nullptr || !entry->IsKindOf(GCustomMediaSize::kClassId)) continue;
      const auto& size = *static_cast<GCustomMediaSize*>(entry);
      bool matched = false;
      for (const GNTForm& form : forms)
        matched =
            matched || (!form.IsBuiltIn() && GNTDriverBase::CustomSizeMatchesForm(
                                                 form, size, GNTDriverBase::kFormTolerance) != 0);
      if (!matched && driver.AddOrUpdateForm(size, 0, 0) != 0) result = TRUE;
    }
  }
  FreeForms(&forms);
  return result;
}

BOOL UpgradePrinterOf(GPrinterUIDriverNT40& driver, DWORD level, BYTE* info) {
  if (level != 1 || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GScopedPrinter printer(driver, PRINTER_ALL_ACCESS);
  if (printer.Handle() == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  driver.ReplaceDevMode(std::make_unique<GPrinterDevMode>(&driver, printer.Handle()));
  BOOL result = FALSE;
  if (driver.GetDevMode()->IsFromPrinter() != 0) {
    result = TRUE;  // the stored record is current: nothing to convert
  } else {
    DWORD size = 0;
    if (const std::unique_ptr<BYTE[]> answer = ReadPrinterInfo2(printer.Handle(), &size)) {
      const auto* stored = reinterpret_cast<const PRINTER_INFO_2W*>(answer.get());
      // The settings kept in printer data are renewed from the defaults,
      // then the old record's public fields are carried over and the record
      // becomes the printer's default.
      GAttributeBase* defaults = driver.BuildDefaultSettings();
      if (defaults != nullptr && driver.ApplySettings(defaults, 1) != 0) {
        if (stored->pDevMode != nullptr) driver.GetDevMode()->MergeFrom(stored->pDevMode);
        result = driver.StoreDevModeAsDefault() != 0 ? TRUE : FALSE;
      }
      delete defaults;
    }
  }
  driver.ReplaceDevMode(nullptr);
  return result;
}
