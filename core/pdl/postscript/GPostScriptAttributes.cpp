// The PostScript back end's drawing attributes: pens, brushes, line caps and
// joins, fill mode, raster operations and the page transform.
#include <algorithm>
#include <cassert>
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

int16_t GPostScript::ApplyBrush(GBrush* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsBrush(this);
  return Status();
}

int16_t GPostScript::ApplyCap(GCap* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  // Cap kinds 0 round, 1 square, 2 flat; PostScript counts butt, round,
  // projecting square.
  static const int32_t kCaps[] = {1, 2, 0};
  const int32_t style = attribute->GetStyle();
  if (style >= 0 && style <= 2)
    SendSetting(drawn_.cap, kCaps[style], [&] { writer_->WriteCap(kCaps[style]); });
  return Status();
}

int16_t GPostScript::ApplyColorMap(GColorMap* attribute) {
  if (attribute != nullptr) attribute->ClearChanged();
  return Status();
}

int16_t GPostScript::ApplyHalftone(GHalftone* attribute) {
  if (attribute != nullptr) attribute->ClearChanged();
  return Status();
}

int16_t GPostScript::ApplyPen(GPen* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  SendSetting(drawn_.dashes, std::vector<int32_t>(), [&] { writer_->WriteSolidLine(); });
  const int32_t width = std::max<int16_t>(attribute->GetWidth(), 0);
  SendSetting(drawn_.lineWidth, width, [&] { writer_->WriteLineWidth(width); });
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsPen(this);
  return Status();
}

int16_t GPostScript::ApplyDashedPen(GDashedPen* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  std::vector<int32_t> dashes(attribute->GetDashCount());
  for (size_t i = 0; i < dashes.size(); ++i) {
    dashes[i] = std::max<int16_t>(attribute->GetDashArray()[i], 0);
  }
  SendSetting(drawn_.dashes, dashes, [&] { writer_->WriteDash(dashes.data(), dashes.size()); });
  const int32_t width = std::max<int16_t>(attribute->GetWidth(), 0);
  SendSetting(drawn_.lineWidth, width, [&] { writer_->WriteLineWidth(width); });
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsPen(this);
  return Status();
}

int16_t GPostScript::ApplyFillMode(GFillMode* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  const int32_t mode = attribute->GetMode();
  if (mode == 0 || mode == 1) {
    const int32_t rule = mode == 0 ? 1 : 0;
    SendSetting(drawn_.fillMode, rule, [&] { writer_->WriteFillMode(rule); });
  }
  return Status();
}

int16_t GPostScript::ApplyJoint(GJoint* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  const int32_t style = attribute->GetStyle();
  // Kinds 0 miter, 1 round, 2 bevel are PostScript's own numbers; kind 3,
  // an engine join with no PostScript counterpart, is drawn bevelled.
  if (style >= 0 && style <= 3) {
    const int32_t join = style == 3 ? 2 : style;
    SendSetting(drawn_.join, join, [&] { writer_->WriteJoin(join); });
  }
  return Status();
}

int16_t GPostScript::ApplyMiterJoint(GMiterJoint* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  const float limit = attribute->GetMiterLimit();
  const int32_t length = limit > 0.0f ? static_cast<int32_t>(std::min(limit, 65535.0f)) : 0;
  SendSetting(drawn_.miterLimit, length, [&] { writer_->WriteMiterLimit(length); });
  SendSetting(drawn_.join, 0, [&] { writer_->WriteJoin(0); });
  return Status();
}

int16_t GPostScript::ApplyNoBrush(GNoBrush* attribute) {
  if (attribute != nullptr) attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  SendSetting(drawn_.brush, kNoPaint, [&] { writer_->WriteNullBrush(); });
  return Status();
}

int16_t GPostScript::ApplyNoPen(GNoPen* attribute) {
  if (attribute != nullptr) attribute->ClearChanged();
  SetOutputMode(kOutputDriver);
  SendSetting(drawn_.pen, kNoPaint, [&] { writer_->WriteNullPen(); });
  return Status();
}

int16_t GPostScript::ApplyRasterOperation(GRasterOperation* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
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

int16_t GPostScript::ApplyValue(GValueAttribute* attribute) {
  if (attribute == nullptr) return Status();
  attribute->ClearChanged();
  if (attribute->GetId() == AttributeId::kPostScriptEndOfJob)
    coordinateChange_ = attribute->GetValue() != 0;
  return Status();
}

int16_t GPostScript::ApplyString(GStringAttribute* attribute) {
  if (attribute != nullptr) attribute->ClearChanged();
  return Status();
}

int16_t GPostScript::ApplyRange(GRangeAttribute* attribute) {
  if (attribute != nullptr) attribute->ClearChanged();
  return Status();
}

int16_t GPostScript::ApplyEnum(GEnumAttribute* attribute) {
  if (attribute != nullptr) attribute->ClearAllChanged();
  return Status();
}

int16_t GPostScript::ApplyTransform(GTransformAttribute* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  attribute->ClearChanged();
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
