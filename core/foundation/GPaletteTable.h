// GPaletteTable: the colour table of an indexed bitmap, an ordered list of
// colours the table owns.
//
// Persisted form after the root part: version word 1, the number of entries
// (32-bit), then every entry in the pointer form (class ID first). A restore
// that fails leaves the table's entries as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GColorBase.h"

class GPaletteTable : public GObjectBase {
  G_DECLARE_COLLECTABLE(GPaletteTable)

 public:
  static constexpr RWClassID kClassId = ClassId::GPaletteTable;
  static constexpr uint32_t kVersion = 1;

  // Two entries: white GRGBColor(255, 255, 255, 255), then black (0, 0, 0, 255).
  GPaletteTable();
  // Copies (each colour's own copy) of the given colours in order; null
  // pointers are left out.
  explicit GPaletteTable(const std::vector<GColorBase*>& colors);
  // Copies of every entry, and the root part.
  GPaletteTable(const GPaletteTable& other);
  // Replaces every entry by copies of the other's entries; the root part stays.
  GPaletteTable& operator=(const GPaletteTable& other);
  ~GPaletteTable() override;

  // The entry at `index`, owned by the table. Throws RWBoundsErr when `index`
  // is not below Entries().
  GColorBase* At(uint32_t index) const;
  uint32_t Entries() const override { return static_cast<uint32_t>(entries_.size()); }
  // 1 when every entry, read as an RGB colour, has red = green = blue (and for
  // an empty table); else 0.
  int IsGray() const;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same object, or same class, equal root part and pairwise equal entries.
  int IsSame(const GObjectBase& other) const override;

 private:
  void CopyEntries(const std::vector<GColorBase*>& colors);
  void DeleteEntries();

  std::vector<GColorBase*> entries_;
};
