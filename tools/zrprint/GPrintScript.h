// The page-description script: a document as pages of drawing operations,
// the way an application issues them, read from a JSON file.
//
//   {"title": "Quarterly report",
//    "pages": [
//      {"operations": [
//        {"op": "rectangle", "rect": [72, 72, 300, 200],
//         "pen": {"width": 2, "color": "#000080"}, "brush": {"color": "#FFFF00"}},
//        {"op": "text", "font": "fonts/serif.ttf", "size": 12, "at": [72, 260],
//         "string": "Hello"}
//      ]}
//    ]}
//
// Coordinates are points (1/72 inch) from the top-left corner of the printable
// area, x to the right and y down. Relative file names (fonts, images) are
// read relative to the script's directory. The operation kinds and their
// fields are listed in the operation table (OperationKinds) and in the README.
//
// Everything is checked when the script is read: unknown or missing fields,
// wrong types, counts of points, colours, sizes, and that font and image
// files exist and can be read; so a job never starts on a script it cannot
// finish. A job reads its script page by page (GScriptReader): one pass
// checks it all and keeps each page in a compact form in a temporary file,
// from which the pages are handed to the job, so the host holds one page and
// a few images at a time, whatever the length, and reads the text once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "win32/WinHostProcess.h"
#include "zrprint/GBmpImage.h"
#include "zrprint/GImageCache.h"

class GPageSpool;
class WinInputFile;

struct GScriptPoint {
  double x = 0;
  double y = 0;
  bool operator==(const GScriptPoint&) const = default;
};

// left, top, right, bottom; right > left and bottom > top.
struct GScriptRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const GScriptRect&) const = default;
};

// 0x00RRGGBB.
using GScriptColor = uint32_t;

enum class GPenStyle { kSolid, kDash, kDot, kDashDot };

struct GScriptPen {
  double width = 1;  // points; 0 is the thinnest line the device draws
  GScriptColor color = 0;
  GPenStyle style = GPenStyle::kSolid;
  bool operator==(const GScriptPen&) const = default;
};

enum class GHatchStyle {
  kNone,
  kHorizontal,
  kVertical,
  kForwardDiagonal,
  kBackwardDiagonal,
  kCross,
  kDiagonalCross
};

struct GScriptBrush {
  GScriptColor color = 0;
  GHatchStyle hatch = GHatchStyle::kNone;
  bool operator==(const GScriptBrush&) const = default;
};

enum class GFillMode { kAlternate, kWinding };

// A figure of a path: a start point and segments of lines or cubic Béziers.
struct GScriptSegment {
  bool bezier = false;
  std::vector<GScriptPoint> points;  // Béziers: a multiple of 3
  bool operator==(const GScriptSegment&) const = default;
};
struct GScriptFigure {
  GScriptPoint start;
  std::vector<GScriptSegment> segments;
  bool closed = false;
  bool operator==(const GScriptFigure&) const = default;
};

enum class GOperationKind {
  kLine,
  kPolyline,
  kPolygon,
  kBezier,
  kRectangle,
  kRoundRect,
  kEllipse,
  kArc,
  kPath,
  kClipRectangles,
  kClipPath,
  kResetClip,
  kBitmap,
  kText,
};

struct GScriptOperation {
  GOperationKind kind = GOperationKind::kLine;
  std::string name;  // the "op" text

  // Geometry: points of line, polyline, polygon and bezier; the rectangle of
  // rectangle, roundrect, ellipse and arc; corner radii of roundrect; the arc's
  // angles in degrees (counter-clockwise from 3 o'clock, as applications give
  // them); figures of path and clip-path; rectangles of clip-rectangles.
  std::vector<GScriptPoint> points;
  GScriptRect rect;
  double radiusX = 0;
  double radiusY = 0;
  double startAngle = 0;
  double sweepAngle = 0;
  std::vector<GScriptFigure> figures;
  std::vector<GScriptRect> rectangles;

  std::optional<GScriptPen> pen;
  std::optional<GScriptBrush> brush;
  GFillMode fillMode = GFillMode::kAlternate;

  // bitmap: the decoded image (shared with every other operation that
  // places the same file while it is cached), where it goes and its size on
  // the page.
  std::shared_ptr<const GBmpImage> image;
  std::string imageFile;
  GScriptPoint at;
  double width = 0;
  double height = 0;

  // text: the TrueType file, the size in points, the string as UTF-16 and
  // its colour; `at` is the start of the baseline. The angle in degrees
  // counter-clockwise, points added to each advance, the bars, and the
  // colour of an opaque rectangle behind the text. Bold and italic ask for
  // those styles of the face: the engine simulates what the file lacks.
  std::string fontFile;
  double fontSize = 0;
  std::u16string text;
  GScriptColor textColor = 0;
  double angle = 0;
  double extra = 0;
  bool underline = false;
  bool strikeOut = false;
  bool bold = false;
  bool italic = false;
  std::optional<GScriptColor> background;

