#include "ddi/DdiClip.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "ddi/DdiPath.h"
#include "ddi/DdiPriv.h"

namespace {

// The outline of a clip's rectangles as closed polygons of corners in 28.4,
// with the bounds and complexity it was traced for: the rectangles a clip
// object stands for follow both, which a driver may change.
struct ClipOutline {
  bool traced = false;
  RECTL bounds{};
  ULONG complexity = 0;
  std::vector<POINTFIX> points;
  std::vector<size_t> sizes;  // points per polygon, in order
};

// The region's rectangles cut to the bounds, with the bounds and complexity
// they were cut for.
struct ClipCut {
  bool cut = false;
  RECTL bounds{};
  ULONG complexity = 0;
  std::vector<RECTL> rects;
};

struct DdiClip {
  CLIPOBJ co{};  // first, so that the record and the object convert
  std::vector<RECTL> region;
  RECTL regionBounds{};  // the union of the region's rectangles
  // A clip of a path: the path, the bounds it was made with, and what makes
  // its region (until it is made). Owned; kept apart so that the record
  // stays of standard layout.
  PATHOBJ* path = nullptr;
  RECTL pathBounds{};
  std::function<std::vector<RECTL>()>* makeRegion = nullptr;
  // Kept while the bounds and the complexity stay the same, so that counting
  // the rectangles for each drawing call under one clip does not cut them
  // again.
  ClipCut cut;
  // An enumeration: the clip as it was when it started and its direction;
  // its rectangles are listed on the first batch, so that a count alone
  // copies nothing.
  bool listed = false;
  CLIPOBJ started{};
  ULONG direction = CD_ANY;
  std::vector<RECTL> enumeration;
  size_t next = 0;
  // Traced on the first request and kept while the region, the bounds and
  // the complexity stay the same, so that drawing many paths under one clip
  // traces it once.
  ClipOutline outline;
};
static_assert(offsetof(DdiClip, co) == 0);

DdiLiveSet<DdiClip>& Clips() {
  static DdiLiveSet<DdiClip> clips;
  return clips;
}

// A path clip's region, made on first need. Throws std::bad_alloc when out
// of memory.
void MakeRegion(DdiClip* clip) {
  if (clip->makeRegion == nullptr) return;
  std::vector<RECTL> rects = (*clip->makeRegion)();
  clip->region.clear();
  for (const RECTL& rect : rects) {
    if (rect.left < rect.right && rect.top < rect.bottom) clip->region.push_back(rect);
  }
  clip->regionBounds = RECTL{};
  for (size_t i = 0; i < clip->region.size(); ++i) {
    const RECTL& rect = clip->region[i];
    RECTL& bounds = clip->regionBounds;
    bounds = i == 0
                 ? rect
                 : RECTL{std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                         std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)};
  }
  delete clip->makeRegion;
  clip->makeRegion = nullptr;
}

// The clip object's record (a path clip's region is made by MakeRegion
// where it is needed).
DdiClip* Find(const CLIPOBJ* clip) {
  if (clip == nullptr || !Clips().Contains(clip)) return nullptr;
  return reinterpret_cast<DdiClip*>(const_cast<CLIPOBJ*>(clip));
}

