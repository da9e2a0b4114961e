/*
 * Keeps a set of members keyed by 16-bit IDs in a small hash table, with one selected ID and the
 * installation flags beside it. AddMember and restoreGuts both insert through PutMember, so a key
 * occurs at most once and the count grows only for a new key. Lookup, removal and selection go
 * straight to the key's bucket, while the listing, the entry figures and the stored form walk the
 * buckets in table order. binaryStoreSize, saveGuts and restoreGuts describe one byte layout and
 * have to change together.
 */
#include "device/GPaperHandlingDevice.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "device/GPaperHandlingPriv.h"
#include "device/GTray.h"
#include "foundation/GStatusCodes.h"

G_DEFINE_COLLECTABLE(GPaperHandlingDevice)

namespace {

// A stored member takes at least its key and a nil pointer form.
constexpr size_t kMinStoredMember = 2 + 6;

// With 16 buckets, keys 3, 19 and 35 all land in bucket 3. Table order is therefore not numeric
// order: if 19 was added before 3, it is listed first.
size_t BucketOf(const uint16_t& key) { return key % GPaperHandlingDevice::kBucketCount; }

}  // namespace

GPaperHandlingDevice::GPaperHandlingDevice() = default;

// Tests the argument `optional`, where any nonzero value lets `installed` through unchanged. The
// members and the selection start empty and are filled by later AddMember calls.
GPaperHandlingDevice::GPaperHandlingDevice(const char* name, const int32_t& parent,
                                           const int32_t& optional, const int32_t& installed,
                                           const int32_t& detectionMethod,
                                           const int32_t& replySelectionMode,
                                           const int32_t& attributeId)
    : GAttributeBase(attributeId),
      name_(name),
      parent_(parent),
      optional_(optional),
      installed_(optional == 0 ? 1 : installed),
      detectionMethod_(detectionMethod),
      replySelectionMode_(replySelectionMode) {}

GPaperHandlingDevice::GPaperHandlingDevice(const char* name, const int32_t& parent,
                                           const int32_t& optional, const int32_t& installed,
                                           const int32_t& detectionMethod,
                                           const int32_t& replySelectionMode,
                                           const int32_t& attributeId, const uint16_t& displayId,
                                           const char* displayText, const char* moduleName)
    : GPaperHandlingDevice(name, parent, optional, installed, detectionMethod, replySelectionMode,
                           attributeId) {
  displayName_ = GDisplayString(displayId, displayText, moduleName);
}

// Copying the buckets copies their counted pointers, so a change inside a member shows in both
// devices, while adding, removing and selecting stay separate for each.
GPaperHandlingDevice::GPaperHandlingDevice(const GPaperHandlingDevice& other) = default;
GPaperHandlingDevice& GPaperHandlingDevice::operator=(const GPaperHandlingDevice& other) = default;
GPaperHandlingDevice::~GPaperHandlingDevice() = default;

// Touches neither the selection nor memberCount_, which lets restoreGuts fill a separate table
// with it. The caller adds the result to its own count: keys 5, 21 and 5 again give 1, 1 and 0, so
// 2 members.
int32_t GPaperHandlingDevice::PutMember(Buckets& buckets, const uint16_t& key,
                                        const GCountedPtr& member) {
  std::vector<Member>& bucket = buckets[BucketOf(key)];
  const auto old = std::find_if(bucket.begin(), bucket.end(),
                                [&](const Member& entry) { return entry.key == key; });
  const int32_t added = old == bucket.end() ? 1 : 0;
  // The new entry joins at the end, so replacing a member also moves its key to the back of the
  // bucket: with 5 and 21 in bucket 5, putting 5 again leaves the order 21, 5.
  if (old != bucket.end()) bucket.erase(old);
  bucket.push_back({key, member});
  return added;
}

void GPaperHandlingDevice::AddMember(const uint16_t& key, GObjectBase* member) {
  if (member == nullptr) return;
  // Counted before the old entry goes, so re-adding the member already held
  // under this key cannot delete it.
  const GCountedPtr held(member);
  memberCount_ += PutMember(buckets_, key, held);
  // ID 0 stands for no selection, so adding under key 0 leaves selectedId_ at 0 and the next key
  // added becomes the selected one.
  if (selectedId_ == 0) selectedId_ = key;
}

