// GCountedPtr: a persistable counted reference to a GObjectBase, and
// GCountedPtrVector, the growable array of them that every composite keeps its
// children in.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"
#include "rw/RWBoundsErr.h"

class GCountedPtr : public RWCollectable {
 public:
  static constexpr RWClassID kClassId = ClassId::GCountedPtr;

  GCountedPtr() = default;
  GCountedPtr(GObjectBase* pointee) : pointee_(pointee) {  // NOLINT: holds and counts the pointer
    if (pointee_ != nullptr) pointee_->AddReference();
  }
  GCountedPtr(const GCountedPtr& other) : RWCollectable(other), pointee_(other.pointee_) {
    if (pointee_ != nullptr) pointee_->AddReference();
  }
  // Takes over the other pointer's reference; the other is left empty.
  GCountedPtr(GCountedPtr&& other) noexcept : RWCollectable(other), pointee_(other.pointee_) {
    other.pointee_ = nullptr;
  }
  ~GCountedPtr() override { Drop(); }
  GCountedPtr& operator=(const GCountedPtr& other) { return *this = other.pointee_; }
  GCountedPtr& operator=(GCountedPtr&& other) noexcept {
    if (this != &other) {
      GObjectBase* taken = other.pointee_;
      other.pointee_ = nullptr;
      Drop();
      pointee_ = taken;
    }
    return *this;
  }
  GCountedPtr& operator=(GObjectBase* pointee) {
    if (pointee == pointee_) return *this;
    if (pointee != nullptr) pointee->AddReference();
    Drop();
    pointee_ = pointee;
    return *this;
  }

  // A counted pointer is never created on its own (its create function gives
  // null), only restored as part of the object that saves it.
  RWCollectable* newSpecies() const override { return nullptr; }
  RWCollectable* copy() const override { return nullptr; }
  RWClassID isA() const override { return kClassId; }
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using RWCollectable::restoreGuts;
  using RWCollectable::saveGuts;
  virtual int IsKindOf(RWClassID classId) const;
  // Clone of the pointee, with no references, owned by the caller.
  virtual GObjectBase* CloneTarget() const;

  GObjectBase* Get() const { return pointee_; }
  GObjectBase* operator->() const { return pointee_; }
  GObjectBase& operator*() const { return *pointee_; }
  bool IsEmpty() const { return pointee_ == nullptr; }
  explicit operator bool() const { return pointee_ != nullptr; }
  friend bool operator==(const GCountedPtr& a, const GCountedPtr& b) {
    return a.pointee_ == b.pointee_;
  }

  // Detaches: returns an object the caller owns and leaves this pointer empty;
  // the pointee itself when this held its last reference, else a copy().
  GObjectBase* Release();
  // Release, then hold `pointee`.
  GObjectBase* Exchange(GObjectBase* pointee);

 private:
  void Drop() {
    GObjectBase* old = pointee_;
    pointee_ = nullptr;
    if (old != nullptr && old->RemoveReference() == 0) delete old;
  }
  GObjectBase* pointee_ = nullptr;
};

// One counted reference held for a scope, as a GCountedPtr local would hold
// it, for the command and state walks that hold every child across a call
// that may drop it from its list: a plain holder, not a collectable, so a
// hold costs the two count changes and nothing else. Null holds nothing.
class GScopedHold {
 public:
  explicit GScopedHold(GObjectBase* object) : object_(object) {
    if (object_ != nullptr) object_->AddReference();
  }
  ~GScopedHold() {
    if (object_ != nullptr && object_->RemoveReference() == 0) delete object_;
  }
  GScopedHold(const GScopedHold&) = delete;
  GScopedHold& operator=(const GScopedHold&) = delete;

 private:
  GObjectBase* object_;
};

// Entries [0, Count()) are live counted pointers; the rest of the capacity is
// raw storage. Up to kInlineEntries entries live inside the vector itself, so
// a composite with few children takes no block of its own for them.
class GCountedPtrVector {
 public:
  static constexpr uint32_t kInlineEntries = 10;

  explicit GCountedPtrVector(uint32_t capacity = 10);
  GCountedPtrVector(const GCountedPtrVector& other);
  GCountedPtrVector& operator=(const GCountedPtrVector& other);
  virtual ~GCountedPtrVector();

  // Index of the first entry sharing the pointee, or -1.
  virtual int32_t IndexOf(const GCountedPtr& ptr) const;
  // Appends; a full vector grows to twice its count, and by at least 64.
  virtual void Append(const GCountedPtr& ptr);
  // Appends a counted pointer to `object` (the same as Append(GCountedPtr(object))).
  void Append(GObjectBase* object);
  virtual uint32_t CountOf(const GCountedPtr& ptr) const;
  // Removes the first entry sharing the pointee; 1 when one was removed.
  virtual int Remove(const GCountedPtr& ptr);
  // Removes every entry sharing the pointee; returns how many.
  virtual uint32_t RemoveAll(const GCountedPtr& ptr);