  // Every field alike; images alike when they are the same image.
  bool operator==(const GScriptOperation&) const = default;
};

struct GScriptPage {
  std::vector<GScriptOperation> operations;
};

struct GScriptDocument {
  std::string title;
  std::vector<GScriptPage> pages;
};

// What an operation's reader works with while it reads one operation
// (GPrintScript.cpp).
class GOperationReading;

// One row of the operation table: a kind, its name in scripts, the fields
// it takes besides "op" ("comment" is allowed everywhere), and the function
// that reads and checks their values into the operation.
struct GOperationInfo {
  GOperationKind kind;
  const char* name;
  std::vector<const char*> fields;
  void (*read)(GOperationReading& reading, GScriptOperation* op);
};
const std::vector<GOperationInfo>& OperationKinds();

// The quicker ways the script reader has of reading a script's text, each on
// unless turned off here: for the benchmark that shows what each buys
// (zrprint_bench ReadScript) and the tests that hold them against the
// general way. The pages and the messages are the same whichever are on.
struct GScriptReading {
  // The quick reader (GScriptLexer.h) first, the JSON parser only where it
  // is unsure; off: the parser reads the whole text.
  bool quick = true;
  // With the quick reader, a clean page read from its text straight into
  // operations; off: its events recorded and read.
  bool pageText = true;
  // A clean page's events read straight into operations; off: made values
  // for the checking reader, as a page with a problem is.
  bool pageEvents = true;
};

// Reads a script. `scriptName` is how messages name it; relative file names
// inside it are resolved against `baseDirectory`. False and a one-line message
// (without the program's prefix) for invalid JSON, a wrong structure, a bad
// field or a font or image file that cannot be read.
bool ParseScript(const std::string& text, const std::string& scriptName,
                 const std::filesystem::path& baseDirectory, GScriptDocument* document,
                 std::string* error, const GScriptReading& reading = {});

// Reads the file and parses it.
bool LoadScript(const std::string& path, GScriptDocument* document, std::string* error);

// Whether a message of the script's reading tells that memory ran out (not a
// fault of the script: the program ends as for any other lack of memory).
bool IsOutOfMemoryReading(const std::string& error);

// The pages of a document, handed out in order.
class GPageSource {
 public:
  // Gets each page in turn; answers false to stop.
  using PageFunction = std::function<bool(size_t index, const GScriptPage& page)>;

  virtual ~GPageSource() = default;
  virtual const std::string& Title() const = 0;
  virtual size_t PageCount() const = 0;
  // Hands the pages to `page` until it stops or the pages end. False and a
  // one-line message when a page cannot be read.
  virtual bool ReadPages(const PageFunction& page, std::string* error) = 0;
};

// The pages of a document held in memory.
class GDocumentPages : public GPageSource {
 public:
  explicit GDocumentPages(const GScriptDocument& document) : document_(document) {}
  const std::string& Title() const override { return document_.title; }
  size_t PageCount() const override { return document_.pages.size(); }
  bool ReadPages(const PageFunction& page, std::string* error) override;

 private:
  const GScriptDocument& document_;
};

// The font files a reading of a script has checked, held (WinHeldFile: a
// file deleted and made anew under its name is checked again), and the
// identities of the paths named on the page being read (asked about once
// a page: forgotten at each page's end).
struct GCheckedFonts {
  WinKnownFiles names;
  std::map<WinFileIdentity, std::shared_ptr<const WinHeldFile>> files;
};

// A script read page by page from its file. Open checks the whole script
// (as LoadScript does) and writes each page to a spool (GPageSpool) as it is
// read; ReadPages hands the pages on from there. Without a temporary file
// for the spool, ReadPages reads the script's text again instead. The
// images come from a cache of `maxImages` decoded files shared by both
// passes.
class GScriptReader : public GPageSource {
 public:
  // `spool` false: the pages are read from the text again, as without a
  // temporary file.
  explicit GScriptReader(size_t maxImages = 4, bool spool = true);
  ~GScriptReader() override;

  // False and a one-line message for anything LoadScript refuses.
  bool Open(const std::string& path, std::string* error);

  const std::string& Title() const override { return title_; }
  size_t PageCount() const override { return pageCount_; }
  // False and a message when the file changed since it was opened (or no
  // longer reads as it did): without the spool, each page read again is
  // held against the page checked before it is handed on.
  bool ReadPages(const PageFunction& page, std::string* error) override;
  const GImageCache& Images() const { return images_; }

 private:
  bool ReadSpooledPages(const PageFunction& page, std::string* error);

  std::string path_;
  std::string name_;  // the path as messages show it
  std::filesystem::path base_;
  std::unique_ptr<WinInputFile> file_;
  bool spoolWanted_;
  std::unique_ptr<GPageSpool> spool_;  // null: the text is read again
  std::vector<uint64_t> digests_;      // of each page checked (SpoolPageDigest)
  GImageCache images_;
  GCheckedFonts checkedFonts_;
  std::string title_;
  size_t pageCount_ = 0;
};
