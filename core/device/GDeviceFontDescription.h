// GDeviceFontDescription: one font that lives in the printer (ROM, add-on
// card, disk, flash or DIMM): the face names it answers to, the name by which
// the printer selects it, its symbol sets and its look. A value: font lists
// keep copies.
//
// Face names: one name, or several separated by commas. Technology: 0 a
// fixed-size (bitmap) font, whose height is its size; 1, 2 and 5 scalable
// kinds. Flag: 1 for fixed-size fonts, else a font attribute bit from the
// font's source. Source kind: 0 built in, 1 ROM add-on, 2 disk, 3 flash,
// 4 DIMM.
//
// Persisted form after the root level: version 2; face names and device name
// (narrow strings); int32 primary symbol set; uint32 count n and n int32
// symbol sets; uint16 weight; int32 style, typeface class, flag, technology;
// int16 height; uint16 font number; int32 source kind. Version 1 ends after
// the height (font number and source kind read as 0); version 0, or any
// version above 2, reads nothing more. Input that ends early leaves the
// object as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GClassIds.h"
#include "foundation/GObjectBase.h"
#include "rw/RWCString.h"

// An ordered list of driver symbol-set numbers. A new or copied list starts
// with room for kInitialCapacity; a full one doubles its room.
class GSymbolSetList {
 public:
  static constexpr uint32_t kInitialCapacity = 64;

  GSymbolSetList() { values_.reserve(kInitialCapacity); }
  GSymbolSetList(const GSymbolSetList& other);
  GSymbolSetList& operator=(const GSymbolSetList& other);

  void Append(int32_t symbolSet);
  // Index of the first occurrence, or -1.
  int32_t IndexOf(int32_t symbolSet) const;
  uint32_t Occurrences(int32_t symbolSet) const;
  // 1 when an occurrence was removed.
  int32_t RemoveFirst(int32_t symbolSet);
  // The number removed.
  uint32_t RemoveAll(int32_t symbolSet);

  uint32_t GetCount() const { return static_cast<uint32_t>(values_.size()); }
  uint32_t GetCapacity() const { return capacity_; }
  int32_t At(uint32_t index) const { return values_.at(index); }
  const std::vector<int32_t>& Values() const { return values_; }

  bool operator==(const GSymbolSetList& other) const { return values_ == other.values_; }

 private:
  std::vector<int32_t> values_;
  uint32_t capacity_ = kInitialCapacity;
};

class GDeviceFontDescription : public GObjectBase {
  G_DECLARE_COLLECTABLE(GDeviceFontDescription)
 public:
  static constexpr RWClassID kClassId = ClassId::GDeviceFontDescription;
  static constexpr uint32_t kVersion = 2;

  // Technologies and source kinds.
  static constexpr int32_t kFixedSize = 0;
  static constexpr int32_t kSourceBuiltIn = 0;
  static constexpr int32_t kSourceRomAddOn = 1;
  static constexpr int32_t kSourceDisk = 2;
  static constexpr int32_t kSourceFlash = 3;
  static constexpr int32_t kSourceDimm = 4;

  GDeviceFontDescription() = default;
  // The symbol sets are copied.
  GDeviceFontDescription(const RWCString& faceNames, const RWCString& deviceName, int32_t symbolSet,
                         const std::vector<int32_t>& symbolSets, uint16_t weight, int32_t style,
                         int32_t typefaceClass, int32_t flag, int32_t technology, int16_t height,
                         uint16_t fontNumber, int32_t sourceKind);
  GDeviceFontDescription(const GDeviceFontDescription& other) = default;
  GDeviceFontDescription& operator=(const GDeviceFontDescription& other) = default;
  ~GDeviceFontDescription() override;

  const RWCString& GetFaceNames() const { return faceNames_; }
  const RWCString& GetDeviceName() const { return deviceName_; }
  // The primary symbol set.
  int32_t GetSymbolSet() const { return symbolSet_; }
  const GSymbolSetList& GetSymbolSets() const { return symbolSets_; }
  GSymbolSetList& GetSymbolSets() { return symbolSets_; }
  uint16_t GetWeight() const { return weight_; }
  int32_t GetStyle() const { return style_; }
  int32_t GetTypefaceClass() const { return typefaceClass_; }
  int32_t GetFlag() const { return flag_; }
  // The technology.
  int32_t GetScalability() const { return technology_; }
  int16_t GetHeight() const { return height_; }
  uint16_t GetFontNumber() const { return fontNumber_; }
  int32_t GetSourceKind() const { return sourceKind_; }

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID id) const override { return id == kClassId || GObjectBase::IsKindOf(id); }
  // Same class and id, and every field equal (names byte for byte, symbol
  // sets element by element in order).
  int IsSame(const GObjectBase& other) const override;

 private:
  RWCString faceNames_;
  RWCString deviceName_;
  int32_t symbolSet_ = 0;
  GSymbolSetList symbolSets_;
  uint16_t weight_ = 0;
  int32_t style_ = 0;
  int32_t typefaceClass_ = 0;
  int32_t flag_ = 0;
  int32_t technology_ = 0;
  int16_t height_ = 0;
  uint16_t fontNumber_ = 0;
  int32_t sourceKind_ = 0;
};
