#include "winnt/GNTBandingSurface.h"

GNTBandingSurface::~GNTBandingSurface() { DeleteBandBitmap(); }

void GNTBandingSurface::Setup(GNTPrinterDevice* device, HDEV hdev, SIZEL pageSize, ULONG format,
                              int32_t noBanding) {
  device_ = device;
  hdev_ = hdev;
  pageSize_ = pageSize;
  format_ = format;
  noBanding_ = noBanding;
  banding_ = 0;
  bandIndex_ = 0;
}

void GNTBandingSurface::CopySetup(const GNTBandingSurface& other) {
  if (other.pageSize_.cx == 0 || other.pageSize_.cy == 0 || other.format_ == 0 ||
      other.hdev_ == nullptr) {
    return;
  }
  Setup(device_ != nullptr ? device_ : other.device_, other.hdev_, other.pageSize_, other.format_,
        other.noBanding_);
}

void GNTBandingSurface::DeleteBandBitmap() {}

int32_t GNTBandingSurface::StartPage(GCommandRecorder::GScaleBlock*) {
  bandIndex_ = 0;
  return kBandStarted;
}

int32_t GNTBandingSurface::FinishSingleBandPage() { return kBandStarted; }

int32_t GNTBandingSurface::NextBand(POINTL* origin, GCommandRecorder::GScaleBlock*) {
  if (origin != nullptr) {
    origin->x = -1;
    origin->y = -1;
  }
  bandIndex_ = 0;
  return kNoBandLeft;
}

SURFOBJ* GNTBandingSurface::BeginBandDrawing() { return nullptr; }

void GNTBandingSurface::EndBandDrawing() {}

int32_t GNTBandingSurface::ScalePath(PATHOBJ**) { return 0; }

int32_t GNTBandingSurface::ScaleRect(RECTL*) { return 0; }

int32_t GNTBandingSurface::ClipToBand(CLIPOBJ**) { return 0; }

int32_t GNTBandingSurface::ClipRectToBand(RECTL*) { return 0; }
