/*
 * Renders a raster page through one reusable bitmap that goes to the printer band after band.
 * Setup fixes page size and format; StartPage or the first NextBand takes the page scale and makes
 * the bitmap; a later NextBand sends what was drawn, then erases the bitmap for the following
 * band. bandIndex_ ties these calls together: it counts from 1, and 0 means no band is started.
 * Drawing belongs between BeginBandDrawing and EndBandDrawing, with paths, rectangles and clips
 * scaled and cut in between. The clip enumerator builds on the same scale and clip operations.
 */
#include "winnt/GNTBandingSurface.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ddi/DdiClip.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiSurface.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

// The band height of a page that banding would cut into bands of no rows;
// such a page is one band.
constexpr int32_t kMinBandedHeight = 48;
// 0x88 is source AND target. A ROP4 holds one ROP3 for the foreground and one for the background;
// both are the same here, so no mask is needed.
constexpr ROP4 kSourceAndTarget = 0x8888;

int32_t BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_8BPP:
      return 8;
    default:
      return 24;
  }
}

// White as a pixel value of the format. InkedPieces takes any byte other than 0xFF for ink, so an
// erase to another value would make the whole band count as inked.
ULONG EraseColour(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_8BPP:
      return 255;
    default:
      return 0xFFFFFF;
  }
}

LONG ClampLong(int64_t value) {
  return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The fraction is cut toward zero, so 7 by 0.5 gives 3 and -7 gives -3. Results beyond the LONG
// range stop at its ends instead of wrapping.
LONG Scaled(LONG value, float factor) {
  return ClampLong(static_cast<int64_t>(static_cast<double>(value) * factor));
}

// A page scale factor as the band takes it: the recorder's 0 ("not
// scaled") and anything not positive count as 1.
float Factor(float value) { return value > 0.0F ? value : 1.0F; }

}  // namespace

GNTBandingSurface::~GNTBandingSurface() { DeleteBandBitmap(); }

// Starts again at scale 1 with no band begun. A bitmap that still fits is kept with its old
// contents; NextBand erases it before a band is drawn.
void GNTBandingSurface::Setup(GNTPrinterDevice* device, HDEV hdev, SIZEL pageSize, ULONG format,
                              int32_t noBanding) {
  device_ = device;
  hdev_ = hdev;
  pageSize_ = pageSize;
  format_ = format;
  noBanding_ = noBanding;
  bandArea_ = pageSize;
  scaleX_ = scaleY_ = savedScaleX_ = savedScaleY_ = 1.0F;
  ComputeBands();
  bandIndex_ = 0;
  pending_ = 0;
  // A bitmap of another page size or format goes.
  if (bandSurface_ != nullptr &&
      (bandSurface_->iBitmapFormat != format_ || bandSurface_->sizlBitmap.cx != bandArea_.cx ||
       bandSurface_->sizlBitmap.cy != bandHeight_ + kSpareRows)) {
    // The height compared includes kSpareRows because CreateBandBitmap adds them. A bitmap made
    // for a scaled page fails the test too, since bandArea_ is the unscaled page again.
    DeleteBandBitmap();
  }
}

void GNTBandingSurface::CopySetup(const GNTBandingSurface& other) {
  if (other.pageSize_.cx == 0 || other.pageSize_.cy == 0 || other.format_ == 0 ||
      other.hdev_ == nullptr) {
    return;
  }
  // Its own device wins over the other's, so the copied page is sent through the device this
  // object already serves.
  Setup(device_ != nullptr ? device_ : other.device_, other.hdev_, other.pageSize_, other.format_,
        other.noBanding_);
}

// Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, which round up to 8
// words or 32 bytes. The sum is 64-bit so that a wide page cannot overflow it.
int64_t GNTBandingSurface::GetStride() const {
  return (static_cast<int64_t>(BitsPerPixel(format_)) * std::max<LONG>(bandArea_.cx, 0) + 31) / 32 *
         4;
}

