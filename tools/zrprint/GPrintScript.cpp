#include "zrprint/GPrintScript.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "rw/RWWString.h"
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
    {GOperationKind::kText, "text", false},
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

void CheckFontFile(const std::filesystem::path& path, const std::string& what) {
  WinInputFile file;
  const WinInputStatus status = file.Open(path.string(), kMaxInputFileBytes);
  if (status != WinInputStatus::kOpen)
    Fail(what + ": " + InputFileProblem("font file", path.string(), status));
  uint8_t tag[4] = {};
  const bool trueType = file.ReadAt(0, tag, 4) == 4 &&
                        ((tag[0] == 0 && tag[1] == 1 && tag[2] == 0 && tag[3] == 0) ||
                         (tag[0] == 't' && tag[1] == 'r' && tag[2] == 'u' && tag[3] == 'e'));
  if (!trueType) Fail(what + ": font file '" + Escaped(path.string()) + "' is not a TrueType font");
}

void ReadOperation(GFieldReader& reader, const std::filesystem::path& base, GScriptOperation* op) {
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
      if (!ReadBmpFile(path.string(), &op->image, &problem)) Fail(reader.Place() + ": " + problem);
      // One image pixel per point unless a size is given.
      op->width = op->image.width;
      op->height = op->image.height;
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
      const std::filesystem::path path = ScriptFile(base, op->fontFile);
      CheckFontFile(path, reader.Place());
      op->fontFile = path.string();
      return;
    }
  }
}

std::string LineAndColumn(const std::string& text, size_t byte) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void ReadDocument(const Json& root, const std::string& scriptName,
                  const std::filesystem::path& base, GScriptDocument* document) {
  GFieldReader reader(root, "script '" + scriptName + "'");
  if (const Json* title = reader.Optional("title"))
    document->title = String(*title, reader.Field("title"));
  const Json& pages = reader.Required("pages");
  if (!pages.is_array()) Fail(reader.Field("pages") + " must be an array, not " + TypeName(pages));
  if (pages.empty()) Fail(reader.Field("pages") + " holds no page");
  if (pages.size() > kMaxPages)
    Fail(reader.Field("pages") + " holds " + std::to_string(pages.size()) + " pages (at most " +
         std::to_string(kMaxPages) + ")");
  reader.CheckNoOthers();

  const std::string prefix = "script '" + scriptName + "': ";
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string pagePlace = prefix + "page " + std::to_string(p + 1);
    GFieldReader pageReader(pages[p], pagePlace);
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
      ReadOperation(opReader, base, &op);
      opReader.CheckNoOthers();
      page.operations.push_back(std::move(op));
    }
    document->pages.push_back(std::move(page));
  }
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
  const std::string name = Escaped(scriptName);
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& problem) {
    *error = "script '" + name + "' is not valid JSON (" +
             LineAndColumn(text, problem.byte == 0 ? 0 : problem.byte - 1) + ")";
    return false;
  } catch (const Json::out_of_range&) {
    *error = "script '" + name + "' is not valid JSON (a number is too large for a double)";
    return false;
  } catch (const Json::exception& problem) {
    *error = "script '" + name + "' is not valid JSON (" + Escaped(problem.what()) + ")";
    return false;
  }
  GScriptDocument parsed;
  try {
    ReadDocument(root, name, baseDirectory, &parsed);
  } catch (const GScriptFault& fault) {
    *error = fault.message;
    return false;
  } catch (const std::exception& problem) {
    *error = "script '" + name + "': " + Escaped(problem.what());
    return false;
  }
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
    const auto& operations = document.pages[p].operations;
    for (size_t o = 0; o < operations.size(); ++o) {
      if (OperationInfo(operations[o].kind).supported) continue;
      *message = "page " + std::to_string(p + 1) + ", operation " + std::to_string(o + 1) + ": \"" +
                 operations[o].name + "\" is not supported by this driver yet";
      return true;
    }
  }
  return false;
}
