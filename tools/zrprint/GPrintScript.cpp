#include "zrprint/GPrintScript.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <istream>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <streambuf>
#include <string_view>

#include "ddi/DdiFont.h"
#include "ddi/DdiTrueType.h"
#include "rw/RWWString.h"
#include "zrprint/GImageCache.h"
#include "zrprint/GInputFile.h"
#include "zrprint/GMessageText.h"
#include "zrprint/GPageSpool.h"
#include "zrprint/GScriptLexer.h"
#include "zrprint/GScriptPageEvents.h"
#include "zrprint/GScriptParser.h"
#include "zrprint/GScriptValue.h"

namespace {

using Json = GScriptValue;

constexpr double kMaxCoordinate = kMaxScriptCoordinate;
constexpr size_t kMaxPages = kMaxScriptPages;
constexpr size_t kMaxOperations = kMaxScriptOperations;
constexpr size_t kMaxPoints = kMaxScriptPoints;
constexpr double kMaxFontSize = kMaxScriptFontSize;
constexpr size_t kMaxTextUnits = kMaxScriptTextUnits;
// The room for points a list read keeps beyond its points.
constexpr size_t kSparePoints = 4096;

// A problem found while reading; caught in ParseScript and turned into its
// message.
struct GScriptFault {
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw GScriptFault{message}; }

// What an exception that ended the reading says in a message: running out of
// memory by that name, anything else by its own text.
constexpr std::string_view kOutOfMemoryReading = "out of memory while reading it";

std::string ExceptionText(const std::exception& problem) {
  if (dynamic_cast<const std::bad_alloc*>(&problem) != nullptr)
    return std::string(kOutOfMemoryReading);
  return Escaped(problem.what());
}

std::string TypeName(const Json& value) {
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  if (value.is_boolean()) return "true or false";
  return "null";
}

class GFieldReader;

// Where a value is, as messages name it: a text, or a field of an object
// being read (its reader's place and the field's name, joined only when a
// message needs them: a page reads thousands of fields that are fine).
class GWhat {
 public:
  GWhat(const std::string& text) : text_(&text) {}
  GWhat(const GFieldReader& reader, std::string_view field) : reader_(&reader), field_(field) {}

  operator std::string() const;

 private:
  const std::string* text_ = nullptr;
  const GFieldReader* reader_ = nullptr;
  std::string_view field_;
};

std::string operator+(const GWhat& what, const char* text) { return std::string(what) + text; }

// The place of an object inside another, made into text only when a message
// asks for it: the outer place, then `first`, the number (when not 0) and
// `rest`.
struct GInnerPlace {
  const std::string* outerText = nullptr;  // the outer place as text, or
  const GFieldReader* outer = nullptr;     // the reader of the outer object
  const char* first = "";
  size_t number = 0;
  std::string_view rest[3];
};

// Reads the fields of one object, knowing where it is, and at the end refuses
// the fields nobody asked for.
class GFieldReader {
 public:
  GFieldReader(const Json& object, std::string place)
      : object_(object), place_(std::move(place)), placeMade_(true) {
    if (!object.is_object()) Fail(place_ + ": expected an object, found " + TypeName(object));
  }
  GFieldReader(const Json& object, const GInnerPlace& place) : object_(object), inner_(place) {
    if (!object.is_object()) Fail(Place() + ": expected an object, found " + TypeName(object));
  }

  const std::string& Place() const {
    if (!placeMade_) {
      place_ = inner_.outer != nullptr ? inner_.outer->Place() : *inner_.outerText;
      place_ += inner_.first;
      if (inner_.number != 0) place_ += std::to_string(inner_.number);
      for (const std::string_view part : inner_.rest) place_ += part;
      placeMade_ = true;
    }
    return place_;
  }
  // Names are taken as views so that a literal's length is known where it
  // is written.
  bool Has(std::string_view name) const { return object_.contains(name); }

  const Json& Required(std::string_view name) {
    Use(name);
    const Json* found = object_.Find(name);
    if (found == nullptr) Fail(Place() + ": '" + std::string(name) + "' is missing");
    return *found;
  }
  const Json* Optional(std::string_view name) {
    Use(name);
    return object_.Find(name);
  }

  GWhat Field(std::string_view name) const { return GWhat(*this, name); }

  // Whether the names asked for are "op" and `fields`, no more, no fewer.
  bool AskedFor(const std::vector<const char*>& fields) const {
    const auto asked = [this](std::string_view name) {
      return std::find(used_, used_ + usedCount_, name) != used_ + usedCount_;
    };
    return usedCount_ == fields.size() + 1 && asked("op") &&
           std::all_of(fields.begin(), fields.end(), asked);
  }

  // Refuses fields that were not read ("comment" is always allowed).
  void CheckNoOthers() const {
    for (size_t i = 0; i < object_.size(); ++i) {
      const std::string_view key = object_[i].Key();
      if (key == "comment" || std::find(used_, used_ + usedCount_, key) != used_ + usedCount_)
        continue;
      Fail(Place() + ": unknown field '" + Escaped(std::string(key)) + "'");
    }
  }

 private:
  const Json& object_;
  mutable std::string place_;
  mutable bool placeMade_ = false;
  GInnerPlace inner_;
  // The names asked for, given as literals: an object has a handful of
  // fields, and a name asked for again takes no room.
  void Use(std::string_view name) {
    if (std::find(used_, used_ + usedCount_, name) != used_ + usedCount_) return;
    if (usedCount_ == kMaxUsed) Fail(Place() + ": too many fields asked for");
    used_[usedCount_++] = name;
  }
  static constexpr size_t kMaxUsed = 24;
  std::string_view used_[kMaxUsed];
  size_t usedCount_ = 0;
};

GWhat::operator std::string() const {
  if (reader_ == nullptr) return *text_;
  return reader_->Place() + ": '" + std::string(field_) + "'";
}

// The helpers below take where a value is as a function that says it, called
// only for a message: a page holds thousands of values.
template <class Where>
double NumberAt(const Json& value, const Where& where, double minimum, double maximum) {
  if (!value.is_number()) Fail(where() + " must be a number, not " + TypeName(value));
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < minimum || number > maximum) {
    Fail(where() + " must lie between " + FormatNumber(minimum) + " and " + FormatNumber(maximum) +
         " (is " + FormatNumber(number) + ")");
  }
  return number;
}

double Number(const Json& value, const GWhat& what, double minimum, double maximum) {
  return NumberAt(
      value, [&what] { return what; }, minimum, maximum);
}

template <class Where>
double CoordinateAt(const Json& value, const Where& where, const char* part) {
  return NumberAt(
      value, [&where, part] { return where() + part; }, -kMaxCoordinate, kMaxCoordinate);
}

template <class Where>
GScriptPoint PointAt(const Json& value, const Where& where) {
  if (!value.is_array() || value.size() != 2)
    Fail(where() + " must be a point [x, y], not " + TypeName(value));
  return {CoordinateAt(value[0], where, " x"), CoordinateAt(value[1], where, " y")};
}

GScriptPoint Point(const Json& value, const GWhat& what) {
  return PointAt(value, [&what] { return what; });
}

std::vector<GScriptPoint> Points(const Json& value, const GWhat& what) {
  if (!value.is_array()) Fail(what + " must be an array of points, not " + TypeName(value));
  if (value.size() > kMaxPoints)
    Fail(what + " holds more than " + std::to_string(kMaxPoints) + " points");
  std::vector<GScriptPoint> points;
  points.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i)
    points.push_back(
        PointAt(value[i], [&what, i] { return what + " point " + std::to_string(i + 1); }));
  return points;
}

