#include "zrprint/GHostDevMode.h"

#include <memory>
#include <utility>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeBase.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GDriverServer.h"
#include "device/GUIDriverContext.h"
#include "device/GValueAttribute.h"
#include "driver/GNTDriverBase.h"
#include "driver/GNTPrinterIdentifier.h"
#include "driver/GPrinterDevMode.h"
#include "foundation/GClassIds.h"
#include "rw/RWWString.h"
#include "zrprint/GHostWatermark.h"
#include "zrprint/GJobFilterSettings.h"
#include "zrprint/GPrintJob.h"

namespace {

// Document settings the page filters read (GReverseFilter::kReverseOrder,
// GManualDuplexFilter::kManualDuplex; their headers' peripheral classes
// would clash with the script's names here).
constexpr int32_t kReverseOrder = 710;
constexpr int32_t kManualDuplex = 245;

// The printer's driver object on the user's side.
class GHostDriver : public GUIDriverContext, public GNTDriverBase {
 public:
  explicit GHostDriver(const GNTPrinterIdentifier& identifier) : handle_(identifier.GetHandle()) {
    SetNames(identifier.GetPrinterName(), identifier.GetModelName(), identifier.GetPortName());
  }
  void* GetPrinterHandle() override { return handle_; }

 private:
  void* handle_;
};

// User-mode services that make GHostDriver objects and read the one model
// file the job uses.
class GHostServices : public GOSFactoryUser {
 public:
  explicit GHostServices(std::string modelFile) : modelFile_(std::move(modelFile)) {}

  GDriverContextBase* CreateUIDriver(const GPrinterQueueBase& identifier) override {
    const auto* printer = dynamic_cast<const GNTPrinterIdentifier*>(&identifier);
    return printer != nullptr ? new (std::nothrow) GHostDriver(*printer) : nullptr;
  }
  RWWString GetModelFileName(GDriverContextBase*) override {
    return RWWString(RWUtf8ToUtf16(modelFile_));
  }

 private:
  std::string modelFile_;
};

// The class of the back end a language names; 0 for PCL XL, the default
// back end of every model.
int32_t LanguageClassId(GPrintLanguage language) {
  switch (language) {
    case GPrintLanguage::kPclXl:
      return 0;
    case GPrintLanguage::kPcl5e:
      return ClassId::GPcl5e;
    case GPrintLanguage::kPostScript:
      return ClassId::GPostScript;
  }
  return 0;
}

// Writes the job's printer-language selection into the record's settings.
bool StoreLanguageSelection(GPrinterDevMode& devMode, int32_t classId) {
  const std::unique_ptr<GAttributeComposite> settings(devMode.RestoreSettings());
  if (!settings) return false;
  GObjectBase* jobOptions = settings->FindById(AttributeId::kJobOptions);
  if (jobOptions == nullptr) return false;
  delete jobOptions->RemoveChildById(AttributeId::kPrinterLanguageSelection);
  jobOptions->AddChild(
      new GValueAttribute(static_cast<int16_t>(classId), AttributeId::kPrinterLanguageSelection));
  return devMode.StoreSettings(settings.get()) != 0;
}

// Installs the services for one scope and puts back what was installed.
class GScopedServices {
 public:
  explicit GScopedServices(GOSFactory* services) : previous_(GetOSFactory()) {
    SetOSFactory(services);
  }
  ~GScopedServices() { SetOSFactory(previous_); }
  GScopedServices(const GScopedServices&) = delete;
  GScopedServices& operator=(const GScopedServices&) = delete;

