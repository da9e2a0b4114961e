#include "uiext/finishing/GFinishingMarks.h"

#include <algorithm>

#include "uiext/finishing/GFinishingGeometryPriv.h"

using namespace uiext_detail;

namespace {

using Pen = GFinishingLine::Pen;

// The finishing positions of AX205 and the saddle stitches of MBX-12.
constexpr int16_t kSaddleStitches = -4;
constexpr int16_t kCorner = 1;
constexpr int16_t kAngledCorner = 2;
constexpr int16_t kTwoStaples = 3;
constexpr int16_t kThreeStaples = 4;
constexpr int16_t kStapleRow = 5;
constexpr int16_t kEdgeBinding = 6;
constexpr int32_t kMostStaples = 6;

// The finished edge as a frame: `origin` is the edge's first end, `inward`
// points into the sheet, `along` runs along the edge; u is the distance
// inward, v the distance along from the first end.
struct GEdgeFrame {
  POINT origin;
  POINT inward;
  POINT along;
  int32_t length;
  bool vertical;

  POINT At(int32_t u, int32_t v) const {
    return {origin.x + u * inward.x + v * along.x, origin.y + u * inward.y + v * along.y};
  }
  GFinishingLine Line(int32_t u1, int32_t v1, int32_t u2, int32_t v2,
                      Pen pen = Pen::kStaple) const {
    return {At(u1, v1), At(u2, v2), pen};
  }
  // A staple across `u` from `v` for `length` units toward the second end.
  GFinishingLine Staple(int32_t u, int32_t v, int32_t staple) const {
    return Line(u, v, u, v + staple);
  }
};

// The edge the accessory finishes: a vertical side when the sheet presents
// Letter or A4 upright or another paper turned, a horizontal one the other
// way round; the left or top side, the right or bottom one in orientation
// 270, where distances run from the bottom or right end. False when the
// presented orientation is 180.
bool FinishedEdge(const GFinishingMarkInput& input, GEdgeFrame* frame) {
  int32_t presented = input.orientation;
  if (input.pagesPerSheet == 2 || input.pagesPerSheet == 6) presented = presented == 0 ? 90 : 0;
  const bool upright = IsUprightFinishingPaper(input.paperId);
  const bool turned = presented == 90 || presented == 270;
  bool vertical = false;
  if ((presented == 0 && upright) || (turned && !upright)) {
    vertical = true;
  } else if (!((presented == 0 && !upright) || (turned && upright))) {
    return false;
  }
  const RECT& sheet = input.sheet;
  const bool far = input.orientation == 270;
  frame->vertical = vertical;
  frame->length = vertical ? sheet.bottom - sheet.top : sheet.right - sheet.left;
  if (!far) {
    frame->origin = {sheet.left, sheet.top};
    frame->inward = vertical ? POINT{1, 0} : POINT{0, 1};
    frame->along = vertical ? POINT{0, 1} : POINT{1, 0};
  } else {
    frame->origin = {sheet.right, sheet.bottom};
    frame->inward = vertical ? POINT{-1, 0} : POINT{0, -1};
    frame->along = vertical ? POINT{0, -1} : POINT{-1, 0};
  }
  return true;
}

// Two stitches on the fold, centred at its thirds: vertical ones on the
// vertical centre line in orientation 0, else horizontal ones.
std::vector<GFinishingLine> SaddleStitches(const GFinishingMarkInput& input) {
  const RECT& sheet = input.sheet;
  const int32_t stitch = input.dotsPerInch * 17 / 25;
  std::vector<GFinishingLine> lines;
  for (int32_t third : {1, 2}) {
    if (input.orientation == 0) {
      const int32_t x = (sheet.left + sheet.right) / 2;
      const int32_t centre = sheet.top + (sheet.bottom - sheet.top) * third / 3;
      lines.push_back({{x, centre - stitch / 2}, {x, centre - stitch / 2 + stitch}, Pen::kStaple});
    } else {
      const int32_t y = (sheet.top + sheet.bottom) / 2;
      const int32_t centre = sheet.left + (sheet.right - sheet.left) * third / 3;
      lines.push_back({{centre - stitch / 2, y}, {centre - stitch / 2 + stitch, y}, Pen::kStaple});
    }
  }
  return lines;
}

}  // namespace

std::vector<GFinishingLine> FinishingStapleMarks(int16_t kind, const GFinishingMarkInput& input) {
  if (kind == kSaddleStitches)
    return input.booklet ? SaddleStitches(input) : std::vector<GFinishingLine>{};
  if (kind < kCorner || kind > kEdgeBinding) return {};
  GEdgeFrame edge{};
  if (!FinishedEdge(input, &edge)) return {};
  const int32_t dpi = input.dotsPerInch;
  const int32_t p = std::max(input.pixel, 1);
  const int32_t off = dpi * 5 / 25;
  const int32_t len = dpi * 14 / 25;
  const int32_t gap = dpi * 22 / 25;
  const int32_t e = off + 2 * p;  // the staples' distance from the edge
  const int32_t end = edge.length;
  std::vector<GFinishingLine> lines;
  switch (kind) {
    case kAngledCorner:
      // Across the corner at 45 degrees; a horizontal edge takes it straight.
      if (edge.vertical) {
        lines.push_back(edge.Line(e - p, off + len - p, e + len - 2 * p, off + p));
        break;
      }
      [[fallthrough]];
    case kCorner:
      lines.push_back(edge.Staple(e, off + p, len));
      break;
    case kTwoStaples: {
      // 5.5 mm from each end on Letter, scaled with the paper's length.
      const int32_t percent = input.paperExtent > 0 && input.letterExtent > 0
                                  ? input.paperExtent * 100 / input.letterExtent
                                  : 100;
      const int32_t fromEnd = dpi * 550 / 254 * percent / 100;
      lines.push_back(edge.Staple(e, fromEnd, len));
      lines.push_back(edge.Staple(e, end - fromEnd, -len));
      break;
    }
    case kThreeStaples:
      lines.push_back(edge.Staple(e, off + p, len));
      lines.push_back(edge.Staple(e, (end - 3 * len) / 2 + len, len));
      lines.push_back(edge.Staple(e, end - off - p, -len));
      break;
    case kStapleRow: {
      const int32_t step = std::max(gap, (end - 2 * (off + 3 * len)) / 5) + len;
      for (int32_t i = 0; i < kMostStaples; ++i) {
        const int32_t start = off + i * step;
        if (start + len >= end - off) break;
        lines.push_back(edge.Staple(e, start, len));
      }
      break;
    }
    case kEdgeBinding:
      lines.push_back(edge.Line(e - 2 * p, off - p, e - 2 * p, end - off - p, Pen::kDotted));
      lines.push_back(edge.Line(e - p, off, e - p, end - off, Pen::kDotted));
      lines.push_back(edge.Line(e, off + p, e, end - off + p, Pen::kDotted));
      break;
    default:
      break;
  }
  return lines;
}

std::vector<GFinishingLine> FinishingBindingMarks(const GFinishingMarkInput& input) {
  GEdgeFrame edge{};
  if (!FinishedEdge(input, &edge)) return {};
  const int32_t p = std::max(input.pixel, 1);
  const int32_t e = input.dotsPerInch * 5 / 25 + 2 * p;
  return {edge.Line(e, 2 * p, e, edge.length - 3 * p)};
}
