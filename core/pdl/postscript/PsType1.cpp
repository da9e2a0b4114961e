/*
 * Turns TrueType glyph outlines into Type 1 charstrings and applies the Type 1 cipher in both
 * directions. An outline is first read from the glyf and loca tables into contours of on-curve and
 * off-curve points, with composite glyphs flattened by recursion. The contours then become
 * relative moves, lines and cubic curves, each TrueType quadratic piece being raised to a cubic.
 * The charstring comes out unencrypted, so encryption is a separate later step with a key the
 * caller chooses. Malformed glyph data yields fewer contours or none, not an error.
 */
#include "pdl/postscript/PsType1.h"

#include <cmath>
#include <cstddef>

namespace {

// Composite glyphs nest no deeper than this.
constexpr int kMaxDepth = 8;

// Charstring commands.
constexpr uint8_t kRLineTo = 5;
constexpr uint8_t kHLineTo = 6;
constexpr uint8_t kVLineTo = 7;
constexpr uint8_t kRRCurveTo = 8;
constexpr uint8_t kClosePath = 9;
constexpr uint8_t kEscape = 12;
// Has the same value as kVLineTo; only the kEscape byte written before it makes it sbw, so the two
// must always go out as a pair.
constexpr uint8_t kSbw = 7;
constexpr uint8_t kEndChar = 14;
constexpr uint8_t kRMoveTo = 21;
constexpr uint8_t kHMoveTo = 22;
constexpr uint8_t kVMoveTo = 4;

// A bounds-checked reader over one glyph's bytes.
class GlyphBytes {
 public:
  GlyphBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Compares by subtraction, after checking at, so that a huge count cannot wrap round. The
  // readers below do no check of their own: call this first for the bytes they take.
  bool Has(size_t at, size_t count) const { return at <= size_ && count <= size_ - at; }
  uint8_t U8(size_t at) const { return data_[at]; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(data_[at] << 8 | data_[at + 1]); }
  int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Reads a glyph with a contour count of zero or more. Contours are added to out only after all
// reads have succeeded, so a false return leaves it untouched.
bool ReadSimple(const GlyphBytes& bytes, int16_t contourCount, std::vector<PsContour>& out) {
  const size_t count = static_cast<size_t>(contourCount);
  if (!bytes.Has(10, 2 * count + 2)) return false;
  std::vector<uint16_t> ends(count);
  for (size_t i = 0; i < count; ++i) {
    ends[i] = bytes.U16(10 + 2 * i);
    // End points must not go down, or the slices cut at the end would have their start behind
    // their end. Equal ones pass and give an empty contour.
    if (i > 0 && ends[i] < ends[i - 1]) return false;
  }
  if (count == 0) return true;
  const size_t points = static_cast<size_t>(ends.back()) + 1;
  size_t at = 10 + 2 * count;
  const uint16_t instructions = bytes.U16(at);
  // The hinting instructions are skipped. A length that runs past the glyph is caught by the next
  // Has call.
  at += 2 + instructions;
  std::vector<uint8_t> flags;
  flags.reserve(points);
  while (flags.size() < points) {
    if (!bytes.Has(at, 1)) return false;
    const uint8_t flag = bytes.U8(at++);
    flags.push_back(flag);
    // Bit 8 means a count byte follows: flag 9 with count 3 stands for four points. The loop also
    // stops at the point total, so an excessive count cannot overfill the list.
    if ((flag & 8) != 0) {
      if (!bytes.Has(at, 1)) return false;
      for (uint8_t repeat = bytes.U8(at++); repeat > 0 && flags.size() < points; --repeat)
        flags.push_back(flag);
    }
  }
  std::vector<PsOutlinePoint> all(points);
  // The x values are stored as differences, all of them before the first y. With bit 2 set, one
  // byte follows and bit 16 is its sign; without it, bit 16 means "same x as before" and no bytes,
  // and a clear bit 16 means a signed 16-bit difference.
  int32_t value = 0;
  for (size_t i = 0; i < points; ++i) {
    const uint8_t flag = flags[i];
    if ((flag & 2) != 0) {
      if (!bytes.Has(at, 1)) return false;
      value += (flag & 16) != 0 ? bytes.U8(at) : -bytes.U8(at);
      at += 1;
    } else if ((flag & 16) == 0) {
      if (!bytes.Has(at, 2)) return false;
      value += bytes.S16(at);
      at += 2;
    }
    all[i].x = value;
    all[i].onCurve = (flag & 1) != 0;
  }
  // The sum starts again from 0 for y, with bits 4 and 32 in the roles of 2 and 16, while at
  // carries on where the x values ended.
  value = 0;
  for (size_t i = 0; i < points; ++i) {
    const uint8_t flag = flags[i];
    if ((flag & 4) != 0) {
      if (!bytes.Has(at, 1)) return false;
      value += (flag & 32) != 0 ? bytes.U8(at) : -bytes.U8(at);
      at += 1;
    } else if ((flag & 32) == 0) {
      if (!bytes.Has(at, 2)) return false;
      value += bytes.S16(at);
      at += 2;
    }
    all[i].y = value;
  }
  size_t start = 0;
  for (size_t c = 0; c < count; ++c) {
    const size_t end = static_cast<size_t>(ends[c]) + 1;
    out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(start),
                     all.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
  }
  return true;
}

// Appends one glyph's contours to out, calling itself for components. The depth limit ends a
// composite that refers to itself. The glyph number needs loca entries for itself and its
// successor, because the next entry marks where its data ends.
void ReadGlyph(const std::vector<uint8_t>& glyf, const std::vector<uint32_t>& loca, uint32_t glyph,
               int depth, std::vector<PsContour>& out) {
  if (depth > kMaxDepth || static_cast<size_t>(glyph) + 1 >= loca.size()) return;
  const uint32_t start = loca[glyph];
  const uint32_t end = loca[glyph + 1];
  // Equal offsets are the normal form of a glyph without an outline, such as a space.
  if (end <= start || end > glyf.size()) return;
  const GlyphBytes bytes(glyf.data() + start, end - start);
  if (!bytes.Has(0, 10)) return;
  const int16_t contours = bytes.S16(0);
  if (contours >= 0) {
    std::vector<PsContour> own;
    if (ReadSimple(bytes, contours, own)) out.insert(out.end(), own.begin(), own.end());
    return;
  }
  // A composite: each component's contours through its transform.
  size_t at = 10;
  for (;;) {
    if (!bytes.Has(at, 4)) return;
    const uint16_t flags = bytes.U16(at);
    const uint16_t component = bytes.U16(at + 2);
    at += 4;
    double dx = 0;
    double dy = 0;
    if ((flags & 1) != 0) {
      if (!bytes.Has(at, 4)) return;
      dx = bytes.S16(at);
      dy = bytes.S16(at + 2);
      at += 4;
    } else {
      if (!bytes.Has(at, 2)) return;
      dx = static_cast<int8_t>(bytes.U8(at));
      dy = static_cast<int8_t>(bytes.U8(at + 1));
      at += 2;
    }
    // Point-matched components are placed without an offset.
    if ((flags & 2) == 0) dx = dy = 0;
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    // Signed fixed point with 14 fraction bits: 0x4000 is 1.0, 0x2000 is 0.5 and 0xC000 is -1.0.
    const auto f2dot14 = [&bytes](size_t where) { return bytes.S16(where) / 16384.0; };
    if ((flags & 8) != 0) {
      if (!bytes.Has(at, 2)) return;
      a = d = f2dot14(at);
      at += 2;
    } else if ((flags & 0x40) != 0) {
      if (!bytes.Has(at, 4)) return;
      a = f2dot14(at);
      d = f2dot14(at + 2);
      at += 4;
    } else if ((flags & 0x80) != 0) {
      if (!bytes.Has(at, 8)) return;
      a = f2dot14(at);
      b = f2dot14(at + 2);
      c = f2dot14(at + 4);
      d = f2dot14(at + 6);
      at += 8;
    }
    // The component goes into a list of its own, so that this transform touches its points only
    // and not contours already in out. Nested transforms apply from the inside outwards.
    std::vector<PsContour> parts;
    ReadGlyph(glyf, loca, component, depth + 1, parts);
    for (PsContour& contour : parts) {
      for (PsOutlinePoint& point : contour) {
        const double x = point.x;
        const double y = point.y;
        point.x = static_cast<int32_t>(std::lround(a * x + c * y + dx));
        point.y = static_cast<int32_t>(std::lround(b * x + d * y + dy));
      }
      out.push_back(std::move(contour));
    }
    // Bit 0x20 announces another component. The early returns above keep the components already
    // added.
    if ((flags & 0x20) == 0) return;
  }
}

// Writes charstring commands for moves, lines and curves between rounded
// absolute points, tracking the current point.
class CharStringBuilder {
 public:
  explicit CharStringBuilder(std::vector<uint8_t>& out) : out_(out) {}
  void SetCurrent(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
  }
  void MoveTo(int32_t x, int32_t y) { Relative(x, y, kHMoveTo, kVMoveTo, kRMoveTo); }
  void LineTo(int32_t x, int32_t y) { Relative(x, y, kHLineTo, kVLineTo, kRLineTo); }
  void CurveTo(double x1, double y1, double x2, double y2, int32_t x3, int32_t y3) {
    const auto ax = static_cast<int32_t>(std::lround(x1));
    const auto ay = static_cast<int32_t>(std::lround(y1));
    const auto bx = static_cast<int32_t>(std::lround(x2));
    const auto by = static_cast<int32_t>(std::lround(y2));
    // Differences are taken between rounded absolute points, not rounded themselves, so rounding
    // errors do not add up along the contour.
    EncodeCharStringNumber(out_, ax - x_);
    EncodeCharStringNumber(out_, ay - y_);
    EncodeCharStringNumber(out_, bx - ax);
    EncodeCharStringNumber(out_, by - ay);
    EncodeCharStringNumber(out_, x3 - bx);
    EncodeCharStringNumber(out_, y3 - by);
    out_.push_back(kRRCurveTo);
    SetCurrent(x3, y3);
  }

