/*
 * Implements the root object: identity, the do-nothing child operations of a leaf, persistence and
 * class registration. A restore hands the factory machinery a test that looks at the stored class
 * ID before an object is created; the test runs GClassIsKindOf, which learns a class's kinds from
 * a throwaway instance and remembers them in a process-wide table. The result then passes through
 * AsObject, which turns it into a GObjectBase or fails the stream. Static GClassRegistration
 * objects fill the factory that all of this depends on, so they must exist before the first
 * restore.
 */
#include "foundation/GObjectBase.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "foundation/GClassKinds.h"
#include "foundation/GCountedPtr.h"
#include "foundation/MPersistentComposite.h"
#include "rw/RWFile.h"

namespace {

std::atomic<uint32_t> gSerialCounter{0};

// The kind answers learned so far, by the factory's create function of the
// stored class and the kind asked for.
struct GKindTable {
  std::mutex lock;
  // Keyed by the create function and not by the stored class ID, so an ID registered again with
  // another creator does not pick up the earlier class's answer.
  std::map<std::pair<RWuserCreator, RWClassID>, bool> answers;
};

GKindTable& Kinds() {
  // Outlives every registration; built in static storage, so that the table
  // itself takes nothing from the heap a library's blocks are counted in.
  alignas(GKindTable) static unsigned char storage[sizeof(GKindTable)];
  static GKindTable* table = new (storage) GKindTable;
  return *table;
}

// The kind refused by every restore on this thread (0: none).
thread_local RWClassID tRefusedKind = 0;

// An ID without a creator answers false and is not remembered, so a class registered later is
// still recognised.
bool FactoryKindOf(RWClassID stored, RWClassID expected) {
  const RWuserCreator creator = rwFactoryCreator(stored);
  if (creator == nullptr) return false;
  GKindTable& table = Kinds();
  {
    // The lock covers only the lookup and is released before the creator runs, so a constructor
    // never executes under it. Two threads may then both work out a missing answer; they store the
    // same value, so the second write does no harm.
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.answers.find({creator, expected});
    if (found != table.answers.end()) return found->second;
  }
  // Construction only: the instance is never restored and is deleted at once.
  const std::unique_ptr<RWCollectable> instance(creator());
  const auto* object = dynamic_cast<const GObjectBase*>(instance.get());
  const bool answer = object != nullptr && object->IsKindOf(expected) != 0;
  std::lock_guard<std::mutex> guard(table.lock);
  table.answers[{creator, expected}] = answer;
  return answer;
}

bool AcceptsStoredClass(RWClassID stored, RWClassID expected) {
  return GClassIsKindOf(stored, expected);
}

}  // namespace

void GForgetClassKinds() {
  GKindTable& table = Kinds();
  std::lock_guard<std::mutex> guard(table.lock);
  // The temporary receives the old entries and frees them at the end of this statement, while the
  // guard is still held.
  std::map<std::pair<RWuserCreator, RWClassID>, bool>().swap(table.answers);
}

int32_t NextObjectSerial() {
  // The counter runs through every 32-bit value; the one that lands on 0
  // after a wrap takes the next instead. A process of one thread steps it
  // without a locked instruction (see RWSingleThreaded).
  for (;;) {
    uint32_t serial = 0;
    if (RWSingleThreaded()) {
      // Separate load and store are enough only while a single thread runs; with two, both could
      // read 5 and both hand out 6. The other branch uses fetch_add for that reason.
      serial = gSerialCounter.load(std::memory_order_relaxed) + 1u;
      gSerialCounter.store(serial, std::memory_order_relaxed);
    } else {
      serial = gSerialCounter.fetch_add(1, std::memory_order_relaxed) + 1u;
    }
    if (serial != 0) return static_cast<int32_t>(serial);
  }
}

GObjectBase::GObjectBase() : serial_(NextObjectSerial()) {}

GObjectBase::GObjectBase(const int32_t& id) : id_(id), serial_(NextObjectSerial()) {}

// The copy keeps the source's serial, so a serial does not tell a copy from its original. The
// reference count and kind bits are left out: nobody holds the new object yet, and its own
// constructors set its kinds.
GObjectBase::GObjectBase(const GObjectBase& other)
    : RWCollectable(other), id_(other.id_), serial_(other.serial_) {}

