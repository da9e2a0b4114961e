/*
 * Builds, copies, compares, saves and restores the commands that frame a print job, and dispatches
 * the two markers to the peripheral that plays them. Construction runs through one helper that
 * gives the attached state its document ID, and persistence runs level by level: each class lets
 * its base write or read first, then handles its own version word and fields, so the save, restore
 * and size methods of a class must change together. The start marker resolves a restored driver
 * handle only when asked, and the composite forwards its child operations to an embedded
 * composite, filtering what is added.
 */
#include "graphics/GDocumentCommandBase.h"

#include "device/GAttributeIds.h"
#include "device/GDriverServer.h"
#include "device/GPeripheralBase.h"
#include "device/GState.h"
#include "foundation/GJobChannel.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCommandPriv.h"
#include "graphics/GCommandRecorder.h"

G_DEFINE_COLLECTABLE(GDocumentStart)
G_DEFINE_COLLECTABLE(GDocumentEnd)
G_DEFINE_COLLECTABLE(GDocumentComposite)

namespace {

// A level with no fields of its own: the version word alone.
constexpr RWspace kVersionSize = 4;

// The document state a command carries: `state`, or a new empty one, under
// the document sub-state's attribute ID.
GState* DocumentState(GState* state) {
  // Runs while the base constructor's argument is evaluated, so the ID is in place before
  // GCommandBase sees the state. A state passed in by the caller is itself modified, not a copy of
  // it.
  if (state == nullptr) state = new GState;
  state->SetId(AttributeId::kDocumentState);
  return state;
}

}  // namespace

// GDocumentCommandBase

GDocumentCommandBase::GDocumentCommandBase(const int32_t& id)
    : GCommandBase(DocumentState(nullptr), id) {}

// Delegates with a null state, so this form also ends up with a new empty state from
// DocumentState.
GDocumentCommandBase::GDocumentCommandBase(const RWWString& documentName,
                                           const RWWString& outputName, const int32_t& id)
    : GDocumentCommandBase(documentName, outputName, nullptr, id) {}

GDocumentCommandBase::GDocumentCommandBase(const RWWString& documentName,
                                           const RWWString& outputName, GState* state,
                                           const int32_t& id)
    : GCommandBase(DocumentState(state), id),
      documentName_(documentName),
      outputName_(outputName) {}

// channel_ is left out of the list on purpose: its initializer in the class makes it null. A
// defaulted copy constructor would copy the pointer and leave two commands holding one channel.
// The defaulted copies of GDocumentStart and GDocumentEnd rely on this one.
GDocumentCommandBase::GDocumentCommandBase(const GDocumentCommandBase& other)
    : GCommandBase(other), documentName_(other.documentName_), outputName_(other.outputName_) {}

// Leaves channel_ untouched, which a defaulted assignment would overwrite, losing this command's
// channel and sharing the other's.
GDocumentCommandBase& GDocumentCommandBase::operator=(const GDocumentCommandBase& other) {
  if (this == &other) return *this;
  GCommandBase::operator=(other);
  documentName_ = other.documentName_;
  outputName_ = other.outputName_;
  return *this;
}

GDocumentCommandBase::~GDocumentCommandBase() = default;

// Must add up to what saveGuts writes: the command part, four bytes of version word, then the two
// strings in their stored size.
RWspace GDocumentCommandBase::binaryStoreSize() const {
  return GCommandBase::binaryStoreSize() + kVersionSize + documentName_.binaryStoreSize() +
         outputName_.binaryStoreSize();
}

void GDocumentCommandBase::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion << documentName_ << outputName_;
}

void GDocumentCommandBase::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Both names are read into locals first, so a stream that breaks off in the second one cannot
  // leave a new document name beside an old output name. The command part has already been
  // restored by then.
  RWWString documentName;
  RWWString outputName;
  stream >> documentName >> outputName;
  if (stream.fail()) return;
  documentName_ = documentName;
  outputName_ = outputName;
}

int GDocumentCommandBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GDocumentCommandBase::IsSame(const GObjectBase& other) const {
  if (!GCommandBase::IsSame(other)) return 0;
  // The classes need not match at this level, so the cast is checked: an object that passes the
  // command test but is no document command yields null and compares as different.
  const auto* document = dynamic_cast<const GDocumentCommandBase*>(&other);
  return document != nullptr && outputName_ == document->outputName_ &&
         documentName_ == document->documentName_;
}

// The constructors do not come through here but through DocumentState, so both places must use the
// same attribute ID.
void GDocumentCommandBase::Attach(GObjectBase* object) {
  AttachIfKind(object, ClassId::GState, AttributeId::kDocumentState);
}

void GDocumentCommandBase::SetOwnedObject(GJobChannel* channel) {
  // Without this test, storing the channel already held would delete it and then keep a dangling
  // pointer. A different channel, or null, deletes the old one.
  if (channel == channel_) return;
  delete channel_;
  channel_ = channel;
}

GJobChannel* GDocumentCommandBase::TakeOwnedObject() {
  GJobChannel* channel = channel_;
  // Clearing the member completes the handover; otherwise a later SetOwnedObject would delete a
  // channel that now belongs to the caller.
  channel_ = nullptr;
  return channel;
}

// GDocumentStart

GDocumentStart::GDocumentStart() = default;

GDocumentStart::GDocumentStart(const RWWString& documentName, const RWWString& outputName,
                               GCommandRecorder* driver, const int32_t& id)
    : GDocumentCommandBase(documentName, outputName, id), driver_(driver) {}

GDocumentStart::GDocumentStart(const RWWString& documentName, const RWWString& outputName,
                               GCommandRecorder* driver, GState* state, const int32_t& id)
    : GDocumentCommandBase(documentName, outputName, state, id), driver_(driver) {}

GDocumentStart::~GDocumentStart() = default;

RWspace GDocumentStart::binaryStoreSize() const {
  // Version word and driver flag, and the handle when there is a driver.
  const bool hasDriver = driver_ != nullptr || driverHandle_ != 0;
  // The 8 is two four-byte words, so this level takes 8 bytes without a driver and 12 with one.
  return GDocumentCommandBase::binaryStoreSize() + 8 + (hasDriver ? 4 : 0);
}

void GDocumentStart::saveGuts(RWvostream& stream) const {
  GDocumentCommandBase::saveGuts(stream);
  // The same condition as in binaryStoreSize, and the two must stay alike or the announced size
  // would differ from the bytes written. A live driver supplies its current handle; a restored
  // command writes back the handle it read, so it can be saved again without looking the recorder
  // up.
  const bool hasDriver = driver_ != nullptr || driverHandle_ != 0;
  stream << kVersion << static_cast<int32_t>(hasDriver ? 1 : 0);
  if (hasDriver) stream << (driver_ != nullptr ? driver_->GetDeviceHandle() : driverHandle_);
}

GCommandRecorder* GDocumentStart::GetDriver() const {
  // A pointer given at construction wins and needs no lookup. With only a handle, each call asks
  // the driver server afresh and the result is not stored, so the answer can change between calls.
  if (driver_ != nullptr || driverHandle_ == 0) return driver_;
  GDriverServer* server = GetDriverServer();
  return server != nullptr ? server->FindDevice(driverHandle_) : nullptr;
}

void GDocumentStart::restoreGuts(RWvistream& stream) {
  GDocumentCommandBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t hasDriver = 0;
  stream >> hasDriver;
  if (stream.fail()) return;
  // Cleared once the flag has been read and before it is judged, so a bad flag or a missing handle
  // leaves the command without a driver rather than with its earlier one. A failure before this
  // point keeps the earlier one.
  driver_ = nullptr;
  driverHandle_ = 0;
  if (hasDriver == 0) return;
  if (hasDriver != 1) {
    stream.markFailed();
    return;
  }
  uint32_t handle = 0;
  stream >> handle;
  if (stream.fail()) return;
  driverHandle_ = handle;
}

