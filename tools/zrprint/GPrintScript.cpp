#include "zrprint/GPrintScript.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <nlohmann/json.hpp>
#include <set>
#include <streambuf>

#include "ddi/DdiFont.h"
#include "ddi/DdiTrueType.h"
#include "rw/RWWString.h"
#include "zrprint/GImageCache.h"
#include "zrprint/GInputFile.h"
#include "zrprint/GMessageText.h"

namespace {

using Json = nlohmann::json;

// Coordinates and sizes are kept well inside what 28.4 fixed-point device
// coordinates hold at the highest resolution.
constexpr double kMaxCoordinate = 100000;
constexpr size_t kMaxPages = 10000;
constexpr size_t kMaxOperations = 100000;
constexpr size_t kMaxPoints = 100000;
constexpr double kMaxFontSize = 1000;
constexpr size_t kMaxTextUnits = 10000;

// Names of the operation kinds in scripts, and the switch that says whether
// the driver draws them. Turning a kind on is its flag here plus its engine
// calls in GEnginePlayer.
const std::vector<GOperationInfo> kOperationKinds = {
    {GOperationKind::kLine, "line", true},
    {GOperationKind::kPolyline, "polyline", true},
    {GOperationKind::kPolygon, "polygon", true},
    {GOperationKind::kBezier, "bezier", true},
    {GOperationKind::kRectangle, "rectangle", true},
    {GOperationKind::kRoundRect, "roundrect", true},
    {GOperationKind::kEllipse, "ellipse", true},
    {GOperationKind::kArc, "arc", true},
    {GOperationKind::kPath, "path", true},
    {GOperationKind::kClipRectangles, "clip-rectangles", true},
    {GOperationKind::kClipPath, "clip-path", true},
    {GOperationKind::kResetClip, "reset-clip", true},
    {GOperationKind::kBitmap, "bitmap", true},
    {GOperationKind::kText, "text", true},
};

// A problem found while reading; caught in ParseScript and turned into its
// message.
struct GScriptFault {
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw GScriptFault{message}; }

std::string TypeName(const Json& value) {
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  if (value.is_boolean()) return "true or false";
  return "null";
}

// Reads the fields of one object, knowing where it is, and at the end refuses
// the fields nobody asked for.
class GFieldReader {
 public:
  GFieldReader(const Json& object, std::string place) : object_(object), place_(std::move(place)) {
    if (!object.is_object()) Fail(place_ + ": expected an object, found " + TypeName(object));
  }

  const std::string& Place() const { return place_; }
  bool Has(const char* name) const { return object_.contains(name); }

  const Json& Required(const char* name) {
    used_.insert(name);
    auto found = object_.find(name);
    if (found == object_.end()) Fail(place_ + ": '" + name + "' is missing");
    return *found;
  }
  const Json* Optional(const char* name) {
    used_.insert(name);
    auto found = object_.find(name);
    return found == object_.end() ? nullptr : &*found;
  }

  std::string Field(const char* name) const { return place_ + ": '" + name + "'"; }

  // Refuses fields that were not read ("comment" is always allowed).
  void CheckNoOthers() const {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (it.key() == "comment" || used_.count(it.key()) != 0) continue;
      Fail(place_ + ": unknown field '" + Escaped(it.key()) + "'");
    }
  }

 private:
  const Json& object_;
  std::string place_;
  std::set<std::string> used_;
};

double Number(const Json& value, const std::string& what, double minimum, double maximum) {
  if (!value.is_number()) Fail(what + " must be a number, not " + TypeName(value));
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < minimum || number > maximum) {
    Fail(what + " must lie between " + FormatNumber(minimum) + " and " + FormatNumber(maximum) +
         " (is " + FormatNumber(number) + ")");
  }
  return number;
}

double Coordinate(const Json& value, const std::string& what) {
  return Number(value, what, -kMaxCoordinate, kMaxCoordinate);
}

