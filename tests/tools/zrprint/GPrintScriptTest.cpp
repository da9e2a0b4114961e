// Reading page-description scripts: a script with every kind of operation,
// each row of the operation table written and read back, and a table of
// broken scripts with the one-line message each gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "zrprint/GPrintScript.h"
#include "zrprint/GSampleDocument.h"
#include "zrprint/GScriptPageEvents.h"

namespace {

class PrintScript : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> bmp = SampleBmpBytes(4, 2);
    std::ofstream(dir_.Path() / "picture.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    // A real face, and a file with only the TrueType signature.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               dir_.Path() / "font.ttf");
    std::string stub(64, '\0');
    stub[1] = 1;
    std::ofstream(dir_.Path() / "stub.ttf", std::ios::binary) << stub;
  }

  bool Parse(const std::string& text, GScriptDocument* document, std::string* error) {
    return ParseScript(text, "doc.json", dir_.Path(), document, error);
  }
  // Parse, after the text has read alike, pages and message, with each of
  // the reader's quicker ways turned off (GScriptReading): the benchmark
  // that measures them must compare the same work.
  bool ParseEveryWay(const std::string& text, GScriptDocument* document, std::string* error) {
    constexpr GScriptReading kWays[] = {
        {.quick = false, .pageText = true, .pageEvents = true},
        {.quick = true, .pageText = false, .pageEvents = true},
        {.quick = true, .pageText = false, .pageEvents = false},
        {.quick = true, .pageText = true, .pageEvents = false},
        {.quick = false, .pageText = false, .pageEvents = false},
    };
    const bool read = Parse(text, document, error);
    for (const GScriptReading& way : kWays) {
      const std::string name = std::string("quick ") + (way.quick ? "on" : "off") + ", page text " +
                               (way.pageText ? "on" : "off") + ", page events " +
                               (way.pageEvents ? "on" : "off");
      GScriptDocument other;
      std::string otherError;
      EXPECT_EQ(ParseScript(text, "doc.json", dir_.Path(), &other, &otherError, way), read) << name;
      EXPECT_EQ(otherError, read ? "" : *error) << name;
      if (!read) continue;
      EXPECT_EQ(other.title, document->title) << name;
      EXPECT_EQ(other.pages.size(), document->pages.size()) << name;
      for (size_t p = 0; p < std::min(other.pages.size(), document->pages.size()); ++p)
        EXPECT_TRUE(WithoutImages(other.pages[p]) == WithoutImages(document->pages[p]))
            << name << ": page " << p + 1;
    }
    return read;
  }
  // A page's operations, each image (read into each reading's own cache)
  // left out but its size kept.
  static std::vector<GScriptOperation> WithoutImages(const GScriptPage& page) {
    std::vector<GScriptOperation> operations = page.operations;
    for (GScriptOperation& op : operations) {
      if (op.image != nullptr) op.width += op.image->width * 1000 + op.image->height;
      op.image = nullptr;
    }
    return operations;
  }
  std::string Dir() const { return dir_.Path().string(); }

  ScopedTemporaryDirectory dir_;
};

std::string OnePage(const std::string& operation) {
  return R"({"pages": [{"operations": [)" + operation + "]}]}";
}

// A script with every kind of operation and most of their fields, its font
// and image beside it.
std::string EveryKindScript() {
  return R"({
    "title": "Report",
    "comment": "comments are allowed anywhere",
    "pages": [
      {"operations": [
        {"op": "line", "from": [1, 2], "to": [3, 4]},
        {"op": "polyline", "points": [[0, 0], [1, 1]], "pen": {"width": 0, "style": "dot"}},
        {"op": "polygon", "points": [[0, 0], [9, 0], [5, 5]], "brush": {"color": "#10a0FF"},
         "fill-mode": "winding"},
        {"op": "bezier", "points": [[0, 0], [1, 1], [2, 1], [3, 0]], "pen": {"color": [1, 2, 3]}},
        {"op": "rectangle", "rect": [0, 0, 10, 10], "pen": {"width": 2},
         "brush": {"color": "#000000", "hatch": "diagonal-cross"}},
        {"op": "roundrect", "rect": [0, 0, 10, 20], "radius": [8, 3]},
        {"op": "ellipse", "rect": [0, 0, 10, 5]},
        {"op": "arc", "rect": [0, 0, 10, 10], "start-angle": -45, "sweep-angle": 270}
      ]},
      {"operations": [
        {"op": "path", "figures": [{"start": [0, 0], "segments": [
           {"lines": [[5, 0]]}, {"beziers": [[6, 1], [6, 2], [5, 3]]}], "closed": true}],
         "brush": {"color": "#FFFFFF"}},
        {"op": "clip-rectangles", "rectangles": [[0, 0, 5, 5], [5, 5, 9, 9]]},
        {"op": "clip-path", "figures": [{"start": [0, 0], "segments": [{"lines": [[1, 1]]}]}],
         "fill-mode": "winding"},
        {"op": "reset-clip"},
        {"op": "bitmap", "file": "picture.bmp", "at": [72, 72]},
        {"op": "bitmap", "file": "picture.bmp", "at": [0, 0], "size": [40, 20]},
        {"op": "text", "font": "font.ttf", "size": 12, "at": [72, 100],
         "string": "Grüße €", "color": "#FF0000", "angle": 30, "extra": 1.5,
         "underline": true, "strike-out": false, "background": "#00FF00"}
      ]},
      {"operations": []}
    ]})";
}

TEST_F(PrintScript, ReadsEveryKindOfOperation) {
  const std::string text = EveryKindScript();
  GScriptDocument document;
  std::string error;
  ASSERT_TRUE(ParseEveryWay(text, &document, &error)) << error;
  EXPECT_EQ(document.title, "Report");
  ASSERT_EQ(document.pages.size(), 3u);
  const auto& first = document.pages[0].operations;
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(first[0].kind, GOperationKind::kLine);
  EXPECT_EQ(first[0].points, (std::vector<GScriptPoint>{{1, 2}, {3, 4}}));
  ASSERT_TRUE(first[0].pen.has_value()) << "a shape without pen or brush gets the default pen";
  EXPECT_EQ(first[0].pen->width, 1);
  EXPECT_EQ(first[1].pen->width, 0);
  EXPECT_EQ(first[1].pen->style, GPenStyle::kDot);
  EXPECT_FALSE(first[2].pen.has_value());
  EXPECT_EQ(first[2].brush->color, 0x10A0FFu);
  EXPECT_EQ(first[2].fillMode, GFillMode::kWinding);
  EXPECT_EQ(first[3].pen->color, 0x010203u);
  EXPECT_EQ(first[4].brush->hatch, GHatchStyle::kDiagonalCross);
  EXPECT_EQ(first[5].radiusX, 5) << "a radius beyond half the width rounds the whole side";
  EXPECT_EQ(first[5].radiusY, 3);
  EXPECT_EQ(first[7].startAngle, -45);
  EXPECT_EQ(first[7].sweepAngle, 270);

  const auto& second = document.pages[1].operations;
  ASSERT_EQ(second.size(), 7u);
  EXPECT_EQ(second[0].figures[0].segments.size(), 2u);
  EXPECT_TRUE(second[0].figures[0].closed);
  EXPECT_EQ(second[1].rectangles.size(), 2u);
  EXPECT_EQ(second[2].kind, GOperationKind::kClipPath);
  EXPECT_EQ(second[3].kind, GOperationKind::kResetClip);
  EXPECT_EQ(second[4].image->width, 4);
  EXPECT_EQ(second[4].width, 4) << "one image pixel per point without a size";
  EXPECT_EQ(second[5].width, 40);
  EXPECT_EQ(second[5].height, 20);
  EXPECT_EQ(second[6].text, u"Grüße €");
  EXPECT_EQ(second[6].fontSize, 12);
  EXPECT_EQ(second[6].textColor, 0xFF0000u);
  EXPECT_EQ(second[6].angle, 30);
  EXPECT_EQ(second[6].extra, 1.5);
  EXPECT_TRUE(second[6].underline);
  EXPECT_FALSE(second[6].strikeOut);
  EXPECT_EQ(second[6].background, std::optional<GScriptColor>(0x00FF00u));
  EXPECT_FALSE(second[5].background.has_value());
  EXPECT_EQ(second[6].fontFile, (dir_.Path() / "font.ttf").string())
      << "relative names are read from the script's directory";
  EXPECT_TRUE(document.pages[2].operations.empty());
}

// What a reader hands to a job (from its spool) is what loading reads, field
// for field, the images decoded alike.
TEST_F(PrintScript, AReaderHandsOutEveryFieldAsLoadingReadsIt) {
  const std::string path = (dir_.Path() / "every.json").string();
  std::ofstream(path) << EveryKindScript();
  GScriptDocument whole;
  std::string error;
  ASSERT_TRUE(LoadScript(path, &whole, &error)) << error;
  GScriptReader reader;
  ASSERT_TRUE(reader.Open(path, &error)) << error;
  size_t pages = 0;
  ASSERT_TRUE(reader.ReadPages(
      [&](size_t index, const GScriptPage& page) {
        const auto& expected = whole.pages[index].operations;
        EXPECT_EQ(page.operations.size(), expected.size()) << "page " << index + 1;
        for (size_t o = 0; o < std::min(page.operations.size(), expected.size()); ++o) {
          GScriptOperation read = page.operations[o];
          GScriptOperation loaded = expected[o];
          EXPECT_EQ(read.image == nullptr, loaded.image == nullptr);
          if (read.image != nullptr && loaded.image != nullptr) {
            EXPECT_EQ(read.image->bits, loaded.image->bits);
          }
          read.image = loaded.image = nullptr;
          EXPECT_TRUE(read == loaded) << "page " << index + 1 << ", operation " << o + 1;
        }
        ++pages;
        return true;
      },
      &error))
      << error;
  EXPECT_EQ(pages, whole.pages.size());
}

