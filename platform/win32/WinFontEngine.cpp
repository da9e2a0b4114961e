/*
 * Keeps font files open under numeric ids and uses FreeType to turn characters or glyph indices
 * into one-bit bitmaps and advance widths. One engine for the process holds the library and the
 * faces; a font must be registered before it can be drawn or measured. The public functions hold
 * the engine's mutex until their results are copied out, because a face's size, transform and
 * glyph slot are state that successive calls overwrite.
 */
#include "win32/WinFontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <mutex>

#include "win32/WinFreeType.h"

namespace {

// Pixels per em beyond which no printer glyph is asked for: about the
// length of the longest paper at the highest resolution (400-point text at
// 1200 dpi is 6,667 pixels to the em); FreeType would spend its time on
// pointless huge bitmaps.
constexpr int32_t kMaxEmHeight = 16384;
constexpr double kMaxScale = 16.0;
constexpr double kPi = 3.14159265358979323846;

// Copying this copies only the FT_Face pointer, and nothing here closes it; GFontEngine calls
// Done_Face once for each registered entry.
struct GFace {
  WinFontObject font;
  FT_Face face = nullptr;
};

// The FreeType library and the registered faces; FreeType objects are not
// safe for concurrent use, so every use runs under the mutex.
class GFontEngine {
 public:
  ~GFontEngine() {
    // Faces go before the library, since Done_FreeType also destroys faces still open and their
    // pointers would then dangle.
    for (auto& [fontId, entry] : faces_) WinFreeType()->Done_Face(entry.face);
    if (library_ != nullptr) WinFreeType()->Done_FreeType(library_);
  }

  std::mutex& Mutex() { return mutex_; }

  // Call with the mutex held.
  bool Register(uint32_t fontId, const WinFontObject& font) {
    // The library starts with the first registration. A failed start puts the pointer back to
    // null, so the next call tries again.
    if (library_ == nullptr && WinInitFreeType(&library_) != 0) {
      library_ = nullptr;
      return false;
    }
    FT_Face face = nullptr;
    if (WinFreeType()->New_Face(library_, font.path.c_str(), static_cast<FT_Long>(font.faceIndex),
                                &face) != 0)
      return false;
    // The old face is closed only once the new one has opened, so a failed registration leaves the
    // id's earlier font in use.
    Unregister(fontId);
    faces_[fontId] = GFace{font, face};
    return true;
  }

  bool Unregister(uint32_t fontId) {
    const auto found = faces_.find(fontId);
    if (found == faces_.end()) return false;
    WinFreeType()->Done_Face(found->second.face);
    faces_.erase(found);
    return true;
  }

  // The pointer leads into the map and holds only while the mutex is held; Unregister of the same
  // id invalidates it.
  GFace* Find(uint32_t fontId) {
    const auto found = faces_.find(fontId);
    return found != faces_.end() ? &found->second : nullptr;
  }

 private:
  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<uint32_t, GFace> faces_;
};

GFontEngine& Engine() {
  static GFontEngine engine;
  return engine;
}

// The face's glyph index for `code`; false when the face has none (glyph
// indices beyond the face's count, characters the cmap lacks).
bool GlyphIndexOf(const GFace& entry, uint32_t code, FT_UInt* index) {
  if (entry.font.codes == WinFontCodes::kUnicode) {
    *index = WinFreeType()->Get_Char_Index(entry.face, code);
    // FreeType answers index 0 for a character the font lacks, so 0 counts as found only for code
    // 0 itself.
    return *index != 0 || code == 0;
  }
  *index = code;
  // Here the code already is a glyph index: a face of 200 glyphs takes 0 to 199.
  return code < static_cast<uint32_t>(entry.face->num_glyphs);
}

bool IsUsableScale(double scale) { return std::isfinite(scale) && scale > 0 && scale <= kMaxScale; }

// FreeType's 16.16 fixed point: 1.0 becomes 65536 and -0.5 becomes -32768. The scale limit keeps
// matrix values within 16 times 65536.
FT_Fixed ToFixed(double value) { return static_cast<FT_Fixed>(std::lround(value * 65536.0)); }

// Copies FreeType's monochrome bitmap into rows padded to 32 bits.
void CopyBitmap(const FT_Bitmap& source, WinGlyphBitmap* glyph) {
  glyph->width = static_cast<int32_t>(source.width);
  glyph->height = static_cast<int32_t>(source.rows);
  // Rounds up to whole 32-bit words: 32 pixels take 4 bytes, 33 take 8.
  glyph->rowBytes = (glyph->width + 31) / 32 * 4;
  glyph->bits.assign(static_cast<size_t>(glyph->rowBytes) * static_cast<size_t>(glyph->height), 0);
  // Only bytes that hold pixels are copied, 5 for a width of 33; the padding keeps the zeros from
  // assign.
  const size_t rowLength = (source.width + 7) / 8;
  for (uint32_t row = 0; row < source.rows; ++row) {
    // A negative pitch means the rows lie bottom first. With 3 rows and pitch -4, row 0 is read
    // from offset 8, so the result runs top down either way.
    const unsigned char* from = source.pitch >= 0
                                    ? source.buffer + static_cast<size_t>(row) * source.pitch
                                    : source.buffer + static_cast<size_t>(source.rows - 1 - row) *
                                                          static_cast<size_t>(-source.pitch);
    uint8_t* to = glyph->bits.data() + static_cast<size_t>(row) * glyph->rowBytes;
    for (size_t i = 0; i < rowLength; ++i) to[i] = from[i];
  }
}

}  // namespace

