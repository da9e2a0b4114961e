// A driver object over the spooler stand-in for the driver-object tests: an
// installed printer (no stored DEVMODE unless a test gives one) and a device
// tree built in memory, with a media pool holding the two custom-size limit
// media, a letter-size medium and an 8 x 10 inch medium, resource mappings
// for Letter (1) and A4 (9), and default settings at 600 dpi portrait.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GPeripheralComposite.h"
#include "device/GResourceMapping.h"
#include "device/GState.h"
#include "device/GUIDriverContext.h"
#include "device/GValueAttribute.h"
#include "driver/GNTDriverBase.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"

namespace ntdriver {

// The driver name that InstallPrinter registers with the spooler and that TestNTDriver passes to
// SetNames, so both sides agree on the model.
inline constexpr char16_t kModel[] = u"KQ Model 5";
// Paper values on the device side. The constructor maps public paper 1 to 1 and public paper 9 to
// 26. 40 gets a medium in the pool but no mapping, while 26 gets a mapping but no medium.
inline constexpr int16_t kLetterValue = 1;
inline constexpr int16_t kA4Value = 26;
inline constexpr int16_t kEightByTenValue = 40;
// Device settings the tests read back.
inline constexpr int32_t kJobSettingId = 600;

// Width and height count 600ths of an inch, matching the 600 x 600 passed on: 5100 x 6600 is 8.5 x
// 11 inches.
inline GMedia* Medium(int16_t paperId, int32_t orientation, int16_t width, int16_t height) {
  return new GMedia("Paper", GPoint16(width, height), GPoint16(width, height), GPoint16(0, 0),
                    orientation, paperId, 600, 600, 190, 0, "", "");
}

// Installs the printer (handle closed again); false when that failed.
inline bool InstallPrinter(const std::u16string& name, const std::vector<uint8_t>* devMode) {
  // PRINTER_INFO_2W takes pointers to writable text, so the strings are copied into locals that
  // live until AddPrinterW returns.
  std::u16string printer(name), driver(kModel), port(u"LPT1:");
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  // Declared outside the branch because pDevMode points into it during AddPrinterW. With no
  // devMode given, pDevMode stays null from the zeroed info.
  std::vector<uint8_t> copy;
  if (devMode != nullptr) {
    copy = *devMode;
    info.pDevMode = reinterpret_cast<DEVMODEW*>(copy.data());
  }
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (handle == nullptr) return false;
  ClosePrinter(handle);
  return true;
}

class TestNTDriver : public GUIDriverContext, public GNTDriverBase {
 public:
  // The printer must already be installed under this name, or there is no handle to open. The tree
  // runs from printer 353 to device 76 to its configuration 198, which holds the media pool and
  // the defaults.
  explicit TestNTDriver(const std::u16string& printerName) {
    OpenPrinterW(printerName.c_str(), &handle_, nullptr);
    SetNames(printerName, kModel, u"LPT1:");
    auto* printer = new GPeripheralComposite(353);
    auto* device = new GPeripheralComposite(76);
    configuration_ = new GConfiguration(198);
    pool_ = new GMediaPool(189);
    // The two limit media are entered once per orientation with their sides swapped: the smallest
    // is 1800 x 3000 at angle 0 and 3000 x 1800 at 90. The other media exist at angle 0 only.
    for (int32_t angle : {0, 90}) {
      const bool turned = angle == 90;
      // 3 x 5 inches to 11 x 17 inches.
      pool_->AddChild(Medium(AttributeId::kSmallestCustomPaperId, angle, turned ? 3000 : 1800,
                             turned ? 1800 : 3000));
      pool_->AddChild(Medium(AttributeId::kLargestCustomPaperId, angle, turned ? 10200 : 6600,
                             turned ? 6600 : 10200));
    }
    pool_->AddChild(Medium(kLetterValue, 0, 5100, 6600));
    pool_->AddChild(Medium(kEightByTenValue, 0, 4800, 6000));
    configuration_->AddChild(pool_);

    auto* defaults = new GState(AttributeId::kConfigurationDefaults);
    auto* resolution = new GAttributeComposite(AttributeId::kResolutionGroup);
    resolution->AddChild(new GValueAttribute(600, AttributeId::kHorizontalResolution));
    resolution->AddChild(new GValueAttribute(600, AttributeId::kVerticalResolution));
    defaults->AddChild(resolution);
    defaults->AddChild(new GValueAttribute(0, AttributeId::kOrientation));
    // An arbitrary value, distinct from the neighbouring settings, that a test can recognise when
    // it reads kJobSettingId back.
    defaults->AddChild(new GValueAttribute(7, kJobSettingId));
    // The custom-size group is present but empty, so a test starts with no custom size defined.
    defaults->AddChild(new GAttributeComposite(AttributeId::kCustomMediaSizes));
    configuration_->AddChild(defaults);
    device->SetConfiguration(configuration_);

    auto* state = new GState(243);
    auto* job = new GState(AttributeId::kDocumentState);
    job->AddChild(new GValueAttribute(3, AttributeId::kMedia));
    state->AddChild(job);
    state->AddChild(new GState(AttributeId::kPageState));
    device->SetDefaultState(state);
    printer->AddChild(device);
    SetPrinter(printer);

    auto* mappings = new GResourceMappingList(191);
    mappings->AddMapping(new GResourceMapping(1001, 1, kLetterValue));
    mappings->AddMapping(new GResourceMapping(1009, 9, kA4Value));
    SetResourceMappings(mappings);
    // The tray and form lists are set but hold no entries, so no tray or form has a mapping here.
    SetTrayMappings(new GResourceMappingList(84));
    SetFormMappings(new GResourceMappingList(194));
  }
  ~TestNTDriver() override {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }

