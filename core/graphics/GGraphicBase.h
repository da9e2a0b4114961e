// GGraphicBase: the base of every drawing command, and GGraphicComposite, a
// drawing command that holds other drawing commands in order (the path and
// text graphics build on it).
//
// A drawing command's attached object is the graphic bundle it is drawn
// under, with attribute ID 244, the ID under which a peripheral's state keeps
// the graphics sub-state; a peripheral merges and applies it before it calls
// the command's device operation. A drawing command built without a bundle
// has none and still plays.
//
// Persisted form: the command part (GCommandBase), then per class level a
// version word 1; GGraphicComposite adds its children as one persistent
// composite in the pointer form (its own version word, count and children).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/GCountedPtr.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GCommandBase.h"

class GGraphicBundle;

class GGraphicBase : public GCommandBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GGraphicBase;

  // Drawing commands are made and dropped by the thousand on every page:
  // their blocks come from GPooledNew (GPooledBlocks.h).
  static void* operator new(size_t size);
  static void operator delete(void* block) noexcept;

  // No bundle.
  explicit GGraphicBase(const int32_t& id = 0);
  // Attaches `bundle` (one reference added) and writes 244 into its
  // attribute ID; null: no bundle.
  GGraphicBase(GGraphicBundle* bundle, const int32_t& id);
  // A new command (ID 0) sharing the source's bundle.
  GGraphicBase(const GGraphicBase& other) = default;
  GGraphicBase& operator=(const GGraphicBase& other) = default;
  ~GGraphicBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  // True for 602, 601 and 751.
  int IsKindOf(RWClassID classId) const override;

  // Accepts only a GGraphicBundle (kind 101): writes 244 into it and attaches
  // it. Anything else, a plain GState included, is destroyed at once (unless
  // still shared by counted reference) and the current bundle stays.
  void Attach(GObjectBase* object) override;
};

// Drawing commands in order. Play does nothing: a peripheral plays the
// children when it walks the composite (GPeripheralBase::PlayComposite). The
// child operations below are those of the embedded persistent composite
// (children shared by counted reference); InsertChildFirst and the counted
// operations keep the leaf behaviour of GObjectBase (nothing happens and the
// caller keeps what it offered).
class GGraphicComposite : public GGraphicBase {
  G_DECLARE_COLLECTABLE(GGraphicComposite)

 public:
  static constexpr RWClassID kClassId = ClassId::GGraphicComposite;

  explicit GGraphicComposite(const int32_t& id = 0);
  GGraphicComposite(GGraphicBundle* bundle, const int32_t& id);
  // A new command (ID 0) sharing the source's bundle and children.
  GGraphicComposite(const GGraphicComposite& other);
  // Shares the other's bundle and children.
  GGraphicComposite& operator=(const GGraphicComposite& other);
  ~GGraphicComposite() override;

  RWspace binaryStoreSize() const override;
  // The children are replaced only when the level's version word is 1.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicBase::restoreGuts;
  using GGraphicBase::saveGuts;
  // True for 607, 602, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the command part IsSame and the
  // children IsSame one by one.
  int IsSame(const GObjectBase& other) const override;

  // Appends a drawing command (kind 602) as the last child, taking it over.
  // Anything else (null aside) is destroyed at once (unless still shared)
  // and the composite is unchanged.
  void AddChild(GObjectBase* child) override;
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
  // A new GGraphicCompositeIterator over the children; the caller deletes it.
  GIteratorBase* CreateIterator() override;

  // Retain on every child, in order, walking the embedded composite itself
  // (a subclass that hides its children from CreateIterator still has them
  // retained).
  void Retain() override;
  // Returns 0 and calls nothing.
  int16_t Play(GPeripheralBase* peripheral) override;

  // The embedded composite, for readers that walk the children directly.
  const MPersistentComposite& Children() const { return children_; }

 private:
  MPersistentComposite children_;
};

// The command iterator a graphic composite hands out: the composite's own
// child iterator behind the command-iterator interface, starting before the
// first child. Valid while the composite lives.
class GGraphicCompositeIterator : public GCommandIteratorBase {
 public:
  explicit GGraphicCompositeIterator(MPersistentComposite& children) : inner_(children) {}

  GObjectBase* Current() override { return inner_.Current(); }
  void Insert(GObjectBase* object) override { inner_.Insert(object); }
  int Advance() override { return inner_.Advance(); }
  void Reset() override { inner_.Reset(); }

 private:
  GCompositeIterator inner_;
};