// With 6600 rows, a third is 2200, rounded down to 2192, a multiple of 16. The count rounds up:
// (6600 + 2191) / 2192 gives 4 bands, the last holding only 24 rows. An empty page gets height 0
// and count 0, which NextBand answers with kNoBandLeft.
void GNTBandingSurface::ComputeBands() {
  const int64_t height = std::max<LONG>(bandArea_.cy, 0);
  const int64_t stride = GetStride();
  // A third of the page's bytes, in rows.
  const int64_t third = stride != 0 ? height * stride / 3 / stride : height;
  if (noBanding_ != 0 || third >= height || height < kMinBandedHeight) {
    bandHeight_ = static_cast<int32_t>(height);
    banding_ = 0;
  } else {
    bandHeight_ = static_cast<int32_t>(third & ~int64_t{15});
    banding_ = 1;
  }
  bandCount_ = bandHeight_ > 0 ? static_cast<int32_t>((height + bandHeight_ - 1) / bandHeight_) : 0;
}

// Makes clip, bitmap and locked surface together or leaves all three null, so callers can test
// bandBitmap_ alone. Whatever existed before is deleted first, even if the new bitmap then fails.
bool GNTBandingSurface::CreateBandBitmap() {
  DeleteBandBitmap();
  if (bandArea_.cx <= 0 || bandHeight_ <= 0) return false;
  bandClip_ = EngCreateClip();
  if (bandClip_ == nullptr) return false;
  bandClip_->iDComplexity = DC_RECT;
  bandClip_->iFComplexity = FC_RECT;
  bandClip_->iMode = TC_RECTANGLES;
  bandClip_->fjOptions = OC_BANK_CLIP;
  bandClip_->rclBounds = RECTL{0, 0, bandArea_.cx, bandHeight_};
  const int64_t stride = GetStride();
  const SIZEL size{bandArea_.cx, bandHeight_ + kSpareRows};
  HBITMAP bitmap = nullptr;
  // EngCreateBitmap takes the row length as a LONG; a longer row is treated like a failed
  // allocation.
  if (stride <= INT32_MAX) {
    bitmap = EngCreateBitmap(size, static_cast<LONG>(stride), format_, BMF_TOPDOWN, nullptr);
    if (bitmap == nullptr) {
      // A second try with user memory, for a bitmap the first call could not allocate.
      bitmap = EngCreateBitmap(size, static_cast<LONG>(stride), format_, BMF_TOPDOWN | BMF_USERMEM,
                               nullptr);
    }
  }
  if (bitmap != nullptr) {
    // No hook flags: the engine itself draws on this bitmap rather than calling back into the
    // driver.
    EngAssociateSurface(bitmap, hdev_, 0);
    bandSurface_ = EngLockSurface(bitmap);
    if (bandSurface_ == nullptr) EngDeleteSurface(bitmap);
  }
  if (bandSurface_ == nullptr) {
    EngDeleteClip(bandClip_);
    bandClip_ = nullptr;
    return false;
  }
  // Stored only once the surface is locked; on the failure path above the bitmap is already
  // deleted and must not be kept.
  bandBitmap_ = bitmap;
  EraseBand();
  return true;
}

void GNTBandingSurface::EraseBand() {
  if (bandSurface_ == nullptr) return;
  RECTL all{0, 0, bandSurface_->sizlBitmap.cx, bandSurface_->sizlBitmap.cy};
  EngEraseSurface(bandSurface_, &all, EraseColour(format_));
}

// The order matters: the caller's clip is restored first, and the surface is unlocked before its
// bitmap is deleted. Each pointer is cleared, so a second call does nothing.
void GNTBandingSurface::DeleteBandBitmap() {
  EndBandDrawing();
  if (bandClip_ != nullptr) EngDeleteClip(bandClip_);
  bandClip_ = nullptr;
  if (bandSurface_ != nullptr) EngUnlockSurface(bandSurface_);
  bandSurface_ = nullptr;
  if (bandBitmap_ != nullptr) EngDeleteSurface(bandBitmap_);
  bandBitmap_ = nullptr;
}