// Every row of the operation table, its operation written as a script with
// all the row's fields and read back: each field keeps its value, none of
// them is refused, and the kind and name come from the row. The writers know
// the script's notation; a row with a field they do not know fails here.
TEST_F(PrintScript, EveryOperationKindReadsBackWhatItWrote) {
  GScriptOperation sample;
  sample.points = {{10, 20}, {30, 40}, {50, 60}, {70, 80}};
  sample.rect = {10, 20, 110, 220};
  sample.radiusX = 5;
  sample.radiusY = 7;
  sample.startAngle = -45;
  sample.sweepAngle = 270;
  sample.figures = {{{1, 2}, {{false, {{3, 4}}}, {true, {{5, 6}, {7, 8}, {9, 10}}}}, true}};
  sample.rectangles = {{0, 0, 5, 5}, {5, 5, 9, 9}};
  sample.pen = GScriptPen{2.5, 0x102030, GPenStyle::kDashDot};
  sample.brush = GScriptBrush{0xA0B0C0, GHatchStyle::kForwardDiagonal};
  sample.fillMode = GFillMode::kWinding;
  sample.imageFile = (dir_.Path() / "picture.bmp").string();
  sample.at = {72, 144};
  sample.width = 40;
  sample.height = 20;
  sample.fontFile = (dir_.Path() / "font.ttf").string();
  sample.fontSize = 11.5;
  sample.text = u"Grüße";
  sample.textColor = 0x00FF00;
  sample.angle = 30;
  sample.extra = 1.5;
  sample.underline = sample.strikeOut = sample.bold = sample.italic = true;
  sample.background = 0x0000FF;

  const auto number = [](double value) {
    std::ostringstream text;
    text << value;
    return text.str();
  };
  const auto point = [&](const GScriptPoint& p) {
    return "[" + number(p.x) + ", " + number(p.y) + "]";
  };
  const auto points = [&](const std::vector<GScriptPoint>& list) {
    std::string text;
    for (const auto& p : list) text += (text.empty() ? "" : ", ") + point(p);
    return "[" + text + "]";
  };
  const auto rect = [&](const GScriptRect& r) {
    return "[" + number(r.left) + ", " + number(r.top) + ", " + number(r.right) + ", " +
           number(r.bottom) + "]";
  };
  const auto color = [](GScriptColor value) {
    char text[16];
    std::snprintf(text, sizeof text, "\"#%06X\"", value);
    return std::string(text);
  };
  const auto sameRect = [](const GScriptRect& a, const GScriptRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  const auto sameFigures = [](const GScriptOperation& a, const GScriptOperation& b) {
    if (a.figures.size() != b.figures.size()) return false;
    for (size_t f = 0; f < a.figures.size(); ++f) {
      const auto& x = a.figures[f];
      const auto& y = b.figures[f];
      if (!(x.start == y.start) || x.closed != y.closed || x.segments.size() != y.segments.size())
        return false;
      for (size_t s = 0; s < x.segments.size(); ++s) {
        if (x.segments[s].bezier != y.segments[s].bezier ||
            x.segments[s].points != y.segments[s].points)
          return false;
      }
    }
    return true;
  };
  const auto figures = [&](const GScriptOperation& op) {
    std::string text;
    for (const auto& figure : op.figures) {
      std::string segments;
      for (const auto& segment : figure.segments) {
        segments += (segments.empty() ? "" : ", ") + std::string("{\"") +
                    (segment.bezier ? "beziers" : "lines") + "\": " + points(segment.points) + "}";
      }
      text += (text.empty() ? "" : ", ") + std::string("{\"start\": ") + point(figure.start) +
              ", \"segments\": [" + segments +
              "], \"closed\": " + (figure.closed ? "true" : "false") + "}";
    }
    return "[" + text + "]";
  };

  // Each field: its value as the script gives it, and whether two
  // operations agree on it.
  using Op = const GScriptOperation&;
  struct Field {
    std::function<std::string(Op)> write;
    std::function<bool(Op, Op)> same;
  };
  const std::map<std::string, Field> fields = {
      {"from",
       {[&](Op o) { return point(o.points[0]); },
        [](Op a, Op b) { return a.points[0] == b.points[0]; }}},
      {"to",
       {[&](Op o) { return point(o.points[1]); },
        [](Op a, Op b) { return a.points[1] == b.points[1]; }}},
      {"points",
       {[&](Op o) { return points(o.points); }, [](Op a, Op b) { return a.points == b.points; }}},
      {"rect",
       {[&](Op o) { return rect(o.rect); }, [&](Op a, Op b) { return sameRect(a.rect, b.rect); }}},
      {"radius",
       {[&](Op o) { return "[" + number(o.radiusX) + ", " + number(o.radiusY) + "]"; },
        [](Op a, Op b) { return a.radiusX == b.radiusX && a.radiusY == b.radiusY; }}},
      {"start-angle",
       {[&](Op o) { return number(o.startAngle); },
        [](Op a, Op b) { return a.startAngle == b.startAngle; }}},
      {"sweep-angle",
       {[&](Op o) { return number(o.sweepAngle); },
        [](Op a, Op b) { return a.sweepAngle == b.sweepAngle; }}},
      {"figures", {figures, sameFigures}},
      {"rectangles",
       {[&](Op o) {
          std::string text;
          for (const auto& r : o.rectangles) text += (text.empty() ? "" : ", ") + rect(r);
          return "[" + text + "]";
        },
        [&](Op a, Op b) {
          return a.rectangles.size() == b.rectangles.size() &&
                 std::equal(a.rectangles.begin(), a.rectangles.end(), b.rectangles.begin(),
                            sameRect);
        }}},
      {"pen",
       {[&](Op o) {
          return "{\"width\": " + number(o.pen->width) + ", \"color\": " + color(o.pen->color) +
                 ", \"style\": \"dash-dot\"}";
        },
        [](Op a, Op b) {
          return a.pen && b.pen && a.pen->width == b.pen->width && a.pen->color == b.pen->color &&
                 a.pen->style == b.pen->style;
        }}},
      {"brush",
       {[&](Op o) {
          return "{\"color\": " + color(o.brush->color) + ", \"hatch\": \"forward-diagonal\"}";
        },
        [](Op a, Op b) {
          return a.brush && b.brush && a.brush->color == b.brush->color &&
                 a.brush->hatch == b.brush->hatch;
        }}},
      {"fill-mode",
       {[](Op) { return std::string("\"winding\""); },
        [](Op a, Op b) { return a.fillMode == b.fillMode; }}},
      {"file",
       {[](Op o) { return "\"" + o.imageFile + "\""; },
        [](Op a, Op b) { return a.imageFile == b.imageFile && b.image != nullptr; }}},
      {"at", {[&](Op o) { return point(o.at); }, [](Op a, Op b) { return a.at == b.at; }}},
      // A bitmap's size on the page, a text's size in points.
      {"size",
       {[&](Op o) {
          return o.kind == GOperationKind::kText
                     ? number(o.fontSize)
                     : "[" + number(o.width) + ", " + number(o.height) + "]";
        },
        [](Op a, Op b) {
          return a.kind == GOperationKind::kText ? a.fontSize == b.fontSize
                                                 : a.width == b.width && a.height == b.height;
        }}},
      {"font",
       {[](Op o) { return "\"" + o.fontFile + "\""; },
        [](Op a, Op b) { return a.fontFile == b.fontFile; }}},
      {"string",
       {[](Op) { return std::string("\"Gr\\u00fc\\u00dfe\""); },
        [](Op a, Op b) { return a.text == b.text; }}},
      {"color",
       {[&](Op o) { return color(o.textColor); },
        [](Op a, Op b) { return a.textColor == b.textColor; }}},
      {"angle",
       {[&](Op o) { return number(o.angle); }, [](Op a, Op b) { return a.angle == b.angle; }}},
      {"extra",
       {[&](Op o) { return number(o.extra); }, [](Op a, Op b) { return a.extra == b.extra; }}},
      {"underline",
       {[](Op o) { return std::string(o.underline ? "true" : "false"); },
        [](Op a, Op b) { return a.underline == b.underline; }}},
      {"strike-out",
       {[](Op o) { return std::string(o.strikeOut ? "true" : "false"); },
        [](Op a, Op b) { return a.strikeOut == b.strikeOut; }}},
      {"bold",
       {[](Op o) { return std::string(o.bold ? "true" : "false"); },
        [](Op a, Op b) { return a.bold == b.bold; }}},
      {"italic",
       {[](Op o) { return std::string(o.italic ? "true" : "false"); },
        [](Op a, Op b) { return a.italic == b.italic; }}},
      {"background",
       {[&](Op o) { return color(*o.background); },
        [](Op a, Op b) { return a.background == b.background; }}},
  };

  for (const GOperationInfo& row : OperationKinds()) {
    GScriptOperation written = sample;
    written.kind = row.kind;
    std::string object = std::string("{\"op\": \"") + row.name + "\"";
    for (const char* name : row.fields) {
      const auto field = fields.find(name);
      if (field == fields.end()) {
        ADD_FAILURE() << row.name << ": no writer for field '" << name << "'";
        continue;
      }
      object += std::string(", \"") + name + "\": " + field->second.write(written);
    }
    object += "}";

    GScriptDocument document;
    std::string error;
    ASSERT_TRUE(Parse(OnePage(object), &document, &error)) << object << "\n" << error;
    const GScriptOperation& read = document.pages[0].operations[0];
    EXPECT_EQ(read.kind, row.kind) << row.name;
    EXPECT_EQ(read.name, row.name);
    for (const char* name : row.fields) {
      const auto field = fields.find(name);
      if (field == fields.end()) continue;
      EXPECT_TRUE(field->second.same(written, read)) << row.name << ": '" << name << "'";
    }
  }
}

TEST_F(PrintScript, BrokenScriptsNameTheirProblem) {
  const std::string p = "script 'doc.json': page 1, operation 1";
  const struct {
    const char* edge;
    std::string text;
    std::string message;
  } cases[] = {
      {"not JSON", R"({"pages": [})", "script 'doc.json' is not valid JSON (line 1, column 12)"},
      {"not JSON on a later line", "{\n  \"pages\": [\n    {,\n",
       "script 'doc.json' is not valid JSON (line 3, column 6)"},
      {"root not an object", "[1]", "script 'doc.json': expected an object, found an array"},
      {"no pages", "{}", "script 'doc.json': 'pages' is missing"},
      {"pages empty", R"({"pages": []})", "script 'doc.json': 'pages' holds no page"},
      {"pages not an array", R"({"pages": {}})",
       "script 'doc.json': 'pages' must be an array, not an object"},
      {"unknown top-level field", R"({"pages": [{"operations": []}], "colour": 1})",
       "script 'doc.json': unknown field 'colour'"},
      {"page not an object", R"({"pages": [3]})",
       "script 'doc.json': page 1: expected an object, found a number"},
      {"page without operations", R"({"pages": [{}]})",
       "script 'doc.json': page 1: 'operations' is missing"},
      {"what a page holds besides its operations comes before them",
       R"({"pages": [{"operations": [{"op": "circle"}], "colour": 1}]})",
       "script 'doc.json': page 1: unknown field 'colour'"},
      {"the last operations count", R"({"pages": [{"operations": [{"op": "circle"}],
                                                   "operations": 7}]})",
       "script 'doc.json': page 1: 'operations' must be an array, not a number"},
      {"operation without op", OnePage(R"({"from": [0, 0]})"), p + ": 'op' is missing"},
      {"op not a string", OnePage(R"({"op": 5})"), p + ": 'op' must be a string, not a number"},
      {"unknown op", OnePage(R"({"op": "circle"})"),
       p + ": unknown operation \"circle\" (known: line, polyline, polygon, bezier, rectangle, "
           "roundrect, ellipse, arc, path, clip-rectangles, clip-path, reset-clip, bitmap, text)"},
      {"field missing", OnePage(R"({"op": "line", "from": [0, 0]})"),
       p + " (\"line\"): 'to' is missing"},
      {"point of one number", OnePage(R"({"op": "line", "from": [1], "to": [0, 0]})"),
       p + " (\"line\"): 'from' must be a point [x, y], not an array"},
      {"coordinate far off the page", OnePage(R"({"op": "line", "from": [0, 0], "to": [0, 1e6]})"),
       p + " (\"line\"): 'to' y must lie between -100000 and 100000 (is 1000000)"},
      {"coordinate not a number", OnePage(R"({"op": "line", "from": ["a", 0], "to": [0, 0]})"),
       p + " (\"line\"): 'from' x must be a number, not a string"},
      {"brush on a line", OnePage(R"({"op": "line", "from": [0, 0], "to": [1, 1],
                                      "brush": {"color": "#000000"}})"),
       p + " (\"line\"): unknown field 'brush'"},
      {"polyline of one point", OnePage(R"({"op": "polyline", "points": [[0, 0]]})"),
       p + " (\"polyline\"): 'points' needs at least 2 points (has 1)"},
      {"polygon of two points", OnePage(R"({"op": "polygon", "points": [[0, 0], [1, 1]]})"),
       p + " (\"polygon\"): 'points' needs at least 3 points (has 2)"},
      {"bezier with a partial curve",
       OnePage(R"({"op": "bezier", "points": [[0, 0], [1, 1], [2, 2], [3, 3], [4, 4]]})"),
       p + " (\"bezier\"): 'points' needs a start point and 3 points per curve (has 5)"},
      {"empty rectangle", OnePage(R"({"op": "rectangle", "rect": [10, 10, 5, 20]})"),
       p + " (\"rectangle\"): 'rect' is empty: right must exceed left and bottom must exceed top "
           "([10, 10, 5, 20])"},
      {"short colour", OnePage(R"({"op": "ellipse", "rect": [0, 0, 1, 1],
                                   "pen": {"color": "#12345"}})"),
       p + " (\"ellipse\"): 'pen': 'color' must be a colour \"#RRGGBB\", not \"#12345\""},
      {"colour component past 255", OnePage(R"({"op": "ellipse", "rect": [0, 0, 1, 1],
                                                "brush": {"color": [0, 0, 256]}})"),
       p + " (\"ellipse\"): 'brush': 'color' components must be whole numbers from 0 to 255"},
      {"brush without colour", OnePage(R"({"op": "ellipse", "rect": [0, 0, 1, 1], "brush": {}})"),
       p + " (\"ellipse\"): 'brush': 'color' is missing"},
      {"misspelt pen field", OnePage(R"({"op": "ellipse", "rect": [0, 0, 1, 1],
                                         "pen": {"widht": 2}})"),
       p + " (\"ellipse\"): 'pen': unknown field 'widht'"},
      {"pen style", OnePage(R"({"op": "ellipse", "rect": [0, 0, 1, 1], "pen": {"style": "wavy"}})"),
       p + " (\"ellipse\"): 'pen': 'style' must be solid, dash, dot or dash-dot, not \"wavy\""},
      {"negative pen width", OnePage(R"({"op": "ellipse", "rect": [0, 0, 1, 1],
                                         "pen": {"width": -1}})"),
       p + " (\"ellipse\"): 'pen': 'width' must lie between 0 and 1000 (is -1)"},
      {"hatch", OnePage(R"({"op": "ellipse", "rect": [0, 0, 1, 1],
                            "brush": {"color": "#000000", "hatch": "dots"}})"),
       p + " (\"ellipse\"): 'brush': 'hatch' must be horizontal, vertical, forward-diagonal, "
           "backward-diagonal, cross or diagonal-cross, not \"dots\""},
      {"fill mode", OnePage(R"({"op": "polygon", "points": [[0, 0], [1, 0], [1, 1]],
                                "fill-mode": "even-odd"})"),
       p + " (\"polygon\"): 'fill-mode' must be alternate or winding, not \"even-odd\""},
      {"radius not a number", OnePage(R"({"op": "roundrect", "rect": [0, 0, 9, 9],
                                          "radius": "big"})"),
       p + " (\"roundrect\"): 'radius' must be a number, not a string"},
      {"arc without sweep", OnePage(R"({"op": "arc", "rect": [0, 0, 9, 9], "start-angle": 0,
                                        "sweep-angle": 0})"),
       p + " (\"arc\"): 'sweep-angle' must not be 0"},
      {"arc past a full turn", OnePage(R"({"op": "arc", "rect": [0, 0, 9, 9], "start-angle": 0,
                                           "sweep-angle": 400})"),
       p + " (\"arc\"): 'sweep-angle' must lie between -360 and 360 (is 400)"},
      {"path without figures", OnePage(R"({"op": "path", "figures": []})"),
       p + " (\"path\"): 'figures' must be a non-empty array of figures"},
      {"segment of both kinds", OnePage(R"({"op": "path", "figures": [{"start": [0, 0],
         "segments": [{"lines": [[1, 1]], "beziers": [[1, 1], [2, 2], [3, 3]]}]}]})"),
       p + " (\"path\"): 'figures' figure 1, segment 1: give either 'lines' or 'beziers'"},
      {"partial curve in a path", OnePage(R"({"op": "clip-path", "figures": [{"start": [0, 0],
         "segments": [{"beziers": [[1, 1], [2, 2]]}]}]})"),
       p + " (\"clip-path\"): 'figures' figure 1, segment 1: 'beziers' needs 3 points per curve "
           "(has 2)"},
      {"closed not a flag", OnePage(R"({"op": "path", "figures": [{"start": [0, 0],
         "segments": [{"lines": [[1, 1]]}], "closed": 1}]})"),
       p + " (\"path\"): 'figures' figure 1: 'closed' must be true or false"},
      {"no clip rectangles", OnePage(R"({"op": "clip-rectangles", "rectangles": []})"),
       p + " (\"clip-rectangles\"): 'rectangles' must be a non-empty array of rectangles"},
      {"empty clip rectangle", OnePage(R"({"op": "clip-rectangles",
                                           "rectangles": [[0, 0, 5, 5], [3, 3, 3, 4]]})"),
       p + " (\"clip-rectangles\"): 'rectangles' rectangle 2 is empty: right must exceed left and "
           "bottom must exceed top ([3, 3, 3, 4])"},
      {"field on reset-clip", OnePage(R"({"op": "reset-clip", "rect": [0, 0, 1, 1]})"),
       p + " (\"reset-clip\"): unknown field 'rect'"},
      {"missing image", OnePage(R"({"op": "bitmap", "file": "missing.bmp", "at": [0, 0]})"),
       p + " (\"bitmap\"): image file '" + (dir_.Path() / "missing.bmp").string() +
           "' does not exist"},
      {"image that is no BMP", OnePage(R"({"op": "bitmap", "file": "font.ttf", "at": [0, 0]})"),
       p + " (\"bitmap\"): image file '" + (dir_.Path() / "font.ttf").string() +
           "': not a BMP file: it does not start with 'BM'"},
      {"image size of one number", OnePage(R"({"op": "bitmap", "file": "picture.bmp",
                                               "at": [0, 0], "size": [3]})"),
       p + " (\"bitmap\"): 'size' must be [width, height], not an array"},
      {"missing font", OnePage(R"({"op": "text", "font": "nofont.ttf", "size": 10, "at": [0, 0],
                                   "string": "x"})"),
       p + " (\"text\"): font file '" + (dir_.Path() / "nofont.ttf").string() + "' does not exist"},
      {"font that is no TrueType", OnePage(R"({"op": "text", "font": "picture.bmp", "size": 10,
                                               "at": [0, 0], "string": "x"})"),
       p + " (\"text\"): font file '" + (dir_.Path() / "picture.bmp").string() +
           "' is not a TrueType font"},
      {"font that is a folder", OnePage(R"({"op": "text", "font": ".", "size": 10, "at": [0, 0],
                                            "string": "x"})"),
       p + " (\"text\"): font file '" + (dir_.Path() / ".").string() + "' is not a regular file"},
      {"font with the signature alone", OnePage(R"({"op": "text", "font": "stub.ttf",
                                                    "size": 10, "at": [0, 0], "string": "x"})"),
       p + " (\"text\"): font file '" + (dir_.Path() / "stub.ttf").string() +
           "' is not a usable TrueType font (not a TrueType font file)"},
      {"underline not a flag", OnePage(R"({"op": "text", "font": "font.ttf", "size": 10,
                                           "at": [0, 0], "string": "x", "underline": 1})"),
       p + " (\"text\"): 'underline' must be true or false"},
      {"angle beyond a turn", OnePage(R"({"op": "text", "font": "font.ttf", "size": 10,
                                          "at": [0, 0], "string": "x", "angle": 400})"),
       p + " (\"text\"): 'angle' must lie between -360 and 360 (is 400)"},
      {"empty text", OnePage(R"({"op": "text", "font": "font.ttf", "size": 10, "at": [0, 0],
                                 "string": ""})"),
       p + " (\"text\"): 'string' is empty"},
      {"zero font size", OnePage(R"({"op": "text", "font": "font.ttf", "size": 0, "at": [0, 0],
                                     "string": "x"})"),
       p + " (\"text\"): 'size' must lie between 0.5 and 1000 (is 0)"},
  };
  for (const auto& c : cases) {
    GScriptDocument document;
    document.title = "kept";
    std::string error;
    EXPECT_FALSE(ParseEveryWay(c.text, &document, &error)) << c.edge;
    EXPECT_EQ(error, c.message) << c.edge;
    EXPECT_EQ(document.title, "kept") << c.edge << ": document changed on failure";
  }
}

