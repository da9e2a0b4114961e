#include "zrprint/GPageSpool.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "win32/WinHostProcess.h"
#include "zrprint/GScriptPageEvents.h"

namespace {

// The fields of an operation that the mask says are written, in the order
// they are written.
enum GSpoolField : uint32_t {
  kName = 1u << 0,  // only when it is not the kind's name
  kPoints = 1u << 1,
  kRect = 1u << 2,
  kRadiusX = 1u << 3,
  kRadiusY = 1u << 4,
  kStartAngle = 1u << 5,
  kSweepAngle = 1u << 6,
  kFigures = 1u << 7,
  kRectangles = 1u << 8,
  kPen = 1u << 9,
  kBrush = 1u << 10,
  kWindingFill = 1u << 11,  // no bytes
  kImageFile = 1u << 12,
  kAt = 1u << 13,
  kWidth = 1u << 14,
  kHeight = 1u << 15,
  kFontFile = 1u << 16,
  kFontSize = 1u << 17,
  kText = 1u << 18,
  kTextColor = 1u << 19,
  kAngle = 1u << 20,
  kExtra = 1u << 21,
  kUnderline = 1u << 22,  // the four flags: no bytes
  kStrikeOut = 1u << 23,
  kBold = 1u << 24,
  kItalic = 1u << 25,
  kBackground = 1u << 26,
};

// Whether a number differs from the default 0 in any bit (so -0 is kept).
bool Set(double value) { return std::bit_cast<uint64_t>(value) != 0; }

// The kind's name, its length known (it is compared or copied once an
// operation). The operation table lists the kinds in their order.
std::string_view KindName(GOperationKind kind) {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> made;
    for (const GOperationInfo& info : OperationKinds()) made.emplace_back(info.name);
    return made;
  }();
  const auto index = static_cast<size_t>(kind);
  assert(index < names.size() && OperationKinds()[index].kind == kind &&
         "the operation table lists the kinds in their order");
  return names[index];
}

// The points' numbers are written as the doubles' bytes in little-endian
// order: on a little-endian machine, a list of points is those bytes as
// they lie in memory.
constexpr bool kPointsAsTheyLie = std::endian::native == std::endian::little &&
                                  sizeof(GScriptPoint) == 2 * sizeof(double) &&
                                  std::is_trivially_copyable_v<GScriptPoint>;
// And so a text's UTF-16 units, each written low byte first.
constexpr bool kUnitsAsTheyLie = std::endian::native == std::endian::little;

class GSpoolWriter {
 public:
  // Writes into `*out` from `from` on, the bytes after what is written
  // left as they are (the string only grows); Size() is where the bytes
  // written end.
  GSpoolWriter(std::string* out, size_t from) : out_(out), size_(from) {}

  size_t Size() const { return size_; }

  void U8(uint8_t value) {
    *Room(1) = static_cast<char>(value);
    size_ += 1;
  }
  void U32(uint32_t value) {
    char* at = Room(4);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (8 * i));
    size_ += 4;
  }
  void Count(size_t count) { U32(static_cast<uint32_t>(count)); }
  void Number(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    char* at = Room(8);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<char>(bits >> (8 * i));
    size_ += 8;
  }
  void Point(const GScriptPoint& point) {
    Number(point.x);
    Number(point.y);
  }
  void Points(const std::vector<GScriptPoint>& points) {
    Count(points.size());
    if constexpr (kPointsAsTheyLie) {
      Bytes(points.data(), points.size() * 16);
    } else {
      for (const GScriptPoint& point : points) Point(point);
    }
  }
  void Rect(const GScriptRect& rect) {
    Number(rect.left);
    Number(rect.top);
    Number(rect.right);
    Number(rect.bottom);
  }
  void Text(std::string_view text) {
    Count(text.size());
    Bytes(text.data(), text.size());
  }
  void Text16(const std::u16string& text) {
    Count(text.size());
    if constexpr (kUnitsAsTheyLie) {
      Bytes(text.data(), text.size() * 2);
      return;
    }
    for (const char16_t unit : text) {
      U8(static_cast<uint8_t>(unit));
      U8(static_cast<uint8_t>(unit >> 8));
    }
  }

 private:
  // The string grows ahead of the bytes written (by doubling, its storage
  // kept from page to page by the caller): a write is a store.
  char* Room(size_t count) {
    if (out_->size() - size_ < count) Grow(count);
    return out_->data() + size_;
  }
  [[gnu::noinline]] void Grow(size_t count) {
    // Up to the storage kept from the page before first.
    out_->resize(std::max({out_->capacity(), out_->size() * 2, size_ + count + 4096}));
  }
  void Bytes(const void* bytes, size_t count) {
    if (count == 0) return;
    std::memcpy(Room(count), bytes, count);
    size_ += count;
  }

  std::string* out_;
  size_t size_;  // the bytes written
};

