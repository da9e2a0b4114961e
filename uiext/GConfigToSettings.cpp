/*
 * Carries the installed options of the printer's device configuration into the installable options
 * of the job settings. ConfigToSettings finds the two option trees and gives them to a Copier,
 * which reads from one (C) and writes to the other (S). The mode is copied first, and unless it is
 * 2 nothing else is. Plain values follow, then the accessory fields are emptied, and last the
 * paper-handling devices fill them in; that order matters because the device step tests whether a
 * field is still empty.
 */
#include "uiext/GConfigToSettings.h"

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
#include "uiext/GSettingsPriv.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::FindIn;

namespace {

// In the installed options of the configuration (C) and the installable
// options of the job settings (S).
constexpr int32_t kInstalledOptionsId = 228;
constexpr int32_t kModeId = 313;
constexpr int32_t kCopiedMode = 2;
constexpr int32_t kMemoryRangeId = 202;       // C: a range
constexpr int32_t kMemoryId = 307;            // S
constexpr int32_t kDuplexUnitSourceId = 204;  // C
constexpr int32_t kDuplexUnitId = 308;        // S
constexpr int32_t kUserFormsId = 701;         // C and S: a composite
constexpr int32_t kDiskSourceId = 226;        // C
constexpr int32_t kDiskId = 239;              // S
constexpr int32_t kDiskLinkedId = 441;        // S
constexpr int32_t kStorageId = 520;           // S
constexpr int32_t kInputAccessoryId = 315;    // S: a string
constexpr int32_t kEnvelopeFeederId = 275;    // S
constexpr int32_t kOutputAccessoryId = 316;   // S: a string
constexpr int32_t kOutputModeId = 213;        // S
constexpr int32_t kOutputBinNamesId = 314;    // S: a list of strings
constexpr int32_t kInputMemberId = 274;       // S
constexpr int32_t kInputMemberSevenId = 320;  // S

// Parent codes of the paper-handling devices.
constexpr int32_t kInputSide = 0;
constexpr int32_t kOutputSide = 1;
// The output accessory's bins whose names the job settings list.
constexpr int16_t kFirstListedBin = 4;
constexpr int16_t kLastListedBin = 17;

// Device names are compared with these as whole strings, so a name that differs in one character
// is treated as an ordinary accessory.
constexpr const char* kEnvelopeFeederName = "AX214";
constexpr const char* kDeepDrawerName = "Deep Input Drawer";
constexpr const char* kFormerFeederName = "AX212";
constexpr const char* kFormerFeederSuccessor = "AX211";

// The 16-bit value of a value or range attribute; false when there is none.
bool ReadValue(GObjectBase* object, int16_t* value) {
  // The value is left untouched when neither type fits, so callers that ignore the result must
  // preset it, as Run does with the disk setting.
  if (auto* plain = As<GValueAttribute>(object)) {
    *value = plain->GetValue();
    return true;
  }
  if (auto* range = As<GRangeAttribute>(object)) {
    *value = range->GetValue();
    return true;
  }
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

RWCString ReadString(GObjectBase* object) {
  auto* string = As<GStringAttribute>(object);
  // A missing attribute reads as an empty string; a caller that must tell the two apart has to
  // test the object itself.
  return string != nullptr ? string->GetValue() : RWCString();
}

// Both trees are borrowed, not owned, and must not be null: Run calls the target directly when it
// replaces the user forms.
class Copier {
 public:
  Copier(GObjectBase* source, GObjectBase* target) : source_(source), target_(target) {}

  void Run() {
    int16_t mode = 0;
    const bool known = ReadValue(C(kModeId), &mode);
    // Written before the test below, so the settings receive the mode even when the other options
    // are left as they were.
    if (known) WriteValue(S(kModeId), mode);
    if (!known || mode != kCopiedMode) return;

    CopyValue(kMemoryRangeId, kMemoryId);
    CopyValue(kDuplexUnitSourceId, kDuplexUnitId);
    if (GObjectBase* forms = C(kUserFormsId)) target_->ReplaceById(kUserFormsId, forms);
    int16_t disk = 0;
    // Reduces the source value to a flag: 3 gives 1, while 0 or a negative value gives 0.
    if (ReadValue(C(kDiskSourceId), &disk)) WriteValue(S(kDiskId), disk > 0 ? 1 : 0);
    int16_t linked = 0;
    // Must come after 239 is written, because 520 is derived from the setting and not from the
    // configuration. With 441 at 1, a 239 of 1 makes 520 1; an unreadable 239 leaves the preset 0,
    // so 520 becomes 0.
    if (ReadValue(S(kDiskLinkedId), &linked) && linked == 1) {
      int16_t diskSetting = 0;
      ReadValue(S(kDiskId), &diskSetting);
      WriteValue(S(kStorageId), diskSetting == 1 ? 1 : 0);
    }

    // Emptied before the devices are visited, since CopyDevice takes an empty string to mean that
    // no accessory has been reported yet. A name left from an earlier run would otherwise block
    // the present one.
    WriteString(S(kInputAccessoryId), "");
    WriteValue(S(kEnvelopeFeederId), 0);
    WriteString(S(kOutputAccessoryId), "");
    for (GObjectBase* child : ChildrenOf(C(AttributeId::kPaperHandlingDevices))) {
      if (auto* device = As<GPaperHandlingDevice>(child)) CopyDevice(*device);
    }
  }

 private:
  GObjectBase* C(int32_t id) { return FindIn(source_, id); }
  GObjectBase* S(int32_t id) { return FindIn(target_, id); }

  void CopyValue(int32_t from, int32_t to) {
    int16_t value = 0;
    if (ReadValue(C(from), &value)) WriteValue(S(to), value);
  }

  void CopyDevice(GPaperHandlingDevice& device) {
    if (device.IsOptional() == 0) {
      // Of the devices that are not optional, only those on the input side with a choice of
      // members are recorded. Selected member 7 sets 274 to 7 and 320 to 1; member 3 sets them to
      // 3 and 0.
      if (device.GetParent() != kInputSide || device.GetMemberCount() <= 1) return;
      const auto member = static_cast<int16_t>(device.GetSelectedMemberId());
      WriteValue(S(kInputMemberId), member);
      WriteValue(S(kInputMemberSevenId), member == 7 ? 1 : 0);
      return;
    }
    if (device.IsInstalled() == 0) return;
    const RWCString name = device.GetName();
    // An output device is recorded only while the field is empty, so the next one does not
    // overwrite it. The null test is needed because a missing attribute also reads as empty, and
    // the mode and bin names would then be written without a name.
    if (device.GetParent() == kOutputSide && ReadString(S(kOutputAccessoryId)).isNull() &&
        S(kOutputAccessoryId) != nullptr) {
      WriteString(S(kOutputAccessoryId), name.data());
      WriteValue(S(kOutputModeId), static_cast<int16_t>(device.GetSelectedMemberId()));
      ListBinNames(device);
    }
    if (device.GetParent() != kInputSide) return;
    if (name == RWCString(kEnvelopeFeederName)) {
      // The envelope feeder has a flag of its own and leaves the input accessory's name free for
      // another device.
      WriteValue(S(kEnvelopeFeederId), 1);
    } else if (name == RWCString(kDeepDrawerName)) {
      // Written without testing for an empty field, so the deep drawer replaces a name set by an
      // earlier device; an ordinary input device visited later finds the field filled and leaves
      // it.
      WriteString(S(kInputAccessoryId), kDeepDrawerName);
      WriteValue(S(kStorageId), 1);
      WriteString(S(kOutputAccessoryId), "");
    } else if (ReadString(S(kInputAccessoryId)).isNull()) {
      // The older part is reported as its successor.
      WriteString(S(kInputAccessoryId),
                  name == RWCString(kFormerFeederName) ? kFormerFeederSuccessor : name.data());
    }
  }

  // The names of the accessory's bins 4 to 17, in order, as the list 314.
  void ListBinNames(GPaperHandlingDevice& device) {
    GObjectBase* list = S(kOutputBinNamesId);
    if (list == nullptr || !list->IsComposite()) return;
    // Cleared first, so a second run does not append the names again.
    list->Clear();
    std::unique_ptr<GIteratorBase> members(device.CreateIterator());
    while (members != nullptr && members->Advance() != 0) {
      auto* bin = As<GBin>(members->Current());
      // Both limits are included: bins 4 and 17 are listed, 3 and 18 are not. Members that are not
      // bins are passed over.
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
  if (printer == nullptr) return nullptr;
  // The printer's own configuration is the fallback when no device peripheral is found beneath it.
  auto* device = As<GPeripheralBase>(printer->FindById(AttributeId::kPrinter));
  return device != nullptr ? device->GetConfiguration() : printer->GetConfiguration();
}

}  // namespace

// Returns 0 on every path, so the result does not tell the caller whether anything was copied.
int16_t ConfigToSettings(GUIExtensionInfo* info) {
  if (info == nullptr) return 0;
  GObjectBase* source = FindIn(DeviceConfigurationOf(info->printer), kInstalledOptionsId);
  GObjectBase* target = FindIn(info->jobSettings, AttributeId::kInstalledOptions);
  if (source == nullptr || target == nullptr) return 0;
  Copier(source, target).Run();
  return 0;
}