// A script that breaks a limit is refused where it does, while it is read:
// the text after it (here, text that is not JSON) is not read, and nothing
// of the script past the limit is held. Every list is counted as it comes:
// the points of a list and of a path, a clip's rectangles, a page's
// operations, any other array; an operation's values and text are bounded.
TEST_F(PrintScript, AScriptIsRefusedAtTheFirstLimitItBreaksWhileItIsRead) {
  const std::string p = "script 'doc.json': page 1, operation 1";
  const auto list = [](size_t count, const std::string& element) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i == 0 ? "" : ", ") + element;
    return text;
  };
  const std::string points = "[" + list(100001, "[1, 2]") + "]";
  const struct {
    const char* edge;
    std::string operations;
    std::string message;
  } cases[] = {
      {"a polyline's points", R"({"op": "polyline", "points": )" + points + "}",
       p + " (\"polyline\"): 'points' holds more than 100000 points"},
      {"the points before the kind", R"({"points": )" + points + R"(, "op": "polyline"})",
       p + ": 'points' holds more than 100000 points"},
      {"a path's figures",
       R"({"op": "path", "figures": [{"start": [0, 0], "segments": [{"lines": [)" +
           list(60000, "[1, 2]") + R"(]}]}, {"start": [0, 0], "segments": [{"beziers": [)" +
           list(60000, "[1, 2]") + "]}]}]}",
       p + " (\"path\"): 'figures' holds more than 100000 points"},
      {"a clip's rectangles",
       R"({"op": "clip-rectangles", "rectangles": [)" + list(100001, "[0, 0, 1, 1]") + "]}",
       p + " (\"clip-rectangles\"): 'rectangles' holds too many rectangles"},
      {"a page's operations", list(100001, R"({"op": "reset-clip"})"),
       "script 'doc.json': page 1: 'operations' holds more than 100000 operations"},
      {"a point of many numbers",
       R"({"op": "line", "from": [)" + list(100001, "1") + R"(], "to": [0, 0]})",
       p + " (\"line\"): an array holds more than 100000 values"},
      {"an operation's text",
       R"({"op": "text", "font": ")" + std::string(size_t{1} << 20, 'f') +
           R"(", "string": "x", "size": 10, "at": [0, 0], "extra": 1, "italic": true})",
       p + " (\"text\"): holds more than 1048576 bytes of text"},
  };
  for (const auto& c : cases) {
    const std::string text = R"({"pages": [{"operations": [)" + c.operations + ", {,,]}]}";
    GScriptDocument document;
    std::string error;
    EXPECT_FALSE(ParseEveryWay(text, &document, &error)) << c.edge;
    EXPECT_EQ(error, c.message) << c.edge;
  }

  // The same from a file, as the programs read it.
  const std::string path = (dir_.Path() / "limit.json").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << R"({"pages": [{"operations": [{"op": "polyline", "points": )" + points + ", {,,";
  GScriptReader reader;
  std::string error;
  EXPECT_FALSE(reader.Open(path, &error));
  EXPECT_EQ(error, "script '" + path + "': page 1, operation 1 (\"polyline\"): 'points' holds " +
                       "more than 100000 points");
}

