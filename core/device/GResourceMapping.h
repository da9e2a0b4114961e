// GResourceMapping and GResourceMappingList: how a public DEVMODE code (a
// paper size or paper source number that applications see) maps to the
// driver's own 16-bit value for the same item and to the string resource that
// names it.
//
// Filling a DEVMODE field from a setting finds the mapping by the setting's
// device value and takes its public code; reading the field back finds it by
// the public code and takes the device value. Two mappings may share a public
// code (the first in list order wins), never a device value or a string ID.
//
// Persisted forms:
//   GResourceMapping      after the root level: version word 1, string ID
//                         (32-bit), public code (16-bit), device value (16-bit)
//   GResourceMappingList  the persistent composite, then version word 1; a
//                         restore appends the stored children without the
//                         AddMapping rules
#pragma once

#include <cstdint>

#include "foundation/MPersistentComposite.h"

class GResourceMapping : public GObjectBase {
  G_DECLARE_COLLECTABLE(GResourceMapping)

 public:
  static constexpr RWClassID kClassId = ClassId::GResourceMapping;
  // String ID of a mapping without a display name.
  static constexpr int32_t kNoString = 0x0FFFFFFF;

  // No string, public code 0, device value 0, id 0.
  GResourceMapping() = default;
  GResourceMapping(const int32_t& stringId, const uint16_t& publicCode, const int16_t& deviceValue,
                   const int32_t& id = 0);
  GResourceMapping(const GResourceMapping& other) = default;
  GResourceMapping& operator=(const GResourceMapping& other);

  int32_t GetStringId() const { return stringId_; }
  // The public DEVMODE code.
  uint16_t GetPublicId() const { return publicCode_; }
  // The driver's value.
  int16_t GetDeviceId() const { return deviceValue_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same object, or same class and id with the three fields equal.
  int IsSame(const GObjectBase& other) const override;

 private:
  int32_t stringId_ = kNoString;
  uint16_t publicCode_ = 0;
  int16_t deviceValue_ = 0;
};

class GResourceMappingList : public MPersistentComposite {
  G_DECLARE_COLLECTABLE(GResourceMappingList)

 public:
  static constexpr RWClassID kClassId = ClassId::GResourceMappingList;

  GResourceMappingList() = default;
  explicit GResourceMappingList(const int32_t& id) : MPersistentComposite(id) {}
  // Shares the mappings.
  GResourceMappingList(const GResourceMappingList& other) = default;
  GResourceMappingList& operator=(const GResourceMappingList& other) = default;

  // Refused: mappings enter only through AddMapping. The list stays as it was;
  // a handed-over object that nothing shares is deleted.
  void AddChild(GObjectBase* child) override;
  // Appends `mapping` (ownership passes) and answers 1, unless it is null or
  // a mapping with the same device value or the same string ID is already in
  // the list: then 0, the list unchanged and the mapping still the caller's.
  int32_t AddMapping(GResourceMapping* mapping);

  // The first mapping in list order with that field, kept by the list; null
  // when there is none.
  GResourceMapping* FindByPublicId(const uint16_t& publicCode);
  GResourceMapping* FindByDeviceId(const int16_t& deviceValue);
  GResourceMapping* FindByStringId(const int32_t& stringId);
  // The same mapping taken out of the list; the caller owns it (a copy when
  // something else still shares it). Null when there is none.
  GResourceMapping* RemoveByPublicId(const uint16_t& publicCode);
  GResourceMapping* RemoveByDeviceId(const int16_t& deviceValue);
  GResourceMapping* RemoveByStringId(const int32_t& stringId);

  // A list of clones of the mappings, with this list's id (a clone made
  // through AddChild would come out empty).
  GObjectBase* Clone() const override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using MPersistentComposite::restoreGuts;
  using MPersistentComposite::saveGuts;
  int IsKindOf(RWClassID classId) const override;

 private:
  GResourceMapping* Take(GResourceMapping* found);
};
