// The PostScript back end's drawing attributes: pens, brushes, line caps and
// joins, fill mode, raster operations and the page transform.
#include <algorithm>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GEnumAttribute.h"
#include "device/GRangeAttribute.h"
#include "device/GScalePair.h"
#include "device/GStringAttribute.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GColorMap.h"
#include "graphics/GFillMode.h"
#include "graphics/GHalftone.h"
#include "graphics/GJoint.h"
#include "graphics/GPaintBase.h"
#include "graphics/GPen.h"
#include "graphics/GRasterOperation.h"
#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/PsWriter.h"

int16_t GPostScript::OnBrush(GBrush* attribute) {
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsBrush(this);
  return Status();
}

int16_t GPostScript::OnCap(GCap* attribute) {
  // Cap kinds 0 round, 1 square, 2 flat; PostScript counts butt, round,
  // projecting square.
  static const int32_t kCaps[] = {1, 2, 0};
  const int32_t style = attribute->GetStyle();
  if (style >= 0 && style <= 2)
    SendSetting(drawn_.cap, kCaps[style], [&] { writer_->WriteCap(kCaps[style]); });
  return Status();
}

int16_t GPostScript::OnColorMap(GColorMap*) { return Status(); }
int16_t GPostScript::OnHalftone(GHalftone*) { return Status(); }

int16_t GPostScript::OnPen(GPen* attribute) {
  SendSetting(drawn_.dashes, std::vector<int32_t>(), [&] { writer_->WriteSolidLine(); });
  const int32_t width = std::max<int16_t>(attribute->GetWidth(), 0);
  SendSetting(drawn_.lineWidth, width, [&] { writer_->WriteLineWidth(width); });
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsPen(this);
  return Status();
}

namespace {

// Whether `dashes` holds the pen's dash lengths (negative ones as 0).
bool SameDashes(const std::vector<int32_t>& dashes, const GDashedPen& pen) {
  if (dashes.size() != pen.GetDashCount()) return false;
  for (size_t i = 0; i < dashes.size(); ++i) {
    if (dashes[i] != std::max<int16_t>(pen.GetDashArray()[i], 0)) return false;
  }
  return true;
}

}  // namespace

int16_t GPostScript::OnDashedPen(GDashedPen* attribute) {
  // Most pens repeat the dashes in force: compared in place, not copied.
  // A new pattern goes into the storage of the one it replaces.
  if (!drawn_.dashes || !SameDashes(*drawn_.dashes, *attribute)) {
    if (!drawn_.dashes) drawn_.dashes.emplace();
    std::vector<int32_t>& dashes = *drawn_.dashes;
    dashes.resize(attribute->GetDashCount());
    for (size_t i = 0; i < dashes.size(); ++i) {
      dashes[i] = std::max<int16_t>(attribute->GetDashArray()[i], 0);
    }
    writer_->WriteDash(dashes.data(), dashes.size());
  }
  const int32_t width = std::max<int16_t>(attribute->GetWidth(), 0);
  SendSetting(drawn_.lineWidth, width, [&] { writer_->WriteLineWidth(width); });
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsPen(this);
  return Status();
}

int16_t GPostScript::OnFillMode(GFillMode* attribute) {
  const int32_t mode = attribute->GetMode();
  if (mode == 0 || mode == 1) {
    const int32_t rule = mode == 0 ? 1 : 0;
    SendSetting(drawn_.fillMode, rule, [&] { writer_->WriteFillMode(rule); });
  }
  return Status();
}

int16_t GPostScript::OnJoint(GJoint* attribute) {
  const int32_t style = attribute->GetStyle();
  // Kinds 0 miter, 1 round, 2 bevel are PostScript's own numbers; kind 3,
  // an engine join with no PostScript counterpart, is drawn bevelled.
  if (style >= 0 && style <= 3) {
    const int32_t join = style == 3 ? 2 : style;
    SendSetting(drawn_.join, join, [&] { writer_->WriteJoin(join); });
  }
  return Status();
}

int16_t GPostScript::OnMiterJoint(GMiterJoint* attribute) {
  const float limit = attribute->GetMiterLimit();
  const int32_t length = limit > 0.0f ? static_cast<int32_t>(std::min(limit, 65535.0f)) : 0;
  SendSetting(drawn_.miterLimit, length, [&] { writer_->WriteMiterLimit(length); });
  SendSetting(drawn_.join, 0, [&] { writer_->WriteJoin(0); });
  return Status();
}