// Nesting, and the bytes of a string, a name or a number, are counted as
// they are read: text nested or a token long without end is refused where
// it passes the limit (the text after it, not JSON here, is never read),
// in the root as in a page, from a string as from a file of blocks; the
// message names where the reading stopped. The title is held to a text's
// length.
TEST_F(PrintScript, NestingAndLongTokensAreRefusedWhereTheyPassTheLimit) {
  const std::string page = R"({"operations": [{"op": "reset-clip"}]})";
  const auto nested = [](size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  const std::string mib(size_t{1} << 20, '0');
  const std::string deep = "script 'doc.json': arrays and objects nest more than 100 deep";
  const std::string tooLong =
      "script 'doc.json' holds a string or number longer than 1048576 bytes";
  const struct {
    const char* edge;
    std::string text;     // a page and the rest follow it: "], ...}"
    std::string message;  // empty: the script reads
  } cases[] = {
      // The root is the first level, 'pages' the second, a page the third.
      {"100 levels in the root", R"({"comment": )" + nested(99) + R"(, "pages": [)" + page, ""},
      {"101 levels in the root", R"({"comment": )" + nested(100) + R"(, "pages": [)" + page, deep},
      {"100 levels in a page",
       R"({"pages": [{"comment": )" + nested(97) + R"(, "operations": []}, )" + page, ""},
      {"101 levels in a page",
       R"({"pages": [{"comment": )" + nested(98) + R"(, "operations": []}, )" + page,
       "script 'doc.json': page 1: arrays and objects nest more than 100 deep"},
      {"101 levels in an operation",
       R"({"pages": [{"operations": [{"op": "reset-clip", "comment": )" + nested(96) + "}]}, " +
           page,
       "script 'doc.json': page 1: arrays and objects nest more than 100 deep"},
      {"brackets without end after the first problem", "[" + std::string(1000, '['),
       "script 'doc.json': expected an object, found an array"},
      {"objects without end after the first problem",
       [] {
         std::string text = "{";
         for (int i = 0; i < 1000; ++i) text += R"("a": {)";
         return text;
       }(),
       "script 'doc.json': unknown field 'a'"},
      {"a string of the most bytes", R"({"comment": ")" + mib + R"(", "pages": [)" + page, ""},
      {"a string one byte longer", R"({"comment": ")" + mib + R"(7", "pages": [)" + page,
       tooLong + " (line 1, column 1048592)"},
      {"a name one byte longer", R"({")" + mib + R"(7": 1, "pages": [)" + page,
       tooLong + " (line 1, column 1048581)"},
      {"a number of the most bytes", R"({"comment": 0.)" + mib.substr(2) + R"(, "pages": [)" + page,
       ""},
      {"a number one digit longer", R"({"comment": 0.)" + mib.substr(1) + R"(, "pages": [)" + page,
       tooLong + " (line 1, column 1048590)"},
      {"a string one byte longer in a page",
       R"({"pages": [{"comment": ")" + mib + R"(7", "operations": []}, )" + page,
       tooLong + " (line 1, column 1048603)"},
      {"after the first problem", R"({"title": 1, "comment": ")" + mib + R"(7", "pages": [)" + page,
       "script 'doc.json': 'title' must be a string, not a number"},
      {"a title of 10,000 characters",
       R"({"title": ")" + std::string(9999, 'x') + R"(é", "pages": [)" + page, ""},
      {"a title of 10,001 characters",
       R"({"title": ")" + std::string(10000, 'x') + R"(é", "pages": [)" + page,
       "script 'doc.json': 'title' is longer than 10000 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    // What follows the limit is not JSON: a reading that went on would say
    // so instead. (The title's length is counted once it is read whole, as
    // a text's is: what follows it is read.)
    const bool title = c.message.find("'title' is longer") != std::string::npos;
    const std::string text = c.text + (c.message.empty() || title ? "]}" : "], {,,");
    GScriptDocument document;
    std::string error;
    EXPECT_EQ(ParseEveryWay(text, &document, &error), c.message.empty()) << error;
    EXPECT_EQ(error, c.message);

    // From a file, whose blocks of 64 KiB part the long tokens.
    const std::string path = (dir_.Path() / "limit.json").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    GScriptReader reader;
    std::string fileError;
    EXPECT_EQ(reader.Open(path, &fileError), c.message.empty()) << fileError;
    std::string expected = c.message;
    if (const size_t at = expected.find("'doc.json'"); at != std::string::npos)
      expected.replace(at, 10, "'" + path + "'");
    EXPECT_EQ(fileError, expected);
  }
}

// While a page's events are recorded, each operation is handed on as soon
// as it is complete and its events dropped, and a comment's value is
// dropped for a null: a page of any length holds the events of one
// operation, and what the page holds besides its operations.
TEST(PageEventWatch, HoldsOneOperationOfAPageAtATime) {
  struct Listener : GPageEventWatch::Listener {
    void OperationDone(const GScriptPageEvents& events, size_t index, size_t first,
                       size_t last) override {
      GImageCache images;
      GCheckedFonts fonts;
      std::vector<GScriptPageEvents::FontFile> fontFiles;
      const std::filesystem::path base = ".";
      const GScriptPageEvents::Context context{base, images, fonts, fontFiles};
      GScriptOperation op;
      EXPECT_EQ(index, read.size());
      EXPECT_LE(last - first, 20u) << "the comment's value was dropped";
      EXPECT_TRUE(events.ReadOperation(context, first, last, &op)) << "operation " << index + 1;
      read.push_back(op);
    }
    void OperationsAgain() override { ++again; }
    std::vector<GScriptOperation> read;
    int again = 0;
  };
  GScriptPageEvents events;
  GPageEventWatch watch;
  Listener listener;
  std::string broken;
  events.AddStart(false);
  watch.Start();
  events.AddKey("comment");
  events.AddString(std::string(1000, 'c'));
  events.AddKey("operations");
  events.AddStart(true);
  ASSERT_TRUE(watch.Take(events, listener, &broken));
  const size_t before = events.Count();
  EXPECT_EQ(before, 5u) << "the page's start, a comment of null and the operations' start";
  constexpr int kOperations = 3000;
  for (int i = 0; i < kOperations; ++i) {
    events.AddStart(false);
    events.AddKey("op");
    events.AddString("line");
    events.AddKey("from");
    events.AddStart(true);
    events.AddInteger(i);
    events.AddFloat(0.5);
    events.AddEnd(true);
    events.AddKey("comment");
    events.AddStart(true);
    for (int n = 0; n < 1000; ++n) events.AddString("a long comment");
    events.AddEnd(true);
    events.AddKey("to");
    events.AddStart(true);
    events.AddUnsigned(3);
    events.AddInteger(-4);
    events.AddEnd(true);
    events.AddEnd(false);
    // Every few operations the watch looks, as the reader's blocks end.
    if (i % 7 == 6) {
      ASSERT_TRUE(watch.Take(events, listener, &broken)) << broken;
      EXPECT_EQ(events.Count(), before) << "after operation " << i + 1;
    }
  }
  events.AddEnd(true);
  events.AddEnd(false);
  ASSERT_TRUE(watch.Take(events, listener, &broken)) << broken;
  EXPECT_EQ(watch.Operations(), size_t{kOperations});
  ASSERT_EQ(listener.read.size(), size_t{kOperations});
  for (int i = 0; i < kOperations; ++i) {
    const std::vector<GScriptPoint> points = {{static_cast<double>(i), 0.5}, {3, -4}};
    EXPECT_EQ(listener.read[i].points, points) << "operation " << i + 1;
  }
  EXPECT_FALSE(events.PlainPage()) << "the page holds a comment";
  EXPECT_EQ(listener.again, 0);
}

// The text the reader takes and refuses is JSON's, at the edges where JSON
// readers differ: what the bytes may hold around and inside the values, how
// whole numbers too large for 64 bits and repeated names read, and nesting
// deeper than any page.
TEST_F(PrintScript, TheReaderTakesWhatJsonTakesAndNoMore) {
  const std::string page = R"({"operations": []})";
  const std::string p = "script 'doc.json': page 1, operation 1 (\"line\")";
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    const char* edge;
    std::string text;
    std::string message;  // empty: the script reads
  } cases[] = {
      {"a byte order mark first", "\xEF\xBB\xBF{\"pages\": [" + page + "]}", ""},
      {"half a byte order mark", "\xEF\xBB{\"pages\": [" + page + "]}",
       "script 'doc.json' is not valid JSON (line 1, column 3)"},
      // JSON readers take a zero byte for the end of the text.
      {"a zero byte ends the text", "{\"pages\": [" + page + "]}" + std::string(1, '\0') + " [",
       ""},
      {"a zero byte before the end", "{\"pages\": [" + page + "]" + std::string(1, '\0') + "}",
       "script 'doc.json' is not valid JSON (line 1, column 31)"},
      {"a zero byte in a string", std::string("{\"title\": \"a\0b\", \"pages\": []}", 29),
       "script 'doc.json' is not valid JSON (line 1, column 13)"},
      {"a lone low surrogate", R"({"title": "\udc00", "pages": [)" + page + "]}",
       "script 'doc.json' is not valid JSON (line 1, column 17)"},
      {"a lone high surrogate", R"({"title": "\ud800x", "pages": [)" + page + "]}",
       "script 'doc.json' is not valid JSON (line 1, column 18)"},
      {"a byte that is no UTF-8 in a string",
       "{\"title\": \"\xC0\xAF\", \"pages\": [" + page + "]}",
       "script 'doc.json' is not valid JSON (line 1, column 12)"},
      {"a text that ends inside a string", R"({"pages": [{"operations": [{"op": "li)",
       "script 'doc.json' is not valid JSON (line 1, column 38)"},
      {"a whole number beyond 64 bits reads as a double",
       OnePage(R"({"op": "line", "from": [0, 0], "to": [0, 123456789012345678901234]})"),
       p + ": 'to' y must lie between -100000 and 100000 (is 1.2345678901234569e+23)"},
      {"a negative one too",
       OnePage(R"({"op": "line", "from": [0, 0], "to": [0, -123456789012345678901234]})"),
       p + ": 'to' y must lie between -100000 and 100000 (is -1.2345678901234569e+23)"},
      {"an unsigned colour component past the signed range",
       OnePage(R"({"op": "line", "from": [0, 0], "to": [1, 1],
                   "pen": {"color": [0, 0, 18446744073709551615]}})"),
       p + ": 'pen': 'color' components must be whole numbers from 0 to 255"},
      {"a name given twice: the last counts",
       OnePage(R"({"op": "line", "from": [0, 0], "to": [1, 1], "to": "x"})"),
       p + ": 'to' must be a point [x, y], not a string"},
      {"nesting deeper than any page", R"({"title": )" + deep + R"(, "pages": [)" + page + "]}",
       "script 'doc.json': 'title' must be a string, not an array"},
  };
  for (const auto& c : cases) {
    GScriptDocument document;
    std::string error;
    EXPECT_EQ(ParseEveryWay(c.text, &document, &error), c.message.empty())
        << c.edge << ": " << error;
    EXPECT_EQ(error, c.message) << c.edge;
  }
}

