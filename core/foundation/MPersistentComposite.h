// MPersistentComposite: the general persistable container. Its children are
// shared GObjectBase objects; every search is depth-first over the children
// (the composite itself is never tested).
//
// Persisted form after the root level: version word 1, the unsigned 32-bit
// number of children, then each child in the pointer form. Restoring empties
// the composite first (as Clear) and appends what it reads.
#pragma once

#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"

class MPersistentComposite : public GObjectBase {
  G_DECLARE_COLLECTABLE(MPersistentComposite)

 public:
  static constexpr RWClassID kClassId = ClassId::MPersistentComposite;
  static constexpr uint32_t kInitialCapacity = 10;

  using ChildFunction = void (*)(GCountedPtr* entry, void* user);
  using ChildPredicate = int (*)(GCountedPtr* entry, void* user);

  MPersistentComposite();
  explicit MPersistentComposite(const int32_t& id);
  MPersistentComposite(const MPersistentComposite& other);
  MPersistentComposite& operator=(const MPersistentComposite& other);
  ~MPersistentComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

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
  uint32_t Entries() const override { return children_.Count(); }
  uint32_t CountObjects() const override;
  GIteratorBase* CreateIterator() override;

  virtual void ForEachChild(ChildFunction function, void* user);
  virtual GObjectBase* FindChild(ChildPredicate predicate, void* user);

  GCountedPtrVector& Children() { return children_; }
  const GCountedPtrVector& Children() const { return children_; }

 private:
  GCountedPtrVector children_{kInitialCapacity};
};

// A key object paired with a value object, both owned.
class MPersistentAssociation : public GObjectBase {
  G_DECLARE_COLLECTABLE(MPersistentAssociation)

 public:
  static constexpr RWClassID kClassId = ClassId::MPersistentAssociation;

  MPersistentAssociation() = default;
  // Takes ownership of both objects.
  MPersistentAssociation(GObjectBase* key, GObjectBase* value, const int32_t& id = 0);
  // A copy has id 0 and a fresh serial, with copy() of key and value.
  MPersistentAssociation(const MPersistentAssociation& other);
  MPersistentAssociation& operator=(const MPersistentAssociation& other);
  ~MPersistentAssociation() override;

  GObjectBase* GetKey() const { return key_; }
  GObjectBase* GetValue() const { return value_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

  // True when the stored key answers IsSame for `key`.
  bool MatchesKey(const GObjectBase& key) const;

 private:
  GObjectBase* key_ = nullptr;
  GObjectBase* value_ = nullptr;
};

// A composite of associations with distinct keys. Associations enter only
// through Insert; AddChild refuses its object (destroying it unless shared).
class MAssociationList : public MPersistentComposite {
  G_DECLARE_COLLECTABLE(MAssociationList)

 public:
  static constexpr RWClassID kClassId = ClassId::MAssociationList;

  MAssociationList() = default;
  explicit MAssociationList(const int32_t& id) : MPersistentComposite(id) {}
  MAssociationList(const MAssociationList& other) = default;
  MAssociationList& operator=(const MAssociationList& other);

  void AddChild(GObjectBase* child) override;
  // Replaces any association with the same key (deleting it) and appends.
  void Insert(MPersistentAssociation* association);
  // The association with this association's key, removed; the caller owns it.
  MPersistentAssociation* Remove(const MPersistentAssociation& association);
  MPersistentAssociation* RemoveKey(const GObjectBase& key);
  MPersistentAssociation* FindAssociation(const GObjectBase& key);
  GObjectBase* FindValue(const GObjectBase& key);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using MPersistentComposite::restoreGuts;
  using MPersistentComposite::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
};