BOOL WinRegisterFont(uint32_t fontId, const WinFontObject& font) {
  // Zero is allowed: such a font can be drawn only with an explicit height, and WinGetGlyphAdvance
  // refuses it.
  if (font.emHeight < 0 || font.emHeight > kMaxEmHeight) return FALSE;
  GFontEngine& engine = Engine();
  std::lock_guard<std::mutex> guard(engine.Mutex());
  return engine.Register(fontId, font) ? TRUE : FALSE;
}

BOOL WinUnregisterFont(uint32_t fontId) {
  GFontEngine& engine = Engine();
  std::lock_guard<std::mutex> guard(engine.Mutex());
  return engine.Unregister(fontId) ? TRUE : FALSE;
}

BOOL WinRenderGlyph(uint32_t fontId, uint32_t code, double orientation, int32_t height,
                    double horizontalScale, double verticalScale, WinGlyphBitmap* glyph) {
  if (glyph == nullptr || !std::isfinite(orientation) || !IsUsableScale(horizontalScale) ||
      !IsUsableScale(verticalScale) || height > kMaxEmHeight)
    return FALSE;
  GFontEngine& engine = Engine();
  std::lock_guard<std::mutex> guard(engine.Mutex());
  GFace* entry = engine.Find(fontId);
  if (entry == nullptr) return FALSE;
  // A height of zero or less selects the height the font was registered with.
  const int32_t pixels = height > 0 ? height : entry->font.emHeight;
  FT_UInt index = 0;
  if (pixels <= 0 || !GlyphIndexOf(*entry, code, &index)) return FALSE;
  FT_Face face = entry->face;
  if (WinFreeType()->Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) return FALSE;

  // Scale first, then turn: the glyph's own axes are stretched.
  const double radians = std::fmod(orientation, 360.0) * kPi / 180.0;
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  FT_Matrix matrix;
  // At 90 degrees with scales 2 and 1 the matrix is 0, -65536, 131072, 0: the point (1, 0) goes to
  // (0, 2), so the stretched width points upwards.
  matrix.xx = ToFixed(cosine * horizontalScale);
  matrix.xy = ToFixed(-sine * verticalScale);
  matrix.yx = ToFixed(sine * horizontalScale);
  matrix.yy = ToFixed(cosine * verticalScale);
  WinFreeType()->Set_Transform(face, &matrix, nullptr);
  const FT_Error error = WinFreeType()->Load_Glyph(
      face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO);
  // The transform stays with the face, so it is cleared before the error test; a failed load must
  // not leave it behind.
  WinFreeType()->Set_Transform(face, nullptr, nullptr);
  if (error != 0) return FALSE;
  const FT_GlyphSlot slot = face->glyph;
  // An empty glyph may come back without a pixel mode of its own.
  if (slot->bitmap.rows != 0 && slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return FALSE;
  // Checked before CopyBitmap narrows the sizes to int32_t and allocates; the limit is 65536
  // pixels each way.
  if (slot->bitmap.width > static_cast<unsigned>(kMaxEmHeight) * 4 ||
      slot->bitmap.rows > static_cast<unsigned>(kMaxEmHeight) * 4)
    return FALSE;
  *glyph = WinGlyphBitmap{};
  glyph->originX = slot->bitmap_left;
  glyph->originY = slot->bitmap_top;
  // Advances are in 1/64 pixel, and adding 32 rounds to the nearest: 416 (6.5 pixels) gives 7.
  // This is the horizontal part after the transform, so it shrinks as the text turns upright.
  glyph->advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  CopyBitmap(slot->bitmap, glyph);
  return TRUE;
}

BOOL WinGetGlyphAdvance(uint32_t fontId, uint32_t code, int32_t* advance) {
  if (advance == nullptr) return FALSE;
  GFontEngine& engine = Engine();
  std::lock_guard<std::mutex> guard(engine.Mutex());
  GFace* entry = engine.Find(fontId);
  FT_UInt index = 0;
  // No height can be passed here, so the registered one must be positive.
  if (entry == nullptr || entry->font.emHeight <= 0 || !GlyphIndexOf(*entry, code, &index))
    return FALSE;
  FT_Face face = entry->face;
  if (WinFreeType()->Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(entry->font.emHeight)) != 0)
    return FALSE;
  WinFreeType()->Set_Transform(face, nullptr, nullptr);
  // Nothing is rendered, only measured, with the same one-bit hinting target as WinRenderGlyph;
  // the width is for unturned, unstretched text.
  if (WinFreeType()->Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0)
    return FALSE;
  *advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
  return TRUE;
}