// The text is read quickly where the reader is sure of it and by the JSON
// parser otherwise (here: from the start, for a "\u" escape in the title,
// which reads as the letter), and a clean page straight into operations
// (from its text in the quick reading, from its events in the parser's), a
// page the direct ways do not take (here: each "op" given twice, which
// reads as once) through the checking reader's values. All ways must agree on every script, broken
// or not: the scripts below are a page of every kind with one value replaced in turn (numbers,
// strings, lists, objects at the edges of what each field takes, and text
// that is not JSON), and a field dropped or a name changed.
TEST_F(PrintScript, ScriptsReadQuicklyDirectlyAndByValuesAlike) {
  const std::string base = EveryKindScript();
  // The value tokens of the script: numbers, strings and literals.
  struct Token {
    size_t at;
    size_t length;
    bool key;
  };
  std::vector<Token> tokens;
  for (size_t i = 0; i < base.size();) {
    const char c = base[i];
    if (c == '"') {
      size_t end = i + 1;
      while (base[end] != '"') end += base[end] == '\\' ? 2 : 1;
      size_t after = end + 1;
      while (base[after] == ' ' || base[after] == '\n') ++after;
      tokens.push_back({i, end + 1 - i, base[after] == ':'});
      i = end + 1;
    } else if (c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n') {
      size_t end = i;
      while (end < base.size() && std::string_view(",]} \n").find(base[end]) == std::string::npos)
        ++end;
      tokens.push_back({i, end - i, false});
      i = end;
    } else {
      ++i;
    }
  }
  const char* const kValues[] = {
      "0", "-0", "1", "-1", "255", "256", "0.005", "0.5", "1000", "1000.5", "-360", "360.001",
      "1e5", "100001", "1e400", "1.5", "true", "null", "\"\"", "\"x\"", "\"#0a0B0c\"", "\"#0a0B0\"",
      "\"winding\"", "\"dot\"", "\"cross\"", "[]", "[1]", "[1, 2]", "[1, 2, 3]", "[0, 0, 0, 256]",
      "[[0, 0]]", "[[0, 0], [1, 1], [2, 2]]", "{}", "{\"color\": [1, 2, 3]}",
      "[{\"start\": [0, 0], \"segments\": [{\"lines\": [[1, 1]]}]}]", "\"picture.bmp\"",
      "\"font.ttf\"", "\"stub.ttf\"", "\"none.ttf\"",
      // Numbers the quick reading leaves to the parser, and text that is
      // no JSON.
      "12345678901234567890", "-9223372036854775809", "0.1234567890123456", "1e2", "-1.5E-3",
      "1e400", "1.", "01", "-", ".5", "tru", "nul",
      // Numbers around the quick reading's eight digits at a time, and
      // what ends them.
      "1234567", "12345678", "-1234567", "99999.9999999", "99999.99999999", "7.0000001",
      "0.1234567", "0.12345678", "-0.0", "00.5", "-00", "1.5.5", "1.5e", "1.5-", "1.5+1", "1-",
      "1/", "1:", "\"\\u00e9\"", "\"\\t\\\"\\/\"", "\"a\\x\"", "\"\xC3\xA9\"", "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"", "\"\x01\"", "[1,]", "[1 2]", "{\"a\" 1}", "1 2"};
  std::vector<std::string> scripts{base};
  for (const Token& token : tokens) {
    const std::string before = base.substr(0, token.at);
    const std::string after = base.substr(token.at + token.length);
    if (token.key) {
      // The field renamed, then dropped with its value.
      scripts.push_back(before + "\"comment\"" + after);
      scripts.push_back(before + "\"colour\"" + after);
      continue;
    }
    for (const char* value : kValues) scripts.push_back(before + value + after);
  }
  const auto doubled = [](std::string text) {
    for (size_t at = text.find("\"op\": "); at != std::string::npos;
         at = text.find("\"op\": ", at)) {
      // The end of the value: the first comma or brace outside its strings
      // and brackets.
      size_t end = at + 6;
      for (int depth = 0; depth > 0 || std::string_view(",}").find(text[end]) == std::string::npos;
           ++end) {
        if (text[end] == '"') {
          for (++end; text[end] != '"'; ++end) end += text[end] == '\\' ? 1 : 0;
        } else if (text[end] == '[' || text[end] == '{') {
          ++depth;
        } else if (text[end] == ']' || text[end] == '}') {
          --depth;
        }
      }
      const std::string copy = ", " + text.substr(at, end - at);
      text.insert(end, copy);
      at = end + copy.size();
    }
    return text;
  };
  const auto withoutImages = [](GScriptDocument document) {
    for (GScriptPage& page : document.pages) {
      for (GScriptOperation& op : page.operations) {
        if (op.image != nullptr) op.width += op.image->width * 1000 + op.image->height;
        op.image = nullptr;
      }
    }
    return document;
  };
  // The title is on a line of its own: the escape moves no place a
  // message names but on that line.
  const auto escaped = [](std::string text) {
    const size_t at = text.find("\"Report\"");
    if (at == std::string::npos) return std::string();
    return text.replace(at, 8, "\"Repor\\u0074\"");
  };
  size_t read = 0;
  for (const std::string& text : scripts) {
    GScriptDocument quick;
    std::string quickError;
    const bool quickRead = Parse(text, &quick, &quickError);
    const auto same = [&](const std::string& other, const char* way, bool moved) {
      GScriptDocument document;
      std::string error;
      const bool otherRead = Parse(other, &document, &error);
      ASSERT_EQ(quickRead, otherRead) << way << "\n" << text << "\n" << quickError << error;
      // The second "op" moves the columns after it on its line.
      const auto where = [moved](const std::string& message) {
        return moved ? message.substr(0, message.find(" (line ")) : message;
      };
      EXPECT_EQ(where(quickError), where(error)) << way << "\n" << text;
      if (!quickRead) return;
      const GScriptDocument a = withoutImages(quick), b = withoutImages(document);
      EXPECT_EQ(a.title, b.title) << way;
      ASSERT_EQ(a.pages.size(), b.pages.size()) << way << "\n" << text;
      for (size_t p = 0; p < a.pages.size(); ++p)
        EXPECT_TRUE(a.pages[p].operations == b.pages[p].operations)
            << way << ": page " << p + 1 << "\n"
            << text;
    };
    same(doubled(text), "by values", true);
    if (const std::string parsed = escaped(text); !parsed.empty())
      same(parsed, "by the parser", false);
    read += quickRead ? 1 : 0;
  }
  EXPECT_GT(read, scripts.size() / 10) << "the replacements keep enough scripts readable";
}

