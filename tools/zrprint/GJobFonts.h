// The engine fonts of one print job: one FONTOBJ per font file, size,
// angle and style, made on first use and kept until the job ends. Before the host
// disables the PDEV it hands every font to the driver's DrvDestroyFont
// (Release), as the engine does when an application's font goes away, so
// the driver drops what it cached for them; then they are deleted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "zrprint/GDdiEntryPoints.h"

class GJobFonts {
 public:
  GJobFonts(int32_t xResolution, int32_t yResolution)
      : xResolution_(xResolution), yResolution_(yResolution) {}
  // Deletes the fonts left (Release was not called: the driver is gone).
  ~GJobFonts();
  GJobFonts(const GJobFonts&) = delete;
  GJobFonts& operator=(const GJobFonts&) = delete;

  // The font of that file at `points` (the em height) turned `angle`
  // degrees counter-clockwise, bold and italic as asked; null and a reason
  // when the file cannot be read as a TrueType font.
  FONTOBJ* Get(const std::string& file, double points, double angle, bool bold, bool italic,
               std::string* error);
  // Each font to `destroy` (when given), then deleted.
  void Release(DrvDestroyFontFunction destroy);

  size_t Count() const { return fonts_.size(); }

 private:
  int32_t xResolution_;
  int32_t yResolution_;
  std::map<std::tuple<std::string, double, double, bool, bool>, FONTOBJ*> fonts_;
};
