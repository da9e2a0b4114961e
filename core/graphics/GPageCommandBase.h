// Page commands: the page markers GPageStart and GPageEnd, and GPageComposite,
// which holds one page's commands.
//
// Every page command carries the page's settings: a GState with attribute ID
// 256, the ID under which a peripheral's state keeps the page sub-state. A
// page command is never without one unless it is explicitly released
// (ReleaseAttached): building one without a state makes an empty one. The
// filters move a page's state from one page command to another with
// ReleaseAttached and Attach.
//
// Persisted form: the command part (GCommandBase), then per class level a
// version word 1; GPageComposite adds its children as one persistent
// composite in the pointer form (its own version word, count and children).
#pragma once

#include <cstdint>

#include "foundation/MPersistentComposite.h"
#include "graphics/GCommandBase.h"

class GState;

class GPageCommandBase : public GCommandBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GPageCommandBase;

  // Attaches a new empty GState with attribute ID 256.
  explicit GPageCommandBase(const int32_t& id = 0);
  // Attaches `state` (one reference added) and writes 256 into its attribute
  // ID; null behaves as the constructor from an ID.
  GPageCommandBase(GState* state, const int32_t& id);
  GPageCommandBase(const GPageCommandBase& other) = default;
  GPageCommandBase& operator=(const GPageCommandBase& other) = default;
  ~GPageCommandBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  // True for 708, 601 and 751.
  int IsKindOf(RWClassID classId) const override;

  // Accepts only a GState (kind 758, a graphic bundle included): writes 256
  // into it and attaches it. Anything else is destroyed at once (unless still
  // shared by counted reference) and the current state stays.
  void Attach(GObjectBase* object) override;
};

class GPageStart : public GPageCommandBase {
  G_DECLARE_COLLECTABLE(GPageStart)

 public:
  static constexpr RWClassID kClassId = ClassId::GPageStart;

  explicit GPageStart(const int32_t& id = 0);
  GPageStart(GState* state, const int32_t& id);
  // A new command (ID 0) sharing the source's state.
  GPageStart(const GPageStart& other) = default;
  GPageStart& operator=(const GPageStart& other) = default;
  ~GPageStart() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageCommandBase::restoreGuts;
  using GPageCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class and the command part IsSame.
  int IsSame(const GObjectBase& other) const override;
  // PlayPageStart.
  int16_t Play(GPeripheralBase* peripheral) override;
};

class GPageEnd : public GPageCommandBase {
  G_DECLARE_COLLECTABLE(GPageEnd)

 public:
  static constexpr RWClassID kClassId = ClassId::GPageEnd;

  explicit GPageEnd(const int32_t& id = 0);
  GPageEnd(GState* state, const int32_t& id);
  // A new command (ID 0) sharing the source's state.
  GPageEnd(const GPageEnd& other) = default;
  GPageEnd& operator=(const GPageEnd& other) = default;
  ~GPageEnd() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageCommandBase::restoreGuts;
  using GPageCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class and the command part IsSame.
  int IsSame(const GObjectBase& other) const override;
  // PlayPageEnd.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// One page's commands in order, without the page's own markers. Play does
// nothing: a peripheral walks the children (GPeripheralBase::PlayComposite).
// The child operations below are those of the embedded persistent composite
// (children shared by counted reference); InsertChildFirst, the counted
// operations, Clear, FindByKind and the collect operations keep the leaf
// behaviour of GObjectBase.
class GPageComposite : public GPageCommandBase {
  G_DECLARE_COLLECTABLE(GPageComposite)

 public:
  static constexpr RWClassID kClassId = ClassId::GPageComposite;

  explicit GPageComposite(const int32_t& id = 0);
  GPageComposite(GState* state, const int32_t& id);
  // Shares the other's children and state.
  GPageComposite(const GPageComposite& other);
  GPageComposite& operator=(const GPageComposite& other);
  ~GPageComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageCommandBase::restoreGuts;
  using GPageCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the command part IsSame and the
  // children IsSame one by one.
  int IsSame(const GObjectBase& other) const override;

  // Appends a command as the last child, taking it over. Refused (destroyed
  // unless still shared, the composite unchanged): null, an object that is
  // not a command, a document command (kind 704), a GPageStart or a GPageEnd.
  // Page composites and job aborts are accepted.
  void AddChild(GObjectBase* child) override;
  GObjectBase* RemoveChild(GObjectBase* child) override;
  GObjectBase* RemoveChildById(const int32_t& id) override;
  GObjectBase* RemoveChildByClassId(const RWClassID& classId) override;
  int ReplaceById(const int32_t& id, GObjectBase* replacement) override;
  int ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) override;
  int ReplaceChild(GObjectBase* old, GObjectBase* replacement) override;
  int ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) override;
  GObjectBase* FindById(const int32_t& id) override;
  GObjectBase* FindByClassId(const RWClassID& classId) override;
  GObjectBase* FindSame(GObjectBase* object) override;
  int IsComposite() const override { return 1; }
  uint32_t Entries() const override { return children_.Entries(); }
  uint32_t CountObjects() const override { return children_.CountObjects(); }
  // The embedded composite's GCompositeIterator; the caller deletes it.
  GIteratorBase* CreateIterator() override;

  // Retain on every child command, in order.
  void Retain() override;
  // Returns 0 and calls nothing.
  int16_t Play(GPeripheralBase* peripheral) override;

  // The embedded composite, for readers that walk the children directly.
  const MPersistentComposite& Children() const { return children_; }

 private:
  MPersistentComposite children_;
};
