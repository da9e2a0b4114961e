// GNTBandingSurface: the band bitmap of a raster page and its bookkeeping.
//
// In the raster graphics modes the engine paints the page into an engine
// bitmap the driver owns, and each finished band goes to the printer as one
// raster transfer (ROP4 0x8888, so white leaves the page untouched). A page
// whose raster would take more than a third of its bytes in one bitmap is
// cut into bands of a multiple of 16 rows, which the engine renders one
// after the other (DrvStartBanding, DrvNextBand); otherwise one bitmap holds
// the page. A page scale factor makes the band bitmap the scaled size, and
// every path, rectangle and clip drawn into it is scaled on the way.
//
// A band bitmap that cannot be made fails the page: StartPage and NextBand
// answer kNoBandBitmap, and the device reports out of memory.
#pragma once

#include <cstdint>
#include <vector>

#include "ddi/DdiObjects.h"
#include "graphics/GCommandRecorder.h"

class GNTPrinterDevice;

class GNTBandingSurface {
 public:
  // Results of the band-stepping operations.
  static constexpr int32_t kFirstBandStarted = 10001;
  static constexpr int32_t kBandStarted = 10000;
  static constexpr int32_t kNoBandLeft = 10002;
  // The band bitmap could not be made: nothing can be drawn.
  static constexpr int32_t kNoBandBitmap = -1;
  // Rows the band bitmap has beyond the band height; they are never sent.
  static constexpr int32_t kSpareRows = 10;

  GNTBandingSurface() = default;
  GNTBandingSurface(const GNTBandingSurface&) = delete;
  GNTBandingSurface& operator=(const GNTBandingSurface&) = delete;
  ~GNTBandingSurface();

  // --- Set-up and teardown ---------------------------------------------------
  // Stores the page's engine device, size, format (BMF_1BPP, BMF_8BPP or
  // BMF_24BPP) and no-banding flag and computes the bands; a bitmap of
  // another page size is deleted.
  void Setup(GNTPrinterDevice* device, HDEV hdev, SIZEL pageSize, ULONG format, int32_t noBanding);
  // Vector modes: the page is not banded.
  void ClearBanding() { banding_ = 0; }
  // Repeats `other`'s set-up when it has one (both dimensions, the format and
  // the engine device nonzero).
  void CopySetup(const GNTBandingSurface& other);
  void DeleteBandBitmap();

  // --- Page and band stepping -------------------------------------------------
  // A banded page: kBandStarted (the engine's banding calls follow). A page
  // of one band: its band started (NextBand's result).
  int32_t StartPage(GCommandRecorder::GScaleBlock* scale);
  // Sends a page of one band: kNoBandLeft; kBandStarted when banded or
  // nothing is pending.
  int32_t FinishSingleBandPage();
  void ResetBandIndex() { bandIndex_ = 0; }
  // Sends the current band (when one is started) and starts the next one,
  // giving the engine its origin in page pixels; (-1, -1) with kNoBandLeft
  // after the last one.
  int32_t NextBand(POINTL* origin, GCommandRecorder::GScaleBlock* scale);

  // --- Queries and drawing ------------------------------------------------------
  int32_t IsBanding() const { return banding_; }
  int32_t IsFirstBandPass() const { return bandIndex_ <= 1 ? 1 : 0; }
  // The band surface to draw on (null without a band bitmap).
  SURFOBJ* BeginBandDrawing();
  // Restores the clip object ClipToBand changed and drops the scaled path.
  void EndBandDrawing();
  int32_t IsScaled() const { return scaleX_ != 1.0F || scaleY_ != 1.0F ? 1 : 0; }
  // Replaces the path by a copy with every coordinate times its axis's
  // factor (kept until EndBandDrawing): 1; 0 when nothing was scaled.
  int32_t ScalePath(PATHOBJ** path);
  // Each coordinate times its axis's factor (integer part): 1; 0 when both
  // factors are 1.
  int32_t ScaleRect(RECTL* rect);
  void SuspendScaling();
  void ResumeScaling();
  // Makes the clip (or the band clip, for none or a trivial one) draw inside
  // the band: 1; 0 when it misses the band (the clip then unchanged).
  int32_t ClipToBand(CLIPOBJ** clip);
  // Clamps the rectangle to the band: 1 when anything is left.
  int32_t ClipRectToBand(RECTL* rect);

