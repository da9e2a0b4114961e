/*
 * Prepares and fetches glyph bitmaps by handing the font's id, orientation, height, scales and
 * simulated bold to an owned renderer. Range and text requests go glyph by glyph through
 * RealizeGlyph. The renderer's glyph count is compared before and after a call, and the font's
 * revision moves only when the cache has grown. The renderer may be null, and each glyph call
 * checks for that.
 */
#include "fonts/GBitmapFontImp.h"

#include "device/GOSFactory.h"
#include "fonts/GBitmapGlyphCache.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"

G_DEFINE_COLLECTABLE(GBitmapFontImp)

namespace {

GBitmapGlyphCache* CopyOf(const GBitmapGlyphCache* renderer) {
  return renderer != nullptr ? static_cast<GBitmapGlyphCache*>(renderer->copy()) : nullptr;
}

}  // namespace

GBitmapFontImp::GBitmapFontImp() = default;

GBitmapFontImp::GBitmapFontImp(int32_t fontId, const FontDescription& description,
                               const FontRequest& request)
    : GFontImpBase(fontId, description, request) {
  if (GOSFactory* factory = GetOSFactory()) renderer_ = factory->CreateBitmapFontManager();
}

GBitmapFontImp::GBitmapFontImp(const GBitmapFontImp& other)
    : GFontImpBase(other), renderer_(CopyOf(other.renderer_)) {}

GBitmapFontImp::~GBitmapFontImp() { delete renderer_; }

RWspace GBitmapFontImp::binaryStoreSize() const {
  return GFontImpBase::binaryStoreSize() + 4 + rwStoreSizeOf(renderer_);
}

void GBitmapFontImp::saveGuts(RWvostream& stream) const {
  GFontImpBase::saveGuts(stream);
  stream << kVersion << renderer_;
}

// Reads the renderer into a local pointer first, so a failed read deletes the partial object and
// leaves the font with the renderer it had.
void GBitmapFontImp::restoreGuts(RWvistream& stream) {
  GFontImpBase::restoreGuts(stream);
  if (!stream.good() || !GReadVersion(stream, kVersion)) return;
  GBitmapGlyphCache* renderer = nullptr;
  GRestoreOwned(stream, renderer);
  if (!stream.good()) {
    delete renderer;
    return;
  }
  delete renderer_;
  renderer_ = renderer;
}

int GBitmapFontImp::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GFontImpBase::IsKindOf(classId);
}

int GBitmapFontImp::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The exact class match makes the cast below valid.
  if (other.isA() != isA() || !GFontImpBase::IsSame(other)) return 0;
  const GBitmapGlyphCache* theirs = static_cast<const GBitmapFontImp&>(other).renderer_;
  if (renderer_ == theirs) return 1;
  return renderer_ != nullptr && theirs != nullptr && renderer_->IsSame(*theirs);
}

void GBitmapFontImp::AdoptGlyphStore(GFontImpBase& other) {
  // Adopting from itself would delete the renderer and then clear the pointer, hence the early
  // return.
  if (&other == this || !other.IsKindOf(kClassId)) return;
  auto& font = static_cast<GBitmapFontImp&>(other);
  delete renderer_;
  renderer_ = font.renderer_;
  font.renderer_ = nullptr;
}

// An effective weight of 700 on a face of weight 400 asks for simulated bold; 700 on a 700 face
// does not, as it is bold already.
int32_t GBitmapFontImp::IsBold() const { return GetEffectiveWeight() > GetWeight() ? 1 : 0; }

// Returns 1 whenever a renderer exists, even if no glyph was added. A glyph already cached leaves
// the count, and so the revision, unchanged.
int32_t GBitmapFontImp::RealizeGlyph(uint16_t code, int32_t) {
  if (renderer_ == nullptr) return 0;
  const uint32_t before = renderer_->GetGlyphCount();
  renderer_->RealizeGlyph(GetFontId(), code, RealFromFloat(GetOrientation().GetDegrees()),
                          GetHeight(), GetHorizontalScale(), GetVerticalScale(), IsBold());
  if (renderer_->GetGlyphCount() > before) BumpRevision();
  return 1;
}

int32_t GBitmapFontImp::RealizeRange(int32_t kinds, int32_t charsetCode) {
  if ((kinds & kBitmapGlyphs) == 0) return 1;
  // The counter is wider than the codes it passes on, and the last code is included: 32 to 255
  // makes 224 glyphs.
  for (uint32_t code = kFirstRangeCode; code <= kLastRangeCode; ++code) {
    if (RealizeGlyph(static_cast<uint16_t>(code), charsetCode) == 0) return 0;
  }
  return 1;
}

// An empty text succeeds even without a renderer, because the loop never runs.
int32_t GBitmapFontImp::RealizeText(const GTextString& text, int32_t kinds) {
  if ((kinds & kBitmapGlyphs) == 0) return 1;
  const uint32_t length = text.GetLength();
  for (uint32_t i = 0; i < length; ++i) {
    if (RealizeGlyph(static_cast<uint16_t>(text.GetCharAt(i)), text.GetEncoding()) == 0) return 0;
  }
  return 1;
}

int32_t GBitmapFontImp::GetGlyphBitmap(uint16_t code, int32_t mode, GGlyphMetrics* metrics,
                                       GByteBuffer** bitmap) {
  if (renderer_ == nullptr) return 0;
  // The count is compared whatever the mode, so the revision follows what the cache did and not
  // what was asked for.
  const uint32_t before = renderer_->GetGlyphCount();
  const int32_t result = renderer_->RenderGlyph(
      GetFontId(), code, mode, RealFromFloat(GetOrientation().GetDegrees()), GetHeight(),
      GetHorizontalScale(), GetVerticalScale(), metrics, bitmap, IsBold());
  if (renderer_->GetGlyphCount() > before) BumpRevision();
  return result;
}

// Takes neither height, scales nor bold, unlike the rendering calls, and leaves the revision
// alone.
int32_t GBitmapFontImp::GetGlyphMetrics(uint16_t code, GGlyphMetrics* metrics) {
  if (renderer_ == nullptr) return 0;
  return renderer_->GetGlyphMetricsFor(GetFontId(), code,
                                       RealFromFloat(GetOrientation().GetDegrees()), metrics);
}