// The quick reading's shortcuts at their edges read as the parser reads the
// same text (made to read it all by a "\u" escape in the title): numbers of
// up to seven digits read from one word, with or without a point, and those
// one digit longer; lists of numbers read one after another, and what
// breaks such a list off; a comma followed by no space, one or more.
TEST_F(PrintScript, QuickShortcutsReadAsTheParserReads) {
  const char* const kOperations[] = {
      R"({"op": "line", "from": [0, 0], "to": [1234567, -1234567]})",
      R"({"op": "line", "from": [0, 0], "to": [12345678, -12345678]})",
      R"({"op": "line", "from": [0, 0], "to": [99999.99, -0.000001]})",
      R"({"op": "line", "from": [0, 0], "to": [99999.999, -0.0000001]})",
      R"({"op": "line", "from": [0, 0], "to": [123456.7, 1.234567]})",
      R"({"op": "line", "from": [0, 0], "to": [1234567.8, 1.2345678]})",
      R"({"op": "line", "from": [0, 0], "to": [0.5, 9.999999]})",
      R"({"op": "line", "from": [0, 0], "to": [0.1, 0.3]})",
      R"({"op": "line", "from": [0, 0], "to": [-0.0, 0]})",
      // The edges of the exact decimals: 15 digits, 22 after the point.
      R"({"op": "line", "from": [0, 0], "to": [999999999999999, 9999999999999999]})",
      R"({"op": "line", "from": [0, 0], "to": [99999.9999999999, 99999.99999999999]})",
      R"({"op": "line", "from": [0, 0], "to": [0.0000000000000000000001, 0.00000000000000000000001]})",
      R"({"op": "polyline", "points": [[1.5, -2.25], [3, 4.125], [5.5,6], [7 , 8], [9,  10]]})",
      R"({"op": "polyline", "points": [[1.5,
         -2.25], [3, 4.125]]})",
      R"({"op": "polyline", "points": [[1, 1e2], [3, 4]]})",
      R"({"op": "polyline", "points": [[1, 2.], [3, 4]]})",
      R"({"op": "polyline", "points": [[1, 01], [3, 4]]})",
      R"({"op": "polyline", "points": [[1, -], [3, 4]]})",
      R"({"op": "polyline", "points": [[1, ], [3, 4]]})",
      R"({"op": "polyline", "points": [[1, 2], [3, 4],]})",
      R"({"op": "polyline", "points": [[1, 2],[3, 4]],"pen": {"width": 1,"color": [1, 2, 3]}})",
      R"({"op": "polyline", "points": [[1, 2], [3, 4]], })",
      R"({"op": "rectangle", "rect": [1, 2, 3, 4], "brush": {"color": [10, 20, 300]}})",
  };
  for (const char* operation : kOperations) {
    // The title on a line of its own: the escape moves no column after it.
    // The comment after the page keeps the text going well past it, as in
    // the middle of a longer script.
    const std::string text = std::string("{\"title\": \"T\",\n\"pages\": [{\"operations\": [") +
                             operation + "]}], \"comment\": \"" + std::string(40, 'x') + "\"}";
    std::string parsed = text;
    parsed.replace(parsed.find("\"T\""), 3, "\"\\u0054\"");
    GScriptDocument quick, document;
    std::string quickError, error;
    const bool quickRead = Parse(text, &quick, &quickError);
    ASSERT_EQ(quickRead, Parse(parsed, &document, &error)) << operation;
    EXPECT_EQ(quickError, error) << operation;
    if (!quickRead) continue;
    EXPECT_EQ(quick.title, document.title);
    ASSERT_EQ(quick.pages.size(), 1u);
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_TRUE(quick.pages[0].operations == document.pages[0].operations) << operation;
  }
}

TEST_F(PrintScript, LoadingNamesTheFile) {
  GScriptDocument document;
  std::string error;
  const std::string missing = (dir_.Path() / "none.json").string();
  EXPECT_FALSE(LoadScript(missing, &document, &error));
  EXPECT_EQ(error, "script '" + missing + "' does not exist");
  EXPECT_FALSE(LoadScript(Dir(), &document, &error));
  EXPECT_EQ(error, "script '" + Dir() + "' is not a regular file");

  const std::string good = (dir_.Path() / "good.json").string();
  std::ofstream(good) << OnePage(R"({"op": "bitmap", "file": "picture.bmp", "at": [0, 0]})");
  ASSERT_TRUE(LoadScript(good, &document, &error)) << error;
  EXPECT_EQ(document.pages[0].operations[0].image->height, 2)
      << "files are found beside the script";
}

// A script of `pages` pages, page p placing image (p mod `images`).
std::string ImagePages(int pages, int images) {
  std::string text = R"({"title": "Pictures", "pages": [)";
  for (int p = 0; p < pages; ++p) {
    text += p == 0 ? "" : ",";
    text += R"({"operations": [{"op": "bitmap", "file": "picture)" + std::to_string(p % images) +
            R"(.bmp", "at": [0, 0]}, {"op": "ellipse", "rect": [0, 0, 9, )" +
            std::to_string(p + 1) + "]}]}";
  }
  return text + "]}";
}