// Compares with the saved factors, because SuspendScaling sets the working ones to 1. After true,
// the caller has to delete the bitmap and recompute the bands, as bandArea_ has changed: 4800 by
// 6600 at 0.5 becomes 2400 by 3300.
bool GNTBandingSurface::TakeScale(const GCommandRecorder::GScaleBlock* scale) {
  const float x = Factor(scale != nullptr ? scale->x : 1.0F);
  const float y = Factor(scale != nullptr ? scale->y : 1.0F);
  if (x == savedScaleX_ && y == savedScaleY_) return false;
  scaleX_ = savedScaleX_ = x;
  scaleY_ = savedScaleY_ = y;
  bandArea_ = SIZEL{Scaled(pageSize_.cx, x), Scaled(pageSize_.cy, y)};
  return true;
}

// When banding, the bitmap is made here but no band is begun, so a lack of memory shows before the
// first NextBand. Otherwise pending_ records that FinishSingleBandPage still has to send the page.
int32_t GNTBandingSurface::StartPage(GCommandRecorder::GScaleBlock* scale) {
  if (banding_ != 0) {
    if (TakeScale(scale)) {
      DeleteBandBitmap();
      ComputeBands();
    }
    if (bandBitmap_ == nullptr && !CreateBandBitmap()) return kNoBandBitmap;
    return kBandStarted;
  }
  pending_ = 1;
  bandIndex_ = 0;
  return NextBand(nullptr, scale);
}

int32_t GNTBandingSurface::FinishSingleBandPage() {
  if (banding_ != 0 || pending_ == 0) return kBandStarted;
  pending_ = 0;
  GCommandRecorder::GScaleBlock current;
  // NextBand reads the scale only when bandIndex_ is 0. Passing the factors in force keeps
  // TakeScale from seeing a change there; a null block would count as factor 1.
  current.x = savedScaleX_;
  current.y = savedScaleY_;
  return NextBand(nullptr, &current);
}

// With two bands, successive calls return kFirstBandStarted, kBandStarted and kNoBandLeft, and the
// index goes 0, 1, 2, 0. The scale is looked at only for the first band, so the bitmap keeps its
// size for the whole page.
int32_t GNTBandingSurface::NextBand(POINTL* origin, GCommandRecorder::GScaleBlock* scale) {
  int32_t result = kBandStarted;
  if (bandIndex_ != 0) {
    // Must come before the index moves on, because FlushBand works out the band's place on the
    // page from it.
    FlushBand();
    if (bandIndex_ >= bandCount_) {
      result = kNoBandLeft;
      bandIndex_ = 0;
    } else {
      ++bandIndex_;
    }
  } else if (bandCount_ == 0) {
    // Nothing set up (a page of no raster): no band to draw.
    if (origin != nullptr) *origin = POINTL{-1, -1};
    pending_ = 0;
    return kNoBandLeft;
  } else {
    result = kFirstBandStarted;
    if (TakeScale(scale)) {
      DeleteBandBitmap();
      ComputeBands();
    }
    if (bandBitmap_ == nullptr && !CreateBandBitmap()) {
      if (origin != nullptr) *origin = POINTL{-1, -1};
      pending_ = 0;
      return kNoBandBitmap;
    }
    bandIndex_ = 1;
  }
  if (bandIndex_ > 0) {
    if (origin != nullptr) {
      origin->x = 0;
      // Band rows are in scaled pixels, so the offset is divided back to page pixels: band 3 of
      // height 2192 starts at row 4384, which at scale 2 is page row 2192.
      origin->y = ClampLong(static_cast<int64_t>(
          static_cast<double>(static_cast<int64_t>(bandHeight_) * (bandIndex_ - 1)) / scaleY_));
    }
    EraseBand();
  } else if (origin != nullptr) {
    *origin = POINTL{-1, -1};
  }
  return result;
}