GScriptPoint Point(const Json& value, const std::string& what) {
  if (!value.is_array() || value.size() != 2)
    Fail(what + " must be a point [x, y], not " + TypeName(value));
  return {Coordinate(value[0], what + " x"), Coordinate(value[1], what + " y")};
}

std::vector<GScriptPoint> Points(const Json& value, const std::string& what) {
  if (!value.is_array()) Fail(what + " must be an array of points, not " + TypeName(value));
  if (value.size() > kMaxPoints)
    Fail(what + " holds " + std::to_string(value.size()) + " points (at most " +
         std::to_string(kMaxPoints) + ")");
  std::vector<GScriptPoint> points;
  for (size_t i = 0; i < value.size(); ++i)
    points.push_back(Point(value[i], what + " point " + std::to_string(i + 1)));
  return points;
}

GScriptRect Rect(const Json& value, const std::string& what) {
  if (!value.is_array() || value.size() != 4)
    Fail(what + " must be a rectangle [left, top, right, bottom], not " + TypeName(value));
  GScriptRect rect{Coordinate(value[0], what + " left"), Coordinate(value[1], what + " top"),
                   Coordinate(value[2], what + " right"), Coordinate(value[3], what + " bottom")};
  if (!(rect.right > rect.left) || !(rect.bottom > rect.top)) {
    Fail(what + " is empty: right must exceed left and bottom must exceed top ([" +
         FormatNumber(rect.left) + ", " + FormatNumber(rect.top) + ", " + FormatNumber(rect.right) +
         ", " + FormatNumber(rect.bottom) + "])");
  }
  return rect;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" or [red, green, blue] with components 0 to 255.
GScriptColor Color(const Json& value, const std::string& what) {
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

std::string String(const Json& value, const std::string& what) {
  if (!value.is_string()) Fail(what + " must be a string, not " + TypeName(value));
  return value.get<std::string>();
}

GScriptPen Pen(const Json& value, const std::string& where) {
  GFieldReader reader(value, where + ": 'pen'");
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

GScriptBrush Brush(const Json& value, const std::string& where) {
  GFieldReader reader(value, where + ": 'brush'");
  GScriptBrush brush;
  brush.color = Color(reader.Required("color"), reader.Field("color"));
  if (const Json* hatch = reader.Optional("hatch")) {
    const std::string name = String(*hatch, reader.Field("hatch"));
    static const std::vector<std::pair<const char*, GHatchStyle>> kHatches = {
        {"horizontal", GHatchStyle::kHorizontal},
        {"vertical", GHatchStyle::kVertical},
        {"forward-diagonal", GHatchStyle::kForwardDiagonal},
        {"backward-diagonal", GHatchStyle::kBackwardDiagonal},
        {"cross", GHatchStyle::kCross},
        {"diagonal-cross", GHatchStyle::kDiagonalCross}};
    bool found = false;
    for (const auto& [hatchName, style] : kHatches) {
      if (name == hatchName) {
        brush.hatch = style;
        found = true;
      }
    }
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

std::vector<GScriptFigure> Figures(const Json& value, const std::string& what) {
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
                                 figureReader.Place() + ", segment " + std::to_string(s + 1));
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
  if (const Json* pen = reader.Optional("pen")) op->pen = Pen(*pen, reader.Place());
  if (brushAllowed) {
    if (const Json* brush = reader.Optional("brush")) op->brush = Brush(*brush, reader.Place());
  }
  // Like a fresh device context: an outline with the default black pen when
  // neither is given.
  if (!op->pen && !op->brush) op->pen = GScriptPen{};
}

// Opens a file named by the script: relative names are taken from the
// script's directory.
std::filesystem::path ScriptFile(const std::filesystem::path& base, const std::string& name) {
  const std::filesystem::path path(name);
  return path.is_absolute() ? path : base / path;
}

// `checked` holds the files already checked for this script: each is
// opened and made a font of once, whatever the number of text operations.
void CheckFontFile(const std::filesystem::path& path, const std::string& what,
                   std::set<std::string>& checked) {
  if (checked.count(path.string()) != 0) return;
  WinInputFile file;
  const WinInputStatus status = file.Open(path.string(), kMaxInputFileBytes);
  if (status != WinInputStatus::kOpen)
    Fail(what + ": " + InputFileProblem("font file", path.string(), status));
  uint8_t tag[4] = {};
  const bool trueType = file.ReadAt(0, tag, 4) == 4 &&
                        ((tag[0] == 0 && tag[1] == 1 && tag[2] == 0 && tag[3] == 0) ||
                         (tag[0] == 't' && tag[1] == 'r' && tag[2] == 'u' && tag[3] == 'e'));
  if (!trueType) Fail(what + ": font file '" + Escaped(path.string()) + "' is not a TrueType font");
  // The engine must be able to make a font of it (tables and outlines).
  DdiTrueTypeFontParams params;
  params.path = path.string();
  params.emPixels = 12;
  std::string problem;
  FONTOBJ* font = DdiCreateTrueTypeFont(params, &problem);
  if (font == nullptr)
    Fail(what + ": font file '" + Escaped(path.string()) + "' is not a usable TrueType font (" +
         problem + ")");
  DdiDeleteFont(font);
  checked.insert(path.string());
}

void ReadOperation(GFieldReader& reader, const std::filesystem::path& base, GImageCache& images,
                   std::set<std::string>& fonts, GScriptOperation* op) {
  switch (op->kind) {
    case GOperationKind::kLine:
      op->points.push_back(Point(reader.Required("from"), reader.Field("from")));
      op->points.push_back(Point(reader.Required("to"), reader.Field("to")));
      ReadPenAndBrush(reader, op, false);
      return;
    case GOperationKind::kPolyline:
    case GOperationKind::kPolygon:
    case GOperationKind::kBezier: {
      op->points = Points(reader.Required("points"), reader.Field("points"));
      const size_t count = op->points.size();
      if (op->kind == GOperationKind::kPolyline && count < 2)
        Fail(reader.Field("points") + " needs at least 2 points (has " + std::to_string(count) +
             ")");
      if (op->kind == GOperationKind::kPolygon && count < 3)
        Fail(reader.Field("points") + " needs at least 3 points (has " + std::to_string(count) +
             ")");
      if (op->kind == GOperationKind::kBezier && (count < 4 || (count - 1) % 3 != 0))
        Fail(reader.Field("points") + " needs a start point and 3 points per curve (has " +
             std::to_string(count) + ")");
      ReadPenAndBrush(reader, op, op->kind == GOperationKind::kPolygon);
      if (op->kind == GOperationKind::kPolygon) op->fillMode = FillMode(reader);
      return;
    }
    case GOperationKind::kRectangle:
    case GOperationKind::kEllipse:
      op->rect = Rect(reader.Required("rect"), reader.Field("rect"));
      ReadPenAndBrush(reader, op, true);
      return;
    case GOperationKind::kRoundRect: {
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
      return;
    }
    case GOperationKind::kArc:
      op->rect = Rect(reader.Required("rect"), reader.Field("rect"));
      op->startAngle =
          Number(reader.Required("start-angle"), reader.Field("start-angle"), -360, 360);
      op->sweepAngle =
          Number(reader.Required("sweep-angle"), reader.Field("sweep-angle"), -360, 360);
      if (op->sweepAngle == 0) Fail(reader.Field("sweep-angle") + " must not be 0");
      ReadPenAndBrush(reader, op, false);
      return;
    case GOperationKind::kPath:
      op->figures = Figures(reader.Required("figures"), reader.Field("figures"));
      ReadPenAndBrush(reader, op, true);
      op->fillMode = FillMode(reader);
      return;
    case GOperationKind::kClipRectangles: {
      const Json& list = reader.Required("rectangles");
      if (!list.is_array() || list.empty())
        Fail(reader.Field("rectangles") + " must be a non-empty array of rectangles");
      if (list.size() > kMaxPoints) Fail(reader.Field("rectangles") + " holds too many rectangles");
      for (size_t i = 0; i < list.size(); ++i)
        op->rectangles.push_back(
            Rect(list[i], reader.Field("rectangles") + " rectangle " + std::to_string(i + 1)));
      return;
    }
    case GOperationKind::kClipPath:
      op->figures = Figures(reader.Required("figures"), reader.Field("figures"));
      op->fillMode = FillMode(reader);
      return;
    case GOperationKind::kResetClip:
      return;
    case GOperationKind::kBitmap: {
      op->imageFile = String(reader.Required("file"), reader.Field("file"));
      op->at = Point(reader.Required("at"), reader.Field("at"));
      std::string problem;
      const std::filesystem::path path = ScriptFile(base, op->imageFile);
      op->image = images.Get(path.string(), &problem);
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
      return;
    }
    case GOperationKind::kText: {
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
      const std::filesystem::path path = ScriptFile(base, op->fontFile);
      CheckFontFile(path, reader.Place(), fonts);
      op->fontFile = path.string();
      return;
    }
  }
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

// One page object of the script, checked and read.
GScriptPage ReadPage(const Json& value, const std::string& pagePlace,
                     const std::filesystem::path& base, GImageCache& images,
                     std::set<std::string>& fonts) {
  GFieldReader pageReader(value, pagePlace);
  GScriptPage page;
  const Json& operations = pageReader.Required("operations");
  if (!operations.is_array())
    Fail(pageReader.Field("operations") + " must be an array, not " + TypeName(operations));
  if (operations.size() > kMaxOperations)
    Fail(pageReader.Field("operations") + " holds more than " + std::to_string(kMaxOperations) +
         " operations");
  pageReader.CheckNoOthers();
  for (size_t o = 0; o < operations.size(); ++o) {
    const std::string place = pagePlace + ", operation " + std::to_string(o + 1);
    if (!operations[o].is_object())
      Fail(place + ": expected an object, found " + TypeName(operations[o]));
    auto opField = operations[o].find("op");
    if (opField == operations[o].end()) Fail(place + ": 'op' is missing");
    if (!opField->is_string()) Fail(place + ": 'op' must be a string, not " + TypeName(*opField));
    const std::string name = opField->get<std::string>();
    const GOperationInfo* info = nullptr;
    for (const auto& kind : kOperationKinds) {
      if (name == kind.name) info = &kind;
    }
    if (info == nullptr) {
      std::string known;
      for (const auto& kind : kOperationKinds)
        known += (known.empty() ? "" : ", ") + std::string(kind.name);
      Fail(place + ": unknown operation \"" + Escaped(name) + "\" (known: " + known + ")");
    }
    GFieldReader opReader(operations[o], place + " (\"" + name + "\")");
    opReader.Required("op");
    GScriptOperation op;
    op.kind = info->kind;
    op.name = name;
    ReadOperation(opReader, base, images, fonts, &op);
    opReader.CheckNoOthers();
    page.operations.push_back(std::move(op));
  }
  return page;
}

// The first operation of the page the driver does not draw: true and its
// message, else false.
bool FindUnsupportedInPage(const GScriptPage& page, size_t index, std::string* message) {
  for (size_t o = 0; o < page.operations.size(); ++o) {
    if (OperationInfo(page.operations[o].kind).supported) continue;
    *message = "page " + std::to_string(index + 1) + ", operation " + std::to_string(o + 1) +
               ": \"" + page.operations[o].name + "\" is not supported by this driver yet";
    return true;
  }
  return false;
}

// Builds one JSON value from parser events: the value of a field of the
// script's root, or one page. Parents are held by pointer; an array only
// grows by its last element, after the one before is complete, so no held
// pointer is moved.
class GValueBuilder {
 public:
  bool Building() const { return building_; }
  void Begin() {
    value_ = Json();
    stack_.clear();
    key_.clear();
    building_ = true;
  }
  // A scalar; true when it completed the value.
  bool Add(Json scalar) {
    Place(std::move(scalar));
    return stack_.empty();
  }
  void StartObject() { stack_.push_back(Place(Json::object())); }
  void StartArray() { stack_.push_back(Place(Json::array())); }
  void Key(std::string key) { key_ = std::move(key); }
  // The end of the innermost container; true when it completed the value.
  bool End() {
    stack_.pop_back();
    return stack_.empty();
  }
  Json Take() {
    building_ = false;
    return std::move(value_);
  }

 private:
  Json* Place(Json item) {
    if (stack_.empty()) {
      value_ = std::move(item);
      return &value_;
    }
    Json* parent = stack_.back();
    if (parent->is_array()) {
      parent->push_back(std::move(item));
      return &parent->back();
    }
    Json& slot = (*parent)[key_];
    slot = std::move(item);
    return &slot;
  }

  bool building_ = false;
  Json value_;
  std::vector<Json*> stack_;
  std::string key_;
};

// Reads a script from parser events without holding more than one page (or
// one field of the root) as JSON at a time: the root object's fields are
// checked as they come, and each page is read and handed on as soon as it is
// complete. The first problem is kept and the rest of the text only parsed,
// so that text which is not JSON is reported as such wherever it is.
class GScriptEvents {
 public:
  using PageHandler = std::function<bool(size_t index, GScriptPage& page)>;

  GScriptEvents(std::string name, std::filesystem::path base, GImageCache& images,
                std::set<std::string>& fonts, PageHandler onPage)
      : name_(std::move(name)),
        prefix_("script '" + name_ + "'"),
        base_(std::move(base)),
        images_(images),
        fonts_(fonts),
        onPage_(std::move(onPage)) {}

  // Parser events (the nlohmann SAX interface).
  bool null() { return Scalar(Json(nullptr)); }
  bool boolean(bool value) { return Scalar(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return Scalar(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Scalar(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string&) { return Scalar(Json(value)); }
  bool string(std::string& value) { return Scalar(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return Scalar(Json()); }
  bool start_object(std::size_t) { return Open(false); }
  bool start_array(std::size_t) { return Open(true); }
  bool key(std::string& key) {
    if (Ignoring()) return true;
    if (builder_.Building()) {
      builder_.Key(std::move(key));
      return true;
    }
    rootKey_ = std::move(key);
    if (rootKey_ != "title" && rootKey_ != "pages" && rootKey_ != "comment")
      Fault(prefix_ + ": unknown field '" + Escaped(rootKey_) + "'");
    if (rootKey_ == "pages") sawPages_ = true;
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& problem) {
    syntaxError_ = true;
    syntaxPosition_ = position;
    numberTooLarge_ = problem.id == 406;
    return false;
  }

  // After the parse.
  bool SyntaxError() const { return syntaxError_; }
  size_t SyntaxPosition() const { return syntaxPosition_; }
  bool NumberTooLarge() const { return numberTooLarge_; }
  bool Stopped() const { return stopped_; }
  const std::string& Problem() const { return fault_; }
  const std::string& Title() const { return title_; }
  size_t Pages() const { return pages_; }

 private:
  enum class Place { kBeforeRoot, kRoot, kPages, kAfterRoot };

  bool Ignoring() const { return !fault_.empty() || stopped_; }

  void Fault(const std::string& message) {
    if (fault_.empty()) fault_ = message;
  }

  static std::string KindOf(bool array) { return array ? "an array" : "an object"; }

  bool Scalar(Json value) {
    if (Ignoring()) return true;
    if (builder_.Building()) {
      if (builder_.Add(std::move(value))) Complete();
      return !stopped_;
    }
    switch (place_) {
      case Place::kBeforeRoot:
        Fault(prefix_ + ": expected an object, found " + TypeName(value));
        return true;
      case Place::kRoot:
        builder_.Begin();
        builder_.Add(std::move(value));
        Complete();
        return true;
      case Place::kPages:
        builder_.Begin();
        builder_.Add(std::move(value));
        Complete();
        return !stopped_;
      case Place::kAfterRoot:
        return true;
    }
    return true;
  }

  bool Open(bool array) {
    if (Ignoring()) return true;
    if (builder_.Building()) {
      array ? builder_.StartArray() : builder_.StartObject();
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
        builder_.Begin();
        array ? builder_.StartArray() : builder_.StartObject();
        return true;
      case Place::kPages:
        builder_.Begin();
        array ? builder_.StartArray() : builder_.StartObject();
        return true;
      case Place::kAfterRoot:
        return true;
    }
    return true;
  }

  bool Close() {
    if (Ignoring()) return true;
    if (builder_.Building()) {
      if (builder_.End()) Complete();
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

  // A value the builder completed: a field of the root or a page.
  void Complete() {
    const Json value = builder_.Take();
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
        title_ = String(value, prefix_ + ": 'title'");
      } else if (rootKey_ == "pages") {
        Fail(prefix_ + ": 'pages' must be an array, not " + TypeName(value));
      }
    } catch (const GScriptFault& fault) {
      Fault(fault.message);
    } catch (const std::exception& problem) {
      Fault(prefix_ + ": " + Escaped(problem.what()));
    }
  }

  std::string name_;
  std::string prefix_;
  std::filesystem::path base_;
  GImageCache& images_;
  std::set<std::string>& fonts_;
  PageHandler onPage_;
  GValueBuilder builder_;
  Place place_ = Place::kBeforeRoot;
  std::string rootKey_;
  bool sawPages_ = false;
  std::string title_;
  size_t pages_ = 0;
  std::string fault_;
  bool stopped_ = false;
  bool syntaxError_ = false;
  size_t syntaxPosition_ = 0;
  bool numberTooLarge_ = false;
};

// Hands the bytes of a WinInputFile to the parser in blocks.
class GFileStreamBuffer : public std::streambuf {
 public:
  explicit GFileStreamBuffer(const WinInputFile& file) : file_(file) {}

 protected:
  int_type underflow() override {
    const int64_t got = file_.ReadAt(offset_, buffer_, sizeof(buffer_));
    if (got <= 0) {
      failed_ = got < 0;
      return traits_type::eof();
    }
    offset_ += static_cast<uint64_t>(got);
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 public:
  bool Failed() const { return failed_; }

 private:
  const WinInputFile& file_;
  uint64_t offset_ = 0;
  bool failed_ = false;
  char buffer_[65536];
};

// One pass over a script's text (a string or a file): the pages handed to
// `onPage` in order. False and the one-line message of the first problem:
// text that is not JSON, then the first fault of structure or field.
// `*stopped` is set when `onPage` stopped the pass.
bool ReadScriptPass(const std::string* text, const WinInputFile* file, const std::string& name,
                    const std::filesystem::path& base, GImageCache& images,
                    std::set<std::string>& fonts, const GScriptEvents::PageHandler& onPage,
                    std::string* title, size_t* pages, bool* stopped, std::string* error) {
  GScriptEvents events(name, base, images, fonts, onPage);
  const auto readText = [text, file](uint64_t at, char* buffer, size_t count) -> int64_t {
    if (file != nullptr) return file->ReadAt(at, buffer, count);
    if (at >= text->size()) return 0;
    count = std::min<size_t>(count, text->size() - static_cast<size_t>(at));
    std::memcpy(buffer, text->data() + at, count);
    return static_cast<int64_t>(count);
  };
  bool readFailed = false;
  try {
    if (file != nullptr) {
      GFileStreamBuffer buffer(*file);
      std::istream stream(&buffer);
      Json::sax_parse(stream, &events);
      readFailed = buffer.Failed();
    } else {
      Json::sax_parse(*text, &events);
    }
  } catch (const std::exception& problem) {
    *error = "script '" + name + "': " + Escaped(problem.what());
    return false;
  }
  *stopped = events.Stopped();
  if (readFailed) {
    *error = "script '" + name + "' cannot be read";
    return false;
  }
  if (events.Stopped()) return true;
  if (events.SyntaxError()) {
    *error = "script '" + name + "' is not valid JSON (" +
             (events.NumberTooLarge()
                  ? std::string("a number is too large for a double")
                  : LineAndColumn(readText,
                                  events.SyntaxPosition() == 0 ? 0 : events.SyntaxPosition() - 1)) +
             ")";
    return false;
  }
  if (!events.Problem().empty()) {
    *error = events.Problem();
    return false;
  }
  *title = events.Title();
  *pages = events.Pages();
  return true;
}

}  // namespace

const std::vector<GOperationInfo>& OperationKinds() { return kOperationKinds; }

const GOperationInfo& OperationInfo(GOperationKind kind) {
  for (const auto& info : kOperationKinds) {
    if (info.kind == kind) return info;
  }
  return kOperationKinds.front();
}

bool ParseScript(const std::string& text, const std::string& scriptName,
                 const std::filesystem::path& baseDirectory, GScriptDocument* document,
                 std::string* error) {
  GScriptDocument parsed;
  GImageCache images;
  std::set<std::string> fonts;
  bool stopped = false;
  size_t pages = 0;
  const auto keep = [&parsed](size_t, GScriptPage& page) {
    parsed.pages.push_back(std::move(page));
    return true;
  };
  if (!ReadScriptPass(&text, nullptr, Escaped(scriptName), baseDirectory, images, fonts, keep,
                      &parsed.title, &pages, &stopped, error))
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

bool FindUnsupportedOperation(const GScriptDocument& document, std::string* message) {
  for (size_t p = 0; p < document.pages.size(); ++p) {
    if (FindUnsupportedInPage(document.pages[p], p, message)) return true;
  }
  return false;
}

bool GDocumentPages::ReadPages(const PageFunction& page, std::string*) {
  for (size_t p = 0; p < document_.pages.size(); ++p) {
    if (!page(p, document_.pages[p])) break;
  }
  return true;
}

GScriptReader::GScriptReader(size_t maxImages) : images_(maxImages) {}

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
  // The whole script is checked before a job starts on it; pages are only
  // read and dropped.
  std::string unsupported;
  const auto check = [&unsupported](size_t index, GScriptPage& page) {
    if (unsupported.empty()) FindUnsupportedInPage(page, index, &unsupported);
    return true;
  };
  bool stopped = false;
  if (!ReadScriptPass(nullptr, file_.get(), name_, base_, images_, checkedFonts_, check, &title_,
                      &pageCount_, &stopped, error))
    return false;
  if (!unsupported.empty()) {
    *error = unsupported;
    return false;
  }
  return true;
}

bool GScriptReader::ReadPages(const PageFunction& page, std::string* error) {
  if (file_ == nullptr) {
    *error = "script '" + name_ + "' was not opened";
    return false;
  }
  std::string title;
  size_t pages = 0;
  bool stopped = false;
  const auto play = [&page](size_t index, GScriptPage& read) { return page(index, read); };
  // Open read it whole without a fault: any now is a file that changed.
  std::string problem;
  const bool read = ReadScriptPass(nullptr, file_.get(), name_, base_, images_, checkedFonts_, play,
                                   &title, &pages, &stopped, &problem);
  if (!read || (!stopped && (pages != pageCount_ || title != title_))) {
    *error = "script '" + name_ + "' changed while it was printed";
    return false;
  }
  return true;
}
