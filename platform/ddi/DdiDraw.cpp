// The engine's own drawing functions: paths, paints, bit-block transfers,
// copies and stretches on engine bitmaps, and on device surfaces through the
// driver's DrvBitBlt.
//
// Every call first works out which pixels it covers (a coverage mask of the
// call's bounds cut to the surface and the clip), then paints them with the
// ROP of the call. Paths are rasterised by cairo without anti-aliasing, a
// pixel (the square from (x, y) to (x + 1, y + 1)) being covered when its
// centre is; cosmetic lines are the one-pixel
// lines the clip-line enumeration describes. Pixel values are combined bit
// by bit in the target's format, so a ROP means the same on 1-, 8- and
// 24-bit targets.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiCairo.h"
#include "ddi/DdiClip.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiPriv.h"
#include "ddi/DdiSurface.h"

DdiCosmeticStyle::DdiCosmeticStyle(const LINEATTRS* lineAttributes, LONG den) {
  if (lineAttributes == nullptr || lineAttributes->pstyle == nullptr ||
      lineAttributes->cstyle == 0 || den <= 0 ||
      (lineAttributes->fl & (LA_GEOMETRIC | LA_ALTERNATE)) != 0) {
    return;
  }
  // Style arrays are short; longer ones are cut, as for geometric lines.
  constexpr ULONG kMaxElements = 64;
  constexpr LONG kMaxElement = 0x7FFF;
  const ULONG count = std::min(lineAttributes->cstyle, kMaxElements);
  const ULONG passes = count % 2 == 1 ? 2 : 1;
  try {
    ends_.reserve(static_cast<size_t>(count) * passes);
    int64_t end = 0;
    for (ULONG pass = 0; pass < passes; ++pass) {
      for (ULONG i = 0; i < count; ++i) {
        const LONG element = std::clamp(lineAttributes->pstyle[i].l, LONG{0}, kMaxElement);
        end += static_cast<int64_t>(element) * den;
        ends_.push_back(end);
      }
    }
    // The style state a clip line carries is 32 bits wide.
    period_ = end <= std::numeric_limits<LONG>::max() ? end : 0;
  } catch (const std::bad_alloc&) {
    ends_.clear();
    period_ = 0;  // drawn solid
  }
  startGap_ = (lineAttributes->fl & LA_STARTGAP) != 0;
}

bool DdiCosmeticStyle::On(int64_t position) const {
  if (period_ <= 0) return true;
  int64_t at = position % period_;
  if (at < 0) at += period_;
  const size_t element =
      static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), at) - ends_.begin());
  return (element % 2 == 0) != startGap_;
}

namespace {

constexpr ULONG kPatternBrushColor = 0xFFFFFFFF;
constexpr ROP4 kSourceCopy = 0xCCCC;
// Source samples per axis a shrinking stretch combines into one pixel, so
// that a stretch costs work in proportion to its target.
constexpr int64_t kMaxSamples = 4;

// Stretch modes.
constexpr ULONG kBlackOnWhite = 1;
constexpr ULONG kWhiteOnBlack = 2;
constexpr ULONG kHalftone = 4;

bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

LONG ClampLong(int64_t value) {
  return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

RECTL Bounds(const SURFOBJ* surface) {
  return RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy};
}

ULONG PixelMask(ULONG format) {
  const ULONG bpp = DdiBitsPerPixel(format);
  return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
}

// The grey level of a 0x00RRGGBB colour, as the back ends compute it.
ULONG Grey(ULONG rgb) {
  const ULONG r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return (30 * r + 59 * g + 11 * b) / 100;
}

// The 16 x 16 ordered threshold matrix (values 0..255), anchored at the
// bitmap's first pixel (a stretch may move it: its halftone origin). Band
// bitmaps start on page rows that are multiples of 16, so bands join
// without seams.
const std::array<BYTE, 256>& Thresholds() {
  static const std::array<BYTE, 256> matrix = [] {
    static constexpr BYTE kCell[2][2] = {{0, 2}, {3, 1}};
    std::array<BYTE, 256> m{};
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        int value = 0;
        for (int k = 0; k < 4; ++k) value += kCell[y >> k & 1][x >> k & 1] << (2 * (3 - k));
        m[y * 16 + x] = static_cast<BYTE>(value);
      }
    }
    return m;
  }();
  return matrix;
}

// A colour as a pixel of the target's format at (x, y): a halftone dot on
// 1 bit (white is index 1), a grey level on 4 and 8 bits, the colour itself
// on 16 bits and more.
ULONG FromRgb(ULONG format, ULONG rgb, LONG x, LONG y) {
  switch (format) {
    case BMF_1BPP: {
      const ULONG grey = Grey(rgb);
      const ULONG level = grey + (grey >> 7);  // 0..256
      return Thresholds()[(y & 15) * 16 + (x & 15)] < level ? 1 : 0;
    }
    case BMF_4BPP:
      return Grey(rgb) >> 4;
    case BMF_8BPP:
      return Grey(rgb);
    default:
      return rgb & 0x00FFFFFF;
  }
}

// The result of a ROP3 on pixel values: each bit of the result is the
// ROP's bit at index (pattern bit, source bit, target bit).
ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
  switch (rop) {
    case 0x00:
      return 0;
    case 0xFF:
      return 0xFFFFFFFFu;
    case 0xF0:
      return p;
    case 0xCC:
      return s;
    case 0xAA:
      return d;
    case 0x88:
      return s & d;
    default:
      break;
  }
  ULONG result = 0;
  for (int i = 0; i < 8; ++i) {
    if ((rop >> i & 1) == 0) continue;
    result |= ((i & 4) != 0 ? p : ~p) & ((i & 2) != 0 ? s : ~s) & ((i & 1) != 0 ? d : ~d);
  }
  return result;
}