// The reference count stays as it is, because assigning a new value does not change who holds this
// object.
GObjectBase& GObjectBase::operator=(const GObjectBase& other) {
  if (this != &other) {
    id_ = other.id_;
    serial_ = other.serial_;
  }
  return *this;
}

GObjectBase::~GObjectBase() = default;

// Zeroes the serials of the whole tree, depth first. A stored serial of 0 makes restoreGuts keep
// the one given at construction, so a tree saved after this call comes back with fresh serials.
void GObjectBase::ClearSerials() {
  serial_ = 0;
  if (!IsComposite()) return;
  std::unique_ptr<GIteratorBase> it(CreateIterator());
  while (it->Advance()) {
    if (GObjectBase* child = it->Current()) child->ClearSerials();
  }
}

// The 12 bytes are the three 32-bit words saveGuts writes after the base level: version, id and
// serial. A change to one needs the other.
RWspace GObjectBase::binaryStoreSize() const { return RWCollectable::binaryStoreSize() + 12; }

int GObjectBase::compareTo(const RWCollectable* other) const {
  return RWCollectable::compareTo(other);
}

// The exact class must match before IsSame is asked, so an override may rely on that when called
// from here. The serial plays no part in the base comparison.
bool GObjectBase::isEqual(const RWCollectable* other) const {
  if (other == nullptr || other->isA() != isA()) return false;
  const auto* object = dynamic_cast<const GObjectBase*>(other);
  return object != nullptr && IsSame(*object);
}

void GObjectBase::saveGuts(RWvostream& stream) const {
  RWCollectable::saveGuts(stream);
  stream << kVersion << id_ << serial_;
}

void GObjectBase::restoreGuts(RWvistream& stream) {
  RWCollectable::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Reads into locals first, so a stream that fails midway leaves both id_ and serial_ as they
  // were.
  int32_t id = 0;
  int32_t serial = 0;
  stream >> id >> serial;
  if (stream.fail()) return;
  id_ = id;
  if (serial != 0) serial_ = serial;
}

int GObjectBase::IsKindOf(RWClassID classId) const { return classId == kClassId; }

int GObjectBase::IsSame(const GObjectBase& other) const { return id_ == other.id_; }

// The leaf versions ignore their arguments: a child passed to AddChild here is neither stored nor
// deleted.
void GObjectBase::AddChild(GObjectBase*) {}
void GObjectBase::InsertChildFirst(GObjectBase*) {}
GObjectBase* GObjectBase::RemoveChild(GObjectBase*) { return nullptr; }
GObjectBase* GObjectBase::RemoveChildById(const int32_t&) { return nullptr; }
GObjectBase* GObjectBase::RemoveChildByClassId(const RWClassID&) { return nullptr; }
int GObjectBase::ReplaceById(const int32_t&, GObjectBase*) { return 0; }
int GObjectBase::ReplaceByClassId(const RWClassID&, GObjectBase*) { return 0; }
int GObjectBase::ReplaceChild(GObjectBase*, GObjectBase*) { return 0; }
int GObjectBase::ReplaceByKind(const RWClassID&, GObjectBase*) { return 0; }
void GObjectBase::AddCountedChild(GCountedPtr&) {}
void GObjectBase::InsertCountedChild(GCountedPtr&) {}

GCountedPtr& GObjectBase::TakeSame(GCountedPtr& out, GObjectBase*&) {
  // Clearing the result matters: without it a pointer the caller reuses would still hold the
  // object of an earlier call.
  out = nullptr;
  return out;
}

GCountedPtr& GObjectBase::TakeById(GCountedPtr& out, const int32_t&) {
  out = nullptr;
  return out;
}

GCountedPtr& GObjectBase::TakeByClassId(GCountedPtr& out, const RWClassID&) {
  out = nullptr;
  return out;
}

int GObjectBase::ReplaceStoredById(const int32_t&, GCountedPtr&) { return 0; }
int GObjectBase::ReplaceStoredByClassId(const RWClassID&, GCountedPtr&) { return 0; }
void GObjectBase::Clear() {}

