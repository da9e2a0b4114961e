// Shared between the engine stand-in's sources; not for the driver.
#pragma once

#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "ddi/DdiHost.h"
#include "ddi/DdiObjects.h"

// The live objects of one kind, so that a stale or foreign pointer is
// recognised instead of being used.
template <typename T>
class DdiLiveSet {
 public:
  // False when out of memory.
  bool Add(T* object) {
    std::lock_guard<std::mutex> guard(mutex_);
    try {
      objects_.insert(object);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  bool Remove(T* object) {
    std::lock_guard<std::mutex> guard(mutex_);
    return objects_.erase(object) != 0;
  }
  bool Contains(const void* object) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return objects_.count(static_cast<T*>(const_cast<void*>(object))) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<T*> objects_;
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

void DdiCountDrawingCall(DdiDrawingCall call);

// Bits per pixel of a bitmap format; 0 for a format without fixed-size
// pixels.
ULONG DdiBitsPerPixel(ULONG format);