// Reads what GSpoolWriter wrote; once a read runs past the end every read
// gives zero and Ok() is false.
class GSpoolReader {
 public:
  GSpoolReader(const uint8_t* bytes, size_t size) : next_(bytes), left_(size) {}

  bool Ok() const { return ok_; }
  bool AtEnd() const { return left_ == 0; }

  uint8_t U8() {
    if (!Take(1)) return 0;
    return next_[-1];
  }
  uint32_t U32() {
    if (!Take(4)) return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | next_[i - 4];
    return value;
  }
  // A count of items of at least `itemBytes` each, checked against the
  // bytes left.
  size_t Count(size_t itemBytes) {
    const size_t count = U32();
    if (count > left_ / itemBytes) ok_ = false;
    return ok_ ? count : 0;
  }
  double Number() {
    if (!Take(8)) return 0;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | next_[i - 8];
    return std::bit_cast<double>(bits);
  }
  GScriptPoint Point() {
    GScriptPoint point;
    point.x = Number();
    point.y = Number();
    return point;
  }
  void Points(std::vector<GScriptPoint>* points) {
    points->resize(Count(16));
    if constexpr (kPointsAsTheyLie) {
      const uint8_t* first = next_;
      if (Take(points->size() * 16) && !points->empty())
        std::memcpy(points->data(), first, points->size() * 16);
    } else {
      for (GScriptPoint& point : *points) point = Point();
    }
  }
  GScriptRect Rect() {
    GScriptRect rect;
    rect.left = Number();
    rect.top = Number();
    rect.right = Number();
    rect.bottom = Number();
    return rect;
  }
  void Text(std::string* text) {
    const size_t count = Count(1);
    const char* first = reinterpret_cast<const char*>(next_);
    if (Take(count)) text->assign(first, count);
  }
  void Text16(std::u16string* text) {
    text->resize(Count(2));
    if constexpr (kUnitsAsTheyLie) {
      const uint8_t* first = next_;
      if (Take(text->size() * 2) && !text->empty())
        std::memcpy(text->data(), first, text->size() * 2);
      return;
    }
    for (char16_t& unit : *text) {
      const uint8_t low = U8();
      unit = static_cast<char16_t>(low | U8() << 8);
    }
  }

 private:
  bool Take(size_t count) {
    if (!ok_ || count > left_) {
      ok_ = false;
      return false;
    }
    next_ += count;
    left_ -= count;
    return true;
  }

  const uint8_t* next_;
  size_t left_;
  bool ok_ = true;
};

uint32_t FieldMask(const GScriptOperation& op) {
  uint32_t mask = 0;
  const auto flag = [&mask](bool set, uint32_t field) {
    if (set) mask |= field;
  };
  flag(op.name != KindName(op.kind), kName);
  flag(!op.points.empty(), kPoints);
  flag(Set(op.rect.left) || Set(op.rect.top) || Set(op.rect.right) || Set(op.rect.bottom), kRect);
  flag(Set(op.radiusX), kRadiusX);
  flag(Set(op.radiusY), kRadiusY);
  flag(Set(op.startAngle), kStartAngle);
  flag(Set(op.sweepAngle), kSweepAngle);
  flag(!op.figures.empty(), kFigures);
  flag(!op.rectangles.empty(), kRectangles);
  flag(op.pen.has_value(), kPen);
  flag(op.brush.has_value(), kBrush);
  flag(op.fillMode == GFillMode::kWinding, kWindingFill);
  flag(!op.imageFile.empty(), kImageFile);
  flag(Set(op.at.x) || Set(op.at.y), kAt);
  flag(Set(op.width), kWidth);
  flag(Set(op.height), kHeight);
  flag(!op.fontFile.empty(), kFontFile);
  flag(Set(op.fontSize), kFontSize);
  flag(!op.text.empty(), kText);
  flag(op.textColor != 0, kTextColor);
  flag(Set(op.angle), kAngle);
  flag(Set(op.extra), kExtra);
  flag(op.underline, kUnderline);
  flag(op.strikeOut, kStrikeOut);
  flag(op.bold, kBold);
  flag(op.italic, kItalic);
  flag(op.background.has_value(), kBackground);
  return mask;
}

