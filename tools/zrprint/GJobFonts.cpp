#include "zrprint/GJobFonts.h"

#include <algorithm>
#include <vector>

#include "ddi/DdiFont.h"
#include "ddi/DdiTrueType.h"

GJobFonts::~GJobFonts() { Release(nullptr); }

void GJobFonts::Destroy(const Font& font, DrvDestroyFontFunction destroy) {
  if (destroy != nullptr) destroy(font.font);
  DdiDeleteFont(font.font);
}

FONTOBJ* GJobFonts::Get(const std::string& file, double points, double angle, bool bold,
                        bool italic, std::string* error) {
  const WinFileIdentity& known = files_.Identify(file);
  Key key{known, points, angle, bold, italic};
  auto found = fonts_.find(key);
  if (found != fonts_.end() && found->second.file->Is(known)) {
    found->second.lastPage = page_;
    return found->second.font;
  }
  DdiTrueTypeFontParams params;
  params.path = file;
  params.known = &known;
  std::shared_ptr<const WinHeldFile> read;
  params.file = &read;
  params.emPixels = points * yResolution_ / 72.0;
  params.angle = angle;
  params.resolution = SIZEL{xResolution_, yResolution_};
  params.bold = bold;
  params.italic = italic;
  FONTOBJ* font = DdiCreateTrueTypeFont(params, error);
  if (font == nullptr) return nullptr;
  // Known from here on by the file it was made of, which the path named
  // when it was read.
  if (read->Identity() != known || read->Identity().changed != known.changed) {
    files_.Learn(file, read->Identity());
    std::get<0>(key) = read->Identity();
    found = fonts_.find(key);
    if (found != fonts_.end() && found->second.file->Is(read->Identity())) {
      DdiDeleteFont(font);  // the driver has not seen it
      found->second.lastPage = page_;
      return found->second.font;
    }
  }
  if (found != fonts_.end()) {
    // The font of a file since replaced under an identity the new one has.
    replaced_.push_back(std::move(found->second));
    fonts_.erase(found);
  }
  fonts_.emplace(key, Font{font, page_, std::move(read)});
  return font;
}

void GJobFonts::EndPage(DrvDestroyFontFunction destroy, bool pageMayBeHeld) {
  const uint64_t page = page_++;
  files_.Forget();
  if (pageMayBeHeld) return;
  for (const Font& font : replaced_) Destroy(font, destroy);
  replaced_.clear();
  if (fonts_.size() <= kKeptJobFonts) return;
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
    Destroy(older[i]->second, destroy);
    fonts_.erase(older[i]);
  }
}

void GJobFonts::Release(DrvDestroyFontFunction destroy) {
  for (auto& [key, font] : fonts_) Destroy(font, destroy);
  fonts_.clear();
  for (const Font& font : replaced_) Destroy(font, destroy);
  replaced_.clear();
}
