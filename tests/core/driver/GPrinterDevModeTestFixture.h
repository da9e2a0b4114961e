// A driver object for the DEVMODE tests: a GNTDriverBase over a device tree
// built in memory (printer 353 holding the device peripheral 76 and its
// configuration), the spooler stand-in's printer of that name and its forms,
// and helpers to build caller records and settings objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GConfiguration.h"
#include "device/GPeripheralComposite.h"
#include "device/GRangeAttribute.h"
#include "device/GResourceMapping.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GNTDriverBase.h"
#include "driver/GPrinterDevMode.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinSpooler.h"

namespace devmode_test {

inline GValueAttribute* Value(int32_t id, int16_t value) { return new GValueAttribute(value, id); }

inline GRangeAttribute* Range(int32_t id, int16_t minimum, int16_t maximum) {
  return new GRangeAttribute(minimum, maximum, 1, minimum, id);
}

inline GStringAttribute* String(int32_t id, const char* value) {
  return new GStringAttribute(value, id);
}

inline GAttributeComposite* Composite(int32_t id, std::initializer_list<GAttributeBase*> children) {
  auto* composite = new GAttributeComposite(id);
  for (GAttributeBase* child : children) composite->AddChild(child);
  return composite;
}

// A resolution-list entry (x 323, y 324, variant 325).
inline GAttributeComposite* ResolutionEntry(int16_t x, int16_t y, int16_t variant) {
  return Composite(0, {Value(323, x), Value(324, y), Value(325, variant)});
}

class DevModeTestDriver : public GNTDriverBase {
 public:
  static constexpr char16_t kModel[] = u"KQ Model 9000";

  explicit DevModeTestDriver(const char16_t* printerName = u"DevMode Printer") {
    SetNames(printerName, kModel, u"LPT1:");
    OpenPrinterW(printerName, &handle_, nullptr);
    auto* printer = new GPeripheralComposite(353);
    printerConfiguration_ = new GConfiguration(198);
    printer->SetConfiguration(printerConfiguration_);
    device_ = new GPeripheralComposite(76);
    configuration_ = new GConfiguration(198);
    device_->SetConfiguration(configuration_);
    printer->AddChild(device_);
    SetPrinter(printer);
    // Built-in forms 1 (Letter), 5 (Legal) and 9 (A4) are the printer's
    // papers 1, 5 and 9.
    auto* resources = new GResourceMappingList(191);
    for (int16_t code : {1, 5, 9}) {
      resources->AddMapping(new GResourceMapping(1000 + code, static_cast<uint16_t>(code), code));
    }
    SetResourceMappings(resources);
    // Trays 1 and 2 are public sources 257 and 258; named source device
    // value 60 is public code 16700.
    auto* trays = new GResourceMappingList(84);
    trays->AddMapping(new GResourceMapping(2001, 257, 1));
    trays->AddMapping(new GResourceMapping(2002, 258, 2));
    SetTrayMappings(trays);
    auto* forms = new GResourceMappingList(194);
    forms->AddMapping(new GResourceMapping(3001, 16700, 60));
    SetFormMappings(forms);
  }
  ~DevModeTestDriver() override {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }

  void* GetPrinterHandle() override { return handle_; }
  // The job settings from `buildJob` when a test sets it.
  GAttributeBase* BuildJobSettings() override {
    return buildJob ? buildJob() : GNTDriverBase::BuildJobSettings();
  }

  std::function<GAttributeBase*()> buildJob;

  void Configure(GObjectBase* object) {
    configuration_->AddChild(object);
    device_->ConfigurationChanged(device_);
  }
  // The colour class is attribute 339 of the printer's own configuration.
  void SetColorClass(int16_t colorClass) {
    printerConfiguration_->AddChild(Value(339, colorClass));
  }
  void SetFlags(uint32_t flags) { SetAppFlags(flags); }

 private:
  void* handle_ = nullptr;
  GPeripheralComposite* device_;
  GConfiguration* configuration_;
  GConfiguration* printerConfiguration_;
};

// The name field at `offset` of a held record (up to its first 0).
inline RWWString NameAt(const GDevModeBase& record, size_t offset) {
  std::u16string name;
  for (uint32_t i = 0; i < DevModeLayout::kNameUnits; ++i) {
    const char16_t c =
        static_cast<char16_t>(DevModeLayout::ReadU16(record.GetBuffer(), offset + 2 * i));
    if (c == 0) break;
    name += c;
  }
  return RWWString(name);
}

// A caller's record: the bytes of `source` (the whole record or its public
// part), with fields changed by the test.
class Record {
 public:
  explicit Record(const uint8_t* source, size_t length = DevModeLayout::kTotalSize)
      : bytes_(source, source + length) {}
  explicit Record(size_t length) : bytes_(length, 0) {}

  uint8_t* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  Record& Set16(size_t offset, int16_t value) {
    DevModeLayout::WriteI16(bytes_.data(), offset, value);
    return *this;
  }
  Record& Set32(size_t offset, uint32_t value) {
    DevModeLayout::WriteU32(bytes_.data(), offset, value);
    return *this;
  }
  Record& Fields(uint32_t fields) { return Set32(DevModeLayout::kFields, fields); }
  Record& Name(size_t offset, const char16_t* name) {
    for (uint32_t i = 0; i < DevModeLayout::kNameUnits; ++i) {
      const char16_t c = name[0] != 0 ? *name++ : 0;
      DevModeLayout::WriteU16(bytes_.data(), offset + 2 * i, static_cast<uint16_t>(c));
    }
    return *this;
  }
  GDevModeInput Input() const { return GDevModeInput(bytes_.data(), bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// Services, an isolated registry and spooler, and one driver object.
class DevModeTest : public ::testing::Test {
 protected:
  int16_t Held16(const GDevModeBase& record, size_t offset) const {
    return DevModeLayout::ReadI16(record.GetBuffer(), offset);
  }
  uint32_t Held32(const GDevModeBase& record, size_t offset) const {
    return DevModeLayout::ReadU32(record.GetBuffer(), offset);
  }
  // A record whose held fields carry every group bit, so merges can happen.
  static constexpr uint32_t kAllGroups = 0x1 | 0x2 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 |
                                         0x2000 | 0x8000 | 0x10000 | 0x02000000 | 0x04000000;

  ScopedSettingsRoot root_;
  ContextLog log_;
  ScopedTestServices services_{&log_};
  DevModeTestDriver driver_;
};

}  // namespace devmode_test