void EncodeOperation(const GScriptOperation& op, GSpoolWriter& out) {
  const uint32_t mask = FieldMask(op);
  out.U8(static_cast<uint8_t>(op.kind));
  out.U32(mask);
  if (mask & kName) out.Text(op.name);
  if (mask & kPoints) out.Points(op.points);
  if (mask & kRect) out.Rect(op.rect);
  if (mask & kRadiusX) out.Number(op.radiusX);
  if (mask & kRadiusY) out.Number(op.radiusY);
  if (mask & kStartAngle) out.Number(op.startAngle);
  if (mask & kSweepAngle) out.Number(op.sweepAngle);
  if (mask & kFigures) {
    out.Count(op.figures.size());
    for (const GScriptFigure& figure : op.figures) {
      out.Point(figure.start);
      out.U8(figure.closed ? 1 : 0);
      out.Count(figure.segments.size());
      for (const GScriptSegment& segment : figure.segments) {
        out.U8(segment.bezier ? 1 : 0);
        out.Points(segment.points);
      }
    }
  }
  if (mask & kRectangles) {
    out.Count(op.rectangles.size());
    for (const GScriptRect& rect : op.rectangles) out.Rect(rect);
  }
  if (mask & kPen) {
    out.Number(op.pen->width);
    out.U32(op.pen->color);
    out.U8(static_cast<uint8_t>(op.pen->style));
  }
  if (mask & kBrush) {
    out.U32(op.brush->color);
    out.U8(static_cast<uint8_t>(op.brush->hatch));
  }
  if (mask & kImageFile) out.Text(op.imageFile);
  if (mask & kAt) out.Point(op.at);
  if (mask & kWidth) out.Number(op.width);
  if (mask & kHeight) out.Number(op.height);
  if (mask & kFontFile) out.Text(op.fontFile);
  if (mask & kFontSize) out.Number(op.fontSize);
  if (mask & kText) out.Text16(op.text);
  if (mask & kTextColor) out.U32(op.textColor);
  if (mask & kAngle) out.Number(op.angle);
  if (mask & kExtra) out.Number(op.extra);
  if (mask & kBackground) out.U32(*op.background);
}

// An enumerator of one of the script's enumerations from its byte; false
// past the last one.
template <class Enum>
bool EnumFrom(uint8_t value, Enum last, Enum* result) {
  if (value > static_cast<uint8_t>(last)) return false;
  *result = static_cast<Enum>(value);
  return true;
}

bool DecodeOperation(GSpoolReader& in, GScriptOperation* op) {
  if (!EnumFrom(in.U8(), GOperationKind::kText, &op->kind)) return false;
  const uint32_t mask = in.U32();
  if (mask & kName) {
    in.Text(&op->name);
  } else {
    op->name.assign(KindName(op->kind));
  }
  const auto number = [&in, mask](uint32_t field) { return (mask & field) ? in.Number() : 0.0; };
  if (mask & kPoints) {
    in.Points(&op->points);
  } else {
    op->points.clear();
  }
  op->rect = (mask & kRect) ? in.Rect() : GScriptRect{};
  op->radiusX = number(kRadiusX);
  op->radiusY = number(kRadiusY);
  op->startAngle = number(kStartAngle);
  op->sweepAngle = number(kSweepAngle);
  op->figures.resize((mask & kFigures) ? in.Count(1 + 16 + 1 + 4) : 0);
  for (GScriptFigure& figure : op->figures) {
    figure.start = in.Point();
    figure.closed = in.U8() != 0;
    figure.segments.resize(in.Count(1 + 4));
    for (GScriptSegment& segment : figure.segments) {
      segment.bezier = in.U8() != 0;
      in.Points(&segment.points);
    }
  }
  op->rectangles.resize((mask & kRectangles) ? in.Count(32) : 0);
  for (GScriptRect& rect : op->rectangles) rect = in.Rect();
  op->pen.reset();
  if (mask & kPen) {
    GScriptPen pen;
    pen.width = in.Number();
    pen.color = in.U32();
    if (!EnumFrom(in.U8(), GPenStyle::kDashDot, &pen.style)) return false;
    op->pen = pen;
  }
  op->brush.reset();
  if (mask & kBrush) {
    GScriptBrush brush;
    brush.color = in.U32();
    if (!EnumFrom(in.U8(), GHatchStyle::kDiagonalCross, &brush.hatch)) return false;
    op->brush = brush;
  }
  op->fillMode = (mask & kWindingFill) ? GFillMode::kWinding : GFillMode::kAlternate;
  op->image.reset();
  if (mask & kImageFile) {
    in.Text(&op->imageFile);
  } else {
    op->imageFile.clear();
  }
  op->at = (mask & kAt) ? in.Point() : GScriptPoint{};
  op->width = number(kWidth);
  op->height = number(kHeight);
  if (mask & kFontFile) {
    in.Text(&op->fontFile);
  } else {
    op->fontFile.clear();
  }
  op->fontSize = number(kFontSize);
  if (mask & kText) {
    in.Text16(&op->text);
  } else {
    op->text.clear();
  }
  op->textColor = (mask & kTextColor) ? in.U32() : 0;
  op->angle = number(kAngle);
  op->extra = number(kExtra);
  op->underline = (mask & kUnderline) != 0;
  op->strikeOut = (mask & kStrikeOut) != 0;
  op->bold = (mask & kBold) != 0;
  op->italic = (mask & kItalic) != 0;
  op->background.reset();
  if (mask & kBackground) op->background = in.U32();
  return in.Ok();
}

