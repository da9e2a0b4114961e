// Depth-first walks over a vector of counted children, shared by the
// composites: each child is tested with `match`, then searched inside with
// `recurse`, before the next child is tested.
#pragma once

#include "foundation/GCountedPtr.h"

// The first matching child or descendant, still owned by its container.
template <typename Match, typename Recurse>
GObjectBase* FindFirstChild(const GCountedPtrVector& children, Match match, Recurse recurse) {
  for (uint32_t i = 0; i < children.Count(); ++i) {
    GObjectBase* child = children.At(i).Get();
    if (match(child)) return child;
    if (GObjectBase* hit = recurse(child)) return hit;
  }
  return nullptr;
}

// Removes the first match. The caller owns the result: the child itself when
// the vector held its last reference, else a copy.
template <typename Match, typename Recurse>
GObjectBase* RemoveFirstChild(GCountedPtrVector& children, Match match, Recurse recurse) {
  for (uint32_t i = 0; i < children.Count(); ++i) {
    GObjectBase* child = children.At(i).Get();
    if (match(child)) return children.RemoveAt(i).Release();
    if (GObjectBase* hit = recurse(child)) return hit;
  }
  return nullptr;
}

// Puts a clone of `replacement` in place of the first match; 1 when replaced.
// The replacement stays with the caller.
template <typename Match, typename Recurse>
int ReplaceFirstChild(GCountedPtrVector& children, GObjectBase* replacement, Match match,
                      Recurse recurse) {
  for (uint32_t i = 0; i < children.Count(); ++i) {
    GObjectBase* child = children.At(i).Get();
    if (match(child)) {
      GObjectBase* clone = replacement != nullptr ? replacement->Clone() : nullptr;
      if (replacement != nullptr && clone == nullptr) return 0;
      children.At(i) = clone;
      return 1;
    }
    if (recurse(child)) return 1;
  }
  return 0;
}

// A list from a NewListIf* operation: kept when something was collected,
// otherwise deleted (null).
inline GObjectBase* KeepListIfFilled(GObjectBase* list) {
  if (list->Entries() != 0) return list;
  delete list;
  return nullptr;
}

// Whether `object`'s finds may look past the object itself: anything but a
// plain attribute (one that is not an attribute composite, a peripheral
// composite or a command), whose FindById, FindByClassId and FindByKind are
// the object's own test, which the walks below have made already. Only
// composites and commands override those finds; a plain attribute class,
// and a peripheral that is not a peripheral composite, must not.
inline bool LooksInside(const GObjectBase& object) {
  return !object.HasKind(GObjectBase::kKindAttribute) ||
         object.HasKind(GObjectBase::kKindAttributeComposite |
                        GObjectBase::kKindPeripheralComposite | GObjectBase::kKindCommand);
}

// The walks by id, class ID and kind, which every composite offers alike.
inline GObjectBase* FindChildById(const GCountedPtrVector& children, int32_t id) {
  return FindFirstChild(
      children, [&](GObjectBase* c) { return c->GetId() == id; },
      [&](GObjectBase* c) { return LooksInside(*c) ? c->FindById(id) : nullptr; });
}

inline GObjectBase* FindChildByClassId(const GCountedPtrVector& children, RWClassID classId) {
  return FindFirstChild(
      children, [&](GObjectBase* c) { return c->isA() == classId; },
      [&](GObjectBase* c) { return LooksInside(*c) ? c->FindByClassId(classId) : nullptr; });
}

inline GObjectBase* FindChildByKind(const GCountedPtrVector& children, RWClassID classId) {
  return FindFirstChild(
      children, [&](GObjectBase* c) { return c->IsKindOf(classId) != 0; },
      [&](GObjectBase* c) { return LooksInside(*c) ? c->FindByKind(classId) : nullptr; });
}

inline GObjectBase* RemoveChildObject(GCountedPtrVector& children, GObjectBase* object) {
  return RemoveFirstChild(
      children, [&](GObjectBase* c) { return c == object; },
      [&](GObjectBase* c) { return c->RemoveChild(object); });
}

inline GObjectBase* RemoveChildWithId(GCountedPtrVector& children, int32_t id) {
  return RemoveFirstChild(
      children, [&](GObjectBase* c) { return c->GetId() == id; },
      [&](GObjectBase* c) { return c->RemoveChildById(id); });
}

inline GObjectBase* RemoveChildWithClassId(GCountedPtrVector& children, RWClassID classId) {
  return RemoveFirstChild(
      children, [&](GObjectBase* c) { return c->isA() == classId; },
      [&](GObjectBase* c) { return c->RemoveChildByClassId(classId); });
}

inline int ReplaceChildWithId(GCountedPtrVector& children, int32_t id, GObjectBase* replacement) {
  return ReplaceFirstChild(
      children, replacement, [&](GObjectBase* c) { return c->GetId() == id; },
      [&](GObjectBase* c) { return c->ReplaceById(id, replacement); });
}

inline int ReplaceChildWithClassId(GCountedPtrVector& children, RWClassID classId,
                                   GObjectBase* replacement) {
  return ReplaceFirstChild(
      children, replacement, [&](GObjectBase* c) { return c->isA() == classId; },
      [&](GObjectBase* c) { return c->ReplaceByClassId(classId, replacement); });
}

inline int ReplaceChildObject(GCountedPtrVector& children, GObjectBase* old,
                              GObjectBase* replacement) {
  return ReplaceFirstChild(
      children, replacement, [&](GObjectBase* c) { return c == old; },
      [&](GObjectBase* c) { return c->ReplaceChild(old, replacement); });
}

inline int ReplaceChildOfKind(GCountedPtrVector& children, RWClassID classId,
                              GObjectBase* replacement) {
  return ReplaceFirstChild(
      children, replacement, [&](GObjectBase* c) { return c->IsKindOf(classId) != 0; },
      [&](GObjectBase* c) { return c->ReplaceByKind(classId, replacement); });
}