template <class Where>
GScriptRect RectAt(const Json& value, const Where& where) {
  if (!value.is_array() || value.size() != 4)
    Fail(where() + " must be a rectangle [left, top, right, bottom], not " + TypeName(value));
  GScriptRect rect{CoordinateAt(value[0], where, " left"), CoordinateAt(value[1], where, " top"),
                   CoordinateAt(value[2], where, " right"),
                   CoordinateAt(value[3], where, " bottom")};
  if (!(rect.right > rect.left) || !(rect.bottom > rect.top)) {
    Fail(where() + " is empty: right must exceed left and bottom must exceed top ([" +
         FormatNumber(rect.left) + ", " + FormatNumber(rect.top) + ", " + FormatNumber(rect.right) +
         ", " + FormatNumber(rect.bottom) + "])");
  }
  return rect;
}

GScriptRect Rect(const Json& value, const GWhat& what) {
  return RectAt(value, [&what] { return what; });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" or [red, green, blue] with components 0 to 255.
GScriptColor Color(const Json& value, const GWhat& what) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    bool good = text.size() == 7 && text[0] == '#';
    GScriptColor color = 0;
    for (size_t i = 1; good && i < 7; ++i) {
      const int digit = HexDigit(text[i]);
      good = digit >= 0;
      color = color << 4 | static_cast<GScriptColor>(digit);
    }
    if (!good) Fail(what + " must be a colour \"#RRGGBB\", not \"" + Escaped(text) + "\"");
    return color;
  }
  if (value.is_array() && value.size() == 3) {
    GScriptColor color = 0;
    for (size_t i = 0; i < 3; ++i) {
      if (!value[i].is_number_integer() || value[i].get<int64_t>() < 0 ||
          value[i].get<int64_t>() > 255)
        Fail(what + " components must be whole numbers from 0 to 255");
      color = color << 8 | static_cast<GScriptColor>(value[i].get<int64_t>());
    }
    return color;
  }
  Fail(what + " must be a colour \"#RRGGBB\" or [red, green, blue], not " + TypeName(value));
}

std::string String(const Json& value, const GWhat& what) {
  if (!value.is_string()) Fail(what + " must be a string, not " + TypeName(value));
  return value.get<std::string>();
}

GScriptPen Pen(const Json& value, const GFieldReader& outer) {
  GFieldReader reader(value, GInnerPlace{nullptr, &outer, ": 'pen'", 0, {}});
  GScriptPen pen;
  if (const Json* width = reader.Optional("width"))
    pen.width = Number(*width, reader.Field("width"), 0, 1000);
  if (const Json* color = reader.Optional("color"))
    pen.color = Color(*color, reader.Field("color"));
  if (const Json* style = reader.Optional("style")) {
    const std::string name = String(*style, reader.Field("style"));
    if (name == "solid")
      pen.style = GPenStyle::kSolid;
    else if (name == "dash")
      pen.style = GPenStyle::kDash;
    else if (name == "dot")
      pen.style = GPenStyle::kDot;
    else if (name == "dash-dot")
      pen.style = GPenStyle::kDashDot;
    else
      Fail(reader.Field("style") + " must be solid, dash, dot or dash-dot, not \"" + Escaped(name) +
           "\"");
  }
  reader.CheckNoOthers();
  return pen;
}

GScriptBrush Brush(const Json& value, const GFieldReader& outer) {
  GFieldReader reader(value, GInnerPlace{nullptr, &outer, ": 'brush'", 0, {}});
  GScriptBrush brush;
  brush.color = Color(reader.Required("color"), reader.Field("color"));
  if (const Json* hatch = reader.Optional("hatch")) {
    const std::string name = String(*hatch, reader.Field("hatch"));
    const bool found = HatchStyleNamed(name, &brush.hatch);
    if (!found)
      Fail(reader.Field("hatch") +
           " must be horizontal, vertical, forward-diagonal, backward-diagonal, cross or "
           "diagonal-cross, not \"" +
           Escaped(name) + "\"");
  }
  reader.CheckNoOthers();
  return brush;
}

GFillMode FillMode(GFieldReader& reader) {
  const Json* mode = reader.Optional("fill-mode");
  if (mode == nullptr) return GFillMode::kAlternate;
  const std::string name = String(*mode, reader.Field("fill-mode"));
  if (name == "alternate") return GFillMode::kAlternate;
  if (name == "winding") return GFillMode::kWinding;
  Fail(reader.Field("fill-mode") + " must be alternate or winding, not \"" + Escaped(name) + "\"");
}

std::vector<GScriptFigure> Figures(const Json& value, const GWhat& what) {
  if (!value.is_array() || value.empty()) Fail(what + " must be a non-empty array of figures");
  std::vector<GScriptFigure> figures;
  size_t pointCount = 0;
  for (size_t f = 0; f < value.size(); ++f) {
    GFieldReader figureReader(value[f], what + " figure " + std::to_string(f + 1));
    GScriptFigure figure;
    figure.start = Point(figureReader.Required("start"), figureReader.Field("start"));
    const Json& segments = figureReader.Required("segments");
    if (!segments.is_array() || segments.empty())
      Fail(figureReader.Field("segments") + " must be a non-empty array of segments");
    for (size_t s = 0; s < segments.size(); ++s) {
      GFieldReader segmentReader(segments[s],
                                 GInnerPlace{nullptr, &figureReader, ", segment ", s + 1, {}});
      const bool lines = segmentReader.Has("lines");
      const bool beziers = segmentReader.Has("beziers");
      if (lines == beziers) Fail(segmentReader.Place() + ": give either 'lines' or 'beziers'");
      GScriptSegment segment;
      segment.bezier = beziers;
      const char* key = beziers ? "beziers" : "lines";
      segment.points = Points(segmentReader.Required(key), segmentReader.Field(key));
      if (segment.points.empty()) Fail(segmentReader.Field(key) + " holds no points");
      if (beziers && segment.points.size() % 3 != 0)
        Fail(segmentReader.Field(key) + " needs 3 points per curve (has " +
             std::to_string(segment.points.size()) + ")");
      pointCount += segment.points.size();
      if (pointCount > kMaxPoints)
        Fail(what + " holds more than " + std::to_string(kMaxPoints) + " points");
      segmentReader.CheckNoOthers();
      figure.segments.push_back(std::move(segment));
    }
    JoinSegments(&figure.segments);
    if (const Json* closed = figureReader.Optional("closed")) {
      if (!closed->is_boolean()) Fail(figureReader.Field("closed") + " must be true or false");
      figure.closed = closed->get<bool>();
    }
    figureReader.CheckNoOthers();
    figures.push_back(std::move(figure));
  }
  return figures;
}

void ReadPenAndBrush(GFieldReader& reader, GScriptOperation* op, bool brushAllowed) {
  if (const Json* pen = reader.Optional("pen")) op->pen = Pen(*pen, reader);
  if (brushAllowed) {
    if (const Json* brush = reader.Optional("brush")) op->brush = Brush(*brush, reader);
  }
  // Like a fresh device context: an outline with the default black pen when
  // neither is given.
  if (!op->pen && !op->brush) op->pen = GScriptPen{};
}

void CheckFontFile(const std::filesystem::path& path, const GFieldReader& reader,
                   GCheckedFonts& checked) {
  const std::string problem = FontFileProblem(path, checked);
  if (!problem.empty()) Fail(reader.Place() + ": " + problem);
}

}  // namespace

bool HatchStyleNamed(std::string_view name, GHatchStyle* style) {
  static constexpr std::pair<std::string_view, GHatchStyle> kHatches[] = {
      {"horizontal", GHatchStyle::kHorizontal},
      {"vertical", GHatchStyle::kVertical},
      {"forward-diagonal", GHatchStyle::kForwardDiagonal},
      {"backward-diagonal", GHatchStyle::kBackwardDiagonal},
      {"cross", GHatchStyle::kCross},
      {"diagonal-cross", GHatchStyle::kDiagonalCross}};
  for (const auto& [hatchName, hatchStyle] : kHatches) {
    if (name == hatchName) {
      *style = hatchStyle;
      return true;
    }
  }
  return false;
}

