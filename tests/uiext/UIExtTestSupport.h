// What the settings tests of the UI extension build on: attribute makers, a
// UI driver object over a device tree made in memory, services whose driver
// directory the test chooses, printer data kept in memory, and an
// information block that ties them to a settings document.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GPeripheralComposite.h"
#include "device/GStringAttribute.h"
#include "device/GUIDriverContext.h"
#include "device/GValueAttribute.h"
#include "rw/RWWString.h"
#include "ui/GUIExtensionInfo.h"
#include "uiext/framework/GSettingsDocument.h"

namespace uiext_test {

inline GValueAttribute* Value(int32_t id, int16_t value) { return new GValueAttribute(value, id); }

inline GStringAttribute* String(int32_t id, const char* value) {
  return new GStringAttribute(value, id);
}

inline GAttributeComposite* Composite(int32_t id, std::vector<GObjectBase*> children) {
  auto* composite = new GAttributeComposite(id);
  for (GObjectBase* child : children) composite->AddChild(child);
  return composite;
}

// The value of the first value attribute with the ID under `holder`; -1
// when there is none.
inline int ValueIn(GObjectBase* holder, int32_t id) {
  GObjectBase* found = holder != nullptr ? holder->FindById(id) : nullptr;
  if (found == nullptr || !found->IsKindOf(GValueAttribute::kClassId)) return -1;
  return static_cast<GValueAttribute*>(found)->GetValue();
}

// A UI driver object whose printer (353) holds the device peripheral (76)
// with the configuration `Configuration()`; default settings come from
// `defaults`.
class FakeDriver : public GUIDriverContext {
 public:
  FakeDriver() {
    SetNames(u"Office Printer", u"Office Model", u"LPT1:");
    auto* printer = new GPeripheralComposite(353);
    device_ = new GPeripheralComposite(AttributeId::kPrinter);
    configuration_ = new GConfiguration(198);
    device_->SetConfiguration(configuration_);
    printer->AddChild(device_);
    SetPrinter(printer);
  }

  GAttributeBase* BuildDeviceSettings() override { return defaults ? defaults() : nullptr; }

  void Configure(GObjectBase* object) {
    configuration_->AddChild(object);
    device_->ConfigurationChanged(device_);
  }
  GConfiguration& Configuration() { return *configuration_; }

  std::function<GAttributeBase*()> defaults;

 private:
  GPeripheralComposite* device_;
  GConfiguration* configuration_;
};

// Services whose driver directory the test chooses.
class DirectoryServices : public GOSFactoryUser {
 public:
  RWWString GetDriverFilePath() override { return directory; }
  RWWString directory;
};

// Printer data in memory, by value name; counts the values stored.
class MemoryPrinterData : public GOSFactoryUser {
 public:
  int32_t SetPrinterDataBinary(GDriverContextBase*, const RWWString& name, const uint8_t* bytes,
                               uint32_t length) override {
    values[name.data()] = std::vector<uint8_t>(bytes, bytes + length);
    ++stores;
    return 1;
  }
  int32_t GetPrinterDataBinary(GDriverContextBase*, const RWWString& name, uint8_t* buffer,
                               uint32_t bufferSize, uint32_t* size) override {
    auto found = values.find(name.data());
    if (found == values.end()) return 0;
    *size = static_cast<uint32_t>(found->second.size());
    if (buffer == nullptr) return 1;
    if (bufferSize < *size) return 0;
    std::copy(found->second.begin(), found->second.end(), buffer);
    return 1;
  }

  std::map<std::u16string, std::vector<uint8_t>> values;
  int stores = 0;
};

// Installs the memory printer data for one scope.
class ScopedPrinterData {
 public:
  ScopedPrinterData() : previous_(GetOSFactory()) { SetOSFactory(&data_); }
  ~ScopedPrinterData() { SetOSFactory(previous_); }
  ScopedPrinterData(const ScopedPrinterData&) = delete;
  ScopedPrinterData& operator=(const ScopedPrinterData&) = delete;
  MemoryPrinterData& operator*() { return data_; }
  MemoryPrinterData* operator->() { return &data_; }

 private:
  GOSFactory* previous_;
  MemoryPrinterData data_;
};

// An information block over job settings the test gives; the driver object
// is optional (a bare block has none and no printer).
struct Block {
  explicit Block(GAttributeComposite* settings, FakeDriver* driver = nullptr) {
    info.size = sizeof(GUIExtensionInfo);
    info.jobSettings = settings;
    info.driverContext = driver;
    info.printer = driver != nullptr ? driver->GetPrinter() : nullptr;
    info.sheetKind = kUISheetDocument;
  }
  ~Block() { delete info.jobSettings; }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  GUIExtensionInfo info{};
};

}  // namespace uiext_test
