// GState: a device state, the settings in force. It holds at most one child
// per pair (GetClassId, attribute ID) and merges other states into itself.
//
// Every peripheral has a current and a default state (attribute ID 243);
// document commands carry one with ID 246 and page commands one with ID 256;
// the drawing-attribute bundle (ID 244) is one. Consumers read a setting with
// FindById. See GAttributeIds.h for the identifiers.
//
// Ownership: SetAttribute (and AddChild) take the attribute handed to them; one
// that is not kept is deleted unless something still shares it by counted
// pointer (in particular an object the state already holds stays). Assign
// never takes anything from its caller: what it keeps it shares by reference
// count, so the merged-in objects are the caller's too (marking them changed
// marks them in the state they came from). A caller that holds the merged
// object by a raw pointer only must not delete it while the state keeps it.
//
// Persisted form: the attribute composite, then version word 1.
#pragma once

#include <cassert>
#include <cstdint>

#include "device/GAttributeComposite.h"

class GState : public GAttributeComposite {
  G_DECLARE_COLLECTABLE(GState)

 public:
  static constexpr RWClassID kClassId = ClassId::GState;

  // Attribute ID 0 (or the given one), no children, changed flag 1.
  GState();
  explicit GState(const int32_t& attributeId);
  // Shares the children.
  GState(const GState& other);
  GState& operator=(const GState& other);
  ~GState() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeComposite::restoreGuts;
  using GAttributeComposite::saveGuts;
  int IsKindOf(RWClassID classId) const override;

  // Puts `attribute` in the state (null: nothing):
  // - no direct child with its class ID and attribute ID: appended;
  // - such a child IsSame it: the child stays, changed flag as it was, and
  //   `attribute` is disposed of (see Ownership);
  // - such a child differs: `attribute` takes its place at the same position.
  void SetAttribute(GAttributeBase* attribute);
  // SetAttribute for an attribute whose slot the caller knows to be free (no
  // direct child has its class ID and attribute ID): appended without the
  // search. The slot is asserted free.
  void AppendAttribute(GAttributeBase* attribute);
  // SetAttribute for an attribute; anything else is refused like the
  // composite refuses it.
  void AddChild(GObjectBase* child) override;

  // Merges `other` into this state (null: nothing). When `other` has this
  // state's class ID and attribute ID, each direct child c of it, in order:
  // - a direct child r with c's class ID and attribute ID that is a GState
  //   (class ID 758): r.Assign(c), recursively;
  // - such an r that IsSame c: nothing;
  // - such an r that differs: c takes r's place, and c's changed flag := 1;
  // - no such r: c is appended, and c's changed flag := 1.
  // Otherwise `other` itself is taken as one attribute: its changed flag := 1,
  // then the SetAttribute rules apply, except that an equal `other` is left to
  // the caller. Returns 1 when this state changed.
  int Assign(GAttributeBase* other) override;

 private:
  // SetAttribute's rule; `handedOver` tells whether an equal attribute that is
  // not kept may be disposed of. Returns 1 when the state changed.
  int Place(GAttributeBase* attribute, bool handedOver);
  // Index of the first direct child with the class ID and attribute ID of
  // `attribute`, or -1.
  int32_t IndexOfSlot(const GAttributeBase& attribute) const;
};

// `object` as a state (a GState or a class derived from it), or null; a kind
// bit and a class test instead of a dynamic_cast, for the command paths that
// ask it of every command.
inline GState* AsState(GObjectBase* object) {
  GState* cast = object != nullptr && object->HasKind(GAttributeComposite::kKindBit) &&
                         object->IsKindOf(GState::kClassId) != 0
                     ? static_cast<GState*>(object)
                     : nullptr;
  assert(cast == dynamic_cast<GState*>(object));
  return cast;
}

// Restore one stored state (any class derived from GState, such as the graphic
// bundle). The caller owns the result; null for a stored nil, and null with
// the stream (file) failed for bad input or an object of another class.
RWvistream& operator>>(RWvistream& stream, GState*& state);
RWFile& operator>>(RWFile& file, GState*& state);
