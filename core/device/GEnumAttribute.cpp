/*
 * Implements a composite attribute whose children are alternative choices, with one of them
 * current. AddChild fixes the class of the choices and rejects duplicates, the select methods move
 * the current choice, and ApplyTo hands the whole attribute to a peripheral. The current choice is
 * a counted reference to one of the object's own children, so copying, cloning, restoring and
 * removing each have to re-establish it.
 */
#include "device/GEnumAttribute.h"

#include "device/GDeviceModelPriv.h"
#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GEnumAttribute)

GEnumAttribute::GEnumAttribute() = default;

GEnumAttribute::GEnumAttribute(const int32_t& attributeId) : GAttributeComposite(attributeId) {}

GEnumAttribute::GEnumAttribute(const GEnumAttribute& other)
    : GAttributeComposite(other), choiceClassId_(other.choiceClassId_) {
  // Looked up among this object's children instead of copying the pointer, which would refer to
  // the other object's choice.
  if (!other.current_.IsEmpty()) current_ = FindSame(other.current_.Get());
}

GEnumAttribute& GEnumAttribute::operator=(const GEnumAttribute& other) {
  if (this == &other) return *this;
  GAttributeComposite::operator=(other);
  choiceClassId_ = other.choiceClassId_;
  current_ = other.current_.IsEmpty() ? nullptr : FindSame(other.current_.Get());
  return *this;
}

GEnumAttribute::~GEnumAttribute() = default;

RWspace GEnumAttribute::binaryStoreSize() const {
  // The 6 covers the version and the choice class id that saveGuts writes around the current
  // choice.
  return GAttributeComposite::binaryStoreSize() + 6 + rwStoreSizeOf(current_.Get());
}

void GEnumAttribute::saveGuts(RWvostream& stream) const {
  // The children must be written before the current choice, so that the latter can refer back to
  // one of them; restoreGuts reads in the same order.
  GAttributeComposite::saveGuts(stream);
  stream << kVersion << current_.Get() << choiceClassId_;
}

void GEnumAttribute::restoreGuts(RWvistream& stream) {
  GAttributeComposite::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Shared slot: the stored current choice is a back-reference to a child.
  // Held before any check, so a refused object is released, never leaked.
  const GCountedPtr current(GRestoreShared(stream));
  uint16_t choiceClassId = 0;
  stream >> choiceClassId;
  if (stream.fail()) return;
  // No current choice is valid. The members are assigned only after this check, so a refused
  // record leaves them unchanged.
  if (!current.IsEmpty() && AsAttribute(current.Get()) == nullptr) {
    stream.markFailed();
    return;
  }
  current_ = current;
  choiceClassId_ = choiceClassId;
}

int GEnumAttribute::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeComposite::IsKindOf(classId);
}

int GEnumAttribute::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!GAttributeComposite::IsSame(other)) return 0;
  const auto* choices = dynamic_cast<const GEnumAttribute*>(&other);
  if (choices == nullptr || choices->choiceClassId_ != choiceClassId_) return 0;
  const GObjectBase* mine = current_.Get();
  const GObjectBase* theirs = choices->current_.Get();
  // Two missing choices are equal; one missing and one present are not.
  if (mine == nullptr || theirs == nullptr) return mine == theirs;
  return mine->IsSame(*theirs);
}

// Takes over the choice in every non-null case: it is either added or disposed of.
void GEnumAttribute::AddChild(GObjectBase* choice) {
  if (choice == nullptr) return;
  // Only an attribute can fix the choice class.
  if (!choice->IsKindOf(GAttributeBase::kClassId) ||
      (choiceClassId_ != 0 && choice->GetClassId() != choiceClassId_)) {
    DisposeRefused(choice);
    return;
  }
  // The first choice sets the class; later ones must match it exactly, since class ids are
  // compared rather than kinds.
  if (choiceClassId_ == 0) choiceClassId_ = choice->GetClassId();
  if (FindSame(choice) != nullptr) {
    DisposeRefused(choice);
    return;
  }
  GAttributeComposite::AddChild(choice);
  if (current_.IsEmpty()) current_ = choice;
}