std::filesystem::path ScriptFile(const std::filesystem::path& base, const std::string& name) {
  const std::filesystem::path path(name);
  return path.is_absolute() ? path : base / path;
}

void JoinSegments(std::vector<GScriptSegment>* segments) {
  size_t kept = 0;
  for (size_t first = 0; first < segments->size();) {
    const bool bezier = (*segments)[first].bezier;
    size_t last = first + 1;
    size_t points = (*segments)[first].points.size();
    for (; last < segments->size() && (*segments)[last].bezier == bezier; ++last)
      points += (*segments)[last].points.size();
    GScriptSegment& joined = (*segments)[kept];
    if (kept != first) joined = std::move((*segments)[first]);
    if (last - first > 1) {
      joined.points.reserve(points);
      for (size_t next = first + 1; next < last; ++next) {
        const std::vector<GScriptPoint>& more = (*segments)[next].points;
        joined.points.insert(joined.points.end(), more.begin(), more.end());
        (*segments)[next].points = std::vector<GScriptPoint>();
      }
    }
    ++kept;
    first = last;
  }
  segments->resize(kept);
  segments->shrink_to_fit();
}

std::string FontFileProblem(const std::filesystem::path& path, GCheckedFonts& checked) {
  const auto isChecked = [&checked](const WinFileIdentity& identity) {
    const auto found = checked.files.find(identity);
    return found != checked.files.end() && found->second->Is(identity);
  };
  if (isChecked(checked.names.Identify(path.string()))) return std::string();
  WinInputFile file;
  const WinInputStatus status = file.Open(path.string(), kMaxInputFileBytes);
  if (status != WinInputStatus::kOpen) return InputFileProblem("font file", path.string(), status);
  // Known from here on by the file opened.
  const WinFileIdentity identity = file.Identity();
  checked.names.Learn(path.string(), identity);
  if (isChecked(identity)) return std::string();
  uint8_t tag[4] = {};
  const bool trueType = file.ReadAt(0, tag, 4) == 4 &&
                        ((tag[0] == 0 && tag[1] == 1 && tag[2] == 0 && tag[3] == 0) ||
                         (tag[0] == 't' && tag[1] == 'r' && tag[2] == 'u' && tag[3] == 'e'));
  if (!trueType) return "font file '" + Escaped(path.string()) + "' is not a TrueType font";
  // The engine must be able to make a font of it (tables and outlines).
  DdiTrueTypeFontParams params;
  params.path = path.string();
  params.known = &identity;
  std::shared_ptr<const WinHeldFile> made;  // the file the engine read
  params.file = &made;
  params.emPixels = 12;
  std::string problem;
  FONTOBJ* font = DdiCreateTrueTypeFont(params, &problem);
  if (font == nullptr) {
    // A file the engine could not open (no descriptor left) is no worse a
    // font for it.
    constexpr std::string_view kNotOpened = "cannot open the font file";
    if (problem.starts_with(kNotOpened))
      return "font file '" + Escaped(path.string()) + "' cannot be opened" +
             problem.substr(kNotOpened.size());
    return "font file '" + Escaped(path.string()) + "' is not a usable TrueType font (" + problem +
           ")";
  }
  DdiDeleteFont(font);
  // Held, the file checked cannot be taken for a file made later with its
  // inode.
  checked.names.Learn(path.string(), made->Identity());
  checked.files.insert_or_assign(made->Identity(), std::move(made));
  return std::string();
}

// What an operation's reader works with: the fields of the operation's
// object, the script's directory (relative file names) and the images and
// fonts the script has met so far.
class GOperationReading {
 public:
  GFieldReader& fields;
  const std::filesystem::path& base;
  GImageCache& images;
  GCheckedFonts& fonts;
};

namespace {

void ReadLine(GOperationReading& in, GScriptOperation* op) {
  GFieldReader& reader = in.fields;
  op->points.push_back(Point(reader.Required("from"), reader.Field("from")));
  op->points.push_back(Point(reader.Required("to"), reader.Field("to")));
  ReadPenAndBrush(reader, op, false);
}

// The points of polyline, polygon and bezier: at least `minimum`.
void ReadPoints(GFieldReader& reader, size_t minimum, GScriptOperation* op) {
  op->points = Points(reader.Required("points"), reader.Field("points"));
  const size_t count = op->points.size();
  if (count < minimum)
    Fail(reader.Field("points") + " needs at least " + std::to_string(minimum) + " points (has " +
         std::to_string(count) + ")");
}

void ReadPolyline(GOperationReading& in, GScriptOperation* op) {
  ReadPoints(in.fields, 2, op);
  ReadPenAndBrush(in.fields, op, false);
}

void ReadPolygon(GOperationReading& in, GScriptOperation* op) {
  ReadPoints(in.fields, 3, op);
  ReadPenAndBrush(in.fields, op, true);
  op->fillMode = FillMode(in.fields);
}

void ReadBezier(GOperationReading& in, GScriptOperation* op) {
  GFieldReader& reader = in.fields;
  op->points = Points(reader.Required("points"), reader.Field("points"));
  const size_t count = op->points.size();
  if (count < 4 || (count - 1) % 3 != 0)
    Fail(reader.Field("points") + " needs a start point and 3 points per curve (has " +
         std::to_string(count) + ")");
  ReadPenAndBrush(reader, op, false);
}

// rectangle and ellipse: a box, outlined, filled or both.
void ReadBox(GOperationReading& in, GScriptOperation* op) {
  op->rect = Rect(in.fields.Required("rect"), in.fields.Field("rect"));
  ReadPenAndBrush(in.fields, op, true);
}

void ReadRoundRect(GOperationReading& in, GScriptOperation* op) {
  GFieldReader& reader = in.fields;
  op->rect = Rect(reader.Required("rect"), reader.Field("rect"));
  const Json& radius = reader.Required("radius");
  if (radius.is_array() && radius.size() == 2) {
    op->radiusX = Number(radius[0], reader.Field("radius") + " x", 0, kMaxCoordinate);
    op->radiusY = Number(radius[1], reader.Field("radius") + " y", 0, kMaxCoordinate);
  } else {
    op->radiusX = op->radiusY = Number(radius, reader.Field("radius"), 0, kMaxCoordinate);
  }
  // Radii larger than half the rectangle round the whole side.
  op->radiusX = std::min(op->radiusX, (op->rect.right - op->rect.left) / 2);
  op->radiusY = std::min(op->radiusY, (op->rect.bottom - op->rect.top) / 2);
  ReadPenAndBrush(reader, op, true);
}

void ReadArc(GOperationReading& in, GScriptOperation* op) {
  GFieldReader& reader = in.fields;
  op->rect = Rect(reader.Required("rect"), reader.Field("rect"));
  op->startAngle = Number(reader.Required("start-angle"), reader.Field("start-angle"), -360, 360);
  op->sweepAngle = Number(reader.Required("sweep-angle"), reader.Field("sweep-angle"), -360, 360);
  if (op->sweepAngle == 0) Fail(reader.Field("sweep-angle") + " must not be 0");
  ReadPenAndBrush(reader, op, false);
}

void ReadPath(GOperationReading& in, GScriptOperation* op) {
  op->figures = Figures(in.fields.Required("figures"), in.fields.Field("figures"));
  ReadPenAndBrush(in.fields, op, true);
  op->fillMode = FillMode(in.fields);
}

void ReadClipRectangles(GOperationReading& in, GScriptOperation* op) {
  GFieldReader& reader = in.fields;
  const Json& list = reader.Required("rectangles");
  if (!list.is_array() || list.empty())
    Fail(reader.Field("rectangles") + " must be a non-empty array of rectangles");
  if (list.size() > kMaxPoints) Fail(reader.Field("rectangles") + " holds too many rectangles");
  op->rectangles.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i)
    op->rectangles.push_back(RectAt(list[i], [&reader, i] {
      return reader.Field("rectangles") + " rectangle " + std::to_string(i + 1);
    }));
}

