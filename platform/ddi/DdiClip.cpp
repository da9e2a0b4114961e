#include "ddi/DdiClip.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "ddi/DdiPath.h"
#include "ddi/DdiPriv.h"

namespace {

struct DdiClip {
  CLIPOBJ co{};  // first, so that the record and the object convert
  std::vector<RECTL> region;
  std::vector<RECTL> enumeration;
  size_t next = 0;
};
static_assert(offsetof(DdiClip, co) == 0);

DdiLiveSet<DdiClip>& Clips() {
  static DdiLiveSet<DdiClip> clips;
  return clips;
}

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

DdiClip* NewClip() {
  auto* clip = new (std::nothrow) DdiClip;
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
  if (clip == nullptr) return rects;
  const DdiClip* own = Find(clip);
  if (clip->iDComplexity == DC_COMPLEX && own != nullptr) {
    for (const RECTL& rect : own->region) {
      const RECTL part = Intersect(rect, clip->rclBounds);
      if (!IsEmpty(part)) rects.push_back(part);
    }
  } else if (!IsEmpty(clip->rclBounds)) {
    rects.push_back(clip->rclBounds);
  }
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
  delete clip;
}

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
  CLIPOBJ& co = clip->co;
  co.iMode = TC_RECTANGLES;
  const size_t kept = clip->region.size();
  if (kept == 0) return &co;
  co.rclBounds = clip->region[0];
  for (const RECTL& rect : clip->region) {
    co.rclBounds.left = std::min(co.rclBounds.left, rect.left);
    co.rclBounds.top = std::min(co.rclBounds.top, rect.top);
    co.rclBounds.right = std::max(co.rclBounds.right, rect.right);
    co.rclBounds.bottom = std::max(co.rclBounds.bottom, rect.bottom);
  }
  co.iDComplexity = kept == 1 ? DC_RECT : DC_COMPLEX;
  co.iFComplexity = kept == 1 ? FC_RECT : kept <= 4 ? FC_RECT4 : FC_COMPLEX;
  return &co;
}

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* record, BOOL, ULONG type, ULONG direction, ULONG limit) {
  DdiClip* clip = Find(record);
  if (clip == nullptr) return 0;
  bool whole = false;
  clip->enumeration =
      type == CT_RECTANGLES ? DdiClipRectangles(record, &whole) : std::vector<RECTL>();
  clip->next = 0;
  if (direction != CD_ANY) {
    const bool leftward = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    const bool upward = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    std::stable_sort(clip->enumeration.begin(), clip->enumeration.end(),
                     [&](const RECTL& a, const RECTL& b) {
                       if (a.top != b.top) return upward ? a.top > b.top : a.top < b.top;
                       return leftward ? a.left > b.left : a.left < b.left;
                     });
  }
  const size_t count = clip->enumeration.size();
  return limit != 0 && count > limit ? 0xFFFFFFFFu : static_cast<ULONG>(count);
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* record, ULONG bytes, ULONG* buffer) {
  DdiClip* clip = Find(record);
  if (clip == nullptr || buffer == nullptr || bytes < sizeof(ULONG)) return FALSE;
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

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip) {
  PATHOBJ* path = EngCreatePath();
  if (path == nullptr) return nullptr;
  bool whole = false;
  for (const RECTL& rect : DdiClipRectangles(clip, &whole)) {
    const FIX left = ToFix(rect.left), top = ToFix(rect.top);
    const FIX right = ToFix(rect.right), bottom = ToFix(rect.bottom);
    POINTFIX corners[3] = {{right, top}, {right, bottom}, {left, bottom}};
    if (!PATHOBJ_bMoveTo(path, POINTFIX{left, top}) || !PATHOBJ_bPolyLineTo(path, corners, 3) ||
        !PATHOBJ_bCloseFigure(path)) {
      EngDeletePath(path);
      return nullptr;
    }
  }
  return path;
}
