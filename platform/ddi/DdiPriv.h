// Shared between the engine stand-in's sources; not for the driver.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ddi/DdiHost.h"
#include "ddi/DdiLock.h"
#include "ddi/DdiObjects.h"

// Where the generations of every live set come from: each set starts at a
// value of its own and takes a new one at every removal, so that no two sets
// (nor one set before and after a removal) ever share a generation.
inline std::atomic<uint64_t> gDdiLiveSetGenerations{1};

// The live objects of one kind, so that a stale or foreign pointer is
// recognised instead of being used. An open-addressed table of the
// objects' addresses (linear probing, at most half full; a removal moves
// later entries of its run back), so that adding and removing an object
// takes no memory of its own.
//
// A driver call asks about the same object several times in a row (a path is
// moved to, drawn to, enumerated and bounded between its creation and its
// deletion), so each thread remembers the last object it added or found and
// the set's generation then; while no object has been removed since, that
// object is still live and the answer needs neither the lock nor the table.
template <typename T>
class DdiLiveSet {
 public:
  DdiLiveSet() = default;
  DdiLiveSet(const DdiLiveSet&) = delete;
  DdiLiveSet& operator=(const DdiLiveSet&) = delete;

  // False when out of memory.
  bool Add(T* object) {
    std::lock_guard<DdiLock> guard(lock_);
    if (object == nullptr) return false;
    if (2 * (count_ + 1) > slots_.size() && !Grow()) return false;
    size_t at = SlotOf(object);
    while (slots_[at] != nullptr) {
      if (slots_[at] == object) return true;
      at = (at + 1) & (slots_.size() - 1);
    }
    slots_[at] = object;
    ++count_;
    Remember(object);
    return true;
  }
  bool Remove(T* object) {
    std::lock_guard<DdiLock> guard(lock_);
    if (object == nullptr || count_ == 0) return false;
    const size_t mask = slots_.size() - 1;
    size_t at = SlotOf(object);
    while (slots_[at] != object) {
      if (slots_[at] == nullptr) return false;
      at = (at + 1) & mask;
    }
    // Entries after the hole that could sit in it move back into it.
    size_t hole = at;
    for (size_t next = (hole + 1) & mask; slots_[next] != nullptr; next = (next + 1) & mask) {
      const size_t home = SlotOf(slots_[next]);
      if (((next - home) & mask) >= ((next - hole) & mask)) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = nullptr;
    --count_;
    generation_.store(gDdiLiveSetGenerations.fetch_add(1, std::memory_order_relaxed),
                      std::memory_order_release);
    return true;
  }
  bool Contains(const void* object) const {
    if (object == nullptr) return false;
    const LastFound& last = Last();
    if (last.set == this && last.object == object &&
        last.generation == generation_.load(std::memory_order_acquire)) {
      return true;
    }
    std::lock_guard<DdiLock> guard(lock_);
    if (count_ == 0) return false;
    size_t at = SlotOf(object);
    while (slots_[at] != nullptr) {
      if (slots_[at] == object) {
        Remember(object);
        return true;
      }
      at = (at + 1) & (slots_.size() - 1);
    }
    return false;
  }

 private:
  struct LastFound {
    const DdiLiveSet* set = nullptr;
    const void* object = nullptr;
    uint64_t generation = 0;
  };
  static LastFound& Last() {
    static thread_local LastFound last;
    return last;
  }
  // Under the lock: `object` is in the set at the current generation.
  void Remember(const void* object) const {
    Last() = LastFound{this, object, generation_.load(std::memory_order_relaxed)};
  }

  size_t SlotOf(const void* object) const {
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
    return static_cast<size_t>((address * 0x9E3779B97F4A7C15u) >> 32) & (slots_.size() - 1);
  }
  bool Grow() {
    std::vector<T*> old;
    try {
      old.assign(slots_.size() < 16 ? 16 : 2 * slots_.size(), nullptr);
    } catch (const std::bad_alloc&) {
      return false;
    }
    old.swap(slots_);
    for (T* object : old) {
      if (object == nullptr) continue;
      size_t at = SlotOf(object);
      while (slots_[at] != nullptr) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = object;
    }
    return true;
  }

  mutable DdiLock lock_;
  std::vector<T*> slots_;  // a power of two long, or empty
  size_t count_ = 0;
  // Changed under the lock at every removal; read without it by Contains.
  std::atomic<uint64_t> generation_{gDdiLiveSetGenerations.fetch_add(1, std::memory_order_relaxed)};
};

// The rectangles a clip object stands for (DdiClip.h), in the region's
// order; `*whole` is set when the clip does not limit drawing at all (null
// or DC_TRIVIAL).
std::vector<RECTL> DdiClipRectangles(const CLIPOBJ* clip, bool* whole);

// What makes a font's glyphs on first demand, and holds its file.
class DdiGlyphSource {
 public:
  virtual ~DdiGlyphSource() = default;
  // The font file's bytes (FONTOBJ_pvTrueTypeFontFile).
  virtual const std::vector<BYTE>& File() const = 0;
  // The glyph's bits as DdiAddGlyphBits takes them, and its metrics; false
  // when the glyph cannot be made.
  virtual bool MakeBits(HGLYPH glyph, POINTL* origin, SIZEL* size, std::vector<BYTE>* rows,
                        GLYPHDATA* metrics) = 0;
  // The glyph's outline (the font deletes it) and its metrics; null when it
  // cannot be made.
  virtual PATHOBJ* MakePath(HGLYPH glyph, GLYPHDATA* metrics) = 0;
};
struct DdiFontParams;
// DdiCreateFont with a glyph source, which the font owns (also when the
// call fails).
FONTOBJ* DdiCreateFontWithSource(const DdiFontParams& params,
                                 std::unique_ptr<DdiGlyphSource> source);
// The font's glyph source; null for another font.
DdiGlyphSource* DdiFontGlyphSource(FONTOBJ* font);

// Devices (DdiHost.h).
bool DdiIsLiveDevice(HDEV device);
DHPDEV DdiDevicePdev(HDEV device);
// A device's style step (DdiSetDeviceStyleStep); one style unit per pixel
// for an unknown device or one without.
struct DdiStyleStep {
  LONG x = 1;
  LONG y = 1;
  LONG den = 1;
};
DdiStyleStep DdiDeviceStyleStep(HDEV device);

// The dashes of a styled cosmetic line (a style array without LA_GEOMETRIC
// or LA_ALTERNATE). Positions along the line count style steps: a style
// unit is `den` of them. The array's elements are dash, gap, dash, ... in
// style units (LA_STARTGAP: gap first); an odd count runs twice per period,
// the second time with dashes and gaps swapped.
class DdiCosmeticStyle {
 public:
  DdiCosmeticStyle(const LINEATTRS* lineAttributes, LONG den);
  // False for a solid line: no style array, or one whose elements add up to
  // nothing (or to a period beyond 32 bits of steps).
  bool Styled() const { return period_ > 0; }
  // The steps after which the pattern repeats; 0 for a solid line.
  int64_t Period() const { return period_; }
  // Whether the pixel at `position` is inked.
  bool On(int64_t position) const;