 private:
  GOSFactory* previous_;
};

// The document settings the options ask for that have no public DEVMODE
// field: the user interface keeps them in the settings object of the private
// part, in the document state's template.
std::vector<std::pair<int32_t, int16_t>> DocumentSettings(const GPrintOptions& options) {
  std::vector<std::pair<int32_t, int16_t>> settings;
  if (options.reverseOrder) settings.emplace_back(kReverseOrder, 1);
  if (options.manualDuplex) settings.emplace_back(kManualDuplex, 1);
  return settings;
}

// Sets `settings` in the document template of the record's settings object.
// False when the record holds no settings or they cannot be stored again.
bool StoreDocumentSettings(GPrinterDevMode& devMode,
                           const std::vector<std::pair<int32_t, int16_t>>& settings) {
  if (settings.empty()) return true;
  const std::unique_ptr<GAttributeComposite> stored(devMode.RestoreSettings());
  if (stored == nullptr) return false;
  auto* document =
      dynamic_cast<GAttributeComposite*>(stored->FindById(AttributeId::kDocumentTemplate));
  if (document == nullptr) return false;
  for (const auto& [id, value] : settings) {
    GObjectBase* held = document->FindById(id);
    if (held == nullptr || !SetIntegerValue(held, value)) {
      document->AddChild(new GValueAttribute(value, id));
    }
  }
  return devMode.StoreSettings(stored.get()) != 0;
}

// Sets the job attributes the options choose (the graphics mode, 255, and
// the colour selection, 296) in the driver's job settings; false when the
// settings cannot be built or taken.
bool ApplyJobAttributes(const GPrintOptions& options, GHostDriver* driver) {
  constexpr int32_t kGraphicsModeId = 255;
  std::vector<std::pair<int32_t, int16_t>> values;
  if (options.graphicsMode != 0) values.emplace_back(kGraphicsModeId, options.graphicsMode);
  if (options.colourSelection >= 0) {
    values.emplace_back(AttributeId::kColorMode, options.colourSelection);
  }
  if (values.empty()) return true;
  std::unique_ptr<GAttributeBase> settings(driver->BuildJobSettings());
  if (settings == nullptr) return false;
  GObjectBase* jobOptions = settings->FindById(AttributeId::kJobOptions);
  if (jobOptions == nullptr) return false;
  for (const auto& [id, value] : values) {
    delete jobOptions->RemoveChildById(id);
    jobOptions->AddChild(new GValueAttribute(value, id));
  }
  return driver->ApplySettings(settings.get(), 0) == 1;
}

}  // namespace

std::vector<uint8_t> BuildDriverDevMode(const GPrintOptions& options, void* printer,
                                        const std::u16string& printerName,
                                        const std::u16string& portName,
                                        const std::string& modelFile,
                                        const std::string& watermarkFace, std::string* error) {
  GHostServices services(modelFile);
  GScopedServices installed(&services);
  std::vector<uint8_t> record;
  {
    GDriverServer server;
    uint32_t handle = 0;
    GUIDriverContext* object = server.AcquireDriverObject(
        new GNTPrinterIdentifier(printer, RWWString(printerName),
                                 RWWString(RWUtf8ToUtf16(options.model)), RWWString(portName)),
        &handle);
    auto* driver = dynamic_cast<GHostDriver*>(object);
    if (driver == nullptr) {
      if (object != nullptr) server.ReleaseDriverObject(handle);
      *error = "printer model file '" + modelFile + "' cannot be loaded";
      return {};
    }
    const int32_t language = LanguageClassId(options.language);
    if (driver->OffersPrinterLanguage(language) == 0) {
      server.ReleaseDriverObject(handle);
      *error = std::string("printer language '") + LanguageName(options.language) +
               "' is not offered by model " + options.model;
      return {};
    }
    const std::vector<uint8_t> requested = BuildPublicDevMode(options, printerName);
    GPrinterDevMode* devMode =
        driver->RebuildDevMode(requested.data()) != 0 && ApplyJobAttributes(options, driver)
            ? driver->GetDevMode()
            : nullptr;
    if (devMode != nullptr && !options.watermark.empty()) {
      // The definition goes to printer data and the choice into the record.
      GAttributeBase* settings = driver->BuildCurrentSettings();
      if (!AddHostWatermark(settings, options, watermarkFace) ||
          driver->ApplySettings(settings, 1) == 0) {
        devMode = nullptr;
        *error = "the watermark cannot be stored in the settings of printer model '" +
                 options.model + "'";
      }
      delete settings;
    }
    if (devMode != nullptr && language != 0 && !StoreLanguageSelection(*devMode, language))
      devMode = nullptr;
    if (devMode != nullptr && !StoreDocumentSettings(*devMode, DocumentSettings(options))) {
      devMode = nullptr;
    }
    if (devMode != nullptr) {
      // The filter settings travel in the packed settings, as the user
      // interface stores them.
      std::unique_ptr<GAttributeComposite> settings(devMode->RestoreSettings());
      if (settings == nullptr || !ApplyJobFilterSettings(options, settings.get()) ||
          devMode->StoreSettings(settings.get()) == 0) {
        devMode = nullptr;
      }
    }
    if (devMode != nullptr) {
      record.resize(devMode->GetSize());
      if (devMode->CopyTo(record.data()) == 0) record.clear();
    }
    server.ReleaseDriverObject(handle);
  }
  if (record.empty() && error->empty())
    *error = "the DEVMODE for printer model '" + options.model + "' cannot be made";
  return record;
}