void ReadClipPath(GOperationReading& in, GScriptOperation* op) {
  op->figures = Figures(in.fields.Required("figures"), in.fields.Field("figures"));
  op->fillMode = FillMode(in.fields);
}

void ReadNothing(GOperationReading&, GScriptOperation*) {}

void ReadBitmap(GOperationReading& in, GScriptOperation* op) {
  GFieldReader& reader = in.fields;
  op->imageFile = String(reader.Required("file"), reader.Field("file"));
  op->at = Point(reader.Required("at"), reader.Field("at"));
  std::string problem;
  const std::filesystem::path path = ScriptFile(in.base, op->imageFile);
  op->image = in.images.Get(path.string(), &problem);
  if (op->image == nullptr) Fail(reader.Place() + ": " + problem);
  // One image pixel per point unless a size is given.
  op->width = op->image->width;
  op->height = op->image->height;
  if (const Json* size = reader.Optional("size")) {
    if (!size->is_array() || size->size() != 2)
      Fail(reader.Field("size") + " must be [width, height], not " + TypeName(*size));
    op->width = Number((*size)[0], reader.Field("size") + " width", 0.01, kMaxCoordinate);
    op->height = Number((*size)[1], reader.Field("size") + " height", 0.01, kMaxCoordinate);
  }
}

void ReadText(GOperationReading& in, GScriptOperation* op) {
  GFieldReader& reader = in.fields;
  op->fontFile = String(reader.Required("font"), reader.Field("font"));
  op->fontSize = Number(reader.Required("size"), reader.Field("size"), 0.5, kMaxFontSize);
  op->at = Point(reader.Required("at"), reader.Field("at"));
  const std::string utf8 = String(reader.Required("string"), reader.Field("string"));
  op->text = RWUtf8ToUtf16(utf8);
  if (op->text.empty()) Fail(reader.Field("string") + " is empty");
  if (op->text.size() > kMaxTextUnits)
    Fail(reader.Field("string") + " is longer than " + std::to_string(kMaxTextUnits) +
         " characters");
  if (const Json* color = reader.Optional("color"))
    op->textColor = Color(*color, reader.Field("color"));
  if (const Json* angle = reader.Optional("angle"))
    op->angle = Number(*angle, reader.Field("angle"), -360, 360);
  if (const Json* extra = reader.Optional("extra"))
    op->extra = Number(*extra, reader.Field("extra"), -kMaxFontSize, kMaxFontSize);
  for (const auto& [name, flag] :
       {std::pair{"underline", &op->underline}, std::pair{"strike-out", &op->strikeOut},
        std::pair{"bold", &op->bold}, std::pair{"italic", &op->italic}}) {
    if (const Json* value = reader.Optional(name)) {
      if (!value->is_boolean()) Fail(reader.Field(name) + " must be true or false");
      *flag = value->get<bool>();
    }
  }
  if (const Json* background = reader.Optional("background"))
    op->background = Color(*background, reader.Field("background"));
  const std::filesystem::path path = ScriptFile(in.base, op->fontFile);
  CheckFontFile(path, reader, in.fonts);
  op->fontFile = path.string();
}

// The operation kinds: the name in scripts, the fields besides "op" (every
// field its reader asks for, required or not), and the reader. A field
// missing from its row is refused as unknown. Built on first use, inside a
// run: a table built as the program starts would end it with an uncaught
// std::bad_alloc when that finds no memory, where a run says it ran out.
const std::vector<GOperationInfo>& Operations() {
  static const std::vector<GOperationInfo> operations = {
      {GOperationKind::kLine, "line", {"from", "to", "pen"}, ReadLine},
      {GOperationKind::kPolyline, "polyline", {"points", "pen"}, ReadPolyline},
      {GOperationKind::kPolygon, "polygon", {"points", "pen", "brush", "fill-mode"}, ReadPolygon},
      {GOperationKind::kBezier, "bezier", {"points", "pen"}, ReadBezier},
      {GOperationKind::kRectangle, "rectangle", {"rect", "pen", "brush"}, ReadBox},
      {GOperationKind::kRoundRect, "roundrect", {"rect", "radius", "pen", "brush"}, ReadRoundRect},
      {GOperationKind::kEllipse, "ellipse", {"rect", "pen", "brush"}, ReadBox},
      {GOperationKind::kArc, "arc", {"rect", "start-angle", "sweep-angle", "pen"}, ReadArc},
      {GOperationKind::kPath, "path", {"figures", "pen", "brush", "fill-mode"}, ReadPath},
      {GOperationKind::kClipRectangles, "clip-rectangles", {"rectangles"}, ReadClipRectangles},
      {GOperationKind::kClipPath, "clip-path", {"figures", "fill-mode"}, ReadClipPath},
      {GOperationKind::kResetClip, "reset-clip", {}, ReadNothing},
      {GOperationKind::kBitmap, "bitmap", {"file", "at", "size"}, ReadBitmap},
      {GOperationKind::kText,
       "text",
       {"font", "size", "at", "string", "color", "angle", "extra", "underline", "strike-out",
        "bold", "italic", "background"},
       ReadText},
  };
  return operations;
}

