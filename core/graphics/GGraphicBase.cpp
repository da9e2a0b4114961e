/*
 * Builds drawing commands on top of GCommandBase and lets one command hold others. Whichever way a
 * graphic bundle arrives, by constructor or by Attach, it ends up under the graphics-state ID. The
 * composite keeps its children in one embedded persistent composite, children_, to which its child
 * operations forward; AddChild tests the kind of the child first. Size, save and restore run level
 * by level from the base down and must stay in step. Playing is left to the peripheral, which
 * walks the children itself.
 */
#include "graphics/GGraphicBase.h"

#include "device/GAttributeIds.h"
#include "device/GPeripheralBase.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCommandPriv.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPooledBlocks.h"

G_DEFINE_COLLECTABLE(GGraphicComposite)

void* GGraphicBase::operator new(size_t size) { return GPooledNew(size); }

// Subclasses inherit both operators, so the size asked for varies by class, and a block obtained
// from GPooledNew has to go back through GPooledDelete. Because the destructor is virtual,
// deleting a command through a base pointer still reaches this operator.
void GGraphicBase::operator delete(void* block) noexcept { GPooledDelete(block); }

namespace {

// A level with no fields of its own: the version word alone.
constexpr RWspace kVersionSize = 4;

// Called inside the constructor's initialiser, so the bundle carries its ID before GCommandBase
// receives it. The ID is written into the bundle itself, which other holders of the same bundle
// see too; null passes straight through and means no bundle.
GGraphicBundle* DrawingBundle(GGraphicBundle* bundle) {
  if (bundle != nullptr) bundle->SetId(AttributeId::kGraphicsState);
  return bundle;
}

}  // namespace

// GGraphicBase

GGraphicBase::GGraphicBase(const int32_t& id) : GCommandBase(id) {}

GGraphicBase::GGraphicBase(GGraphicBundle* bundle, const int32_t& id)
    : GCommandBase(DrawingBundle(bundle), id) {}

GGraphicBase::~GGraphicBase() = default;

RWspace GGraphicBase::binaryStoreSize() const {
  return GCommandBase::binaryStoreSize() + kVersionSize;
}

void GGraphicBase::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion;
}

void GGraphicBase::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GGraphicBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

void GGraphicBase::Attach(GObjectBase* object) {
  AttachIfKind(object, ClassId::GGraphicBundle, AttributeId::kGraphicsState);
}

// GGraphicComposite

GGraphicComposite::GGraphicComposite(const int32_t& id) : GGraphicBase(id) {}

GGraphicComposite::GGraphicComposite(GGraphicBundle* bundle, const int32_t& id)
    : GGraphicBase(bundle, id) {}

GGraphicComposite::GGraphicComposite(const GGraphicComposite& other)
    : GGraphicBase(other), children_(other.children_) {}

GGraphicComposite& GGraphicComposite::operator=(const GGraphicComposite& other) {
  // Returning early keeps children_ from being assigned from itself.
  if (this == &other) return *this;
  GGraphicBase::operator=(other);
  children_ = other.children_;
  return *this;
}

GGraphicComposite::~GGraphicComposite() = default;

RWspace GGraphicComposite::binaryStoreSize() const {
  // The children are written with operator<<, so their share is recursiveStoreSize, the measure
  // for that form, and not binaryStoreSize, which covers only an object's own contents. The order
  // of the sum follows saveGuts: base part, 4 bytes of version word, children.
  return GGraphicBase::binaryStoreSize() + kVersionSize + children_.recursiveStoreSize();
}

void GGraphicComposite::saveGuts(RWvostream& stream) const {
  GGraphicBase::saveGuts(stream);
  stream << kVersion << children_;
}

void GGraphicComposite::restoreGuts(RWvistream& stream) {
  GGraphicBase::restoreGuts(stream);
  // What follows a version word other than kVersion cannot be read as a list of children, so the
  // restore ends here and children_ keeps what it held.
  if (!GReadVersion(stream, kVersion)) return;
  RestoreCommandChildren(stream, children_);
}

