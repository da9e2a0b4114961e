#include "GFontBase.h"

#include "RWFile.h"

namespace {

// Keeps a restored object when it is a font handle; deletes anything else.
GFontBase* AsFont(GObjectBase* restored) {
  if (restored == nullptr || restored->IsKindOf(GFontBase::kClassId)) {
    return static_cast<GFontBase*>(restored);
  }
  delete restored;
  return nullptr;
}

}  // namespace

GFontBase::~GFontBase() = default;

int GFontBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int16_t GFontBase::GetFontKind() const { return 0; }

int32_t GFontBase::RealizeAllGlyphs(int32_t, int32_t) { return 0; }

RWvistream& operator>>(RWvistream& stream, GFontBase*& font) {
  GObjectBase* restored = nullptr;
  stream >> restored;
  font = AsFont(restored);
  return stream;
}

RWFile& operator>>(RWFile& file, GFontBase*& font) {
  GObjectBase* restored = nullptr;
  file >> restored;
  font = AsFont(restored);
  return file;
}
