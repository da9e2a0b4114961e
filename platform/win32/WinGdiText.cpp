// Text on windows' pixels: measured and drawn with FreeType in the faces
// of the font families (WinGdiFonts.cpp).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win32/WinFreeType.h"
#include "win32/WinGdiPriv.h"

namespace {

// The dialogs' font (DEFAULT_GUI_FONT), for a font that asks for no height.
constexpr int kDefaultEmPixels = 11;
// Heights beyond any window's text are refused rather than handed to FreeType.
constexpr int kMaxEmPixels = 1024;
// What a character measures without the face.
constexpr LONG kFallbackWidth = 8;
constexpr LONG kFallbackHeight = 16;
constexpr double kPi = 3.14159265358979323846;

// The faces text on pixels is drawn in, each opened on first use and kept
// open (a file that does not open is remembered as such); FreeType's
// objects are used by one thread at a time, under the mutex.
class GScreenFace {
 public:
  ~GScreenFace() {
    for (auto& [path, face] : faces_)
      if (face != nullptr) WinFreeType()->Done_Face(face);
    if (library_ != nullptr) WinFreeType()->Done_FreeType(library_);
  }

  std::mutex& Mutex() { return mutex_; }

  // The face that draws `font` (WinScreenFontFile), sized for it; null
  // without the file. Call with the mutex held.
  FT_Face Sized(const LOGFONTW& font) {
    FT_Face face = Open(WinScreenFontFile(font));
    if (face == nullptr) return nullptr;
    int em = kDefaultEmPixels;
    if (font.lfHeight < 0) em = -font.lfHeight;
    if (font.lfHeight > 0) {
      // A positive height is the cell: ascent and descent together.
      const int cell = face->ascender - face->descender;
      em = cell > 0 ? static_cast<int>(std::lround(static_cast<double>(font.lfHeight) *
                                                   face->units_per_EM / cell))
                    : font.lfHeight;
    }
    const int width = std::abs(font.lfWidth);
    if (em < 1 || em > kMaxEmPixels || width > kMaxEmPixels) return nullptr;
    WinFreeType()->Set_Transform(face, nullptr, nullptr);
    if (WinFreeType()->Set_Pixel_Sizes(face, static_cast<FT_UInt>(width),
                                       static_cast<FT_UInt>(em)) != 0)
      return nullptr;
    return face;
  }

