// The printer device's surface, document, page and band operations. The
// document start is only marked pending by StartDoc; the first page plays
// it, so a document without pages sends nothing.
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSurface.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GMedia.h"
#include "device/GValueAttribute.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "winnt/GNTPrinterDevice.h"

ULONG GNTPrinterDevice::RasterFormat() const {
  if (GetPrintMode() == 1) return BMF_24BPP;
  return GetPageScalingQuery() != 0 && GetPrintMode() != 0 ? BMF_1BPP : BMF_8BPP;
}

// --- Surface -------------------------------------------------------------------------

HSURF GNTPrinterDevice::EnableSurface() {
  if (CheckCallState(kOpEnableSurface) != kCallAllowed) return nullptr;
  const bool raster = IsRasterMode() != 0;
  const ULONG format = raster ? RasterFormat() : BMF_24BPP;
  const FLONG hooks = raster ? kRasterHooks : kVectorHooks;

  // Without media for the job's paper there is no page to draw on.
  GMedia* media =
      GetMediaForPaperCode(IntegerValueIn(GetJobSettings(), AttributeId::kPaperSize, 0));
  if (media == nullptr) return nullptr;
  const SIZEL size{media->GetImageableSize().GetX(), media->GetImageableSize().GetY()};
  delete media;

  HSURF surface = EngCreateDeviceSurface(static_cast<DHSURF>(pdevRecord_), size, format);
  if (surface == nullptr) return nullptr;
  surface_ = surface;
  pageAllowed_ = 0;
  SetPageStarted(0);
  surfaceState_ = kSurfaceEnabled;
  EngAssociateSurface(surface, hdev_, hooks);
  if (raster) {
    banding_.Setup(this, hdev_, size, format, singleBand_);
  } else {
    banding_.ClearBanding();
  }
  if (banding_.IsBanding() != 0) {
    bandingMarked_ = 1;
    EngMarkBandingSurface(surface);
  } else {
    bandingMarked_ = 0;
  }
  return surface;
}

void GNTPrinterDevice::DisableSurface() {
  if (CheckCallState(kOpDisableSurface) != kCallAllowed) return;
  if (surface_ == nullptr) return;
  EngDeleteSurface(surface_);
  surface_ = nullptr;
  const bool handedOver =
      GetJobState() == kJobSurfaceHandedOver && surfaceState_ == kSurfaceEnabled;
  surfaceState_ = handedOver ? kSurfacePdevEnabled : kSurfacePdevCompleted;
  SetJobState(kJobEnabled);
  if (IsRasterMode()) banding_.DeleteBandBitmap();
}

// --- Documents -------------------------------------------------------------------------

BOOL GNTPrinterDevice::StartDocOnBitmap(SURFOBJ*, LPWSTR, DWORD) { return FALSE; }

BOOL GNTPrinterDevice::StartDoc(LPWSTR documentName, DWORD jobId) {
  if (CheckCallState(kOpStartDoc) != kCallAllowed) return FALSE;
  if (GetJobState() != kJobInDocument) {
    GObjectBase* added = ReadPrinterDataObject(u"AddedFonts");
    if (auto* fonts = dynamic_cast<GDeviceFontListComposite*>(added)) MergeMassStorageFonts(fonts);
    delete added;
    const RWWString name = documentName != nullptr && documentName[0] != 0 ? RWWString(documentName)
                                                                           : RWWString(kUntitled);
    SetDocumentPending(name, GetPortName());
    SetDocumentStarted(0);
    jobId_ = jobId;
  }
  SetJobState(kJobInDocument);
  pageAllowed_ = 1;
  ResetDocumentCounters();
  SetPageStarted(0);
  inBanding_ = 0;
  return TRUE;
}

BOOL GNTPrinterDevice::EndDocOnBitmap(SURFOBJ*, FLONG) { return FALSE; }

