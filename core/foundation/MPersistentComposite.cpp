/*
 * Keeps an ordered vector of counted child objects and answers storage, comparison, editing,
 * search and collection requests over it. Finds, removals and replacements go to the child-search
 * helpers with this vector, while collecting and counting call the same method on each child, so
 * nested composites carry the request further down. Entries must be non-null for those walks,
 * which is why both adding methods drop null.
 */
#include "foundation/MPersistentComposite.h"

#include <memory>

#include "foundation/GChildSearch.h"

G_DEFINE_COLLECTABLE(MPersistentComposite)

namespace {

// Capacity Clear asks for once the children are released; a newly built composite starts from
// kInitialCapacity, 10, instead.
constexpr uint32_t kClearedCapacity = 64;

}  // namespace

MPersistentComposite::MPersistentComposite() = default;

MPersistentComposite::MPersistentComposite(const int32_t& id) : GObjectBase(id) {}

MPersistentComposite::MPersistentComposite(const MPersistentComposite& other)
    : GObjectBase(other), children_(other.children_) {}

MPersistentComposite& MPersistentComposite::operator=(const MPersistentComposite& other) {
  // When the contents compare as equal nothing is assigned, so this composite keeps its own child
  // objects instead of taking the other's.
  if (this == &other || !IsDifferent(other)) return *this;
  GObjectBase::operator=(other);
  children_ = other.children_;
  return *this;
}

MPersistentComposite::~MPersistentComposite() = default;

RWspace MPersistentComposite::binaryStoreSize() const {
  // The 4 is the version word. The terms follow what saveGuts writes, so a change to one needs the
  // same change in the other.
  return GObjectBase::binaryStoreSize() + 4 + GChildListStoreSize(children_);
}

void MPersistentComposite::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion;
  GSaveChildList(stream, children_);
}

void MPersistentComposite::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  // An unaccepted version returns before Clear, so the present children stay, although the base
  // part has already been read from the stream.
  if (!GReadVersion(stream, kVersion)) return;
  Clear();
  GRestoreChildList(stream, children_);
}

int MPersistentComposite::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int MPersistentComposite::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The classes must match exactly, which also makes the cast below valid; a derived list is never
  // the same as a plain composite.
  if (isA() != other.isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& composite = static_cast<const MPersistentComposite&>(other);
  if (children_.Count() != composite.children_.Count()) return 0;
  // Children are compared by position: with a and b different, the lists a, b and b, a are not the
  // same.
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    const GObjectBase* mine = children_.At(i).Get();
    const GObjectBase* theirs = composite.children_.At(i).Get();
    // Covers a child shared by both sides, which needs no deep comparison, and two null entries.
    if (mine == theirs) continue;
    if (mine == nullptr || theirs == nullptr || mine->IsDifferent(*theirs)) return 0;
  }
  return 1;
}

void MPersistentComposite::AddChild(GObjectBase* child) {
  if (child != nullptr) children_.Append(child);
}

void MPersistentComposite::InsertChildFirst(GObjectBase* child) {
  if (child != nullptr) children_.InsertAt(0, GCountedPtr(child));
}

GObjectBase* MPersistentComposite::RemoveChild(GObjectBase* object) {
  return RemoveChildObject(children_, object);
}

GObjectBase* MPersistentComposite::RemoveChildById(const int32_t& id) {
  return RemoveChildWithId(children_, id);
}

GObjectBase* MPersistentComposite::RemoveChildByClassId(const RWClassID& classId) {
  return RemoveChildWithClassId(children_, classId);
}

int MPersistentComposite::ReplaceById(const int32_t& id, GObjectBase* replacement) {
  return ReplaceChildWithId(children_, id, replacement);
}

int MPersistentComposite::ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) {
  return ReplaceChildWithClassId(children_, classId, replacement);
}

int MPersistentComposite::ReplaceChild(GObjectBase* old, GObjectBase* replacement) {
  return ReplaceChildObject(children_, old, replacement);
}

int MPersistentComposite::ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) {
  return ReplaceChildOfKind(children_, classId, replacement);
}

void MPersistentComposite::Clear() {
  children_.ReleaseAll();
  children_.Reshape(kClearedCapacity);
}

GObjectBase* MPersistentComposite::FindById(const int32_t& id) {
  return FindChildById(children_, id);
}

GObjectBase* MPersistentComposite::FindByClassId(const RWClassID& classId) {
  return FindChildByClassId(children_, classId);
}

GObjectBase* MPersistentComposite::FindSame(GObjectBase* object) {
  if (object == nullptr) return nullptr;
  // The first callback tests a direct child, the second lets that child search its own contents.
  // Equality is decided by the child's IsSame, not by the object sought.
  return FindFirstChild(
      children_, [&](GObjectBase* c) { return c->IsSame(*object) != 0; },
      [&](GObjectBase* c) { return c->FindSame(object); });
}

GObjectBase* MPersistentComposite::FindByKind(const RWClassID& classId) {
  return FindChildByKind(children_, classId);
}

GObjectBase* MPersistentComposite::CollectByClassId(const RWClassID& classId, GObjectBase* list) {
  // Nothing is added here: each child receives the same list and decides for itself. The list
  // comes back as passed in, so calls can be chained.
  for (uint32_t i = 0; i < children_.Count(); ++i) children_.At(i)->CollectByClassId(classId, list);
  return list;
}

GObjectBase* MPersistentComposite::CollectById(const int32_t& id, GObjectBase* list) {
  for (uint32_t i = 0; i < children_.Count(); ++i) children_.At(i)->CollectById(id, list);
  return list;
}

GObjectBase* MPersistentComposite::CollectByKind(const RWClassID& classId, GObjectBase* list) {
  for (uint32_t i = 0; i < children_.Count(); ++i) children_.At(i)->CollectByKind(classId, list);
  return list;
}

GObjectBase* MPersistentComposite::NewListIfId(const int32_t& id) {
  // CollectById returns the list it was given, so KeepListIfFilled receives the new composite even
  // when nothing matched.
  return KeepListIfFilled(CollectById(id, new MPersistentComposite));
}

GObjectBase* MPersistentComposite::NewListIfClassId(const RWClassID& classId) {
  return KeepListIfFilled(CollectByClassId(classId, new MPersistentComposite));
}

GObjectBase* MPersistentComposite::NewListIfKind(const RWClassID& classId) {
  return KeepListIfFilled(CollectByKind(classId, new MPersistentComposite));
}

uint32_t MPersistentComposite::CountObjects() const {
  // Starts at 1 for the composite itself: two children that each count 1 give 3, whereas Entries
  // gives 2.
  uint32_t count = 1;
  for (uint32_t i = 0; i < children_.Count(); ++i) count += children_.At(i)->CountObjects();
  return count;
}

GIteratorBase* MPersistentComposite::CreateIterator() { return new GCompositeIterator(*this); }

void MPersistentComposite::ForEachChild(ChildFunction function, void* user) {
  // The callback gets the address of the slot, so it can change the stored pointer itself. Count
  // is read again on each pass, so children appended by the callback are visited too.
  for (uint32_t i = 0; i < children_.Count(); ++i) function(&children_.At(i), user);
}

GObjectBase* MPersistentComposite::FindChild(ChildPredicate predicate, void* user) {
  for (uint32_t i = 0; i < children_.Count(); ++i) {
    // Stops at the first nonzero answer and tests direct children only, without descending. The
    // result is a plain pointer; the composite still holds its reference.
    if (predicate(&children_.At(i), user)) return children_.At(i).Get();
  }
  return nullptr;
}