bool UsesSource(BYTE rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
bool UsesPattern(BYTE rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }

// A mix's foreground ROP2 as a ROP4 of pattern and target.
ROP4 RopOfMix(MIX mix) {
  ULONG rop2 = mix & 0xFF;
  if (rop2 < 1 || rop2 > 16) rop2 = R2_COPYPEN;
  const ULONG table = rop2 - 1;  // bit (pattern << 1 | target)
  ULONG rop3 = 0;
  for (int i = 0; i < 8; ++i) {
    const ULONG p = i >> 2 & 1, d = i & 1;
    if ((table >> (p << 1 | d) & 1) != 0) rop3 |= 1u << i;
  }
  return static_cast<ROP4>(rop3 | rop3 << 8);
}

// The colour of a source pixel: its own value on 16 bits and more, else the
// source palette's entry, else the grey the index stands for.
ULONG SourceRgb(const SURFOBJ* source, XLATEOBJ* translation, const std::vector<ULONG>& palette,
                ULONG value) {
  if (DdiBitsPerPixel(source->iBitmapFormat) >= 16) return value & 0x00FFFFFF;
  if (value < palette.size()) return palette[value] & 0x00FFFFFF;
  if (translation != nullptr && (translation->flXlate & XO_TABLE) != 0) {
    return XLATEOBJ_iXlate(translation, value) & 0x00FFFFFF;
  }
  switch (source->iBitmapFormat) {
    case BMF_1BPP:
      return value != 0 ? 0x00FFFFFF : 0;
    case BMF_4BPP:
      return value * 0x111111;
    default:
      return value * 0x010101;
  }
}

// Reads source pixels as target pixels.
class SourceReader {
 public:
  SourceReader(SURFOBJ* source, XLATEOBJ* translation, ULONG targetFormat)
      : source_(source), translation_(translation), targetFormat_(targetFormat) {
    const bool table = translation != nullptr && (translation->flXlate & XO_TABLE) != 0;
    const bool trivial = translation == nullptr || (translation->flXlate & XO_TRIVIAL) != 0;
    kind_ = table ? kTable : trivial ? kIdentity : kColour;
    // A table that is trivial as well translates nothing.
    if (kind_ == kTable && (translation->flXlate & XO_TRIVIAL) != 0) kind_ = kIdentity;
    if (kind_ == kTable) table_ = DdiXlateTable(translation, &tableSize_);
    if (translation != nullptr) {
      const ULONG count = XLATEOBJ_cGetPalette(translation, XO_SRCPALETTE, 0, nullptr);
      if (count != 0 && count <= 256) {
        palette_.resize(count);
        XLATEOBJ_cGetPalette(translation, XO_SRCPALETTE, count, palette_.data());
      }
    }
  }
  ULONG Raw(LONG sx, LONG sy) const { return DdiGetPixel(source_, sx, sy); }
  // The target pixel for a source value, placed at (x, y) of the target.
  ULONG Translate(ULONG value, LONG x, LONG y) const {
    switch (kind_) {
      case kIdentity:
        return value;
      case kTable:
        return value < tableSize_ ? table_[value] : 0;
      default:
        return FromRgb(targetFormat_, Rgb(value), x, y);
    }
  }
  ULONG Rgb(ULONG value) const { return SourceRgb(source_, translation_, palette_, value); }
  // True when a source value becomes the same target pixel wherever it
  // lands (only colours halftoned onto 1 bit depend on the place).
  bool PlaceFree() const { return kind_ != kColour || targetFormat_ != BMF_1BPP; }

 private:
  enum Kind { kIdentity, kTable, kColour };
  SURFOBJ* source_;
  XLATEOBJ* translation_;
  ULONG targetFormat_;
  Kind kind_ = kIdentity;
  const ULONG* table_ = nullptr;
  size_t tableSize_ = 0;
  std::vector<ULONG> palette_;
};

// What a brush puts at each pixel of the target.
class Ink {
 public:
  // False for a brush the engine cannot paint with (a pattern brush without
  // a pattern bitmap).
  bool Make(BRUSHOBJ* brush, const POINTL* origin, const SURFOBJ* target) {
    format_ = target->iBitmapFormat;
    if (brush == nullptr) return true;
    SURFOBJ* pattern = nullptr;
    XLATEOBJ* translation = nullptr;
    ULONG rgb = 0;
    const bool hasRgb = DdiBrushParts(brush, &pattern, &translation, &rgb);
    if (brush->iSolidColor != kPatternBrushColor) {
      solid_ = brush->iSolidColor;
      if (hasRgb && (format_ == BMF_1BPP || format_ == BMF_4BPP || format_ == BMF_8BPP ||
                     format_ == BMF_24BPP || format_ == BMF_32BPP)) {
        kind_ = kRgb;
        rgb_ = rgb;
        if (format_ != BMF_1BPP) {
          kind_ = kSolid;
          solid_ = FromRgb(format_, rgb, 0, 0);
        }
      }
      return true;
    }
    if (!DdiIsBitmap(pattern)) return false;
    kind_ = kPattern;
    pattern_ = pattern;
    reader_.emplace_back(pattern, translation, format_);
    if (origin != nullptr) origin_ = *origin;
    // A pattern whose pixels do not depend on their place is translated
    // once, cell by cell.
    const SourceReader& reader = reader_.front();
    const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
    if (reader.PlaceFree() && static_cast<int64_t>(w) * h <= kMaxCachedCells) {
      cells_.resize(static_cast<size_t>(w) * h);
      for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
          cells_[static_cast<size_t>(y) * w + x] = reader.Translate(reader.Raw(x, y), x, y);
        }
      }
    }
    return true;
  }
  // The pattern's target pixels, row by row (empty when not kept).
  const std::vector<ULONG>& Cells() const { return cells_; }
  // The pattern cell at target pixel (x, y), wrapped.
  void Cell(LONG x, LONG y, LONG* px, LONG* py) const {
    const int64_t w = pattern_->sizlBitmap.cx, h = pattern_->sizlBitmap.cy;
    *px = static_cast<LONG>(((static_cast<int64_t>(x) - origin_.x) % w + w) % w);
    *py = static_cast<LONG>(((static_cast<int64_t>(y) - origin_.y) % h + h) % h);
  }
  LONG PatternWidth() const { return pattern_ != nullptr ? pattern_->sizlBitmap.cx : 0; }
  // True with the pixel value when every pixel gets the same one.
  bool Solid(ULONG* value) const {
    *value = solid_;
    return kind_ == kSolid;
  }
  ULONG At(LONG x, LONG y) const {
    switch (kind_) {
      case kSolid:
        return solid_;
      case kRgb:
        return FromRgb(format_, rgb_, x, y);
      default: {
        LONG px = 0, py = 0;
        Cell(x, y, &px, &py);
        if (!cells_.empty()) return cells_[static_cast<size_t>(py) * PatternWidth() + px];
        const SourceReader& reader = reader_.front();
        return reader.Translate(reader.Raw(px, py), x, y);
      }
    }
  }

 private:
  enum Kind { kSolid, kRgb, kPattern };
  Kind kind_ = kSolid;
  ULONG format_ = 0;
  ULONG solid_ = 0;
  ULONG rgb_ = 0;
  // Patterns of more cells are translated pixel by pixel.
  static constexpr int64_t kMaxCachedCells = 1 << 16;
  SURFOBJ* pattern_ = nullptr;
  std::vector<SourceReader> reader_;
  std::vector<ULONG> cells_;
  POINTL origin_{0, 0};
};