TEST_F(PrintScript, AReaderHandsOutThePagesAsLoadingReadsThem) {
  for (int i = 0; i < 6; ++i) {
    const std::vector<uint8_t> bmp = SampleBmpBytes(4 + i, 2);
    std::ofstream(dir_.Path() / ("picture" + std::to_string(i) + ".bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  const struct {
    const char* edge;
    int images;
    size_t decodes;
  } cases[] = {
      // Both passes find the one image in the cache after its first read.
      {"one image on every page", 1, 1},
      {"as many images as the cache holds", 4, 4},
      // Six images in turn through a cache of four: every use reads again.
      {"more images than the cache holds", 6, 2 * 30},
  };
  for (const auto& c : cases) {
    const std::string path = (dir_.Path() / "pictures.json").string();
    std::ofstream(path) << ImagePages(30, c.images);
    GScriptDocument whole;
    std::string error;
    ASSERT_TRUE(LoadScript(path, &whole, &error)) << error;

    GScriptReader reader(4);
    ASSERT_TRUE(reader.Open(path, &error)) << c.edge << ": " << error;
    EXPECT_EQ(reader.Title(), "Pictures");
    EXPECT_EQ(reader.PageCount(), 30u);
    size_t next = 0;
    ASSERT_TRUE(reader.ReadPages(
        [&](size_t index, const GScriptPage& page) {
          EXPECT_EQ(index, next++) << c.edge;
          const auto& expected = whole.pages[index].operations;
          EXPECT_EQ(page.operations.size(), expected.size()) << c.edge;
          EXPECT_EQ(page.operations[0].image->width, expected[0].image->width) << c.edge;
          EXPECT_EQ(page.operations[0].image->bits, expected[0].image->bits) << c.edge;
          EXPECT_EQ(page.operations[1].rect.bottom, expected[1].rect.bottom) << c.edge;
          return true;
        },
        &error))
        << error;
    EXPECT_EQ(next, 30u) << c.edge;
    EXPECT_EQ(reader.Images().Decodes(), c.decodes) << c.edge;
  }
}

// Both ways of handing the pages out: from the spool, and reading the text
// again (as without a temporary file).
TEST_F(PrintScript, AReaderStopsWhenAskedAndNoticesAChangedScript) {
  std::filesystem::copy_file(dir_.Path() / "picture.bmp", dir_.Path() / "picture0.bmp");
  for (const bool spool : {true, false}) {
    SCOPED_TRACE(spool ? "spooled" : "read again");
    const std::string path = (dir_.Path() / "pages.json").string();
    std::ofstream(path) << ImagePages(5, 1);
    GScriptReader reader(4, spool);
    std::string error;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    size_t seen = 0;
    EXPECT_TRUE(
        reader.ReadPages([&seen](size_t, const GScriptPage&) { return ++seen < 2; }, &error));
    EXPECT_EQ(seen, 2u) << "the pages after a stop are not read";
    seen = 0;
    EXPECT_TRUE(
        reader.ReadPages([&seen](size_t, const GScriptPage&) { return ++seen > 0; }, &error))
        << error;
    EXPECT_EQ(seen, 5u) << "a second reading hands out every page again";

    // An edit that keeps the size, the title, the count of pages and the
    // time of the last change: from the spool the pages are the ones
    // checked; read again, the edited page is refused before it is handed
    // on.
    const auto modified = std::filesystem::last_write_time(path);
    std::string edited = ImagePages(5, 1);
    const size_t third = edited.find("[0, 0, 9, 3]");
    ASSERT_NE(third, std::string::npos);
    edited[third + 7] = '8';
    std::ofstream(path) << edited;
    std::filesystem::last_write_time(path, modified);
    std::vector<double> rights;
    const bool printed = reader.ReadPages(
        [&rights](size_t, const GScriptPage& page) {
          rights.push_back(page.operations[1].rect.right);
          return true;
        },
        &error);
    if (spool) {
      EXPECT_TRUE(printed) << error;
      EXPECT_EQ(rights, std::vector<double>(5, 9));
    } else {
      EXPECT_FALSE(printed);
      EXPECT_EQ(error, "script '" + path + "' changed while it was printed");
      EXPECT_EQ(rights, std::vector<double>(2, 9)) << "the pages before the edited one";
    }

    // A page more than was checked is a script that changed.
    std::ofstream(path) << ImagePages(6, 1);
    EXPECT_FALSE(reader.ReadPages([](size_t, const GScriptPage&) { return true; }, &error));
    EXPECT_EQ(error, "script '" + path + "' changed while it was printed");

    // Refusals when opening are those of loading.
    std::ofstream(path) << R"({"pages": [{"operations": []}, {"operations": [{"op": "line"}]}]})";
    EXPECT_FALSE(reader.Open(path, &error));
    EXPECT_EQ(error, "script '" + path + "': page 2, operation 1 (\"line\"): 'from' is missing");
    EXPECT_FALSE(reader.Open("/dev/zero", &error));
    EXPECT_EQ(error, "script '/dev/zero' is not a regular file");
  }
}

// A page handler that throws ends the reading there, and what it threw
// reaches the reader's caller as it was, from the spool and read from the
// text again alike (where it was once taken for a script that changed);
// the pages read again afterwards. An image that no longer reads, the
// script unchanged, is told by its own problem, as loading the script tells
// it.
TEST_F(PrintScript, APagesOwnFailureIsToldAsItselfNotAsAChangedScript) {
  std::filesystem::copy_file(dir_.Path() / "picture.bmp", dir_.Path() / "picture0.bmp");
  const std::string path = (dir_.Path() / "pages.json").string();
  std::ofstream(path) << ImagePages(3, 1);
  for (const bool spool : {true, false}) {
    SCOPED_TRACE(spool ? "spooled" : "read again");
    std::filesystem::copy_file(dir_.Path() / "picture.bmp", dir_.Path() / "picture0.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    // No image kept between readings: each reading decodes the file again.
    GScriptReader reader(0, spool);
    std::string error;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    size_t seen = 0;
    try {
      reader.ReadPages(
          [&seen](size_t index, const GScriptPage&) {
            ++seen;
            if (index == 1) throw std::runtime_error("the output went away");
            return true;
          },
          &error);
      ADD_FAILURE() << "the handler's exception was not thrown on: " << error;
    } catch (const std::runtime_error& problem) {
      EXPECT_STREQ(problem.what(), "the output went away");
    }
    EXPECT_EQ(seen, 2u);
    EXPECT_THROW(reader.ReadPages(
                     [](size_t, const GScriptPage&) -> bool { throw std::bad_alloc(); }, &error),
                 std::bad_alloc);
    seen = 0;
    EXPECT_TRUE(
        reader.ReadPages([&seen](size_t, const GScriptPage&) { return ++seen > 0; }, &error))
        << error;
    EXPECT_EQ(seen, 3u);

    std::ofstream(dir_.Path() / "picture0.bmp", std::ios::binary | std::ios::trunc) << "BM";
    GScriptDocument document;
    std::string loading;
    ASSERT_FALSE(LoadScript(path, &document, &loading));
    seen = 0;
    EXPECT_FALSE(
        reader.ReadPages([&seen](size_t, const GScriptPage&) { return ++seen > 0; }, &error));
    EXPECT_EQ(error, loading);
    EXPECT_EQ(error.find("changed"), std::string::npos) << error;
    EXPECT_EQ(seen, 0u);
  }
}

// A script file is read in blocks of 64 KiB: every kind of token reads the
// same when the boundary falls inside it, at each of its bytes, as when
// the whole text is in one piece.
TEST_F(PrintScript, AReaderReadsTokensAcrossTheFilesBlocks) {
  const std::string page =
      R"({"comment": ["t\"a\\b\/c\n", "Grüße €𝄞", true, false, null, -0.125, 12345678901234567890],)"
      R"( "operations": [{"op": "text", "font": "font.ttf", "size": 10.5, "at": [-12.25, 30],)"
      R"( "string": "a\tb \"Grüße\" €𝄞", "bold": true, "color": [1, 2, 255]},)"
      R"( {"op": "polygon", "points": [[0, 0], [100000, 0.5], [1.000000000000001, 99999.999]],)"
      R"( "brush": {"color": "#0A0b0C", "hatch": "cross"}, "fill-mode": "winding"},)"
      R"( {"op": "polyline", "points": [[1.5, -2.25], [3,4.125], [1234.567, 7]]}]})";
  const std::string path = (dir_.Path() / "blocks.json").string();
  constexpr size_t kBlock = 65536;
  for (size_t shift = 0; shift <= page.size(); ++shift) {
    // The first page starts `shift` bytes before the end of the first block.
    const std::string head = R"({"title": "Blocks", "comment": ")";
    const std::string text = head + std::string(kBlock - shift - head.size() - 13, 'x') +
                             R"(", "pages": [)" + page + "," + page + "]}";
    ASSERT_EQ(text.find(page), kBlock - shift);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    GScriptDocument whole;
    std::string error;
    ASSERT_TRUE(Parse(text, &whole, &error)) << error;
    if (shift == 0) {
      // The whole text reads as the parser reads it (made to by the escape).
      std::string parsed = text;
      parsed.replace(parsed.find("\"Blocks\""), 8, "\"Block\\u0073\"");
      GScriptDocument document;
      ASSERT_TRUE(Parse(parsed, &document, &error)) << error;
      ASSERT_EQ(document.pages.size(), 2u);
      EXPECT_TRUE(document.pages[0].operations == whole.pages[0].operations);
    }
    GScriptReader reader;
    ASSERT_TRUE(reader.Open(path, &error)) << "shift " << shift << ": " << error;
    EXPECT_EQ(reader.Title(), "Blocks");
    size_t pages = 0;
    ASSERT_TRUE(reader.ReadPages(
        [&](size_t index, const GScriptPage& read) {
          EXPECT_TRUE(read.operations == whole.pages[index].operations)
              << "shift " << shift << ", page " << index + 1;
          ++pages;
          return true;
        },
        &error))
        << error;
    EXPECT_EQ(pages, 2u);
  }
}