void GEnumAttribute::SelectFirstRemaining() {
  // Falls back to the first child, not to the neighbour of the one removed.
  current_ = Entries() != 0 ? Children().At(0).Get() : nullptr;
}

GObjectBase* GEnumAttribute::RemoveChild(GObjectBase* choice) {
  if (choice == nullptr) return nullptr;
  if (choice != current_.Get()) return GAttributeComposite::RemoveChild(choice);
  // Our own reference makes the composite hand out a copy; when it is the only
  // one left, the caller gets the object itself instead.
  GObjectBase* removed = GAttributeComposite::RemoveChild(choice);
  if (removed == nullptr) return nullptr;
  // With choices A, B and C, B current and held by nobody else, the copy is deleted, the caller
  // receives B itself and A becomes current. If B has another holder, the caller keeps the copy.
  if (removed != choice && choice->References() == 1) {
    delete removed;
    removed = current_.Release();
  }
  SelectFirstRemaining();
  return removed;
}

GObjectBase* GEnumAttribute::RemoveChildById(const int32_t& attributeId) {
  // Goes through RemoveChild so that removing the current choice also picks a new one.
  return RemoveChild(FindById(attributeId));
}

GObjectBase* GEnumAttribute::RemoveChildByClassId(const RWClassID& classId) {
  return RemoveChild(FindByClassId(classId));
}

void GEnumAttribute::Clear() {
  // Dropped first so this reference does not keep a cleared child alive. The choice class stays
  // set, so later additions must still match it.
  current_ = nullptr;
  GAttributeComposite::Clear();
}

int GEnumAttribute::Assign(GAttributeBase*) { return 0; }

int16_t GEnumAttribute::ApplyTo(GPeripheralBase* peripheral) {
  const int16_t status = peripheral != nullptr ? peripheral->ApplyEnum(this) : 0;
  // Runs whatever the status, even without a peripheral.
  ClearChanged();
  return status;
}

GAttributeBase* GEnumAttribute::SetCurrent(GObjectBase* choice) {
  // The argument serves only as a pattern: the child found becomes current, and without a match
  // the selection stays.
  GObjectBase* found = FindSame(choice);
  GAttributeBase* attribute = AsAttribute(found);
  if (attribute == nullptr) return nullptr;
  current_ = attribute;
  return attribute;
}

GObjectBase* GEnumAttribute::Clone() const {
  auto* clone = static_cast<GEnumAttribute*>(GAttributeComposite::Clone());
  if (clone == nullptr) return nullptr;
  // The position carries over to the clone's own children, where the pointer would not.
  const int32_t index = CurrentIndex();
  if (index >= 0 && static_cast<uint32_t>(index) < clone->Children().Count())
    clone->current_ = clone->Children().At(static_cast<uint32_t>(index));
  return clone;
}

int32_t GEnumAttribute::CurrentIndex() const {
  if (current_.IsEmpty()) return -1;
  return Children().IndexOf(current_);
}

GAttributeBase* GEnumAttribute::SelectNext() {
  const int32_t index = CurrentIndex();
  // Stops at the end without wrapping: of three choices, index 1 moves to 2 and index 2 stays.
  // Index -1, no current choice, selects nothing.
  if (index >= 0 && static_cast<uint32_t>(index) + 1 < Entries())
    current_ = Children().At(static_cast<uint32_t>(index) + 1).Get();
  return GetCurrent();
}

GAttributeBase* GEnumAttribute::SelectPrevious() {
  const int32_t index = CurrentIndex();
  // Index 0 stays where it is, as does -1.
  if (index > 0) current_ = Children().At(static_cast<uint32_t>(index) - 1).Get();
  return GetCurrent();
}

GAttributeBase* GEnumAttribute::GetCurrent() const { return AsAttribute(current_.Get()); }