// The pixels a call covers inside `box`, one byte each (non-zero: covered).
struct Coverage {
  RECTL box{0, 0, 0, 0};
  std::vector<BYTE> on;
  LONG Width() const { return box.right - box.left; }
  bool Has(LONG x, LONG y) const {
    return on[static_cast<size_t>(y - box.top) * Width() + (x - box.left)] != 0;
  }
  void Reset(const RECTL& bounds) {
    box = IsEmpty(bounds) ? RECTL{0, 0, 0, 0} : bounds;
    on.assign(static_cast<size_t>(box.right - box.left) * (box.bottom - box.top), 0);
  }
};

// The rectangles drawing may touch: the clip's, or all of `limit`.
std::vector<RECTL> Pieces(CLIPOBJ* clip, const RECTL& limit) {
  bool whole = false;
  std::vector<RECTL> rects = DdiClipRectangles(clip, &whole);
  if (whole) rects.assign(1, limit);
  std::vector<RECTL> pieces;
  for (const RECTL& rect : rects) {
    const RECTL piece = Intersect(rect, limit);
    if (!IsEmpty(piece)) pieces.push_back(piece);
  }
  return pieces;
}

// The bounds drawing may touch: the surface cut by the clip's bounds.
RECTL Limit(const SURFOBJ* surface, const CLIPOBJ* clip) {
  RECTL limit = Bounds(surface);
  if (clip != nullptr && clip->iDComplexity != DC_TRIVIAL)
    limit = Intersect(limit, clip->rclBounds);
  return limit;
}

struct Blt {
  SURFOBJ* target = nullptr;
  SURFOBJ* source = nullptr;
  SURFOBJ* mask = nullptr;
  CLIPOBJ* clip = nullptr;
  XLATEOBJ* translation = nullptr;
  RECTL rect{0, 0, 0, 0};
  POINTL sourcePoint{0, 0};
  POINTL maskPoint{0, 0};
  const Ink* ink = nullptr;
  ROP4 rop4 = kSourceCopy;
  const Coverage* coverage = nullptr;
};

// The target rectangle cut to where `other` (placed with its first pixel at
// `point` of the other surface, matching rect's top-left) has pixels.
RECTL CutToOther(const RECTL& area, const RECTL& rect, const SURFOBJ* other, POINTL point) {
  const int64_t left = static_cast<int64_t>(rect.left) - point.x;
  const int64_t top = static_cast<int64_t>(rect.top) - point.y;
  return Intersect(area,
                   RECTL{ClampLong(left), ClampLong(top), ClampLong(left + other->sizlBitmap.cx),
                         ClampLong(top + other->sizlBitmap.cy)});
}

// A bit-block transfer onto an engine bitmap; false for a call it cannot
// carry out (missing source, mask or brush), with the target untouched.
bool BltOnBitmap(const Blt& b) {
  const BYTE low = static_cast<BYTE>(b.rop4), high = static_cast<BYTE>(b.rop4 >> 8);
  const bool masked = b.mask != nullptr && low != high;
  const bool needSource = UsesSource(low) || (masked && UsesSource(high));
  const bool needPattern = UsesPattern(low) || (masked && UsesPattern(high));
  if (needSource && !DdiIsBitmap(b.source)) return false;
  if (masked && (!DdiIsBitmap(b.mask) || b.mask->iBitmapFormat != BMF_1BPP)) return false;
  if (needPattern && b.ink == nullptr) return false;
  const RECTL rect = Ordered(b.rect);
  RECTL area = Intersect(rect, Bounds(b.target));
  if (b.coverage != nullptr) area = Intersect(area, b.coverage->box);
  if (needSource) area = CutToOther(area, rect, b.source, b.sourcePoint);
  if (masked) area = CutToOther(area, rect, b.mask, b.maskPoint);
  if (IsEmpty(area)) return true;
  const ULONG pixelMask = PixelMask(b.target->iBitmapFormat);
  std::vector<RECTL> pieces = Pieces(b.clip, area);
  std::vector<SourceReader> reader;
  if (needSource) reader.emplace_back(b.source, b.translation, b.target->iBitmapFormat);
  // A copy within one bitmap reads the source as it was before the call.
  std::vector<ULONG> before;
  const bool sameBits = needSource && b.source->pvBits == b.target->pvBits;
  const int64_t sx0 = static_cast<int64_t>(b.sourcePoint.x) - rect.left;
  const int64_t sy0 = static_cast<int64_t>(b.sourcePoint.y) - rect.top;
  const int64_t mx0 = static_cast<int64_t>(b.maskPoint.x) - rect.left;
  const int64_t my0 = static_cast<int64_t>(b.maskPoint.y) - rect.top;
  const LONG areaWidth = area.right - area.left;
  if (sameBits) {
    before.resize(static_cast<size_t>(areaWidth) * (area.bottom - area.top));
    for (LONG y = area.top; y < area.bottom; ++y) {
      for (LONG x = area.left; x < area.right; ++x) {
        before[static_cast<size_t>(y - area.top) * areaWidth + (x - area.left)] =
            reader.front().Raw(static_cast<LONG>(x + sx0), static_cast<LONG>(y + sy0));
      }
    }
  }
  // A solid colour or a pattern of known pixels painted over the target
  // (PATCOPY, no mask): runs of the ink's pixels, without reading the
  // target.
  ULONG solid = 0;
  const bool solidInk = b.ink != nullptr && b.ink->Solid(&solid);
  if (low == 0xF0 && !masked && b.ink != nullptr && (solidInk || !b.ink->Cells().empty())) {
    const ULONG bytesPerPixel = DdiBitsPerPixel(b.target->iBitmapFormat) / 8;
    const bool wholeBytes = bytesPerPixel == 1 || bytesPerPixel == 3 || bytesPerPixel == 4;
    solid &= pixelMask;
    auto put = [&](BYTE* row, LONG y, LONG x, ULONG value) {
      switch (bytesPerPixel) {
        case 1:
          row[x] = static_cast<BYTE>(value);
          break;
        case 3:
          row[3 * x] = static_cast<BYTE>(value);
          row[3 * x + 1] = static_cast<BYTE>(value >> 8);
          row[3 * x + 2] = static_cast<BYTE>(value >> 16);
          break;
        case 4:
          for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<BYTE>(value >> (8 * i));
          break;
        default:
          DdiSetPixel(b.target, x, y, value);
          break;
      }
    };
    auto fill = [&](LONG y, LONG from, LONG to) {
      BYTE* row = DdiRow(b.target, y);
      if (solidInk) {
        if (bytesPerPixel == 1) {
          std::memset(row + from, static_cast<BYTE>(solid), static_cast<size_t>(to - from));
        } else {
          for (LONG x = from; x < to; ++x) put(row, y, x, solid);
        }
        return;
      }
      LONG px = 0, py = 0;
      b.ink->Cell(from, y, &px, &py);
      const LONG width = b.ink->PatternWidth();
      const ULONG* cells = b.ink->Cells().data() + static_cast<size_t>(py) * width;
      for (LONG x = from; x < to; ++x) {
        put(row, y, x, cells[px] & pixelMask);
        if (++px == width) px = 0;
      }
    };
    // 1- and 4-bit targets go pixel by pixel either way.
    if (wholeBytes || !solidInk) {
      for (const RECTL& piece : pieces) {
        for (LONG y = piece.top; y < piece.bottom; ++y) {
          if (b.coverage == nullptr) {
            fill(y, piece.left, piece.right);
            continue;
          }
          const BYTE* on = b.coverage->on.data() +
                           static_cast<size_t>(y - b.coverage->box.top) * b.coverage->Width();
          const LONG left = b.coverage->box.left;
          for (LONG x = piece.left; x < piece.right;) {
            if (on[x - left] == 0) {
              ++x;
              continue;
            }
            LONG end = x + 1;
            while (end < piece.right && on[end - left] != 0) ++end;
            fill(y, x, end);
            x = end;
          }
        }
      }
      return true;
    }
  }
  for (const RECTL& piece : pieces) {
    for (LONG y = piece.top; y < piece.bottom; ++y) {
      for (LONG x = piece.left; x < piece.right; ++x) {
        if (b.coverage != nullptr && !b.coverage->Has(x, y)) continue;
        BYTE rop = low;
        if (masked &&
            DdiGetPixel(b.mask, static_cast<LONG>(x + mx0), static_cast<LONG>(y + my0)) == 0) {
          rop = high;
        }
        ULONG s = 0, p = 0;
        if (UsesSource(rop)) {
          const ULONG raw =
              sameBits ? before[static_cast<size_t>(y - area.top) * areaWidth + (x - area.left)]
                       : reader.front().Raw(static_cast<LONG>(x + sx0), static_cast<LONG>(y + sy0));
          s = reader.front().Translate(raw, x, y);
        }
        if (UsesPattern(rop)) p = b.ink->At(x, y);
        const ULONG d = DdiGetPixel(b.target, x, y);
        DdiSetPixel(b.target, x, y, Rop3(rop, p, s, d) & pixelMask);
      }
    }
  }
  return true;
}