 private:
  std::vector<int64_t> ends_;  // where each element of a period ends
  int64_t period_ = 0;
  bool startGap_ = false;
};

void DdiCountDrawingCall(DdiDrawingCall call);

// Bits per pixel of a bitmap format; 0 for a format without fixed-size
// pixels.
ULONG DdiBitsPerPixel(ULONG format);

// What the engine's brush was made from: its pattern and translation (null
// for a solid brush or a brush the engine did not make); true with `*rgb`
// when the brush carries the application's colour (DdiSetBrushRgb).
bool DdiBrushParts(BRUSHOBJ* brush, SURFOBJ** pattern, XLATEOBJ** translation, ULONG* rgb);

// The translation's vector and its length as XLATEOBJ_iXlate reads it
// (null and 0 for none), for callers that translate many pixels.
const ULONG* DdiXlateTable(XLATEOBJ* translation, size_t* count);

// Pixel values of an engine bitmap in its own format (an index, or
// 0x00RRGGBB for 24 and 32 bits); the coordinates must lie inside.
inline BYTE* DdiRow(const SURFOBJ* surface, LONG y) {
  return static_cast<BYTE*>(surface->pvScan0) + static_cast<ptrdiff_t>(y) * surface->lDelta;
}

inline ULONG DdiGetPixel(const SURFOBJ* surface, LONG x, LONG y) {
  const BYTE* row = DdiRow(surface, y);
  switch (surface->iBitmapFormat) {
    case BMF_1BPP:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP:
      return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP:
      return row[2 * x] | row[2 * x + 1] << 8;
    case BMF_24BPP:
      return row[3 * x] | row[3 * x + 1] << 8 | static_cast<ULONG>(row[3 * x + 2]) << 16;
    default:
      return row[4 * x] | row[4 * x + 1] << 8 | static_cast<ULONG>(row[4 * x + 2]) << 16 |
             static_cast<ULONG>(row[4 * x + 3]) << 24;
  }
}

inline void DdiSetPixel(const SURFOBJ* surface, LONG x, LONG y, ULONG value) {
  BYTE* row = DdiRow(surface, y);
  switch (surface->iBitmapFormat) {
    case BMF_1BPP: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      row[x / 8] = static_cast<BYTE>((value & 1) != 0 ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case BMF_4BPP:
      row[x / 2] = static_cast<BYTE>(x % 2 == 0 ? (row[x / 2] & 0x0F) | (value & 0xF) << 4
                                                : (row[x / 2] & 0xF0) | (value & 0xF));
      break;
    case BMF_8BPP:
      row[x] = static_cast<BYTE>(value);
      break;
    case BMF_16BPP:
      row[2 * x] = static_cast<BYTE>(value);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case BMF_24BPP:
      for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    default:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
  }
}

// An engine bitmap with bits in a format of fixed-size pixels.
inline bool DdiIsBitmap(const SURFOBJ* surface) {
  return surface != nullptr && surface->iType == STYPE_BITMAP && surface->pvScan0 != nullptr &&
         DdiBitsPerPixel(surface->iBitmapFormat) != 0;
}

// The driver's entry point of that index in the device's function table
// (DdiSetDeviceFunctions); null for none or an unknown device.
PFN DdiDeviceFunction(HDEV device, ULONG index);

// The driver's DrvBitBlt that the engine paints a device surface through:
// the entry of the table of the device the surface is associated with,
// when the surface hooked HOOK_BITBLT; null for an engine bitmap or when
// the engine has nobody to paint through.
using DdiBitBltHook = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                               POINTL*, BRUSHOBJ*, POINTL*, ROP4);
DdiBitBltHook DdiDeviceBitBlt(const SURFOBJ* surface);

// The calling thread's thread-local scratch of paths and of clip regions,
// made now (DdiPrepareForJob); may throw std::bad_alloc.
void DdiPreparePathThread();
void DdiPrepareClipThread();