  // The handle stays owned by this object; the destructor closes it, so callers must not.
  void* GetPrinterHandle() override { return handle_; }

  using GDriverContextBase::SetAppFlags;
  using GNTDriverBase::FilterAppFlags;
  // Configuration and Pool return the live objects inside the tree, so what a test adds or changes
  // there is what the driver holds.
  GConfiguration& Configuration() { return *configuration_; }
  GMediaPool& Pool() { return *pool_; }

 private:
  // Null until OpenPrinterW fills it, which is what the destructor checks before closing.
  HANDLE handle_ = nullptr;
  // This pointer and pool_ are kept only for access; the destructor here does not delete them.
  GConfiguration* configuration_ = nullptr;
  GMediaPool* pool_ = nullptr;
};

// Reads a printer-data value's raw bytes; nothing when it is missing.
inline std::optional<std::vector<uint8_t>> PrinterData(const std::u16string& printerName,
                                                       const std::u16string& valueName) {
  HANDLE printer = nullptr;
  // A printer that cannot be opened gives the same empty result as a missing value.
  if (!OpenPrinterW(printerName.c_str(), &printer, nullptr)) return std::nullopt;
  DWORD needed = 0;
  DWORD type = 0;
  std::optional<std::vector<uint8_t>> bytes;
  // This first call passes no buffer and only learns the size. Any result but "not found" goes on
  // to the read, since a value with data reports that the buffer is too small rather than success.
  if (GetPrinterDataW(printer, valueName.c_str(), &type, nullptr, 0, &needed) !=
      static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) {
    // A value of 5 bytes makes a 5-byte vector for the second call. A stored value of no bytes
    // gives an empty vector, which differs from no value at all.
    bytes.emplace(needed);
    if (GetPrinterDataW(printer, valueName.c_str(), &type, bytes->data(), needed, &needed) !=
        static_cast<DWORD>(ERROR_SUCCESS))
      bytes.reset();
  }
  ClosePrinter(printer);
  return bytes;
}

// The services object and settings root of one test.
class NTDriverTestBase : public ::testing::Test {
 protected:
  // Must be declared before services_, which takes its address. Members are destroyed in reverse
  // order, so the services go first, then the settings root, then the log.
  ContextLog log_;
  ScopedSettingsRoot root_;
  ScopedTestServices services_{&log_};
};

}  // namespace ntdriver
