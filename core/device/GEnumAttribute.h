// GEnumAttribute: a setting chosen out of a list (paper sizes, trays, print
// qualities). The choices are the composite's children, all of one class; one
// of them is the current choice. Applied through the peripheral's ApplyEnum,
// once: ApplyTo clears the attribute's own changed flag.
//
// Choice rules (AddChild):
// - an object that is not an attribute is refused;
// - the first choice fixes the choice class ID (GetClassId); a later object of
//   another class is refused;
// - an object FindSame finds among the descendants (the very object, or a leaf
//   choice that IsSame it) is refused and the list stays as it was;
// - a refused object is deleted when it was handed over and nothing else holds
//   it; an object already in the list, or one the caller still shares by
//   counted pointer, stays alive;
// - the first choice added becomes the current one.
//
// Removing the current choice makes the first remaining child current (none
// when the list is empty). copy() shares the choices and finds the current one
// again among them; Clone() clones the choices and keeps the current choice at
// the same position (so resetting a peripheral to a cloned default state keeps
// its selection).
//
// IsSame: the composite comparison, then the current choices: both absent,
// equal choice class IDs; one absent, different; otherwise the current
// choices IsSame and the choice class IDs are equal.
// Persisted form after the composite level: version word 1, the current
// choice in the pointer form (a back-reference to the child it is), the choice
// class ID (unsigned 16-bit).
#pragma once

#include <cstdint>

#include "device/GAttributeComposite.h"

class GEnumAttribute : public GAttributeComposite {
  G_DECLARE_COLLECTABLE(GEnumAttribute)

 public:
  static constexpr RWClassID kClassId = ClassId::GEnumAttribute;

  GEnumAttribute();
  explicit GEnumAttribute(const int32_t& attributeId);
  // Shares the choices; the current choice is the source's, found again with
  // FindSame among them.
  GEnumAttribute(const GEnumAttribute& other);
  GEnumAttribute& operator=(const GEnumAttribute& other);
  ~GEnumAttribute() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeComposite::restoreGuts;
  using GAttributeComposite::saveGuts;

  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

  GObjectBase* Clone() const override;

  // Adds a choice by the rules above.
  void AddChild(GObjectBase* choice) override;
  // As the composite's; when the removed object was the current choice, the
  // first remaining child becomes current.
  GObjectBase* RemoveChild(GObjectBase* choice) override;
  GObjectBase* RemoveChildById(const int32_t& attributeId) override;
  GObjectBase* RemoveChildByClassId(const RWClassID& classId) override;
  // Drops every choice and the current choice; the choice class ID stays.
  void Clear() override;
  // Does nothing; 0.
  int Assign(GAttributeBase* other) override;
  // The peripheral's ApplyEnum(this), then this attribute's changed flag := 0.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

  // The descendant FindSame finds for `choice` becomes current and is returned;
  // null (nothing changes) when there is none. The caller keeps `choice`.
  GAttributeBase* SetCurrent(GObjectBase* choice);
  // The direct child after (before) the current one becomes current. Nothing
  // changes at the last (first) child or when the current choice is not a
  // direct child. Both return the current choice afterwards.
  GAttributeBase* SelectNext();
  GAttributeBase* SelectPrevious();
  // The current choice (kept by this attribute), or null.
  GAttributeBase* GetCurrent() const;
  uint16_t GetChoiceClassId() const { return choiceClassId_; }

 private:
  // Index of the current choice among the direct children, or -1.
  int32_t CurrentIndex() const;
  void SelectFirstRemaining();

  // Counted, so a current choice taken out of the list by another path never
  // dangles.
  GCountedPtr current_;
  uint16_t choiceClassId_ = 0;
};
