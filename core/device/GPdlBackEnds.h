// The printer-language back ends as far as the device model names them: the
// PCL XL back end (GOcelin.h), the job-control stage (GPJL.h), and GPcl5e for
// PCL 5e with its vector mode and GPostScript for PostScript.
//
// GPcl5e and GPostScript are placeholders until their back ends are built:
// each has its class ID, its kind test, its constructors and a copy
// constructor (the printer object copies a back end applied to it), and
// otherwise the behaviour of its base. The back ends write nothing: their
// pen and brush operations answer 0 and they remove no font. None of them is
// registered with the factory yet, so a stored one does not restore (each
// answers its own class ID, never its base's, so a stored one is never read
// back as something else).
#pragma once

#include <cstdint>

#include "device/GPdlDeviceBase.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pjl/GPJL.h"

// PCL 5e back end.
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
  // called by a PCL 5e download record's Release. Does nothing yet.
  virtual void DeleteFont(int32_t fontId);
  int16_t SetPenRasterPaint(GRasterPaint* paint) override;
  int16_t SetPenColor(GColorPaint* paint) override;
  int16_t SetBrushRasterPaint(GRasterPaint* paint) override;
  int16_t SetBrushColor(GColorPaint* paint) override;
};

// PostScript back end.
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
};