// Needs bandIndex_ of at least 1. The bottom is cut to the page: band 4 of height 2192 on 6600
// rows covers 6576 to 6600, so neither the rows past the page nor the spare rows are sent.
int32_t GNTBandingSurface::FlushBand() {
  if (bandSurface_ == nullptr || device_ == nullptr) return kBandStarted;
  const int64_t top = static_cast<int64_t>(bandHeight_) * (bandIndex_ - 1);
  const int64_t bottom =
      std::min<int64_t>(static_cast<int64_t>(bandHeight_) * bandIndex_, bandArea_.cy);
  ULONG palette[256];
  XLATEOBJ translation{};
  translation.flXlate = XO_TRIVIAL;
  translation.iSrcType = PAL_RGB;
  translation.iDstType = PAL_RGB;
  if (format_ == BMF_1BPP) {
    palette[0] = 0x000000;
    palette[1] = 0xFFFFFF;
    translation.cEntries = 2;
  } else if (format_ == BMF_8BPP) {
    // Equal red, green and blue make a grey ramp: index 128 becomes 0x808080.
    for (ULONG i = 0; i < 256; ++i) palette[i] = i * 0x010101;
    translation.cEntries = 256;
  }
  translation.pulXlate = translation.cEntries != 0 ? palette : nullptr;
  // The band goes out ANDed onto the page, so its white goes nowhere: only
  // the stretches of rows that hold ink are sent, each cut to the columns
  // its ink spans. A mostly white page then costs what its ink costs.
  const RECTL bounds = bandClip_->rclBounds;
  for (const RECTL& piece : InkedPieces(static_cast<LONG>(bottom - top))) {
    RECTL destination{piece.left, ClampLong(top + piece.top), piece.right,
                      ClampLong(top + piece.bottom)};
    // The band's own clip is borrowed with page coordinates for the transfer. Its bounds are put
    // back after the loop, since ClipToBand hands this object out as the full band.
    bandClip_->rclBounds = destination;
    POINTL sourcePoint{piece.left, piece.top};
    device_->BitBlt(bandSurface_, nullptr, bandClip_, &translation, &destination, &sourcePoint,
                    nullptr, nullptr, nullptr, kSourceAndTarget);
  }
  bandClip_->rclBounds = bounds;
  return kBandStarted;
}

// Walks the rows once, growing an open run's byte range to cover each inked row, and closes the
// run when the white gap gets too long. An all-white band gives an empty list, so nothing is sent.
std::vector<RECTL> GNTBandingSurface::InkedPieces(LONG rows) const {
  std::vector<RECTL> pieces;
  const LONG width = bandSurface_->sizlBitmap.cx;
  const int32_t bits = BitsPerPixel(format_);
  // The bytes of a row that hold pixels; the last byte of a one-bit row
  // only in its leading bits.
  const int64_t usedBits = static_cast<int64_t>(bits) * width;
  const size_t fullBytes = static_cast<size_t>(usedBits / 8);
  const int tailBits = static_cast<int>(usedBits % 8);
  const auto* base = static_cast<const uint8_t*>(bandSurface_->pvScan0);
  // The ink of one row as a byte range [first, last]; false when white.
  // White is all ones in every format the band takes (index 1 of the one-bit
  // palette, grey 255, RGB 0xFFFFFF).
  auto inkOf = [&](LONG y, size_t* first, size_t* last) {
    const uint8_t* row = base + static_cast<ptrdiff_t>(y) * bandSurface_->lDelta;
    size_t begin = 0;
    while (begin < fullBytes && row[begin] == 0xFF) ++begin;
    // The unused low bits are forced to 1 before the test. At 20 one-bit pixels, two bytes are
    // full and four bits remain, so the third byte is ORed with 0x0F and stray padding cannot
    // count as ink.
    const bool tailInked = tailBits != 0 && (row[fullBytes] | (0xFF >> tailBits)) != 0xFF;
    if (begin == fullBytes && !tailInked) return false;
    size_t end = tailInked ? fullBytes : fullBytes - 1;
    while (end > begin && row[end] == 0xFF) --end;
    *first = begin;
    *last = end;
    return true;
  };
  // Runs of inked rows closer than this are sent as one piece: an image's
  // set-up costs more than a few white rows.
  constexpr LONG kJoinedGap = 16;
  RECTL piece{};
  size_t firstByte = 0, lastByte = 0;
  bool open = false;
  LONG lastInked = 0;
  auto close = [&]() {
    // Byte offsets to pixels, the left edge on a 32-pixel boundary so every
    // format's source stays byte aligned.
    const LONG left = static_cast<LONG>(firstByte * 8 / bits) & ~LONG{31};
    // The right edge is exclusive and rounds up: last byte 100 gives (808 + 23) / 24 = 34. The
    // minimum drops padding pixels past the row's end.
    const LONG right =
        std::min<LONG>(width, static_cast<LONG>(((lastByte + 1) * 8 + bits - 1) / bits));
    pieces.push_back(RECTL{left, piece.top, right, lastInked + 1});
    open = false;
  };
  for (LONG y = 0; y < rows; ++y) {
    size_t first = 0, last = 0;
    if (!inkOf(y, &first, &last)) continue;
    // Inked rows 10 and 26 stay in one piece; 10 and 27 become two.
    if (open && y - lastInked > kJoinedGap) close();
    if (!open) {
      piece.top = y;
      firstByte = first;
      lastByte = last;
      open = true;
    } else {
      firstByte = std::min(firstByte, first);
      lastByte = std::max(lastByte, last);
    }
    lastInked = y;
  }
  if (open) close();
  return pieces;
}

