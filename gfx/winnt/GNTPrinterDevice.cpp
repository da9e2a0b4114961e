// The printer device: construction, the call-order state machine, the error
// map, re-attaching to a new PDEV, media lookup and the recorder operations
// the device answers.
#include "winnt/GNTPrinterDevice.h"

#include "ddi/DdiPrinter.h"
#include "device/GAttributeBase.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GMedia.h"
#include "device/GValueAttribute.h"
#include "driver/GNTPrinterIdentifier.h"
#include "graphics/GFontObjectRegistry.h"
#include "pdl/GPdlDeviceBase.h"

namespace {

// The capability-768 flag of the device enabled last; read by font
// management without a device.
int32_t lastCapabilityFlag = 0;

}  // namespace

// The job state lives in the recorder, so it is set in the body. In this state only EnablePDEV,
// RealizeBrush and the unused codes pass CheckCallState.
GNTPrinterDevice::GNTPrinterDevice(void* printerHandle, const RWWString& printerName,
                                   const RWWString& modelName, const RWWString& portName)
    : printerHandle_(printerHandle) {
  SetNames(printerName, modelName, portName);
  SetJobState(kJobNotEnabled);
}

GNTPrinterDevice::~GNTPrinterDevice() {
  DeletePendingRaster();
  vdp_.Clear();
  banding_.DeleteBandBitmap();
}

// --- Call order ------------------------------------------------------------------

int32_t GNTPrinterDevice::CheckCallState(int32_t code) const {
  const int32_t job = GetJobState();
  const int32_t surface = surfaceState_;
  // After a failure the surface state no longer matters: the four closing calls pass in any order
  // so that the engine can unwind, and everything else gets the status that stands for the failed
  // job.
  if (job == kJobFailed) {
    switch (code) {
      case kOpDisablePdev:
      case kOpDisableSurface:
      case kOpEndDoc:
      case kOpSendPage:
        return kCallAllowed;
      default:
        return kCallAfterFailure;
    }
  }
  const bool inDocument = job == kJobInDocument;
  const bool pageAllowed = pageAllowed_ == 1;
  const bool inPage = IsPageStarted() == 1;
  // Two separate exact tests: a value of inBanding_ other than 0 or 1 would satisfy neither, and
  // would block SendPage as well as NextBand.
  const bool notBanding = inBanding_ == 0;
  const bool banding = inBanding_ == 1;
  bool allowed = false;
  switch (code) {
    case kOpUnused1:
    case kOpUnused2:
    case kOpEnablePdev:
    case kOpUnused4:
    case kOpRealizeBrush:
      allowed = true;
      break;
    case kOpCompletePdev:
      allowed = job == kJobEnabled && surface == kSurfacePdevEnabled;
      break;
    case kOpDisablePdev:
      allowed = job == kJobEnabled &&
                (surface == kSurfacePdevEnabled || surface == kSurfacePdevCompleted);
      break;
    case kOpResetNewPdev:
      allowed = job == kJobEnabled && surface == kSurfacePdevCompleted;
      break;
    case kOpResetOldPdev:
      // The old device may hand over its job either before a document starts or inside one, but
      // not in the middle of a banded page.
      allowed = (job == kJobEnabled && surface == kSurfacePdevCompleted) ||
                (inDocument && pageAllowed && notBanding);
      break;
    case kOpEnableSurface:
      // The surface state must be exactly "completed", so a second EnableSurface is refused until
      // the state goes back. A job already in a document is accepted too.
      allowed = surface == kSurfacePdevCompleted && (job == kJobEnabled || inDocument);
      break;
    case kOpDisableSurface:
      // A job whose surface was handed over by a PDEV reset must still be able to drop it, hence
      // the second job state.
      allowed = surface == kSurfaceEnabled && (job == kJobSurfaceHandedOver || job == kJobEnabled);
      break;
    case kOpStartDoc:
      // Inside a document, a further StartDoc passes only while pages are not yet allowed and no
      // page is open.
      allowed = surface == kSurfaceEnabled &&
                (job == kJobEnabled || (inDocument && !pageAllowed && !inPage));
      break;
    case kOpEndDoc:
      // A document whose start is still pending can be ended even though pages are not allowed
      // yet.
      allowed = inDocument && ((pageAllowed && notBanding) || IsDocumentPending() != 0);
      break;
    case kOpStartPage:
      allowed = inDocument && pageAllowed;
      break;
    case kOpSendPage:
      // Refused while banding, so the in-banding flag has to be cleared before the page that
      // follows the last band can be sent.
      allowed = inDocument && inPage && notBanding;
      break;
    case kOpStartBanding:
      allowed = inDocument && notBanding && (pageAllowed || inPage);
      break;
    case kOpNextBand:
      allowed = inDocument && inPage && banding;
      break;
    case kOpEscape:
      allowed = inDocument || (job == kJobEnabled &&
                               (surface == kSurfacePdevCompleted || surface == kSurfaceEnabled));
      break;
    case kOpDraw:
      allowed = inDocument && inPage;
      break;
    default:
      allowed = false;
      break;
  }
  return allowed ? kCallAllowed : kCallOutOfOrder;
}

