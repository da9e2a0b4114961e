// The device's path-escape hooks of the recorder. An application's path
// (BEGIN_PATH ... END_PATH) ended in the closed render mode is marked
// closed. The outermost one is drawn and forgotten when it is ended to be
// shown (the open and closed render modes), under the recorder's current
// clip and with the pen and brush the back end holds; ended without display
// (mode 0) it stays for a CLIP_TO_PATH.
#include <memory>

#include "foundation/GStatusCodes.h"
#include "graphics/GClipBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPathGraphic.h"
#include "winnt/GNTPrinterDevice.h"

int16_t GNTPrinterDevice::PlayPath(int32_t value) {
  const auto renderMode = static_cast<int16_t>(value);
  GPathGraphic* recorded = GetCurrentPath();
  if (recorded == nullptr || renderMode == 0) return Status::kSuccess;
  if (IsClosedRenderMode(&renderMode) != 0) recorded->MarkClosed();
  auto* bundle = new GGraphicBundle;
  if (GClipBase* clip = GetCurrentClip()) {
    bundle->SetClip(static_cast<GGraphicAttributeBase*>(clip->Clone()));
  } else {
    bundle->SetClip(new GClipToPage);
  }
  auto* path = new GPathGraphic(*recorded);
  path->Attach(bundle);
  DropPaths();
  const int16_t status = SubmitCommand(path);
  if (status != 0) {
    SetEngineError(status);
    SetJobState(kJobFailed);
  }
  return status;
}

int32_t GNTPrinterDevice::IsNestedPathClosed(int32_t value) {
  const auto renderMode = static_cast<int16_t>(value);
  return IsClosedRenderMode(&renderMode);
}
