// GAttributeComposite: an attribute that holds child attributes.
//
// Children are held by counted pointer in insertion order, which is the order
// of every search, of application and of the persisted form. They may be
// shared with other composites: copy() and the copy constructor share them,
// Clone() duplicates them.
//
// Searches are depth-first and pre-order: each direct child is tested, then
// searched inside, before the next child; the composite itself is never a
// candidate.
//
// Ownership (see GObjectBase): AddChild takes what it is given; a refused
// object is deleted unless something still shares it by counted pointer.
// Finds return objects the composite keeps; removals, NewListIf* and
// CreateIterator return objects the caller deletes.
//
// Persisted form after the attribute level: version word 1, unsigned 32-bit
// child count, then each child in the pointer form. Restoring drops every
// child first (capacity 64) and appends what it reads without the AddChild
// rules of the subclasses, so no kind test applies while a tree is read back;
// operations that need attributes (ApplyTo, the changed flags, merges) skip a
// restored child that is not one.
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "foundation/GCountedPtr.h"

class GAttributeComposite : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GAttributeComposite)

 public:
  static constexpr RWClassID kClassId = ClassId::GAttributeComposite;
  static constexpr uint8_t kKindBit = kKindAttributeComposite;
  static constexpr uint32_t kInitialCapacity = 10;
  static constexpr uint32_t kClearedCapacity = 64;

  using ChildFunction = void (*)(GCountedPtr* child, void* user);
  using ChildPredicate = int (*)(GCountedPtr* child, void* user);

  // No children, capacity 10, changed flag 1.
  GAttributeComposite();
  explicit GAttributeComposite(const int32_t& attributeId);
  // Shares the children of `other`.
  GAttributeComposite(const GAttributeComposite& other);
  GAttributeComposite& operator=(const GAttributeComposite& other);
  ~GAttributeComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;

  int IsKindOf(RWClassID classId) const override;
  // Same object; or same class ID and attribute ID, as many children, and each
  // child IsSame the other's child at the same position. Changed flags do not
  // take part.
  int IsSame(const GObjectBase& other) const override;

  // Appends `child` (a null one is ignored). An object that is not an
  // attribute is refused (deleted unless still shared). No check for an equal
  // child: subclasses add such rules.
  void AddChild(GObjectBase* child) override;
  // The first descendant found (by identity, attribute ID or class ID) is
  // taken out of its parent, closing the gap. The caller owns the result: the
  // object itself when its parent held the last reference, else a copy() while
  // the shared object stays with its other holders. Null when nothing matched.
  GObjectBase* RemoveChild(GObjectBase* child) override;
  GObjectBase* RemoveChildById(const int32_t& attributeId) override;
  GObjectBase* RemoveChildByClassId(const RWClassID& classId) override;
  // The first matching descendant is replaced, in its parent, by a Clone of
  // `replacement`, which stays with the caller. 1 when replaced; 0 when nothing
  // matched or `replacement` is null or not an attribute.
  int ReplaceById(const int32_t& attributeId, GObjectBase* replacement) override;
  int ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) override;
  int ReplaceChild(GObjectBase* old, GObjectBase* replacement) override;
  int ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) override;
  // Releases every child; capacity 64.
  void Clear() override;

  GObjectBase* FindById(const int32_t& attributeId) override;
  GObjectBase* FindByClassId(const RWClassID& classId) override;
  // The very object, or a leaf whose IsSame(object) is true.
  GObjectBase* FindSame(GObjectBase* object) override;
  GObjectBase* FindByKind(const RWClassID& classId) override;

  // Every matching leaf descendant is given to list->AddChild (the list then
  // shares it); composites are searched, never added. Returns `list`; a null
  // list collects nothing. NewListIf* collect into a new GAttributeComposite
  // the caller owns, or return null when nothing matched.
  GObjectBase* CollectByClassId(const RWClassID& classId, GObjectBase* list) override;
  GObjectBase* CollectById(const int32_t& attributeId, GObjectBase* list) override;
  GObjectBase* NewListIfId(const int32_t& attributeId) override;
  GObjectBase* NewListIfClassId(const RWClassID& classId) override;
  GObjectBase* CollectByKind(const RWClassID& classId, GObjectBase* list) override;
  GObjectBase* NewListIfKind(const RWClassID& classId) override;

  int IsComposite() const override { return 1; }
  // Number of direct children.
  uint32_t Entries() const override { return children_.Count(); }
  // 1 plus the CountObjects of every child.
  uint32_t CountObjects() const override;
  // A new GAttributeCompositeIterator over the direct children, cursor before
  // the first; the caller deletes it.
  GIteratorBase* CreateIterator() override;

  // Null: nothing. Same class ID and attribute ID as this composite: a copy()
  // of each direct child of `other` is given to AddChild. Otherwise a copy() of
  // `other` itself is. The caller keeps `other`. Returns 1 when something was
  // handed to AddChild.
  int Assign(GAttributeBase* other) override;
  // Applies every direct child whose changed flag is set, in order (the number
  // of children is taken once), then clears this composite's own flag; the
  // children's flags stay as their own ApplyTo leaves them. Returns the status
  // of the last child that reported a nonzero one, or 0.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

  // Changed flag of every direct child and of the composite := 1 (or 0);
  // grandchildren keep theirs.
  virtual void MarkAllChanged();
  virtual void ClearAllChanged();
  // Calls function(counted pointer of the child, user) for each direct child.
  virtual void ForEachChild(ChildFunction function, void* user);
  // The first direct child for which predicate(...) is nonzero, or null.
  virtual GObjectBase* FindChild(ChildPredicate predicate, void* user);

  // The direct children, in order. A child index outside the vector raises
  // RWBoundsErr.
  const GCountedPtrVector& Children() const { return children_; }

 protected:
  // Direct access for subclasses that keep their own placement rules.
  GCountedPtrVector& ChildVector() { return children_; }

 private:
  GCountedPtrVector children_{kInitialCapacity};
};

// Restore one stored attribute composite (any class derived from it). The
// caller owns the result; null for a stored nil, and null with the stream
// (file) failed for bad input or an object of another class.
RWvistream& operator>>(RWvistream& stream, GAttributeComposite*& composite);
RWFile& operator>>(RWFile& file, GAttributeComposite*& composite);