// Line and column (from 1) of the byte at `offset` of the script.
std::string LineAndColumn(const std::function<int64_t(uint64_t, char*, size_t)>& read,
                          uint64_t offset) {
  size_t line = 1;
  size_t column = 1;
  char buffer[65536];
  for (uint64_t at = 0; at < offset;) {
    const int64_t got =
        read(at, buffer, static_cast<size_t>(std::min<uint64_t>(sizeof(buffer), offset - at)));
    if (got <= 0) break;
    for (int64_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    at += static_cast<uint64_t>(got);
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Operation `o` (from 0) of a page, checked and read.
GScriptOperation ReadOperation(const Json& value, const std::string& pagePlace, size_t o,
                               const std::filesystem::path& base, GImageCache& images,
                               GCheckedFonts& fonts) {
  const auto place = [&pagePlace, o] { return pagePlace + ", operation " + std::to_string(o + 1); };
  if (!value.is_object()) Fail(place() + ": expected an object, found " + TypeName(value));
  const Json* opField = value.Find("op");
  if (opField == nullptr) Fail(place() + ": 'op' is missing");
  if (!opField->is_string()) Fail(place() + ": 'op' must be a string, not " + TypeName(*opField));
  const std::string_view name = opField->Text();
  const GOperationInfo* info = nullptr;
  for (const auto& kind : Operations()) {
    if (name == kind.name) info = &kind;
  }
  if (info == nullptr) {
    std::string known;
    for (const auto& kind : Operations())
      known += (known.empty() ? "" : ", ") + std::string(kind.name);
    Fail(place() + ": unknown operation \"" + Escaped(std::string(name)) + "\" (known: " + known +
         ")");
  }
  GFieldReader opReader(
      value, GInnerPlace{&pagePlace, nullptr, ", operation ", o + 1, {" (\"", info->name, "\")"}});
  opReader.Required("op");
  GScriptOperation op;
  op.kind = info->kind;
  op.name = info->name;
  GOperationReading reading{opReader, base, images, fonts};
  info->read(reading, &op);
  opReader.CheckNoOthers();
  assert(opReader.AskedFor(info->fields) &&
         "an operation's reader asks for exactly the fields of its row");
  return op;
}

// One page object of the script, checked and read.
GScriptPage ReadPage(const Json& value, const std::string& pagePlace,
                     const std::filesystem::path& base, GImageCache& images, GCheckedFonts& fonts) {
  GFieldReader pageReader(value, pagePlace);
  GScriptPage page;
  const Json& operations = pageReader.Required("operations");
  if (!operations.is_array())
    Fail(pageReader.Field("operations") + " must be an array, not " + TypeName(operations));
  if (operations.size() > kMaxOperations)
    Fail(pageReader.Field("operations") + " holds more than " + std::to_string(kMaxOperations) +
         " operations");
  pageReader.CheckNoOthers();
  page.operations.reserve(operations.size());
  for (size_t o = 0; o < operations.size(); ++o)
    page.operations.push_back(ReadOperation(operations[o], pagePlace, o, base, images, fonts));
  return page;
}

// Reads a script from parser events without holding more than one page (or
// one field of the root) as values at a time: the root object's fields are
// checked as they come, and each page is read and handed on as soon as it is
// complete. The first problem is kept and the rest of the text only parsed,
// so that text which is not JSON is reported as such wherever it is.
class GScriptEvents : private GPageEventWatch::Listener {
 public:
  using PageHandler = std::function<bool(size_t index, GScriptPage& page)>;

  // The first `handedOn` pages are read and checked but not handed to
  // `onPage`: a reading before handed them on.
  GScriptEvents(std::string name, std::filesystem::path base, GImageCache& images,
                GCheckedFonts& fonts, PageHandler onPage, const GScriptReading& reading,
                size_t handedOn = 0)
      : reading_(reading),
        handedOn_(handedOn),
        name_(std::move(name)),
        prefix_("script '" + name_ + "'"),
        base_(std::move(base)),
        images_(images),
        fonts_(fonts),
        onPage_(std::move(onPage)) {}

  // Parser events (the fast reader's handler, numbers as their text).
  bool Null() {
    return Scalar("null", [](auto& values) { return values.AddNull(); });
  }
  bool Bool(bool value) {
    return Scalar("true or false", [value](auto& values) { return values.AddBoolean(value); });
  }
  bool Int(int value) { return Integer(value); }
  bool Uint(unsigned value) { return Unsigned(value); }
  bool Int64(int64_t value) { return Integer(value); }
  bool Uint64(uint64_t value) { return Unsigned(value); }
  bool Double(double value) {
    return Scalar("a number", [value](auto& values) { return values.AddFloat(value); });
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    return Number(std::string_view(text, length));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view value(text, length);
    if (HasSurrogate(value)) return NotJson();
    return CheckedString(value);
  }
  // A string or a name known to hold no surrogate (the quick reading's).
  bool CheckedString(std::string_view value) {
    return Scalar("a string", [value](auto& values) { return values.AddString(value); });
  }
  bool StartObject() { return Open(false); }
  bool StartArray() { return Open(true); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view key(text, length);
    if (HasSurrogate(key)) return NotJson();
    return CheckedKey(key);
  }
  bool CheckedKey(std::string_view key) {
    if (Ignoring()) return !halted_;
    if (recording_) {
      page_.events.AddKey(key);
      return Watch();
    }
    if (skipping_ != 0) return true;
    if (tape_.Building()) {
      tape_.Key(key);
      return true;
    }
    rootKey_ = std::string(key);
    if (rootKey_ != "title" && rootKey_ != "pages" && rootKey_ != "comment")
      Fault(prefix_ + ": unknown field '" + Escaped(rootKey_) + "'");
    if (rootKey_ == "pages") sawPages_ = true;
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return Close(false); }
  bool EndArray(rapidjson::SizeType) { return Close(true); }

  // While a page's events are recorded (and nothing is wrong yet): the
  // events, for the quick reading to add the page's tokens to directly, and
  // their nesting, which it keeps. It leaves the page's end to
  // EndObject/EndArray. Null otherwise.
  GScriptPageEvents* RecordingPage() { return recording_ && !Ignoring() ? &page_.events : nullptr; }
  size_t RecordingDepth() const { return page_.depth; }
  void SetRecordingDepth(size_t depth) {
    nesting_ = nesting_ - page_.depth + depth;
    page_.depth = depth;
  }
  // The deepest the quick reading may record the page's containers itself:
  // it leaves a container that would break the limit of nesting to
  // StartObject/StartArray, which refuse it.
  size_t RecordingDepthLimit() const { return kMaxScriptNesting - (nesting_ - page_.depth); }

  // The page whose object was just opened, read from its text up to `end`
  // straight into operations where its events would read as a clean page
  // (GScriptPageEvents::ReadPageText), then handed on as CompletePage
  // does: `*at` is then past the page, `*going` what closing the page
  // answers. Otherwise nothing changes (the events are recorded as ever).
  GPageTextRead PageText(const char** at, const char* end, bool* going) {
    if (!reading_.pageText || !recording_ || Ignoring() || page_.depth != 1 || pages_ == kMaxPages)
      return GPageTextRead::kNotTaken;
    const size_t index = pages_;
    try {
      const GScriptPageEvents::Context context{base_, images_, fonts_, fontFiles_};
      const GPageTextRead read = GScriptPageEvents::ReadPageText(context, at, end, &page_.read);
      if (read != GPageTextRead::kRead) return read;
    } catch (const std::exception& problem) {
      // What the events' reading meets too, at the same operation: the
      // page's text is read on, its tokens ignored.
      ++pages_;
      Fault(prefix_ + ": " + ExceptionText(problem));
      return GPageTextRead::kNotTaken;
    }
    recording_ = false;
    SetRecordingDepth(0);
    pages_ = index + 1;
    *going = true;
    if (index < handedOn_) return GPageTextRead::kRead;
    handedOn_ = index + 1;
    try {
      if (!onPage_(index, page_.read)) stopped_ = true;
    } catch (const GScriptFault& fault) {
      Fault(fault.message);
    } catch (const std::exception& problem) {
      Fault(prefix_ + ": " + ExceptionText(problem));
    }
    *going = !stopped_;
    return GPageTextRead::kRead;
  }

  // After the parse. NotJson: the text holds what a JSON reader refuses
  // although the parser took it (a number too large for a double, a lone
  // surrogate), and the parse was stopped there.
  bool NotJsonSeen() const { return notJson_; }
  bool Stopped() const { return stopped_; }
  // A limit was broken: the reading stopped there, Problem says what.
  bool Halted() const { return halted_; }
  const std::string& Problem() const { return fault_; }
  const std::string& Title() const { return title_; }
  size_t Pages() const { return pages_; }
  // The pages handed to `onPage` so far, with those handed on before.
  size_t HandedOn() const { return handedOn_; }

 private:
  enum class Place { kBeforeRoot, kRoot, kPages, kAfterRoot };

  bool Ignoring() const { return !fault_.empty() || stopped_; }

  void Fault(const std::string& message) {
    if (fault_.empty()) fault_ = message;
  }

  bool NotJson() {
    notJson_ = true;
    return false;
  }

  // A surrogate code point in UTF-8 (from a "\uDC00" escape without its
  // pair), which JSON text cannot hold.
  static bool HasSurrogate(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) == 0xED &&
          static_cast<unsigned char>(text[i + 1]) >= 0xA0)
        return true;
    }
    return false;
  }

  bool Integer(int64_t value) {
    return Scalar("a number", [value](auto& values) { return values.AddInteger(value); });
  }
  bool Unsigned(uint64_t value) {
    return Scalar("a number", [value](auto& values) { return values.AddUnsigned(value); });
  }

  // A number as a JSON value tree keeps it: an integer when written as one
  // and it fits (signed when negative), else the nearest double; a double
  // out of range is no JSON.
  bool Number(std::string_view text) {
    bool whole = true;
    for (const char c : text) {
      if (c == '.' || c == 'e' || c == 'E') {
        whole = false;
        break;
      }
    }
    if (whole && text.front() == '-') {
      int64_t value = 0;
      const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (code == std::errc() && end == text.data() + text.size()) return Integer(value);
    } else if (whole) {
      uint64_t value = 0;
      const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (code == std::errc() && end == text.data() + text.size()) return Unsigned(value);
    }
    // Correctly rounded, as strtod is; what lies beyond the doubles (or
    // below, which strtod takes as 0 or a subnormal) goes through strtod.
    double value = 0;
    if (ShortDecimal(text, &value)) return Double(value);
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (code != std::errc() || end != text.data() + text.size())
      value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value)) return NotJson();
    return Double(value);
  }

  // A number of at most 15 digits with at most 22 after the point and no
  // exponent, as scripts write coordinates: its digits and the power of ten
  // are both exact doubles, so one division gives the correctly rounded
  // value, the same double the general conversion finds. False for any
  // other text.
  static bool ShortDecimal(std::string_view text, double* value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++at;
    uint64_t digits = 0;
    int count = 0;
    int fraction = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '.' && !point) {
        point = true;
        continue;
      }
      if (c < '0' || c > '9' || ++count > 15) return false;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++fraction;
    }
    if (count == 0 || fraction > 22) return false;
    const double number = static_cast<double>(digits) / kPowers[fraction];
    *value = negative ? -number : number;
    return true;
  }

  template <class AddFunction>
  bool Scalar(const char* typeName, AddFunction add) {
    if (Ignoring()) return !halted_;
    if (recording_) {
      add(page_.events);
      return Watch();
    }
    if (skipping_ != 0) return true;
    if (tape_.Building()) {
      if (add(tape_)) Complete();
      return !stopped_;
    }
    switch (place_) {
      case Place::kBeforeRoot:
        Fault(prefix_ + ": expected an object, found " + typeName);
        return true;
      case Place::kRoot:
        if (rootKey_ == "comment") return true;
        tape_.Begin();
        add(tape_);
        Complete();
        return true;
      case Place::kPages:
        tape_.Begin();
        add(tape_);
        Complete();
        return !stopped_;
      case Place::kAfterRoot:
        return true;
    }
    return true;
  }

  bool Open(bool array) {
    // The nesting is counted whatever else is done with the text, so that
    // text nested without end stops here, not when its end is found.
    // As with the page's other limits (Watch), a problem of an operation
    // read before comes first.
    if (++nesting_ > kMaxScriptNesting) {
      halted_ = true;
      Fault(recording_ && !pendingFault_.empty()
                ? pendingFault_
                : prefix_ + (recording_ ? ": page " + std::to_string(pages_ + 1) : std::string()) +
                      ": arrays and objects nest more than " + std::to_string(kMaxScriptNesting) +
                      " deep");
      return false;
    }
    if (Ignoring()) return !halted_;
    if (recording_) {
      page_.events.AddStart(array);
      ++page_.depth;
      return Watch();
    }
    if (skipping_ != 0) {
      ++skipping_;
      return true;
    }
    if (tape_.Building()) {
      array ? tape_.StartArray() : tape_.StartObject();
      return true;
    }
    switch (place_) {
      case Place::kBeforeRoot:
        if (array) {
          Fault(prefix_ + ": expected an object, found an array");
        } else {
          place_ = Place::kRoot;
        }
        return true;
      case Place::kRoot:
        if (rootKey_ == "pages" && array) {
          place_ = Place::kPages;
          return true;
        }
        // No other container of the root is read: a comment is passed
        // over, and the title's or the pages' problem is its kind alone.
        if (rootKey_ != "comment") {
          Fault(prefix_ + ": '" + rootKey_ + "' must be " +
                (rootKey_ == "title" ? "a string" : "an array") + ", not " +
                (array ? "an array" : "an object"));
        }
        skipping_ = 1;
        return true;
      case Place::kPages:
        // A page's events are kept until it is complete, but for its
        // operations, each handed on as soon as it is (GPageEventWatch).
        page_.events.Clear();
        page_.watch.Start();
        pendingFault_.clear();
        page_.events.AddStart(array);
        page_.depth = 1;
        recording_ = true;
        return Watch();
      case Place::kAfterRoot:
        return true;
    }
    return true;
  }

  bool Close(bool array) {
    --nesting_;
    if (Ignoring()) return !halted_;
    if (skipping_ != 0) {
      --skipping_;
      return true;
    }
    if (recording_) {
      page_.events.AddEnd(array);
      if (!Watch()) return false;
      if (--page_.depth == 0) {
        recording_ = false;
        CompletePage();
      }
      return !stopped_;
    }
    if (tape_.Building()) {
      if (tape_.End()) Complete();
      return !stopped_;
    }
    if (place_ == Place::kPages) {
      place_ = Place::kRoot;
      if (pages_ == 0) Fault(prefix_ + ": 'pages' holds no page");
    } else if (place_ == Place::kRoot) {
      place_ = Place::kAfterRoot;
      if (!sawPages_) Fault(prefix_ + ": 'pages' is missing");
    }
    return true;
  }

  // The page's events recorded since the last look taken by its watch,
  // which hands on the operations complete; false when a limit is broken,
  // which stops the reading there with the first problem found.
  bool Watch() {
    std::string broken;
    if (page_.watch.Take(page_.events, *this, &broken)) return true;
    halted_ = true;
    Fault(!pendingFault_.empty() ? pendingFault_
                                 : prefix_ + ": page " + std::to_string(pages_ + 1) + broken);
    return false;
  }

  // An operation of the page being read is complete as events: read
  // straight into the page's operations when it is clean, else by the
  // checking reader from its values, which finds the problem. The first
  // problem waits for the page's end: what the page holds besides its
  // operations is looked at first, as the checking reader does.
  void OperationDone(const GScriptPageEvents& events, size_t index, size_t first,
                     size_t last) override {
    if (!pendingFault_.empty()) return;
    std::vector<GScriptOperation>& operations = page_.read.operations;
    if (index >= operations.size()) operations.resize(index + 1);
    try {
      const GScriptPageEvents::Context context{base_, images_, fonts_, fontFiles_};
      GScriptOperation& op = operations[index];
      if (!reading_.pageEvents || !events.ReadOperation(context, first, last, &op)) {
        events.ReplayRange(tape_, first, last);
        op = ReadOperation(tape_.Take(), prefix_ + ": page " + std::to_string(pages_ + 1), index,
                           base_, images_, fonts_);
      }
      // A long list keeps no more room than it needs: a page of long lists
      // is held once, at its size.
      if (op.points.capacity() - op.points.size() > kSparePoints) op.points.shrink_to_fit();
      if (op.rectangles.capacity() - op.rectangles.size() > kSparePoints)
        op.rectangles.shrink_to_fit();
      for (GScriptFigure& figure : op.figures) {
        if (figure.segments.capacity() - figure.segments.size() > kSparePoints)
          figure.segments.shrink_to_fit();
      }
    } catch (const GScriptFault& fault) {
      pendingFault_ = fault.message;
    } catch (const std::exception& problem) {
      pendingFault_ = prefix_ + ": " + ExceptionText(problem);
    }
  }
  void OperationsAgain() override { pendingFault_.clear(); }

  // A page whose events are complete, its operations read: what it holds
  // besides them is checked by the checking reader (unless it is the
  // "operations" alone), then the first problem of its operations.
  void CompletePage() {
    try {
      if (pages_ == kMaxPages)
        Fail(prefix_ + ": 'pages' holds more than " + std::to_string(kMaxPages) + " pages");
      const size_t index = pages_++;
      if (!page_.events.PlainPage()) {
        page_.events.Replay(tape_);
        ReadPage(tape_.Take(), prefix_ + ": page " + std::to_string(index + 1), base_, images_,
                 fonts_);
      }
      if (!pendingFault_.empty()) Fail(pendingFault_);
      page_.read.operations.resize(page_.watch.Operations());
      if (index < handedOn_) return;
      handedOn_ = index + 1;
      if (!onPage_(index, page_.read)) stopped_ = true;
    } catch (const GScriptFault& fault) {
      Fault(fault.message);
    } catch (const std::exception& problem) {
      Fault(prefix_ + ": " + ExceptionText(problem));
    }
  }

  // A value the tape completed: a field of the root or a page that is no
  // object or array.
  void Complete() {
    const Json& value = tape_.Take();
    try {
      if (place_ == Place::kPages) {
        if (pages_ == kMaxPages)
          Fail(prefix_ + ": 'pages' holds more than " + std::to_string(kMaxPages) + " pages");
        const size_t index = pages_++;
        GScriptPage page = ReadPage(value, prefix_ + ": page " + std::to_string(index + 1), base_,
                                    images_, fonts_);
        if (!onPage_(index, page)) stopped_ = true;
        return;
      }
      if (rootKey_ == "title") {
        title_ = ::String(value, prefix_ + ": 'title'");
        // The job's name takes its start; a title longer than a text
        // operation's string is refused as that is.
        if (RWUtf8ToUtf16(title_).size() > kMaxTextUnits)
          Fail(prefix_ + ": 'title' is longer than " + std::to_string(kMaxTextUnits) +
               " characters");
      } else if (rootKey_ == "pages") {
        Fail(prefix_ + ": 'pages' must be an array, not " + TypeName(value));
      }
    } catch (const GScriptFault& fault) {
      Fault(fault.message);
    } catch (const std::exception& problem) {
      Fault(prefix_ + ": " + ExceptionText(problem));
    }
  }

  const GScriptReading reading_;
  size_t handedOn_;
  std::string name_;
  std::string prefix_;
  std::filesystem::path base_;
  GImageCache& images_;
  GCheckedFonts& fonts_;
  PageHandler onPage_;
  GScriptTape tape_;
  // The page being read: its events, their nesting so far, and the page
  // read from them (its storage kept from page to page).
  struct GPageReading {
    GScriptPageEvents events;
    GPageEventWatch watch;
    size_t depth = 0;
    GScriptPage read;
  };
  GPageReading page_;
  std::vector<GScriptPageEvents::FontFile> fontFiles_;
  bool recording_ = false;
  Place place_ = Place::kBeforeRoot;
  std::string rootKey_;
  bool sawPages_ = false;
  std::string title_;
  size_t pages_ = 0;
  std::string fault_;
  bool stopped_ = false;
  bool halted_ = false;       // a limit was broken: the reading stops
  size_t nesting_ = 0;        // the arrays and objects open, the page's own with them
  size_t skipping_ = 0;       // the nesting of a root member's value passed over
  std::string pendingFault_;  // the first problem of the page's operations
  bool notJson_ = false;
};

