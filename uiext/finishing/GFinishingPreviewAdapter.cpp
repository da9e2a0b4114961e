/*
 * Supplies the finishing preview with the kind of mark to draw and the paper it falls on, both
 * read afresh from the document's settings at each call.
 */
#include "uiext/finishing/GFinishingPreviewAdapter.h"

#include "device/GAttributeIds.h"
#include "uiext/finishing/GFinishingGeometryPriv.h"
#include "uiext/finishing/GFinishingPosition.h"
#include "uiext/framework/GSettingsDocument.h"

GFinishingPreviewAdapter::GFinishingPreviewAdapter(GSettingsDocument* document)
    : GPagePreviewAdapter(document) {}

int32_t GFinishingPreviewAdapter::IsChanged() {
  if (GPagePreviewAdapter::IsChanged() != 0) return 1;
  return document_->GetSettings().IsChanged(AttributeId::kStaplePosition) != 0 ? 1 : 0;
}

// For AX205 the stored position passes through as it is, 7 included; the other kinds lie outside 1
// to 7, so one number carries both.
int16_t GFinishingPreviewAdapter::GetFinishingKind() {
  const GSettingsAccess settings = document_->GetSettings();
  const RWCString model = ReadSettingText(settings, AttributeId::kOutputAccessory);
  if (model == RWCString("AX205"))
    return static_cast<int16_t>(ReadSettingValue(settings, AttributeId::kStaplePosition));
  if (model == RWCString("MBX-12")) return kSaddleStitches;
  if (model == RWCString("AX201")) return kCornerStaple;
  return kNoFinishing;
}

int16_t GFinishingPreviewAdapter::GetEffectivePaper() {
  return uiext_detail::FinishingPaper(document_->GetSettings());
}