// The driver's DrvBitBlt for a device surface that hooked it; null when the
// engine has nobody to paint through.
DdiBitBltHook DeviceBitBlt(SURFOBJ* surface) { return DdiDeviceBitBlt(surface); }

// Clears the covered pixels outside the clip.
void CutByClip(Coverage* coverage, CLIPOBJ* clip) {
  bool whole = false;
  std::vector<RECTL> rects = DdiClipRectangles(clip, &whole);
  if (whole || IsEmpty(coverage->box)) return;
  std::vector<BYTE> inside(coverage->on.size(), 0);
  const LONG width = coverage->Width();
  for (const RECTL& rect : rects) {
    const RECTL part = Intersect(rect, coverage->box);
    // A clip rectangle beside the covered box shares its rows but none of
    // its columns.
    if (IsEmpty(part)) continue;
    for (LONG y = part.top; y < part.bottom; ++y) {
      BYTE* row = &inside[static_cast<size_t>(y - coverage->box.top) * width];
      std::fill(row + (part.left - coverage->box.left), row + (part.right - coverage->box.left), 1);
    }
  }
  for (size_t i = 0; i < inside.size(); ++i) coverage->on[i] &= inside[i];
}

// The covered pixels as rectangles, y-x banded: runs of each row, rows with
// the same runs merged.
std::vector<RECTL> RegionOf(const Coverage& coverage) {
  std::vector<RECTL> region;
  std::vector<RECTL> previous;  // the open band's rectangles
  auto flush = [&] { region.insert(region.end(), previous.begin(), previous.end()); };
  for (LONG y = coverage.box.top; y < coverage.box.bottom; ++y) {
    std::vector<RECTL> row;
    for (LONG x = coverage.box.left; x < coverage.box.right;) {
      if (!coverage.Has(x, y)) {
        ++x;
        continue;
      }
      LONG end = x;
      while (end < coverage.box.right && coverage.Has(end, y)) ++end;
      row.push_back(RECTL{x, y, end, y + 1});
      x = end;
    }
    bool same = row.size() == previous.size() && !previous.empty() && previous[0].bottom == y;
    for (size_t i = 0; same && i < row.size(); ++i) {
      same = row[i].left == previous[i].left && row[i].right == previous[i].right;
    }
    if (same) {
      for (RECTL& rect : previous) rect.bottom = y + 1;
    } else {
      flush();
      previous = std::move(row);
    }
  }
  flush();
  return region;
}

// Paints the covered pixels with the brush and ROP: on a bitmap directly, on
// a device surface through the driver's DrvBitBlt with the covered region as
// the clip.
BOOL PaintCoverage(SURFOBJ* surface, CLIPOBJ* clip, Coverage* coverage, BRUSHOBJ* brush,
                   POINTL* brushOrigin, ROP4 rop4) {
  if (IsEmpty(coverage->box)) return TRUE;
  if (DdiIsBitmap(surface)) {
    Ink ink;
    if (!ink.Make(brush, brushOrigin, surface)) return FALSE;
    Blt blt;
    blt.target = surface;
    blt.clip = clip;
    blt.rect = coverage->box;
    blt.ink = &ink;
    blt.rop4 = rop4;
    blt.coverage = coverage;
    return BltOnBitmap(blt) ? TRUE : FALSE;
  }
  DdiBitBltHook bitBlt = DeviceBitBlt(surface);
  if (bitBlt == nullptr) return TRUE;
  CutByClip(coverage, clip);
  const std::vector<RECTL> region = RegionOf(*coverage);
  if (region.empty()) return TRUE;
  CLIPOBJ* regionClip = DdiCreateRegionClip(region.data(), static_cast<ULONG>(region.size()));
  if (regionClip == nullptr) return FALSE;
  RECTL bounds = regionClip->rclBounds;
  const BOOL result = bitBlt(surface, nullptr, nullptr, regionClip, nullptr, &bounds, nullptr,
                             nullptr, brush, brushOrigin, rop4);
  EngDeleteClip(regionClip);
  return result;
}