// Hands the bytes of a WinInputFile to the JSON checker in blocks.
class GFileStreamBuffer : public std::streambuf {
 public:
  explicit GFileStreamBuffer(const WinInputFile& file) : file_(file) {}

 protected:
  int_type underflow() override {
    const int64_t got = file_.ReadAt(offset_, buffer_, sizeof(buffer_));
    if (got <= 0) return traits_type::eof();
    offset_ += static_cast<uint64_t>(got);
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  const WinInputFile& file_;
  uint64_t offset_ = 0;
  char buffer_[65536];
};

// Where text that is not JSON goes wrong, as a JSON value tree's parser
// says it: the events are ignored, the first error kept.
class GSyntaxCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& problem) override {
    failed_ = true;
    position_ = position;
    numberTooLarge_ = problem.id == 406;
    return false;
  }

  bool Failed() const { return failed_; }
  size_t Position() const { return position_; }
  bool NumberTooLarge() const { return numberTooLarge_; }

 private:
  bool failed_ = false;
  size_t position_ = 0;
  bool numberTooLarge_ = false;
};

// Reads the script's bytes at an offset, from its text or its file.
std::function<int64_t(uint64_t, char*, size_t)> ReadFunction(const std::string* text,
                                                             const WinInputFile* file) {
  return [text, file](uint64_t at, char* buffer, size_t count) -> int64_t {
    if (file != nullptr) return file->ReadAt(at, buffer, count);
    if (at >= text->size()) return 0;
    count = std::min<size_t>(count, text->size() - static_cast<size_t>(at));
    std::memcpy(buffer, text->data() + at, count);
    return static_cast<int64_t>(count);
  };
}