  // --- What the set-up stored ----------------------------------------------------
  HDEV GetEngineDevice() const { return hdev_; }
  SIZEL GetPageSize() const { return pageSize_; }
  ULONG GetFormat() const { return format_; }
  int32_t GetNoBanding() const { return noBanding_; }
  GNTPrinterDevice* GetDevice() const { return device_; }
  int32_t GetBandHeight() const { return bandHeight_; }
  int32_t GetBandCount() const { return bandCount_; }
  SIZEL GetBandArea() const { return bandArea_; }
  // Bytes of one row of the band bitmap.
  int64_t GetStride() const;
  // The band bitmap's surface (null when none).
  SURFOBJ* GetBandSurface() const { return bandSurface_; }

 private:
  void ComputeBands();
  bool CreateBandBitmap();
  void EraseBand();
  int32_t FlushBand();
  // The pieces of the band's first `rows` rows that hold ink (anything not
  // white), in band coordinates, top to bottom.
  std::vector<RECTL> InkedPieces(LONG rows) const;
  // Takes the page's scale (0 counts as 1); true when it differs from the
  // current one.
  bool TakeScale(const GCommandRecorder::GScaleBlock* scale);

  HDEV hdev_ = nullptr;
  GNTPrinterDevice* device_ = nullptr;
  HSURF bandBitmap_ = nullptr;
  SURFOBJ* bandSurface_ = nullptr;
  CLIPOBJ* bandClip_ = nullptr;
  CLIPOBJ* savedClip_ = nullptr;
  CLIPOBJ savedContents_{};
  int32_t clipSaved_ = 0;
  PATHOBJ* scaledPath_ = nullptr;
  int32_t banding_ = 0;
  int32_t pending_ = 0;
  int32_t noBanding_ = 0;
  SIZEL pageSize_{0, 0};
  SIZEL bandArea_{0, 0};
  int32_t bandHeight_ = 0;
  ULONG format_ = 0;
  int32_t bandIndex_ = 0;
  int32_t bandCount_ = 0;
  int32_t suspension_ = 0;
  float scaleX_ = 1.0F;
  float scaleY_ = 1.0F;
  float savedScaleX_ = 1.0F;
  float savedScaleY_ = 1.0F;
};

// The pieces of a clip inside the current band: the clip itself cut to the
// band when that is exact (no scaling and a trivial or rectangular clip, or
// one already inside the band), else the clip's rectangles one by one,
// scaled and clamped to the band, same-top neighbours merged, each handed
// out in a rectangular clip object of the enumerator's.
class GNTBandClipEnumerator {
 public:
  explicit GNTBandClipEnumerator(GNTBandingSurface& band) : band_(band) {}
  GNTBandClipEnumerator(const GNTBandClipEnumerator&) = delete;
  GNTBandClipEnumerator& operator=(const GNTBandClipEnumerator&) = delete;
  ~GNTBandClipEnumerator() { Finish(); }

  // False when the enumerator's clip object cannot be made.
  bool Start(SURFOBJ* surface, CLIPOBJ* clip);
  // The next piece, or null after the last one.
  CLIPOBJ* Next();
  void Finish();

 private:
  GNTBandingSurface& band_;
  CLIPOBJ* source_ = nullptr;
  CLIPOBJ* single_ = nullptr;  // the single-piece form's piece
  bool singleForm_ = false;
  bool singleGiven_ = false;
  CLIPOBJ* piece_ = nullptr;
  bool more_ = false;
  bool hasPending_ = false;
  RECTL pending_{0, 0, 0, 0};
};