GObjectBase* GObjectBase::FindById(const int32_t& id) { return id_ == id ? this : nullptr; }

GObjectBase* GObjectBase::FindByClassId(const RWClassID& classId) {
  return isA() == classId ? this : nullptr;
}

// Matches by IsSame and not by address, so the result is this object, which may be a different one
// from the argument.
GObjectBase* GObjectBase::FindSame(GObjectBase* object) {
  return object != nullptr && IsSame(*object) ? this : nullptr;
}

GObjectBase* GObjectBase::FindByKind(const RWClassID& classId) {
  return IsKindOf(classId) ? this : nullptr;
}

// Hands the same list back whether or not this object was added, and a null list stays null, so
// calls can be chained.
GObjectBase* GObjectBase::CollectByClassId(const RWClassID& classId, GObjectBase* list) {
  if (list != nullptr && isA() == classId) list->AddChild(this);
  return list;
}

GObjectBase* GObjectBase::CollectById(const int32_t& id, GObjectBase* list) {
  if (list != nullptr && id_ == id) list->AddChild(this);
  return list;
}

GObjectBase* GObjectBase::CollectByKind(const RWClassID& classId, GObjectBase* list) {
  if (list != nullptr && IsKindOf(classId)) list->AddChild(this);
  return list;
}

GObjectBase* GObjectBase::NewListIfId(const int32_t& id) {
  // The test comes before the allocation, so a miss creates no list for the caller to delete.
  if (id_ != id) return nullptr;
  auto* list = new MPersistentComposite;
  list->AddChild(this);
  return list;
}

GObjectBase* GObjectBase::NewListIfClassId(const RWClassID& classId) {
  if (isA() != classId) return nullptr;
  auto* list = new MPersistentComposite;
  list->AddChild(this);
  return list;
}

GObjectBase* GObjectBase::NewListIfKind(const RWClassID& classId) {
  if (!IsKindOf(classId)) return nullptr;
  auto* list = new MPersistentComposite;
  list->AddChild(this);
  return list;
}

GCountedPtr& GObjectBase::FindCountedById(GCountedPtr& out, const int32_t& id) {
  // Assigned in both cases, so a miss empties whatever the pointer held before.
  out = id_ == id ? this : nullptr;
  return out;
}

GCountedPtr& GObjectBase::FindCountedByClassId(GCountedPtr& out, const RWClassID& classId) {
  out = isA() == classId ? this : nullptr;
  return out;
}

GCountedPtr& GObjectBase::FindCountedSame(GCountedPtr& out, GObjectBase*& object) {
  out = object != nullptr && IsSame(*object) ? this : nullptr;
  return out;
}

int GObjectBase::IsComposite() const { return 0; }
int32_t GObjectBase::GetSerial() const { return serial_; }
uint32_t GObjectBase::Entries() const { return 1; }
uint32_t GObjectBase::CountObjects() const { return 1; }
// A leaf returns an iterator rather than null, so a caller can loop on Advance without a check,
// but must still delete it.
GIteratorBase* GObjectBase::CreateIterator() { return new GNullIterator; }
RWClassID GObjectBase::GetClassId() const { return isA(); }

// A leaf goes through copy() and so keeps its serial, while a composite is built anew and filled
// recursively. For a composite only the id and children are carried over here; a subclass with
// fields of its own needs an override to clone them.
GObjectBase* GObjectBase::Clone() const {
  if (!IsComposite()) return static_cast<GObjectBase*>(copy());
  auto* clone = static_cast<GObjectBase*>(newSpecies());
  if (clone == nullptr) return nullptr;
  clone->SetId(id_);
  // CreateIterator is not const: a composite's children are walked, not changed.
  std::unique_ptr<GIteratorBase> it(const_cast<GObjectBase*>(this)->CreateIterator());
  while (it->Advance()) {
    if (GObjectBase* child = it->Current()) clone->AddChild(child->Clone());
  }
  return clone;
}

bool GReadVersion(RWvistream& stream, uint32_t version) {
  uint32_t stored = 0;
  stream >> stored;
  // A failed read and a different version both give false; a caller that must tell them apart has
  // to look at the stream.
  return stream.good() && stored == version;
}

