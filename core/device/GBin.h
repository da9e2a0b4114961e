// GBin: an output bin of a printer model's paper path.
//
// Capacity and level are sheet counts, -1 when the device does not report
// them; SetLevel follows the same rule as a tray's. The test value is read by
// the page filters (the manual-duplex filter tells 1 from other values); the
// first, second and fourth values are kept and persisted for callers.
//
// A bin only carries values: ApplyTo calls no device operation and returns 0.
// IsSame: same object, or same class ID and attribute ID, equal name and six
// values (first, second, capacity, level, test, fourth) and display names
// that are IsSame. The bin ID takes no part: two bins that differ only in it
// are the same setting.
// Persisted form after the attribute level: version word 2, name, bin ID
// (int16), first, second, capacity, level, test value, fourth value (int32
// each), the display name in the pointer form. A stored version 1 has no
// display name (it restores empty); a stored version above 2 restores nothing
// past the attribute level.
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "device/GDisplayString.h"
#include "rw/RWCString.h"

class GBin : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GBin)

 public:
  static constexpr RWClassID kClassId = ClassId::GBin;
  static constexpr uint32_t kBinVersion = 2;

  // Empty name, bin ID 0, values 0, capacity and level -1, attribute ID 0.
  GBin();
  GBin(const char* name, const int16_t& binId, const int32_t& attributeId);
  GBin(const char* name, const int16_t& binId, const int32_t& firstValue,
       const int32_t& secondValue, const int32_t& capacity, const int32_t& level,
       const int32_t& testValue, const int32_t& fourthValue, const int32_t& attributeId);
  // The same with the display name's string-resource ID, default text and
  // module name.
  GBin(const char* name, const int16_t& binId, const int32_t& firstValue,
       const int32_t& secondValue, const int32_t& capacity, const int32_t& level,
       const int32_t& testValue, const int32_t& fourthValue, const int32_t& attributeId,
       const uint16_t& displayId, const char* displayText, const char* moduleName);
  GBin(const GBin& other);
  GBin& operator=(const GBin& other);
  ~GBin() override;

  // A null name stores an empty one.
  void SetName(const char* name) { name_ = RWCString(name); }
  const RWCString& GetName() const { return name_; }
  int16_t GetBinID() const { return binId_; }
  int32_t GetFirstValue() const { return firstValue_; }
  int32_t GetSecondValue() const { return secondValue_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetLevel() const { return level_; }
  int32_t GetTestValue() const { return testValue_; }
  int32_t GetFourthValue() const { return fourthValue_; }
  const GDisplayString& GetDisplayName() const { return displayName_; }

  // The setters return the value stored.
  int32_t SetFirstValue(const int32_t& value) { return firstValue_ = value; }
  int32_t SetSecondValue(const int32_t& value) { return secondValue_ = value; }
  int32_t SetCapacity(const int32_t& capacity) { return capacity_ = capacity; }
  int32_t SetTestValue(const int32_t& value) { return testValue_ = value; }
  int32_t SetFourthValue(const int32_t& value) { return fourthValue_ = value; }
  // The tray's rule (GTray::SetLevel): 1 when accepted, 0 when refused.
  int SetLevel(const int32_t& value, const int32_t& isPercent);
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
  RWCString name_;
  int16_t binId_ = 0;
  int32_t firstValue_ = 0;
  int32_t secondValue_ = 0;
  int32_t capacity_ = -1;
  int32_t level_ = -1;
  int32_t testValue_ = 0;
  int32_t fourthValue_ = 0;
  GDisplayString displayName_;
};
