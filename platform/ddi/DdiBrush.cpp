/*
 * Implements the engine's side of the brushes, colour translations and transforms that a display
 * driver works with. Each private record embeds its public object and is registered in a live set,
 * so a service can check a public pointer against the set before converting it back; other
 * pointers are served from their public fields, given a default or refused. Brush realizations are
 * made on demand by calling the driver, which allocates them through BRUSHOBJ_pvAllocRbrush, and
 * are kept in two maps keyed by brush address.
 */
#include "ddi/DdiBrush.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "ddi/DdiFloat.h"
#include "ddi/DdiPriv.h"
#include "win32/WinOutOfMemory.h"

namespace {

struct DdiBrush {
  BRUSHOBJ bo{};  // first, so that the record and the object convert
  // The surfaces and the translation are borrowed: nothing here deletes them, so they must stay
  // valid while the brush may still be realized.
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  SURFOBJ* mask = nullptr;
  XLATEOBJ* translation = nullptr;
  ULONG hatch = 0;
  bool realizing = false;
  bool realized = false;  // a realization may be in Owned()
  bool hasRgb = false;
  ULONG rgb = 0;
};
static_assert(offsetof(DdiBrush, bo) == 0);

struct DdiXlate {
  XLATEOBJ xo{};
  // pulXlate may point into this vector, so it must not be resized once the record is handed out.
  std::vector<ULONG> vector;
  std::vector<ULONG> sourcePalette;
  std::vector<ULONG> targetPalette;
};
static_assert(offsetof(DdiXlate, xo) == 0);

struct DdiXform {
  XFORMOBJ xo{};
  XFORML coefficients{};
};
static_assert(offsetof(DdiXform, xo) == 0);

DdiLiveSet<DdiBrush>& Brushes() {
  static DdiLiveSet<DdiBrush> brushes;
  return brushes;
}
DdiLiveSet<DdiXlate>& Xlates() {
  static DdiLiveSet<DdiXlate> xlates;
  return xlates;
}
DdiLiveSet<DdiXform>& Xforms() {
  static DdiLiveSet<DdiXform> xforms;
  return xforms;
}

// Realizations of brushes the engine did not make, by brush record; freed
// when the same record gets another one, on DdiReleaseForeignRealizations or
// at exit.
struct ForeignRealizations {
  std::map<BRUSHOBJ*, void*> blocks;
  ~ForeignRealizations() {
    for (auto& entry : blocks) std::free(entry.second);
  }
};
// Guards both realization maps, Owned() as well as Foreign().
DdiLock foreignLock;
ForeignRealizations& Foreign() {
  static ForeignRealizations foreign;
  return foreign;
}

// Realizations of the engine's brushes, freed with the brush.
std::map<BRUSHOBJ*, void*>& Owned() {
  static std::map<BRUSHOBJ*, void*> owned;
  return owned;
}

// Membership is tested by address before anything is read through the pointer, so a record the
// engine did not make gives null instead of a wrong cast.
DdiBrush* FindBrush(BRUSHOBJ* brush) {
  if (brush == nullptr || !Brushes().Contains(brush)) return nullptr;
  return reinterpret_cast<DdiBrush*>(brush);
}
DdiXlate* FindXlate(XLATEOBJ* translation) {
  if (translation == nullptr || !Xlates().Contains(translation)) return nullptr;
  return reinterpret_cast<DdiXlate*>(translation);
}
DdiXform* FindXform(XFORMOBJ* transform) {
  if (transform == nullptr || !Xforms().Contains(transform)) return nullptr;
  return reinterpret_cast<DdiXform*>(transform);
}

// FLOATL carries the bit pattern of a float; copying the bytes keeps it, where a conversion would
// change the number. 0x3F800000 becomes 1.0.
float ToFloat(FLOATL bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
FLOATL ToBits(float value) {
  FLOATL bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

XFORML Identity() {
  const FLOATL one = ToBits(1.0f), zero = ToBits(0.0f);
  return XFORML{one, zero, zero, one, zero, zero};
}

// The tests run from the most general kind down, so a scale of 2 with an offset of 5 gives
// GX_SCALE, and GX_OFFSET implies that both scales are 1.
ULONG Kind(const XFORML& x) {
  const double m11 = ToFloat(x.eM11), m12 = ToFloat(x.eM12), m21 = ToFloat(x.eM21),
               m22 = ToFloat(x.eM22), dx = ToFloat(x.eDx), dy = ToFloat(x.eDy);
  if (m12 != 0 || m21 != 0) return GX_GENERAL;
  if (m11 != 1 || m22 != 1) return GX_SCALE;
  return dx != 0 || dy != 0 ? GX_OFFSET : GX_IDENTITY;
}

// Halves go up: 2.5 gives 3 and -2.5 gives -2. Results outside the 32-bit range are clamped
// because casting them is undefined, and the negated test also sends a NaN to INT32_MIN.
LONG Round(double value) {
  const double rounded = std::floor(value + 0.5);
  if (!(rounded > -2147483648.0)) return INT32_MIN;
  if (rounded > 2147483647.0) return INT32_MAX;
  return static_cast<LONG>(rounded);
}

}  // namespace

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG bytes) {
  if (brush == nullptr) return nullptr;
  // A request for zero bytes still gets one byte, so that null is left to mean failure.
  void* block = std::calloc(bytes != 0 ? bytes : 1, 1);
  if (block == nullptr) {
    WinMarkOutOfMemory();
    return nullptr;
  }
  std::lock_guard<DdiLock> guard(foreignLock);
  DdiBrush* own = FindBrush(brush);
  auto& blocks = own != nullptr ? Owned() : Foreign().blocks;
  if (own != nullptr) own->realized = true;
  try {
    // A first realization creates an empty slot, and freeing null does nothing. The insertion can
    // throw, but does so before an old block is freed, so a failure leaves the earlier realization
    // in place.
    void*& slot = blocks[brush];
    std::free(slot);
    slot = block;
  } catch (const std::bad_alloc&) {
    std::free(block);
    return nullptr;
  }
  brush->pvRbrush = block;
  return block;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush) {
  if (brush == nullptr) return nullptr;
  if (brush->pvRbrush != nullptr) return brush->pvRbrush;
  DdiBrush* own = FindBrush(brush);
  DdiRealizeBrushFunction realize = nullptr;
  if (own != nullptr && own->target != nullptr) {
    // Through the generic function type, which any function pointer
    // converts to and from.
    if (const PFN function = DdiDeviceFunction(own->target->hdev, INDEX_DrvRealizeBrush)) {
      realize = reinterpret_cast<DdiRealizeBrushFunction>(reinterpret_cast<void (*)()>(function));
    }
  }
  // The driver is asked once at a time; a realization that asks for the
  // brush again gets nothing.
  if (own == nullptr || realize == nullptr || own->realizing) return nullptr;
  own->realizing = true;
  // foreignLock is not held across this call, because the driver calls back into
  // BRUSHOBJ_pvAllocRbrush, which takes it and sets pvRbrush.
  const BOOL realized =
      realize(brush, own->target, own->pattern, own->mask, own->translation, own->hatch);
  own->realizing = false;
  // A driver may allocate and then decline; that block is freed and the pointer cleared, so the
  // next request asks the driver again.
  if (realized == FALSE) {
    std::lock_guard<DdiLock> guard(foreignLock);
    auto entry = Owned().find(brush);
    if (entry != Owned().end()) {
      std::free(entry->second);
      Owned().erase(entry);
    }
    brush->pvRbrush = nullptr;
  }
  return brush->pvRbrush;
}

void DdiSetBrushRgb(BRUSHOBJ* record, ULONG rgb) {
  DdiBrush* brush = FindBrush(record);
  if (brush == nullptr) return;
  brush->hasRgb = true;
  brush->rgb = rgb & 0x00FFFFFF;
}

// Pattern and translation are set even when the result is false, which says only that no RGB
// colour is known; `rgb` is then left unwritten.
bool DdiBrushParts(BRUSHOBJ* record, SURFOBJ** pattern, XLATEOBJ** translation, ULONG* rgb) {
  DdiBrush* brush = FindBrush(record);
  *pattern = brush != nullptr ? brush->pattern : nullptr;
  *translation = brush != nullptr ? brush->translation : nullptr;
  if (brush == nullptr || !brush->hasRgb) return false;
  *rgb = brush->rgb;
  return true;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush) {
  return brush != nullptr ? brush->iSolidColor : 0xFFFFFFFFu;
}

BRUSHOBJ* DdiCreateBrush(ULONG solidColor, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                         XLATEOBJ* translation, ULONG hatch) {
  auto* brush = new (std::nothrow) DdiBrush;
  if (brush == nullptr) return nullptr;
  brush->bo.iSolidColor = solidColor;
  brush->target = target;
  brush->pattern = pattern;
  brush->mask = mask;
  brush->translation = translation;
  brush->hatch = hatch;
  if (!Brushes().Add(brush)) {
    delete brush;
    return nullptr;
  }
  return &brush->bo;
}

namespace {

// Frees the brush's realization, if it was given one.
void FreeRealization(DdiBrush* brush) {
  // The flag spares brushes that were never realized the lock and the map search. pvRbrush is not
  // cleared here, so the caller must delete or reset the record next.
  if (!brush->realized) return;
  std::lock_guard<DdiLock> guard(foreignLock);
  auto entry = Owned().find(&brush->bo);
  if (entry != Owned().end()) {
    std::free(entry->second);
    Owned().erase(entry);
  }
  brush->realized = false;
}

}  // namespace

void DdiDeleteBrush(BRUSHOBJ* record) {
  DdiBrush* brush = FindBrush(record);
  if (brush == nullptr) return;
  FreeRealization(brush);
  // Removed before the memory goes, so that the set does not hold the address of a freed brush.
  Brushes().Remove(brush);
  delete brush;
}

BOOL DdiResetSolidBrush(BRUSHOBJ* record, ULONG solidColor, ULONG rgb) {
  DdiBrush* brush = FindBrush(record);
  if (brush == nullptr) return FALSE;
  FreeRealization(brush);
  // This clears pvRbrush too, which would otherwise still point to the block just freed. The
  // target is kept for later realizations.
  brush->bo = BRUSHOBJ{};
  brush->bo.iSolidColor = solidColor;
  brush->pattern = nullptr;
  brush->mask = nullptr;
  brush->translation = nullptr;
  brush->hatch = 0;
  brush->realizing = false;
  brush->hasRgb = true;
  brush->rgb = rgb & 0x00FFFFFF;
  return TRUE;
}

void DdiReleaseForeignRealizations() {
  std::lock_guard<DdiLock> guard(foreignLock);
  // The brush records are not touched, so their pvRbrush must not be used afterwards.
  for (auto& entry : Foreign().blocks) std::free(entry.second);
  Foreign().blocks.clear();
}

ULONG* XLATEOBJ_piVector(XLATEOBJ* translation) {
  if (translation == nullptr) return nullptr;
  if (translation->pulXlate != nullptr) return translation->pulXlate;
  DdiXlate* own = FindXlate(translation);
  return own != nullptr && !own->vector.empty() ? own->vector.data() : nullptr;
}

const ULONG* DdiXlateTable(XLATEOBJ* translation, size_t* count) {
  *count = 0;
  if (translation == nullptr) return nullptr;
  const ULONG* vector = XLATEOBJ_piVector(translation);
  // A hidden vector is counted from its own storage, an exposed or driver-made one by the public
  // cEntries. Without a vector the count is forced to 0, so no index passes the test in
  // XLATEOBJ_iXlate.
  DdiXlate* own = FindXlate(translation);
  *count = own != nullptr && translation->pulXlate == nullptr ? own->vector.size()
                                                              : translation->cEntries;
  if (vector == nullptr) *count = 0;
  return vector;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* translation, ULONG index) {
  if (translation == nullptr || (translation->flXlate & XO_TRIVIAL) != 0) return index;
  size_t count = 0;
  const ULONG* vector = DdiXlateTable(translation, &count);
  return index < count ? vector[index] : 0;
}

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* translation, ULONG which, ULONG count, ULONG* colors) {
  // Palettes exist only in the engine's private record, so a driver-made translation answers 0.
  DdiXlate* own = FindXlate(translation);
  if (own == nullptr || (which != XO_SRCPALETTE && which != XO_DESTPALETTE)) return 0;
  const std::vector<ULONG>& palette =
      which == XO_SRCPALETTE ? own->sourcePalette : own->targetPalette;
  if (colors == nullptr) return static_cast<ULONG>(palette.size());
  const size_t copied = std::min<size_t>(count, palette.size());
  std::copy(palette.begin(), palette.begin() + static_cast<ptrdiff_t>(copied), colors);
  return static_cast<ULONG>(copied);
}

