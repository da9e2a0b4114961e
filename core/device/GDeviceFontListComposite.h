// GDeviceFontListComposite: the device fonts of one printer, one font list
// per font source (resident fonts, cartridges, mass-storage devices), each
// list identified by its source's attribute ID. The printer's configuration
// holds the built-in lists under attribute ID 414; the driver context keeps
// the lists of the user's added fonts in one.
//
// Lists are shared by counted reference: copies share them, Clone copies
// them deeply, and the replacing operations (ReplaceList, Merge) store clones
// so that a list handed in stays the caller's. Searches by ID go through the
// lists in order, each list's own children before the next list.
//
// Persisted form after the root level: version 1, then the embedded
// composite of lists in the pointer form. Another version reads nothing more;
// otherwise the lists are replaced by those read (bad input leaves them as
// they were).
#pragma once

#include <cstdint>

#include "device/GAttributeIds.h"
#include "foundation/GClassIds.h"
#include "foundation/GObjectBase.h"
#include "foundation/MPersistentComposite.h"

class GDeviceFontList;

class GDeviceFontListComposite : public GObjectBase {
  G_DECLARE_COLLECTABLE(GDeviceFontListComposite)
 public:
  static constexpr RWClassID kClassId = ClassId::GDeviceFontListComposite;

  GDeviceFontListComposite() : GDeviceFontListComposite(AttributeId::kDeviceFontLists) {}
  explicit GDeviceFontListComposite(const int32_t& id);
  // Shares the other's lists.
  GDeviceFontListComposite(const GDeviceFontListComposite& other);
  GDeviceFontListComposite& operator=(const GDeviceFontListComposite& other);
  ~GDeviceFontListComposite() override;

  // A copy holding deep clones of the lists (the caller owns it).
  GObjectBase* Clone() const override;

  // Appends `list` (taken over, or shared when counted elsewhere); null is
  // ignored.
  void AddList(GObjectBase* list);
  // Puts `list` in front.
  void InsertList(GObjectBase* list);
  // The first list with that ID taken out (a copy when others still share
  // it); the caller owns it. Null when none.
  GObjectBase* RemoveList(int32_t attributeId);
  // Replaces the first list with that ID by a clone of `list`; 1 when one
  // was replaced.
  int32_t ReplaceList(int32_t attributeId, const GObjectBase& list);
  // The first list with that ID (kept by the composite), or null.
  GObjectBase* FindList(int32_t attributeId);
  // The list at `index` when it is a GDeviceFontList, else null.
  GDeviceFontList* GetList(uint32_t index);
  // Appends a clone of each list of `other`.
  void AppendClones(const GDeviceFontListComposite& other);
  // For each list of `other`, in order: replaces the list with the same ID
  // by a clone, or, when there is none, puts a clone in front.
  void Merge(const GDeviceFontListComposite& other);

  // The number of lists.
  uint32_t GetCount() const { return lists_.Entries(); }
  void Clear() override { lists_.Clear(); }
  // An iterator over the lists (the caller owns it).
  GIteratorBase* CreateIterator() override { return lists_.CreateIterator(); }
  // The lists, as counted children; AddChild is AddList.
  void AddChild(GObjectBase* child) override { AddList(child); }
  uint32_t Entries() const override { return lists_.Entries(); }
  GCountedPtrVector& Children() { return lists_.Children(); }
  const GCountedPtrVector& Children() const { return lists_.Children(); }

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same class and id, and composites of lists that are the same.
  int IsSame(const GObjectBase& other) const override;

 private:
  MPersistentComposite lists_;
};