 private:
  void Relative(int32_t x, int32_t y, uint8_t horizontal, uint8_t vertical, uint8_t both) {
    const int32_t dx = x - x_;
    const int32_t dy = y - y_;
    // Tested first, so a move of zero length still writes "0 hmoveto" and each contour gets its
    // opening move.
    if (dy == 0) {
      EncodeCharStringNumber(out_, dx);
      out_.push_back(horizontal);
    } else if (dx == 0) {
      EncodeCharStringNumber(out_, dy);
      out_.push_back(vertical);
    } else {
      EncodeCharStringNumber(out_, dx);
      EncodeCharStringNumber(out_, dy);
      out_.push_back(both);
    }
    SetCurrent(x, y);
  }

  std::vector<uint8_t>& out_;
  int32_t x_ = 0;
  int32_t y_ = 0;
};

struct PointD {
  double x;
  double y;
};

}  // namespace

std::vector<PsContour> ReadTrueTypeOutline(const std::vector<uint8_t>& glyf,
                                           const std::vector<uint32_t>& loca, uint32_t glyph) {
  std::vector<PsContour> contours;
  ReadGlyph(glyf, loca, glyph, 0, contours);
  return contours;
}

// Uses the shortest charstring form. -107 to 107 take one byte, 32 to 246. Up to 1131 either way
// takes two: 500 gives 392, hence 248 and 136, and -500 gives 252 and 136. Anything else is 255
// followed by four bytes, high byte first.
void EncodeCharStringNumber(std::vector<uint8_t>& out, int32_t value) {
  if (value >= -107 && value <= 107) {
    out.push_back(static_cast<uint8_t>(value + 139));
  } else if (value >= 108 && value <= 1131) {
    const int32_t v = value - 108;
    out.push_back(static_cast<uint8_t>((v >> 8) + 247));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
  } else if (value >= -1131 && value <= -108) {
    const int32_t v = -value - 108;
    out.push_back(static_cast<uint8_t>((v >> 8) + 251));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
  } else {
    const auto u = static_cast<uint32_t>(value);
    out.push_back(255);
    out.push_back(static_cast<uint8_t>(u >> 24));
    out.push_back(static_cast<uint8_t>(u >> 16));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u));
  }
}

