/*
 * Moves one printer's settings between a DEVMODE record and a tree of settings objects. Rebuilding
 * makes a record and fills it from stored installed options or from freshly built defaults.
 * Applying detaches the device-wide states from the tree, stores them as separate printer data,
 * gives the rest to the record and reattaches them. Building the current settings goes the other
 * way and falls back to the defaults when a piece is missing. The driver-context overrides near
 * the end are thin entries to these builders, with a flag that keeps job settings from being built
 * inside themselves.
 */
#include "driver/GNTDriverBase.h"

#include <new>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GInstalledChoices.h"
#include "device/GOSFactory.h"
#include "device/GPeripheralBase.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "driver/GNTDriverBasePriv.h"
#include "driver/GPrinterDevMode.h"
#if !ZR_KERNEL_BUILD
#include "win32/WinLastError.h"
#endif

GNTDriverBase::GNTDriverBase() = default;

GNTDriverBase::~GNTDriverBase() = default;

// --- Driver-object operations ------------------------------------------------

void GNTDriverBase::ExchangeDevMode(GNTDriverBase& other) {
  // Between the swap and SetDriver each record still refers to its former owner, so both sides are
  // rebound at once; either side may be null.
  devMode_.swap(other.devMode_);
  if (devMode_ != nullptr) devMode_->SetDriver(this);
  if (other.devMode_ != nullptr) other.devMode_->SetDriver(&other);
}

void GNTDriverBase::ReplaceDevMode(std::unique_ptr<GPrinterDevMode> devMode) {
  devMode_ = std::move(devMode);
}

int32_t GNTDriverBase::RebuildDevMode(const void* devMode) {
  // The old record goes first, so a failed allocation leaves no record at all and the answer is 0.
  devMode_.reset();
  devMode_.reset(new (std::nothrow) GPrinterDevMode(this, GetPrinterHandle()));
  if (devMode_ == nullptr) return 0;
  if (devMode_->IsFromPrinter()) {
    if (GAttributeComposite* options = LoadSettingsObject(AttributeId::kInstalledOptions)) {
      ApplyInstalledOptions(options);
      delete options;
      devMode_->FixCollate();
    }
  } else if (GAttributeBase* defaults = BuildDeviceSettings()) {
    ApplySettings(defaults, 1);
    delete defaults;
  }
  // Merged last, so that the application's record is laid over the stored or default values and
  // not overwritten by them.
  if (devMode != nullptr) devMode_->MergeFrom(devMode);
#if ZR_KERNEL_BUILD
  // The user interface leaves the calling program's flags and the user's
  // time-zone bias in the record's private part for the graphics driver.
  SetAppFlags(devMode_->GetCallerAppFlags());
  if (GOSFactory* factory = GetOSFactory()) factory->SetTimeZoneBias(devMode_->GetTimeZoneBias());
#endif
  return 1;
}

