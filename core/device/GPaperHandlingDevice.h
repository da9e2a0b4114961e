// GPaperHandlingDevice: a built-in unit or installable accessory of a
// printer's paper path (a feeder, a stacker, a duplexer) that holds a set of
// selectable members keyed by 16-bit IDs, typically composites of trays or
// bins for each way the unit can be set up.
//
// Members are shared by counted reference: copies share them. The table has
// 16 buckets (key mod 16); "table order" is bucket 0 to 15 and, within a
// bucket, insertion order. One member is selected (ID 0 when none): the first
// one added, and after the selected member is removed the first remaining one.
//
// The parent value tells the device's side: callers compare it with 0 (input)
// and 1 (output; an optional, installed output device supplies the job's
// output bin). A device that is not optional is always installed. The
// detection method says how the driver context recognises an installed
// accessory in a device reply; the reply-selection mode is 1 when the selected
// member is to be taken from that reply.
//
// A paper-handling device only carries values: ApplyTo calls no device
// operation and returns 0. IsSame: same object, or same class ID and attribute
// ID, equal name, parent value, optional and installed flags, selected member
// ID, detection method, reply-selection mode and member count, and display
// names that are IsSame; the members themselves are not compared.
// Persisted form after the attribute level: version word 2, name, parent value,
// optional, installed (int32 each), selected member ID (uint16), member count
// (uint32), each member in table order as its key (uint16) and the member in
// the pointer form, then detection method and reply-selection mode (int32
// each) and the display name in the pointer form. A stored version 1 ends
// after the members: the display name restores empty, and detection method and
// reply-selection mode become 1 for more than one member, else 0. A stored
// version above 2 restores nothing past the attribute level.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "device/GAttributeBase.h"
#include "device/GDisplayString.h"
#include "foundation/GCountedPtr.h"
#include "rw/RWCString.h"

class GTray;

class GPaperHandlingDevice : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GPaperHandlingDevice)

 public:
  static constexpr RWClassID kClassId = ClassId::GPaperHandlingDevice;
  static constexpr uint32_t kDeviceVersion = 2;
  static constexpr uint16_t kBucketCount = 16;

  // Empty name, parent value 0, optional, not installed, no members,
  // detection method and reply-selection mode 0, attribute ID 0.
  GPaperHandlingDevice();
  // `optional` 0 makes the device installed whatever `installed` says.
  GPaperHandlingDevice(const char* name, const int32_t& parent, const int32_t& optional,
                       const int32_t& installed, const int32_t& detectionMethod,
                       const int32_t& replySelectionMode, const int32_t& attributeId);
  // The same with the display name's string-resource ID, default text and
  // module name.
  GPaperHandlingDevice(const char* name, const int32_t& parent, const int32_t& optional,
                       const int32_t& installed, const int32_t& detectionMethod,
                       const int32_t& replySelectionMode, const int32_t& attributeId,
                       const uint16_t& displayId, const char* displayText, const char* moduleName);
  // Shares the members (one more reference each).
  GPaperHandlingDevice(const GPaperHandlingDevice& other);
  GPaperHandlingDevice& operator=(const GPaperHandlingDevice& other);
  ~GPaperHandlingDevice() override;

  // Takes `member` (shared from now on) under `key`, in place of a member
  // already held under that key (which is released); selects `key` when no
  // member is selected. A null member is ignored.
  void AddMember(const uint16_t& key, GObjectBase* member);
  // Takes the member out of the table; the caller owns the result: the object
  // itself when the table held its last reference, else a copy. Null when no
  // member has that key. Removing the selected member selects the first
  // remaining key in table order, or 0 when none remain.
  GObjectBase* RemoveMember(const uint16_t& key);
  // The member under `key` (the table keeps it; no reference is taken), or null.
  GObjectBase* FindMember(const uint16_t& key) const;
  int HasMember(const uint16_t& key) const { return FindMember(key) != nullptr; }
  int32_t GetMemberCount() const { return memberCount_; }
  // Empties `ids` and appends every key in table order.
  void ListMemberIds(std::vector<uint16_t>& ids) const;
  // The device's trays: each member that is a tray, and the trays a
  // composite member holds directly, in member order.
  std::vector<GTray*> ListTrays() const;
  // Selects `key` and returns 1 when a member has it; else 0, nothing changes.
  int SelectMember(const uint16_t& key);
  uint16_t GetSelectedMemberId() const { return selectedId_; }
  // Entries of the selected member, 0 without one.
  uint32_t GetSelectedMemberEntries() const;
  // The smallest nonzero (largest) Entries among the members; 0 when none.
  uint32_t GetSmallestMemberEntries() const;
  uint32_t GetLargestMemberEntries() const;

  // A new iterator the caller deletes: the selected member's own iterator, or
  // an empty one when no member is selected.
  GIteratorBase* CreateIterator() override;

  // optional := value; 0 also makes the device installed.
  void SetOptional(const int32_t& value);
  // 0 and no change for a device that is not optional; else installed :=
  // value and 1.
  int SetInstalled(const int32_t& value);
  // Each returns the previous value.
  int32_t SetDetectionMethod(const int32_t& method);
  int32_t SetReplySelectionMode(const int32_t& mode);
  RWCString GetName() const { return name_; }
  int32_t GetParent() const { return parent_; }
  int32_t IsOptional() const { return optional_; }
  int32_t IsInstalled() const { return installed_; }
  int32_t GetDetectionMethod() const { return detectionMethod_; }
  int32_t GetReplySelectionMode() const { return replySelectionMode_; }
  const GDisplayString& GetDisplayName() const { return displayName_; }
  void SetDisplayName(const GDisplayString& displayName) { displayName_ = displayName; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // Calls nothing; 0.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  struct Member {
    uint16_t key;
    GCountedPtr object;
  };
  using Buckets = std::array<std::vector<Member>, kBucketCount>;

  // Puts `member` under `key` in `buckets`, in place of an entry with that
  // key; 1 when the entry is new, 0 when it replaced one.
  static int32_t PutMember(Buckets& buckets, const uint16_t& key, const GCountedPtr& member);
  // The first key in table order, or 0 for an empty table.
  uint16_t FirstKey() const;
  // Applies `visit(entries)` to each member's Entries.
  template <typename Visit>
  void ForEachMemberEntries(Visit visit) const;

  RWCString name_;
  int32_t parent_ = 0;
  int32_t optional_ = 1;
  int32_t installed_ = 0;
  uint16_t selectedId_ = 0;
  Buckets buckets_;
  int32_t memberCount_ = 0;
  int32_t detectionMethod_ = 0;
  int32_t replySelectionMode_ = 0;
  GDisplayString displayName_;
};