BOOL GNTPrinterDevice::EndDoc(FLONG flags) {
  if (IsDocumentPending() != 0) {
    // No page was started: nothing was sent, nothing is ended.
    SetJobState(kJobEnabled);
    pageAllowed_ = 0;
    ClearDocumentPending();
    return TRUE;
  }
  const bool abort = (flags & kEndDocAbort) != 0;
  BOOL result = TRUE;
  if (abort && IsPageStarted() != 0 && GetJobState() != kJobFailed) {
    // An abort between two bands ends the banded page as well: the bands
    // still to come are given up.
    inBanding_ = 0;
    result = SendPage();
  }
  // Out of order the document is not ended: that is a failure, even when
  // the page before it went out.
  if (CheckCallState(kOpEndDoc) != kCallAllowed) return FALSE;
  if (GetJobState() == kJobFailed) {
    // The failed document ends here, with neither a document end nor an
    // abort played; the next document may start (its document start resets
    // the printer object first).
    SetJobState(kJobEnabled);
    pageAllowed_ = 0;
    ReleaseFonts();
    return result;
  }

  GCommandBase* end = abort ? static_cast<GCommandBase*>(new GJobAbort)
                            : static_cast<GCommandBase*>(CreateDocumentEnd());
  const int16_t status = PlayCommand(end);
  SetDocumentOpen(1);
  if (status == 0) {
    SetJobState(kJobEnabled);
    pageAllowed_ = 0;
  } else {
    result = FALSE;
    SetEngineError(status);
  }
  ReleaseFonts();
  return result;
}

// --- Pages ---------------------------------------------------------------------------------

BOOL GNTPrinterDevice::StartPageOnBitmap(SURFOBJ*) { return FALSE; }

BOOL GNTPrinterDevice::StartPage(SURFOBJ* pageSurface) {
  pageSurface_ = pageSurface;
  if (CheckCallState(kOpStartPage) != kCallAllowed) return FALSE;
  ForgetPageAttributes();
  int16_t status = 0;
  if (IsDocumentPending() != 0) status = StartDocumentIfPending(0);
  if (status == 0) status = PlayCommand(CreatePageStart());
  BOOL result = TRUE;
  if (status != 0) {
    SetEngineError(status);
    SetJobState(kJobFailed);
    result = FALSE;
  } else {
    pageAllowed_ = 0;
    SetPageStarted(1);
  }
  if (IsRasterMode() && banding_.StartPage(GetScaleBlock()) == GNTBandingSurface::kNoBandBitmap) {
    // Nothing could be drawn: the page fails instead of going out blank.
    FailForMissingBand();
    result = FALSE;
  }
  return result;
}

BOOL GNTPrinterDevice::SendPageOnBitmap(SURFOBJ*) { return FALSE; }

BOOL GNTPrinterDevice::SendPage() {
  if (CheckCallState(kOpSendPage) != kCallAllowed) return FALSE;
  ForgetPageAttributes();
  if (IsRasterMode()) banding_.FinishSingleBandPage();
  const int16_t status = GetJobState() == kJobFailed ? static_cast<int16_t>(kCallAfterFailure)
                                                     : PlayCommand(CreatePageEnd());
  DeletePendingRaster();
  SetPageStarted(0);
  pageAllowed_ = 1;
  if (status == 0) return TRUE;
  SetEngineError(status);
  SetJobState(kJobFailed);
  return FALSE;
}

// --- Bands -------------------------------------------------------------------------------------

void GNTPrinterDevice::FailForMissingBand() {
  SetEngineError(Status::kNotEnoughMemory);
  SetJobState(kJobFailed);
}

BOOL GNTPrinterDevice::StartBandingOnBitmap(SURFOBJ*, POINTL*) { return FALSE; }

BOOL GNTPrinterDevice::StartBanding(POINTL* origin) {
  if (CheckCallState(kOpStartBanding) != kCallAllowed) return FALSE;
  banding_.ResetBandIndex();
  if (banding_.NextBand(origin, GetScaleBlock()) == GNTBandingSurface::kNoBandBitmap) {
    FailForMissingBand();
    return FALSE;
  }
  inBanding_ = 1;
  return TRUE;
}

BOOL GNTPrinterDevice::NextBandOnBitmap(SURFOBJ*, POINTL*) { return FALSE; }

BOOL GNTPrinterDevice::NextBand(POINTL* origin) {
  if (CheckCallState(kOpNextBand) != kCallAllowed) return FALSE;
  const int32_t band = banding_.NextBand(origin, GetScaleBlock());
  if (band == GNTBandingSurface::kNoBandBitmap) {
    inBanding_ = 0;
    FailForMissingBand();
    return FALSE;
  }
  if (band == GNTBandingSurface::kNoBandLeft) {
    inBanding_ = 0;
    // The page goes out now; its failure is this call's failure.
    return SendPage();
  }
  return TRUE;
}