int32_t GNTDriverBase::ApplySettings(GAttributeBase* settings, int32_t store) {
  if (settings == nullptr) return 0;
  // Custom sizes are not saved: both builders refill this list from the spooler's forms. Unlike
  // the children detached below, it stays empty in the caller's tree.
  if (GObjectBase* forms = settings->FindById(AttributeId::kCustomMediaSizes)) forms->Clear();
  ApplyInstalledOptions(settings);

  // The status never travels; the device-wide sub-states go to printer data.
  GObjectBase* status = settings->RemoveChildById(AttributeId::kUIState);
  constexpr int32_t kDeviceWideIds[] = {kDeviceWideStateId, AttributeId::kWatermarkSettings,
                                        AttributeId::kInstalledOptions};
  // BuildCurrentSettings gives up on the record when one of these three cannot be loaded, so an
  // empty state is written in place of a missing one.
  GObjectBase* deviceWide[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    deviceWide[i] = settings->RemoveChildById(kDeviceWideIds[i]);
    if (deviceWide[i] == nullptr) deviceWide[i] = new GState(kDeviceWideIds[i]);
  }

  int32_t result = 1;
#if ZR_KERNEL_BUILD
  // The graphics driver never writes the device-wide settings back: they
  // belong to the user interface.
  static_cast<void>(store);
#else
  // Why the first store failed (ERROR_DISK_FULL for a full disk): the record's
  // own calls below ask the spooler too and leave errors of their own, so it
  // is left as the thread's last error once they are done.
  DWORD storeError = 0;
  if (store == 1) {
    for (GObjectBase* object : deviceWide) {
      // Clearing the error first keeps an older code from being taken for this failure. All three
      // stores are tried; if 368 and 366 both fail with a code, the one from 368 is kept.
      SetLastError(0);
      if (StoreSettingsObject(object) != 0) continue;
      if (storeError == 0) storeError = GetLastError();
      result = 0;
    }
  }
#endif
  settings->ClearSerials();
  // The detached children are outside the tree here, so they do not enter the record. Without a
  // record the answer is 0 even if the printer data was written.
  if (devMode_ == nullptr || devMode_->StoreSettings(settings) == 0) result = 0;
#if !ZR_KERNEL_BUILD
  if (storeError != 0) SetLastError(storeError);
#endif

  // Reattached after a failure too: the tree owns these objects again, and deleting it, as
  // RebuildDevMode does, frees them.
  if (status != nullptr) settings->AddChild(status);
  for (GObjectBase* object : deviceWide) settings->AddChild(object);
  return result;
}

GAttributeComposite* GNTDriverBase::LoadSettingsObject(int32_t id) {
  GObjectBase* object = ReadPrinterDataObject(GNTDriverBasePriv::DecimalName(id));
  if (object == nullptr) return nullptr;
  // The kind is checked before the cast, because printer data may hold another kind of object;
  // that one is owned here and must be deleted.
  if (!object->IsKindOf(GAttributeComposite::kClassId)) {
    delete object;
    return nullptr;
  }
  return static_cast<GAttributeComposite*>(object);
}

int32_t GNTDriverBase::StoreSettingsObject(const GObjectBase* object) {
  if (object == nullptr) return 0;
  return WritePrinterDataObject(GNTDriverBasePriv::DecimalName(object->GetId()), object);
}

GAttributeBase* GNTDriverBase::BuildDefaultSettings() {
  using GNTDriverBasePriv::As;
  GConfiguration* configuration = GetDeviceConfiguration();
  GPeripheralBase* device = GetDevicePeripheral();
  GState* defaults = device != nullptr ? device->GetDefaultState() : nullptr;

  GAttributeBase* result = nullptr;
  // A clone is edited, so the configuration's own defaults stay as they are. Without defaults, or
  // when the clone is no attribute object, an empty composite takes its place.
  if (auto* base = As<GAttributeBase>(
          configuration != nullptr ? configuration->FindById(AttributeId::kConfigurationDefaults)
                                   : nullptr))
    result = As<GAttributeBase>(base->Clone());
  if (result == nullptr) result = new (std::nothrow) GAttributeComposite(AttributeId::kSettings);
  if (result == nullptr) return nullptr;
  result->SetId(AttributeId::kSettings);

  if (GObjectBase* job =
          defaults != nullptr ? defaults->FindById(AttributeId::kDocumentState) : nullptr) {
    if (GObjectBase* copy = job->Clone()) {
      // The copied job state loses its medium and gets the country's paper size instead; deleting
      // the result is harmless when there was no medium.
      delete copy->RemoveChildById(AttributeId::kMedia);
      copy->AddChild(new GValueAttribute(GetDefaultMediaForCountry(), AttributeId::kPaperSize));
      copy->SetId(AttributeId::kDocumentTemplate);
      result->AddChild(copy);
    }
  }
  if (GObjectBase* page =
          defaults != nullptr ? defaults->FindById(AttributeId::kPageState) : nullptr) {
    if (GObjectBase* copy = page->Clone()) {
      copy->SetId(AttributeId::kPageTemplate);
      result->AddChild(copy);
    }
  }

  if (GOSFactory* factory = GetOSFactory()) {
    // kNoBase serves as both the fallback and the test value: getting it back means that no preset
    // is to be applied.
    const RWWString base = factory->GetPrinterDataString(this, GNTDriverBasePriv::kBaseValue,
                                                         GNTDriverBasePriv::kNoBase);
    if (base != RWWString(GNTDriverBasePriv::kNoBase)) ApplyNamedEntry(base, result);
  }
  // Last, because the forms are filtered by the resolution and angle of the finished settings,
  // which the preset may have changed.
  RebuildCustomForms(result);
  return result;
}

