/*
 * Commands that carry little or no drawing data, with their storage and their playing. Playing the
 * null and no-op commands succeeds without touching the device, while the abort and error commands
 * hand themselves to the matching operation of the peripheral they are played into. In a stream,
 * each class puts its base part first and its own version word after it, so the size, save and
 * restore methods of a class must change together. The error command adds a number and a counted
 * reference to the object that failed, which is stored along with it.
 */
#include "graphics/GControlCommands.h"

#include "device/GPeripheralBase.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCommandPriv.h"

G_DEFINE_COLLECTABLE(GNullCommand)
G_DEFINE_COLLECTABLE(GNoCommand)
G_DEFINE_COLLECTABLE(GJobAbort)
G_DEFINE_COLLECTABLE(GErrorCommand)

namespace {

// A level with no fields of its own: the version word alone.
constexpr RWspace kVersionSize = 4;

}  // namespace

// GNullCommand

GNullCommand::GNullCommand(const int32_t& id) : GCommandBase(id) {}
GNullCommand::GNullCommand(GObjectBase* object, const int32_t& id) : GCommandBase(object, id) {}
GNullCommand::~GNullCommand() = default;

RWspace GNullCommand::binaryStoreSize() const {
  return GCommandBase::binaryStoreSize() + kVersionSize;
}

void GNullCommand::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion;
}

void GNullCommand::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GNullCommand::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GNullCommand::IsSame(const GObjectBase& other) const { return IsSameCommand(other); }

// The peripheral is ignored, so a null one is acceptable here.
int16_t GNullCommand::Play(GPeripheralBase*) { return Status::kSuccess; }

// GNoCommand

GNoCommand::GNoCommand(const int32_t& id) : GCommandBase(id) {}
GNoCommand::~GNoCommand() = default;

RWspace GNoCommand::binaryStoreSize() const {
  return GCommandBase::binaryStoreSize() + kVersionSize;
}

void GNoCommand::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion;
}

void GNoCommand::restoreGuts(RWvistream& stream) {
  // The base part is read before the check below because it may bring in an attached object.
  GCommandBase::restoreGuts(stream);
  if (GetAttachedObject() != nullptr) {
    // Never written by a no-op command: bad input. The stream fails first, so
    // that nothing read later can refer back to the object disposed of here.
    stream.markFailed();
    DisposeRefusedObject(ReleaseAttached());
    return;
  }
  GReadVersion(stream, kVersion);
}

int GNoCommand::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GNoCommand::IsSame(const GObjectBase& other) const { return IsSameCommand(other); }

// A no-op command holds no attachment: the object goes straight to disposal instead of being kept,
// so the caller must not count on it afterwards.
void GNoCommand::Attach(GObjectBase* object) { DisposeRefusedObject(object); }

// Clears the caller's reference and stores nothing, which keeps the rule of Attach on this second
// route.
void GNoCommand::SetAttached(GCountedPtr& reference) { reference = nullptr; }

int16_t GNoCommand::Play(GPeripheralBase*) { return Status::kSuccess; }

// GJobAbort

GJobAbort::GJobAbort(const int32_t& id) : GCommandBase(id) {}
GJobAbort::~GJobAbort() = default;

RWspace GJobAbort::binaryStoreSize() const {
  return GCommandBase::binaryStoreSize() + kVersionSize;
}

void GJobAbort::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion;
}

void GJobAbort::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GJobAbort::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GJobAbort::IsSame(const GObjectBase& other) const { return IsSameCommand(other); }

// Without a peripheral the abort reaches nobody and the answer is 0.
int16_t GJobAbort::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayJobAbort(this) : 0;
}

// GErrorCommand

GErrorCommand::GErrorCommand(const int32_t& id) : GCommandBase(id) {}

GErrorCommand::GErrorCommand(int16_t errorNumber, GObjectBase* failed, const int32_t& id)
    : GCommandBase(id), errorNumber_(errorNumber), failed_(failed) {}

// The copy shares the failed object through a second counted reference; the object itself is not
// duplicated.
GErrorCommand::GErrorCommand(const GErrorCommand& other)
    : GCommandBase(other), errorNumber_(other.errorNumber_), failed_(other.failed_) {}

GErrorCommand& GErrorCommand::operator=(const GErrorCommand& other) {
  if (this == &other) return *this;
  GCommandBase::operator=(other);
  errorNumber_ = other.errorNumber_;
  failed_ = other.failed_;
  return *this;
}

GErrorCommand::~GErrorCommand() = default;

RWspace GErrorCommand::binaryStoreSize() const {
  // 4 bytes of version, 2 of error number and 4 of presence flag make 10.
  RWspace size = GCommandBase::binaryStoreSize() + 10;
  if (!failed_.IsEmpty()) size += failed_->recursiveStoreSize();
  return size;
}

void GErrorCommand::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion << static_cast<uint16_t>(errorNumber_);
  // The flag tells restoreGuts whether an object follows, so an empty reference costs only these 4
  // bytes.
  const int32_t present = failed_.IsEmpty() ? 0 : 1;
  stream << present;
  if (present != 0) stream << failed_.Get();
}

void GErrorCommand::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint16_t number = 0;
  int32_t present = 0;
  stream >> number >> present;
  if (stream.fail()) return;
  GObjectBase* failed = nullptr;
  // Only the value 1 announces an object; with any other value nothing more is read and the
  // reference ends up empty.
  if (present == 1) {
    failed = GRestoreShared(stream);
    if (stream.fail()) return;
  }
  // Both members are set only after every read has succeeded, so a failed stream leaves the old
  // number and object in place. The cast restores the sign: -2 is stored as 65534 and comes back
  // as -2.
  errorNumber_ = static_cast<int16_t>(number);
  failed_ = failed;
}

int GErrorCommand::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GErrorCommand::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!IsSameCommand(other)) return 0;
  const auto& error = static_cast<const GErrorCommand&>(other);
  // The failed objects are compared by identity, so two errors holding separate but equal objects
  // differ.
  return error.errorNumber_ == errorNumber_ && error.failed_.Get() == failed_.Get();
}

int16_t GErrorCommand::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayError(this) : 0;
}

GErrorCommand* GErrorCommand::SetErrorNumber(int16_t errorNumber) {
  errorNumber_ = errorNumber;
  return this;
}

int16_t GErrorCommand::ExchangeErrorNumber(int16_t errorNumber) {
  const int16_t previous = errorNumber_;
  errorNumber_ = errorNumber;
  return previous;
}

void GErrorCommand::SetFailedCommand(GObjectBase* failed) { failed_ = failed; }

// Hands the failed object to the caller and leaves this command empty; null when there was none.
// The temporary reference keeps the object alive while failed_ lets go: with this command as sole
// holder the count runs 1, 2, 1, 0. The caller therefore receives it without a reference held on
// its behalf.
GObjectBase* GErrorCommand::DetachFailedCommand() {
  GObjectBase* failed = failed_.Get();
  if (failed == nullptr) return nullptr;
  failed->AddReference();
  failed_ = nullptr;
  failed->RemoveReference();
  return failed;
}
