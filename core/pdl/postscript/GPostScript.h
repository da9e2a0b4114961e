// GPostScript: the PostScript back end, as a placeholder: it has its class
// ID, its kind test, its constructors and a copy constructor (the printer
// object copies a back end applied to it), and otherwise the behaviour of its
// base. It writes nothing: its pen and brush operations answer 0 and it
// removes no font. It is not registered with the factory, so a stored one
// does not restore (it answers its own class ID, never its base's, so a
// stored one is never read back as something else).
#pragma once

#include <cstdint>

#include "device/GPdlDeviceBase.h"

class GPostScript : public GPdlDeviceBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GPostScript;

  GPostScript() = default;
  using GPdlDeviceBase::GPdlDeviceBase;
  GPostScript(const GPostScript& other) = default;
  GPostScript& operator=(const GPostScript& other) = default;
  ~GPostScript() override;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override { return kClassId; }
  // True for 768 and the device base's IDs.
  int IsKindOf(RWClassID classId) const override;

  void RemoveDownloadedFont(const RWCString& fontName) override;
  int16_t SetPenRasterPaint(GRasterPaint* paint) override;
  int16_t SetPenColor(GColorPaint* paint) override;
  int16_t SetBrushRasterPaint(GRasterPaint* paint) override;
  int16_t SetBrushColor(GColorPaint* paint) override;
  // The name of the procedure set that DOWNLOADHEADER sends (whatever `id`
  // asks for), or null when there is none: the placeholder has none.
  virtual const char* GetProcsetName(int32_t id) const;
};
