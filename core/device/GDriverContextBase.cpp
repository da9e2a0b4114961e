/*
 * Holds one printer's object tree, its job settings and its code mappings, and answers questions
 * about media, trays, forms, resolutions, fonts and printer language from them. Most answers start
 * at GetDeviceConfiguration or GetJobSettings and look attributes up by ID, with a missing link
 * passed on as null. ApplyInstalledOptions copies the user's option settings into the device
 * configuration, which the tray enumeration then reads. The availability checks run on the
 * enumeration methods through small callbacks. The symmetric media pool and the color class are
 * cached until ResetCachedState, and the job settings are built on first use.
 */
#include "device/GDriverContextBase.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "device/GAttributeBase.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GMassStorageFonts.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GOSFactory.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GPdlDevice.h"
#include "device/GPeripheralBase.h"
#include "device/GPeripheralComposite.h"
#include "device/GRangeAttribute.h"
#include "device/GResourceMapping.h"
#include "device/GStringAttribute.h"
#include "device/GTray.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GLocaleInfo.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GPrinterDataBase.h"
#include "foundation/GPrinterQueueBase.h"
#include "foundation/GStatusCodes.h"
#include "foundation/GStringConversion.h"

namespace {

// Installable-option settings (inside the option set 365) and the targets
// ApplyInstalledOptions copies them to.
constexpr int32_t kInputAccessoryMemberOptionId = 318;
// The tray an envelope feeder's first member must be.
constexpr int16_t kEnvelopeTrayId = 5;
// Paper-handling parent values.
constexpr int32_t kInputSide = 0;
constexpr int32_t kOutputSide = 1;

constexpr char16_t kAddedFontsValue[] = u"AddedFonts";

GObjectBase* FindIn(GObjectBase* holder, int32_t id) {
  return holder != nullptr ? holder->FindById(id) : nullptr;
}

// The fallback is loaded first and stays in place when the attribute is missing or holds no
// readable number.
int16_t ValueOr(const GObjectBase* attribute, int16_t fallback) {
  int16_t value = fallback;
  ReadValue16(attribute, &value);
  return value;
}

// On a false result the text is left untouched, so callers must test the result before using it.
bool ReadString(const GObjectBase* attribute, RWCString* text) {
  if (attribute == nullptr || !attribute->IsKindOf(GStringAttribute::kClassId)) return false;
  *text = static_cast<const GStringAttribute*>(attribute)->GetValue();
  return true;
}

// Copies the value of `source` into `target` when both exist and the kinds
// fit (a string into a string attribute, a number into a value, range or
// 32-bit value attribute, a range keeping its bounds).
void CopyValue(GObjectBase* target, const GObjectBase* source) {
  if (target == nullptr || source == nullptr) return;
  // A string target takes a string source and nothing else; a numeric source is ignored here and
  // does not reach the integer path below.
  if (target->IsKindOf(GStringAttribute::kClassId)) {
    RWCString text;
    if (ReadString(source, &text)) static_cast<GStringAttribute*>(target)->SetValue(text);
    return;
  }
  int16_t value = 0;
  if (ReadValue16(source, &value)) SetIntegerValue(target, value);
}

// The direct children of `list`, in order (empty for null or a leaf).
std::vector<GObjectBase*> ChildrenOf(GObjectBase* list) {
  // The children are collected before the caller looks at them, so a caller may remove entries
  // from the container during its own loop. The pointers are plain and hold no reference: an entry
  // is valid only as long as something else keeps it.
  std::vector<GObjectBase*> children;
  if (list == nullptr) return children;
  std::unique_ptr<GIteratorBase> iterator(list->CreateIterator());
  if (iterator == nullptr) return children;
  while (iterator->Advance()) {
    if (GObjectBase* child = iterator->Current()) children.push_back(child);
  }
  return children;
}

// The IsKindOf test is what makes the static_cast valid. Null and objects of another kind both
// give null, so a lookup can be passed in directly.
template <typename T>
T* As(GObjectBase* object) {
  return object != nullptr && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

bool FirstMemberIsEnvelopeTray(const GPaperHandlingDevice& device) {
  std::vector<uint16_t> keys;
  device.ListMemberIds(keys);
  if (keys.empty()) return false;
  const GTray* tray = As<GTray>(device.FindMember(keys.front()));
  return tray != nullptr && tray->GetTrayID() == kEnvelopeTrayId;
}

// One axis of a centred imageable area: both margins become the larger one.
void CentreAxis(int16_t page, int16_t origin, int16_t extent, int16_t* newOrigin,
                int16_t* newExtent) {
  // With page 1000, origin 30 and extent 900 the far margin is 70, the larger one, so the new
  // origin is 70 and the new extent 860. The work is done in 32 bits and narrowed at the end.
  const int32_t margin = std::max<int32_t>(page - origin - extent, origin);
  *newOrigin = static_cast<int16_t>(margin);
  *newExtent = static_cast<int16_t>(page - 2 * margin);
}

bool IsLetterRegion(int32_t country) {
  // Both ends of each range belong to it: 2, 50 and 599 pass, while 3, 49 and 600 do not.
  return (country >= 0 && country <= 2) || (country >= 50 && country <= 59) ||
         (country >= 500 && country <= 599);
}

// Some custom media size among `entries` has that index.
bool IndexInUse(const std::vector<GObjectBase*>& entries, int16_t index) {
  return std::any_of(entries.begin(), entries.end(), [&](GObjectBase* entry) {
    const GCustomMediaSize* size = As<GCustomMediaSize>(entry);
    return size != nullptr && size->GetIndex() == index;
  });
}

}  // namespace

GDriverContextBase::GDriverContextBase() = default;

GDriverContextBase::~GDriverContextBase() {
  // The context owns all of these, and each may still be null, which delete accepts. The saved
  // default back end is a clone outside the printer tree, so deleting the printer does not reach
  // it.
  delete defaultBackEnd_;
  delete printer_;
  delete resourceMappings_;
  delete trayMappings_;
  delete formMappings_;
  delete jobSettings_;
  delete symmetricPool_;
}

// --- Operations of the derived classes --------------------------------------

void GDriverContextBase::LoadAppFlags() {}

GCommandRecorder* GDriverContextBase::GetDevice() { return nullptr; }

GUIDriverContext* GDriverContextBase::GetUIDriverContext() { return nullptr; }

GAttributeBase* GDriverContextBase::BuildDeviceSettings() { return nullptr; }

// While this returns null, GetJobSettings has nothing to keep and asks again on its next call. The
// methods here either test that result or pass it through FindIn, which accepts null.
GAttributeBase* GDriverContextBase::BuildJobSettings() { return nullptr; }

void GDriverContextBase::ReleaseJobResources() {}

GPrinterQueueBase* GDriverContextBase::CreateIdentifier() { return nullptr; }

GAttributeBase* GDriverContextBase::ReadJobSettings() { return nullptr; }

// --- Operations with a base behaviour ---------------------------------------

int16_t GDriverContextBase::UpdateFromDeviceStatus() {
  std::unique_ptr<GPrinterDataBase> provider(
      GetPortRegistry().OpenProvider(this, &portName_, kDeviceStatusCapability));
  GConfiguration* configuration = GetDeviceConfiguration();
  // A port without a provider and a printer without a configuration give the same status. The
  // provider works directly on the live configuration, so later lookups see what it changed.
  if (provider == nullptr || configuration == nullptr) return Status::kNoDeviceStatus;
  return static_cast<int16_t>(provider->UpdateDeviceConfiguration(configuration, 1));
}

int32_t GDriverContextBase::ApplyInstalledOptions(GAttributeBase* settings) {
  GObjectBase* source = settings != nullptr ? settings : GetJobSettings();
  if (source == nullptr) return 0;
  // The caller may pass the option set itself or a tree that contains it. When neither yields one,
  // each option() is null: the plain copies change nothing, but optional input and output devices
  // are still switched off in the loop below.
  GObjectBase* options = source->GetId() == AttributeId::kInstalledOptions
                             ? source
                             : source->FindById(AttributeId::kInstalledOptions);
  const auto option = [&](int32_t id) { return FindIn(options, id); };

  GObjectBase* installed = FindIn(GetDeviceConfiguration(), AttributeId::kDeviceOptions);
  GConfiguration* chain = nullptr;
  if (auto* peripheral =
          As<GPeripheralBase>(FindIn(GetDevicePeripheral(), AttributeId::kPrinterLanguageChain)))
    chain = peripheral->GetConfiguration();

  // The memory attribute of the language chain comes first, and the one among the installed
  // options is the substitute. Once shared, a single copy updates the value for both places.
  GObjectBase* rangeTarget = FindIn(chain, AttributeId::kPrinterMemory);
  if (rangeTarget == nullptr) {
    rangeTarget = FindIn(installed, AttributeId::kPrinterMemory);
    // The chain's configuration shares the object from now on.
    if (rangeTarget != nullptr && chain != nullptr) chain->AddChild(rangeTarget);
  }
  if (auto* range = As<GRangeAttribute>(rangeTarget))
    CopyValue(range, option(AttributeId::kMemoryOption));

  CopyValue(FindIn(installed, AttributeId::kDuplexUnit), option(AttributeId::kDuplexUnitOption));
  CopyValue(FindIn(installed, AttributeId::kCanCollate), option(AttributeId::kDeviceCollates));
  if (auto* flag = As<GValueAttribute>(FindIn(installed, AttributeId::kDiskInstalled))) {
    int16_t value = 0;
    // The flag is reduced to 0 or 1: an option value of 1 sets it, while 0 or 2 clears it. An
    // option that cannot be read leaves the flag alone.
    if (ReadValue16(option(AttributeId::kDiskOption), &value)) flag->SetValue(value == 1 ? 1 : 0);
  }
  CopyValue(FindIn(chain, AttributeId::kMassStorageFonts), option(AttributeId::kMassStorageFonts));

  // The value and name are scratch variables shared by all devices. Each use comes after a
  // successful read in the same condition, so a value left from an earlier device is not taken for
  // a new one.
  int16_t value = 0;
  RWCString name;
  bool inputAccessoryTaken = false;
  bool envelopeFeederTaken = false;
  GObjectBase* devices = FindIn(installed, AttributeId::kPaperHandlingDevices);
  for (GObjectBase* child : ChildrenOf(devices)) {
    GPaperHandlingDevice* device = As<GPaperHandlingDevice>(child);
    if (device == nullptr) continue;
    if (!device->IsOptional()) {
      // A built-in device is not switched on or off; the option merely picks its active member.
      // The choice applies where there is more than one member and the wanted one is among them,
      // so other devices keep their current member.
      if (ReadValue16(option(AttributeId::kInputMember), &value) && device->GetMemberCount() > 1 &&
          device->HasMember(static_cast<uint16_t>(value)))
        device->SelectMember(static_cast<uint16_t>(value));
      continue;
    }
    if (device->GetParent() == kOutputSide) {
      // Each optional output device is set one way or the other, so choosing a new accessory by
      // name also switches off the previous one. The mode is applied to the chosen device alone.
      const bool chosen =
          ReadString(option(AttributeId::kOutputAccessory), &name) && device->GetName() == name;
      device->SetInstalled(chosen ? 1 : 0);
      if (chosen && ReadValue16(option(AttributeId::kOutputAccessoryMode), &value))
        device->SelectMember(static_cast<uint16_t>(value));
      continue;
    }
    if (device->GetParent() != kInputSide) continue;
    // The device is switched off first because two separate options, the named accessory and the
    // envelope feeder, can switch it on again. Without this reset an accessory the user has
    // deselected would stay installed.
    device->SetInstalled(0);
    if (!inputAccessoryTaken && ReadString(option(AttributeId::kInputAccessory), &name) &&
        device->GetName() == name) {
      device->SetInstalled(1);
      if (ReadValue16(option(kInputAccessoryMemberOptionId), &value) &&
          device->GetMemberCount() > 1 && device->HasMember(static_cast<uint16_t>(value)))
        device->SelectMember(static_cast<uint16_t>(value));
      // From here on a second device with the same name stays off. The envelope feeder has its own
      // flag, so one accessory and one feeder can be installed together.
      inputAccessoryTaken = true;
    }
    if (!envelopeFeederTaken && ReadValue16(option(AttributeId::kEnvelopeFeederOption), &value) &&
        value == 1 && FirstMemberIsEnvelopeTray(*device)) {
      device->SetInstalled(1);
      envelopeFeederTaken = true;
    }
  }

  CopyValue(FindIn(installed, AttributeId::kHeldJobs), option(AttributeId::kHeldJobs));

  // The job-control chain names the output bin in the job header by the
  // output accessory installed and its mode, so it reads the devices set up
  // above, not a copy of its own that no installed option reaches. They go
  // into its own configuration, which its reported one shares.
  if (auto* jobControl =
          As<GPeripheralComposite>(FindIn(GetDevicePeripheral(), AttributeId::kJobControlChain))) {
    GConfiguration* own = jobControl->GetOwnConfiguration();
    // The pointers are compared, not the contents: once the job-control configuration shares these
    // very devices, a repeated call has nothing to replace.
    if (own != nullptr && devices != nullptr &&
        own->FindById(AttributeId::kPaperHandlingDevices) != devices) {
      // Replacing would put a clone in; the devices are shared instead.
      delete own->RemoveChildById(AttributeId::kPaperHandlingDevices);
      own->AddChild(devices);
    }
  }
  return 1;
}

void GDriverContextBase::ResetCachedState(const GPrinterQueueBase&) {
  // Neither value is recomputed here. The mark makes GetCachedConfigurationValue read again, and
  // the null pointer makes GetMediaPool build a new symmetric pool when one is next wanted.
  configurationStale_ = 1;
  delete symmetricPool_;
  symmetricPool_ = nullptr;
}

int32_t GDriverContextBase::ReleaseMemory() { return 0; }

int16_t GDriverContextBase::GetColorClass() { return GetCachedConfigurationValue(); }

int16_t GDriverContextBase::GetCachedConfigurationValue() {
  // The value is looked up in the printer's own configuration, not in that of the device
  // peripheral below it. The mark is cleared even if nothing was found, so the search is not
  // repeated until ResetCachedState.
  if (configurationStale_ != 0) {
    GConfiguration* configuration = printer_ != nullptr ? printer_->GetConfiguration() : nullptr;
    ReadValue16(FindIn(configuration, AttributeId::kColorClass), &colorClass_);
    configurationStale_ = 0;
  }
  return colorClass_;
}

int32_t GDriverContextBase::IsMediaAvailable(int32_t orientation, uint16_t xResolution,
                                             uint16_t yResolution, uint16_t paperCode) {
  // Returning 1 asks the enumeration to go on and 0 ends it; setting the selected flag is what
  // turns the overall result into 1. The user pointer carries the address of the wanted paper
  // code, which outlives the call.
  const GMediaCallback matchesCode = [](GMedia*, GResourceMapping* mapping, uint32_t, void* user,
                                        int32_t* selected) -> int32_t {
    if (mapping == nullptr || mapping->GetPublicId() != *static_cast<uint16_t*>(user)) return 1;
    *selected = 1;
    return 0;
  };
  if (EnumerateMatchingMedia(matchesCode, &paperCode, orientation, xResolution, yResolution, 1,
                             nullptr) == 1)
    return 1;
  // The user's custom sizes are kept in the job settings, not in the media pool, so they need a
  // second pass. Their index is translated to a public code; orientation and resolution play no
  // part in this comparison.
  for (GObjectBase* entry : ChildrenOf(FindIn(GetJobSettings(), AttributeId::kCustomMediaSizes))) {
    const GCustomMediaSize* size = As<GCustomMediaSize>(entry);
    uint16_t code = 0;
    if (size != nullptr && DeviceToPublicCode(size->GetIndex(), &code) && code == paperCode)
      return 1;
  }
  return 0;
}

int32_t GDriverContextBase::IsRemotePrinter() { return 0; }

int32_t GDriverContextBase::IsPaperSourceAvailable(uint16_t source) {
  const GTrayCallback matchesSource = [](GTray*, GResourceMapping* mapping, uint32_t, void* user,
                                         int32_t* selected) -> int32_t {
    if (mapping == nullptr || mapping->GetPublicId() != *static_cast<uint16_t*>(user)) return 1;
    *selected = 1;
    return 0;
  };
  // Mapped enumeration is requested, so trays without a public code are skipped. The enumeration's
  // -1 for no match becomes 0 here.
  return EnumerateTrays(matchesSource, &source, 1, nullptr) == 1 ? 1 : 0;
}

int32_t GDriverContextBase::IsResolutionSupported(int16_t xResolution, int16_t yResolution) {
  for (GObjectBase* entry :
       ChildrenOf(FindIn(GetDeviceConfiguration(), AttributeId::kResolutionList))) {
    int16_t x = 0;
    int16_t y = 0;
    // Both axes must be present and equal in the same entry: an entry of 600 by 300 does not
    // satisfy a request for 300 by 600.
    if (ReadValue16(entry->FindById(AttributeId::kHorizontalResolution), &x) &&
        ReadValue16(entry->FindById(AttributeId::kVerticalResolution), &y) && x == xResolution &&
        y == yResolution)
      return 1;
  }
  return 0;
}

int32_t GDriverContextBase::PublicToDeviceCode(uint16_t publicCode, int16_t* deviceValue) {
  // On a 0 result the output is not written, here and in DeviceToPublicCode, so callers must test
  // the result first.
  if (resourceMappings_ == nullptr || deviceValue == nullptr) return 0;
  const GResourceMapping* mapping = resourceMappings_->FindByPublicId(publicCode);
  if (mapping == nullptr) return 0;
  *deviceValue = mapping->GetDeviceId();
  return 1;
}

int32_t GDriverContextBase::DeviceToPublicCode(int16_t deviceValue, uint16_t* publicCode) {
  if (resourceMappings_ == nullptr || publicCode == nullptr) return 0;
  const GResourceMapping* mapping = resourceMappings_->FindByDeviceId(deviceValue);
  if (mapping == nullptr) return 0;
  *publicCode = mapping->GetPublicId();
  return 1;
}

int16_t GDriverContextBase::GetDefaultMediaForCountry() {
  GOSFactory* factory = GetOSFactory();
  const std::unique_ptr<GLocaleInfo> locale(factory != nullptr ? factory->CreateLocaleInfo()
                                                               : nullptr);
  // Without a factory or locale information the letter-region medium is the default.
  if (locale == nullptr) return kLetterRegionMedia;
  return IsLetterRegion(locale->GetCountryCode()) ? kLetterRegionMedia : kOtherRegionMedia;
}

int32_t GDriverContextBase::AddCustomMediaSize(GCustomMediaSize* size, GObjectBase* list) {
  if (size == nullptr || list == nullptr) return 0;
  // The list is read before anything changes, so an entry about to be replaced by name still
  // counts as using its index. The search takes the lowest free index: with the first two in use,
  // the size gets the third.
  const std::vector<GObjectBase*> entries = ChildrenOf(list);
  int16_t index = kFirstCustomIndex;
  while (index <= kLastCustomIndex && IndexInUse(entries, index)) ++index;
  // With no index free the call ends before the size or the list has been touched, and the size
  // remains the caller's.
  if (index > kLastCustomIndex) return 0;
  size->SetIndex(index);
  size->MarkChanged();
  for (GObjectBase* entry : entries) {
    const GCustomMediaSize* held = As<GCustomMediaSize>(entry);
    // A new size replaces an older one of the same name. The comparison with the size itself keeps
    // it from being deleted here when the list already holds it.
    if (held != nullptr && held != size && held->GetName() == size->GetName())
      delete list->RemoveChild(entry);
  }
  list->AddChild(size);
  return 1;
}

int32_t GDriverContextBase::RemoveCustomMediaSize(GCustomMediaSize* size, GObjectBase* list) {
  if (size == nullptr) return 0;
  GObjectBase* entry = list != nullptr ? list->FindSame(size) : nullptr;
  GObjectBase* removed = entry != nullptr ? list->RemoveChild(entry) : nullptr;
  // FindSame may return an equal but different object, so the removed entry and the size handed in
  // can be two objects. The first test avoids deleting one object twice, and the second leaves
  // alone a size that is still counted elsewhere. The caller must not rely on the size afterwards,
  // even when 0 is returned.
  if (removed != size) delete removed;
  if (size->References() == 0) delete size;
  return removed != nullptr ? 1 : 0;
}

int32_t GDriverContextBase::EnumerateTrayForms(GFormCallback, void*, GAttributeBase*) { return 0; }

int32_t GDriverContextBase::EnumeratePaperForms(GFormCallback, void*, GAttributeBase*) { return 0; }

int32_t GDriverContextBase::CheckPaperCode(GAttributeBase* settings, uint32_t paperCode) {
  // Settings that are missing are passed on as 0, for the orientation as well as for both
  // resolutions.
  GObjectBase* resolution = FindIn(settings, AttributeId::kResolutionGroup);
  return IsPaperCodeSupported(settings, paperCode,
                              ValueOr(FindIn(settings, AttributeId::kOrientation), 0),
                              ValueOr(FindIn(resolution, AttributeId::kHorizontalResolution), 0),
                              ValueOr(FindIn(resolution, AttributeId::kVerticalResolution), 0));
}

int32_t GDriverContextBase::IsPaperCodeSupported(GAttributeBase*, uint32_t paperCode, int32_t,
                                                 int16_t, int16_t) {
  if (paperCode >= kFirstCustomPaperCode) return kPaperCodeNotSupported;
  GObjectBase* codes = FindIn(GetDeviceConfiguration(), AttributeId::kPaperList);
  // A device without a paper list places no restriction, so each code below the custom range
  // counts as supported. A list that exists but is empty supports none.
  if (codes == nullptr) return kPaperCodeSupported;
  for (GObjectBase* entry : ChildrenOf(codes)) {
    const GValueAttribute* value = As<GValueAttribute>(entry);
    // The cast keeps a negative stored value within 16 bits; widened directly, it would become a
    // huge number and match no 16-bit code.
    if (value != nullptr && static_cast<uint16_t>(value->GetValue()) == paperCode)
      return kPaperCodeSupported;
  }
  return kPaperCodeNotSupported;
}

RWWString GDriverContextBase::GetConfigurationString() {
  RWCString text;
  RWWString wide;
  if (ReadString(FindIn(GetDeviceConfiguration(), kConfigurationStringId), &text))
    NarrowToWide(text, wide);
  return wide;
}

int32_t GDriverContextBase::ApplyNamedEntry(const RWWString& name, GAttributeBase* target) {
  if (target == nullptr) return 0;
  int32_t matched = 0;
  for (GObjectBase* entry : ChildrenOf(FindIn(GetDeviceConfiguration(), kNamedEntriesId))) {
    RWCString entryName;
    RWWString wideName;
    if (!ReadString(entry->FindById(kNamedEntryNameId), &entryName)) continue;
    NarrowToWide(entryName, wideName);
    // The loop goes on after a match, so entries with the same name are applied in order and a
    // later one has the last word. A match counts even if the entry holds no settings to assign.
    if (wideName != name) continue;
    if (auto* settings = As<GAttributeBase>(entry->FindById(AttributeId::kSettings)))
      target->Assign(settings);
    matched = 1;
  }
  return matched;
}

// --- Non-virtual operations -------------------------------------------------

void GDriverContextBase::SetPrinter(GPeripheralBase* printer) {
  if (printer == printer_) return;
  // The saved default back end describes the old printer and goes with it; otherwise a later
  // SelectPrinterLanguage would restore the wrong language. The new printer is taken over, and
  // pointers into the old tree become invalid.
  delete defaultBackEnd_;
  defaultBackEnd_ = nullptr;
  delete printer_;
  printer_ = printer;
}

void GDriverContextBase::SetResourceMappings(GResourceMappingList* mappings) {
  // The context takes the list over and deletes the previous one. Without this test, setting the
  // same list again would delete it and keep a dangling pointer; the two setters below follow the
  // same rule.
  if (mappings == resourceMappings_) return;
  delete resourceMappings_;
  resourceMappings_ = mappings;
}

void GDriverContextBase::SetTrayMappings(GResourceMappingList* mappings) {
  if (mappings == trayMappings_) return;
  delete trayMappings_;
  trayMappings_ = mappings;
}

void GDriverContextBase::SetFormMappings(GResourceMappingList* mappings) {
  if (mappings == formMappings_) return;
  delete formMappings_;
  formMappings_ = mappings;
}

GAttributeBase* GDriverContextBase::GetJobSettings() {
  if (jobSettings_ == nullptr) jobSettings_ = BuildJobSettings();
  return jobSettings_;
}

void GDriverContextBase::ReplaceJobSettings(GAttributeBase* settings) {
  if (settings == jobSettings_) return;
  // Attributes obtained from the old settings are invalid after this. Passing null makes the next
  // GetJobSettings build a fresh set.
  delete jobSettings_;
  jobSettings_ = settings;
}

GPeripheralBase* GDriverContextBase::GetDevicePeripheral() const {
  // Asked for every drawing call: the kind bit, not the walk up the kind
  // tests.
  return GAsKind<GPeripheralBase>(FindIn(printer_, AttributeId::kPrinter));
}

GConfiguration* GDriverContextBase::GetDeviceConfiguration() const {
  GPeripheralBase* device = GetDevicePeripheral();
  return device != nullptr ? device->GetConfiguration() : nullptr;
}

GPdlDevice* GDriverContextBase::GetPdlDevice() const {
  GPeripheralBase* device = GetDevicePeripheral();
  // The search goes by kind, so a back end of a derived class is found too; that kind match is
  // what the static_cast below relies on.
  GObjectBase* found = device != nullptr ? device->FindByKind(kPdlDeviceClassId) : nullptr;
  return found != nullptr ? static_cast<GPdlDevice*>(found) : nullptr;
}

GMediaPool* GDriverContextBase::GetMediaList() const {
  return As<GMediaPool>(FindIn(GetDeviceConfiguration(), AttributeId::kMediaPool));
}

GObjectBase* GDriverContextBase::GetPaperHandlingDevices() const {
  return FindIn(GetDeviceConfiguration(), AttributeId::kPaperHandlingDevices);
}

GMediaPool* GDriverContextBase::GetMediaPool() {
  GAttributeBase* job = GetJobSettings();
  const int16_t alternative = ValueOr(FindIn(job, AttributeId::kEmulateMarginsScale), 0);
  const int16_t symmetric = ValueOr(FindIn(job, AttributeId::kEmulateMarginsReplace), 0);
  GConfiguration* configuration = GetDeviceConfiguration();
  if (configuration == nullptr) return nullptr;
  // The alternative list takes precedence when both emulation settings are on. If the
  // configuration lacks that list the result is null, with no return to the normal pool.
  if (alternative != 0) return As<GMediaPool>(configuration->FindById(kAlternativeMediaListId));
  GMediaPool* pool = As<GMediaPool>(configuration->FindById(AttributeId::kMediaPool));
  if (symmetric == 0 || pool == nullptr) return pool;
  // The symmetric pool is built once and kept by the context, so callers must not delete the
  // result or hold it across ResetCachedState. If building fails, the normal pool is used instead.
  if (symmetricPool_ == nullptr) symmetricPool_ = BuildSymmetricPool(*pool);
  return symmetricPool_ != nullptr ? symmetricPool_ : pool;
}

GMediaPool* GDriverContextBase::BuildSymmetricPool(GMediaPool& pool) {
  std::unique_ptr<GMediaPool> result(new (std::nothrow) GMediaPool(0));
  if (result == nullptr) return nullptr;
  for (GObjectBase* child : ChildrenOf(&pool)) {
    const GMedia* media = As<GMedia>(child);
    if (media == nullptr) continue;
    const GPoint16& page = media->GetSize();
    const GPoint16& origin = media->GetImageableOrigin();
    const GPoint16& extent = media->GetImageableSize();
    int16_t left = 0;
    int16_t width = 0;
    int16_t top = 0;
    int16_t height = 0;
    CentreAxis(page.GetX(), origin.GetX(), extent.GetX(), &left, &width);
    CentreAxis(page.GetY(), origin.GetY(), extent.GetY(), &top, &height);
    auto* copy = new (std::nothrow)
        GMedia(media->GetName().data(), page, GPoint16(width, height), GPoint16(left, top),
               media->GetOrientation(), media->GetPaperId(), media->GetXResolution(),
               media->GetYResolution(), media->GetId(), media->GetMediaId(),
               media->GetSecondaryName().data(), media->GetMediaTypeName().data());
    // The unique_ptr frees the pool with the copies made so far, so the caller gets a complete
    // pool or none.
    if (copy == nullptr) return nullptr;
    result->AddChild(copy);
  }
  return result.release();
}

int32_t GDriverContextBase::EnumerateMatchingMedia(GMediaCallback callback, void* user,
                                                   int32_t orientation, uint16_t xResolution,
                                                   uint16_t yResolution, int32_t mapped,
                                                   uint32_t* count) {
  uint32_t visited = 0;
  // The result stays -1 until a medium is selected, or until one is counted when there is no
  // callback or user pointer. A count alone therefore does not tell whether anything was selected.
  int32_t result = -1;
  GMediaPool* pool = GetMediaPool();
  if (pool != nullptr) {
    std::unique_ptr<GIteratorBase> iterator(pool->CreateFilteredIterator(
        pool->ListedOrientation(orientation, GetDeviceConfiguration()), xResolution, yResolution));
    while (iterator != nullptr && iterator->Advance()) {
      GMedia* media = As<GMedia>(iterator->Current());
      if (media == nullptr) continue;
      GResourceMapping* mapping = nullptr;
      if (mapped != 0) {
        mapping = resourceMappings_ != nullptr
                      ? resourceMappings_->FindByDeviceId(media->GetPaperId())
                      : nullptr;
        // A medium without a mapping is passed over before the counter moves, so the indexes given
        // to the callback have no gaps.
        if (mapping == nullptr) continue;
      }
      if (user == nullptr || callback == nullptr) {
        result = 1;
        ++visited;
        continue;
      }
      int32_t selected = 0;
      // The callback gets the zero-based index, and the counter moves on before the stop test. If
      // it selects the second of three media and returns 0, the count is 2 and the result 1.
      const int32_t next = callback(media, mapping, visited, user, &selected);
      ++visited;
      if (selected == 1) result = 1;
      if (next != 1) break;
    }
  }
  if (count != nullptr) *count = visited;
  return result;
}

int32_t GDriverContextBase::EnumerateTrays(GTrayCallback callback, void* user, int32_t mapped,
                                           uint32_t* count) {
  uint32_t visited = 0;
  int32_t result = -1;
  bool stopped = false;
  for (GObjectBase* child : ChildrenOf(GetPaperHandlingDevices())) {
    const GPaperHandlingDevice* device = As<GPaperHandlingDevice>(child);
    // The installed state set by ApplyInstalledOptions decides here: trays of an accessory that is
    // switched off, and devices on the output side, are not reported.
    if (device == nullptr || !device->IsInstalled() || device->GetParent() != kInputSide) continue;
    for (GTray* tray : device->ListTrays()) {
      GResourceMapping* mapping = nullptr;
      if (mapped != 0) {
        mapping =
            trayMappings_ != nullptr ? trayMappings_->FindByDeviceId(tray->GetTrayID()) : nullptr;
        if (mapping == nullptr) continue;
      }
      if (user == nullptr || callback == nullptr) {
        result = 1;
        ++visited;
        continue;
      }
      int32_t selected = 0;
      const int32_t next = callback(tray, mapping, visited, user, &selected);
      ++visited;
      if (selected == 1) result = 1;
      if (next != 1) {
        // The break leaves just the tray loop; the flag carries the stop to the device loop.
        stopped = true;
        break;
      }
    }
    if (stopped) break;
  }
  if (count != nullptr) *count = visited;
  return result;
}

int32_t GDriverContextBase::EnumerateFormMappings(GFormCallback callback, void* user,
                                                  int32_t passObjects, uint32_t* count) {
  uint32_t visited = 0;
  int32_t result = -1;
  const bool calls = user != nullptr && callback != nullptr;
  for (GObjectBase* entry : ChildrenOf(formMappings_)) {
    GResourceMapping* mapping = As<GResourceMapping>(entry);
    if (mapping == nullptr) continue;
    ++visited;
    if (!calls) {
      result = 1;
      continue;
    }
    int32_t selected = 0;
    const int32_t next =
        callback(passObjects != 0 ? mapping : nullptr, visited - 1, user, &selected, nullptr);
    if (selected == 1) result = 1;
    if (next != 1) break;
  }

  GResourceMappingList userForms;
  // These mappings belong to the local list and are destroyed when the method returns, so a
  // callback must not keep the pointer it is given.
  BuildFormMappings(&userForms);
  const std::vector<GObjectBase*> forms =
      ChildrenOf(FindIn(GetJobSettings(), AttributeId::kUserForms));
  const std::vector<GObjectBase*> mappings = ChildrenOf(&userForms);
  for (size_t i = 0; i < mappings.size(); ++i) {
    ++visited;
    if (!calls) {
      result = 1;
      continue;
    }
    RWCString name;
    // Mapping i belongs to form i, because BuildFormMappings creates one for each child in the
    // same order. The name is therefore taken by position.
    if (passObjects != 0 && i < forms.size()) ReadString(forms[i], &name);
    int32_t selected = 0;
    callback(passObjects != 0 ? static_cast<GResourceMapping*>(mappings[i]) : nullptr, visited - 1,
             user, &selected, passObjects != 0 ? name.data() : nullptr);
    if (selected == 1) result = 1;
  }
  if (count != nullptr) *count = visited;
  return result;
}

void GDriverContextBase::BuildFormMappings(GResourceMappingList* list) {
  if (list == nullptr) return;
  const std::vector<GObjectBase*> forms =
      ChildrenOf(FindIn(GetJobSettings(), AttributeId::kUserForms));
  for (size_t i = 0; i < forms.size(); ++i) {
    auto* mapping =
        new (std::nothrow) GResourceMapping(0, static_cast<uint16_t>(kFirstUserFormCode + i),
                                            static_cast<int16_t>(kFirstUserFormValue + i));
    if (mapping == nullptr) return;
    // Every user form has string ID 0, which AddMapping would refuse after
    // the first one.
    list->Children().Append(GCountedPtr(mapping));
  }
}

int32_t GDriverContextBase::FindFormMapping(uint16_t publicCode) {
  // The printer's own forms are checked first; the temporary list for the user forms is built if
  // the code is not among them.
  if (formMappings_ != nullptr && formMappings_->FindByPublicId(publicCode) != nullptr) return 1;
  GResourceMappingList userForms;
  BuildFormMappings(&userForms);
  return userForms.FindByPublicId(publicCode) != nullptr ? 1 : 0;
}

GDeviceFontListComposite* GDriverContextBase::LoadAddedFonts() {
  GObjectBase* stored = ReadPrinterDataObject(kAddedFontsValue);
  GDeviceFontListComposite* fonts = As<GDeviceFontListComposite>(stored);
  // A stored object of another class is dropped and treated as if no fonts had been saved.
  if (fonts == nullptr) delete stored;

  UpdateMassStorageFontsFlag(this);
  // The flag has just been updated, so it is current here. With the flag off but lists still
  // stored, the loop has to run, as it is what removes lists whose source is gone.
  if (!IsMassStorageFontsEnabled(this) && (fonts == nullptr || fonts->GetCount() == 0))
    return fonts;

  bool changed = false;
  for (int32_t source = 0; source < static_cast<int32_t>(kMassStorageFontListIds.size());
       ++source) {
    GFontDescriptionFile file(this, source);
    int32_t listId = 0;
    if (file.Open(&listId) != nullptr && !IsMassStorageDeviceDisabled(this, source)) {
      if (fonts == nullptr) fonts = new (std::nothrow) GDeviceFontListComposite;
      if (fonts == nullptr) return nullptr;
      // The list ID from the header is the key for the lookup and replacement below. If the header
      // cannot be read, the list already held stays.
      if (file.ReadHeader(&listId) == nullptr) continue;
      const auto* held = dynamic_cast<const GDeviceFontList*>(fonts->FindList(listId));
      // The held list is reused unless the file has been saved since: with revision 5 held, a save
      // count of 5 keeps it and 6 loads the file again.
      if (held != nullptr && file.GetSaveCount() <= held->GetRevision()) continue;
      GDeviceFontList* list = file.CreateFontList();
      if (list == nullptr) continue;
      // The old list is removed after the new one has been created, so a file that fails to load
      // does not cost the user the fonts already known.
      delete fonts->RemoveList(listId);
      fonts->AddList(list);
      changed = true;
      continue;
    }
    // This point is reached when the file did not open or its device is disabled. For a remote
    // printer that does not count as proof that the fonts are gone, so the stored list is kept.
    if (fonts == nullptr || IsRemotePrinter()) continue;
    if (GObjectBase* dropped = fonts->RemoveList(kMassStorageFontListIds[source])) {
      delete dropped;
      changed = true;
    }
  }

  if (changed) {
    // Whenever something changed, fonts is not null, since both places that set the flag work on
    // an existing composite. Writing back on a change alone avoids storing the object at each
    // load.
    SetMassStorageFontsEnabled(fonts->GetCount() > 0 ? 1 : 0, this);
    WritePrinterDataObject(kAddedFontsValue, fonts);
  }
  return fonts;
}

void GDriverContextBase::MergeMassStorageFonts(GDeviceFontListComposite* added) {
  auto* lists =
      As<GDeviceFontListComposite>(FindIn(GetDeviceConfiguration(), AttributeId::kDeviceFontLists));
  if (lists == nullptr) return;
  const bool addedEmpty = added == nullptr || added->GetCount() == 0;
  for (const int32_t listId : kMassStorageFontListIds) {
    if (lists->FindList(listId) == nullptr) continue;
    // Lists that the added fonts no longer contain are removed first, because Merge replaces and
    // inserts but does not delete. Lists under IDs other than the mass-storage ones are not
    // removed here.
    if (addedEmpty || added->FindList(listId) == nullptr) delete lists->RemoveList(listId);
  }
  // Merge stores clones, so the added composite stays with the caller.
  if (!addedEmpty) lists->Merge(*added);
}

GObjectBase* GDriverContextBase::ReadPrinterDataObject(const RWWString& name) {
  GOSFactory* factory = GetOSFactory();
  // The caller owns the object returned; LoadAddedFonts deletes it when it is of the wrong class.
  return factory != nullptr ? factory->LoadPrinterDataObject(this, name) : nullptr;
}

int32_t GDriverContextBase::WritePrinterDataObject(const RWWString& name,
                                                   const GObjectBase* object) {
  GOSFactory* factory = GetOSFactory();
  return factory != nullptr ? factory->StorePrinterDataObject(this, name, object) : 0;
}

// --- The printer language of a job ---------------------------------------------

namespace {

// The offered back end of class `classId` in the device configuration's
// choices, or null.
GPdlDevice* FindOfferedBackEnd(GObjectBase* configuration, int32_t classId) {
  for (GObjectBase* child :
       ChildrenOf(FindIn(configuration, AttributeId::kPrinterLanguageChoices))) {
    if (child->IsKindOf(GDriverContextBase::kPdlDeviceClassId) &&
        static_cast<int32_t>(child->isA()) == classId)
      return static_cast<GPdlDevice*>(child);
  }
  return nullptr;
}

}  // namespace

int32_t GDriverContextBase::OffersPrinterLanguage(int32_t classId) {
  if (classId == 0) return 1;
  // After a selection the default may be absent from the list of choices, so the saved copy is
  // consulted in place of the back end now in the chain.
  const GPdlDevice* current = defaultBackEnd_ != nullptr ? defaultBackEnd_ : GetPdlDevice();
  if (current != nullptr && static_cast<int32_t>(current->isA()) == classId) return 1;
  return FindOfferedBackEnd(GetDeviceConfiguration(), classId) != nullptr ? 1 : 0;
}

int32_t GDriverContextBase::SelectPrinterLanguage(int32_t classId) {
  GPeripheralBase* device = GetDevicePeripheral();
  GPdlDevice* current = GetPdlDevice();
  // Without a device or back end nothing can be switched, so just the request for the default,
  // class 0, counts as fulfilled.
  if (device == nullptr || current == nullptr) return classId == 0 ? 1 : 0;
  // Until a selection first replaces it, the chain holds the default.
  const auto defaultClass =
      static_cast<int32_t>(defaultBackEnd_ != nullptr ? defaultBackEnd_->isA() : current->isA());
  const int32_t wanted = classId == 0 ? defaultClass : classId;
  if (static_cast<int32_t>(current->isA()) == wanted) return 1;

  // A request for the default gets this far only if another back end is active, which means the
  // copy was saved earlier. With default A, selecting B saves a clone of A and applies B;
  // selecting 0 then applies that clone.
  GPdlDevice* source = wanted == defaultClass
                           ? defaultBackEnd_
                           : FindOfferedBackEnd(GetDeviceConfiguration(), wanted);
  if (source == nullptr) return 0;
  // The copy must be made before ApplyTo replaces the back end in the chain, or the default would
  // be lost. If cloning fails the chain is left as it is. Later selections find the copy already
  // there and do not overwrite it.
  if (defaultBackEnd_ == nullptr) {
    GObjectBase* copy = current->Clone();
    if (copy == nullptr || !copy->IsKindOf(kPdlDeviceClassId)) {
      delete copy;
      return 0;
    }
    defaultBackEnd_ = static_cast<GPdlDevice*>(copy);
    // The copy keeps the chain's listener links; it stays out of the tree.
    while (defaultBackEnd_->ListenerCount() != 0)
      defaultBackEnd_->RemoveListener(defaultBackEnd_->ListenerAt(0));
  }
  source->ApplyTo(device);
  // The chain is searched again because the earlier pointer may no longer be the active back end;
  // success is judged by what the chain now holds.
  GPdlDevice* now = GetPdlDevice();
  return now != nullptr && static_cast<int32_t>(now->isA()) == wanted ? 1 : 0;
}

int32_t GDriverContextBase::ApplyPrinterLanguageSelection() {
  GObjectBase* jobOptions = FindIn(GetJobSettings(), AttributeId::kJobOptions);
  // Missing job settings or a missing selection read as 0, which selects the default language.
  return SelectPrinterLanguage(
      IntegerValueIn(jobOptions, AttributeId::kPrinterLanguageSelection, 0));
}
