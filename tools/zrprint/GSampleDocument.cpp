/*
 * Builds a two-page sample for printing without any outside file except an optional font. The
 * drawing operations come from a JSON script embedded as text and read by the ordinary script
 * parser, so the sample follows the same rules as a user's script. Bitmaps and text need files
 * when scripted, so they are appended afterwards as operations filled in by hand, the bitmaps from
 * BMP bytes generated in memory. The parse has to come first because the additions go onto the
 * last page it produced. The font search is separate: its result, possibly empty, is suited to be
 * the builder's argument.
 */
#include "zrprint/GSampleDocument.h"

#include <algorithm>
#include <filesystem>
#include <new>

namespace {

// Page 1: lines, curves and shapes with solid, dashed and dotted pens and
// solid and hatch brushes. Page 2: the same under clips (one rectangle, a
// region of two, a clip path) and the grey-ramp bitmaps BuildSampleDocument
// adds below them. Everything lies inside the printable area of both Letter
// and A4 (x 36 to 560, y 36 to 700 points).
constexpr char kSampleScript[] = R"json({
  "title": "zrprint sample document",
  "pages": [
    {"operations": [
      {"op": "line", "from": [72, 72], "to": [540, 72], "pen": {"width": 2}},
      {"op": "polyline", "points": [[72, 100], [150, 160], [230, 100], [310, 160]],
       "pen": {"width": 1, "color": "#0000C0", "style": "dash"}},
      {"op": "polygon", "points": [[360, 100], [420, 170], [300, 130], [420, 130], [300, 170]],
       "brush": {"color": "#C00000"}, "fill-mode": "winding"},
      {"op": "polygon", "points": [[460, 100], [520, 170], [440, 130], [540, 130], [460, 170]],
       "pen": {"width": 0.5}, "brush": {"color": "#C00000"}, "fill-mode": "alternate"},
      {"op": "bezier", "points": [[72, 200], [150, 140], [230, 260], [310, 200]],
       "pen": {"width": 1.5, "color": "#008000"}},
      {"op": "line", "from": [340, 200], "to": [540, 200],
       "pen": {"width": 1, "style": "dash-dot"}},
      {"op": "line", "from": [340, 220], "to": [540, 220], "pen": {"width": 0, "style": "dot"}},
      {"op": "rectangle", "rect": [72, 280, 200, 360],
       "pen": {"width": 1}, "brush": {"color": "#FFFF00"}},
      {"op": "roundrect", "rect": [230, 280, 360, 360], "radius": [16, 12],
       "pen": {"width": 1}, "brush": {"color": "#00C0C0", "hatch": "cross"}},
      {"op": "ellipse", "rect": [390, 280, 540, 360], "pen": {"width": 1, "color": "#800080"}},
      {"op": "arc", "rect": [72, 400, 200, 500], "start-angle": 30, "sweep-angle": 240,
       "pen": {"width": 3}},
      {"op": "path", "figures": [
         {"start": [230, 400], "segments": [{"lines": [[360, 400], [360, 500]]},
                                            {"beziers": [[300, 520], [260, 460], [230, 500]]}],
          "closed": true},
         {"start": [260, 420], "segments": [{"lines": [[330, 420], [330, 470], [260, 470]]}],
          "closed": true}],
       "pen": {"width": 1}, "brush": {"color": "#808080"}, "fill-mode": "alternate"},
      {"op": "ellipse", "rect": [390, 400, 540, 500],
       "brush": {"color": "#0060FF", "hatch": "diagonal-cross"}},
      {"op": "rectangle", "rect": [72, 540, 140, 600], "brush": {"color": "#000000", "hatch": "horizontal"}},
      {"op": "rectangle", "rect": [150, 540, 218, 600], "brush": {"color": "#000000", "hatch": "vertical"}},
      {"op": "rectangle", "rect": [228, 540, 296, 600],
       "brush": {"color": "#000000", "hatch": "forward-diagonal"}},
      {"op": "rectangle", "rect": [306, 540, 374, 600],
       "brush": {"color": "#000000", "hatch": "backward-diagonal"}},
      {"op": "rectangle", "rect": [384, 540, 452, 600], "brush": {"color": "#000000", "hatch": "cross"}},
      {"op": "rectangle", "rect": [462, 540, 530, 600],
       "pen": {"width": 1}, "brush": {"color": "#000000", "hatch": "diagonal-cross"}}
    ]},
    {"operations": [
      {"op": "clip-rectangles", "rectangles": [[72, 72, 300, 200]]},
      {"op": "ellipse", "rect": [40, 40, 340, 340], "brush": {"color": "#4060FF"}},
      {"op": "reset-clip"},
      {"op": "clip-rectangles", "rectangles": [[330, 72, 540, 130], [330, 130, 420, 200]]},
      {"op": "rectangle", "rect": [310, 60, 560, 220],
       "brush": {"color": "#008000", "hatch": "diagonal-cross"}},
      {"op": "polyline", "points": [[320, 80], [550, 190], [320, 190]], "pen": {"width": 0}},
      {"op": "ellipse", "rect": [340, 90, 460, 190], "brush": {"color": "#FFC000"}},
      {"op": "reset-clip"},
      {"op": "clip-path", "figures": [
         {"start": [72, 240], "segments": [{"lines": [[300, 240], [186, 400]]}], "closed": true}]},
      {"op": "rectangle", "rect": [60, 230, 320, 410], "brush": {"color": "#FF8000"}},
      {"op": "reset-clip"},
      {"op": "clip-path", "fill-mode": "winding", "figures": [
         {"start": [440, 240], "closed": true,
          "segments": [{"beziers": [[495, 240], [540, 285], [540, 320], [540, 375], [495, 400],
                                    [440, 400], [385, 400], [340, 375], [340, 320],
                                    [340, 285], [385, 240], [440, 240]]}]}]},
      {"op": "rectangle", "rect": [330, 230, 550, 410],
       "brush": {"color": "#C00000", "hatch": "horizontal"}},
      {"op": "line", "from": [330, 320], "to": [550, 320], "pen": {"width": 0, "color": "#000000"}},
      {"op": "reset-clip"}
    ]}
  ]
})json";

