#include "graphics/GFontBase.h"

#include "rw/RWFile.h"

// The operations that reach the implementation are in
// core/fonts/GFontBaseOperations.cpp.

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

GFontBase::GFontBase() = default;

GFontBase::GFontBase(const int32_t& id) : GObjectBase(id) {}

int GFontBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

GCommandRecorder* GFontBase::SetOwner(GCommandRecorder* owner) {
  GCommandRecorder* previous = owner_;
  owner_ = owner;
  return previous;
}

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
