/*
 * Builds, stores, compares and plays page-level commands, whose page settings travel in an
 * attached GState. The constructors and Attach both see to it that this state bears the page-state
 * ID. The start and end markers each call their own peripheral operation, while the composite
 * plays nothing itself and forwards its child operations to an embedded composite. In the stream
 * each class level follows its parent's part with a version word, so size, save and restore must
 * be changed together.
 */
#include "graphics/GPageCommandBase.h"

#include "device/GAttributeIds.h"
#include "device/GPeripheralBase.h"
#include "device/GState.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCommandPriv.h"

G_DEFINE_COLLECTABLE(GPageStart)
G_DEFINE_COLLECTABLE(GPageEnd)
G_DEFINE_COLLECTABLE(GPageComposite)

namespace {

// A level with no fields of its own: the version word alone.
constexpr RWspace kVersionSize = 4;

// Moves the stream past the version word. The result can be dropped because no field at this level
// depends on it.
void SkipEmptyLevel(RWvistream& stream) { GReadVersion(stream, GObjectBase::kVersion); }

}  // namespace

// GPageCommandBase

GPageCommandBase::GPageCommandBase(const int32_t& id)
    : GCommandBase(new GState(AttributeId::kPageState), id) {}

GPageCommandBase::GPageCommandBase(GState* state, const int32_t& id) : GCommandBase(id) {
  // A missing state is replaced before the next line uses it. The ID is then written into the
  // caller's own object, so a state that is passed in loses its earlier ID.
  if (state == nullptr) state = new GState;
  state->SetId(AttributeId::kPageState);
  // The qualified call goes straight to the base and skips the kind test in this class's Attach;
  // the parameter type already ensures a GState.
  GCommandBase::Attach(state);
}

GPageCommandBase::~GPageCommandBase() = default;

RWspace GPageCommandBase::binaryStoreSize() const {
  return GCommandBase::binaryStoreSize() + kVersionSize;
}

void GPageCommandBase::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion;
}

void GPageCommandBase::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  SkipEmptyLevel(stream);
}

int GPageCommandBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

void GPageCommandBase::Attach(GObjectBase* object) {
  // Kind and ID are passed together, so a state attached later gets the same ID as one given to
  // the constructor.
  AttachIfKind(object, ClassId::GState, AttributeId::kPageState);
}

// GPageStart

GPageStart::GPageStart(const int32_t& id) : GPageCommandBase(id) {}
GPageStart::GPageStart(GState* state, const int32_t& id) : GPageCommandBase(state, id) {}
GPageStart::~GPageStart() = default;

RWspace GPageStart::binaryStoreSize() const {
  // Two version words follow the command part, one from GPageCommandBase and one from this level,
  // 8 bytes together.
  return GPageCommandBase::binaryStoreSize() + kVersionSize;
}

void GPageStart::saveGuts(RWvostream& stream) const {
  GPageCommandBase::saveGuts(stream);
  stream << kVersion;
}

void GPageStart::restoreGuts(RWvistream& stream) {
  GPageCommandBase::restoreGuts(stream);
  SkipEmptyLevel(stream);
}

int GPageStart::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageCommandBase::IsKindOf(classId);
}

// A marker adds no fields, so comparing the command part is enough.
int GPageStart::IsSame(const GObjectBase& other) const { return IsSameCommand(other); }

int16_t GPageStart::Play(GPeripheralBase* peripheral) {
  // A null peripheral gives 0, the same value as Status::kSuccess.
  return peripheral != nullptr ? peripheral->PlayPageStart(this) : 0;
}

// GPageEnd

GPageEnd::GPageEnd(const int32_t& id) : GPageCommandBase(id) {}
GPageEnd::GPageEnd(GState* state, const int32_t& id) : GPageCommandBase(state, id) {}
GPageEnd::~GPageEnd() = default;

RWspace GPageEnd::binaryStoreSize() const {
  return GPageCommandBase::binaryStoreSize() + kVersionSize;
}

void GPageEnd::saveGuts(RWvostream& stream) const {
  GPageCommandBase::saveGuts(stream);
  stream << kVersion;
}

void GPageEnd::restoreGuts(RWvistream& stream) {
  GPageCommandBase::restoreGuts(stream);
  // The word must be consumed although nothing uses it, or the next item in the stream would be
  // read from the wrong position.
  SkipEmptyLevel(stream);
}

int GPageEnd::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageCommandBase::IsKindOf(classId);
}

int GPageEnd::IsSame(const GObjectBase& other) const { return IsSameCommand(other); }