float ToFloat(FLOATL bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The pixels of the path's bounds, widened by `pad`, that drawing may touch.
RECTL PathBox(PATHOBJ* path, const RECTL& limit, int64_t pad) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  const int64_t left = (static_cast<int64_t>(bounds.xLeft) >> 4) - pad;
  const int64_t top = (static_cast<int64_t>(bounds.yTop) >> 4) - pad;
  const int64_t right = ((static_cast<int64_t>(bounds.xRight) + 15) >> 4) + 1 + pad;
  const int64_t bottom = ((static_cast<int64_t>(bounds.yBottom) + 15) >> 4) + 1 + pad;
  return Intersect(limit,
                   RECTL{ClampLong(left), ClampLong(top), ClampLong(right), ClampLong(bottom)});
}

struct CairoCanvas {
  explicit CairoCanvas(const DdiCairoFunctions& functions) : cairo(functions) {}
  ~CairoCanvas() {
    if (cr != nullptr) cairo.destroy(cr);
    if (surface != nullptr) cairo.surface_destroy(surface);
  }
  const DdiCairoFunctions& cairo;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

// Replays the path into cairo: pixel (x, y) is the square from (x, y) to
// (x + 1, y + 1), covered when its centre is inside.
void AddPath(const DdiCairoFunctions& cairo, cairo_t* cr, PATHOBJ* path, const RECTL& box) {
  auto x = [&](FIX v) { return v / 16.0 - box.left; };
  auto y = [&](FIX v) { return v / 16.0 - box.top; };
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  BOOL more = TRUE;
  bool open = false;
  while (more == TRUE) {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 || data.pptfx == nullptr) continue;
    ULONG first = 0;
    if ((data.flags & PD_BEGINSUBPATH) != 0 || !open) {
      cairo.move_to(cr, x(data.pptfx[0].x), y(data.pptfx[0].y));
      first = 1;
      open = true;
    }
    if ((data.flags & PD_BEZIERS) != 0) {
      for (ULONG i = first; i + 2 < data.count; i += 3) {
        const POINTFIX* p = data.pptfx + i;
        cairo.curve_to(cr, x(p[0].x), y(p[0].y), x(p[1].x), y(p[1].y), x(p[2].x), y(p[2].y));
      }
    } else {
      for (ULONG i = first; i < data.count; ++i) {
        cairo.line_to(cr, x(data.pptfx[i].x), y(data.pptfx[i].y));
      }
    }
    if ((data.flags & PD_CLOSEFIGURE) != 0) cairo.close_path(cr);
    if ((data.flags & PD_ENDSUBPATH) != 0) open = false;
  }
}

// The pixels a fill (lineAttributes null) or a geometric stroke of the path
// covers inside `box`; false when out of memory.
bool RasterisePath(PATHOBJ* path, const RECTL& box, FLONG fillOptions, XFORMOBJ* transform,
                   const LINEATTRS* lineAttributes, Coverage* coverage) {
  coverage->Reset(box);
  if (IsEmpty(coverage->box)) return true;
  const LONG width = coverage->Width(), height = box.bottom - box.top;
  const DdiCairoFunctions* functions = DdiCairo();
  if (functions == nullptr) return false;
  const DdiCairoFunctions& cairo = *functions;
  CairoCanvas canvas(cairo);
  canvas.surface = cairo.image_surface_create(CAIRO_FORMAT_A8, width, height);
  if (cairo.surface_status(canvas.surface) != CAIRO_STATUS_SUCCESS) return false;
  canvas.cr = cairo.create(canvas.surface);
  if (cairo.status(canvas.cr) != CAIRO_STATUS_SUCCESS) return false;
  cairo_t* cr = canvas.cr;
  cairo.set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo.set_source_rgba(cr, 0, 0, 0, 1);
  AddPath(cairo, cr, path, box);
  if (lineAttributes == nullptr) {
    cairo.set_fill_rule(cr, (fillOptions & FP_WINDINGMODE) != 0 ? CAIRO_FILL_RULE_WINDING
                                                                : CAIRO_FILL_RULE_EVEN_ODD);
    cairo.fill(cr);
  } else {
    // The pen's width, miter and dashes are in world units: stroke under
    // the transform's linear part.
    XFORML x{};
    XFORMOBJ_iGetXform(transform, &x);
    cairo_matrix_t matrix;
    cairo.matrix_init(&matrix, ToFloat(x.eM11), ToFloat(x.eM12), ToFloat(x.eM21), ToFloat(x.eM22),
                      0, 0);
    if (cairo.matrix_invert(&matrix) == CAIRO_STATUS_SUCCESS) {
      cairo.matrix_invert(&matrix);
      cairo.set_matrix(cr, &matrix);
    }
    const double lineWidth = ToFloat(lineAttributes->elWidth.e);
    cairo.set_line_width(cr, std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0);
    switch (lineAttributes->iJoin) {
      case JOIN_BEVEL:
        cairo.set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        break;
      case JOIN_MITER:
        cairo.set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        break;
      default:
        cairo.set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    }
    switch (lineAttributes->iEndCap) {
      case ENDCAP_SQUARE:
        cairo.set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        break;
      case ENDCAP_BUTT:
        cairo.set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        break;
      default:
        cairo.set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        break;
    }
    const double miter = ToFloat(lineAttributes->eMiterLimit);
    cairo.set_miter_limit(cr, std::isfinite(miter) && miter >= 1 ? miter : 1);
    if (lineAttributes->cstyle != 0 && lineAttributes->pstyle != nullptr) {
      std::vector<double> dashes;
      double total = 0;
      for (ULONG i = 0; i < lineAttributes->cstyle && i < 64; ++i) {
        const double dash = ToFloat(lineAttributes->pstyle[i].e);
        dashes.push_back(std::isfinite(dash) && dash > 0 ? dash : 0);
        total += dashes.back();
      }
      if (total > 0) {
        const double offset = (lineAttributes->fl & LA_STARTGAP) != 0 ? dashes[0] : 0;
        cairo.set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), offset);
      }
    }
    cairo.stroke(cr);
  }
  cairo.surface_flush(canvas.surface);
  const unsigned char* data = cairo.image_surface_get_data(canvas.surface);
  const int stride = cairo.image_surface_get_stride(canvas.surface);
  if (data == nullptr) return false;
  for (LONG y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
    BYTE* out = &coverage->on[static_cast<size_t>(y) * width];
    for (LONG x = 0; x < width; ++x) out[x] = row[x] >= 0x80 ? 1 : 0;
  }
  return true;
}

