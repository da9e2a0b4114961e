// GAttributeBase: the root of every setting, capability and device object of
// the settings model.
//
// An attribute is a persistable object whose 32-bit id is its attribute ID,
// plus a changed flag that says whether it still has to be sent to a device.
// It sends itself to a peripheral through ApplyTo, which calls the one device
// operation of GPeripheralBase that belongs to the attribute's class and
// returns that operation's 16-bit status (0 = success): the attribute half of
// the double dispatch between settings and devices.
//
// Persisted form after the root level: version word 1, changed flag (32-bit).
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"

class GPeripheralBase;
class RWFile;

class GAttributeBase : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GAttributeBase;
  static constexpr uint8_t kKindBit = kKindAttribute;

  // Attribute ID 0 (or the given one), changed flag 1.
  GAttributeBase();
  explicit GAttributeBase(const int32_t& attributeId);
  // Copies attribute ID, serial and changed flag.
  GAttributeBase(const GAttributeBase& other);
  GAttributeBase& operator=(const GAttributeBase& other);
  ~GAttributeBase() override;

  // The changed flag of this attribute alone (never of its children).
  int32_t IsChanged() const { return changed_; }
  void MarkChanged() { changed_ = 1; }
  void ClearChanged() { changed_ = 0; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  int IsKindOf(RWClassID classId) const override;
  // A new GNullAttributeIterator the caller deletes.
  GIteratorBase* CreateIterator() override;

  // Leaf rule: when `other` is not IsSame this attribute, copies its attribute
  // ID, serial and changed flag (never a value field of a subclass) and returns
  // 1; otherwise, or for a null `other`, changes nothing and returns 0. The
  // caller keeps `other`. Composites and states replace this (see there).
  virtual int Assign(GAttributeBase* other);
  // Calls the peripheral's device operation for this class with this attribute
  // and returns its status; attributes that only carry values return 0 without
  // calling anything. A null peripheral gives 0.
  virtual int16_t ApplyTo(GPeripheralBase* peripheral) = 0;

 private:
  int32_t changed_ = 1;
};

// Restore one stored attribute (the pointer form). The caller owns the result;
// null for a stored nil, and null with the stream (file) failed for bad input
// or an object that is not an attribute.
RWvistream& operator>>(RWvistream& stream, GAttributeBase*& attribute);
RWFile& operator>>(RWFile& file, GAttributeBase*& attribute);