bool IsEmpty(const RECTL& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

// A pixel coordinate in 28.4, kept inside the range 28.4 can hold.
FIX ToFix(LONG value) {
  constexpr LONG kReach = (1 << 27) - 1;
  return std::clamp(value, -kReach, kReach) * 16;
}

// The union of a region's rectangles as bands: stretches of rows in which the
// covered columns stay the same, top to bottom, each with its covered spans
// left to right. Spans never touch or overlap; neither do bands with the
// same spans (they are one band).
struct GSpan {
  LONG left;
  LONG right;
};
struct GBand {
  LONG top;
  LONG bottom;
  size_t first;  // into GBands::spans
  size_t count;
};
struct GBands {
  std::vector<GBand> bands;
  std::vector<GSpan> spans;
};

bool SameSpans(const GBands& region, const GBand& band, const std::vector<GSpan>& spans) {
  if (band.count != spans.size()) return false;
  for (size_t i = 0; i < spans.size(); ++i) {
    const GSpan& own = region.spans[band.first + i];
    if (own.left != spans[i].left || own.right != spans[i].right) return false;
  }
  return true;
}

// Whether the rectangles are already bands, as the engine makes regions: top
// to bottom, the rectangles of a band sharing its top and bottom and lying
// left to right without overlapping, bands not overlapping each other.
bool IsBanded(const std::vector<RECTL>& rects) {
  for (size_t i = 1; i < rects.size(); ++i) {
    const RECTL& before = rects[i - 1];
    const RECTL& rect = rects[i];
    if (rect.top == before.top) {
      if (rect.bottom != before.bottom || rect.left < before.right) return false;
    } else if (rect.top < before.bottom) {
      return false;
    }
  }
  return true;
}

// Appends the band [top, bottom) with `spans`, or lengthens the band above
// when it touches and has the same spans.
void AddBand(GBands* result, LONG top, LONG bottom, const std::vector<GSpan>& spans) {
  if (spans.empty()) return;
  if (!result->bands.empty() && result->bands.back().bottom == top &&
      SameSpans(*result, result->bands.back(), spans)) {
    result->bands.back().bottom = bottom;
    return;
  }
  result->bands.push_back(GBand{top, bottom, result->spans.size(), spans.size()});
  result->spans.insert(result->spans.end(), spans.begin(), spans.end());
}

// Banded rectangles as bands in one pass: touching rectangles of a band
// become one span. Each band's spans are made in place and taken back when
// the band only lengthens the one above (as AddBand does).
void BandsOfBanded(const std::vector<RECTL>& rects, GBands& result) {
  std::vector<GSpan>& spans = result.spans;
  size_t first = 0;
  while (first < rects.size()) {
    const LONG top = rects[first].top;
    const LONG bottom = rects[first].bottom;
    const size_t start = spans.size();
    size_t next = first;
    for (; next < rects.size() && rects[next].top == top; ++next) {
      const RECTL& rect = rects[next];
      if (spans.size() > start && spans.back().right == rect.left) {
        spans.back().right = rect.right;
      } else {
        spans.push_back(GSpan{rect.left, rect.right});
      }
    }
    first = next;
    const size_t count = spans.size() - start;
    if (count == 0) continue;
    if (!result.bands.empty()) {
      GBand& above = result.bands.back();
      if (above.bottom == top && above.count == count &&
          std::equal(spans.begin() + static_cast<std::ptrdiff_t>(above.first),
                     spans.begin() + static_cast<std::ptrdiff_t>(above.first + count),
                     spans.begin() + static_cast<std::ptrdiff_t>(start),
                     [](const GSpan& a, const GSpan& b) {
                       return a.left == b.left && a.right == b.right;
                     })) {
        above.bottom = bottom;
        spans.resize(start);
        continue;
      }
    }
    result.bands.push_back(GBand{top, bottom, start, count});
  }
}

// A sweep from top to bottom over the rectangles' edges. Each row of bands
// costs the rectangles that cover it, so a region of runs (rectangles one
// band high that do not overlap, as the engine makes them) costs
// O(n log n) for n runs; rectangles that are bands already cost O(n).
// Into `result` (emptied first).
void UnionBands(const std::vector<RECTL>& rects, GBands& result) {
  result.bands.clear();
  result.spans.clear();
  if (rects.empty()) return;
  if (IsBanded(rects)) {
    BandsOfBanded(rects, result);
    return;
  }
  std::vector<LONG> rows;
  rows.reserve(2 * rects.size());
  for (const RECTL& rect : rects) {
    rows.push_back(rect.top);
    rows.push_back(rect.bottom);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<size_t> byTop(rects.size());
  for (size_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
  std::sort(byTop.begin(), byTop.end(),
            [&](size_t a, size_t b) { return rects[a].top < rects[b].top; });

  std::vector<size_t> active;
  std::vector<GSpan> covered;
  std::vector<GSpan> merged;
  size_t next = 0;
  for (size_t row = 0; row + 1 < rows.size(); ++row) {
    const LONG top = rows[row];
    const LONG bottom = rows[row + 1];
    active.erase(std::remove_if(active.begin(), active.end(),
                                [&](size_t i) { return rects[i].bottom <= top; }),
                 active.end());
    while (next < byTop.size() && rects[byTop[next]].top <= top) active.push_back(byTop[next++]);
    covered.clear();
    for (size_t i : active) covered.push_back(GSpan{rects[i].left, rects[i].right});
    std::sort(covered.begin(), covered.end(),
              [](const GSpan& a, const GSpan& b) { return a.left < b.left; });
    merged.clear();
    for (const GSpan& span : covered) {
      if (!merged.empty() && span.left <= merged.back().right) {
        merged.back().right = std::max(merged.back().right, span.right);
      } else {
        merged.push_back(span);
      }
    }
    AddBand(&result, top, bottom, merged);
  }
}

// A directed edge of the outline, with the inside on its right as seen on
// the page (y grows downward): outer boundaries run clockwise, holes
// counter-clockwise.
struct GEdge {
  POINTL from;
  POINTL to;
};

bool Same(const POINTL& a, const POINTL& b) { return a.x == b.x && a.y == b.y; }

// The horizontal edges on row `y` between the spans above it and the spans
// below it: where only the lower spans cover, a top edge running right;
// where only the upper ones cover, a bottom edge running left.
void AddRowEdges(LONG y, const GSpan* above, size_t aboveCount, const GSpan* below,
                 size_t belowCount, std::vector<GEdge>* edges) {
  // Each list's span ends in order: left, right, left, right, ...
  auto endAt = [](const GSpan* spans, size_t index) {
    return index % 2 == 0 ? spans[index / 2].left : spans[index / 2].right;
  };
  size_t a = 0;
  size_t b = 0;
  bool inAbove = false;
  bool inBelow = false;
  LONG from = 0;
  while (a < 2 * aboveCount || b < 2 * belowCount) {
    const LONG x = std::min(a < 2 * aboveCount ? endAt(above, a) : INT32_MAX,
                            b < 2 * belowCount ? endAt(below, b) : INT32_MAX);
    if (inAbove != inBelow && from < x) {
      if (inBelow) {
        edges->push_back(GEdge{{from, y}, {x, y}});
      } else {
        edges->push_back(GEdge{{x, y}, {from, y}});
      }
    }
    while (a < 2 * aboveCount && endAt(above, a) == x) {
      inAbove = !inAbove;
      ++a;
    }
    while (b < 2 * belowCount && endAt(below, b) == x) {
      inBelow = !inBelow;
      ++b;
    }
    from = x;
  }
}

// Every edge of the bands' boundary, ordered by start point (top to bottom,
// then left to right) in rows: the horizontal edges where a band meets the
// one above (or nothing), and two upright edges per span, each listed on the
// row where it starts. Rows are made in the order of their y, one where a
// band starts and one where a band ends without another starting there, so
// an upright edge ends on the row next to its own: a band's left edge runs
// up to the row before, its right edge down to the row after. A walk from
// corner to corner therefore looks only in one short row.
struct GOutlineEdges {
  std::vector<GEdge> edges;
  std::vector<size_t> rowFirst;  // one more than the rows: the end of the last row

  size_t Rows() const { return rowFirst.size() - 1; }
  // The first edge of row `row` starting at x or after it.
  size_t FirstFrom(size_t row, LONG x) const {
    const auto first = edges.begin() + static_cast<std::ptrdiff_t>(rowFirst[row]);
    const auto last = edges.begin() + static_cast<std::ptrdiff_t>(rowFirst[row + 1]);
    return static_cast<size_t>(
        std::lower_bound(first, last, x,
                         [](const GEdge& edge, LONG value) { return edge.from.x < value; }) -
        edges.begin());
  }
};

// Adds the row of edges starting on `y`, between the spans of the band
// ending there (`above`, null for none) and the band starting there
// (`below`, null for none).
void AddRow(const GBands& region, LONG y, const GBand* above, const GBand* below,
            GOutlineEdges* outline) {
  const GSpan* upper = above != nullptr ? region.spans.data() + above->first : nullptr;
  const GSpan* lower = below != nullptr ? region.spans.data() + below->first : nullptr;
  const size_t upperCount = above != nullptr ? above->count : 0;
  const size_t lowerCount = below != nullptr ? below->count : 0;
  std::vector<GEdge>& edges = outline->edges;
  const size_t first = edges.size();
  AddRowEdges(y, upper, upperCount, lower, lowerCount, &edges);
  for (size_t i = 0; i < upperCount; ++i)
    edges.push_back(GEdge{{upper[i].left, y}, {upper[i].left, above->top}});
  for (size_t i = 0; i < lowerCount; ++i)
    edges.push_back(GEdge{{lower[i].right, y}, {lower[i].right, below->bottom}});
  std::sort(edges.begin() + static_cast<std::ptrdiff_t>(first), edges.end(),
            [](const GEdge& a, const GEdge& b) { return a.from.x < b.from.x; });
  outline->rowFirst.push_back(first);
}

// Into `outline` (emptied first).
void OutlineEdges(const GBands& region, GOutlineEdges& outline) {
  outline.edges.clear();
  outline.rowFirst.clear();
  // Each span gives two upright edges and at most two level ones.
  outline.edges.reserve(4 * region.spans.size() + 4);
  outline.rowFirst.reserve(2 * region.bands.size() + 1);
  const GBand* previous = nullptr;
  for (const GBand& band : region.bands) {
    const bool touches = previous != nullptr && previous->bottom == band.top;
    if (previous != nullptr && !touches)
      AddRow(region, previous->bottom, previous, nullptr, &outline);
    AddRow(region, band.top, touches ? previous : nullptr, &band, &outline);
    previous = &band;
  }
  if (previous != nullptr) AddRow(region, previous->bottom, previous, nullptr, &outline);
  outline.rowFirst.push_back(outline.edges.size());
}

// The working memory of tracing, kept by each thread from one trace to the
// next, so that a clip traced for every page does not take fresh memory
// from the system each time. What a trace of a very large region needed is
// given back after it.
struct GTraceScratch {
  GBands bands;
  GOutlineEdges outline;
  std::vector<uint8_t> used;
  std::vector<POINTL> polygon;

  static constexpr size_t kKeptBytes = 4u << 20;
  void GiveBackIfLarge() {
    const size_t bytes =
        bands.bands.capacity() * sizeof(GBand) + bands.spans.capacity() * sizeof(GSpan) +
        outline.edges.capacity() * sizeof(GEdge) + outline.rowFirst.capacity() * sizeof(size_t) +
        used.capacity() + polygon.capacity() * sizeof(POINTL);
    if (bytes > kKeptBytes) *this = GTraceScratch();
  }
};

// Not inlined: its callers then hold the scratch as a plain reference
// instead of looking up the thread's copy again for each access.
[[gnu::noinline]] GTraceScratch& TraceScratch() {
  thread_local GTraceScratch scratch;
  return scratch;
}

// The row an edge heading that way from row `row` ends on.
size_t RowAfter(size_t row, const POINTL& heading) {
  if (heading.y < 0) return row - 1;
  return heading.y > 0 ? row + 1 : row;
}

// The outline of a stack of bands of one span each, every band meeting the
// one above along an edge (a disc, an ellipse, any region convex row by
// row): one polygon, the same the walk below makes (its top-left corner
// first, clockwise, only corners where the outline turns), traced here
// directly, down the right side and up the left. False (and `polygon` left
// as it is) for any other region.
bool TraceSpanStack(const GBands& region, std::vector<POINTL>& polygon) {
  const std::vector<GBand>& bands = region.bands;
  if (bands.empty()) return false;
  auto span = [&](size_t band) -> const GSpan& { return region.spans[bands[band].first]; };
  for (size_t i = 0; i < bands.size(); ++i) {
    if (bands[i].count != 1) return false;
    if (i == 0) continue;
    const GSpan& above = span(i - 1);
    const GSpan& below = span(i);
    if (bands[i - 1].bottom != bands[i].top ||
        std::max(above.left, below.left) >= std::min(above.right, below.right))
      return false;
  }
  const size_t last = bands.size() - 1;
  polygon.clear();
  polygon.push_back(POINTL{span(0).left, bands[0].top});
  polygon.push_back(POINTL{span(0).right, bands[0].top});
  for (size_t i = 1; i <= last; ++i) {
    if (span(i).right == span(i - 1).right) continue;
    polygon.push_back(POINTL{span(i - 1).right, bands[i].top});
    polygon.push_back(POINTL{span(i).right, bands[i].top});
  }
  polygon.push_back(POINTL{span(last).right, bands[last].bottom});
  polygon.push_back(POINTL{span(last).left, bands[last].bottom});
  for (size_t i = last; i >= 1; --i) {
    if (span(i).left == span(i - 1).left) continue;
    polygon.push_back(POINTL{span(i).left, bands[i].top});
    polygon.push_back(POINTL{span(i - 1).left, bands[i].top});
  }
  return true;
}

// Links the outline's edges into closed polygons and hands each to `emit`
// (its corners, first the top-left one; points where the outline runs
// straight on are left out). Where two polygons touch at a corner the
// walk turns right, keeping them apart. False when `emit` fails. Each step
// looks in one row, so a region of n runs costs O(n log n) at most.
template <typename Emit>
bool TraceOutline(const std::vector<RECTL>& rects, Emit emit) {
  GTraceScratch& scratch = TraceScratch();
  UnionBands(rects, scratch.bands);
  std::vector<POINTL>& polygon = scratch.polygon;
  if (TraceSpanStack(scratch.bands, polygon)) return emit(polygon);
  GOutlineEdges& outline = scratch.outline;
  OutlineEdges(scratch.bands, outline);
  const std::vector<GEdge>& edges = outline.edges;
  std::vector<uint8_t>& used = scratch.used;
  used.assign(edges.size(), 0);
  auto direction = [](const GEdge& edge) {
    return POINTL{(edge.to.x > edge.from.x) - (edge.to.x < edge.from.x),
                  (edge.to.y > edge.from.y) - (edge.to.y < edge.from.y)};
  };
  // The unused edge of row `row` leaving `at` that turns most to the right
  // of `heading`.
  auto nextEdge = [&](size_t row, const POINTL& at, const POINTL& heading) {
    size_t best = edges.size();
    LONG bestTurn = 0;
    const size_t end = outline.rowFirst[row + 1];
    for (size_t index = outline.FirstFrom(row, at.x); index < end && edges[index].from.x == at.x;
         ++index) {
      if (used[index] != 0) continue;
      const POINTL turn = direction(edges[index]);
      const LONG cross = heading.x * turn.y - heading.y * turn.x;
      if (best == edges.size() || cross > bestTurn) {
        best = index;
        bestTurn = cross;
      }
    }
    return best;
  };
  for (size_t startRow = 0; startRow < outline.Rows(); ++startRow) {
    for (size_t start = outline.rowFirst[startRow]; start < outline.rowFirst[startRow + 1];
         ++start) {
      if (used[start] != 0) continue;
      used[start] = 1;
      polygon.clear();
      polygon.push_back(edges[start].from);
      POINTL heading = direction(edges[start]);
      POINTL at = edges[start].to;
      size_t row = RowAfter(startRow, heading);
      while (!Same(at, edges[start].from)) {
        const size_t next = nextEdge(row, at, heading);
        assert(next < edges.size() && "an outline's corners have as many edges out as in");
        if (next >= edges.size()) return false;
        used[next] = 1;
        const POINTL turn = direction(edges[next]);
        if (turn.x != heading.x || turn.y != heading.y) polygon.push_back(at);
        heading = turn;
        at = edges[next].to;
        row = RowAfter(row, heading);
      }
      if (!emit(polygon)) return false;
    }
  }
  return true;
}

// The rectangles `clip` stands for, `own` holding its region (null for a
// clip object of some other making), into `rects`.
void CutRegion(const DdiClip* own, const CLIPOBJ& clip, std::vector<RECTL>* rects) {
  rects->clear();
  if (clip.iDComplexity == DC_COMPLEX && own != nullptr) {
    for (const RECTL& rect : own->region) {
      const RECTL part = Intersect(rect, clip.rclBounds);
      if (!IsEmpty(part)) rects->push_back(part);
    }
  } else if (!IsEmpty(clip.rclBounds)) {
    rects->push_back(clip.rclBounds);
  }
}

// The count of CutRegion's rectangles, without listing them.
size_t CountRegion(const DdiClip* own, const CLIPOBJ& clip) {
  if (clip.iDComplexity != DC_COMPLEX || own == nullptr) return IsEmpty(clip.rclBounds) ? 0 : 1;
  return static_cast<size_t>(
      std::count_if(own->region.begin(), own->region.end(),
                    [&](const RECTL& rect) { return !IsEmpty(Intersect(rect, clip.rclBounds)); }));
}

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Contains(const RECTL& outer, const RECTL& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The clip's rectangles for its bounds and complexity now: the region itself
// while the bounds take it all in, else cut again only when they changed.
// Throws std::bad_alloc when out of memory.
const std::vector<RECTL>& CutOf(DdiClip* clip) {
  if (clip->co.iDComplexity == DC_COMPLEX && !clip->region.empty() &&
      Contains(clip->co.rclBounds, clip->regionBounds))
    return clip->region;
  ClipCut& cut = clip->cut;
  if (!cut.cut || cut.complexity != clip->co.iDComplexity ||
      !SameRect(cut.bounds, clip->co.rclBounds)) {
    cut.cut = false;
    CutRegion(clip, clip->co, &cut.rects);
    cut.bounds = clip->co.rclBounds;
    cut.complexity = clip->co.iDComplexity;
    cut.cut = true;
  }
  return cut.rects;
}

// The last outline this thread traced and the rectangles it came from. The
// outline depends on the rectangles alone, and a document whose pages set
// the same clip again (a new clip object each page, the same region) then
// compares the rectangles instead of tracing them again. Kept only up to a
// size, like the trace's scratch.
struct GLastTrace {
  std::vector<RECTL> rects;
  std::vector<POINTFIX> points;
  std::vector<size_t> sizes;

  static constexpr size_t kKeptRectangles = 64u << 10;
  bool Holds(const std::vector<RECTL>& other) const {
    return !rects.empty() && rects.size() == other.size() &&
           std::memcmp(rects.data(), other.data(), rects.size() * sizeof(RECTL)) == 0;
  }
  // Out of memory, nothing is remembered.
  void Remember(const std::vector<RECTL>& from, const ClipOutline& outline) noexcept {
    rects.clear();
    if (from.size() > kKeptRectangles) {
      *this = GLastTrace();
      return;
    }
    try {
      points = outline.points;
      sizes = outline.sizes;
      rects = from;
    } catch (const std::bad_alloc&) {
      *this = GLastTrace();
    }
  }
};

[[gnu::noinline]] GLastTrace& LastTrace() {
  thread_local GLastTrace last;
  return last;
}

bool IsTracedFor(const ClipOutline& outline, const CLIPOBJ* clip) {
  if (!outline.traced || clip == nullptr) return false;
  return outline.complexity == clip->iDComplexity && SameRect(outline.bounds, clip->rclBounds);
}

// Traces the outline of the clip's rectangles into `outline`. Throws
// std::bad_alloc when out of memory, leaving the outline untraced.
void Trace(const CLIPOBJ* clip, ClipOutline* outline) {
  outline->points.clear();
  outline->sizes.clear();
  DdiClip* own = Find(clip);
  std::vector<RECTL> foreign;
  if (own == nullptr && clip != nullptr) CutRegion(nullptr, *clip, &foreign);
  const std::vector<RECTL>& rects = own != nullptr ? CutOf(own) : foreign;
  GLastTrace& last = LastTrace();
  if (last.Holds(rects)) {
    outline->points = last.points;
    outline->sizes = last.sizes;
  } else {
    TraceOutline(rects, [&](const std::vector<POINTL>& polygon) {
      std::vector<POINTFIX>& points = outline->points;
      const size_t first = points.size();
      if (points.capacity() - first < polygon.size())
        points.reserve(std::max(first + polygon.size(), 2 * points.capacity()));
      points.resize(first + polygon.size());
      POINTFIX* to = points.data() + first;
      for (const POINTL& point : polygon) *to++ = POINTFIX{ToFix(point.x), ToFix(point.y)};
      outline->sizes.push_back(polygon.size());
      return true;
    });
    TraceScratch().GiveBackIfLarge();
    last.Remember(rects, *outline);
  }
  if (clip != nullptr) {
    outline->bounds = clip->rclBounds;
    outline->complexity = clip->iDComplexity;
  }
  outline->traced = true;
}

// Adds the outline's polygons to the path as closed sub-paths. False when
// out of memory.
bool AppendPolygons(const ClipOutline& outline, PATHOBJ* path) {
  // The path functions take points they do not change through a pointer to
  // non-const.
  POINTFIX* points = const_cast<POINTFIX*>(outline.points.data());
  for (const size_t size : outline.sizes) {
    if (PATHOBJ_bMoveTo(path, points[0]) == FALSE ||
        PATHOBJ_bPolyLineTo(path, points + 1, static_cast<ULONG>(size - 1)) == FALSE ||
        PATHOBJ_bCloseFigure(path) == FALSE)
      return false;
    points += size;
  }
  return true;
}

// Adds the figures of `from` to `to`. False when out of memory.
bool CopyPath(PATHOBJ* from, PATHOBJ* to) {
  PATHOBJ_vEnumStart(from);
  PATHDATA batch{};
  BOOL more = TRUE;
  while (more != FALSE) {
    more = PATHOBJ_bEnum(from, &batch);
    if (batch.count == 0 || batch.pptfx == nullptr) continue;
    POINTFIX* points = batch.pptfx;
    ULONG count = batch.count;
    if ((batch.flags & PD_BEGINSUBPATH) != 0) {
      if (PATHOBJ_bMoveTo(to, points[0]) == FALSE) return false;
      ++points;
      --count;
    }
    const BOOL added = (batch.flags & PD_BEZIERS) != 0 ? PATHOBJ_bPolyBezierTo(to, points, count)
                                                       : PATHOBJ_bPolyLineTo(to, points, count);
    if (added == FALSE) return false;
    if ((batch.flags & PD_CLOSEFIGURE) != 0 && PATHOBJ_bCloseFigure(to) == FALSE) return false;
  }
  return true;
}

// Region numbers: each new region gets its own, never 0 (0 tells a driver
// the region has none).
std::atomic<ULONG> nextRegionUniq{1};

ULONG NewRegionUniq() {
  ULONG uniq = nextRegionUniq++;
  while (uniq == 0) uniq = nextRegionUniq++;
  return uniq;
}

DdiClip* NewClip() {
  auto* clip = new (std::nothrow) DdiClip;
  if (clip != nullptr) clip->co.iUniq = NewRegionUniq();
  if (clip != nullptr && !Clips().Add(clip)) {
    delete clip;
    return nullptr;
  }
  return clip;
}

}  // namespace

std::vector<RECTL> DdiClipRectangles(const CLIPOBJ* clip, bool* whole) {
  *whole = clip == nullptr || clip->iDComplexity == DC_TRIVIAL;
  std::vector<RECTL> rects;
  DdiClip* own = Find(clip);
  if (own != nullptr) MakeRegion(own);
  if (clip != nullptr) CutRegion(own, *clip, &rects);
  return rects;
}

CLIPOBJ* EngCreateClip() {
  DdiClip* clip = NewClip();
  return clip != nullptr ? &clip->co : nullptr;
}

void EngDeleteClip(CLIPOBJ* record) {
  DdiClip* clip = Find(record);
  if (clip == nullptr) return;
  Clips().Remove(clip);
  if (clip->path != nullptr) EngDeletePath(clip->path);
  delete clip->makeRegion;
  delete clip;
}

namespace {

// Sets the clip's bounds, complexity and mode from its region.
void DescribeRegion(DdiClip* clip) {
  CLIPOBJ& co = clip->co;
  co.iMode = TC_RECTANGLES;
  const size_t kept = clip->region.size();
  if (kept == 0) return;
  co.rclBounds = clip->region[0];
  for (const RECTL& rect : clip->region) {
    co.rclBounds.left = std::min(co.rclBounds.left, rect.left);
    co.rclBounds.top = std::min(co.rclBounds.top, rect.top);
    co.rclBounds.right = std::max(co.rclBounds.right, rect.right);
    co.rclBounds.bottom = std::max(co.rclBounds.bottom, rect.bottom);
  }
  clip->regionBounds = co.rclBounds;
  co.iDComplexity = kept == 1 ? DC_RECT : DC_COMPLEX;
  co.iFComplexity = kept == 1 ? FC_RECT : kept <= 4 ? FC_RECT4 : FC_COMPLEX;
}

}  // namespace

CLIPOBJ* DdiCreateRegionClip(const RECTL* rects, ULONG count) {
  DdiClip* clip = NewClip();
  if (clip == nullptr) return nullptr;
  try {
    for (ULONG i = 0; rects != nullptr && i < count; ++i) {
      if (!IsEmpty(rects[i])) clip->region.push_back(rects[i]);
    }
  } catch (const std::bad_alloc&) {
    EngDeleteClip(&clip->co);
    return nullptr;
  }
  DescribeRegion(clip);
  return &clip->co;
}

CLIPOBJ* DdiCreateRegionClip(std::vector<RECTL>&& rects) {
  DdiClip* clip = NewClip();
  if (clip == nullptr) return nullptr;
  std::erase_if(rects, [](const RECTL& rect) { return IsEmpty(rect); });
  clip->region = std::move(rects);
  DescribeRegion(clip);
  return &clip->co;
}

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* record, BOOL, ULONG type, ULONG direction, ULONG limit) {
  DdiClip* clip = Find(record);
  if (clip == nullptr) return 0;
  clip->enumeration.clear();
  clip->next = 0;
  clip->started = clip->co;
  clip->direction = direction;
  size_t count = 0;
  if (type == CT_RECTANGLES) {
    try {
      MakeRegion(clip);
      count = CutOf(clip).size();
    } catch (const std::bad_alloc&) {
      count = CountRegion(clip, clip->co);
    }
  }
  clip->listed = type != CT_RECTANGLES;
  return limit != 0 && count > limit ? 0xFFFFFFFFu : static_cast<ULONG>(count);
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* record, ULONG bytes, ULONG* buffer) {
  DdiClip* clip = Find(record);
  if (clip == nullptr || buffer == nullptr || bytes < sizeof(ULONG)) return FALSE;
  if (!clip->listed) {
    try {
      MakeRegion(clip);
      const CLIPOBJ& started = clip->started;
      if (clip->cut.cut && clip->cut.complexity == started.iDComplexity &&
          SameRect(clip->cut.bounds, started.rclBounds)) {
        clip->enumeration = clip->cut.rects;
      } else {
        CutRegion(clip, started, &clip->enumeration);
      }
    } catch (const std::bad_alloc&) {
      clip->enumeration.clear();
      reinterpret_cast<ENUMRECTS*>(buffer)->c = 0;
      return FALSE;
    }
    clip->listed = true;
    const ULONG direction = clip->direction;
    if (direction != CD_ANY) {
      const bool leftward = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
      const bool upward = direction == CD_RIGHTUP || direction == CD_LEFTUP;
      std::stable_sort(clip->enumeration.begin(), clip->enumeration.end(),
                       [&](const RECTL& a, const RECTL& b) {
                         if (a.top != b.top) return upward ? a.top > b.top : a.top < b.top;
                         return leftward ? a.left > b.left : a.left < b.left;
                       });
    }
  }
  const size_t capacity = (bytes - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  const size_t remaining = clip->enumeration.size() - clip->next;
  const size_t count = std::min(capacity, remaining);
  auto* batch = reinterpret_cast<ENUMRECTS*>(buffer);
  batch->c = static_cast<ULONG>(count);
  if (count != 0) {
    std::memcpy(batch->arcl, clip->enumeration.data() + clip->next, count * sizeof(RECTL));
  }
  clip->next += count;
  return count != 0 && clip->next < clip->enumeration.size() ? TRUE : FALSE;
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* record) {
  PATHOBJ* path = EngCreatePath();
  if (path == nullptr) return nullptr;
  try {
    DdiClip* own = Find(record);
    if (own != nullptr && own->path != nullptr && record->iDComplexity == DC_COMPLEX &&
        SameRect(record->rclBounds, own->pathBounds)) {
      if (CopyPath(own->path, path)) return path;
      EngDeletePath(path);
      return nullptr;
    }
    if (own != nullptr) MakeRegion(own);
    ClipOutline fresh;
    ClipOutline* outline = own != nullptr ? &own->outline : &fresh;
    if (!IsTracedFor(*outline, record)) {
      outline->traced = false;
      Trace(record, outline);
    }
    if (AppendPolygons(*outline, path)) return path;
  } catch (const std::bad_alloc&) {
  }
  EngDeletePath(path);
  return nullptr;
}

CLIPOBJ* DdiCreatePathClip(PATHOBJ* path, const RECTL& bounds,
                           std::function<std::vector<RECTL>()> region) {
  DdiClip* clip = NewClip();
  if (clip == nullptr) return nullptr;
  clip->path = EngCreatePath();
  clip->makeRegion = new (std::nothrow) std::function<std::vector<RECTL>()>(std::move(region));
  if (clip->path == nullptr || clip->makeRegion == nullptr || !*clip->makeRegion ||
      !CopyPath(path, clip->path)) {
    EngDeleteClip(&clip->co);
    return nullptr;
  }
  CLIPOBJ& co = clip->co;
  co.iMode = TC_PATHOBJ;
  co.iDComplexity = DC_COMPLEX;
  co.iFComplexity = FC_COMPLEX;
  co.rclBounds = bounds;
  clip->pathBounds = bounds;
  return &co;
}

void DdiPrepareClipThread() {
  TraceScratch();
  LastTrace();
}