  void Reshape(uint32_t capacity);
  // Inserts before `index` (0 <= index <= count), growing as Append does.
  void InsertAt(uint32_t index, const GCountedPtr& ptr);
  // Removes the entry at `index` and returns its pointer (the vector's
  // reference moves into the result).
  GCountedPtr RemoveAt(uint32_t index);
  // Releases every entry; count 0.
  void ReleaseAll();

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  // Entry access; an index at or beyond Count() raises RWBoundsErr.
  GCountedPtr& At(uint32_t index) {
    if (index >= count_) ThrowIndex(index);
    return entries_[index];
  }
  const GCountedPtr& At(uint32_t index) const {
    if (index >= count_) ThrowIndex(index);
    return entries_[index];
  }
  GCountedPtr& operator[](uint32_t index) { return At(index); }
  // The live entries, for loops that stay inside [0, Count()).
  const GCountedPtr* begin() const { return entries_; }
  const GCountedPtr* end() const { return entries_ + count_; }

 private:
  [[noreturn]] void ThrowIndex(uint32_t index) const;
  GCountedPtr* InlineEntries() { return reinterpret_cast<GCountedPtr*>(inline_); }
  // Storage for `capacity` entries: the inline area when it fits, else a new
  // raw block.
  GCountedPtr* StorageFor(uint32_t capacity);
  void FreeStorage();
  // Moves the live entries into storage for `capacity` (count_ <= capacity).
  void MoveTo(uint32_t capacity);

  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
  GCountedPtr* entries_ = nullptr;
  alignas(GCountedPtr) unsigned char inline_[kInlineEntries * sizeof(GCountedPtr)];
};

// The persisted child list of the composites: an unsigned 32-bit count, then
// each child in the pointer form.
RWspace GChildListStoreSize(const GCountedPtrVector& children);
void GSaveChildList(RWvostream& stream, const GCountedPtrVector& children);
// Appends the children of a stored list, each held by counted pointer; a
// stored nil is skipped. A count the remaining bytes cannot hold marks the
// stream failed before any child is read; reading stops at the first failure.
void GRestoreChildList(RWvistream& stream, GCountedPtrVector& children);

class MPersistentComposite;

// Iterators over children. After construction or Reset, call Advance until it
// returns 0 and read Current after each call that returned 1.
class GIteratorBase {
 public:
  GIteratorBase() = default;
  GIteratorBase(const GIteratorBase&) = default;
  GIteratorBase& operator=(const GIteratorBase&) = default;
  virtual ~GIteratorBase() = default;
  virtual GObjectBase* Current() = 0;
  virtual void Insert(GObjectBase* object) = 0;
  virtual int Advance() = 0;
  virtual void Reset() = 0;

 protected:
  const void* owner_ = nullptr;
};

class GNullIterator : public GIteratorBase {
 public:
  GObjectBase* Current() override { return nullptr; }
  void Insert(GObjectBase*) override {}
  int Advance() override { return 0; }
  void Reset() override {}
  virtual GCountedPtr& CurrentCounted(GCountedPtr& out);
  virtual void RemoveCurrent() {}
  virtual void ReplaceCurrentCounted(GCountedPtr&) {}
  virtual int Retreat() { return 0; }
};

// Cursor over a vector of counted children; the cursor is -1 before the first.
class GVectorCursor {
 public:
  explicit GVectorCursor(GCountedPtrVector* vector) : vector_(vector) {}
  GObjectBase* Current();
  void Insert(GObjectBase* object);
  int Advance();
  void Reset() { cursor_ = -1; }
  int32_t Cursor() const { return cursor_; }

 private:
  GCountedPtrVector* vector_;
  int32_t cursor_ = -1;
};

class GCompositeIterator : public GIteratorBase {
 public:
  explicit GCompositeIterator(MPersistentComposite& composite);
  GObjectBase* Current() override { return cursor_.Current(); }
  void Insert(GObjectBase* object) override { cursor_.Insert(object); }
  int Advance() override { return cursor_.Advance(); }
  void Reset() override { cursor_.Reset(); }
  int32_t Cursor() const { return cursor_.Cursor(); }

 private:
  GVectorCursor cursor_;
};

class GAttributeIteratorBase : public GIteratorBase {};

class GNullAttributeIterator : public GAttributeIteratorBase {
 public:
  GObjectBase* Current() override { return nullptr; }
  void Insert(GObjectBase*) override {}
  int Advance() override { return 0; }
  void Reset() override {}
};

// Cursor over an attribute composite's child vector; behaves as GCompositeIterator.
class GAttributeCompositeIterator : public GAttributeIteratorBase {
 public:
  GAttributeCompositeIterator(const void* owner, GCountedPtrVector& children);
  GObjectBase* Current() override { return cursor_.Current(); }
  void Insert(GObjectBase* object) override { cursor_.Insert(object); }
  int Advance() override { return cursor_.Advance(); }
  void Reset() override { cursor_.Reset(); }

 private:
  GVectorCursor cursor_;
};

class GCommandIteratorBase : public GIteratorBase {};

class GNullCommandIterator : public GCommandIteratorBase {
 public:
  GObjectBase* Current() override { return nullptr; }
  void Insert(GObjectBase*) override {}
  int Advance() override { return 0; }
  void Reset() override {}
};