// Each level tests its own ID and passes other IDs up, so a start marker also answers for
// GDocumentCommandBase and for whatever GCommandBase accepts.
int GDocumentStart::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GDocumentCommandBase::IsKindOf(classId);
}

int GDocumentStart::IsSame(const GObjectBase& other) const {
  if (other.isA() != isA()) return 0;
  const auto& start = static_cast<const GDocumentStart&>(other);
  // Compares the stored fields without resolving handles: a command holding a recorder pointer
  // differs from a restored one holding only that recorder's handle.
  if (driver_ != start.driver_ || driverHandle_ != start.driverHandle_) return 0;
  return GDocumentCommandBase::IsSame(other);
}

int16_t GDocumentStart::Play(GPeripheralBase* peripheral) {
  // With no peripheral there is nothing to dispatch to, and 0 is returned.
  return peripheral != nullptr ? peripheral->PlayDocumentStart(this) : 0;
}

// GDocumentEnd

GDocumentEnd::GDocumentEnd() = default;

GDocumentEnd::GDocumentEnd(const RWWString& documentName, const RWWString& outputName,
                           const int32_t& id)
    : GDocumentCommandBase(documentName, outputName, id) {}

GDocumentEnd::GDocumentEnd(const RWWString& documentName, const RWWString& outputName,
                           GState* state, const int32_t& id)
    : GDocumentCommandBase(documentName, outputName, state, id) {}

GDocumentEnd::~GDocumentEnd() = default;

RWspace GDocumentEnd::binaryStoreSize() const {
  return GDocumentCommandBase::binaryStoreSize() + kVersionSize;
}

void GDocumentEnd::saveGuts(RWvostream& stream) const {
  GDocumentCommandBase::saveGuts(stream);
  stream << kVersion;
}

void GDocumentEnd::restoreGuts(RWvistream& stream) {
  GDocumentCommandBase::restoreGuts(stream);
  uint32_t version = 0;
  // The word still has to be consumed, or whatever is read next from the stream would start four
  // bytes too early.
  stream >> version;  // nothing follows it, whatever it says
}

int GDocumentEnd::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GDocumentCommandBase::IsKindOf(classId);
}

int GDocumentEnd::IsSame(const GObjectBase& other) const {
  return other.isA() == isA() && GDocumentCommandBase::IsSame(other);
}

int16_t GDocumentEnd::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayDocumentEnd(this) : 0;
}

// GDocumentComposite

GDocumentComposite::GDocumentComposite(const int32_t& id) : GDocumentCommandBase(id) {}

GDocumentComposite::GDocumentComposite(const RWWString& documentName, const RWWString& outputName,
                                       GState* state, const int32_t& id)
    : GDocumentCommandBase(documentName, outputName, state, id) {}

GDocumentComposite::GDocumentComposite(const GDocumentComposite& other)
    : GDocumentCommandBase(other), children_(other.children_) {}

GDocumentComposite& GDocumentComposite::operator=(const GDocumentComposite& other) {
  if (this == &other) return *this;
  GDocumentCommandBase::operator=(other);
  children_ = other.children_;
  return *this;
}

GDocumentComposite::~GDocumentComposite() = default;

RWspace GDocumentComposite::binaryStoreSize() const {
  // The children are written with the stream operator, in pointer form, so their share is the
  // recursive size and not the plain binaryStoreSize.
  return GDocumentCommandBase::binaryStoreSize() + kVersionSize + children_.recursiveStoreSize();
}

void GDocumentComposite::saveGuts(RWvostream& stream) const {
  GDocumentCommandBase::saveGuts(stream);
  stream << kVersion << children_;
}

void GDocumentComposite::restoreGuts(RWvistream& stream) {
  GDocumentCommandBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  RestoreCommandChildren(stream, children_);
}

int GDocumentComposite::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GDocumentCommandBase::IsKindOf(classId);
}