int GGraphicComposite::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicBase::IsKindOf(classId);
}

int GGraphicComposite::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // This test covers the class as well as the command part, and the cast below relies on it; it
  // has to stay ahead of the comparison of children.
  if (!IsSameCommand(other)) return 0;
  return children_.IsSame(static_cast<const GGraphicComposite&>(other).children_);
}

void GGraphicComposite::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  // The caller has given the child up by the time it is refused, so it is disposed of here;
  // otherwise nobody would own it. For example, a pen answers to kinds 754, 753 and 751 but not to
  // 602, so it is refused, while a nested composite answers to 602 and is added.
  if (!child->IsKindOf(ClassId::GGraphicBase)) {
    DisposeRefusedObject(child);
    return;
  }
  children_.AddChild(child);
}

GObjectBase* GGraphicComposite::RemoveChild(GObjectBase* child) {
  return children_.RemoveChild(child);
}

GObjectBase* GGraphicComposite::RemoveChildById(const int32_t& id) {
  return children_.RemoveChildById(id);
}

GObjectBase* GGraphicComposite::RemoveChildByClassId(const RWClassID& classId) {
  return children_.RemoveChildByClassId(classId);
}

int GGraphicComposite::ReplaceById(const int32_t& id, GObjectBase* replacement) {
  return children_.ReplaceById(id, replacement);
}

int GGraphicComposite::ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) {
  return children_.ReplaceByClassId(classId, replacement);
}

int GGraphicComposite::ReplaceChild(GObjectBase* old, GObjectBase* replacement) {
  return children_.ReplaceChild(old, replacement);
}

int GGraphicComposite::ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) {
  return children_.ReplaceByKind(classId, replacement);
}

void GGraphicComposite::Clear() { children_.Clear(); }

GObjectBase* GGraphicComposite::FindById(const int32_t& id) { return children_.FindById(id); }

GObjectBase* GGraphicComposite::FindByClassId(const RWClassID& classId) {
  return children_.FindByClassId(classId);
}

GObjectBase* GGraphicComposite::FindSame(GObjectBase* object) { return children_.FindSame(object); }

GObjectBase* GGraphicComposite::FindByKind(const RWClassID& classId) {
  return children_.FindByKind(classId);
}

GObjectBase* GGraphicComposite::CollectByClassId(const RWClassID& classId, GObjectBase* list) {
  return children_.CollectByClassId(classId, list);
}

GObjectBase* GGraphicComposite::CollectById(const int32_t& id, GObjectBase* list) {
  return children_.CollectById(id, list);
}

GObjectBase* GGraphicComposite::NewListIfId(const int32_t& id) { return children_.NewListIfId(id); }

GObjectBase* GGraphicComposite::NewListIfClassId(const RWClassID& classId) {
  return children_.NewListIfClassId(classId);
}

GObjectBase* GGraphicComposite::CollectByKind(const RWClassID& classId, GObjectBase* list) {
  return children_.CollectByKind(classId, list);
}

GObjectBase* GGraphicComposite::NewListIfKind(const RWClassID& classId) {
  return children_.NewListIfKind(classId);
}

GIteratorBase* GGraphicComposite::CreateIterator() {
  return new GGraphicCompositeIterator(children_);
}

void GGraphicComposite::Retain() {
  GCompositeIterator children(children_);
  // The iterator starts before the first child, so Advance comes before the first Current.
  // Children come back as GObjectBase, and the cast passes over one that is not a command.
  while (children.Advance()) {
    if (auto* command = dynamic_cast<GCommandBase*>(children.Current())) command->Retain();
  }
}

// Playing the children here as well would draw them twice, since the peripheral plays them during
// its own walk.
int16_t GGraphicComposite::Play(GPeripheralBase*) { return Status::kSuccess; }