XLATEOBJ* DdiCreateXlate(FLONG flags, USHORT sourceType, USHORT targetType, const ULONG* vector,
                         ULONG count, BOOL exposeVector, const ULONG* sourcePalette,
                         ULONG sourceCount, const ULONG* targetPalette, ULONG targetCount) {
  auto* xlate = new (std::nothrow) DdiXlate;
  if (xlate == nullptr) return nullptr;
  try {
    if (vector != nullptr) xlate->vector.assign(vector, vector + count);
    if (sourcePalette != nullptr) {
      xlate->sourcePalette.assign(sourcePalette, sourcePalette + sourceCount);
    }
    if (targetPalette != nullptr) {
      xlate->targetPalette.assign(targetPalette, targetPalette + targetCount);
    }
  } catch (const std::bad_alloc&) {
    // One handler covers all three copies; deleting the record frees those already made.
    delete xlate;
    return nullptr;
  }
  XLATEOBJ& xo = xlate->xo;
  xo.flXlate = flags;
  xo.iSrcType = sourceType;
  xo.iDstType = targetType;
  xo.cEntries = static_cast<ULONG>(xlate->vector.size());
  xo.pulXlate = exposeVector != FALSE && !xlate->vector.empty() ? xlate->vector.data() : nullptr;
  if (!Xlates().Add(xlate)) {
    delete xlate;
    return nullptr;
  }
  return &xo;
}