// The message for a script that is not JSON: where the text goes wrong, or
// that a number is too large. `offset` is where the fast parser stopped, for
// text it refused that the checker takes.
std::string NotJsonMessage(const std::string* text, const WinInputFile* file,
                           const std::string& name, size_t offset) {
  const auto readText = ReadFunction(text, file);
  GSyntaxCheck check;
  if (file != nullptr) {
    GFileStreamBuffer buffer(*file);
    std::istream stream(&buffer);
    nlohmann::json::sax_parse(stream, &check);
  } else {
    nlohmann::json::sax_parse(*text, &check);
  }
  const std::string where =
      !check.Failed() ? LineAndColumn(readText, offset)
      : check.NumberTooLarge()
          ? std::string("a number is too large for a double")
          : LineAndColumn(readText, check.Position() == 0 ? 0 : check.Position() - 1);
  return "script '" + name + "' is not valid JSON (" + where + ")";
}

// One pass over a script's text (a string or a file): the pages handed to
// `onPage` in order. False and the one-line message of the first problem:
// text that is not JSON, then the first fault of structure or field.
// `*stopped` is set when `onPage` stopped the pass.
bool ReadScriptPass(const std::string* text, const WinInputFile* file, const std::string& name,
                    const std::filesystem::path& base, GImageCache& images, GCheckedFonts& fonts,
                    const GScriptEvents::PageHandler& onPage, std::string* title, size_t* pages,
                    bool* stopped, std::string* error, const GScriptReading& reading = {}) {
  const auto finish = [&](const GScriptEvents& events) {
    if (!events.Problem().empty()) {
      *error = events.Problem();
      return false;
    }
    *title = events.Title();
    *pages = events.Pages();
    return true;
  };
  // The files a page names are asked about once a page: a file replaced
  // meanwhile is the new file on the pages after.
  const GScriptEvents::PageHandler eachPage = [&](size_t index, GScriptPage& page) {
    const bool going = onPage(index, page);
    images.EndPage();
    fonts.names.Forget();
    return going;
  };
  size_t handedOn = 0;
  if (reading.quick) {
    // The quick reading takes scripts as they are usually written; where it
    // is unsure, the parser reads the text from the start.
    GScriptEvents events(name, base, images, fonts, eachPage, reading);
    GScriptBlocks blocks(text, file);
    GScriptLexer<GScriptEvents> lexer(blocks, events);
    auto read = GScriptLexer<GScriptEvents>::Result::kUnsure;
    try {
      read = lexer.Run();
    } catch (const std::exception& problem) {
      *error = "script '" + name + "': " + ExceptionText(problem);
      return false;
    }
    if (read != GScriptLexer<GScriptEvents>::Result::kUnsure && !blocks.Failed()) {
      *stopped = events.Stopped();
      return events.Stopped() || finish(events);
    }
    handedOn = events.HandedOn();
  }
  GScriptEvents events(name, base, images, fonts, eachPage, reading, handedOn);
  GScriptStream stream(text, file);
  rapidjson::ParseResult result;
  try {
    GScriptParserStackTag tag{&stream};
    GScriptParser reader(&tag);
    result = reader.Parse<kScriptParseFlags>(stream, events);
  } catch (const GScriptTokenTooLong& token) {
    // A limit broken: the first problem found before it, or this one.
    if (!events.Problem().empty()) return finish(events);
    *error = "script '" + name + "' holds a string or number longer than " +
             std::to_string(kMaxScriptTokenBytes) + " bytes (" +
             LineAndColumn(ReadFunction(text, file), token.offset) + ")";
    return false;
  } catch (const std::exception& problem) {
    *error = "script '" + name + "': " + ExceptionText(problem);
    return false;
  }
  *stopped = events.Stopped();
  if (events.Halted()) return finish(events);
  if (stream.Failed()) {
    *error = "script '" + name + "' cannot be read";
    return false;
  }
  if (events.Stopped()) return true;
  // A number beyond the doubles is refused where the parser finds it so,
  // before its end: the checker would read the number whole first.
  if (result.Code() == rapidjson::kParseErrorNumberTooBig) {
    *error = "script '" + name + "' is not valid JSON (a number is too large for a double)";
    return false;
  }
  if (result.IsError() || events.NotJsonSeen()) {
    *error = NotJsonMessage(text, file, name, result.Offset());
    return false;
  }
  return finish(events);
}

}  // namespace