GObjectBase* GPaperHandlingDevice::RemoveMember(const uint16_t& key) {
  std::vector<Member>& bucket = buckets_[BucketOf(key)];
  const auto found = std::find_if(bucket.begin(), bucket.end(),
                                  [&](const Member& entry) { return entry.key == key; });
  if (found == bucket.end()) return nullptr;
  // Release must come before the erase, which destroys the counted pointer and with it the
  // reference that is meant to pass to the caller.
  GObjectBase* removed = found->object.Release();
  bucket.erase(found);
  --memberCount_;
  // Done after the erase, so FirstKey cannot return the key just removed. With keys 3, 19 and 20,
  // removing the selected 3 selects 19, the next in bucket 3.
  if (key == selectedId_) selectedId_ = FirstKey();
  return removed;
}

GObjectBase* GPaperHandlingDevice::FindMember(const uint16_t& key) const {
  for (const Member& entry : buckets_[BucketOf(key)]) {
    if (entry.key == key) return entry.object.Get();
  }
  return nullptr;
}

void GPaperHandlingDevice::ListMemberIds(std::vector<uint16_t>& ids) const {
  ids.clear();
  for (const auto& bucket : buckets_) {
    for (const Member& entry : bucket) ids.push_back(entry.key);
  }
}

// An unknown key is refused, so selecting 0 does not clear the selection unless a member really
// has key 0.
int GPaperHandlingDevice::SelectMember(const uint16_t& key) {
  if (!HasMember(key)) return 0;
  selectedId_ = key;
  return 1;
}

uint16_t GPaperHandlingDevice::FirstKey() const {
  for (const auto& bucket : buckets_) {
    if (!bucket.empty()) return bucket.front().key;
  }
  return 0;
}

// Uses each pointer without a null test. This rests on AddMember and restoreGuts both refusing
// null members before they reach PutMember.
template <typename Visit>
void GPaperHandlingDevice::ForEachMemberEntries(Visit visit) const {
  for (const auto& bucket : buckets_) {
    for (const Member& entry : bucket) visit(entry.object->Entries());
  }
}

uint32_t GPaperHandlingDevice::GetSelectedMemberEntries() const {
  const GObjectBase* selected = FindMember(selectedId_);
  return selected != nullptr ? selected->Entries() : 0;
}

uint32_t GPaperHandlingDevice::GetSmallestMemberEntries() const {
  uint32_t smallest = 0;
  ForEachMemberEntries([&](uint32_t entries) {
    // Members without entries are passed over, which frees 0 to mean that none was found yet:
    // entries of 0, 500 and 250 give 250.
    if (entries != 0 && (smallest == 0 || entries < smallest)) smallest = entries;
  });
  return smallest;
}

uint32_t GPaperHandlingDevice::GetLargestMemberEntries() const {
  uint32_t largest = 0;
  ForEachMemberEntries([&](uint32_t entries) { largest = std::max(largest, entries); });
  return largest;
}

// Without a selected member the caller still gets an object to loop over and delete, not null.
GIteratorBase* GPaperHandlingDevice::CreateIterator() {
  GObjectBase* selected = FindMember(selectedId_);
  if (selected == nullptr) return new GNullAttributeIterator;
  return selected->CreateIterator();
}

// Only the value 0 touches installed_. Making the device optional again leaves it installed until
// SetInstalled says otherwise.
void GPaperHandlingDevice::SetOptional(const int32_t& value) {
  optional_ = value;
  if (value == 0) installed_ = 1;
}

int GPaperHandlingDevice::SetInstalled(const int32_t& value) {
  if (optional_ == 0) return 0;
  installed_ = value;
  return 1;
}

int32_t GPaperHandlingDevice::SetDetectionMethod(const int32_t& method) {
  return std::exchange(detectionMethod_, method);
}

int32_t GPaperHandlingDevice::SetReplySelectionMode(const int32_t& mode) {
  return std::exchange(replySelectionMode_, mode);
}

// Version, name length, three flags, selected ID and count: 4 + 4 + 12 + 2 +
// 4; then each member; then the two modes (8) and the display name.
RWspace GPaperHandlingDevice::binaryStoreSize() const {
  RWspace size = GAttributeBase::binaryStoreSize() + 26 + name_.length();
  for (const auto& bucket : buckets_) {
    for (const Member& entry : bucket) size += 2 + rwStoreSizeOf(entry.object.Get());
  }
  return size + 8 + rwStoreSizeOf(&displayName_);
}