 private:
  FT_Face Open(const std::string& path) {
    if (path.empty()) return nullptr;
    const auto found = faces_.find(path);
    if (found != faces_.end()) return found->second;
    if (library_ == nullptr && WinInitFreeType(&library_) != 0) {
      library_ = nullptr;
      return nullptr;
    }
    FT_Face face = nullptr;
    if (WinFreeType()->New_Face(library_, path.c_str(), 0, &face) != 0) face = nullptr;
    faces_.emplace(path, face);
    return face;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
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

namespace {

// Where a run of text starts and how it runs, on the device.
struct GTextRun {
  double originX;  // the pen's start on the baseline
  double originY;
  double alongX;  // one pixel along the baseline
  double alongY;
  double downX;  // one pixel down from the baseline, across it
  double downY;
};

// The unit vectors of text turned `tenths` tenths of a degree
// counter-clockwise (the device's y axis grows downwards).
GTextRun Turned(int tenths) {
  const double radians = (tenths % 3600) / 10.0 * kPi / 180.0;
  const double cosine = std::cos(radians), sine = std::sin(radians);
  return GTextRun{0, 0, cosine, -sine, sine, cosine};
}

// Copies FreeType's rendered glyph to the surface with its origin at
// device (penX, baseline).
void PutGlyph(const WinPixelWriter& writer, FT_GlyphSlot glyph, LONG penX, LONG baseline,
              COLORREF color) {
  if (glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;
  const FT_Bitmap& bitmap = glyph->bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* bits = bitmap.pitch >= 0
                                    ? bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch
                                    : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) *
                                                          static_cast<size_t>(-bitmap.pitch);
    for (unsigned column = 0; column < bitmap.width; ++column) {
      if ((bits[column / 8] & (0x80 >> (column % 8))) == 0) continue;
      writer.Put(penX + glyph->bitmap_left + static_cast<LONG>(column),
                 baseline - glyph->bitmap_top + static_cast<LONG>(row), color);
    }
  }
}

}  // namespace

// Draws the text into the context's pixels (see ExtTextOutW); called for a
// context with a surface.
void WinDrawScreenText(HDC dc, int x, int y, const WCHAR* text, UINT count, const INT* spacing) {
  GScreenFace& screen = Face();
  std::lock_guard<std::mutex> guard(screen.Mutex());
  const WinGdiState& state = dc->state;
  // Sizes and spacing are logical: the device's are scaled by the map mode.
  const double across = WinScaleAcross(state);
  LOGFONTW font = state.font;
  font.lfHeight = static_cast<LONG>(std::lround(font.lfHeight * WinScaleDown(state)));
  font.lfWidth = static_cast<LONG>(std::lround(font.lfWidth * across));
  FT_Face face = screen.Sized(font);
  if (face == nullptr || count == 0) return;
  const int length = static_cast<int>(std::min<UINT>(count, INT32_MAX));
  const int extra = static_cast<int>(std::lround(state.characterExtra * across));
  std::vector<INT> scaledSpacing;
  if (spacing != nullptr && across != 1.0) {
    for (int i = 0; i < length; ++i)
      scaledSpacing.push_back(static_cast<INT>(std::lround(spacing[i] * across)));
    spacing = scaledSpacing.data();
  }
  const WinPixelWriter writer(dc);
  const COLORREF color = writer.Native(state.textColor);
  const POINT reference = WinToDevice(state, x, y);
  const LONG width = Width(face, text, length, extra, spacing);
  const LONG ascent = Ascent(face);
  const LONG descent = Descent(face);
  LONG along = 0;
  if ((state.textAlign & TA_CENTER) == TA_CENTER) {
    along = -(width / 2);
  } else if ((state.textAlign & TA_RIGHT) != 0) {
    along = -width;
  }
  LONG down = ascent;
  if ((state.textAlign & TA_BASELINE) == TA_BASELINE) {
    down = 0;
  } else if ((state.textAlign & TA_BOTTOM) != 0) {
    down = -descent;
  }
  GTextRun run = Turned(font.lfEscapement);
  run.originX = reference.x + along * run.alongX + down * run.downX;
  run.originY = reference.y + along * run.alongY + down * run.downY;
  const bool upright = font.lfEscapement % 3600 == 0;
  if (state.backgroundMode == OPAQUE) {
    const COLORREF background = writer.Native(state.backgroundColor);
    const auto corner = [&](double a, double d) {
      return WinDevicePoint{run.originX + a * run.alongX + d * run.downX,
                            run.originY + a * run.alongY + d * run.downY};
    };
    WinFillDevicePolygon(
        writer,
        {corner(0, -ascent), corner(width, -ascent), corner(width, descent), corner(0, descent)},
        ALTERNATE, background);
  }
  FT_Matrix turn;
  turn.xx = static_cast<FT_Fixed>(std::lround(run.alongX * 65536.0));
  turn.xy = static_cast<FT_Fixed>(std::lround(-run.downX * 65536.0));
  turn.yx = static_cast<FT_Fixed>(std::lround(-run.alongY * 65536.0));
  turn.yy = static_cast<FT_Fixed>(std::lround(run.downY * 65536.0));
  int64_t pen = 0;  // pixels along the baseline
  for (int i = 0; i < length; ++i) {
    const FT_UInt index = WinFreeType()->Get_Char_Index(face, text[i]);
    // The advance is the upright glyph's hinted one, turned text or not.
    const LONG advance = Advance(face, text[i]);
    if (!upright) WinFreeType()->Set_Transform(face, &turn, nullptr);
    const bool loaded = WinFreeType()->Load_Glyph(face, index, kLoadFlags | FT_LOAD_RENDER) == 0;
    if (!upright) WinFreeType()->Set_Transform(face, nullptr, nullptr);
    if (loaded) {
      const LONG penX = static_cast<LONG>(std::lround(run.originX + pen * run.alongX));
      const LONG baseline = static_cast<LONG>(std::lround(run.originY + pen * run.alongY));
      PutGlyph(writer, face->glyph, penX, baseline, color);
    }
    pen += spacing != nullptr ? spacing[i] : advance + extra;
  }
}