// Ends any earlier drawing first, so a clip or scaled path left over from it is not carried into
// this one.
SURFOBJ* GNTBandingSurface::BeginBandDrawing() {
  EndBandDrawing();
  return bandSurface_;
}

// Writes the saved contents back through the caller's pointer, so a clip cut by ClipToBand must
// still exist when this runs.
void GNTBandingSurface::EndBandDrawing() {
  if (clipSaved_ != 0 && savedClip_ != nullptr) *savedClip_ = savedContents_;
  clipSaved_ = 0;
  savedClip_ = nullptr;
  if (scaledPath_ != nullptr) EngDeletePath(scaledPath_);
  scaledPath_ = nullptr;
}

// The copy belongs to this object and lives until EndBandDrawing or the next successful ScalePath;
// the caller must not delete it. On 0 the caller's path pointer is unchanged.
int32_t GNTBandingSurface::ScalePath(PATHOBJ** path) {
  if (suspension_ > 0 || path == nullptr || *path == nullptr || IsScaled() == 0) return 0;
  PATHOBJ* scaled = EngCreatePath();
  if (scaled == nullptr) return 0;
  auto scale = [&](const POINTFIX& point) {
    return POINTFIX{Scaled(point.x, scaleX_), Scaled(point.y, scaleY_)};
  };
  PATHOBJ_vEnumStart(*path);
  PATHDATA data{};
  BOOL more = TRUE;
  bool afterEnd = true;
  std::vector<POINTFIX> points;
  while (more == TRUE) {
    // The last batch arrives together with FALSE, so its points are still handled below before the
    // loop ends.
    more = PATHOBJ_bEnum(*path, &data);
    if (data.count == 0 || data.pptfx == nullptr) continue;
    points.clear();
    for (ULONG i = 0; i < data.count; ++i) points.push_back(scale(data.pptfx[i]));
    size_t first = 0;
    // A long subpath can span several batches. Only its first batch moves; later ones go on from
    // the current point, or the figure would break apart.
    if ((data.flags & PD_BEGINSUBPATH) != 0 || afterEnd) {
      PATHOBJ_bMoveTo(scaled, points[0]);
      first = 1;
    }
    const ULONG rest = static_cast<ULONG>(points.size() - first);
    if (rest != 0) {
      if ((data.flags & PD_BEZIERS) != 0) {
        PATHOBJ_bPolyBezierTo(scaled, points.data() + first, rest);
      } else {
        PATHOBJ_bPolyLineTo(scaled, points.data() + first, rest);
      }
    }
    if ((data.flags & PD_CLOSEFIGURE) != 0) PATHOBJ_bCloseFigure(scaled);
    afterEnd = (data.flags & PD_ENDSUBPATH) != 0;
  }
  // Deleted only now, because the path just read may itself be the earlier copy.
  if (scaledPath_ != nullptr) EngDeletePath(scaledPath_);
  scaledPath_ = scaled;
  *path = scaled;
  return 1;
}

