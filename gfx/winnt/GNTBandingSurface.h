// GNTBandingSurface: the band bitmap of a raster page and its bookkeeping.
//
// This form never bands: a page is one band that the engine draws into, and
// no band bitmap is made, so the drawing calls that would go into a band are
// skipped (BeginBandDrawing has no surface). It keeps what the device sets
// up (engine device, page size, format, no-banding flag) so that a PDEV
// reset can hand it on. Scaling is always off (factors 1.0).
#pragma once

#include <cstdint>

#include "ddi/DdiObjects.h"
#include "graphics/GCommandRecorder.h"

class GNTPrinterDevice;

class GNTBandingSurface {
 public:
  // Results of the band-stepping operations.
  static constexpr int32_t kFirstBandStarted = 10001;
  static constexpr int32_t kBandStarted = 10000;
  static constexpr int32_t kNoBandLeft = 10002;

  GNTBandingSurface() = default;
  GNTBandingSurface(const GNTBandingSurface&) = delete;
  GNTBandingSurface& operator=(const GNTBandingSurface&) = delete;
  ~GNTBandingSurface();

  // --- Set-up and teardown ---------------------------------------------------
  // Stores the page's engine device, size, format and no-banding flag.
  void Setup(GNTPrinterDevice* device, HDEV hdev, SIZEL pageSize, ULONG format, int32_t noBanding);
  // Vector modes: the page is not banded.
  void ClearBanding() { banding_ = 0; }
  // Repeats `other`'s set-up when it has one (both dimensions, the format and
  // the engine device nonzero).
  void CopySetup(const GNTBandingSurface& other);
  void DeleteBandBitmap();

  // --- Page and band stepping -------------------------------------------------
  int32_t StartPage(GCommandRecorder::GScaleBlock* scale);
  int32_t FinishSingleBandPage();
  void ResetBandIndex() { bandIndex_ = 0; }
  // No band to draw: kNoBandLeft with the origin (-1, -1).
  int32_t NextBand(POINTL* origin, GCommandRecorder::GScaleBlock* scale);

  // --- Queries and drawing ------------------------------------------------------
  int32_t IsBanding() const { return banding_; }
  int32_t IsFirstBandPass() const { return bandIndex_ <= 1 ? 1 : 0; }
  // The band surface to draw on; none here.
  SURFOBJ* BeginBandDrawing();
  void EndBandDrawing();
  int32_t IsScaled() const { return 0; }
  // Nothing to scale: 0, the path and rectangle unchanged.
  int32_t ScalePath(PATHOBJ** path);
  int32_t ScaleRect(RECTL* rect);
  void SuspendScaling() { ++suspension_; }
  void ResumeScaling() {
    if (suspension_ > 0) --suspension_;
  }
  // Without a band nothing touches it: 0.
  int32_t ClipToBand(CLIPOBJ** clip);
  int32_t ClipRectToBand(RECTL* rect);

  // --- What the set-up stored ----------------------------------------------------
  HDEV GetEngineDevice() const { return hdev_; }
  SIZEL GetPageSize() const { return pageSize_; }
  ULONG GetFormat() const { return format_; }
  int32_t GetNoBanding() const { return noBanding_; }
  GNTPrinterDevice* GetDevice() const { return device_; }

 private:
  HDEV hdev_ = nullptr;
  GNTPrinterDevice* device_ = nullptr;
  int32_t banding_ = 0;
  int32_t noBanding_ = 0;
  SIZEL pageSize_{0, 0};
  ULONG format_ = 0;
  int32_t bandIndex_ = 0;
  int32_t suspension_ = 0;
};
