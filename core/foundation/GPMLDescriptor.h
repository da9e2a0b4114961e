// GPMLDescriptor: names one device-management object: a wide name, a 32-bit
// number and a narrow data string used as bytes.
//
// Identity is the name alone: two descriptors with equal root parts and names
// are the same whatever their numbers and data.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GPMLDescriptor : public GObjectBase {
  G_DECLARE_COLLECTABLE(GPMLDescriptor)

 public:
  static constexpr RWClassID kClassId = ClassId::GPMLDescriptor;

  GPMLDescriptor();
  GPMLDescriptor(const RWWString& name, int32_t number);
  GPMLDescriptor(const RWWString& name, int32_t number, const RWCString& data);
  GPMLDescriptor(const GPMLDescriptor& other) = default;
  GPMLDescriptor& operator=(const GPMLDescriptor& other) = default;
  ~GPMLDescriptor() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  int IsSame(const GObjectBase& other) const override;

  const RWWString& GetName() const { return name_; }
  int32_t GetNumber() const { return number_; }
  const RWCString& GetData() const { return data_; }
  const RWWString& SetName(const RWWString& name, int32_t number);
  void SetData(const RWCString& data) { data_ = data; }
  // Names compared unit by unit.
  int32_t IsLess(const GPMLDescriptor& other) const { return name_ < other.name_ ? 1 : 0; }

 private:
  RWWString name_;
  int32_t number_ = 0;
  RWCString data_;
};