int GDocumentComposite::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The class test comes first because the static_cast below is valid only for another
  // GDocumentComposite.
  if (other.isA() != isA() || !GDocumentCommandBase::IsSame(other)) return 0;
  return children_.IsSame(static_cast<const GDocumentComposite&>(other).children_);
}

namespace {

// What a document composite keeps out: non-commands and the document's own
// markers.
bool IsRefusedInDocument(const GObjectBase& object) {
  // Commands are recognised by kind, so derived command classes pass, while the two markers are
  // matched by exact class. A nested GDocumentComposite is therefore accepted.
  if (!object.IsKindOf(ClassId::GCommandBase)) return true;
  const RWClassID classId = object.isA();
  return classId == ClassId::GDocumentStart || classId == ClassId::GDocumentEnd;
}

}  // namespace

void GDocumentComposite::AddChild(GObjectBase* child) {
  if (child == nullptr) return;
  if (IsRefusedInDocument(*child)) {
    // The caller must not use the child after this call, since a refused object may already have
    // been deleted.
    DisposeRefusedObject(child);
    return;
  }
  children_.AddChild(child);
}

GObjectBase* GDocumentComposite::RemoveChild(GObjectBase* child) {
  return children_.RemoveChild(child);
}

GObjectBase* GDocumentComposite::RemoveChildById(const int32_t& id) {
  return children_.RemoveChildById(id);
}

GObjectBase* GDocumentComposite::RemoveChildByClassId(const RWClassID& classId) {
  return children_.RemoveChildByClassId(classId);
}

int GDocumentComposite::ReplaceById(const int32_t& id, GObjectBase* replacement) {
  return children_.ReplaceById(id, replacement);
}

int GDocumentComposite::ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) {
  return children_.ReplaceByClassId(classId, replacement);
}

int GDocumentComposite::ReplaceChild(GObjectBase* old, GObjectBase* replacement) {
  return children_.ReplaceChild(old, replacement);
}

int GDocumentComposite::ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) {
  return children_.ReplaceByKind(classId, replacement);
}

void GDocumentComposite::Clear() { children_.Clear(); }

GObjectBase* GDocumentComposite::FindById(const int32_t& id) { return children_.FindById(id); }

GObjectBase* GDocumentComposite::FindByClassId(const RWClassID& classId) {
  return children_.FindByClassId(classId);
}

GObjectBase* GDocumentComposite::FindSame(GObjectBase* object) {
  return children_.FindSame(object);
}

GObjectBase* GDocumentComposite::FindByKind(const RWClassID& classId) {
  return children_.FindByKind(classId);
}

GObjectBase* GDocumentComposite::CollectByClassId(const RWClassID& classId, GObjectBase* list) {
  return children_.CollectByClassId(classId, list);
}

GObjectBase* GDocumentComposite::CollectById(const int32_t& id, GObjectBase* list) {
  return children_.CollectById(id, list);
}

GObjectBase* GDocumentComposite::NewListIfId(const int32_t& id) {
  return children_.NewListIfId(id);
}

GObjectBase* GDocumentComposite::NewListIfClassId(const RWClassID& classId) {
  return children_.NewListIfClassId(classId);
}

GObjectBase* GDocumentComposite::CollectByKind(const RWClassID& classId, GObjectBase* list) {
  return children_.CollectByKind(classId, list);
}

GObjectBase* GDocumentComposite::NewListIfKind(const RWClassID& classId) {
  return children_.NewListIfKind(classId);
}

GIteratorBase* GDocumentComposite::CreateIterator() { return children_.CreateIterator(); }

void GDocumentComposite::Retain() {
  const GCountedPtrVector& children = children_.Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    // Children that are empty or not commands give a null cast and are skipped. Retain is virtual,
    // so a nested document composite passes the call on to its own children.
    if (auto* command = dynamic_cast<GCommandBase*>(children.At(i).Get())) command->Retain();
  }
}

// The children are left to the peripheral that walks them; playing them here too would run them
// twice.
int16_t GDocumentComposite::Play(GPeripheralBase*) { return Status::kSuccess; }