// Edges are scaled alike, so rectangles that share an edge still share it: 3 to 10 and 10 to 20 at
// 0.5 become 1 to 5 and 5 to 10. While scaling is suspended, IsScaled is 0 and the rectangle stays
// as it is.
int32_t GNTBandingSurface::ScaleRect(RECTL* rect) {
  if (IsScaled() == 0 || rect == nullptr) return 0;
  rect->left = Scaled(rect->left, scaleX_);
  rect->top = Scaled(rect->top, scaleY_);
  rect->right = Scaled(rect->right, scaleX_);
  rect->bottom = Scaled(rect->bottom, scaleY_);
  return 1;
}

// Calls nest; only the ResumeScaling that matches the outermost one brings the saved factors back,
// and a surplus resume is ignored.
void GNTBandingSurface::SuspendScaling() {
  ++suspension_;
  scaleX_ = scaleY_ = 1.0F;
}

void GNTBandingSurface::ResumeScaling() {
  if (suspension_ > 0 && --suspension_ == 0) {
    scaleX_ = savedScaleX_;
    scaleY_ = savedScaleY_;
  }
}

// A missing or trivial clip is swapped for the band's own; another clip is changed in place and
// stays cut until EndBandDrawing. Only one clip is remembered, so cutting a second restores the
// first.
int32_t GNTBandingSurface::ClipToBand(CLIPOBJ** clip) {
  if (clip == nullptr) return 0;
  if (*clip == nullptr || (*clip)->iDComplexity == DC_TRIVIAL) {
    if (bandClip_ == nullptr) return 0;
    *clip = bandClip_;
    return 1;
  }
  CLIPOBJ* target = *clip;
  if (target->rclBounds.top >= bandHeight_ || target->rclBounds.bottom < 0) return 0;
  // A clip already cut in this drawing keeps its first saved contents.
  if (clipSaved_ == 0 || savedClip_ != target) {
    if (clipSaved_ != 0 && savedClip_ != nullptr) *savedClip_ = savedContents_;
    savedClip_ = target;
    savedContents_ = *target;
    clipSaved_ = 1;
  }
  target->fjOptions |= OC_BANK_CLIP;
  RECTL& bounds = target->rclBounds;
  const LONG width = bandSurface_ != nullptr ? bandSurface_->sizlBitmap.cx : bandArea_.cx;
  bounds.left = std::max<LONG>(bounds.left, 0);
  bounds.top = std::max<LONG>(bounds.top, 0);
  bounds.right = std::min<LONG>(bounds.right, width);
  bounds.bottom = std::min<LONG>(bounds.bottom, bandHeight_);
  if (bounds.left < bounds.right && bounds.top < bounds.bottom) return 1;
  *target = savedContents_;
  clipSaved_ = 0;
  savedClip_ = nullptr;
  return 0;
}

// The rectangle is clamped even when the answer is 0. With band height 2192, rows 2100 to 2300 end
// at 2192, while rows 2192 to 2300 become empty.
int32_t GNTBandingSurface::ClipRectToBand(RECTL* rect) {
  if (rect == nullptr) return 0;
  const LONG width = bandSurface_ != nullptr ? bandSurface_->sizlBitmap.cx : bandArea_.cx;
  rect->left = std::max<LONG>(rect->left, 0);
  rect->top = std::max<LONG>(rect->top, 0);
  rect->right = std::min<LONG>(rect->right, width);
  rect->bottom = std::min<LONG>(rect->bottom, bandHeight_);
  return rect->left < rect->right && rect->top < rect->bottom ? 1 : 0;
}