ULONG GNTPrinterDevice::EngineErrorFor(int32_t code) {
  // Only the low 16 bits choose the error: 0x00010000 gives 0, and SetEngineError then leaves the
  // last error as it was.
  switch (code & 0xFFFF) {
    case Status::kSuccess:
      return 0;
    case Status::kSpoolFailed:
      return ERROR_DISK_FULL;
    case Status::kNotEnoughMemory:
      return ERROR_NOT_ENOUGH_MEMORY;
    case Status::kCancelled:
    case Status::kShortWrite:
      return ERROR_CANCELLED;
    case Status::kInvalidParameter:
      return ERROR_INVALID_PARAMETER;
    case Status::kNoDevice:
      return ERROR_DEV_NOT_EXIST;
    case Status::kOutOfMemory:
      return ERROR_OUTOFMEMORY;
    case Status::kStackOverflow:
      return ERROR_STACK_OVERFLOW;
    case Status::kNoSystemResources:
      return ERROR_NO_SYSTEM_RESOURCES;
    case Status::kJobFailed:
      return ERROR_INVALID_PRINTER_STATE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

void GNTPrinterDevice::SetEngineError(int32_t code) {
  const ULONG error = EngineErrorFor(code);
  if (error != 0) EngSetLastError(error);
}

// --- Re-attaching ------------------------------------------------------------------

void GNTPrinterDevice::TakeIdentifier(void* handle, const RWWString& printerName,
                                      const RWWString& modelName, const RWWString& portName) {
  printerHandle_ = handle;
  SetNames(printerName, modelName, portName);
}

void GNTPrinterDevice::ResetCachedState(const GPrinterQueueBase& identifier) {
  // Close the previous job, then the recorder's own reset (a fresh font
  // database and job).
  GCommandRecorder::ReleaseJobResources();
  GCommandRecorder::ResetCachedState(identifier);
  DeletePendingRaster();
  // Only these two values are reset. The form table and the capability word stay, unlike in
  // GVdpFormState::Clear, so forms already stored on the printer are still known after a reattach.
  vdp_.formsAvailable = -1;
  vdp_.currentFormKey = 0;
  if (const auto* printer = dynamic_cast<const GNTPrinterIdentifier*>(&identifier)) {
    TakeIdentifier(printer->GetHandle(), printer->GetPrinterName(), printer->GetModelName(),
                   printer->GetPortName());
  }
  pageSurface_ = nullptr;
  singleBand_ = 0;
  watermarkMode_ = 0;
  // Virtual, and called last so that an override already sees the new handle and names.
  LoadAppFlags();
}

GPrinterQueueBase* GNTPrinterDevice::CreateIdentifier() { return nullptr; }

void* GNTPrinterDevice::GetPrinterHandle() { return printerHandle_; }

// --- Recorder operations ----------------------------------------------------------------

uint32_t GNTPrinterDevice::GetDeviceHandle() {
  return pdevRecord_ != nullptr ? pdevRecord_->deviceHandle : 0;
}

GMedia* GNTPrinterDevice::GetMediaForPaperCode(int32_t paperCode) {
  GAttributeBase* settings = GetJobSettings();
  const std::optional<int32_t> x = IntegerValueIn(settings, AttributeId::kHorizontalResolution);
  const std::optional<int32_t> y = IntegerValueIn(settings, AttributeId::kVerticalResolution);
  const std::optional<int32_t> orientation = IntegerValueIn(settings, AttributeId::kOrientation);
  if (!x || !y || !orientation) return nullptr;
  return GetMediaForPaperCodeAt(paperCode, static_cast<uint16_t>(*x), static_cast<uint16_t>(*y),
                                *orientation);
}

GMedia* GNTPrinterDevice::GetMediaForPaperCodeAt(int32_t paperCode, uint16_t xResolution,
                                                 uint16_t yResolution, int32_t orientation) {
  GMedia* media = MediumForPaper(paperCode, static_cast<int16_t>(xResolution),
                                 static_cast<int16_t>(yResolution), orientation);
  if (media == nullptr) return nullptr;
  // Folds the custom paper IDs above the first one into the first: first + 1 becomes first, while
  // an ID past the last is left alone. This comes before the margin test below, so that test has a
  // single custom ID to exclude.
  if (media->GetPaperId() > AttributeId::kFirstCustomPaperId &&
      media->GetPaperId() <= AttributeId::kLastCustomPaperId) {
    media->SetPaperId(AttributeId::kFirstCustomPaperId);
  }
  // Custom papers keep their margins, and so does a job without the extended print area setting,
  // because the missing value counts as 0.
  if (media->GetPaperId() != AttributeId::kFirstCustomPaperId &&
      IntegerValueIn(GetJobSettings(), AttributeId::kExtendedPrintArea, 0) == 1) {
    ApplyDeviceMargins(media);
  }
  return media;
}

int16_t GNTPrinterDevice::CheckJobState() { return 0; }

GObjectBase* GNTPrinterDevice::LookUpJobListEntry() { return nullptr; }

// --- Fonts and printer data ----------------------------------------------------------------

void GNTPrinterDevice::RemoveRegistryEntry(uint64_t key, uint32_t index) {
  if (GFontObjectRegistry* registry = GetFontObjectRegistry()) registry->RemoveFont(key + index);
}

RWWString GNTPrinterDevice::GetPrinterDataFileName() { return RWWString(); }

// --- Accessors --------------------------------------------------------------------------------

uint32_t GNTPrinterDevice::ColorFromIndex(ULONG index) const {
  // A colour raster page has no table: its palette is 0x00RRGGBB itself, so
  // the brush already carries the colour.
  if (colorTable_ == nullptr || colorTableCount_ <= 0) return index & 0xFFFFFF;
  // The count is known to be positive here, so the cast cannot turn a negative one into a huge
  // bound. With 16 entries, index 15 reads the last entry and 16 falls through to white.
  if (index < static_cast<ULONG>(colorTableCount_)) return colorTable_[index];
  return 0xFFFFFF;
}

void GNTPrinterDevice::SetPendingRaster(GObjectBase* object, uintptr_t key) {
  // Takes ownership. Passing the object already held keeps it and only changes the key; passing
  // null deletes the held one.
  if (object != pendingRaster_) delete pendingRaster_;
  pendingRaster_ = object;
  pendingRasterKey_ = key;
}

void GNTPrinterDevice::DeletePendingRaster() {
  delete pendingRaster_;
  // Cleared so that a second call, such as the destructor's, does not delete the object twice.
  pendingRaster_ = nullptr;
  pendingRasterKey_ = 0;
}

int32_t GNTPrinterDevice::GetLastCapabilityFlag() { return lastCapabilityFlag; }

void GNTPrinterDevice::SetLastCapabilityFlag(int32_t flag) { lastCapabilityFlag = flag; }

GPdlDeviceBase* GNTPrinterDevice::GetBackEnd() const {
  return dynamic_cast<GPdlDeviceBase*>(GetPdlDevice());
}

bool GNTPrinterDevice::UsesClipRectangleList(const CLIPOBJ* clip) const {
  if (clip == nullptr || clip->iDComplexity != DC_COMPLEX) return false;
  // With the recorder's option flag off, a complex clip goes out as rectangles and the back end is
  // not asked.
  if (GetOptionFlag() == 0) return true;
  // The answer is asked for once and kept: -1 is unknown, 0 cannot clip to a path, 1 can. Without
  // a back end the result is 1, so the function answers false, and that answer is kept as well.
  if (canClipToPath_ < 0) {
    const GPdlDeviceBase* backEnd = GetBackEnd();
    canClipToPath_ = backEnd != nullptr && backEnd->CanClipToPath() == 0 ? 0 : 1;
  }
  return canClipToPath_ == 0;
}

void GNTPrinterDevice::GVdpFormState::Clear() {
  for (auto& bucket : table) bucket.clear();
  entryCount = 0;
  formsAvailable = -1;
  capabilities = -1;
  currentFormKey = 0;
  requestedNameKey = 0;
  formOpen = 0;
  // Generated names start again at 1, which fits only because the table was emptied above.
  formCounter = 1;
}
