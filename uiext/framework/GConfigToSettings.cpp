/*
 * Mirrors installed hardware from the printer's configuration tree into the job settings tree.
 * ConfigToSettings finds both composites and hands them to a Copier, which writes plain values
 * first and then walks the paper-handling devices. That walk uses the target as its memory: an
 * accessory name already written there decides whether a later device may claim the slot, so the
 * order of steps and devices matters.
 */
#include "uiext/framework/GConfigToSettings.h"

#include <memory>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GBin.h"
#include "device/GConfiguration.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GPeripheralBase.h"
#include "device/GRangeAttribute.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "ui/GUIExtensionInfo.h"
#include "uiext/framework/GSettingsPriv.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::FindIn;

namespace {

// The status agent's value (kStatusAgent) after it updated the installed
// options: only then are they copied.
constexpr int32_t kCopiedMode = 2;

// Parent codes of the paper-handling devices.
constexpr int32_t kInputSide = 0;
constexpr int32_t kOutputSide = 1;
// The output accessory's bins whose names the job settings list.
constexpr int16_t kFirstListedBin = 4;
constexpr int16_t kLastListedBin = 17;

constexpr const char* kEnvelopeFeederName = "AX214";
constexpr const char* kDeepDrawerName = "Deep Input Drawer";
constexpr const char* kFormerFeederName = "AX212";
constexpr const char* kFormerFeederSuccessor = "AX211";

// The 16-bit value of a value or range attribute; false when there is none.
bool ReadValue(GObjectBase* object, int16_t* value) {
  if (auto* plain = As<GValueAttribute>(object)) {
    *value = plain->GetValue();
    return true;
  }
  if (auto* range = As<GRangeAttribute>(object)) {
    *value = range->GetValue();
    return true;
  }
  // `*value` keeps what the caller put in it; Run counts on this when it reads the disk option
  // back without testing the result.
  return false;
}

void WriteValue(GObjectBase* object, int16_t value) {
  if (auto* plain = As<GValueAttribute>(object))
    plain->SetValue(value);
  else if (auto* range = As<GRangeAttribute>(object))
    range->SetValue(value);
}

void WriteString(GObjectBase* object, const char* text) {
  if (auto* string = As<GStringAttribute>(object)) string->SetValue(text);
}

// A missing attribute and a blank one both read as a null string, so a caller that must tell them
// apart has to test the attribute too.
RWCString ReadString(GObjectBase* object) {
  auto* string = As<GStringAttribute>(object);
  return string != nullptr ? string->GetValue() : RWCString();
}

class Copier {
 public:
  Copier(GObjectBase* source, GObjectBase* target) : source_(source), target_(target) {}

  void Run() {
    int16_t mode = 0;
    const bool known = ReadValue(C(AttributeId::kStatusAgent), &mode);
    // The mode is passed on even when nothing else is: a mode of 1 reaches the settings, then the
    // run ends.
    if (known) WriteValue(S(AttributeId::kStatusAgent), mode);
    if (!known || mode != kCopiedMode) return;

    CopyValue(AttributeId::kPrinterMemory, AttributeId::kMemoryOption);
    CopyValue(AttributeId::kDuplexUnit, AttributeId::kDuplexUnitOption);
    if (GObjectBase* forms = C(AttributeId::kUserForms))
      target_->ReplaceById(AttributeId::kUserForms, forms);
    int16_t disk = 0;
    if (ReadValue(C(AttributeId::kDiskInstalled), &disk))
      WriteValue(S(AttributeId::kDiskOption), disk > 0 ? 1 : 0);
    int16_t linked = 0;
    // Must follow the disk step: with held jobs at 1, job storage takes the disk option as just
    // written, or 0 if that cannot be read.
    if (ReadValue(S(AttributeId::kHeldJobs), &linked) && linked == 1) {
      int16_t diskSetting = 0;
      ReadValue(S(AttributeId::kDiskOption), &diskSetting);
      WriteValue(S(AttributeId::kJobStorageOption), diskSetting == 1 ? 1 : 0);
    }

    // Reset before the walk, because CopyDevice treats an accessory without a name as unclaimed;
    // names left from an earlier run would block the devices found now.
    WriteString(S(AttributeId::kInputAccessory), "");
    WriteValue(S(AttributeId::kEnvelopeFeederOption), 0);
    WriteString(S(AttributeId::kOutputAccessory), "");
    for (GObjectBase* child : ChildrenOf(C(AttributeId::kPaperHandlingDevices))) {
      if (auto* device = As<GPaperHandlingDevice>(child)) CopyDevice(*device);
    }
  }

