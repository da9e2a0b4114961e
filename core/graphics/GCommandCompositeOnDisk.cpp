/*
 * Keeps a composite's children in a store built from a file name and a mode instead of in memory.
 * Commands enter through AddCountedChild, and SetAttached puts a state into the same store under
 * kStoredStateId, apart from the object GCommandBase holds. That base object serves as spool
 * information: when CreateIterator builds a GSpoolIterator, it supplies the font file name and
 * device handle used to reload fonts before the walk is set up. The other lookup and replacement
 * calls forward to the store.
 */
#include "graphics/GCommandCompositeOnDisk.h"

#include <cstdlib>

#include "device/GDriverServer.h"
#include "device/GPeripheralBase.h"
#include "device/GStringAttribute.h"
#include "foundation/GStatusCodes.h"
#include "foundation/GStringConversion.h"
#include "graphics/GCommandRecorder.h"

G_DEFINE_COLLECTABLE(GCommandCompositeOnDisk)

namespace {

constexpr RWspace kVersionSize = 4;

// The non-empty text of string attribute `id` of `state`, or null.
const RWCString* SpoolText(GObjectBase* state, int32_t id) {
  // The cast gives null both for a missing attribute and for one of another class, so one test
  // covers both. The result points into the attribute and is valid only while that attribute lives
  // and keeps its text.
  auto* text = dynamic_cast<GStringAttribute*>(state->FindById(id));
  return text != nullptr && !text->GetValue().isNull() ? &text->GetValue() : nullptr;
}

// Reloads the font spool file that `composite`'s spool information names
// into the font database of the recorder listed under its handle. 1 when a
// file was loaded.
int32_t ReloadSpooledFonts(GCommandCompositeOnDisk& composite) {
  // This reads the reference held by GCommandBase, not the state SetAttached puts in the store.
  // Spool information handed to SetAttached would therefore not be found here; the constructor
  // that takes an object is one way to supply it.
  GObjectBase* info = composite.GetAttachedObject();
  if (info == nullptr) return 0;
  const RWCString* fileName = SpoolText(info, GCommandCompositeOnDisk::kFontFileNameId);
  const RWCString* handleText = SpoolText(info, GCommandCompositeOnDisk::kDeviceHandleId);
  if (fileName == nullptr || handleText == nullptr) return 0;
  // The handle is stored as hexadecimal text: "1A2B" gives 6699. Parsing stops at the first
  // character that is not a hex digit, and text without digits gives 0, which is then looked up
  // like any other handle.
  const auto handle = static_cast<uint32_t>(std::strtoul(handleText->data(), nullptr, 16));
  GDriverServer* server = GetDriverServer();
  GCommandRecorder* recorder = server != nullptr ? server->FindDevice(handle) : nullptr;
  // A missing recorder or font database answers 0 like the missing texts above, so the walk can
  // still go ahead without reloaded fonts.
  if (recorder == nullptr || recorder->GetFontDatabase() == nullptr) return 0;
  RWWString wideName;
  NarrowToWide(*fileName, wideName);
  // The holder is a named local, so it lives until LoadFontFile has returned; an unnamed temporary
  // would end before the load began.
  const GSpoolLockHolder held;
  return recorder->LoadFontFile(wideName);
}

}  // namespace

// GCommandCompositeOnDisk

GCommandCompositeOnDisk::GCommandCompositeOnDisk() = default;

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const RWWString& fileName, const int32_t& mode,
                                                 const int32_t& id)
    : GCommandBase(id), store_(fileName, mode, 0) {}

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const RWWString& fileName, const int32_t& mode,
                                                 GObjectBase* object, const int32_t& id)
    : GCommandBase(object, id), store_(fileName, mode, 0) {}

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const GCommandCompositeOnDisk& other)
    : GCommandBase(other), store_(other.store_) {}

GCommandCompositeOnDisk& GCommandCompositeOnDisk::operator=(const GCommandCompositeOnDisk& other) {
  if (this == &other) return *this;
  GCommandBase::operator=(other);
  store_ = other.store_;
  return *this;
}

GCommandCompositeOnDisk::~GCommandCompositeOnDisk() = default;

RWspace GCommandCompositeOnDisk::binaryStoreSize() const {
  // The store is written by a direct saveGuts call, so its plain binaryStoreSize is added here,
  // not a recursive size as for a list written with <<.
  return GCommandBase::binaryStoreSize() + kVersionSize + store_.binaryStoreSize();
}

void GCommandCompositeOnDisk::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion;
  store_.saveGuts(stream);
}

