/*
 * Implements a tree node for attributes: it keeps counted children in one ordered vector and
 * passes searches, edits, counting, saving and application down to them. Lookup, removal and
 * replacement hand that vector to the child-search helpers, while collecting, comparing and
 * applying walk it here by index. Assign adds its copies through the virtual AddChild, so a
 * subclass that overrides AddChild changes merging too. restoreGuts fills the vector directly,
 * which is why ApplyTo and the changed-flag methods test each child with AsAttribute before using
 * it.
 */
#include "device/GAttributeComposite.h"

#include "device/GDeviceModelPriv.h"
#include "foundation/GChildSearch.h"

G_DEFINE_COLLECTABLE(GAttributeComposite)

namespace {

// Replacements must stay attributes: a child of another kind could not be
// applied.
bool IsUsableReplacement(const GObjectBase* replacement) {
  // The null test must come first, because IsKindOf is called on the object itself.
  return replacement != nullptr && replacement->IsKindOf(GAttributeBase::kClassId);
}

}  // namespace

// Each constructor adds the kind bit itself, and a new constructor has to do the same.
GAttributeComposite::GAttributeComposite() { AddKind(kKindBit); }

GAttributeComposite::GAttributeComposite(const int32_t& attributeId) : GAttributeBase(attributeId) {
  AddKind(kKindBit);
}

GAttributeComposite::GAttributeComposite(const GAttributeComposite& other)
    : GAttributeBase(other), children_(other.children_) {
  AddKind(kKindBit);
}

GAttributeComposite& GAttributeComposite::operator=(const GAttributeComposite& other) {
  if (this == &other) return *this;
  GAttributeBase::operator=(other);
  children_ = other.children_;
  return *this;
}

GAttributeComposite::~GAttributeComposite() = default;

// The 4 is the version word. This sum has to follow what saveGuts writes, so a field added there
// needs its size added here.
RWspace GAttributeComposite::binaryStoreSize() const {
  return GAttributeBase::binaryStoreSize() + 4 + GChildListStoreSize(children_);
}

void GAttributeComposite::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion;
  GSaveChildList(stream, children_);
}

void GAttributeComposite::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  // A version that is not accepted returns before Clear, so the old children stay, although the
  // base level has already been read.
  if (!GReadVersion(stream, kVersion)) return;
  // The qualified call bypasses virtual dispatch, so a subclass's own Clear does not run in the
  // middle of a restore.
  GAttributeComposite::Clear();
  GRestoreChildList(stream, children_);
}

int GAttributeComposite::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GAttributeComposite::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* composite = GAsKind<const GAttributeComposite>(&other);
  if (composite == nullptr || !IsSameClassAndId(*this, other)) return 0;
  // Equal counts are required before the loop, since it uses one index for both vectors and an
  // index past the end raises RWBoundsErr. Order matters: children A, B do not match B, A unless A
  // and B are themselves the same.
  if (children_.Count() != composite->children_.Count()) return 0;
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    if (children_.At(i)->IsDifferent(*composite->children_.At(i))) return 0;
  }
  return 1;
}

void GAttributeComposite::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  // The attribute kind bit: what IsKindOf(GAttributeBase) answers, without
  // the walk up the class's kind tests for every child of every bundle.
  if (AsAttribute(child) == nullptr) {
    // The caller must not touch the object after this, as it may already be deleted.
    DisposeRefused(child);
    return;
  }
  children_.Append(child);
}

GObjectBase* GAttributeComposite::RemoveChild(GObjectBase* object) {
  if (object == nullptr) return nullptr;
  return RemoveChildObject(children_, object);
}

GObjectBase* GAttributeComposite::RemoveChildById(const int32_t& attributeId) {
  return RemoveChildWithId(children_, attributeId);
}

GObjectBase* GAttributeComposite::RemoveChildByClassId(const RWClassID& classId) {
  return RemoveChildWithClassId(children_, classId);
}

int GAttributeComposite::ReplaceById(const int32_t& attributeId, GObjectBase* replacement) {
  // Unlike AddChild, a refusal here disposes of nothing: the tree is unchanged and the replacement
  // stays with the caller.
  if (!IsUsableReplacement(replacement)) return 0;
  return ReplaceChildWithId(children_, attributeId, replacement);
}

int GAttributeComposite::ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) {
  if (!IsUsableReplacement(replacement)) return 0;
  return ReplaceChildWithClassId(children_, classId, replacement);
}

int GAttributeComposite::ReplaceChild(GObjectBase* old, GObjectBase* replacement) {
  if (old == nullptr || !IsUsableReplacement(replacement)) return 0;
  return ReplaceChildObject(children_, old, replacement);
}

int GAttributeComposite::ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) {
  if (!IsUsableReplacement(replacement)) return 0;
  return ReplaceChildOfKind(children_, classId, replacement);
}

void GAttributeComposite::Clear() {
  children_.ReleaseAll();
  children_.Reshape(kClearedCapacity);
}

GObjectBase* GAttributeComposite::FindById(const int32_t& attributeId) {
  return FindChildById(children_, attributeId);
}

GObjectBase* GAttributeComposite::FindByClassId(const RWClassID& classId) {
  return FindChildByClassId(children_, classId);
}

GObjectBase* GAttributeComposite::FindSame(GObjectBase* object) {
  if (object == nullptr) return nullptr;
  return FindFirstChild(
      children_,
      [&](GObjectBase* c) { return c == object || (!c->IsComposite() && c->IsSame(*object)); },
      [&](GObjectBase* c) { return c->FindSame(object); });
}

