// GCommandComposite: a command that holds other commands in memory.
//
// A filter that turns one command into several (a page start followed by the
// state that goes with it, a page end preceded by a frame) returns one of
// these to the next peripheral, which plays the children one by one; the
// composite's own Play does nothing.
//
// Children: only commands (kind 601) are taken; anything else handed to
// AddChild or InsertChildFirst is destroyed. Copying shares the children;
// Clone copies them.
//
// Persisted form after the command level: version word 1, then the child
// list (an MPersistentComposite in the pointer form).
#pragma once

#include <cstdint>

#include "foundation/MPersistentComposite.h"
#include "graphics/GCommandBase.h"

class GCommandComposite : public GCommandBase {
  G_DECLARE_COLLECTABLE(GCommandComposite)

 public:
  static constexpr RWClassID kClassId = ClassId::GCommandComposite;

  explicit GCommandComposite(const int32_t& id = 0);
  // Attaches `object` (one reference added; null: none).
  GCommandComposite(GObjectBase* object, const int32_t& id);
  GCommandComposite(const GCommandComposite& other);
  GCommandComposite& operator=(const GCommandComposite& other);
  ~GCommandComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  // True for 605, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the command rule and the children
  // pairwise IsSame.
  int IsSame(const GObjectBase& other) const override;

  // Null: nothing. Not a command: destroyed. Else appended (first).
  void AddChild(GObjectBase* child) override;
  void InsertChildFirst(GObjectBase* child) override;
  GObjectBase* RemoveChild(GObjectBase* child) override;
  GObjectBase* RemoveChildById(const int32_t& id) override;
  GObjectBase* RemoveChildByClassId(const RWClassID& classId) override;
  int ReplaceById(const int32_t& id, GObjectBase* replacement) override;
  int ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) override;
  int ReplaceChild(GObjectBase* old, GObjectBase* replacement) override;
  int ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) override;
  void Clear() override;
  GObjectBase* FindById(const int32_t& id) override;
  GObjectBase* FindByClassId(const RWClassID& classId) override;
  GObjectBase* FindSame(GObjectBase* object) override;
  GObjectBase* FindByKind(const RWClassID& classId) override;
  GObjectBase* CollectByClassId(const RWClassID& classId, GObjectBase* list) override;
  GObjectBase* CollectById(const int32_t& id, GObjectBase* list) override;
  GObjectBase* NewListIfId(const int32_t& id) override;
  GObjectBase* NewListIfClassId(const RWClassID& classId) override;
  GObjectBase* CollectByKind(const RWClassID& classId, GObjectBase* list) override;
  GObjectBase* NewListIfKind(const RWClassID& classId) override;
  int IsComposite() const override { return 1; }
  uint32_t Entries() const override { return children_.Entries(); }
  uint32_t CountObjects() const override { return children_.CountObjects(); }
  // A GCommandCompositeIterator the caller deletes.
  GIteratorBase* CreateIterator() override;

  // Retain on every child, in order.
  void Retain() override;
  // 0; the children are played by whoever walks the composite.
  int16_t Play(GPeripheralBase* peripheral) override;

  const MPersistentComposite& Children() const { return children_; }

 private:
  MPersistentComposite children_;
};

// Walks a command composite's children: the cursor starts before the first
// child; Advance moves to the next and answers 0 after the last; Current is
// the child at the cursor (null outside); Insert puts an object in the
// current child's place. The composite must outlive the iterator.
class GCommandCompositeIterator : public GCommandIteratorBase {
 public:
  explicit GCommandCompositeIterator(GCountedPtrVector& children)
      : children_(&children), cursor_(&children) {}
  GObjectBase* Current() override {
    const int32_t at = cursor_.Cursor();
    return at >= 0 && static_cast<uint32_t>(at) < children_->Count() ? cursor_.Current() : nullptr;
  }
  void Insert(GObjectBase* object) override { cursor_.Insert(object); }
  int Advance() override { return cursor_.Advance(); }
  void Reset() override { cursor_.Reset(); }

 private:
  GCountedPtrVector* children_;
  GVectorCursor cursor_;
};
