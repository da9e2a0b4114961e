#include "zrprint/GScriptPageEvents.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "rw/RWWString.h"
#include "zrprint/GImageCache.h"
#include "zrprint/GScriptLexer.h"
#include "zrprint/GScriptValue.h"

namespace {

constexpr std::string_view kNameTexts[GScriptPageEvents::kNameCount] = {
    "from",       "to",     "pen",         "points",      "brush",   "fill-mode",
    "rect",       "radius", "start-angle", "sweep-angle", "figures", "rectangles",
    "file",       "at",     "size",        "font",        "string",  "color",
    "angle",      "extra",  "underline",   "strike-out",  "bold",    "italic",
    "background", "op",     "comment",     "operations",  "width",   "style",
    "hatch",      "start",  "segments",    "closed",      "lines",   "beziers"};

// The known names by a hash of their length and bytes, in a table of open
// addressing made when the program is built: a name is looked up in a
// probe or two.
constexpr size_t kNameSlots = 128;

constexpr size_t NameHash(std::string_view text) {
  if (text.empty()) return 0;
  return (text.size() * 7 + static_cast<unsigned char>(text[0]) * 3 +
          static_cast<unsigned char>(text[text.size() / 2]) * 11 +
          static_cast<unsigned char>(text.back()) * 5) %
         kNameSlots;
}

constexpr std::array<uint8_t, kNameSlots> kNameSlotTable = [] {
  std::array<uint8_t, kNameSlots> made{};
  for (uint8_t& slot : made) slot = GScriptPageEvents::kOtherName;
  for (size_t name = 0; name < std::size(kNameTexts); ++name) {
    size_t slot = NameHash(kNameTexts[name]);
    while (made[slot] != GScriptPageEvents::kOtherName) slot = (slot + 1) % kNameSlots;
    made[slot] = static_cast<uint8_t>(name);
  }
  return made;
}();

bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The known names in two words each, the bytes after a name zero.
struct GNameWords {
  uint64_t low;
  uint64_t high;
};

constexpr uint64_t WordOf(std::string_view text, size_t from) {
  uint64_t word = 0;
  for (size_t i = 0; i < 8 && from + i < text.size(); ++i)
    word |= uint64_t{static_cast<unsigned char>(text[from + i])} << (8 * i);
  return word;
}

constexpr std::array<GNameWords, GScriptPageEvents::kNameCount> kNameWords = [] {
  std::array<GNameWords, GScriptPageEvents::kNameCount> made{};
  for (size_t name = 0; name < made.size(); ++name)
    made[name] = {WordOf(kNameTexts[name], 0), WordOf(kNameTexts[name], 8)};
  return made;
}();

// The known names by a hash of their first word and length, for
// NameOfBefore16: a multiplication and a shift.
constexpr size_t WordHash(uint64_t low, size_t size) {
  return static_cast<size_t>(((low + size) * 0x9E3779B97F4A7C15ull) >> 57);
}
static_assert(uint64_t{1} << (64 - 57) == kNameSlots);

constexpr std::array<uint8_t, kNameSlots> kWordSlotTable = [] {
  std::array<uint8_t, kNameSlots> made{};
  for (uint8_t& slot : made) slot = GScriptPageEvents::kOtherName;
  for (size_t name = 0; name < std::size(kNameTexts); ++name) {
    size_t slot = WordHash(WordOf(kNameTexts[name], 0), kNameTexts[name].size());
    while (made[slot] != GScriptPageEvents::kOtherName) slot = (slot + 1) % kNameSlots;
    made[slot] = static_cast<uint8_t>(name);
  }
  return made;
}();

// The longest known name fits in the two words.
static_assert(std::ranges::all_of(kNameTexts,
                                  [](std::string_view text) { return text.size() <= 16; }));

}  // namespace

const std::array<GScriptPageEvents::ShortName, 128> GScriptPageEvents::kShortNames = [] {
  static_assert(kNameSlots == 128);
  std::array<ShortName, 128> made{};
  for (size_t name = 0; name < std::size(kNameTexts); ++name) {
    const size_t size = kNameTexts[name].size();
    if (size > 8) continue;
    const uint64_t low = WordOf(kNameTexts[name], 0);
    ShortName& slot = made[ShortNameSlot(low, size)];
    if (slot.size == 0) slot = ShortName{low, size, static_cast<Name>(name)};
  }
  return made;
}();

GScriptPageEvents::Name GScriptPageEvents::NameOfBefore16(std::string_view text) {
  static_assert(std::endian::native == std::endian::little);
  // The bytes of each word that belong to a name of each length.
  static constexpr auto kMasks = [] {
    std::array<GNameWords, 17> made{};
    for (size_t size = 0; size <= 16; ++size) {
      made[size].low = size >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * size)) - 1;
      made[size].high = size <= 8    ? 0
                        : size >= 16 ? ~uint64_t{0}
                                     : (uint64_t{1} << (8 * (size - 8))) - 1;
    }
    return made;
  }();
  const size_t size = text.size();
  if (size == 0 || size > 16) return NameOf(text);
  uint64_t low = 0, high = 0;
  std::memcpy(&low, text.data(), 8);
  std::memcpy(&high, text.data() + 8, 8);
  low &= kMasks[size].low;
  high &= kMasks[size].high;
  for (size_t slot = WordHash(low, size);; slot = (slot + 1) % kNameSlots) {
    const uint8_t name = kWordSlotTable[slot];
    if (name == kOtherName) return kOtherName;
    if (kNameWords[name].low == low && kNameWords[name].high == high &&
        kNameTexts[name].size() == size)
      return static_cast<Name>(name);
  }
}

GScriptPageEvents::Name GScriptPageEvents::NameOf(std::string_view text) {
  for (size_t slot = NameHash(text);; slot = (slot + 1) % kNameSlots) {
    const uint8_t name = kNameSlotTable[slot];
    if (name == kOtherName) return kOtherName;
    if (SameBytes(kNameTexts[name], text)) return static_cast<Name>(name);
  }
}

std::string_view GScriptPageEvents::NameText(Name name) {
  return name < kNameCount ? kNameTexts[name] : std::string_view();
}