void DdiDeleteXlate(XLATEOBJ* translation) {
  DdiXlate* xlate = FindXlate(translation);
  if (xlate == nullptr) return;
  Xlates().Remove(xlate);
  delete xlate;
}

XFORMOBJ* DdiCreateXform(const XFORML* coefficients) {
  auto* xform = new (std::nothrow) DdiXform;
  if (xform == nullptr) return nullptr;
  xform->coefficients = coefficients != nullptr ? *coefficients : Identity();
  if (!Xforms().Add(xform)) {
    delete xform;
    return nullptr;
  }
  return &xform->xo;
}

void DdiDeleteXform(XFORMOBJ* transform) {
  DdiXform* xform = FindXform(transform);
  if (xform == nullptr) return;
  Xforms().Remove(xform);
  delete xform;
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* transform, XFORML* coefficients) {
  DdiXform* xform = FindXform(transform);
  // A transform that is not in the live set is treated like null and reads as the identity.
  const XFORML value = xform != nullptr ? xform->coefficients : Identity();
  if (coefficients != nullptr) *coefficients = value;
  return Kind(value);
}

ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* transform, FLOATOBJ_XFORM* coefficients) {
  XFORML value;
  const ULONG kind = XFORMOBJ_iGetXform(transform, &value);
  if (coefficients != nullptr) {
    FLOATOBJ_SetFloat(&coefficients->eM11, value.eM11);
    FLOATOBJ_SetFloat(&coefficients->eM12, value.eM12);
    FLOATOBJ_SetFloat(&coefficients->eM21, value.eM21);
    FLOATOBJ_SetFloat(&coefficients->eM22, value.eM22);
    FLOATOBJ_SetFloat(&coefficients->eDx, value.eDx);
    FLOATOBJ_SetFloat(&coefficients->eDy, value.eDy);
  }
  return kind;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* transform, ULONG mode, ULONG count, PVOID input, PVOID output) {
  if ((mode != XF_LTOL && mode != XF_INV_LTOL) ||
      (count != 0 && (input == nullptr || output == nullptr))) {
    return FALSE;
  }
  XFORML value;
  XFORMOBJ_iGetXform(transform, &value);
  double m11 = ToFloat(value.eM11), m12 = ToFloat(value.eM12), m21 = ToFloat(value.eM21),
         m22 = ToFloat(value.eM22), dx = ToFloat(value.eDx), dy = ToFloat(value.eDy);
  if (mode == XF_INV_LTOL) {
    const double determinant = m11 * m22 - m12 * m21;
    // A zero determinant has no inverse, and an infinite or NaN one would spoil the coefficients
    // divided by it.
    if (determinant == 0 || !std::isfinite(determinant)) return FALSE;
    const double i11 = m22 / determinant, i12 = -m12 / determinant;
    const double i21 = -m21 / determinant, i22 = m11 / determinant;
    // With both scales 2, no shear and dx 10, the determinant is 4, i11 is 0.5 and idx is -5, so x
    // = 30 goes back to 30 * 0.5 - 5 = 10, which the forward transform takes to 30.
    const double idx = -(dx * i11 + dy * i21), idy = -(dx * i12 + dy * i22);
    m11 = i11, m12 = i12, m21 = i21, m22 = i22, dx = idx, dy = idy;
  }
  const auto* in = static_cast<const POINTL*>(input);
  auto* out = static_cast<POINTL*>(output);
  for (ULONG i = 0; i < count; ++i) {
    const double x = in[i].x, y = in[i].y;  // read both before writing (in may be out)
    out[i] = POINTL{Round(x * m11 + y * m21 + dx), Round(x * m12 + y * m22 + dy)};
  }
  return TRUE;
}
