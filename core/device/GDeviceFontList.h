// GDeviceFontList: the printer-resident fonts of one font source (the
// built-in fonts, or one mass-storage source), in the order the back ends
// search them, with two optional name tables that give the name by which
// the printer selects a font from its font number or from a key of the back
// end's own.
//
// The list's id is the attribute ID of its font source (416 to 429 for the
// mass-storage sources; 0 by default). Its revision is that of the font
// description file it was read from (0 otherwise). The list owns copies of
// its descriptions and owns its name tables; copies are deep.
//
// Name tables: MAssociationList from GPersistableULong keys to
// GStringAttribute texts.
//
// Persisted form after the root level: version 3; uint32 description count
// and each description in the pointer form; uint32 revision; the font-number
// table and the alternate table in the pointer form (nil when absent).
// Version 1 ends after the descriptions (revision 0, no tables); version 2
// after the revision (no tables); version 0 and versions above 3 read nothing
// more. A nil or foreign description, or input that ends early, fails the
// restore and leaves the list as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "device/GDeviceFontDescription.h"
#include "foundation/GClassIds.h"
#include "foundation/GObjectBase.h"

class MAssociationList;
class RWCString;

class GDeviceFontList : public GObjectBase {
  G_DECLARE_COLLECTABLE(GDeviceFontList)
 public:
  static constexpr RWClassID kClassId = ClassId::GDeviceFontList;
  static constexpr uint32_t kVersion = 3;

  // Nonzero when `font` is the one sought.
  using Predicate = int32_t (*)(const GDeviceFontDescription& font, void* user);

  GDeviceFontList() : GDeviceFontList(0) {}
  explicit GDeviceFontList(const int32_t& attributeId);
  GDeviceFontList(const GDeviceFontList& other);
  GDeviceFontList& operator=(const GDeviceFontList& other);
  ~GDeviceFontList() override;

  // Appends a copy.
  void Add(const GDeviceFontDescription& font);
  uint32_t GetCount() const { return static_cast<uint32_t>(fonts_.size()); }
  // Copies the description at `index` into `*font` and answers 1; past the
  // end answers 0 and leaves `*font` as it was.
  int32_t GetAt(uint32_t index, GDeviceFontDescription* font) const;
  // The description at `index` (kept by the list), or null past the end.
  const GDeviceFontDescription* At(uint32_t index) const;
  // The first description, in list order, that `predicate` accepts: copied
  // into `*font` (when given) with the answer 1; else 0.
  virtual int32_t Find(Predicate predicate, void* user, GDeviceFontDescription* font) const;

  uint32_t GetRevision() const { return revision_; }
  void SetRevision(uint32_t revision) { revision_ = revision; }

  // The name the font-number table gives `fontNumber`, or null when the table
  // or the entry is missing.
  const RWCString* FindByFontNumber(uint16_t fontNumber) const;
  // The same through the alternate table.
  const RWCString* FindByAlternateKey(uint32_t key) const;
  // Replace a table (the old one is deleted; the list takes the new one,
  // which may be null).
  void SetFontNumberNames(MAssociationList* table);
  void SetAlternateNames(MAssociationList* table);
  const MAssociationList* GetFontNumberNames() const { return fontNumberNames_; }
  const MAssociationList* GetAlternateNames() const { return alternateNames_; }

  // Deletes every description and both tables; revision 0.
  void Clear() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID id) const override { return id == kClassId || GObjectBase::IsKindOf(id); }
  // Same class and id, equal tables (both null, the same object, or the
  // same), and the same descriptions in the same order. The revision takes
  // no part.
  int IsSame(const GObjectBase& other) const override;

 private:
  std::vector<std::unique_ptr<GDeviceFontDescription>> fonts_;
  uint32_t revision_ = 0;
  MAssociationList* fontNumberNames_ = nullptr;
  MAssociationList* alternateNames_ = nullptr;
};
