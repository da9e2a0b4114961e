#include "zrprint/GHostDevMode.h"

#include <memory>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeBase.h"
#include "device/GAttributeComposite.h"
#include "device/GDriverServer.h"
#include "device/GUIDriverContext.h"
#include "driver/GNTDriverBase.h"
#include "driver/GNTPrinterIdentifier.h"
#include "driver/GPrinterDevMode.h"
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
    const std::vector<uint8_t> requested = BuildPublicDevMode(options, printerName);
    GPrinterDevMode* devMode =
        driver->RebuildDevMode(requested.data()) != 0 ? driver->GetDevMode() : nullptr;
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