// The page written into `*out` from `from` on: where its bytes end.
size_t EncodeSpoolPageAt(const GScriptPage& page, std::string* out, size_t from) {
  GSpoolWriter writer(out, from);
  writer.Count(page.operations.size());
  for (const GScriptOperation& op : page.operations) EncodeOperation(op, writer);
  return writer.Size();
}

}  // namespace

void GSpoolDigest::Add(const char* bytes, size_t count) {
  // A word at a time: multiplied in, its high half folded down.
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  uint64_t state = state_;
  size_t at = 0;
  for (; count - at >= 8; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + at, 8);
    state = (state ^ word) * kMultiplier;
    state ^= state >> 29;
  }
  if (at != count) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + at, count - at);
    state = (state ^ word ^ (uint64_t{count - at} << 56)) * kMultiplier;
    state ^= state >> 29;
  }
  state_ = state;
  count_ += count;
}

uint64_t GSpoolDigest::Value() const {
  uint64_t value = (state_ ^ count_) * 0xBF58476D1CE4E5B9;
  return value ^ (value >> 31);
}

uint64_t SpoolPageDigest(const GScriptPage& page, std::string* scratch) {
  GSpoolDigest digest;
  char count[4];
  for (int i = 0; i < 4; ++i) count[i] = static_cast<char>(page.operations.size() >> (8 * i));
  digest.Add(count, 4);
  for (const GScriptOperation& op : page.operations) {
    GSpoolWriter writer(scratch, 0);
    EncodeOperation(op, writer);
    digest.Add(scratch->data(), writer.Size());
  }
  return digest.Value();
}

void EncodeSpoolPage(const GScriptPage& page, std::string* out) {
  out->resize(EncodeSpoolPageAt(page, out, out->size()));
}

bool DecodeSpoolPage(const uint8_t* bytes, size_t size, GScriptPage* page) {
  GSpoolReader reader(bytes, size);
  // An operation takes at least its kind and its mask.
  page->operations.resize(reader.Count(5));
  for (GScriptOperation& op : page->operations) {
    if (!DecodeOperation(reader, &op)) return false;
  }
  return reader.Ok() && reader.AtEnd();
}

GPageSpool::~GPageSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

bool GPageSpool::Create() {
  if (file_ == nullptr) file_ = WinOpenAnonymousFile();
  return file_ != nullptr;
}

// In the file a page is its count of operations, then each operation's
// bytes after their length: neither writing a page nor reading it back
// holds its bytes whole besides its operations, only those of one
// operation (which the script's limits bound).
bool GPageSpool::Append(const GScriptPage& page, uint64_t* digest) {
  const auto u32 = [](size_t value, char* at) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (8 * i));
  };
  GSpoolDigest digested;
  char count[4];
  u32(page.operations.size(), count);
  digested.Add(count, 4);
  bool written = file_ != nullptr && page.operations.size() <= UINT32_MAX &&
                 std::fwrite(count, 1, 4, file_) == 4;
  // The buffer keeps its size from operation to operation: what lies past
  // an operation's bytes is not written.
  if (encoded_.size() < 4) encoded_.resize(4);
  for (const GScriptOperation& op : page.operations) {
    GSpoolWriter writer(&encoded_, 4);
    EncodeOperation(op, writer);
    const size_t end = writer.Size();
    digested.Add(encoded_.data() + 4, end - 4);
    if (!written) continue;
    u32(end - 4, encoded_.data());
    written = end - 4 <= UINT32_MAX && std::fwrite(encoded_.data(), 1, end, file_) == end;
  }
  *digest = digested.Value();
  return written;
}

bool GPageSpool::Rewind() {
  return file_ != nullptr && std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0;
}

bool GPageSpool::Next(GScriptPage* page) {
  if (file_ == nullptr) return false;
  const auto u32 = [this](size_t* value) {
    uint8_t bytes[4];
    if (std::fread(bytes, 1, 4, file_) != 4) return false;
    *value =
        size_t{bytes[0]} | size_t{bytes[1]} << 8 | size_t{bytes[2]} << 16 | size_t{bytes[3]} << 24;
    return true;
  };
  size_t count = 0;
  if (!u32(&count) || count > kMaxScriptOperations) return false;
  page->operations.resize(count);
  for (GScriptOperation& op : page->operations) {
    size_t length = 0;
    if (!u32(&length)) return false;
    read_.resize(length);
    if (std::fread(read_.data(), 1, length, file_) != length) return false;
    GSpoolReader reader(read_.data(), read_.size());
    if (!DecodeOperation(reader, &op) || !reader.Ok() || !reader.AtEnd()) return false;
  }
  return true;
}
