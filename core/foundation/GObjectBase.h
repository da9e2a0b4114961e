// GObjectBase: the root of every persistable object of the library.
//
// Every object carries a reference count (for GCountedPtr), a 32-bit id chosen
// by its creator and a 32-bit serial number handed out by the library, and has
// the interface of a possibly empty composite: a leaf answers every child
// operation with "nothing found" or "nothing done"; composites override them.
//
// Ownership: a raw pointer returned by a find stays owned by its container.
// Objects returned by a remove, by Clone, by NewListIf* or by CreateIterator
// belong to the caller. Counted results are shared.
//
// Persisted form of each class level: the base level, an unsigned 32-bit
// version word (kVersion, 1 everywhere), then the level's own fields. A level
// whose stored version differs reads nothing more.
#pragma once

#include <cassert>
#include <cstdint>

#include "foundation/GClassIds.h"
#include "rw/RWCollectable.h"
#include "rw/RWReference.h"
#include "rw/RWStringID.h"
#include "rw/RWvstream.h"

class GCountedPtr;
class GIteratorBase;

class GObjectBase : public RWCollectable {
 public:
  static constexpr RWClassID kClassId = ClassId::GObjectBase;
  static constexpr uint32_t kVersion = 1;

  GObjectBase();
  explicit GObjectBase(const int32_t& id);
  GObjectBase(const GObjectBase& other);
  GObjectBase& operator=(const GObjectBase& other);
  ~GObjectBase() override;

  void SetId(const int32_t& id) { id_ = id; }
  void SetSerial(const int32_t& serial) { serial_ = serial; }
  void ClearSerials();

  // Reference counting for GCountedPtr.
  void AddReference() const { references_.addReference(); }
  uint32_t RemoveReference() const { return references_.removeReference(); }
  uint32_t References() const { return references_.references(); }

  // Collectable operations.
  RWspace binaryStoreSize() const override;
  int compareTo(const RWCollectable* other) const override;
  bool isEqual(const RWCollectable* other) const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using RWCollectable::restoreGuts;
  using RWCollectable::saveGuts;

  // The kinds the drawing path's hot loops ask about (is this child an
  // attribute, a peripheral, a command?), each bit set by that kind's
  // constructors and never copied or assigned: the answer of dynamic_cast
  // from a bit test (GAsKind below).
  enum Kind : uint8_t {
    kKindAttribute = 1,
    kKindAttributeComposite = 2,
    kKindPeripheral = 4,
    kKindCommand = 8,
    kKindPeripheralComposite = 16
  };
  bool HasKind(uint8_t kind) const { return (kinds_ & kind) != 0; }

  // Kind test and identity.
  virtual int IsKindOf(RWClassID classId) const;
  virtual int IsSame(const GObjectBase& other) const;
  int IsDifferent(const GObjectBase& other) const { return !IsSame(other); }

  // Child management (leaf: nothing).
  virtual void AddChild(GObjectBase* child);
  virtual void InsertChildFirst(GObjectBase* child);
  virtual GObjectBase* RemoveChild(GObjectBase* child);
  virtual GObjectBase* RemoveChildById(const int32_t& id);
  virtual GObjectBase* RemoveChildByClassId(const RWClassID& classId);
  virtual int ReplaceById(const int32_t& id, GObjectBase* replacement);
  virtual int ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement);
  virtual int ReplaceChild(GObjectBase* old, GObjectBase* replacement);
  virtual int ReplaceByKind(const RWClassID& classId, GObjectBase* replacement);
  virtual void AddCountedChild(GCountedPtr& child);
  virtual void InsertCountedChild(GCountedPtr& child);
  virtual GCountedPtr& TakeSame(GCountedPtr& out, GObjectBase*& object);
  virtual GCountedPtr& TakeById(GCountedPtr& out, const int32_t& id);
  virtual GCountedPtr& TakeByClassId(GCountedPtr& out, const RWClassID& classId);
  virtual int ReplaceStoredById(const int32_t& id, GCountedPtr& replacement);
  virtual int ReplaceStoredByClassId(const RWClassID& classId, GCountedPtr& replacement);
  virtual void Clear();

  // Finds (leaf: this object when it matches).
  virtual GObjectBase* FindById(const int32_t& id);
  virtual GObjectBase* FindByClassId(const RWClassID& classId);
  virtual GObjectBase* FindSame(GObjectBase* object);
  virtual GObjectBase* FindByKind(const RWClassID& classId);

  // Collects: the list is an MPersistentComposite; NewListIf* return a new
  // list the caller owns, or null when nothing matched.
  virtual GObjectBase* CollectByClassId(const RWClassID& classId, GObjectBase* list);
  virtual GObjectBase* CollectById(const int32_t& id, GObjectBase* list);
  virtual GObjectBase* NewListIfId(const int32_t& id);
  virtual GObjectBase* NewListIfClassId(const RWClassID& classId);
  virtual GObjectBase* CollectByKind(const RWClassID& classId, GObjectBase* list);
  virtual GObjectBase* NewListIfKind(const RWClassID& classId);

  // Counted finds (leaf: this object, counted, when it matches; else empty).
  virtual GCountedPtr& FindCountedById(GCountedPtr& out, const int32_t& id);
  virtual GCountedPtr& FindCountedByClassId(GCountedPtr& out, const RWClassID& classId);
  virtual GCountedPtr& FindCountedSame(GCountedPtr& out, GObjectBase*& object);

  virtual int IsComposite() const;
  const int32_t& GetId() const { return id_; }
  virtual int32_t GetSerial() const;
  virtual uint32_t Entries() const;
  virtual uint32_t CountObjects() const;
  virtual GIteratorBase* CreateIterator();
  virtual RWClassID GetClassId() const;
  // Deep copy the caller owns: copy() for a leaf; for a composite a new
  // species with this id (and a fresh serial) holding clones of the children.
  virtual GObjectBase* Clone() const;

 protected:
  void AddKind(uint8_t kind) { kinds_ |= kind; }

 private:
  mutable RWReference references_;
  int32_t id_ = 0;
  int32_t serial_ = 0;
  uint8_t kinds_ = 0;
};