namespace {

GObjectBase* AsObject(RWvistream& stream, RWCollectable* restored, RWRestoreSlot slot) {
  // Null stands for a stored nil as well as for a failed restore, so it passes through without
  // marking the stream.
  if (restored == nullptr) return nullptr;
  auto* object = dynamic_cast<GObjectBase*>(restored);
  if (object == nullptr) {
    // Only a freshly restored object can be deleted here: a shared one has
    // other holders.
    if (slot == RWRestoreSlot::Owned) delete restored;  // shared and linked ones have holders
    stream.markFailed();
  }
  return object;
}

}  // namespace

// The expected kind is tested first; the second test applies only while a GRefusedKindScope is
// active, as 0 means nothing is refused.
bool GClassIsKindOf(RWClassID stored, RWClassID expected) {
  if (!FactoryKindOf(stored, expected)) return false;
  return tRefusedKind == 0 || !FactoryKindOf(stored, tRefusedKind);
}

// A nested scope replaces the outer kind instead of adding to it, so only the innermost is
// refused. Scopes must end in reverse order on the thread that opened them, or the wrong kind is
// put back.
GRefusedKindScope::GRefusedKindScope(RWClassID kind) : previous_(tRefusedKind) {
  tRefusedKind = kind;
}

GRefusedKindScope::~GRefusedKindScope() { tRefusedKind = previous_; }

GObjectBase* GRestoreOwnedKind(RWvistream& stream, RWClassID expected) {
  RWCollectable* restored = nullptr;
  RWCollectable::tryRecursiveRestore(stream, restored, RWRestoreSlot::Owned,
                                     {&AcceptsStoredClass, expected});
  return AsObject(stream, restored, RWRestoreSlot::Owned);
}

RWvistream& operator>>(RWvistream& stream, GObjectBase*& object) {
  object = GRestoreOwnedKind(stream, ClassId::GObjectBase);
  return stream;
}

RWFile& operator>>(RWFile& file, GObjectBase*& object) {
  RWpistream stream(file.stream());
  stream >> object;
  // The RWpistream made here keeps its own state, so a failure must be copied to the file's stream
  // or the caller would not see it.
  if (stream.fail()) file.stream().setstate(std::ios::failbit);
  return file;
}

GObjectBase* GRestoreShared(RWvistream& stream) {
  RWCollectable* restored = nullptr;
  RWCollectable::tryRecursiveRestore(stream, restored, RWRestoreSlot::Shared,
                                     {&AcceptsStoredClass, ClassId::GObjectBase});
  return AsObject(stream, restored, RWRestoreSlot::Shared);
}

GObjectBase* GRestoreLink(RWvistream& stream) {
  RWCollectable* restored = nullptr;
  RWCollectable::tryRecursiveRestore(stream, restored, RWRestoreSlot::Link,
                                     {&AcceptsStoredClass, ClassId::GObjectBase});
  return AsObject(stream, restored, RWRestoreSlot::Link);
}

namespace {

// The registrations of this module that failed for lack of memory.
constinit std::atomic<int32_t> gMissingRegistrations{0};

}  // namespace

// Running out of memory is caught because this executes during static initialisation, where an
// escaping exception would end the process. The counter it raises is constinit, so it is ready
// before any registration, whatever the order of source files.
GClassRegistration::GClassRegistration(RWuserCreator create, RWClassID classId,
                                       const char* name) noexcept
    : classId_(classId), name_(name) {
  try {
    rwAddToFactory(create, classId, RWStringID(name));
    registered_ = true;
  } catch (const std::bad_alloc&) {
    ++gMissingRegistrations;
  }
}

// Undoes exactly what the constructor did: a class that never reached the factory is not removed
// from it, and its failure is taken off the count.
GClassRegistration::~GClassRegistration() {
  if (registered_) {
    rwRemoveFromFactory(classId_, name_);
  } else {
    --gMissingRegistrations;
  }
}

bool GClassRegistration::AllClassesRegistered() noexcept { return gMissingRegistrations == 0; }