int16_t GPostScript::OnNoBrush(GNoBrush*) {
  SendSetting(drawn_.brush, kNoPaint, [&] { writer_->WriteNullBrush(); });
  return Status();
}

int16_t GPostScript::OnNoPen(GNoPen*) {
  SendSetting(drawn_.pen, kNoPaint, [&] { writer_->WriteNullPen(); });
  return Status();
}

int16_t GPostScript::OnRasterOperation(GRasterOperation* attribute) {
  if (attribute->GetMode() != 1) return Status();
  SetOutputMode(kOutputDriver);
  const uint16_t code = attribute->GetRop();
  // The procedure set keeps the low byte alone.
  SendSetting(drawn_.rop, static_cast<int32_t>(code & 0xFF), [&] { writer_->WriteRop(code); });
  // A high nibble of 0xA marks a transparent background.
  wantedTransparency_ = (code >> 12) == 0xA ? 1 : 0;
  SendTransparencyForPatterns();
  return Status();
}

void GPostScript::SendTransparencyForPatterns() {
  const auto maybePattern = [](const std::optional<std::array<int32_t, 4>>& paint) {
    return !paint.has_value();
  };
  if (!maybePattern(drawn_.pen) && !maybePattern(drawn_.brush)) return;
  SendSetting(drawn_.transparency, wantedTransparency_,
              [&] { writer_->WriteTransparency(wantedTransparency_); });
}

int16_t GPostScript::OnValue(GValueAttribute* attribute) {
  if (attribute->GetId() == AttributeId::kPostScriptEndOfJob)
    coordinateChange_ = attribute->GetValue() != 0;
  return Status();
}

int16_t GPostScript::OnString(GStringAttribute*) { return Status(); }
int16_t GPostScript::OnEnum(GEnumAttribute*) { return Status(); }
int16_t GPostScript::OnRange(GRangeAttribute*) { return Status(); }

GPdlDeviceBase::AttributePrologue GPostScript::PrologueFor(AttributeKind kind) const {
  switch (kind) {
    case AttributeKind::kBrush:
    case AttributeKind::kCap:
    case AttributeKind::kClipToRectangle:
    case AttributeKind::kClipToSingleRectangle:
    case AttributeKind::kDashedPen:
    case AttributeKind::kFillMode:
    case AttributeKind::kJoint:
    case AttributeKind::kMiterJoint:
    case AttributeKind::kPen:
      return {NullAttribute::kAsserted, false, ChangedFlags::kCleared, true};
    // What these send depends on what is in force: they enter the mode
    // themselves when they write.
    case AttributeKind::kClipToPath:
    case AttributeKind::kRasterOperation:
    case AttributeKind::kTransform:
      return {NullAttribute::kAsserted, false, ChangedFlags::kCleared, false};
    // The paint or clip is remembered without an attribute.
    case AttributeKind::kClipToPage:
    case AttributeKind::kNoBrush:
    case AttributeKind::kNoPen:
      return {NullAttribute::kHandedOn, false, ChangedFlags::kCleared, true};
    case AttributeKind::kColorMap:
    case AttributeKind::kHalftone:
    case AttributeKind::kRange:
    case AttributeKind::kString:
    case AttributeKind::kValue:
      return {NullAttribute::kSkipped, false, ChangedFlags::kCleared, false};
    case AttributeKind::kEnum:
      return {NullAttribute::kSkipped, false, ChangedFlags::kAllCleared, false};
  }
  return {};
}

void GPostScript::EnterDrawingMode() { SetOutputMode(kOutputDriver); }

int16_t GPostScript::AttributeStatus() { return Status(); }

int16_t GPostScript::OnTransform(GTransformAttribute* attribute) {
  if (IsInPage() == 0) return Status();
  SetOutputMode(kOutputDriver);
  writer_->WritePageTransform(xResolution_, yResolution_);
  GPoint16 offset;
  attribute->GetOffset(&offset);
  GScalePair scale;
  attribute->GetScale(&scale);
  writer_->WriteTranslate(offset.GetX(), offset.GetY());
  writer_->WriteRotate(-attribute->GetRotation());
  // A zero factor would make the page's matrix singular: it counts as 1.
  writer_->WriteScale(scale.GetX() != 0.0f ? scale.GetX() : 1.0,
                      scale.GetY() != 0.0f ? scale.GetY() : 1.0);
  return Status();
}
