#include "zrprint/GHostDevMode.h"

#include <memory>
#include <utility>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeBase.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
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

// The class of the back end a language names.
int32_t LanguageClassId(GPrintLanguage language) {
  switch (language) {
    case GPrintLanguage::kPclXl:
      return ClassId::GOcelin;
    case GPrintLanguage::kPcl5e:
      return ClassId::GPcl5e;
    case GPrintLanguage::kPostScript:
      return ClassId::GPostScript;
  }
  return 0;
}

// Writes the job's printer-language selection (0: the model's default) and
// its page-filter settings into the record's settings object, as the user
// interface stores them; false when the settings cannot be read or stored,
// with `error` set when the settings themselves are refused.
bool StoreJobSettings(GPrinterDevMode& devMode, const GPrintOptions& options, int32_t classId,
                      GDriverContextBase& driver, std::string* error) {
  const std::unique_ptr<GAttributeComposite> settings(devMode.RestoreSettings());
  if (!settings) return false;
  if (classId != 0) {
    GObjectBase* jobOptions = settings->FindById(AttributeId::kJobOptions);
    if (jobOptions == nullptr) return false;
    delete jobOptions->RemoveChildById(AttributeId::kPrinterLanguageSelection);
    jobOptions->AddChild(
        new GValueAttribute(static_cast<int16_t>(classId), AttributeId::kPrinterLanguageSelection));
  }
  return ApplyJobFilterSettings(options, driver, settings.get(), error) &&
         devMode.StoreSettings(settings.get()) != 0;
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

// Sets the job attributes the options choose (the graphics mode, 255, the
// colour selection, 296, and the PostScript font format, 570) in the
// driver's job settings; false when the settings cannot be built or taken.
bool ApplyJobAttributes(const GPrintOptions& options, GHostDriver* driver) {
  std::vector<std::pair<int32_t, int16_t>> values;
  if (options.graphicsMode != 0)
    values.emplace_back(AttributeId::kGraphicsMode, options.graphicsMode);
  if (options.colourSelection >= 0) {
    values.emplace_back(AttributeId::kColorMode, options.colourSelection);
  }
  if (options.postScriptFonts >= 0)
    values.emplace_back(AttributeId::kPostScriptFontFormat, options.postScriptFonts);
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
    // No language asked for: no selection, the model's own back end (a
    // selection of the model's own language selects the same).
    const int32_t language = options.languageGiven ? LanguageClassId(options.language) : 0;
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
    if (devMode != nullptr) {
      std::string refusal = "the filter settings cannot be stored";
      if (!StoreJobSettings(*devMode, options, language, *driver, &refusal)) {
        devMode = nullptr;
        *error = refusal + " for printer model '" + options.model + "'";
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

bool DevModeSettingsRestore(const std::vector<uint8_t>& record) {
  if (record.size() < DevModeLayout::kData) return false;
  const uint16_t used = DevModeLayout::ReadU16(record.data(), DevModeLayout::kUsedLength);
  if (used == 0) return true;
  if (record.size() < DevModeLayout::kData + used) return false;
  GOSFactoryUser services;
  GScopedServices installed(&services);
  const std::unique_ptr<GAttributeComposite> settings(
      GDevModeBase::UnpackSettings(record.data() + DevModeLayout::kData, used));
  return settings != nullptr;
}