// --- Band clip enumeration --------------------------------------------------------------

bool GNTBandClipEnumerator::Start(SURFOBJ*, CLIPOBJ* clip) {
  Finish();
  source_ = clip;
  const LONG width = band_.GetBandSurface() != nullptr ? band_.GetBandSurface()->sizlBitmap.cx
                                                       : band_.GetBandArea().cx;
  const bool insideBand = clip != nullptr && clip->rclBounds.left >= 0 &&
                          clip->rclBounds.top >= 0 && clip->rclBounds.right <= width &&
                          clip->rclBounds.bottom <= band_.GetBandHeight();
  // A scaled clip cannot be cut in place, since its rectangles need scaling one by one. A null
  // clip has none and takes the single form at any scale.
  singleForm_ = clip == nullptr ||
                (band_.IsScaled() == 0 &&
                 (clip->iDComplexity == DC_TRIVIAL || clip->iDComplexity == DC_RECT || insideBand));
  if (singleForm_) {
    single_ = clip;
    // A clip that misses the band is marked as already given, so Next returns null at once.
    singleGiven_ = band_.ClipToBand(&single_) == 0;
    return true;
  }
  piece_ = EngCreateClip();
  if (piece_ == nullptr) return false;
  // Zero tells drivers not to cache the clip; this one object is reused with new bounds for each
  // piece.
  piece_->iUniq = 0;
  piece_->iDComplexity = DC_RECT;
  piece_->iFComplexity = FC_RECT;
  piece_->iMode = TC_RECTANGLES;
  piece_->fjOptions = OC_BANK_CLIP;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  more_ = true;
  hasPending_ = false;
  return true;
}

// Runs one rectangle behind the enumeration, holding it in pending_ to see whether the next one
// joins it. The returned object is overwritten by the next call and deleted by Finish, so a caller
// must be done with it by then.
CLIPOBJ* GNTBandClipEnumerator::Next() {
  if (singleForm_) {
    if (singleGiven_) return nullptr;
    singleGiven_ = true;
    return single_;
  }
  if (piece_ == nullptr) return nullptr;
  while (more_) {
    struct {
      ULONG c;
      RECTL rect;
    } batch{};
    // The buffer has room for a count and a single rectangle, so each call yields at most one. The
    // final rectangle comes with FALSE and is still processed in this pass.
    more_ = CLIPOBJ_bEnum(source_, sizeof batch, reinterpret_cast<ULONG*>(&batch)) != FALSE;
    if (batch.c == 0) continue;
    RECTL rect = batch.rect;
    band_.ScaleRect(&rect);
    if (band_.ClipRectToBand(&rect) == 0) continue;
    if (!hasPending_) {
      pending_ = rect;
      hasPending_ = true;
      continue;
    }
    // Columns 0 to 10 and 10 to 20 with the same top meet at 10 and merge into 0 to 20.
    const bool touches =
        rect.top == pending_.top && ((rect.left <= pending_.left && pending_.left <= rect.right) ||
                                     (rect.left <= pending_.right && pending_.right <= rect.right));
    if (touches) {
      pending_.left = std::min(pending_.left, rect.left);
      pending_.right = std::max(pending_.right, rect.right);
      pending_.bottom = std::max(pending_.bottom, rect.bottom);
      continue;
    }
    piece_->rclBounds = pending_;
    pending_ = rect;
    return piece_;
  }
  // The enumeration is over, but the held rectangle has not been given out yet.
  if (!hasPending_) return nullptr;
  hasPending_ = false;
  piece_->rclBounds = pending_;
  return piece_;
}

void GNTBandClipEnumerator::Finish() {
  if (piece_ != nullptr) EngDeleteClip(piece_);
  piece_ = nullptr;
  single_ = nullptr;
  singleForm_ = false;
  singleGiven_ = false;
  more_ = false;
  hasPending_ = false;
}
