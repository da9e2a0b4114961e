#include "zrprint/GJobFonts.h"

#include <algorithm>
#include <vector>

#include "ddi/DdiFont.h"
#include "ddi/DdiTrueType.h"

GJobFonts::~GJobFonts() { Release(nullptr); }

FONTOBJ* GJobFonts::Get(const std::string& file, double points, double angle, bool bold,
                        bool italic, std::string* error) {
  const Key key{files_.Identify(file), points, angle, bold, italic};
  const auto found = fonts_.find(key);
  if (found != fonts_.end()) {
    found->second.lastPage = page_;
    return found->second.font;
  }
  DdiTrueTypeFontParams params;
  params.path = file;
  params.emPixels = points * yResolution_ / 72.0;
  params.angle = angle;
  params.resolution = SIZEL{xResolution_, yResolution_};
  params.bold = bold;
  params.italic = italic;
  FONTOBJ* font = DdiCreateTrueTypeFont(params, error);
  if (font == nullptr) return nullptr;
  fonts_.emplace(key, Font{font, page_});
  return font;
}

void GJobFonts::EndPage(DrvDestroyFontFunction destroy, bool pageMayBeHeld) {
  const uint64_t page = page_++;
  files_.Forget();
  if (pageMayBeHeld || fonts_.size() <= kKeptJobFonts) return;
  // The fonts this page did not use, most recently used first: the first
  // kKeptJobFonts of them stay.
  std::vector<std::map<Key, Font>::iterator> older;
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
    if (it->second.lastPage != page) older.push_back(it);
  }
  if (older.size() <= kKeptJobFonts) return;
  std::stable_sort(older.begin(), older.end(), [](const auto& a, const auto& b) {
    return a->second.lastPage > b->second.lastPage;
  });
  for (size_t i = kKeptJobFonts; i < older.size(); ++i) {
    if (destroy != nullptr) destroy(older[i]->second.font);
    DdiDeleteFont(older[i]->second.font);
    fonts_.erase(older[i]);
  }
}

void GJobFonts::Release(DrvDestroyFontFunction destroy) {
  for (auto& [key, font] : fonts_) {
    if (destroy != nullptr) destroy(font.font);
    DdiDeleteFont(font.font);
  }
  fonts_.clear();
}