// Stores the low 16 bits of the value, low byte first as BMP fields need on any host; higher bits
// are dropped. Neither this nor Put32 checks bounds or grows the vector, so the caller must size
// it beforehand.
void Put16(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}
void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  // The lowest byte goes first: 1078 (0x436) is stored as 36 04 00 00.
  for (size_t i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

const std::string& SampleScriptText() {
  // Copied from the literal on the first call only; the reference stays valid until the program's
  // statics are destroyed.
  static const std::string text(kSampleScript);
  return text;
}

// Expects positive sizes. The result is a complete file image in memory: file header, info header,
// palette, then the pixel rows.
std::vector<uint8_t> SampleBmpBytes(int32_t width, int32_t height) {
  const uint32_t stride = GBmpImage::StrideFor(width, 8);
  const uint32_t paletteBytes = 256 * 4;
  // 14 bytes of file header, 40 of info header and 1024 of palette put the pixels at byte 1078.
  const uint32_t dataOffset = 14 + 40 + paletteBytes;
  // The zero fill is relied on: header fields not written below stay 0, which in a BMP means no
  // compression and, for the colour count, the full 256-entry palette. Row padding stays 0 too.
  std::vector<uint8_t> bytes(dataOffset + static_cast<size_t>(stride) * height, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(&bytes, 2, static_cast<uint32_t>(bytes.size()));
  Put32(&bytes, 10, dataOffset);
  Put32(&bytes, 14, 40);
  Put32(&bytes, 18, static_cast<uint32_t>(width));
  // A positive height means rows are stored bottom-up; as all rows here are alike, the order does
  // not show.
  Put32(&bytes, 22, static_cast<uint32_t>(height));
  Put16(&bytes, 26, 1);
  Put16(&bytes, 28, 8);
  // Blue, green and red of entry i all equal i, so a pixel's index is also its grey level. The
  // fourth byte of each entry is reserved and stays 0.
  for (uint32_t i = 0; i < 256; ++i) {
    bytes[54 + i * 4] = bytes[54 + i * 4 + 1] = bytes[54 + i * 4 + 2] = static_cast<uint8_t>(i);
  }
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      // Scales the column so that the first is 0 and the last 255: at width 64, column 32 gives 32
      // * 255 / 63 = 129. The max keeps a width of 1 from dividing by zero; its single column is
      // 0.
      bytes[dataOffset + static_cast<size_t>(row) * stride + column] =
          static_cast<uint8_t>(column * 255 / std::max(1, width - 1));
    }
  }
  return bytes;
}

GScriptDocument BuildSampleDocument(const std::string& fontFile) {
  GScriptDocument document;
  std::string error;
  // The text is ours and parses; a failure here would be a bug in it, or
  // memory that ran out, which must not print a sample without its pages.
  if (!ParseScript(SampleScriptText(), "sample", {}, &document, &error)) {
    // The parser reports lack of memory as a message; this turns it back into the exception
    // callers expect for it.
    if (IsOutOfMemoryReading(error)) throw std::bad_alloc();
    // Leaves before the additions below, since pages.back() needs at least one page.
    return document;
  }

  // A grey ramp at its own size in device pixels at 600 dpi (a plain
  // copy), then stretched to 4 x 2 inches.
  auto ramp = [&](const GScriptPoint& at, int32_t width, int32_t height, double pointsWide,
                  double pointsHigh) {
    // This operation does not pass through the parser's checks, so kind, name and the bitmap
    // fields must be kept consistent by hand.
    GScriptOperation bitmap;
    bitmap.kind = GOperationKind::kBitmap;
    bitmap.name = "bitmap";
    // Only a label, not a path to open: the pixels are already in the image.
    bitmap.imageFile = "(built-in grey ramp)";
    auto image = std::make_shared<GBmpImage>();
    DecodeBmp(SampleBmpBytes(width, height), image.get(), &error);
    bitmap.image = std::move(image);
    bitmap.at = at;
    bitmap.width = pointsWide;
    bitmap.height = pointsHigh;
    // The last page is the script's second, which ends with reset-clip, so no clip left from the
    // script cuts off what is added.
    document.pages.back().operations.push_back(std::move(bitmap));
  };
  // Size in points is pixels * 72 / 600: 1200 x 60 pixels become 144 x 7.2 points. The 72.0 keeps
  // the division in floating point; in integers the height would be cut to 7.
  ramp({72, 440}, 1200, 60, 1200 * 72.0 / 600, 60 * 72.0 / 600);
  ramp({72, 470}, 64, 16, 288, 144);

  // An empty name simply leaves the text out. The file is not opened or checked here.
  if (!fontFile.empty()) {
    GScriptOperation text;
    text.kind = GOperationKind::kText;
    text.name = "text";
    text.fontFile = fontFile;
    text.fontSize = 18;
    text.at = {72, 650};
    text.text = u"zrprint sample page \u2014 TrueType text";
    document.pages.back().operations.push_back(std::move(text));
  }

  return document;
}

std::string FindSampleFont() {
  static const char* const kCandidates[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
  };
  for (const char* candidate : kCandidates) {
    // With an error code passed in, a path that is missing or cannot be examined counts as no
    // match instead of throwing, and the search goes on. The first candidate found wins.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}
