/*
 * Groups font lists under one attribute ID by wrapping an embedded composite, lists_, whose child
 * vector holds them by counted pointer. Lookups, additions and removals pass straight to lists_,
 * while Clone, AppendClones and Merge build on AddList, InsertList and ReplaceList. Saving writes
 * lists_ as a nested object, and restoring reads a temporary composite first and moves its
 * contents over once the read has succeeded.
 */
#include "device/GDeviceFontListComposite.h"

#include <memory>

#include "device/GDeviceFontList.h"
#include "rw/RWvstream.h"

G_DEFINE_COLLECTABLE(GDeviceFontListComposite)

GDeviceFontListComposite::GDeviceFontListComposite(const int32_t& id) : GObjectBase(id) {}

GDeviceFontListComposite::GDeviceFontListComposite(const GDeviceFontListComposite& other)
    : GObjectBase(other) {
  lists_.Children() = other.lists_.Children();
}

GDeviceFontListComposite& GDeviceFontListComposite::operator=(
    const GDeviceFontListComposite& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  lists_.Children() = other.lists_.Children();
  return *this;
}

GDeviceFontListComposite::~GDeviceFontListComposite() = default;

// Starts from an empty composite with the same ID and fills it through AppendClones. The copy
// constructor would share the lists, so a change to one copy's list would show in the other.
GObjectBase* GDeviceFontListComposite::Clone() const {
  auto* clone = new GDeviceFontListComposite(GetId());
  clone->AppendClones(*this);
  return clone;
}

void GDeviceFontListComposite::AddList(GObjectBase* list) { lists_.AddChild(list); }

void GDeviceFontListComposite::InsertList(GObjectBase* list) { lists_.InsertChildFirst(list); }

GObjectBase* GDeviceFontListComposite::RemoveList(int32_t attributeId) {
  return lists_.RemoveChildById(attributeId);
}

int32_t GDeviceFontListComposite::ReplaceList(int32_t attributeId, const GObjectBase& list) {
  // The composite clones the replacement and leaves it with the caller.
  return lists_.ReplaceById(attributeId, const_cast<GObjectBase*>(&list)) != 0 ? 1 : 0;
}

GObjectBase* GDeviceFontListComposite::FindList(int32_t attributeId) {
  return lists_.FindById(attributeId);
}

GDeviceFontList* GDeviceFontListComposite::GetList(uint32_t index) {
  if (index >= lists_.Children().Count()) return nullptr;
  return dynamic_cast<GDeviceFontList*>(lists_.Children().At(index).Get());
}

void GDeviceFontListComposite::AppendClones(const GDeviceFontListComposite& other) {
  // A copy of the other's vector keeps its lists alive even when `other` is
  // this composite.
  const GCountedPtrVector lists = other.lists_.Children();
  for (uint32_t i = 0; i < lists.Count(); ++i) {
    if (GObjectBase* clone = lists.At(i)->Clone()) AddList(clone);
  }
}

// Since unmatched clones go in front one at a time, they end up reversed: merging B, C, D into A,
// B gives D, C, A, B, with B now a clone. The counted vector copy keeps the source lists alive
// while ReplaceList alters this composite, even when both are the same object.
void GDeviceFontListComposite::Merge(const GDeviceFontListComposite& other) {
  const GCountedPtrVector lists = other.lists_.Children();
  for (uint32_t i = 0; i < lists.Count(); ++i) {
    const GObjectBase& list = *lists.At(i);
    if (ReplaceList(list.GetId(), list) == 1) continue;
    if (GObjectBase* clone = list.Clone()) InsertList(clone);
  }
}

RWspace GDeviceFontListComposite::binaryStoreSize() const {
  // The 4 bytes are the version word; the sum has to follow what saveGuts writes.
  return GObjectBase::binaryStoreSize() + 4 + rwStoreSizeOf(&lists_);
}

void GDeviceFontListComposite::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << &lists_;
}

void GDeviceFontListComposite::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  MPersistentComposite* read = nullptr;
  GRestoreOwned(stream, read);
  // Ownership is taken before the stream is tested, so an object left by a failed read is still
  // freed.
  std::unique_ptr<MPersistentComposite> lists(read);
  if (!stream.good()) return;
  if (lists == nullptr) {
    stream.markFailed();
    return;
  }
  lists_.Clear();
  lists_.SetId(lists->GetId());
  lists_.SetSerial(lists->GetSerial());
  lists_.Children() = lists->Children();
}

int GDeviceFontListComposite::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!IsSameClassAndId(*this, other)) return 0;
  return lists_.IsSame(static_cast<const GDeviceFontListComposite&>(other).lists_);
}