void GScriptPageEvents::ReplayRange(GScriptTape& tape, size_t first, size_t last) const {
  tape.Begin();
  const char* text = text_.data();
  for (size_t i = first; i < last; ++i) {
    const Event& event = events_[i];
    switch (event.type) {
      case Type::kNull:
        tape.AddNull();
        break;
      case Type::kBoolean:
        tape.AddBoolean(event.integer != 0);
        break;
      case Type::kInteger:
        tape.AddInteger(event.integer);
        break;
      case Type::kUnsigned:
        tape.AddUnsigned(event.unsignedValue);
        break;
      case Type::kFloat:
        tape.AddFloat(event.number);
        break;
      case Type::kString:
        tape.AddString(std::string_view(text + event.first, event.length));
        break;
      case Type::kKey:
        tape.Key(event.name != kOtherName ? NameText(event.name)
                                          : std::string_view(text + event.first, event.length));
        break;
      case Type::kStartObject:
        tape.StartObject();
        break;
      case Type::kStartArray:
        tape.StartArray();
        break;
      case Type::kEndObject:
      case Type::kEndArray:
        tape.End();
        break;
    }
  }
}

namespace {

using Type = GScriptPageEvents::Type;
using Event = GScriptPageEvents::Event;
using Name = GScriptPageEvents::Name;

// The fields an operation may have besides "op" are the first names, each
// a bit of a mask.
using GField = GScriptPageEvents::Name;
using enum GScriptPageEvents::Name;
constexpr int kFieldCount = GScriptPageEvents::kBackground + 1;

int FieldOf(std::string_view name) {
  const GField field = GScriptPageEvents::NameOf(name);
  return field < kFieldCount ? static_cast<int>(field) : -1;
}

constexpr uint32_t Bit(GField field) { return uint32_t{1} << field; }

// Each kind's row of the operation table, with its fields as a mask.
struct GKindRow {
  const GOperationInfo* info = nullptr;
  std::string_view name;  // the kind's name, its length known
  uint32_t fields = 0;
};

const std::vector<GKindRow>& KindRows() {
  static const std::vector<GKindRow> rows = [] {
    std::vector<GKindRow> made;
    for (const GOperationInfo& info : OperationKinds()) {
      GKindRow row;
      row.info = &info;
      row.name = info.name;
      for (const char* name : info.fields) {
        const int field = FieldOf(name);
        // A field this reader does not know keeps the kind off the direct
        // path: its operations go to the checking reader.
        row.fields |= field < 0 ? ~uint32_t{0} : uint32_t{1} << field;
      }
      made.push_back(row);
    }
    return made;
  }();
  return rows;
}

const GKindRow* KindRowNamed(std::string_view name) {
  for (const GKindRow& row : KindRows()) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// The fields each kind needs.
uint32_t RequiredFields(GOperationKind kind) {
  switch (kind) {
    case GOperationKind::kLine:
      return Bit(kFrom) | Bit(kTo);
    case GOperationKind::kPolyline:
    case GOperationKind::kPolygon:
    case GOperationKind::kBezier:
      return Bit(kPoints);
    case GOperationKind::kRectangle:
    case GOperationKind::kEllipse:
      return Bit(kRect);
    case GOperationKind::kRoundRect:
      return Bit(kRect) | Bit(kRadius);
    case GOperationKind::kArc:
      return Bit(kRect) | Bit(kStartAngle) | Bit(kSweepAngle);
    case GOperationKind::kPath:
    case GOperationKind::kClipPath:
      return Bit(kFigures);
    case GOperationKind::kClipRectangles:
      return Bit(kRectangles);
    case GOperationKind::kResetClip:
      return 0;
    case GOperationKind::kBitmap:
      return Bit(kFile) | Bit(kAt);
    case GOperationKind::kText:
      return Bit(kFont) | Bit(kSize) | Bit(kAt) | Bit(kString);
  }
  return 0;
}

// Whether the kind's reader gives a shape without pen or brush the default
// pen.
bool TakesPenAndBrush(GOperationKind kind) {
  switch (kind) {
    case GOperationKind::kLine:
    case GOperationKind::kPolyline:
    case GOperationKind::kPolygon:
    case GOperationKind::kBezier:
    case GOperationKind::kRectangle:
    case GOperationKind::kRoundRect:
    case GOperationKind::kEllipse:
    case GOperationKind::kArc:
    case GOperationKind::kPath:
      return true;
    case GOperationKind::kClipRectangles:
    case GOperationKind::kClipPath:
    case GOperationKind::kResetClip:
    case GOperationKind::kBitmap:
    case GOperationKind::kText:
      return false;
  }
  return false;
}

// The font names a reading keeps with their files: a handful of faces is
// what a script uses.
constexpr size_t kKeptFontFiles = 16;

// A list read item by item grows its storage by doubling: a page of many
// lists would hold up to twice what they need (100,000 clip-rectangles
// operations of 260 rectangles: 1.6 GB for 0.8 GB of rectangles). A list
// with more room than it needs gives it back.
template <class Item>
void FitStorage(std::vector<Item>* list) {
  if (list->capacity() > list->size() + list->size() / 8) list->shrink_to_fit();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An operation as a default one, keeping the storage of its lists and
// texts. (The readers' agreement test reads pages whose operations
// differ into kept storage, so a field left out here shows there.)
void ResetOperation(GScriptOperation* op) {
  op->kind = GOperationKind::kLine;
  op->name.clear();
  op->points.clear();
  op->rect = GScriptRect{};
  op->radiusX = op->radiusY = 0;
  op->startAngle = op->sweepAngle = 0;
  op->figures.clear();
  op->rectangles.clear();
  op->pen.reset();
  op->brush.reset();
  op->fillMode = GFillMode::kAlternate;
  op->image.reset();
  op->imageFile.clear();
  op->at = GScriptPoint{};
  op->width = op->height = 0;
  op->fontFile.clear();
  op->fontSize = 0;
  op->text.clear();
  op->textColor = 0;
  op->angle = op->extra = 0;
  op->underline = op->strikeOut = op->bold = op->italic = false;
  op->background.reset();
}

// What the kind's reader does once the fields are read (the page's events'
// reader and its text's alike).
bool FinishOperation(const GScriptPageEvents::Context& context, GOperationKind kind,
                     const GScriptPoint& from, const GScriptPoint& to, std::string_view utf8,
                     const GScriptPoint* size, GScriptOperation* op) {
  const size_t count = op->points.size();
  switch (kind) {
    case GOperationKind::kLine:
      op->points.push_back(from);
      op->points.push_back(to);
      break;
    case GOperationKind::kPolyline:
      if (count < 2) return false;
      break;
    case GOperationKind::kPolygon:
      if (count < 3) return false;
      break;
    case GOperationKind::kBezier:
      if (count < 4 || (count - 1) % 3 != 0) return false;
      break;
    case GOperationKind::kRoundRect:
      // Radii larger than half the rectangle round the whole side.
      op->radiusX = std::min(op->radiusX, (op->rect.right - op->rect.left) / 2);
      op->radiusY = std::min(op->radiusY, (op->rect.bottom - op->rect.top) / 2);
      break;
    case GOperationKind::kBitmap: {
      std::string problem;
      op->image = context.images.Get(ScriptFile(context.base, op->imageFile).string(), &problem);
      if (op->image == nullptr) return false;
      // One image pixel per point unless a size is given.
      op->width = size != nullptr ? size->x : op->image->width;
      op->height = size != nullptr ? size->y : op->image->height;
      break;
    }
    case GOperationKind::kText: {
      op->text = RWUtf8ToUtf16(std::string(utf8));
      if (op->text.empty() || op->text.size() > kMaxScriptTextUnits) return false;
      // A name met before names the file checked then (the script's
      // directory is the same for the whole reading).
      const GScriptPageEvents::FontFile* known = nullptr;
      for (const GScriptPageEvents::FontFile& file : context.fontFiles) {
        if (file.name == op->fontFile) {
          known = &file;
          break;
        }
      }
      if (known != nullptr) {
        op->fontFile = known->path;
        break;
      }
      const std::filesystem::path path = ScriptFile(context.base, op->fontFile);
      if (!FontFileProblem(path, context.fonts).empty()) return false;
      std::string file = path.string();
      if (context.fontFiles.size() < kKeptFontFiles)
        context.fontFiles.push_back({op->fontFile, file});
      op->fontFile = std::move(file);
      break;
    }
    case GOperationKind::kRectangle:
    case GOperationKind::kEllipse:
    case GOperationKind::kArc:
    case GOperationKind::kPath:
    case GOperationKind::kClipRectangles:
    case GOperationKind::kClipPath:
    case GOperationKind::kResetClip:
      break;
  }
  // Like a fresh device context: an outline with the default black pen
  // when neither is given.
  if (TakesPenAndBrush(kind) && !op->pen && !op->brush) op->pen = GScriptPen{};
  return true;
}

// A number's value, as the events hold it or the quick reader gives it:
// false for a value that is not a number.
template <class Value>
bool NumberOf(const Value& read, double* number) {
  if (read.type == Type::kInteger) {
    *number = static_cast<double>(read.integer);
  } else if (read.type == Type::kUnsigned) {
    *number = static_cast<double>(read.unsignedValue);
  } else if (read.type == Type::kFloat) {
    *number = read.number;
  } else {
    return false;
  }
  return true;
}

// A whole number not below zero, as NumberOf takes values.
template <class Value>
bool WholeOf(const Value& read, uint64_t* whole) {
  if (read.type == Type::kInteger && read.integer >= 0) {
    *whole = static_cast<uint64_t>(read.integer);
  } else if (read.type == Type::kUnsigned) {
    *whole = read.unsignedValue;
  } else {
    return false;
  }
  return true;
}

// A colour's "#RRGGBB" text.
bool HexColor(std::string_view text, GScriptColor* color) {
  if (text.size() != 7 || text[0] != '#') return false;
  GScriptColor value = 0;
  for (size_t i = 1; i < 7; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return false;
    value = value << 4 | static_cast<GScriptColor>(digit);
  }
  *color = value;
  return true;
}

}  // namespace

// What a page's operations may hold and the checks after each, written once
// for the two page readers: GPageEventReader, which reads the page's events,
// and GPageTextReader, which reads its text. `Reader` reads the values its
// way, each of these answering false for anything it does not take:
//   OpenArray(), Comma(), CloseArray(), OpenObject(): an array's start, what
//     stands between two of its elements, its end, an object's start;
//   OpensArray(&opened): an array's start, taken where one stands next;
//   List(element): an array's elements, its start already read, each read
//     by element();
//   Members(read): an object's members, its start already read, each value
//     read by read(key);
//   OperationKind(): the row of an operation's kind, its object's start
//     read, and OperationMembers(read): the operation's other members;
//   AnyNumber(&number), WholeNumber(&whole), String(&text), Boolean(&value):
//     one value.
template <class Reader>
class GPageReaderRules {
 protected:
  explicit GPageReaderRules(const GScriptPageEvents::Context& context) : context_(context) {}

  // The page's operations, into the storage `page` keeps.
  bool Operations(GScriptPage* page) {
    Reader& reader = Self();
    if (!reader.OpenArray()) return false;
    std::vector<GScriptOperation>& operations = page->operations;
    size_t count = 0;
    const bool read = reader.List([&] {
      if (count == kMaxScriptOperations) return false;
      if (count == operations.size()) operations.emplace_back();
      GScriptOperation& op = operations[count++];
      ResetOperation(&op);
      return Operation(&op);
    });
    if (!read) return false;
    operations.resize(count);
    return true;
  }

  // A number as the checking reader takes it: within the range.
  bool Number(double minimum, double maximum, double* value) {
    double number = 0;
    if (!Self().AnyNumber(&number)) return false;
    // (Within the range is finite too: the range is.)
    if (!(number >= minimum && number <= maximum)) return false;
    *value = number;
    return true;
  }

  bool Coordinate(double* value) {
    return Number(-kMaxScriptCoordinate, kMaxScriptCoordinate, value);
  }

  bool Point(GScriptPoint* point) {
    Reader& reader = Self();
    return reader.OpenArray() && Coordinate(&point->x) && reader.Comma() && Coordinate(&point->y) &&
           reader.CloseArray();
  }

  // One operation, into `op` (its storage reused).
  bool OneOperation(GScriptOperation* op) {
    ResetOperation(op);
    return Operation(op);
  }

  const GScriptPageEvents::Context& context_;

 private:
  Reader& Self() { return static_cast<Reader&>(*this); }

  // What an operation's members give besides its fields.
  struct GOperationRead {
    uint32_t seen = 0;  // the fields read, as bits
    GScriptPoint from;
    GScriptPoint to;
    std::string_view utf8;
    bool sized = false;
    GScriptPoint size;
  };

  bool Operation(GScriptOperation* op) {
    const GKindRow* row = Self().OperationKind();
    if (row == nullptr || row->fields == ~uint32_t{0}) return false;
    const GOperationKind kind = row->info->kind;
    op->kind = kind;
    op->name.assign(row->name);
    GOperationRead read;
    if (!Self().OperationMembers([&](Name key) { return Field(*row, key, &read, op); }))
      return false;
    const uint32_t required = RequiredFields(kind);
    if ((read.seen & required) != required) return false;
    return FinishOperation(context_, kind, read.from, read.to, read.utf8,
                           read.sized ? &read.size : nullptr, op);
  }

  // One member of an operation of the row's kind, "op" not among them.
  bool Field(const GKindRow& row, Name key, GOperationRead* read, GScriptOperation* op) {
    Reader& reader = Self();
    if (key >= kFieldCount) return false;
    const uint32_t bit = uint32_t{1} << key;
    if ((row.fields & bit) == 0 || (read->seen & bit) != 0) return false;
    read->seen |= bit;
    bool good = false;
    switch (key) {
      case kFrom:
        good = Point(&read->from);
        break;
      case kTo:
        good = Point(&read->to);
        break;
      case kPen:
        good = Pen(op);
        break;
      case kPoints:
        good = Points(&op->points);
        break;
      case kBrush:
        good = Brush(op);
        break;
      case kFillMode: {
        std::string_view name;
        good = reader.String(&name) && (name == "alternate" || name == "winding");
        op->fillMode = name == "winding" ? GFillMode::kWinding : GFillMode::kAlternate;
        break;
      }
      case kRect:
        good = Rect(&op->rect);
        break;
      case kRadius: {
        bool pair = false;
        if (!reader.OpensArray(&pair)) return false;
        if (pair) {
          good = Number(0, kMaxScriptCoordinate, &op->radiusX) && reader.Comma() &&
                 Number(0, kMaxScriptCoordinate, &op->radiusY) && reader.CloseArray();
        } else {
          good = Number(0, kMaxScriptCoordinate, &op->radiusX);
          op->radiusY = op->radiusX;
        }
        break;
      }
      case kStartAngle:
        good = Number(-360, 360, &op->startAngle);
        break;
      case kSweepAngle:
        good = Number(-360, 360, &op->sweepAngle) && op->sweepAngle != 0;
        break;
      case kFigures:
        good = Figures(&op->figures);
        break;
      case kRectangles:
        good = Rectangles(&op->rectangles);
        break;
      case kFile: {
        std::string_view name;
        good = reader.String(&name);
        op->imageFile.assign(name);
        break;
      }
      case kAt:
        good = Point(&op->at);
        break;
      case kSize:
        if (row.info->kind == GOperationKind::kText) {
          good = Number(0.5, kMaxScriptFontSize, &op->fontSize);
        } else {
          read->sized = true;
          good = reader.OpenArray() && Number(0.01, kMaxScriptCoordinate, &read->size.x) &&
                 reader.Comma() && Number(0.01, kMaxScriptCoordinate, &read->size.y) &&
                 reader.CloseArray();
        }
        break;
      case kFont: {
        std::string_view name;
        good = reader.String(&name);
        op->fontFile.assign(name);
        break;
      }
      case kString:
        good = reader.String(&read->utf8);
        break;
      case kColor:
        good = Color(&op->textColor);
        break;
      case kAngle:
        good = Number(-360, 360, &op->angle);
        break;
      case kExtra:
        good = Number(-kMaxScriptFontSize, kMaxScriptFontSize, &op->extra);
        break;
      case kUnderline:
        good = reader.Boolean(&op->underline);
        break;
      case kStrikeOut:
        good = reader.Boolean(&op->strikeOut);
        break;
      case kBold:
        good = reader.Boolean(&op->bold);
        break;
      case kItalic:
        good = reader.Boolean(&op->italic);
        break;
      case kBackground: {
        GScriptColor color = 0;
        good = Color(&color);
        op->background = color;
        break;
      }
      default:
        break;
    }
    return good;
  }

  bool Points(std::vector<GScriptPoint>* points) {
    Reader& reader = Self();
    if (!reader.OpenArray()) return false;
    points->clear();
    const bool read = reader.List(
        [&] { return points->size() != kMaxScriptPoints && Point(&points->emplace_back()); });
    FitStorage(points);
    return read;
  }

  bool Rect(GScriptRect* rect) {
    Reader& reader = Self();
    return reader.OpenArray() && Coordinate(&rect->left) && reader.Comma() &&
           Coordinate(&rect->top) && reader.Comma() && Coordinate(&rect->right) && reader.Comma() &&
           Coordinate(&rect->bottom) && reader.CloseArray() && rect->right > rect->left &&
           rect->bottom > rect->top;
  }

  bool Rectangles(std::vector<GScriptRect>* rectangles) {
    Reader& reader = Self();
    if (!reader.OpenArray()) return false;
    rectangles->clear();
    const bool read = reader.List([&] {
      return rectangles->size() != kMaxScriptPoints && Rect(&rectangles->emplace_back());
    }) && !rectangles->empty();
    FitStorage(rectangles);
    return read;
  }

  // "#RRGGBB" or [red, green, blue] of whole numbers from 0 to 255.
  bool Color(GScriptColor* color) {
    Reader& reader = Self();
    bool components = false;
    if (!reader.OpensArray(&components)) return false;
    if (!components) {
      std::string_view text;
      return reader.String(&text) && HexColor(text, color);
    }
    GScriptColor value = 0;
    for (int i = 0; i < 3; ++i) {
      uint64_t level = 0;
      if ((i != 0 && !reader.Comma()) || !reader.WholeNumber(&level) || level > 255) return false;
      value = value << 8 | static_cast<GScriptColor>(level);
    }
    if (!reader.CloseArray()) return false;
    *color = value;
    return true;
  }

  bool Pen(GScriptOperation* op) {
    Reader& reader = Self();
    if (!reader.OpenObject()) return false;
    GScriptPen pen;
    bool width = false, color = false, style = false;
    const bool read = reader.Members([&](Name key) {
      if (key == GScriptPageEvents::kWidth && !width) {
        width = true;
        return Number(0, 1000, &pen.width);
      }
      if (key == GScriptPageEvents::kColor && !color) {
        color = true;
        return Color(&pen.color);
      }
      if (key == GScriptPageEvents::kStyle && !style) {
        style = true;
        std::string_view name;
        if (!reader.String(&name)) return false;
        if (name == "solid") {
          pen.style = GPenStyle::kSolid;
        } else if (name == "dash") {
          pen.style = GPenStyle::kDash;
        } else if (name == "dot") {
          pen.style = GPenStyle::kDot;
        } else if (name == "dash-dot") {
          pen.style = GPenStyle::kDashDot;
        } else {
          return false;
        }
        return true;
      }
      return false;
    });
    if (!read) return false;
    op->pen = pen;
    return true;
  }

  bool Brush(GScriptOperation* op) {
    Reader& reader = Self();
    if (!reader.OpenObject()) return false;
    GScriptBrush brush;
    bool color = false, hatch = false;
    const bool read = reader.Members([&](Name key) {
      if (key == GScriptPageEvents::kColor && !color) {
        color = true;
        return Color(&brush.color);
      }
      if (key == GScriptPageEvents::kHatch && !hatch) {
        hatch = true;
        std::string_view name;
        return reader.String(&name) && HatchStyleNamed(name, &brush.hatch);
      }
      return false;
    });
    if (!read || !color) return false;
    op->brush = brush;
    return true;
  }

  bool Figures(std::vector<GScriptFigure>* figures) {
    Reader& reader = Self();
    if (!reader.OpenArray()) return false;
    figures->clear();
    size_t pointCount = 0;
    const bool listed = reader.List([&] {
      if (!reader.OpenObject()) return false;
      GScriptFigure& figure = figures->emplace_back();
      bool start = false, segments = false, closed = false;
      const bool read = reader.Members([&](Name key) {
        if (key == GScriptPageEvents::kStart && !start) {
          start = true;
          return Point(&figure.start);
        }
        if (key == GScriptPageEvents::kSegments && !segments) {
          segments = true;
          return Segments(&figure.segments, &pointCount);
        }
        if (key == GScriptPageEvents::kClosed && !closed) {
          closed = true;
          return reader.Boolean(&figure.closed);
        }
        return false;
      });
      return read && start && segments;
    }) && !figures->empty();
    FitStorage(figures);
    return listed;
  }

  bool Segments(std::vector<GScriptSegment>* segments, size_t* pointCount) {
    Reader& reader = Self();
    if (!reader.OpenArray()) return false;
    const bool read = reader.List([&] {
      if (!reader.OpenObject()) return false;
      GScriptSegment& segment = segments->emplace_back();
      bool points = false;
      const bool read = reader.Members([&](Name key) {
        if ((key == GScriptPageEvents::kLines || key == GScriptPageEvents::kBeziers) && !points) {
          points = true;
          segment.bezier = key == GScriptPageEvents::kBeziers;
          return Points(&segment.points);
        }
        return false;
      });
      if (!read) return false;
      const size_t count = segment.points.size();
      if (!points || count == 0 || (segment.bezier && count % 3 != 0)) return false;
      *pointCount += count;
      return *pointCount <= kMaxScriptPoints;
    }) && !segments->empty();
    if (read) JoinSegments(segments);
    return read;
  }
};

// Reads the events of one page in order, each function taking one value and
// answering false for anything the checking reader would refuse or read
// otherwise.
class GPageEventReader : private GPageReaderRules<GPageEventReader> {
 public:
  GPageEventReader(const GScriptPageEvents& events, const GScriptPageEvents::Context& context)
      : GPageEventReader(events, context, 0, events.count_) {}
  // Events [first, last) alone.
  GPageEventReader(const GScriptPageEvents& events, const GScriptPageEvents::Context& context,
                   size_t first, size_t last)
      : GPageReaderRules(context),
        next_(events.events_.data() + first),
        end_(events.events_.data() + last),
        text_(events.text_.data()) {}

  // One operation, the whole of the events.
  bool WholeOperation(GScriptOperation* op) { return OneOperation(op) && next_ == end_; }

  bool Page(GScriptPage* page) {
    if (!Expect(Type::kStartObject)) return false;
    bool sawOperations = false;
    const bool read = Members([&](Name key) {
      if (key != GScriptPageEvents::kOperations || sawOperations) return false;
      sawOperations = true;
      return Operations(page);
    });
    return read && sawOperations && next_ == end_;
  }

 private:
  friend class GPageReaderRules<GPageEventReader>;

  const Event* Take() { return next_ == end_ ? nullptr : next_++; }
  const Event* Peek() const { return next_ == end_ ? nullptr : next_; }
  bool Expect(Type type) {
    const Event* event = Take();
    return event != nullptr && event->type == type;
  }
  std::string_view Text(const Event& event) const {
    return std::string_view(text_ + event.first, event.length);
  }

  bool OpenArray() { return Expect(Type::kStartArray); }
  static bool Comma() { return true; }
  bool CloseArray() { return Expect(Type::kEndArray); }
  bool OpenObject() { return Expect(Type::kStartObject); }
  bool OpensArray(bool* opened) {
    *opened = Peek() != nullptr && Peek()->type == Type::kStartArray;
    if (*opened) ++next_;
    return true;
  }

  // Past one value, whatever it holds.
  bool Skip() {
    size_t depth = 0;
    do {
      const Event* event = Take();
      if (event == nullptr) return false;
      if (event->type == Type::kStartObject || event->type == Type::kStartArray) {
        ++depth;
      } else if (event->type == Type::kEndObject || event->type == Type::kEndArray) {
        if (depth == 0) return false;
        --depth;
      }
    } while (depth != 0);
    return true;
  }

  // An array's elements, its start already taken: `element()` reads each.
  template <typename Element>
  bool List(Element&& element) {
    for (;;) {
      const Event* event = Peek();
      if (event == nullptr) return false;
      if (event->type == Type::kEndArray) {
        ++next_;
        return true;
      }
      if (!element()) return false;
    }
  }

  // An object's members, its start already taken: `read(key)` reads the
  // value of each but "comment", whose value is skipped. False when `read`
  // refuses a member or the events end inside the object.
  template <typename Read>
  bool Members(Read&& read) {
    for (;;) {
      const Event* event = Take();
      if (event == nullptr) return false;
      if (event->type == Type::kEndObject) return true;
      const Name key = event->name;
      if (!(key == GScriptPageEvents::kComment ? Skip() : read(key))) return false;
    }
  }

  // The row of the operation's "op" field, looked for among the object's
  // fields from `first` on; null when it is missing, given twice or names
  // no kind.
  const GKindRow* KindOf(const Event* first) const {
    int depth = 0;
    const GKindRow* found = nullptr;
    for (const Event* event = first; event != end_; ++event) {
      switch (event->type) {
        case Type::kStartObject:
        case Type::kStartArray:
          ++depth;
          continue;
        case Type::kEndObject:
        case Type::kEndArray:
          if (--depth < 0) return found;
          continue;
        case Type::kKey:
          if (depth != 0 || event->name != GScriptPageEvents::kOp) continue;
          // A second "op" is for the checking reader.
          if (found != nullptr || event + 1 == end_ || event[1].type != Type::kString)
            return nullptr;
          found = KindRowNamed(Text(event[1]));
          if (found == nullptr) return nullptr;
          continue;
        case Type::kNull:
        case Type::kBoolean:
        case Type::kInteger:
        case Type::kUnsigned:
        case Type::kFloat:
        case Type::kString:
          continue;
      }
    }
    return found;
  }

  // The operation's kind, its object's start taken.
  const GKindRow* OperationKind() {
    if (!Expect(Type::kStartObject)) return nullptr;
    // "op" comes first as a rule: the others are not looked through for it
    // then (a second one is refused in OperationMembers).
    const bool opFirst = end_ - next_ >= 2 && next_[0].type == Type::kKey &&
                         next_[0].name == GScriptPageEvents::kOp && next_[1].type == Type::kString;
    return opFirst ? KindRowNamed(Text(next_[1])) : KindOf(next_);
  }

  // The operation's members: its "op" skipped once, the others read by
  // `read(key)`.
  template <typename Read>
  bool OperationMembers(Read&& read) {
    bool sawOp = false;
    return Members([&](Name key) {
      if (key == GScriptPageEvents::kOp) return !std::exchange(sawOp, true) && Skip();
      return read(key);
    });
  }

  bool AnyNumber(double* number) {
    const Event* event = Take();
    return event != nullptr && NumberOf(*event, number);
  }

  bool WholeNumber(uint64_t* whole) {
    const Event* event = Take();
    return event != nullptr && WholeOf(*event, whole);
  }

  bool String(std::string_view* text) {
    const Event* event = Take();
    if (event == nullptr || event->type != Type::kString) return false;
    *text = Text(*event);
    return true;
  }

  bool Boolean(bool* value) {
    const Event* event = Take();
    if (event == nullptr || event->type != Type::kBoolean) return false;
    *value = event->integer != 0;
    return true;
  }

  const Event* next_;
  const Event* end_;
  const char* text_;
};

namespace {

// A number as the quick reader gives it to the events.
struct GTextNumber {
  Type type = Type::kNull;
  int64_t integer = 0;
  uint64_t unsignedValue = 0;
  double number = 0;

  void AddInteger(int64_t value) {
    type = Type::kInteger;
    integer = value;
  }
  void AddUnsigned(uint64_t value) {
    type = Type::kUnsigned;
    unsignedValue = value;
  }
  void AddFloat(double value) {
    type = Type::kFloat;
    number = value;
  }
};

}  // namespace

// Reads one page from its text as GPageEventReader reads its events, the
// text's tokens read as the quick reader reads them (GScriptLexer.h), each
// function answering false for anything either would not take.
class GPageTextReader : private GPageReaderRules<GPageTextReader> {
 public:
  GPageTextReader(const char* at, const char* end, const GScriptPageEvents::Context& context)
      : GPageReaderRules(context), at_(at), end_(end) {}

  // The page, its object's start already read.
  GPageTextRead Page(const char** at, GScriptPage* page) {
    Name key = kOtherName;
    if (Key(&key) && key == GScriptPageEvents::kOperations && Operations(page) && Char('}')) {
      *at = at_;
      return GPageTextRead::kRead;
    }
    return blockEnd_ ? GPageTextRead::kBlockEnd : GPageTextRead::kNotTaken;
  }

 private:
  friend class GPageReaderRules<GPageTextReader>;

  static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

  // Past spaces: false at the end of the text.
  [[gnu::always_inline]] bool Space() {
    while (at_ != end_ && static_cast<unsigned char>(*at_) <= ' ') {
      if (!IsSpace(*at_)) return false;
      ++at_;
    }
    if (at_ != end_) return true;
    blockEnd_ = true;
    return false;
  }
  [[gnu::always_inline]] bool Char(char c) {
    if (!Space() || *at_ != c) return false;
    ++at_;
    return true;
  }
  // The container's end (taken) or a comma (taken, `*more` set).
  [[gnu::always_inline]] bool EndOrComma(char close, bool* more) {
    if (!Space()) return false;
    if (*at_ == ',') {
      ++at_;
      *more = true;
      return true;
    }
    if (*at_ != close) return false;
    ++at_;
    *more = false;
    return true;
  }

  bool OpenArray() { return Char('['); }
  bool Comma() { return Char(','); }
  bool CloseArray() { return Char(']'); }
  bool OpenObject() { return Char('{'); }
  bool OpensArray(bool* opened) {
    if (!Space()) return false;
    *opened = *at_ == '[';
    if (*opened) ++at_;
    return true;
  }

  // A string of ASCII without escapes or control characters.
  bool String(std::string_view* text) {
    if (!Space() || *at_ != '"') return false;
    const char* const start = at_ + 1;
    const char* const close = GScriptNumbers::PlainStringEnd(start, end_);
    if (close == nullptr) return false;
    if (close == end_) {
      blockEnd_ = true;
      return false;
    }
    if (static_cast<size_t>(close - start) > kMaxScriptTokenBytes) return false;
    *text = std::string_view(start, static_cast<size_t>(close - start));
    at_ = close + 1;
    return true;
  }

  // A member's name, known or kOtherName, and its colon.
  bool Key(Name* key) {
    std::string_view text;
    if (!String(&text)) return false;
    // (The text goes on after the name: its quote, at least.)
    *key = end_ - text.data() >= 16 ? GScriptPageEvents::ShortNameOfBefore16(text)
                                    : GScriptPageEvents::NameOf(text);
    return Char(':');
  }

  // A number as the quick reader takes it (GScriptNumbers::PlainNumber,
  // with the same values): -?(0|[1-9][0-9]*)(.[0-9]+)? ending inside the
  // text, a whole number of at most 18 digits as an integer, a decimal of
  // at most 15 digits as its digits divided by the power of ten. False for
  // any other form (an exponent, longer numbers), which the events' reading
  // sees to.
  [[gnu::always_inline]] bool RawNumber(GTextNumber* number) {
    if (!Space()) return false;
    const char* at = at_;
    const bool negative = *at == '-';
    if (negative) ++at;
    const char* const first = at;
    uint64_t value = 0;
    while (at != end_ && static_cast<unsigned char>(*at - '0') <= 9) {
      value = value * 10 + static_cast<uint64_t>(*at - '0');
      ++at;
    }
    const auto whole = static_cast<size_t>(at - first);
    if (whole == 0 || whole > 18 || (whole > 1 && *first == '0')) return NotANumber(at);
    size_t count = whole;
    const bool point = at != end_ && *at == '.';
    if (point) {
      const char* const fraction = ++at;
      while (at != end_ && static_cast<unsigned char>(*at - '0') <= 9) {
        value = value * 10 + static_cast<uint64_t>(*at - '0');
        ++at;
      }
      count += static_cast<size_t>(at - fraction);
      if (at == fraction || count > 15) return NotANumber(at);
    }
    if (at == end_) return NotANumber(at);
    const char next = *at;
    if (next == '.' || next == 'e' || next == 'E' || next == '-' || next == '+') return false;
    if (point) {
      const double decimal = static_cast<double>(value) / GScriptNumbers::kPowers[count - whole];
      number->AddFloat(negative ? -decimal : decimal);
    } else if (negative) {
      number->AddInteger(-static_cast<int64_t>(value));
    } else {
      number->AddUnsigned(value);
    }
    at_ = at;
    return true;
  }
  // False, noting where the text ends.
  bool NotANumber(const char* at) {
    if (at == end_) blockEnd_ = true;
    return false;
  }

  [[gnu::always_inline]] bool AnyNumber(double* number) {
    GTextNumber read;
    return RawNumber(&read) && NumberOf(read, number);
  }

  bool WholeNumber(uint64_t* whole) {
    GTextNumber read;
    return RawNumber(&read) && WholeOf(read, whole);
  }

  bool Boolean(bool* value) {
    if (!Space()) return false;
    if (end_ - at_ < 5) {
      blockEnd_ = true;
      return false;
    }
    if (std::memcmp(at_, "true", 4) == 0) {
      at_ += 4;
      *value = true;
      return true;
    }
    if (std::memcmp(at_, "false", 5) == 0) {
      at_ += 5;
      *value = false;
      return true;
    }
    return false;
  }

  // An array's elements, its start already read: `element()` reads each.
  template <typename Element>
  bool List(Element&& element) {
    if (!Space()) return false;
    if (*at_ == ']') {
      ++at_;
      return true;
    }
    for (bool more = true; more;) {
      if (!element() || !EndOrComma(']', &more)) return false;
    }
    return true;
  }

  // An object's members, its start already read: `read(key)` reads the
  // value of each.
  template <typename Read>
  bool Members(Read&& read) {
    if (!Space()) return false;
    if (*at_ == '}') {
      ++at_;
      return true;
    }
    for (bool more = true; more;) {
      Name key = kOtherName;
      if (!Key(&key) || !read(key) || !EndOrComma('}', &more)) return false;
    }
    return true;
  }

  // The operation's kind: "op" first, naming one.
  const GKindRow* OperationKind() {
    Name key = kOtherName;
    std::string_view kindName;
    if (!Char('{') || !Key(&key) || key != GScriptPageEvents::kOp || !String(&kindName))
      return nullptr;
    return KindRowNamed(kindName);
  }

  // The operation's members after its "op", each read by `read(key)`.
  template <typename Read>
  bool OperationMembers(Read&& read) {
    for (bool more = true;;) {
      if (!EndOrComma('}', &more)) return false;
      if (!more) return true;
      Name key = kOtherName;
      if (!Key(&key) || !read(key)) return false;
    }
  }

  const char* at_;
  const char* const end_;
  bool blockEnd_ = false;  // a token reached the text's end
};

GPageTextRead GScriptPageEvents::ReadPageText(const Context& context, const char** at,
                                              const char* end, GScriptPage* page) {
  GPageTextReader reader(*at, end, context);
  return reader.Page(at, page);
}

bool GScriptPageEvents::ReadPage(const Context& context, GScriptPage* page) const {
  GPageEventReader reader(*this, context);
  return reader.Page(page);
}

bool GScriptPageEvents::ReadOperation(const Context& context, size_t first, size_t last,
                                      GScriptOperation* op) const {
  GPageEventReader reader(*this, context, first, last);
  return reader.WholeOperation(op);
}

bool GScriptPageEvents::PlainPage() const {
  static constexpr Type kPlain[] = {Type::kStartObject, Type::kKey, Type::kStartArray,
                                    Type::kEndArray, Type::kEndObject};
  if (count_ != std::size(kPlain)) return false;
  for (size_t i = 0; i < count_; ++i) {
    if (events_[i].type != kPlain[i]) return false;
  }
  return events_[1].name == kOperations;
}

void GPageEventWatch::Start() {
  frames_.clear();
  key_ = GScriptPageEvents::kOtherName;
  skipping_ = 0;
  sawOperations_ = false;
  operations_ = 0;
  inOperation_ = false;
  kind_.clear();
  figurePoints_ = 0;
  scanned_ = 0;
  textScanned_ = 0;
}

std::string GPageEventWatch::OperationPlace() const {
  std::string place = ", operation " + std::to_string(operations_);
  if (KindRowNamed(kind_) != nullptr) place += " (\"" + kind_ + "\")";
  return place;
}

bool GPageEventWatch::Take(GScriptPageEvents& events, Listener& listener, std::string* broken) {
  using Name = GScriptPageEvents::Name;
  Event* const all = events.events_.data();
  std::string& text = events.text_;
  const size_t count = events.count_;
  // Events are moved down over those left out, and their text with them.
  size_t write = scanned_;
  size_t textWrite = textScanned_;
  const auto keep = [&](Event event) {
    if (event.type == Type::kString ||
        (event.type == Type::kKey && event.name == GScriptPageEvents::kOtherName)) {
      if (event.first != textWrite)
        std::memmove(&text[textWrite], &text[event.first], event.length);
      event.first = static_cast<uint32_t>(textWrite);
      textWrite += event.length;
    }
    all[write++] = event;
  };
  const auto keepNull = [&] {
    Event null{};
    null.type = Type::kNull;
    null.name = GScriptPageEvents::kOtherName;
    null.integer = 0;
    all[write++] = null;
  };
  bool good = true;
  for (size_t read = scanned_; read < count && good; ++read) {
    const Event event = all[read];
    // Most events are the numbers of points: in an array no limit but the
    // general one is counted in, they are kept as they are (the general
    // way below counts one past the limit again and says so).
    if (static_cast<uint8_t>(static_cast<uint8_t>(event.type) -
                             static_cast<uint8_t>(Type::kInteger)) <= 2 &&
        skipping_ == 0 && !frames_.empty()) {
      Frame& top = frames_.back();
      if (top.array && top.role == Role::kOther) {
        if (++top.count <= kMaxScriptPoints) {
          all[write++] = event;
          continue;
        }
        --top.count;
      }
    }
    const bool start = event.type == Type::kStartObject || event.type == Type::kStartArray;
    const bool end = event.type == Type::kEndObject || event.type == Type::kEndArray;
    if (skipping_ != 0) {
      if (start) ++skipping_;
      if (end && --skipping_ == 0) keepNull();
      continue;
    }
    if (frames_.empty()) {
      keep(event);
      if (start)
        frames_.push_back({event.type == Type::kStartObject ? Role::kPage : Role::kOther,
                           event.type == Type::kStartArray, 0});
      continue;
    }
    Frame& parent = frames_.back();
    if (event.type == Type::kKey) {
      key_ = event.name;
      keep(event);
      continue;
    }
    bool operationDone = false;
    if (end) {
      frames_.pop_back();
      keep(event);
      operationDone = inOperation_ && frames_.size() == operationDepth_;
    } else {
      const Name key = parent.array ? GScriptPageEvents::kOtherName : key_;
      if (key == GScriptPageEvents::kComment) {
        // No reader looks at a comment's value.
        if (start) {
          skipping_ = 1;
        } else {
          keepNull();
        }
        continue;
      }
      if (parent.array && ++parent.count > (parent.role == Role::kOperations ? kMaxScriptOperations
                                                                             : kMaxScriptPoints)) {
        const std::string most = std::to_string(kMaxScriptPoints);
        switch (parent.role) {
          case Role::kOperations:
            *broken = ": 'operations' holds more than " + std::to_string(kMaxScriptOperations) +
                      " operations";
            break;
          case Role::kPoints:
            *broken = OperationPlace() + ": 'points' holds more than " + most + " points";
            break;
          case Role::kRectangles:
            *broken = OperationPlace() + ": 'rectangles' holds too many rectangles";
            break;
          default:
            *broken = (inOperation_ ? OperationPlace() : std::string()) +
                      ": an array holds more than " + most + " values";
            break;
        }
        good = false;
        break;
      }
      const bool array = event.type == Type::kStartArray;
      Role role = Role::kOther;
      switch (parent.role) {
        case Role::kPage:
          if (key == GScriptPageEvents::kOperations) {
            // The last "operations" counts.
            if (std::exchange(sawOperations_, true)) {
              operations_ = 0;
              listener.OperationsAgain();
            }
            if (array) role = Role::kOperations;
          }
          break;
        case Role::kOperations:
          inOperation_ = true;
          operationFirst_ = write;
          operationText_ = textWrite;
          operationDepth_ = frames_.size();
          kind_.clear();
          figurePoints_ = 0;
          ++operations_;
          if (event.type == Type::kStartObject) role = Role::kOperation;
          break;
        case Role::kOperation:
          if (key == GScriptPageEvents::kOp && event.type == Type::kString) {
            kind_.assign(text, event.first, std::min<size_t>(event.length, 32));
          } else if (array && key == GScriptPageEvents::kPoints) {
            role = Role::kPoints;
          } else if (array && key == GScriptPageEvents::kRectangles) {
            role = Role::kRectangles;
          } else if (array && key == GScriptPageEvents::kFigures) {
            role = Role::kFigures;
          }
          break;
        case Role::kFigures:
          if (event.type == Type::kStartObject) role = Role::kFigure;
          break;
        case Role::kFigure:
          if (array && key == GScriptPageEvents::kSegments) role = Role::kSegments;
          break;
        case Role::kSegments:
          if (event.type == Type::kStartObject) role = Role::kSegment;
          break;
        case Role::kSegment:
          if (array && (key == GScriptPageEvents::kLines || key == GScriptPageEvents::kBeziers))
            role = Role::kSegmentPoints;
          break;
        case Role::kSegmentPoints:
          if (++figurePoints_ > kMaxScriptPoints) {
            *broken = OperationPlace() + ": 'figures' holds more than " +
                      std::to_string(kMaxScriptPoints) + " points";
            good = false;
          }
          break;
        case Role::kOther:
        case Role::kPoints:
        case Role::kRectangles:
          break;
      }
      if (!good) break;
      keep(event);
      if (start) {
        frames_.push_back({role, array, 0});
      } else {
        operationDone = inOperation_ && frames_.size() == operationDepth_;
      }
    }
    // What an operation, or the page besides its operations, may hold.
    const size_t values = inOperation_ ? write - operationFirst_ : write;
    const size_t bytes = inOperation_ ? textWrite - operationText_ : textWrite;
    if (values > kMaxScriptValues || bytes > kMaxScriptValueText) {
      *broken =
          (inOperation_ ? OperationPlace() : std::string()) + ": holds more than " +
          (values > kMaxScriptValues ? std::to_string(kMaxScriptValues) + " values"
                                     : std::to_string(kMaxScriptValueText) + " bytes of text");
      good = false;
      break;
    }
    if (operationDone) {
      inOperation_ = false;
      listener.OperationDone(events, operations_ - 1, operationFirst_, write);
      write = operationFirst_;
      textWrite = operationText_;
    }
  }
  events.count_ = write;
  text.resize(textWrite);
  scanned_ = write;
  textScanned_ = textWrite;
  return good;
}