GObjectBase* GAttributeComposite::FindByKind(const RWClassID& classId) {
  return FindChildByKind(children_, classId);
}

// Each child collects itself (a leaf that matches) or its own descendants (a
// composite). The count is taken once, so collecting into this composite ends.
GObjectBase* GAttributeComposite::CollectByClassId(const RWClassID& classId, GObjectBase* list) {
  if (list == nullptr) return nullptr;
  const uint32_t count = children_.Count();
  for (uint32_t i = 0; i < count; ++i) children_.At(i)->CollectByClassId(classId, list);
  return list;
}

GObjectBase* GAttributeComposite::CollectById(const int32_t& attributeId, GObjectBase* list) {
  if (list == nullptr) return nullptr;
  const uint32_t count = children_.Count();
  for (uint32_t i = 0; i < count; ++i) children_.At(i)->CollectById(attributeId, list);
  return list;
}

GObjectBase* GAttributeComposite::CollectByKind(const RWClassID& classId, GObjectBase* list) {
  if (list == nullptr) return nullptr;
  const uint32_t count = children_.Count();
  for (uint32_t i = 0; i < count; ++i) children_.At(i)->CollectByKind(classId, list);
  return list;
}

GObjectBase* GAttributeComposite::NewListIfId(const int32_t& attributeId) {
  auto* list = new GAttributeComposite;
  CollectById(attributeId, list);
  return KeepListIfFilled(list);
}

GObjectBase* GAttributeComposite::NewListIfClassId(const RWClassID& classId) {
  auto* list = new GAttributeComposite;
  CollectByClassId(classId, list);
  return KeepListIfFilled(list);
}

GObjectBase* GAttributeComposite::NewListIfKind(const RWClassID& classId) {
  auto* list = new GAttributeComposite;
  CollectByKind(classId, list);
  return KeepListIfFilled(list);
}

uint32_t GAttributeComposite::CountObjects() const {
  // Starts at 1 for the composite itself, so an empty one counts 1 and one holding two empty
  // composites counts 3.
  uint32_t count = 1;
  for (uint32_t i = 0; i < children_.Count(); ++i) count += children_.At(i)->CountObjects();
  return count;
}

GIteratorBase* GAttributeComposite::CreateIterator() {
  return new GAttributeCompositeIterator(this, children_);
}

int GAttributeComposite::Assign(GAttributeBase* other) {
  if (other == nullptr) return 0;
  auto* composite = GAsKind<GAttributeComposite>(other);
  // A leaf, or a composite with another class or attribute ID, goes in whole as one child. With ID
  // 364 assigned to a composite of ID 360, the result is a nested 364; with 360 on both sides, the
  // children are merged in.
  if (composite == nullptr || !IsSameClassAndId(*this, *other)) {
    AddChild(static_cast<GObjectBase*>(other->copy()));
    return 1;
  }
  // Taken once: assigning a composite to itself appends copies and ends.
  const uint32_t count = composite->children_.Count();
  for (uint32_t i = 0; i < count; ++i)
    AddChild(static_cast<GObjectBase*>(composite->children_.At(i)->copy()));
  // Merging an empty composite adds nothing and returns 0.
  return count != 0 ? 1 : 0;
}

int16_t GAttributeComposite::ApplyTo(GPeripheralBase* peripheral) {
  int16_t status = 0;
  const uint32_t count = children_.Count();
  for (uint32_t i = 0; i < count; ++i) {
    // Held for the call, so a device operation that changes this composite
    // cannot delete the child under its own ApplyTo.
    GAttributeBase* attribute = AsAttribute(children_.At(i).Get());
    // A nested composite whose own flag is clear is skipped whole, even if children inside it are
    // marked changed.
    if (attribute == nullptr || !attribute->IsChanged()) continue;
    const GScopedHold held(attribute);
    const int16_t result = attribute->ApplyTo(peripheral);
    // A nonzero status does not stop the loop, and a later zero does not erase it: results 0, 5,
    // 0, 3 return 3.
    if (result != 0) status = result;
  }
  ClearChanged();
  return status;
}

void GAttributeComposite::MarkAllChanged() {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    // This calls MarkChanged, not MarkAllChanged, so a nested composite is visited by the next
    // ApplyTo but applies just those of its children already marked.
    if (GAttributeBase* attribute = AsAttribute(children_.At(i).Get())) attribute->MarkChanged();
  }
  MarkChanged();
}

void GAttributeComposite::ClearAllChanged() {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    if (GAttributeBase* attribute = AsAttribute(children_.At(i).Get())) attribute->ClearChanged();
  }
  ClearChanged();
}

void GAttributeComposite::ForEachChild(ChildFunction function, void* user) {
  // The callback gets the slot, not the object, so it can put another object there. The count is
  // read again on each turn; if the callback removes the child at i, the next one slides into its
  // place and is passed over.
  for (uint32_t i = 0; i < children_.Count(); ++i) function(&children_.At(i), user);
}

GObjectBase* GAttributeComposite::FindChild(ChildPredicate predicate, void* user) {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    // The slot is read again after the predicate returns, so a predicate that changes it affects
    // which object is returned.
    if (predicate(&children_.At(i), user)) return children_.At(i).Get();
  }
  return nullptr;
}

RWvistream& operator>>(RWvistream& stream, GAttributeComposite*& composite) {
  return GRestoreOwned(stream, composite);
}

RWFile& operator>>(RWFile& file, GAttributeComposite*& composite) {
  return GRestoreOwnedFromFile(file, composite);
}
