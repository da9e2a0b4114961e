#include "ddi/DdiPath.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include "ddi/DdiPriv.h"

namespace {

// A stretch of lines (one point each) or curves (three points each): its
// points are `count` points of the path's point list from `first`. The first
// stretch of a sub-path holds the sub-path's start point first, so that its
// batch is its own points, handed out without a copy. Only the path's last
// stretch takes more points, so every stretch's points stay together.
struct Stretch {
  bool curves = false;
  bool withStart = false;
  size_t first = 0;
  size_t count = 0;
};

// A sub-path: its start and its stretches, `stretchCount` of the path's
// stretch list from `firstStretch`.
struct SubPath {
  POINTFIX start{};
  size_t firstStretch = 0;
  size_t stretchCount = 0;
  bool closed = false;
};

// A line of the path cut by the clip: its ends and its runs.
struct ClipLine {
  POINTFIX a{};
  POINTFIX b{};
  LONG styleState = 0;
  std::vector<RUN> runs;
};

// The points, stretches and sub-paths are kept in three lists for the whole
// path, so that a path takes a few blocks however many figures it has, and
// a deleted path is kept for the thread's next one with its lists' room
// (most drawing calls make a path, draw it and delete it).
struct DdiPath {
  PATHOBJ po{};  // first, so that the record and the object convert
  std::vector<POINTFIX> points;
  std::vector<Stretch> stretches;
  std::vector<SubPath> subPaths;
  bool open = false;  // the last sub-path takes more lines and curves
  bool hasCurrent = false;
  POINTFIX current{};
  // Batch enumeration.
  size_t subPath = 0;
  size_t stretch = 0;
  // Clip-line enumeration.
  std::vector<ClipLine> clipLines;
  size_t clipLine = 0;
  size_t clipRun = 0;
};
static_assert(offsetof(DdiPath, po) == 0);

// The lines' or curves' own points of a stretch (without the start point).
const POINTFIX* OwnBegin(const DdiPath& path, const Stretch& stretch) {
  return path.points.data() + stretch.first + (stretch.withStart ? 1 : 0);
}
size_t OwnCount(const Stretch& stretch) { return stretch.count - (stretch.withStart ? 1 : 0); }

// Deleted paths kept for reuse by the thread that deleted them: a few, and
// none whose points took much room (an outline of a large clip region).
struct GSparePaths {
  static constexpr size_t kKept = 8;
  static constexpr size_t kKeptPoints = 4096;
  std::vector<std::unique_ptr<DdiPath>> paths;
};
GSparePaths& SparePaths() {
  thread_local GSparePaths spare;
  return spare;
}

// An empty path: a spare one emptied, or a new one; null when out of memory.
DdiPath* NewPath() {
  std::vector<std::unique_ptr<DdiPath>>& spare = SparePaths().paths;
  if (spare.empty()) return new (std::nothrow) DdiPath;
  DdiPath* path = spare.back().release();
  spare.pop_back();
  return path;
}

// Empties the path's lists (their room kept) and state: a fresh path.
void EmptyPath(DdiPath* path) {
  path->po = PATHOBJ{};
  path->points.clear();
  path->stretches.clear();
  path->subPaths.clear();
  path->open = false;
  path->hasCurrent = false;
  path->current = POINTFIX{};
  path->subPath = 0;
  path->stretch = 0;
  path->clipLines.clear();
  path->clipLine = 0;
  path->clipRun = 0;
}

// Keeps the path as a spare (its lists emptied, their room kept) or frees it.
void DisposePath(DdiPath* path) {
  std::vector<std::unique_ptr<DdiPath>>& spare = SparePaths().paths;
  if (spare.size() >= GSparePaths::kKept || path->points.capacity() > GSparePaths::kKeptPoints) {
    delete path;
    return;
  }
  try {
    spare.reserve(GSparePaths::kKept);
  } catch (const std::bad_alloc&) {
    delete path;
    return;
  }
  EmptyPath(path);
  spare.emplace_back(path);
}

DdiLiveSet<DdiPath>& Paths() {
  static DdiLiveSet<DdiPath> paths;
  return paths;
}

DdiPath* Find(PATHOBJ* path) {
  if (path == nullptr || !Paths().Contains(path)) return nullptr;
  return reinterpret_cast<DdiPath*>(path);
}

// The next sub-path at or after `index` that has lines or curves.
size_t NextDrawn(const DdiPath& path, size_t index) {
  while (index < path.subPaths.size() && path.subPaths[index].stretchCount == 0) ++index;
  return index;
}

// Room for `size` elements, growing by at least half again, so that a path
// built by many small calls copies its lists a few times only.
template <typename T>
void Reserve(std::vector<T>& list, size_t size) {
  if (size <= list.capacity()) return;
  list.reserve(std::max(size, list.capacity() + list.capacity() / 2));
}

BOOL AddPoints(PATHOBJ* record, POINTFIX* points, ULONG count, bool curves) {
  DdiPath* path = Find(record);
  if (path == nullptr || points == nullptr || !path->hasCurrent || (curves && count % 3 != 0)) {
    return FALSE;
  }
  if (count == 0) return TRUE;
  try {
    // Room first, so that nothing changes when there is none.
    Reserve(path->points, path->points.size() + count + 1);
    Reserve(path->stretches, path->stretches.size() + 1);
    Reserve(path->subPaths, path->subPaths.size() + 1);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  if (!path->open) {
    path->subPaths.push_back(SubPath{path->current, path->stretches.size(), 0, false});
    path->open = true;
  }
  SubPath& sub = path->subPaths.back();
  if (sub.stretchCount == 0 || path->stretches.back().curves != curves) {
    const bool first = sub.stretchCount == 0;
    path->stretches.push_back(Stretch{curves, first, path->points.size(), 0});
    ++sub.stretchCount;
    if (first) {
      path->points.push_back(sub.start);
      path->stretches.back().count = 1;
    }
  }
  path->points.insert(path->points.end(), points, points + count);
  path->stretches.back().count += count;
  path->current = points[count - 1];
  path->po.cCurves += curves ? count / 3 : count;
  if (curves) path->po.fl |= PO_BEZIERS;
  return TRUE;
}

// ---- clip lines

// The pixel coordinate of index i along an axis from `a` with delta `d`.
LONG PixelAt(FIX a, int64_t d, int64_t length, int64_t i) {
  // The product can exceed 64 bits for a line across the whole 28.4 range.
  const __int128 fix = a + static_cast<__int128>(i) * 16 * d / length;
  return static_cast<LONG>((fix + 8) >> 4);
}

// The first index in [0, last + 1] for which `test` holds, `test` being false
// then true along the indices.
template <typename Test>
int64_t FirstTrue(int64_t last, Test test) {
  int64_t low = 0, high = last + 1;
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    if (test(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// The indices [first, end) whose pixel on this axis lies in [low, high).
void AxisInterval(FIX a, int64_t d, int64_t length, int64_t last, LONG low, LONG high,
                  int64_t* first, int64_t* end) {
  auto at = [&](int64_t i) { return PixelAt(a, d, length, i); };
  if (d >= 0) {
    *first = FirstTrue(last, [&](int64_t i) { return at(i) >= low; });
    *end = FirstTrue(last, [&](int64_t i) { return at(i) >= high; });
  } else {
    *first = FirstTrue(last, [&](int64_t i) { return at(i) < high; });
    *end = FirstTrue(last, [&](int64_t i) { return at(i) < low; });
  }
}

// Cuts the line from A to B by the rectangles; a line with pixels inside
// them goes to `out` with the style state at A.
void CutLine(POINTFIX a, POINTFIX b, LONG styleState, const std::vector<RECTL>& rects,
             std::vector<ClipLine>* out) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x;
  const int64_t dy = static_cast<int64_t>(b.y) - a.y;
  const int64_t length = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (length == 0) return;
  const int64_t last = length / 16;
  std::vector<std::pair<int64_t, int64_t>> spans;  // [first, end)
  for (const RECTL& rect : rects) {
    int64_t xFirst, xEnd, yFirst, yEnd;
    AxisInterval(a.x, dx, length, last, rect.left, rect.right, &xFirst, &xEnd);
    AxisInterval(a.y, dy, length, last, rect.top, rect.bottom, &yFirst, &yEnd);
    const int64_t first = std::max(xFirst, yFirst), end = std::min(xEnd, yEnd);
    if (first < end) spans.emplace_back(first, end);
  }
  if (spans.empty()) return;
  std::sort(spans.begin(), spans.end());
  ClipLine line{a, b, styleState, {}};
  for (const auto& [first, end] : spans) {
    if (!line.runs.empty() && first <= line.runs.back().iStop + 1) {
      line.runs.back().iStop = std::max<LONG>(line.runs.back().iStop, static_cast<LONG>(end - 1));
    } else {
      line.runs.push_back(RUN{static_cast<LONG>(first), static_cast<LONG>(end - 1)});
    }
  }
  out->push_back(std::move(line));
}

// A cubic curve as 16 lines.
void FlattenCurve(POINTFIX p0, const POINTFIX* control, std::vector<POINTFIX>* points) {
  for (int64_t k = 1; k <= 16; ++k) {
    const int64_t s = 16 - k;
    auto blend = [&](FIX c0, FIX c1, FIX c2, FIX c3) {
      const int64_t sum = s * s * s * c0 + 3 * s * s * k * c1 + 3 * s * k * k * c2 + k * k * k * c3;
      // Rounded to the nearest, halves up.
      return static_cast<FIX>((sum + 2048) >> 12);
    };
    points->push_back(POINTFIX{blend(p0.x, control[0].x, control[1].x, control[2].x),
                               blend(p0.y, control[0].y, control[1].y, control[2].y)});
  }
}

}  // namespace

PATHOBJ* EngCreatePath() {
  DdiPath* path = NewPath();
  if (path == nullptr) return nullptr;
  if (!Paths().Add(path)) {
    DisposePath(path);
    return nullptr;
  }
  return &path->po;
}

void EngDeletePath(PATHOBJ* record) {
  DdiPath* path = Find(record);
  if (path == nullptr) return;
  Paths().Remove(path);
  DisposePath(path);
}

BOOL DdiResetPath(PATHOBJ* record) {
  DdiPath* path = Find(record);
  if (path == nullptr) return FALSE;
  EmptyPath(path);
  return TRUE;
}

void PATHOBJ_vEnumStart(PATHOBJ* record) {
  DdiPath* path = Find(record);
  if (path == nullptr) return;
  path->subPath = 0;
  path->stretch = 0;
}

BOOL PATHOBJ_bEnum(PATHOBJ* record, PATHDATA* data) {
  DdiPath* path = Find(record);
  if (data == nullptr) return FALSE;
  *data = PATHDATA{0, 0, nullptr};
  if (path == nullptr) return FALSE;
  path->subPath = NextDrawn(*path, path->subPath);
  if (path->subPath >= path->subPaths.size()) return FALSE;
  const SubPath& sub = path->subPaths[path->subPath];
  const Stretch& stretch = path->stretches[sub.firstStretch + path->stretch];
  FLONG flags = stretch.curves ? PD_BEZIERS : 0;
  if (path->stretch == 0) flags |= PD_BEGINSUBPATH;
  if (++path->stretch == sub.stretchCount) {
    flags |= PD_ENDSUBPATH | (sub.closed ? PD_CLOSEFIGURE : 0);
    path->stretch = 0;
    path->subPath = NextDrawn(*path, path->subPath + 1);
  }
  data->flags = flags;
  // The first stretch holds the start point already.
  data->count = static_cast<ULONG>(stretch.count);
  data->pptfx = path->points.data() + stretch.first;
  return path->subPath < path->subPaths.size() ? TRUE : FALSE;
}

BOOL PATHOBJ_bMoveTo(PATHOBJ* record, POINTFIX point) {
  DdiPath* path = Find(record);
  if (path == nullptr) return FALSE;
  // A start point without lines is replaced by the next one.
  if (path->open && path->subPaths.back().stretchCount == 0) {
    path->subPaths.back().start = point;
  } else {
    try {
      path->subPaths.push_back(SubPath{point, path->stretches.size(), 0, false});
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
  }
  path->open = true;
  path->hasCurrent = true;
  path->current = point;
  return TRUE;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  return AddPoints(path, points, count, false);
}

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  return AddPoints(path, points, count, true);
}

BOOL PATHOBJ_bCloseFigure(PATHOBJ* record) {
  DdiPath* path = Find(record);
  if (path == nullptr || !path->open) return FALSE;
  SubPath& sub = path->subPaths.back();
  sub.closed = true;
  path->open = false;
  path->current = sub.start;
  return TRUE;
}

void PATHOBJ_vGetBounds(PATHOBJ* record, RECTFX* bounds) {
  if (bounds == nullptr) return;
  *bounds = RECTFX{0, 0, 0, 0};
  DdiPath* path = Find(record);
  if (path == nullptr) return;
  bool first = true;
  auto add = [&](const POINTFIX& point) {
    if (first) {
      *bounds = RECTFX{point.x, point.y, point.x, point.y};
      first = false;
      return;
    }
    bounds->xLeft = std::min(bounds->xLeft, point.x);
    bounds->yTop = std::min(bounds->yTop, point.y);
    bounds->xRight = std::max(bounds->xRight, point.x);
    bounds->yBottom = std::max(bounds->yBottom, point.y);
  };
  // Every point of a drawn sub-path is in its stretches, the start point
  // first; a sub-path with a start point only has none.
  for (const POINTFIX& point : path->points) add(point);
}

void PATHOBJ_vEnumStartClipLines(PATHOBJ* record, CLIPOBJ* clip, SURFOBJ* surface,
                                 LINEATTRS* lineAttributes) {
  DdiPath* path = Find(record);
  if (path == nullptr) return;
  path->clipLines.clear();
  path->clipLine = 0;
  path->clipRun = 0;
  // Pixels a 28.4 coordinate can reach.
  constexpr LONG kReach = 1 << 27;
  const RECTL limit = surface != nullptr
                          ? RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy}
                          : RECTL{-kReach, -kReach, kReach, kReach};
  bool whole = false;
  std::vector<RECTL> rects = DdiClipRectangles(clip, &whole);
  if (whole) rects.assign(1, limit);
  for (RECTL& rect : rects) {
    rect = RECTL{std::max(rect.left, limit.left), std::max(rect.top, limit.top),
                 std::min(rect.right, limit.right), std::min(rect.bottom, limit.bottom)};
  }
  // The style runs on through the path's lines and figures, whether their
  // pixels are drawn or clipped away: each line starts where the one before
  // it ended, its last pixel being the next line's first.
  const DdiStyleStep step = DdiDeviceStyleStep(surface != nullptr ? surface->hdev : nullptr);
  const DdiCosmeticStyle style(lineAttributes, step.den);
  int64_t position = 0;
  try {
    for (const SubPath& sub : path->subPaths) {
      if (sub.stretchCount == 0) continue;
      std::vector<POINTFIX> points{sub.start};
      for (size_t k = 0; k < sub.stretchCount; ++k) {
        const Stretch& stretch = path->stretches[sub.firstStretch + k];
        const POINTFIX* own = OwnBegin(*path, stretch);
        const size_t size = OwnCount(stretch);
        if (!stretch.curves) {
          points.insert(points.end(), own, own + size);
          continue;
        }
        for (size_t i = 0; i + 2 < size; i += 3) FlattenCurve(points.back(), own + i, &points);
      }
      if (sub.closed) points.push_back(sub.start);
      for (size_t i = 0; i + 1 < points.size(); ++i) {
        const POINTFIX& a = points[i];
        const POINTFIX& b = points[i + 1];
        CutLine(a, b, static_cast<LONG>(position), rects, &path->clipLines);
        if (!style.Styled()) continue;
        const int64_t dx = std::abs(static_cast<int64_t>(b.x) - a.x);
        const int64_t dy = std::abs(static_cast<int64_t>(b.y) - a.y);
        position =
            (position + std::max(dx, dy) / 16 * (dx >= dy ? step.x : step.y)) % style.Period();
      }
    }
  } catch (const std::bad_alloc&) {
    path->clipLines.clear();
  }
}

BOOL PATHOBJ_bEnumClipLines(PATHOBJ* record, ULONG bytes, CLIPLINE* line) {
  DdiPath* path = Find(record);
  if (path == nullptr || line == nullptr || bytes < offsetof(CLIPLINE, arun)) return FALSE;
  const size_t capacity = (bytes - offsetof(CLIPLINE, arun)) / sizeof(RUN);
  line->lStyleState = 0;
  line->c = 0;
  if (path->clipLine >= path->clipLines.size() || capacity == 0) return FALSE;
  const ClipLine& source = path->clipLines[path->clipLine];
  line->ptfxA = source.a;
  line->ptfxB = source.b;
  line->lStyleState = source.styleState;
  const size_t count = std::min(capacity, source.runs.size() - path->clipRun);
  RUN* runs = line->arun;  // the caller's buffer holds `capacity` runs
  for (size_t i = 0; i < count; ++i) runs[i] = source.runs[path->clipRun + i];
  line->c = static_cast<ULONG>(count);
  path->clipRun += count;
  if (path->clipRun == source.runs.size()) {
    path->clipRun = 0;
    path->clipLine++;
  }
  return path->clipLine < path->clipLines.size() ? TRUE : FALSE;
}

void DdiPreparePathThread() { SparePaths().paths.reserve(GSparePaths::kKept); }