void GCommandCompositeOnDisk::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  // On a version mismatch the store is not touched and keeps what it held.
  if (!GReadVersion(stream, kVersion)) return;
  store_.restoreGuts(stream);
}

int GCommandCompositeOnDisk::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GCommandCompositeOnDisk::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!IsSameCommand(other)) return 0;
  return store_.IsSame(static_cast<const GCommandCompositeOnDisk&>(other).store_);
}

void GCommandCompositeOnDisk::AddCountedChild(GCountedPtr& child) {
  // The empty test must come first, as the kind test goes through the reference. A refused child
  // is simply not stored; the caller's reference still holds it.
  if (child.IsEmpty() || !child->IsKindOf(ClassId::GCommandBase)) return;
  store_.AddCountedChild(child);
}

GCountedPtr& GCommandCompositeOnDisk::TakeSame(GCountedPtr& out, GObjectBase*& object) {
  return store_.TakeSame(out, object);
}

GCountedPtr& GCommandCompositeOnDisk::TakeById(GCountedPtr& out, const int32_t& id) {
  return store_.TakeById(out, id);
}

GCountedPtr& GCommandCompositeOnDisk::TakeByClassId(GCountedPtr& out, const RWClassID& classId) {
  return store_.TakeByClassId(out, classId);
}

int GCommandCompositeOnDisk::ReplaceStoredById(const int32_t& id, GCountedPtr& replacement) {
  return store_.ReplaceStoredById(id, replacement);
}

int GCommandCompositeOnDisk::ReplaceStoredByClassId(const RWClassID& classId,
                                                    GCountedPtr& replacement) {
  return store_.ReplaceStoredByClassId(classId, replacement);
}

GCountedPtr& GCommandCompositeOnDisk::FindCountedById(GCountedPtr& out, const int32_t& id) {
  return store_.FindCountedById(out, id);
}

GCountedPtr& GCommandCompositeOnDisk::FindCountedByClassId(GCountedPtr& out,
                                                           const RWClassID& classId) {
  return store_.FindCountedByClassId(out, classId);
}

GCountedPtr& GCommandCompositeOnDisk::FindCountedSame(GCountedPtr& out, GObjectBase*& object) {
  return store_.FindCountedSame(out, object);
}

// Creating an iterator has a side effect: each call may load the spooled font file into the
// recorder again.
GIteratorBase* GCommandCompositeOnDisk::CreateIterator() { return new GSpoolIterator(*this); }

void GCommandCompositeOnDisk::SetAttached(GCountedPtr& reference) {
  // The old state is taken out and released before the new reference is looked at, so passing an
  // empty reference just removes the stored state.
  GCountedPtr previous;
  store_.TakeById(previous, kStoredStateId);
  previous = nullptr;
  if (reference.IsEmpty()) return;
  // Later lookups find the state by this ID, so it is set before the state is stored. It is
  // written into the caller's object, replacing the ID it had.
  reference->SetId(kStoredStateId);
  // This goes straight to the store because AddCountedChild of this class accepts only commands,
  // and a state would be turned away.
  store_.AddCountedChild(reference);
}

// Answers the state kept in the store, not the object GCommandBase holds. It uses TakeById, the
// call with which SetAttached clears the old state, whereas GetStoredState goes through
// FindCountedById.
GCountedPtr GCommandCompositeOnDisk::GetAttached() {
  GCountedPtr state;
  store_.TakeById(state, kStoredStateId);
  return state;
}

int16_t GCommandCompositeOnDisk::Play(GPeripheralBase*) { return Status::kSuccess; }

void GCommandCompositeOnDisk::ForEachChild(ChildFunction function, void* user) {
  // A state put in by SetAttached lies in the same store as the commands.
  store_.ForEachChild(function, user);
}

GCountedPtr GCommandCompositeOnDisk::GetStoredState() {
  GCountedPtr state;
  store_.FindCountedById(state, kStoredStateId);
  return state;
}

void GCommandCompositeOnDisk::Reopen() { store_.Open(RWCString()); }

void GCommandCompositeOnDisk::Close() { store_.Close(); }

// GSpoolIterator

GSpoolIterator::GSpoolIterator(GCommandCompositeOnDisk& composite)
    : walk_(nullptr), loadedFonts_(ReloadSpooledFonts(composite)) {
  // The initialisers have run by now, the font reload among them, so the fonts are in place before
  // the first child can be fetched.
  walk_ = new GLockedCompositeIterator(composite.GetStore());
}

// The iterator owns the walk it created; the composite it was built from is left alone.
GSpoolIterator::~GSpoolIterator() { delete walk_; }