std::vector<uint8_t> Type1CharString(const std::vector<PsContour>& contours, int32_t sideBearing,
                                     int32_t advance) {
  // Four lead bytes come first, since a Type 1 interpreter by default discards that many after
  // decrypting a charstring.
  std::vector<uint8_t> out = {0, 0, 0, 0};
  EncodeCharStringNumber(out, sideBearing);
  EncodeCharStringNumber(out, 0);
  EncodeCharStringNumber(out, advance);
  EncodeCharStringNumber(out, 0);
  out.push_back(kEscape);
  out.push_back(kSbw);
  CharStringBuilder builder(out);
  // sbw leaves the current point at the side bearing, so the first move is relative to it: with a
  // bearing of 50, a contour starting at (120, 0) opens with 70 hmoveto.
  builder.SetCurrent(sideBearing, 0);
  for (const PsContour& contour : contours) {
    if (contour.size() < 2) continue;
    // Start on an on-curve point, or between the first two off-curve ones.
    const size_t n = contour.size();
    size_t first = n;
    for (size_t i = 0; i < n; ++i) {
      if (contour[i].onCurve) {
        first = i;
        break;
      }
    }
    std::vector<PsOutlinePoint> points;
    PointD start{};
    if (first == n) {
      start = {(contour[0].x + contour[1].x) / 2.0, (contour[0].y + contour[1].y) / 2.0};
      for (size_t i = 1; i <= n; ++i) points.push_back(contour[i % n]);
    } else {
      start = {static_cast<double>(contour[first].x), static_cast<double>(contour[first].y)};
      for (size_t i = 1; i < n; ++i) points.push_back(contour[(first + i) % n]);
    }
    const auto startX = static_cast<int32_t>(std::lround(start.x));
    const auto startY = static_cast<int32_t>(std::lround(start.y));
    // The start is repeated as an on-curve end point. It closes the contour and guarantees that
    // points[i + 1] exists for every off-curve point.
    points.push_back({startX, startY, true});
    builder.MoveTo(startX, startY);
    PointD current = start;
    for (size_t i = 0; i < points.size();) {
      const PsOutlinePoint& point = points[i];
      if (point.onCurve) {
        // A straight last edge is left out because closepath draws it. The builder then stays at
        // the last point written, which is where the interpreter's current point is too.
        if (i + 1 < points.size()) builder.LineTo(point.x, point.y);
        current = {static_cast<double>(point.x), static_cast<double>(point.y)};
        ++i;
        continue;
      }
      // A quadratic piece to the next on-curve point, or to the implied one
      // halfway to the next off-curve point.
      const PointD control{static_cast<double>(point.x), static_cast<double>(point.y)};
      const PsOutlinePoint& next = points[i + 1];
      PointD end{static_cast<double>(next.x), static_cast<double>(next.y)};
      if (!next.onCurve) end = {(control.x + next.x) / 2.0, (control.y + next.y) / 2.0};
      const auto endX = static_cast<int32_t>(std::lround(end.x));
      const auto endY = static_cast<int32_t>(std::lround(end.y));
      // Each cubic control point lies two thirds of the way from an end to the quadratic control.
      // From (0, 0) through (30, 60) to (60, 0) they are (20, 40) and (40, 40), written as 20 40
      // 20 0 20 -40 rrcurveto.
      builder.CurveTo(current.x + 2.0 / 3.0 * (control.x - current.x),
                      current.y + 2.0 / 3.0 * (control.y - current.y),
                      end.x + 2.0 / 3.0 * (control.x - end.x),
                      end.y + 2.0 / 3.0 * (control.y - end.y), endX, endY);
      current = {static_cast<double>(endX), static_cast<double>(endY)};
      // An on-curve end is used up with its control; an off-curve next point stays, to be the
      // control of the following piece.
      i += next.onCurve ? 2 : 1;
    }
    out.push_back(kClosePath);
  }
  out.push_back(kEndChar);
  return out;
}

// Each byte is combined with the high byte of a 16-bit state. With key 4330, two zero bytes become
// 16 and 191.
std::vector<uint8_t> Type1Encrypt(const std::vector<uint8_t>& plain, uint16_t key) {
  std::vector<uint8_t> out(plain.size());
  uint16_t r = key;
  for (size_t i = 0; i < plain.size(); ++i) {
    const auto cipher = static_cast<uint8_t>(plain[i] ^ (r >> 8));
    out[i] = cipher;
    // The state advances on the cipher byte, which the decrypting side also has, and wraps modulo
    // 65536. Both functions must use the same two constants.
    r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
  }
  return out;
}

// Undoes Type1Encrypt under the same key. It must start at the first encrypted byte, as the state
// depends on all bytes before; lead bytes stay in the result for the caller to drop.
std::vector<uint8_t> Type1Decrypt(const std::vector<uint8_t>& cipher, uint16_t key) {
  std::vector<uint8_t> out(cipher.size());
  uint16_t r = key;
  for (size_t i = 0; i < cipher.size(); ++i) {
    out[i] = static_cast<uint8_t>(cipher[i] ^ (r >> 8));
    r = static_cast<uint16_t>((cipher[i] + r) * 52845u + 22719u);
  }
  return out;
}