int16_t GPageEnd::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPageEnd(this) : 0;
}

// GPageComposite

GPageComposite::GPageComposite(const int32_t& id) : GPageCommandBase(id) {}

GPageComposite::GPageComposite(GState* state, const int32_t& id) : GPageCommandBase(state, id) {}

// Copying the embedded composite shares the child objects, so a change made to a child shows in
// both pages.
GPageComposite::GPageComposite(const GPageComposite& other)
    : GPageCommandBase(other), children_(other.children_) {}

GPageComposite& GPageComposite::operator=(const GPageComposite& other) {
  if (this == &other) return *this;
  GPageCommandBase::operator=(other);
  children_ = other.children_;
  return *this;
}

GPageComposite::~GPageComposite() = default;

RWspace GPageComposite::binaryStoreSize() const {
  // The children are written with operator<< in saveGuts, so their share is the recursive size,
  // which takes in the whole tree below them.
  return GPageCommandBase::binaryStoreSize() + kVersionSize + children_.recursiveStoreSize();
}

void GPageComposite::saveGuts(RWvostream& stream) const {
  GPageCommandBase::saveGuts(stream);
  stream << kVersion << children_;
}

void GPageComposite::restoreGuts(RWvistream& stream) {
  GPageCommandBase::restoreGuts(stream);
  // When the version is not accepted, the present children stay as they are.
  if (!GReadVersion(stream, kVersion)) return;
  RestoreCommandChildren(stream, children_);
}

int GPageComposite::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageCommandBase::IsKindOf(classId);
}

int GPageComposite::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // This must come before the cast: once it passes, the other object is known to be of the same
  // class.
  if (!IsSameCommand(other)) return 0;
  return children_.IsSame(static_cast<const GPageComposite&>(other).children_);
}

namespace {

// What a page composite keeps out: the page's own markers and the document
// level.
bool IsRefusedInPage(const GObjectBase& object) {
  // Document commands are refused by kind, which covers derived classes too, while the two markers
  // are matched by exact class. A nested GPageComposite meets none of these tests and is let in.
  if (!object.IsKindOf(ClassId::GCommandBase)) return true;
  if (object.IsKindOf(ClassId::GDocumentCommandBase)) return true;
  const RWClassID classId = object.isA();
  return classId == ClassId::GPageStart || classId == ClassId::GPageEnd;
}

}  // namespace

void GPageComposite::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  // The page takes the child over even when it refuses it, so a refused child is disposed of here.
  // A caller without its own counted reference must not touch the child after this call.
  if (IsRefusedInPage(*child)) {
    DisposeRefusedObject(child);
    return;
  }
  children_.AddChild(child);
}

// This and the operations down to CreateIterator go unchanged to the embedded composite, whose
// rules decide ownership and the result when nothing matches.
GObjectBase* GPageComposite::RemoveChild(GObjectBase* child) {
  return children_.RemoveChild(child);
}

GObjectBase* GPageComposite::RemoveChildById(const int32_t& id) {
  return children_.RemoveChildById(id);
}

GObjectBase* GPageComposite::RemoveChildByClassId(const RWClassID& classId) {
  return children_.RemoveChildByClassId(classId);
}

int GPageComposite::ReplaceById(const int32_t& id, GObjectBase* replacement) {
  return children_.ReplaceById(id, replacement);
}

int GPageComposite::ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) {
  return children_.ReplaceByClassId(classId, replacement);
}

int GPageComposite::ReplaceChild(GObjectBase* old, GObjectBase* replacement) {
  return children_.ReplaceChild(old, replacement);
}

int GPageComposite::ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) {
  return children_.ReplaceByKind(classId, replacement);
}

GObjectBase* GPageComposite::FindById(const int32_t& id) { return children_.FindById(id); }

GObjectBase* GPageComposite::FindByClassId(const RWClassID& classId) {
  return children_.FindByClassId(classId);
}

GObjectBase* GPageComposite::FindSame(GObjectBase* object) { return children_.FindSame(object); }

GIteratorBase* GPageComposite::CreateIterator() { return children_.CreateIterator(); }

void GPageComposite::Retain() {
  const GCountedPtrVector& children = children_.Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    // Children are held as GObjectBase, so the cast selects the commands and passes over null
    // entries. A nested page composite is a command as well, so the call descends into its
    // children; a pass-through command copies its borrowed bytes here.
    if (auto* command = dynamic_cast<GCommandBase*>(children.At(i).Get())) command->Retain();
  }
}

// Calling this directly reports success without any child being played.
int16_t GPageComposite::Play(GPeripheralBase*) { return Status::kSuccess; }