// A page is read straight from its text up to anything that reading does
// not take, and then again from its events: a page it leaves midway (at a
// string with an escape or past ASCII, a "comment", "op" not first, a
// number in another form, or a field the checking reader refuses) reads
// exactly as the parser's reading of the same text, operations and message
// alike, and so does the next page. A page longer than a file's block is
// read whole after the block has grown, the pages after it as before.
TEST_F(PrintScript, APageLeftMidwayByItsTextReadsAsBefore) {
  const std::string clean =
      R"({"op": "polyline", "points": [[1.5, -2.25], [3, 4.125]], "pen": {"width": 0.5,)"
      R"( "style": "dash", "color": [1, 2, 3]}}, {"op": "text", "font": "font.ttf", "size": 10,)"
      R"( "at": [5, 6], "string": "ab"}, )";
  const std::string tail =
      R"({"op": "rectangle", "rect": [0, 0, 2, 2], "brush": {"color": "#0A0B0C"}})";
  const char* const kLeft[] = {
      R"({"op": "text", "font": "font.ttf", "size": 10, "at": [5, 6], "string": "\u00e9t\u00e9"})",
      R"({"op": "text", "font": "font.ttf", "size": 10, "at": [5, 6], "string": "Grüße"})",
      R"({"op": "line", "comment": "x", "from": [1, 2], "to": [3, 4]})",
      R"({"from": [1, 2], "op": "line", "to": [3, 4]})",
      R"({"op": "line", "from": [1e1, 2], "to": [3, 4]})",
      R"({"op": "line", "from": [1, 2], "to": [3, 4], "pen": {"comment": 1, "width": 2}})",
      R"({"op": "line", "from": [1, 2], "to": [3, "4"]})",
      R"({"op": "line", "from": [1, 2], "to": [3, 4], "to": [5, 6]})",
      R"({"op": "ellipse", "rect": [0, 0, 10, 10], "brush": {"hatch": "cross"}})",
      R"({"op": "text", "font": "stub.ttf", "size": 10, "at": [5, 6], "string": "ab"})",
      R"({"op": "text", "font": "none.ttf", "size": 10, "at": [5, 6], "string": "ab"})",
      R"({"op": "bitmap", "file": "picture.bmp", "at": [1, 2], "size": [0, 2]})",
      R"({"op": "reset-clip"}], "comment": "the page's end", "x": [{"op": "reset-clip"})",
      R"({"op": "reset-clip"}], "operations": [{"op": "reset-clip"})",
      R"({"op": "line", "from": [1, 2], "to": [3, 4]}, tru)"};
  const auto parsedAlike = [&](const std::string& text) {
    std::string parsed = text;
    parsed.replace(parsed.find("\"T\""), 3, "\"\\u0054\"");
    GScriptDocument quick, document;
    std::string quickError, error;
    const bool quickRead = Parse(text, &quick, &quickError);
    ASSERT_EQ(quickRead, Parse(parsed, &document, &error)) << text;
    EXPECT_EQ(quickError, error) << text;
    if (!quickRead) return;
    ASSERT_EQ(quick.pages.size(), document.pages.size());
    for (size_t p = 0; p < quick.pages.size(); ++p) {
      for (GScriptOperation& op : quick.pages[p].operations) op.image = nullptr;
      for (GScriptOperation& op : document.pages[p].operations) op.image = nullptr;
      EXPECT_TRUE(quick.pages[p].operations == document.pages[p].operations)
          << "page " << p + 1 << "\n"
          << text;
    }
  };
  for (const char* left : kLeft) {
    const std::string page = R"({"operations": [)" + clean + left + ", " + tail + "]}";
    parsedAlike("{\"title\": \"T\",\n\"pages\": [" + page + ", " + page + "]}");
  }

  // A page of about 1.3 MB that starts near the end of the file's first
  // block of 64 KiB, then one left midway.
  std::string longPage = R"({"operations": [)";
  for (int i = 0; i < 20000; ++i) longPage += clean;
  longPage += tail + "]}";
  const std::string leftPage = R"({"operations": [)" + clean + kLeft[0] + "]}";
  const std::string head = R"({"title": "T", "comment": ")";
  const std::string text = head + std::string(65000, 'x') + R"(", "pages": [)" + longPage + ", " +
                           leftPage + ", " + longPage + "]}";
  parsedAlike(text);
  GScriptDocument whole;
  std::string error;
  ASSERT_TRUE(Parse(text, &whole, &error)) << error;
  ASSERT_EQ(whole.pages.size(), 3u);
  const std::string path = (dir_.Path() / "long.json").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  GScriptReader reader;
  ASSERT_TRUE(reader.Open(path, &error)) << error;
  size_t pages = 0;
  ASSERT_TRUE(reader.ReadPages(
      [&](size_t index, const GScriptPage& read) {
        EXPECT_TRUE(read.operations == whole.pages[index].operations) << "page " << index + 1;
        ++pages;
        return true;
      },
      &error))
      << error;
  EXPECT_EQ(pages, 3u);
}

// A member's name is known by its number whichever way it is looked up:
// byte by byte, or by whole words where the text after it may be read too
// (what follows the name must not count, nor a name that only starts
// alike or is one byte longer).
TEST(ScriptPageEvents, NamesAreKnownAlikeByBytesAndByWords) {
  std::vector<std::string> names;
  for (int name = 0; name < GScriptPageEvents::kNameCount; ++name) {
    const std::string text(GScriptPageEvents::NameText(static_cast<GScriptPageEvents::Name>(name)));
    names.push_back(text);
    names.push_back(text + "s");
    names.push_back(text.substr(0, text.size() - 1));
    names.push_back("x" + text.substr(1));
  }
  for (const char* other : {"", "a", "colour", "operation", "sweep-angles", "start-angle-x",
                            "a-name-longer-than-sixteen"})
    names.push_back(other);
  for (const std::string& name : names) {
    const GScriptPageEvents::Name expected = GScriptPageEvents::NameOf(name);
    for (const char* after :
         {"\": 1, \"to\": [0, 0]", "\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"", "from\": 1234567890123"}) {
      // Sixteen bytes readable from the name's start, whatever its length.
      const std::string text = name + after + std::string(16, ' ');
      const std::string_view named = std::string_view(text).substr(0, name.size());
      EXPECT_EQ(GScriptPageEvents::NameOfBefore16(named), expected)
          << name << " followed by " << after;
      EXPECT_EQ(GScriptPageEvents::ShortNameOfBefore16(named), expected)
          << name << " followed by " << after << " (inline)";
    }
  }
  EXPECT_EQ(GScriptPageEvents::NameOf("fill-mode"), GScriptPageEvents::kFillMode);
  EXPECT_EQ(GScriptPageEvents::NameOf("fill-mod"), GScriptPageEvents::kOtherName);
}

// A font file is checked when the script is opened and not again while the
// job prints: a file that changes meanwhile does not stop the job, whose
// fonts the engine made of the bytes it read first.
TEST_F(PrintScript, AReaderChecksAFontFileOnceAJob) {
  const std::string path = (dir_.Path() / "text.json").string();
  const std::string text = R"({"op": "text", "font": "font.ttf", "size": 10, "at": [72, 72], )"
                           R"("string": "Hello"})";
  std::ofstream(path) << R"({"pages": [{"operations": [)" + text + "," + text +
                             R"(]}, {"operations": [)" + text + "]}]}";
  GScriptReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, &error)) << error;
  std::filesystem::copy_file(dir_.Path() / "stub.ttf", dir_.Path() / "font.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  size_t texts = 0;
  EXPECT_TRUE(reader.ReadPages(
      [&](size_t, const GScriptPage& page) {
        for (const GScriptOperation& op : page.operations) {
          EXPECT_EQ(op.fontFile, (dir_.Path() / "font.ttf").string());
          ++texts;
        }
        return true;
      },
      &error))
      << error;
  EXPECT_EQ(texts, 3u);
}

// A page holds what its lists need, not the room they grew into while they
// were read item by item: a page of many lists would otherwise hold up to
// twice its points, rectangles and segments.
TEST_F(PrintScript, ListsReadItemByItemHoldNoMoreRoomThanTheyNeed) {
  std::string rectangles, points, segments, figures;
  for (int i = 0; i < 260; ++i) rectangles += std::string(i ? "," : "") + "[1, 2, 3, 4]";
  for (int i = 0; i < 600; ++i) points += std::string(i ? "," : "") + "[1, 2]";
  for (int i = 0; i < 5; ++i)
    segments +=
        std::string(i ? "," : "") + R"({"lines": [[1, 2]]}, {"beziers": [[1, 2], [3, 4], [5, 6]]})";
  for (int i = 0; i < 5; ++i)
    figures += std::string(i ? "," : "") + R"({"start": [0, 0], "segments": [)" + segments + "]}";
  const std::string text =
      R"({"pages": [{"operations": [{"op": "clip-rectangles", "rectangles": [)" + rectangles +
      R"(]}, {"op": "polyline", "points": [)" + points + R"(]}, {"op": "path", "figures": [)" +
      figures + "]}]}]}";
  const auto fits = [](const auto& list) {
    return list.capacity() <= list.size() + list.size() / 8;
  };
  GScriptDocument document;
  std::string error;
  ASSERT_TRUE(ParseEveryWay(text, &document, &error)) << error;
  const std::vector<GScriptOperation>& ops = document.pages.at(0).operations;
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].rectangles.size(), 260u);
  EXPECT_TRUE(fits(ops[0].rectangles)) << ops[0].rectangles.capacity();
  EXPECT_TRUE(fits(ops[1].points)) << ops[1].points.capacity();
  ASSERT_EQ(ops[2].figures.size(), 5u);
  EXPECT_TRUE(fits(ops[2].figures)) << ops[2].figures.capacity();
  for (const GScriptFigure& figure : ops[2].figures) {
    ASSERT_EQ(figure.segments.size(), 10u);
    for (const GScriptSegment& segment : figure.segments)
      EXPECT_TRUE(fits(segment.points)) << segment.points.capacity();
  }
}

TEST(SampleDocument, HasTwoPagesOfWhatTheDriverDraws) {
  const GScriptDocument sample = BuildSampleDocument(FindSampleFont());
  ASSERT_EQ(sample.pages.size(), 2u);
  // The full sample script reads cleanly, whatever the driver draws.
  GScriptDocument full;
  std::string error;
  ASSERT_TRUE(ParseScript(SampleScriptText(), "sample", {}, &full, &error)) << error;
  size_t operations = 0;
  for (const auto& page : full.pages) operations += page.operations.size();
  EXPECT_GE(operations, 12u);
}

}  // namespace

namespace {

// The example scripts shipped in samples/ stay valid scripts.
TEST(ShippedSamples, EveryScriptReads) {
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZR_SAMPLES_DIR)) {
    if (entry.path().extension() != ".json") continue;
    ++scripts;
    GScriptDocument document;
    std::string error;
    EXPECT_TRUE(LoadScript(entry.path().string(), &document, &error)) << error;
    EXPECT_FALSE(document.pages.empty()) << entry.path();
  }
  EXPECT_GE(scripts, 1);
}

}  // namespace
