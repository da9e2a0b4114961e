// GDeviceFontListComposite: the device fonts a printer holds, one font list
// per font source (resident fonts, cartridges, mass-storage devices), keyed by
// the source's list ID.
//
// Only what the device model needs so far: the printer-language device base
// keeps an empty one of its own and hands it out when the configuration holds
// none (attribute ID 414). The fonts subsystem completes the class: the
// per-source lists, their find, add, remove and merge operations, and the
// stored form. Until then the class is not registered with the factory, so
// a stored one does not restore.
#pragma once

#include <cstdint>

#include "MPersistentComposite.h"

class GDeviceFontListComposite : public MPersistentComposite {
 public:
  static constexpr RWClassID kClassId = ClassId::GDeviceFontListComposite;

  // Empty, ID 0 (or the given one).
  GDeviceFontListComposite();
  explicit GDeviceFontListComposite(const int32_t& id);
  // Shares the lists.
  GDeviceFontListComposite(const GDeviceFontListComposite& other);
  GDeviceFontListComposite& operator=(const GDeviceFontListComposite& other);
  ~GDeviceFontListComposite() override;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override { return kClassId; }
  // True for 873, 752 and 751.
  int IsKindOf(RWClassID classId) const override;

  // The number of lists.
  uint32_t GetCount() const { return Entries(); }
};
