/*
 * Keeps one counted reference to the state a command runs under and gives the concrete commands
 * their common rules for attaching, comparing, saving and restoring it. Attach and SetAttached
 * take an object as it comes, while AttachIfKind and restoreGuts test its kind first. Several
 * commands may share one state, so a change made to it through one command is seen by the others.
 */
#include "graphics/GCommandBase.h"

#include "graphics/GCommandPriv.h"

GCommandBase::GCommandBase(const int32_t& id) : GObjectBase(id) { AddKind(kKindBit); }

GCommandBase::GCommandBase(GObjectBase* object, const int32_t& id)
    : GObjectBase(id), attached_(object) {
  AddKind(kKindBit);
}

GCommandBase::GCommandBase(const GCommandBase& other) : GObjectBase(), attached_(other.attached_) {
  AddKind(kKindBit);
}

GCommandBase& GCommandBase::operator=(const GCommandBase& other) {
  if (this != &other) attached_ = other.attached_;
  return *this;
}

GCommandBase::~GCommandBase() = default;

RWspace GCommandBase::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + 4 + rwStoreSizeOf(attached_.Get());
}

void GCommandBase::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << attached_.Get();
}

void GCommandBase::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  GObjectBase* object = GRestoreShared(stream);
  if (stream.fail()) return;
  // The current object is replaced only after both tests, so a failed read or a refused kind
  // leaves it attached.
  if (object != nullptr && !object->IsKindOf(ClassId::GState)) {
    DisposeRefusedObject(object);
    stream.markFailed();
    return;
  }
  attached_ = object;
}

int GCommandBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int GCommandBase::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* command = dynamic_cast<const GCommandBase*>(&other);
  if (command == nullptr || !GObjectBase::IsSame(other)) return 0;
  const GObjectBase* mine = attached_.Get();
  const GObjectBase* theirs = command->attached_.Get();
  // This also covers two absent objects, since null equals null; past this point one absent object
  // is enough for 0.
  if (mine == theirs) return 1;
  return mine != nullptr && theirs != nullptr && mine->IsSame(*theirs);
}

int GCommandBase::IsSameCommand(const GObjectBase& other) const {
  // The qualified call stays at this level. A virtual call would enter the concrete class's
  // IsSame, which calls this method again, without end.
  return other.isA() == isA() && GCommandBase::IsSame(other);
}

GIteratorBase* GCommandBase::CreateIterator() { return new GNullCommandIterator; }

int32_t GCommandBase::GetCommandFlag() const { return 1; }

void GCommandBase::Attach(GObjectBase* object) { attached_ = object; }

void GCommandBase::AttachIfKind(GObjectBase* object, RWClassID kind, int32_t attributeId) {
  if (object == nullptr) return;
  if (!object->IsKindOf(kind)) {
    DisposeRefusedObject(object);
    return;
  }
  // The ID is written into the object itself, so other holders of the same object see the new ID
  // too.
  object->SetId(attributeId);
  // Qualified so that an Attach override built on this method is not entered again.
  GCommandBase::Attach(object);
}

void GCommandBase::SetAttached(GCountedPtr& reference) { attached_ = reference; }

// For an object held only by this command the count runs 1, 2, 1, 0. Without the extra reference
// the assignment would take it from 1 to 0 and delete the object before it could be returned.
GObjectBase* GCommandBase::ReleaseAttached() {
  GObjectBase* object = attached_.Get();
  if (object == nullptr) return nullptr;
  // Keep the object alive through the drop, then give up this command's
  // reference without deleting.
  object->AddReference();
  attached_ = nullptr;
  object->RemoveReference();
  return object;
}

GCountedPtr GCommandBase::GetAttached() { return attached_; }

void GCommandBase::Retain() {}