 private:
  GObjectBase* C(int32_t id) { return FindIn(source_, id); }
  GObjectBase* S(int32_t id) { return FindIn(target_, id); }

  void CopyValue(int32_t from, int32_t to) {
    // An unreadable source leaves the target's earlier value in place instead of writing this 0.
    int16_t value = 0;
    if (ReadValue(C(from), &value)) WriteValue(S(to), value);
  }

  void CopyDevice(GPaperHandlingDevice& device) {
    if (device.IsOptional() == 0) {
      // A fixed device counts only on the input side and with several members to choose from.
      // Member 7 also turns the drawer option on; member 3 would store 3 and turn it off.
      if (device.GetParent() != kInputSide || device.GetMemberCount() <= 1) return;
      const auto member = static_cast<int16_t>(device.GetSelectedMemberId());
      WriteValue(S(AttributeId::kInputMember), member);
      WriteValue(S(AttributeId::kInputDrawerOption), member == 7 ? 1 : 0);
      return;
    }
    if (device.IsInstalled() == 0) return;
    const RWCString name = device.GetName();
    // The first installed output device to find the name blank claims it. The null test is needed
    // because a missing attribute also reads as blank, and each output device would then write its
    // mode and bins.
    if (device.GetParent() == kOutputSide &&
        ReadString(S(AttributeId::kOutputAccessory)).isNull() &&
        S(AttributeId::kOutputAccessory) != nullptr) {
      WriteString(S(AttributeId::kOutputAccessory), name.data());
      WriteValue(S(AttributeId::kOutputAccessoryMode),
                 static_cast<int16_t>(device.GetSelectedMemberId()));
      ListBinNames(device);
    }
    if (device.GetParent() != kInputSide) return;
    if (name == RWCString(kEnvelopeFeederName)) {
      WriteValue(S(AttributeId::kEnvelopeFeederOption), 1);
    } else if (name == RWCString(kDeepDrawerName)) {
      // This drawer takes the input slot even from a device found earlier, and turns job storage
      // on whatever the disk step decided.
      WriteString(S(AttributeId::kInputAccessory), kDeepDrawerName);
      WriteValue(S(AttributeId::kJobStorageOption), 1);
      WriteString(S(AttributeId::kOutputAccessory), "");
    } else if (ReadString(S(AttributeId::kInputAccessory)).isNull()) {
      // The older part is reported as its successor.
      WriteString(S(AttributeId::kInputAccessory),
                  name == RWCString(kFormerFeederName) ? kFormerFeederSuccessor : name.data());
    }
  }

  // The names of the accessory's bins 4 to 17, in order, as the list 314.
  void ListBinNames(GPaperHandlingDevice& device) {
    GObjectBase* list = S(AttributeId::kOutputBinNames);
    if (list == nullptr || !list->IsComposite()) return;
    // Emptied first, so an earlier accessory's names go even if this one has no bin in range; bins
    // 3 and 18 would be passed over.
    list->Clear();
    std::unique_ptr<GIteratorBase> members(device.CreateIterator());
    while (members != nullptr && members->Advance() != 0) {
      auto* bin = As<GBin>(members->Current());
      if (bin == nullptr || bin->GetBinID() < kFirstListedBin || bin->GetBinID() > kLastListedBin)
        continue;
      list->AddChild(new GStringAttribute(bin->GetName(), 0));
    }
  }

  GObjectBase* source_;
  GObjectBase* target_;
};

// The configuration of the printer's device peripheral (76).
GConfiguration* DeviceConfigurationOf(GPeripheralBase* printer) {
  // Without such a child peripheral, the printer itself stands for the device and its own
  // configuration is used.
  if (printer == nullptr) return nullptr;
  auto* device = As<GPeripheralBase>(printer->FindById(AttributeId::kPrinter));
  return device != nullptr ? device->GetConfiguration() : printer->GetConfiguration();
}

}  // namespace

int16_t ConfigToSettings(GUIExtensionInfo* info) {
  if (info == nullptr) return 0;
  GObjectBase* source = FindIn(DeviceConfigurationOf(info->printer), AttributeId::kDeviceOptions);
  GObjectBase* target = FindIn(info->jobSettings, AttributeId::kInstalledOptions);
  if (source == nullptr || target == nullptr) return 0;
  Copier(source, target).Run();
  return 0;
}