// The pixel coordinate of index i along an axis, as the clip-line
// enumeration places it.
LONG LinePixel(FIX a, int64_t d, int64_t length, int64_t i) {
  const __int128 fix = a + static_cast<__int128>(i) * 16 * d / length;
  return static_cast<LONG>((fix + 8) >> 4);
}

// The pixels of the path's one-pixel lines inside `box`, cut by the clip.
// Alternate lines set every other pixel of each line; styled lines the
// pixels whose style position (the clip line's style state, advanced by the
// device's style step for the line's major axis at each pixel) falls on a
// dash.
void CosmeticLines(PATHOBJ* path, CLIPOBJ* clip, SURFOBJ* surface, LINEATTRS* lineAttributes,
                   const RECTL& box, Coverage* coverage) {
  coverage->Reset(box);
  if (IsEmpty(coverage->box)) return;
  const bool alternate = lineAttributes != nullptr && (lineAttributes->fl & LA_ALTERNATE) != 0;
  const DdiStyleStep step = DdiDeviceStyleStep(surface != nullptr ? surface->hdev : nullptr);
  const DdiCosmeticStyle style(lineAttributes, step.den);
  PATHOBJ_vEnumStartClipLines(path, clip, surface, lineAttributes);
  struct {
    CLIPLINE line;
    RUN more[31];
  } buffer{};
  BOOL more = TRUE;
  while (more == TRUE) {
    more = PATHOBJ_bEnumClipLines(path, sizeof buffer, &buffer.line);
    const CLIPLINE& line = buffer.line;
    if (line.c == 0) continue;
    const int64_t dx = static_cast<int64_t>(line.ptfxB.x) - line.ptfxA.x;
    const int64_t dy = static_cast<int64_t>(line.ptfxB.y) - line.ptfxA.y;
    const int64_t length = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (length == 0) continue;
    const int64_t advance = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy) ? step.x : step.y;
    const RUN* runs = line.arun;
    for (ULONG r = 0; r < line.c; ++r) {
      for (int64_t i = runs[r].iStart; i <= runs[r].iStop; ++i) {
        if (alternate && (i & 1) != 0) continue;
        if (style.Styled() && !style.On(line.lStyleState + i * advance)) continue;
        const LONG x = LinePixel(line.ptfxA.x, dx, length, i);
        const LONG y = LinePixel(line.ptfxA.y, dy, length, i);
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) continue;
        coverage->on[static_cast<size_t>(y - box.top) * coverage->Width() + (x - box.left)] = 1;
      }
    }
  }
}

bool CanDrawOn(const SURFOBJ* surface) {
  return DdiIsBitmap(surface) || (surface != nullptr && surface->iType != STYPE_BITMAP &&
                                  surface->sizlBitmap.cx > 0 && surface->sizlBitmap.cy > 0);
}

BOOL FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
              MIX mix, FLONG options) {
  const RECTL box = PathBox(path, Limit(surface, clip), 0);
  Coverage coverage;
  if (!RasterisePath(path, box, options, nullptr, nullptr, &coverage)) return FALSE;
  return PaintCoverage(surface, clip, &coverage, brush, brushOrigin, RopOfMix(mix));
}

BOOL StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttributes, MIX mix) {
  Coverage coverage;
  const RECTL limit = Limit(surface, clip);
  if ((lineAttributes->fl & LA_GEOMETRIC) == 0) {
    CosmeticLines(path, clip, surface, lineAttributes, PathBox(path, limit, 1), &coverage);
  } else {
    XFORML x{};
    XFORMOBJ_iGetXform(transform, &x);
    const double scale = std::max(std::fabs(ToFloat(x.eM11)) + std::fabs(ToFloat(x.eM21)),
                                  std::fabs(ToFloat(x.eM12)) + std::fabs(ToFloat(x.eM22)));
    const double width = ToFloat(lineAttributes->elWidth.e);
    const double miter = std::max(1.0, static_cast<double>(ToFloat(lineAttributes->eMiterLimit)));
    double pad = width * scale * miter / 2 + 2;
    if (!std::isfinite(pad) || pad < 2) pad = 2;
    pad = std::min(pad, 1.0e9);
    if (!RasterisePath(path, PathBox(path, limit, static_cast<int64_t>(pad)), 0, transform,
                       lineAttributes, &coverage)) {
      return FALSE;
    }
  }
  return PaintCoverage(surface, clip, &coverage, brush, brushOrigin, RopOfMix(mix));
}

// A run-length source (BMF_8RLE, BMF_4RLE) decoded into an 8- or 4-bit
// bitmap of the same size; null for a source that is not one or cannot be
// read. Rows run bottom-up as in the stored form; pixels the runs skip stay
// index 0.
HBITMAP DecodeRunLength(const SURFOBJ* source) {
  if (source == nullptr || source->pvBits == nullptr ||
      (source->iBitmapFormat != BMF_8RLE && source->iBitmapFormat != BMF_4RLE)) {
    return nullptr;
  }
  const bool four = source->iBitmapFormat == BMF_4RLE;
  HBITMAP bitmap = EngCreateBitmap(source->sizlBitmap, 0, four ? BMF_4BPP : BMF_8BPP, 0, nullptr);
  if (bitmap == nullptr) return nullptr;
  SURFOBJ* out = EngLockSurface(bitmap);
  const LONG width = source->sizlBitmap.cx, height = source->sizlBitmap.cy;
  const BYTE* bytes = static_cast<const BYTE*>(source->pvBits);
  const size_t size = source->cjBits;
  size_t at = 0;
  LONG x = 0, row = 0;  // row 0 is the bottom one
  auto put = [&](ULONG value) {
    if (x < width && row < height) DdiSetPixel(out, x, height - 1 - row, value);
    ++x;
  };
  while (at + 1 < size && row < height) {
    const BYTE count = bytes[at], value = bytes[at + 1];
    at += 2;
    if (count != 0) {
      for (BYTE i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (at + 1 >= size) break;
      x += bytes[at];
      row += bytes[at + 1];
      at += 2;
    } else {  // absolute run of `value` pixels, padded to a word
      const size_t dataBytes = four ? (value + 1u) / 2 : value;
      if (at + dataBytes > size) break;
      for (BYTE i = 0; i < value; ++i) {
        const BYTE packed = bytes[at + (four ? i / 2 : i)];
        put(four ? (i % 2 == 0 ? packed >> 4 : packed & 0xF) : packed);
      }
      at += (dataBytes + 1) & ~static_cast<size_t>(1);
    }
  }
  EngUnlockSurface(out);
  return bitmap;
}

BOOL BitBltOnBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                    XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint,
                    POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  HBITMAP decoded = DecodeRunLength(source);
  SURFOBJ* decodedSurface = decoded != nullptr ? EngLockSurface(decoded) : nullptr;
  Ink ink;
  BOOL result = FALSE;
  if (ink.Make(brush, brushOrigin, target)) {
    Blt blt;
    blt.target = target;
    blt.source = decodedSurface != nullptr ? decodedSurface : source;
    blt.mask = mask;
    blt.clip = clip;
    blt.translation = translation;
    blt.rect = *targetRect;
    if (sourcePoint != nullptr) blt.sourcePoint = *sourcePoint;
    if (maskPoint != nullptr) blt.maskPoint = *maskPoint;
    blt.ink = brush != nullptr ? &ink : nullptr;
    blt.rop4 = rop4;
    result = BltOnBitmap(blt) ? TRUE : FALSE;
  }
  if (decodedSurface != nullptr) EngUnlockSurface(decodedSurface);
  if (decoded != nullptr) EngDeleteSurface(decoded);
  return result;
}

