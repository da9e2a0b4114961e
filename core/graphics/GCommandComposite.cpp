/*
 * Groups several commands into one that can be passed along as a single command, keeping them in
 * order in children_. The lookup, removal, replacement and collection methods forward to that
 * list; this class itself adds the kind test in AddChild and InsertChildFirst, and a Retain that
 * reaches through to the children. Play does no work, so a receiver has to walk the children with
 * CreateIterator and play them itself. The attached state belongs to the command part and is
 * compared, saved and restored apart from the children.
 */
#include "graphics/GCommandComposite.h"

#include <memory>

#include "device/GPeripheralBase.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCommandPriv.h"

G_DEFINE_COLLECTABLE(GCommandComposite)

namespace {

constexpr RWspace kVersionSize = 4;

// The kind test accepts derived classes as well, so a composite can be a child of another
// composite: it answers true for 601 through its base.
bool IsCommand(const GObjectBase& object) { return object.IsKindOf(ClassId::GCommandBase) != 0; }

}  // namespace

GCommandComposite::GCommandComposite(const int32_t& id) : GCommandBase(id) {}

GCommandComposite::GCommandComposite(GObjectBase* object, const int32_t& id)
    : GCommandBase(object, id) {}

GCommandComposite::GCommandComposite(const GCommandComposite& other)
    : GCommandBase(other), children_(other.children_) {}

GCommandComposite& GCommandComposite::operator=(const GCommandComposite& other) {
  if (this == &other) return *this;
  GCommandBase::operator=(other);
  // Both composites hold the same child objects afterwards, so a change made to a child through
  // one shows in the other.
  children_ = other.children_;
  return *this;
}

GCommandComposite::~GCommandComposite() = default;

RWspace GCommandComposite::binaryStoreSize() const {
  // The recursive size matches saveGuts, which writes the list with << as an object in its own
  // right and not just its contents. The two must change together.
  return GCommandBase::binaryStoreSize() + kVersionSize + children_.recursiveStoreSize();
}

void GCommandComposite::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion << children_;
}

void GCommandComposite::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  // A level with another version word leaves the present children as they are.
  if (!GReadVersion(stream, kVersion)) return;
  RestoreCommandChildren(stream, children_);
}

int GCommandComposite::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GCommandComposite::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!IsSameCommand(other)) return 0;
  // The cast is valid because IsSameCommand has already required exactly the same class.
  return children_.IsSame(static_cast<const GCommandComposite&>(other).children_);
}

void GCommandComposite::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  // Null must be ruled out before this, as the test dereferences the child. A refused object may
  // be gone when the call returns, so the caller must not use it again.
  if (!IsCommand(*child)) {
    DisposeRefusedObject(child);
    return;
  }
  children_.AddChild(child);
}

void GCommandComposite::InsertChildFirst(GObjectBase* child) {
  if (child == nullptr) return;
  if (!IsCommand(*child)) {
    DisposeRefusedObject(child);
    return;
  }
  children_.InsertChildFirst(child);
}

GObjectBase* GCommandComposite::RemoveChild(GObjectBase* child) {
  return children_.RemoveChild(child);
}

GObjectBase* GCommandComposite::RemoveChildById(const int32_t& id) {
  return children_.RemoveChildById(id);
}

GObjectBase* GCommandComposite::RemoveChildByClassId(const RWClassID& classId) {
  return children_.RemoveChildByClassId(classId);
}

int GCommandComposite::ReplaceById(const int32_t& id, GObjectBase* replacement) {
  return children_.ReplaceById(id, replacement);
}

int GCommandComposite::ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) {
  return children_.ReplaceByClassId(classId, replacement);
}

int GCommandComposite::ReplaceChild(GObjectBase* old, GObjectBase* replacement) {
  return children_.ReplaceChild(old, replacement);
}

int GCommandComposite::ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) {
  return children_.ReplaceByKind(classId, replacement);
}

void GCommandComposite::Clear() { children_.Clear(); }

GObjectBase* GCommandComposite::FindById(const int32_t& id) { return children_.FindById(id); }

GObjectBase* GCommandComposite::FindByClassId(const RWClassID& classId) {
  return children_.FindByClassId(classId);
}

GObjectBase* GCommandComposite::FindSame(GObjectBase* object) { return children_.FindSame(object); }

GObjectBase* GCommandComposite::FindByKind(const RWClassID& classId) {
  return children_.FindByKind(classId);
}

GObjectBase* GCommandComposite::CollectByClassId(const RWClassID& classId, GObjectBase* list) {
  return children_.CollectByClassId(classId, list);
}

GObjectBase* GCommandComposite::CollectById(const int32_t& id, GObjectBase* list) {
  return children_.CollectById(id, list);
}

GObjectBase* GCommandComposite::NewListIfId(const int32_t& id) { return children_.NewListIfId(id); }

GObjectBase* GCommandComposite::NewListIfClassId(const RWClassID& classId) {
  return children_.NewListIfClassId(classId);
}

GObjectBase* GCommandComposite::CollectByKind(const RWClassID& classId, GObjectBase* list) {
  return children_.CollectByKind(classId, list);
}

GObjectBase* GCommandComposite::NewListIfKind(const RWClassID& classId) {
  return children_.NewListIfKind(classId);
}

GIteratorBase* GCommandComposite::CreateIterator() {
  // The iterator works on the live child vector, so an Insert during a walk changes this composite
  // and not a copy.
  return new GCommandCompositeIterator(children_.Children());
}

void GCommandComposite::Retain() {
  // CreateIterator hands over ownership; the unique_ptr deletes the iterator on every way out,
  // including an exception from a child's Retain.
  const std::unique_ptr<GIteratorBase> walk(CreateIterator());
  while (walk->Advance()) {
    // Current answers a plain GObjectBase, hence the cast; an entry that is not a command is
    // skipped. Retain is virtual, so a nested composite passes the call on to its own children.
    if (auto* command = dynamic_cast<GCommandBase*>(walk->Current())) command->Retain();
  }
}

int16_t GCommandComposite::Play(GPeripheralBase*) { return Status::kSuccess; }
