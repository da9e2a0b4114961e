#include "zrprint/GJobFonts.h"

#include "ddi/DdiFont.h"
#include "ddi/DdiTrueType.h"

GJobFonts::~GJobFonts() { Release(nullptr); }

FONTOBJ* GJobFonts::Get(const std::string& file, double points, double angle, bool bold,
                        bool italic, std::string* error) {
  const auto key = std::make_tuple(file, points, angle, bold, italic);
  const auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second;
  DdiTrueTypeFontParams params;
  params.path = file;
  params.emPixels = points * yResolution_ / 72.0;
  params.angle = angle;
  params.resolution = SIZEL{xResolution_, yResolution_};
  params.bold = bold;
  params.italic = italic;
  FONTOBJ* font = DdiCreateTrueTypeFont(params, error);
  if (font == nullptr) return nullptr;
  fonts_.emplace(key, font);
  return font;
}

void GJobFonts::Release(DrvDestroyFontFunction destroy) {
  for (auto& [key, font] : fonts_) {
    if (destroy != nullptr) destroy(font);
    DdiDeleteFont(font);
  }
  fonts_.clear();
}
