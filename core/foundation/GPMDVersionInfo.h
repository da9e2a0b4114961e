// GPMDVersionInfo: a version record found inside persisted object streams.
//
// Two version words (major number in the high 16 bits, minor in the low 16
// bits) that can be stepped, a 16-bit number, two free 32-bit values and an
// ordered list of narrow strings. Nothing in the library builds one; it is
// registered so that streams holding one restore.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GObjectBase.h"
#include "rw/RWCString.h"

class GPMDVersionInfo : public GObjectBase {
  G_DECLARE_COLLECTABLE(GPMDVersionInfo)

 public:
  static constexpr RWClassID kClassId = ClassId::GPMDVersionInfo;

  GPMDVersionInfo();
  GPMDVersionInfo(uint32_t primaryVersion, uint32_t secondaryVersion, uint16_t number,
                  const int32_t& id);
  GPMDVersionInfo(const GPMDVersionInfo& other) = default;
  GPMDVersionInfo& operator=(const GPMDVersionInfo& other) = default;
  ~GPMDVersionInfo() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  // Replaces the string list with the stored strings; a damaged stream leaves
  // the record as it was.
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same class, equal root parts, all five numbers and the strings in order.
  int IsSame(const GObjectBase& other) const override;

  uint32_t GetPrimaryVersion() const { return primaryVersion_; }
  uint32_t GetSecondaryVersion() const { return secondaryVersion_; }
  uint16_t GetNumber() const { return number_; }
  uint32_t GetFirstValue() const { return firstValue_; }
  uint32_t GetSecondValue() const { return secondValue_; }
  const std::vector<RWCString>& GetStrings() const { return strings_; }
  uint32_t SetFirstValue(uint32_t value) { return firstValue_ = value; }
  uint32_t SetSecondValue(uint32_t value) { return secondValue_ = value; }
  void AddString(const RWCString& text) { strings_.push_back(text); }
  void ClearStrings() { strings_.clear(); }

  // Return the minor half, then step it unless it is 0xFFFF.
  uint16_t NextPrimaryMinor() { return StepMinor(primaryVersion_); }
  uint16_t NextSecondaryMinor() { return StepMinor(secondaryVersion_); }
  // Return the major half, then step it and clear the minor half unless the
  // major half is 0xFFFF.
  uint16_t NextPrimaryMajor() { return StepMajor(primaryVersion_); }
  uint16_t NextSecondaryMajor() { return StepMajor(secondaryVersion_); }

 private:
  static uint16_t StepMinor(uint32_t& version);
  static uint16_t StepMajor(uint32_t& version);

  uint32_t primaryVersion_ = 0;
  uint32_t secondaryVersion_ = 0;
  uint16_t number_ = 1;
  uint32_t firstValue_ = 0;
  uint32_t secondValue_ = 0;
  std::vector<RWCString> strings_;
};
