// Text on windows' pixels: measured and drawn with FreeType in the one
// screen face.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "win32/WinFreeType.h"
#include "win32/WinGdiPriv.h"

namespace {

constexpr char kDefaultFaceFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The dialogs' font (DEFAULT_GUI_FONT), for a font that asks for no height.
constexpr int kDefaultEmPixels = 11;
// Heights beyond any window's text are refused rather than handed to FreeType.
constexpr int kMaxEmPixels = 1024;
// What a character measures without the face.
constexpr LONG kFallbackWidth = 8;
constexpr LONG kFallbackHeight = 16;

// The face, opened on first use and kept open; FreeType's objects are used
// by one thread at a time, under the mutex.
class GScreenFace {
 public:
  ~GScreenFace() { Close(); }

  std::mutex& Mutex() { return mutex_; }

  // Call with the mutex held.
  void SetFile(const std::string& path) {
    Close();
    path_ = path;
    tried_ = false;
  }

  // The face sized for `font`; null without the file. Call with the mutex held.
  FT_Face Sized(const LOGFONTW& font) {
    if (!tried_) Open();
    if (face_ == nullptr) return nullptr;
    int em = kDefaultEmPixels;
    if (font.lfHeight < 0) em = -font.lfHeight;
    if (font.lfHeight > 0) {
      // A positive height is the cell: ascent and descent together.
      const int cell = face_->ascender - face_->descender;
      em = cell > 0 ? static_cast<int>(std::lround(static_cast<double>(font.lfHeight) *
                                                   face_->units_per_EM / cell))
                    : font.lfHeight;
    }
    const int width = std::abs(font.lfWidth);
    if (em < 1 || em > kMaxEmPixels || width > kMaxEmPixels) return nullptr;
    if (WinFreeType()->Set_Pixel_Sizes(face_, static_cast<FT_UInt>(width),
                                       static_cast<FT_UInt>(em)) != 0)
      return nullptr;
    return face_;
  }

 private:
  void Open() {
    tried_ = true;
    if (library_ == nullptr && WinInitFreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    const std::string& path = path_.empty() ? std::string(kDefaultFaceFile) : path_;
    if (WinFreeType()->New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
  }

  void Close() {
    if (face_ != nullptr) WinFreeType()->Done_Face(face_);
    face_ = nullptr;
    if (library_ != nullptr) WinFreeType()->Done_FreeType(library_);
    library_ = nullptr;
  }

  std::mutex mutex_;
  std::string path_;
  bool tried_ = false;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

GScreenFace& Face() {
  static GScreenFace face;
  return face;
}

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;

LONG Ascent(FT_Face face) { return static_cast<LONG>((face->size->metrics.ascender + 32) >> 6); }
LONG Descent(FT_Face face) { return static_cast<LONG>((-face->size->metrics.descender + 32) >> 6); }

// The advance of one character in whole pixels (FreeType's hinted advance);
// 0 for a character the face cannot load.
LONG Advance(FT_Face face, WCHAR c) {
  const FT_UInt index = WinFreeType()->Get_Char_Index(face, c);
  if (WinFreeType()->Load_Glyph(face, index, kLoadFlags) != 0) return 0;
  return static_cast<LONG>((face->glyph->advance.x + 32) >> 6);
}

// The width of the text as drawn: advances and character extra, or the
// caller's spacing.
LONG Width(FT_Face face, const WCHAR* text, int count, int characterExtra, const INT* spacing) {
  int64_t width = 0;
  for (int i = 0; i < count; ++i)
    width += spacing != nullptr ? spacing[i] : Advance(face, text[i]) + characterExtra;
  return static_cast<LONG>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

}  // namespace

BOOL WinMeasureScreenText(const LOGFONTW& font, int characterExtra, const WCHAR* text, int count,
                          SIZE* size) {
  if (size == nullptr || count < 0 || (text == nullptr && count > 0)) return FALSE;
  GScreenFace& screen = Face();
  std::lock_guard<std::mutex> guard(screen.Mutex());
  FT_Face face = screen.Sized(font);
  if (face == nullptr) {
    size->cx = (kFallbackWidth + characterExtra) * count;
    size->cy = kFallbackHeight;
    return TRUE;
  }
  size->cx = Width(face, text, count, characterExtra, nullptr);
  size->cy = Ascent(face) + Descent(face);
  return TRUE;
}

void WinSetScreenFaceFile(const std::string& path) {
  GScreenFace& screen = Face();
  std::lock_guard<std::mutex> guard(screen.Mutex());
  screen.SetFile(path);
}

// Draws the text into the context's pixels (see ExtTextOutW); called for a
// context with a surface.
void WinDrawScreenText(HDC dc, int x, int y, const WCHAR* text, UINT count, const INT* spacing) {
  GScreenFace& screen = Face();
  std::lock_guard<std::mutex> guard(screen.Mutex());
  FT_Face face = screen.Sized(dc->state.font);
  if (face == nullptr || count == 0) return;
  const int length = static_cast<int>(std::min<UINT>(count, INT32_MAX));
  const WinGdiState& state = dc->state;
  const LONG width = Width(face, text, length, state.characterExtra, spacing);
  const LONG ascent = Ascent(face);
  const LONG descent = Descent(face);
  LONG left = x;
  if ((state.textAlign & TA_CENTER) == TA_CENTER) {
    left -= width / 2;
  } else if ((state.textAlign & TA_RIGHT) != 0) {
    left -= width;
  }
  LONG baseline = y + ascent;
  if ((state.textAlign & TA_BASELINE) == TA_BASELINE) {
    baseline = y;
  } else if ((state.textAlign & TA_BOTTOM) != 0) {
    baseline = y - descent;
  }
  if (state.backgroundMode == OPAQUE) {
    HBRUSH background = CreateSolidBrush(state.backgroundColor);
    const RECT box{left, baseline - ascent, left + width, baseline + descent};
    FillRect(dc, &box, background);
    DeleteObject(background);
  }
  LONG pen = left;
  for (int i = 0; i < length; ++i) {
    const FT_UInt index = WinFreeType()->Get_Char_Index(face, text[i]);
    const bool loaded = WinFreeType()->Load_Glyph(face, index, kLoadFlags | FT_LOAD_RENDER) == 0;
    const FT_GlyphSlot glyph = face->glyph;
    const LONG advance = loaded ? static_cast<LONG>((glyph->advance.x + 32) >> 6) : 0;
    if (loaded && glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      const FT_Bitmap& bitmap = glyph->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* bits =
            bitmap.pitch >= 0 ? bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch
                              : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) *
                                                    static_cast<size_t>(-bitmap.pitch);
        for (unsigned column = 0; column < bitmap.width; ++column) {
          if ((bits[column / 8] & (0x80 >> (column % 8))) == 0) continue;
          SetPixel(dc, pen + glyph->bitmap_left + static_cast<LONG>(column),
                   baseline - glyph->bitmap_top + static_cast<LONG>(row), state.textColor);
        }
      }
    }
    pen += spacing != nullptr ? spacing[i] : advance + state.characterExtra;
  }
}