GAttributeBase* GNTDriverBase::BuildCurrentSettings() {
  GAttributeComposite* options = LoadSettingsObject(AttributeId::kInstalledOptions);
  if (options != nullptr) ApplyInstalledOptions(options);

  GAttributeComposite* restored = RestoreDevModeSettings();
  if (restored != nullptr) {
    GAttributeComposite* state366 = LoadSettingsObject(AttributeId::kWatermarkSettings);
    GAttributeComposite* state368 = LoadSettingsObject(kDeviceWideStateId);
    // All or nothing: the record's tree is used only with all three stored states. Once added they
    // belong to the tree, so `options` is cleared to keep the delete below from freeing it twice.
    if (options != nullptr && state366 != nullptr && state368 != nullptr) {
      restored->AddChild(options);
      restored->AddChild(state366);
      restored->AddChild(state368);
      options = nullptr;
      RebuildCustomForms(restored);
      // A record saved before an accessory was removed asks for what the
      // printer no longer has.
      CorrectUninstalledChoices(GetDeviceConfiguration(), restored);
    } else {
      delete state366;
      delete state368;
      delete restored;
      restored = nullptr;
    }
  }
  delete options;
  if (restored == nullptr) return BuildDefaultSettings();
  return restored;
}

int32_t GNTDriverBase::IsNetworkPrinter() {
  return GNTDriverBasePriv::PrinterHasServer(GetPrinterHandle()) ? 1 : 0;
}

GAttributeComposite* GNTDriverBase::RestoreDevModeSettings() {
  return devMode_ != nullptr ? devMode_->RestoreSettings() : nullptr;
}

// --- Driver-context operations ----------------------------------------------

GAttributeBase* GNTDriverBase::BuildDeviceSettings() { return BuildDefaultSettings(); }

GAttributeBase* GNTDriverBase::BuildJobSettings() {
  // The nested request comes through RebuildCustomForms and IsFormPrintable, which ask for the
  // media pool; without this test the two would call each other endlessly.
  if (buildingJobSettings_ != 0) return nullptr;
  buildingJobSettings_ = 1;
  GAttributeBase* settings = BuildCurrentSettings();
  buildingJobSettings_ = 0;
  return settings;
}

GAttributeBase* GNTDriverBase::ReadJobSettings() { return BuildCurrentSettings(); }

int32_t GNTDriverBase::IsRemotePrinter() { return IsNetworkPrinter(); }

RWWString GNTDriverBase::GetConfigurationString() {
  const RWWString text = GDriverContextBase::GetConfigurationString();
#if ZR_KERNEL_BUILD
  // The graphics driver's files are found by the engine, not beside it.
  return text;
#else
  const RWWString directory = GNTDriverBasePriv::ModuleDirectory();
  if (directory.length() == 0) return text;
  return RWWString(directory.str() + text.str());
#endif
}

void GNTDriverBase::GetCurrentResolution(int16_t* xResolution, int16_t* yResolution,
                                         int32_t* angle) const {
  *xResolution = 0;
  *yResolution = 0;
  *angle = 0;
  // The outputs are already zero here, so callers such as GetFormSupportNow can use them without
  // checking for a record.
  if (devMode_ == nullptr) return;
  const uint8_t* record = devMode_->GetBuffer();
  *xResolution = DevModeLayout::ReadI16(record, DevModeLayout::kPrintQuality);
  *yResolution = DevModeLayout::ReadI16(record, DevModeLayout::kYResolution);
  *angle = DevModeLayout::ReadI16(record, DevModeLayout::kOrientation) == DevModeLayout::kPortrait
               ? 0
               : 90;
}
