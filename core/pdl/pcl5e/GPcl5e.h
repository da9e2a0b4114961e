// GPcl5e: the PCL 5e back end with its vector mode, as a placeholder: it has
// its class ID, its kind test, its constructors and a copy constructor (the
// printer object copies a back end applied to it), and otherwise the
// behaviour of its base. It writes nothing: its pen and brush operations
// answer 0 and it removes no font. It is not registered with the factory, so
// a stored one does not restore (it answers its own class ID, never its
// base's, so a stored one is never read back as something else).
#pragma once

#include <cstdint>

#include "device/GPdlDeviceBase.h"

class GPcl5e : public GPdlDeviceBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GPcl5e;

  GPcl5e() = default;
  using GPdlDeviceBase::GPdlDeviceBase;
  GPcl5e(const GPcl5e& other) = default;
  GPcl5e& operator=(const GPcl5e& other) = default;
  ~GPcl5e() override;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override { return kClassId; }
  // True for 788 and the device base's IDs.
  int IsKindOf(RWClassID classId) const override;

  void RemoveDownloadedFont(const RWCString& fontName) override;
  // Deletes the downloaded font with PCL font ID `fontId` from the printer;
  // called by a PCL 5e download record's Release. Does nothing.
  virtual void DeleteFont(int32_t fontId);
  int16_t SetPenRasterPaint(GRasterPaint* paint) override;
  int16_t SetPenColor(GColorPaint* paint) override;
  int16_t SetBrushRasterPaint(GRasterPaint* paint) override;
  int16_t SetBrushColor(GColorPaint* paint) override;
};