// `object` as a T (a class with a kind bit, kKindBit), or null when it is
// null or not a T: what dynamic_cast<T*>(object) answers, from the object's
// kind bits. The kinds derive from GObjectBase alone, so the cast down is
// static.
template <class T, class From>
T* GAsKind(From* object) {
  T* cast = object != nullptr && object->HasKind(T::kKindBit) ? static_cast<T*>(object) : nullptr;
  assert(cast == dynamic_cast<T*>(object));
  return cast;
}

// 1 when both objects have the same class ID and the same id.
inline int IsSameClassAndId(const GObjectBase& a, const GObjectBase& b) {
  return a.GetId() == b.GetId() && a.GetClassId() == b.GetClassId();
}

// Next serial number of the process: 1, 2, 3 ... skipping 0 after a wrap.
int32_t NextObjectSerial();

// Reads a level's version word; true when it equals `version` and the level's
// fields follow.
bool GReadVersion(RWvistream& stream, uint32_t version);

// Whether objects of the class stored as `stored` are of kind `expected`:
// the class is a GObjectBase class registered with the factory and its kind
// test accepts `expected`, and the class is not of a kind refused on this
// thread (GRefusedKindScope). Answered from the class alone: the kind test of
// a class is learned once from a default-constructed instance that is never
// restored.
bool GClassIsKindOf(RWClassID stored, RWClassID expected);

// While it lives, every restore on this thread refuses objects of kind `kind`
// wherever they are stored (a model file or a DEVMODE never yields a command).
class GRefusedKindScope {
 public:
  explicit GRefusedKindScope(RWClassID kind);
  ~GRefusedKindScope();
  GRefusedKindScope(const GRefusedKindScope&) = delete;
  GRefusedKindScope& operator=(const GRefusedKindScope&) = delete;

 private:
  RWClassID previous_;
};

// Restores one object written in the pointer form. The caller owns what it
// receives; null for a stored nil or on failure (then the stream has failed).
// A stored class that is not a GObjectBase fails the stream before anything
// is created.
RWvistream& operator>>(RWvistream& stream, GObjectBase*& object);
RWFile& operator>>(RWFile& file, GObjectBase*& object);

// Same, for an object that must be of kind `expected`: a stored class of
// another kind fails the stream before anything is created.
GObjectBase* GRestoreOwnedKind(RWvistream& stream, RWClassID expected);

// Same, for a slot whose object will be shared by reference count (composites,
// counted pointers): here a back-reference to an object restored earlier in the
// same top-level restore gives that same object.
GObjectBase* GRestoreShared(RWvistream& stream);

// Same, for a plain pointer back into the graph being restored (a child's
// pointer to its parent): only nil or a reference to an ancestor still being
// restored is accepted. The caller neither owns nor counts the result.
GObjectBase* GRestoreLink(RWvistream& stream);

// Restores an owned object of type T (T's kind test, checked on the stored
// class ID before anything is created); another class gives null and fails the
// stream.
template <typename T>
RWvistream& GRestoreOwned(RWvistream& stream, T*& object) {
  GObjectBase* restored = GRestoreOwnedKind(stream, T::kClassId);
  object = nullptr;
  if (restored == nullptr) return stream;
  if (!restored->IsKindOf(T::kClassId)) {
    delete restored;
    stream.markFailed();
    return stream;
  }
  object = static_cast<T*>(restored);
  return stream;
}

// Registers a class with the factory when the module loads and removes it when
// the module unloads. One static instance per registered class. Neither
// throws: a registration that finds no memory (while the module is being
// loaded) is counted instead, and the module's start-up refuses to serve
// with a class missing (AllClassesRegistered).
class GClassRegistration {
 public:
  GClassRegistration(RWuserCreator create, RWClassID classId, const char* name) noexcept;
  ~GClassRegistration();
  GClassRegistration(const GClassRegistration&) = delete;
  GClassRegistration& operator=(const GClassRegistration&) = delete;

  // False while a registration of this module failed for lack of memory.
  static bool AllClassesRegistered() noexcept;

 private:
  RWClassID classId_;
  const char* name_;
  bool registered_ = false;
};

// Declares the factory operations of a registered class (inside the class).
#define G_DECLARE_COLLECTABLE(Class)                         \
 public:                                                     \
  RWCollectable* newSpecies() const override;                \
  RWCollectable* copy() const override;                      \
  RWClassID isA() const override { return Class::kClassId; } \
                                                             \
 private:

// Defines them and registers the class (in the class's source file).
#define G_DEFINE_COLLECTABLE(Class)                               \
  RWCollectable* Class::newSpecies() const { return new Class; }  \
  RWCollectable* Class::copy() const { return new Class(*this); } \
  static RWCollectable* Create##Class() { return new Class; }     \
  static const GClassRegistration Registration##Class(&Create##Class, Class::kClassId, #Class);