void GPaperHandlingDevice::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  // The count goes ahead of the members because restoreGuts needs it to know how many key and
  // member pairs follow.
  stream << kDeviceVersion << name_ << parent_ << optional_ << installed_ << selectedId_
         << static_cast<uint32_t>(memberCount_);
  for (const auto& bucket : buckets_) {
    for (const Member& entry : bucket) stream << entry.key << entry.object.Get();
  }
  stream << detectionMethod_ << replySelectionMode_ << &displayName_;
}

void GPaperHandlingDevice::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
  // A version above 2 is skipped without marking the stream failed, whereas a bad member count or
  // a nil member below does mark it.
  if (stream.fail() || version > kDeviceVersion) return;
  RWCString name;
  int32_t parent = 0;
  int32_t optional = 0;
  int32_t installed = 0;
  uint16_t selectedId = 0;
  uint32_t count = 0;
  stream >> name >> parent >> optional >> installed >> selectedId >> count;
  if (stream.fail()) return;
  // The count comes from the stream, so it is checked before the loop relies on it: a count of
  // 1000 asks for room for 8000 bytes.
  if (!stream.canHold(count, kMinStoredMember)) {
    stream.markFailed();
    return;
  }
  // Read into a table of its own, so failed input leaves this device as it
  // was. A key stored twice keeps the later member, as AddMember would.
  Buckets buckets;
  int32_t memberCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t key = 0;
    stream >> key;
    // Held at once, so a member refused below is released, never leaked.
    const GCountedPtr member(GRestoreShared(stream));
    if (stream.fail()) return;
    // A stored nil is refused because ForEachMemberEntries relies on every entry holding an
    // object.
    if (member.IsEmpty()) {
      stream.markFailed();
      return;
    }
    // Counts distinct keys, not records: three stored members with keys 5, 5 and 21 end as 2.
    memberCount += PutMember(buckets, key, member);
  }
  int32_t detectionMethod = 0;
  int32_t replySelectionMode = 0;
  GDisplayString displayName;
  // Lower versions, 0 included, take the other branch, which reads nothing more from the stream.
  if (version == kDeviceVersion) {
    stream >> detectionMethod >> replySelectionMode;
    if (stream.fail()) return;
    RestoreDisplayName(stream, displayName);
    if (stream.fail()) return;
  } else {
    detectionMethod = replySelectionMode = memberCount > 1 ? 1 : 0;
  }
  // No read follows, so the fields change as a group. The stored selection is taken as it stands;
  // the methods that use it look the ID up again and handle one that no member has.
  name_ = name;
  parent_ = parent;
  optional_ = optional;
  installed_ = installed;
  selectedId_ = selectedId;
  buckets_ = std::move(buckets);
  memberCount_ = memberCount;
  detectionMethod_ = detectionMethod;
  replySelectionMode_ = replySelectionMode;
  displayName_ = displayName;
}

int GPaperHandlingDevice::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GPaperHandlingDevice::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* device = dynamic_cast<const GPaperHandlingDevice*>(&other);
  return device != nullptr && IsSameClassAndId(*this, other) && device->name_ == name_ &&
         device->parent_ == parent_ && device->optional_ == optional_ &&
         device->installed_ == installed_ && device->selectedId_ == selectedId_ &&
         device->detectionMethod_ == detectionMethod_ &&
         device->replySelectionMode_ == replySelectionMode_ &&
         device->memberCount_ == memberCount_ && device->displayName_.IsSame(displayName_);
}

int16_t GPaperHandlingDevice::ApplyTo(GPeripheralBase*) { return Status::kSuccess; }

std::vector<GTray*> GPaperHandlingDevice::ListTrays() const {
  std::vector<uint16_t> keys;
  ListMemberIds(keys);
  std::vector<GTray*> trays;
  // The kind test has to come before the static_cast, which checks nothing itself.
  const auto asTray = [](GObjectBase* object) {
    return object != nullptr && object->IsKindOf(GTray::kClassId) ? static_cast<GTray*>(object)
                                                                  : nullptr;
  };
  for (const uint16_t key : keys) {
    GObjectBase* member = FindMember(key);
    if (GTray* tray = asTray(member)) {
      trays.push_back(tray);
      continue;
    }
    // Looks only at what the member's own iterator hands out; a child that is itself a composite
    // is not opened.
    if (member == nullptr || !member->IsComposite()) continue;
    std::unique_ptr<GIteratorBase> children(member->CreateIterator());
    if (children == nullptr) continue;
    while (children->Advance()) {
      if (GTray* tray = asTray(children->Current())) trays.push_back(tray);
    }
  }
  return trays;
}