const std::vector<GOperationInfo>& OperationKinds() { return Operations(); }

bool ParseScript(const std::string& text, const std::string& scriptName,
                 const std::filesystem::path& baseDirectory, GScriptDocument* document,
                 std::string* error, const GScriptReading& reading) {
  GScriptDocument parsed;
  GImageCache images;
  GCheckedFonts fonts;
  bool stopped = false;
  size_t pages = 0;
  const auto keep = [&parsed](size_t, GScriptPage& page) {
    parsed.pages.push_back(std::move(page));
    return true;
  };
  if (!ReadScriptPass(&text, nullptr, Escaped(scriptName), baseDirectory, images, fonts, keep,
                      &parsed.title, &pages, &stopped, error, reading))
    return false;
  *document = std::move(parsed);
  return true;
}

bool LoadScript(const std::string& path, GScriptDocument* document, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadInputFile("script", path, &bytes, error)) return false;
  const std::string text(bytes.begin(), bytes.end());
  bytes = std::vector<uint8_t>();
  return ParseScript(text, path, std::filesystem::path(path).parent_path(), document, error);
}

bool GDocumentPages::ReadPages(const PageFunction& page, std::string*) {
  for (size_t p = 0; p < document_.pages.size(); ++p) {
    if (!page(p, document_.pages[p])) break;
  }
  return true;
}

GScriptReader::GScriptReader(size_t maxImages, bool spool)
    : spoolWanted_(spool), images_(maxImages) {}

GScriptReader::~GScriptReader() = default;

bool GScriptReader::Open(const std::string& path, std::string* error) {
  path_ = path;
  name_ = Escaped(path);
  base_ = std::filesystem::path(path).parent_path();
  file_ = std::make_unique<WinInputFile>();
  const WinInputStatus status = file_->Open(path, kMaxInputFileBytes);
  if (status != WinInputStatus::kOpen) {
    *error = InputFileProblem("script", path, status);
    return false;
  }
  // The whole script is checked before a job starts on it; each page goes
  // to the spool as it is read, or, when there is none, is dropped.
  spool_.reset();
  if (spoolWanted_) {
    spool_ = std::make_unique<GPageSpool>();
    if (!spool_->Create()) spool_.reset();
  }
  // Each page's digest is kept too: when the spool cannot be written, the
  // pages read again from the text are held against them.
  bool spooled = spool_ != nullptr;
  digests_.clear();
  std::string scratch;
  const auto check = [this, &spooled, &scratch](size_t, GScriptPage& page) {
    uint64_t digest = 0;
    if (spooled) {
      spooled = spool_->Append(page, &digest);
    } else {
      digest = SpoolPageDigest(page, &scratch);
    }
    digests_.push_back(digest);
    return true;
  };
  bool stopped = false;
  const bool read = ReadScriptPass(nullptr, file_.get(), name_, base_, images_, checkedFonts_,
                                   check, &title_, &pageCount_, &stopped, error);
  if (!read || !spooled) spool_.reset();
  return read;
}

bool GScriptReader::ReadSpooledPages(const PageFunction& page, std::string* error) {
  if (file_->Changed()) {
    *error = "script '" + name_ + "' changed while it was printed";
    return false;
  }
  if (!spool_->Rewind()) {
    *error = "script '" + name_ + "' cannot be read";
    return false;
  }
  // One page's storage for them all.
  GScriptPage read;
  for (size_t index = 0; index < pageCount_; ++index) {
    if (!spool_->Next(&read)) {
      *error = "script '" + name_ + "' cannot be read";
      return false;
    }
    for (size_t o = 0; o < read.operations.size(); ++o) {
      GScriptOperation& op = read.operations[o];
      if (op.kind != GOperationKind::kBitmap) continue;
      // The image was read when the script was checked: one that no longer
      // reads is told by its own problem, as reading the script would.
      std::string problem;
      op.image = images_.Get(ScriptFile(base_, op.imageFile).string(), &problem);
      if (op.image == nullptr) {
        *error = "script '" + name_ + "': page " + std::to_string(index + 1) + ", operation " +
                 std::to_string(o + 1) + " (\"" + op.name + "\"): " + problem;
        return false;
      }
    }
    images_.EndPage();
    if (!page(index, read)) break;
  }
  return true;
}

bool GScriptReader::ReadPages(const PageFunction& page, std::string* error) {
  if (file_ == nullptr) {
    *error = "script '" + name_ + "' was not opened";
    return false;
  }
  if (spool_ != nullptr) return ReadSpooledPages(page, error);
  const std::string changed = "script '" + name_ + "' changed while it was printed";
  if (file_->Changed()) {
    *error = changed;
    return false;
  }
  std::string title;
  size_t pages = 0;
  bool stopped = false;
  // Each page read again must be the page checked, before it is handed on:
  // a page edited meanwhile stops the reading there.
  bool same = true;
  std::string scratch;
  // What `page` threw stops the reading and is thrown again once it has
  // ended: the reading would take it for a fault of the text.
  std::exception_ptr pageFailure;
  const auto play = [&](size_t index, GScriptPage& read) {
    same = index < digests_.size() && SpoolPageDigest(read, &scratch) == digests_[index];
    if (!same) return false;
    try {
      return page(index, read);
    } catch (...) {
      pageFailure = std::current_exception();
      return false;
    }
  };
  std::string problem;
  const bool read = ReadScriptPass(nullptr, file_.get(), name_, base_, images_, checkedFonts_, play,
                                   &title, &pages, &stopped, &problem);
  if (pageFailure) std::rethrow_exception(pageFailure);
  if (!same || file_->Changed() || (read && !stopped && (pages != pageCount_ || title != title_))) {
    *error = changed;
    return false;
  }
  // Open read it whole without a fault, the pages read again are the pages
  // checked and the file's size and time are what they were: a fault now
  // is told by its own words (memory that ran out, a read error, an image
  // that no longer reads).
  if (!read) {
    *error = problem;
    return false;
  }
  return true;
}

bool IsOutOfMemoryReading(const std::string& error) {
  return std::string_view(error).ends_with(kOutOfMemoryReading);
}