// Stretches the source rectangle onto the target rectangle (mirrored when
// either is inverted) of an engine bitmap.
BOOL StretchOnBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                     XLATEOBJ* translation, const RECTL& targetRect, const RECTL& sourceRect,
                     const POINTL* maskPoint, ULONG mode, POINTL halftoneOrigin) {
  if (!DdiIsBitmap(source)) return FALSE;
  if (mask != nullptr && (!DdiIsBitmap(mask) || mask->iBitmapFormat != BMF_1BPP)) return FALSE;
  const RECTL trg = Ordered(targetRect), src = Ordered(sourceRect);
  const bool flipX = (targetRect.left > targetRect.right) != (sourceRect.left > sourceRect.right);
  const bool flipY = (targetRect.top > targetRect.bottom) != (sourceRect.top > sourceRect.bottom);
  const int64_t tw = static_cast<int64_t>(trg.right) - trg.left;
  const int64_t th = static_cast<int64_t>(trg.bottom) - trg.top;
  const int64_t sw = static_cast<int64_t>(src.right) - src.left;
  const int64_t sh = static_cast<int64_t>(src.bottom) - src.top;
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return TRUE;
  const RECTL sourceBounds = Bounds(source);
  SourceReader reader(source, translation, target->iBitmapFormat);
  const ULONG pixelMask = PixelMask(target->iBitmapFormat);
  // The source span [first, end) behind target index i of n.
  auto span = [](int64_t i, int64_t n, int64_t s, LONG origin, bool flip, int64_t* first,
                 int64_t* end) {
    const int64_t j = flip ? n - 1 - i : i;
    *first = origin + j * s / n;
    *end = std::max(*first + 1, origin + (j + 1) * s / n);
  };
  // The source columns behind each target column, worked out once.
  const RECTL reach = Intersect(trg, Bounds(target));
  std::vector<int64_t> columns;
  if (!IsEmpty(reach)) {
    columns.resize(2 * static_cast<size_t>(reach.right - reach.left));
    for (LONG x = reach.left; x < reach.right; ++x) {
      const size_t at = 2 * static_cast<size_t>(x - reach.left);
      span(x - trg.left, tw, sw, src.left, flipX, &columns[at], &columns[at + 1]);
    }
  }
  for (const RECTL& piece : Pieces(clip, reach)) {
    for (LONG y = piece.top; y < piece.bottom; ++y) {
      int64_t y0 = 0, y1 = 0;
      span(y - trg.top, th, sh, src.top, flipY, &y0, &y1);
      for (LONG x = piece.left; x < piece.right; ++x) {
        const size_t at = 2 * static_cast<size_t>(x - reach.left);
        const int64_t x0 = columns[at], x1 = columns[at + 1];
        if (x0 < sourceBounds.left || x0 >= sourceBounds.right || y0 < sourceBounds.top ||
            y0 >= sourceBounds.bottom) {
          continue;
        }
        if (mask != nullptr) {
          const int64_t mx = x0 - src.left + (maskPoint != nullptr ? maskPoint->x : 0);
          const int64_t my = y0 - src.top + (maskPoint != nullptr ? maskPoint->y : 0);
          if (mx < 0 || my < 0 || mx >= mask->sizlBitmap.cx || my >= mask->sizlBitmap.cy ||
              DdiGetPixel(mask, static_cast<LONG>(mx), static_cast<LONG>(my)) == 0) {
            continue;
          }
        }
        ULONG value = 0;
        const bool combine =
            (mode == kBlackOnWhite || mode == kWhiteOnBlack || mode == kHalftone) &&
            (x1 - x0 > 1 || y1 - y0 > 1);
        if (!combine) {
          const ULONG raw = reader.Raw(static_cast<LONG>(x0), static_cast<LONG>(y0));
          value = mode == kHalftone ? FromRgb(target->iBitmapFormat, reader.Rgb(raw),
                                              x - halftoneOrigin.x, y - halftoneOrigin.y)
                                    : reader.Translate(raw, x, y);
        } else {
          // Up to kMaxSamples per axis, spread over the span.
          const int64_t nx = std::min(x1 - x0, kMaxSamples), ny = std::min(y1 - y0, kMaxSamples);
          uint64_t r = 0, g = 0, bl = 0, count = 0;
          ULONG combined = mode == kBlackOnWhite ? 0xFFFFFFFFu : 0;
          for (int64_t j = 0; j < ny; ++j) {
            const int64_t sy =
                std::min(y0 + j * (y1 - y0) / ny, static_cast<int64_t>(sourceBounds.bottom) - 1);
            for (int64_t i = 0; i < nx; ++i) {
              const int64_t sx =
                  std::min(x0 + i * (x1 - x0) / nx, static_cast<int64_t>(sourceBounds.right) - 1);
              const ULONG raw = reader.Raw(static_cast<LONG>(sx), static_cast<LONG>(sy));
              if (mode == kHalftone) {
                const ULONG rgb = reader.Rgb(raw);
                r += rgb >> 16 & 0xFF;
                g += rgb >> 8 & 0xFF;
                bl += rgb & 0xFF;
                ++count;
              } else if (mode == kBlackOnWhite) {
                combined &= raw;
              } else {
                combined |= raw;
              }
            }
          }
          if (mode == kHalftone) {
            const ULONG rgb = static_cast<ULONG>(r / count) << 16 |
                              static_cast<ULONG>(g / count) << 8 | static_cast<ULONG>(bl / count);
            value = FromRgb(target->iBitmapFormat, rgb, x - halftoneOrigin.x, y - halftoneOrigin.y);
          } else {
            value = reader.Translate(combined & PixelMask(source->iBitmapFormat), x, y);
          }
        }
        DdiSetPixel(target, x, y, value & pixelMask);
      }
    }
  }
  return TRUE;
}

}  // namespace

BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                   BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttributes, MIX mix) {
  DdiCountDrawingCall(DdiDrawingCall::kStrokePath);
  if (!CanDrawOn(surface) || path == nullptr || brush == nullptr || lineAttributes == nullptr) {
    return FALSE;
  }
  try {
    return StrokePath(surface, path, clip, transform, brush, brushOrigin, lineAttributes, mix);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brushOrigin, MIX mix, FLONG options) {
  DdiCountDrawingCall(DdiDrawingCall::kFillPath);
  if (!CanDrawOn(surface) || path == nullptr || brush == nullptr) return FALSE;
  try {
    return FillPath(surface, path, clip, brush, brushOrigin, mix, options);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush,
                          POINTL* brushOrigin, MIX mix, FLONG options) {
  DdiCountDrawingCall(DdiDrawingCall::kStrokeAndFillPath);
  if (!CanDrawOn(surface) || path == nullptr || strokeBrush == nullptr || fillBrush == nullptr ||
      lineAttributes == nullptr) {
    return FALSE;
  }
  try {
    if (FillPath(surface, path, clip, fillBrush, brushOrigin, mix, options) == FALSE) return FALSE;
    return StrokePath(surface, path, clip, transform, strokeBrush, brushOrigin, lineAttributes,
                      mix);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL EngPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix) {
  DdiCountDrawingCall(DdiDrawingCall::kPaint);
  if (!CanDrawOn(surface) || brush == nullptr) return FALSE;
  try {
    Coverage coverage;
    coverage.Reset(Limit(surface, clip));
    std::fill(coverage.on.begin(), coverage.on.end(), 1);
    return PaintCoverage(surface, clip, &coverage, brush, brushOrigin, RopOfMix(mix));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
               XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint,
               BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  DdiCountDrawingCall(DdiDrawingCall::kBitBlt);
  if (target == nullptr || targetRect == nullptr) return FALSE;
  // A device surface's driver called its own transfer back: nothing of it
  // is the engine's to draw.
  if (!DdiIsBitmap(target)) return target->iType == STYPE_BITMAP ? FALSE : TRUE;
  try {
    return BitBltOnBitmap(target, source, mask, clip, translation, targetRect, sourcePoint,
                          maskPoint, brush, brushOrigin, rop4);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                 RECTL* targetRect, POINTL* sourcePoint) {
  DdiCountDrawingCall(DdiDrawingCall::kCopyBits);
  if (target == nullptr || source == nullptr || targetRect == nullptr) return FALSE;
  if (!DdiIsBitmap(target)) return target->iType == STYPE_BITMAP ? FALSE : TRUE;
  try {
    return BitBltOnBitmap(target, source, nullptr, clip, translation, targetRect, sourcePoint,
                          nullptr, nullptr, nullptr, kSourceCopy);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* translation, void*, POINTL* halftoneOrigin, RECTL* targetRect,
                   RECTL* sourceRect, POINTL* maskPoint, ULONG mode) {
  DdiCountDrawingCall(DdiDrawingCall::kStretchBlt);
  if (target == nullptr || source == nullptr || targetRect == nullptr || sourceRect == nullptr) {
    return FALSE;
  }
  const POINTL origin = halftoneOrigin != nullptr ? *halftoneOrigin : POINTL{0, 0};
  try {
    HBITMAP decoded = DecodeRunLength(source);
    SURFOBJ* decodedSurface = decoded != nullptr ? EngLockSurface(decoded) : nullptr;
    if (decodedSurface != nullptr) source = decodedSurface;
    BOOL result = FALSE;
    if (DdiIsBitmap(target)) {
      result = StretchOnBitmap(target, source, mask, clip, translation, *targetRect, *sourceRect,
                               maskPoint, mode, origin);
    } else if (DdiBitBltHook bitBlt = DeviceBitBlt(target)) {
      // Through a bitmap of the target rectangle in the device's format,
      // copied with the driver's transfer.
      const RECTL trg = Intersect(Ordered(*targetRect), Limit(target, clip));
      result = TRUE;
      const ULONG format =
          DdiBitsPerPixel(target->iBitmapFormat) != 0 ? target->iBitmapFormat : BMF_24BPP;
      if (!IsEmpty(trg)) {
        HBITMAP temporary = EngCreateBitmap(SIZEL{trg.right - trg.left, trg.bottom - trg.top}, 0,
                                            format, BMF_TOPDOWN, nullptr);
        SURFOBJ* band = temporary != nullptr ? EngLockSurface(temporary) : nullptr;
        result = FALSE;
        if (band != nullptr) {
          RECTL local = *targetRect;
          local.left -= trg.left;
          local.right -= trg.left;
          local.top -= trg.top;
          local.bottom -= trg.top;
          RECTL whole = Bounds(band);
          EngEraseSurface(band, &whole, format == BMF_1BPP ? 1 : PixelMask(format));
          // The temporary bitmap's first pixel is the target's (trg.left,
          // trg.top): the halftone keeps its place on the target.
          const POINTL bandOrigin{origin.x - trg.left, origin.y - trg.top};
          if (StretchOnBitmap(band, source, mask, nullptr, translation, local, *sourceRect,
                              maskPoint, mode, bandOrigin) != FALSE) {
            RECTL at = trg;
            POINTL origin{0, 0};
            result = bitBlt(target, band, nullptr, clip, nullptr, &at, &origin, nullptr, nullptr,
                            nullptr, kSourceCopy);
          }
          EngUnlockSurface(band);
        }
        if (temporary != nullptr) EngDeleteSurface(temporary);
      }
    } else {
      result = target->iType == STYPE_BITMAP ? FALSE : TRUE;
    }
    if (decodedSurface != nullptr) EngUnlockSurface(decodedSurface);
    if (decoded != nullptr) EngDeleteSurface(decoded);
    return result;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}
