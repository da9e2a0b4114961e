// The PCL XL back end's drawing attributes: pens, brushes, line caps and
// joins, fill mode, raster operations, rendering selectors and the page
// transform.
#include <algorithm>

#include "device/GConfiguration.h"
#include "device/GEnumAttribute.h"
#include "device/GRangeAttribute.h"
#include "device/GScalePair.h"
#include "device/GStringAttribute.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorMap.h"
#include "graphics/GFillMode.h"
#include "graphics/GHalftone.h"
#include "graphics/GJoint.h"
#include "graphics/GPaintBase.h"
#include "graphics/GPen.h"
#include "graphics/GRasterOperation.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pclxl/XLStream.h"

namespace {

// Translates drawing attributes into PCL XL operators on stream_. Much of what the printer has
// been told is recorded in drawingState_, so pen widths, dashes, color maps and halftones equal to
// the recorded ones write nothing. Pens and brushes hand the device to their paint, which decides
// the source to send. PrologueFor gives the conditions attached to each kind of attribute, and
// handlers that write without testing stream_ depend on them. OnTransform drops both the
// remembered clip and the recorded drawing state, since it changes the page coordinates underneath
// them.
uint16_t PenWidth(int16_t width) { return static_cast<uint16_t>(std::max<int16_t>(width, 0)); }

}  // namespace

int16_t GOcelin::OnBrush(GBrush* attribute) {
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsBrush(this);
  return Status();
}

int16_t GOcelin::OnCap(GCap* attribute) {
  // Indexed by the attribute's style: 0 is round, 1 square and 2 butt. The range test below must
  // keep step with the table's length; a style outside it leaves the cap as it was.
  static const uint8_t kCaps[] = {XLEnum::LineCap::kRoundCap, XLEnum::LineCap::kSquareCap,
                                  XLEnum::LineCap::kButtCap};
  const int32_t style = attribute->GetStyle();
  if (style >= 0 && style <= 2) {
    SetDrawingValue(&drawingState_.lineCap, XLAttr::kLineCapStyle, kCaps[style], XLOp::kSetLineCap);
  }
  return Status();
}

int16_t GOcelin::OnClipToPage(GClipToPage* attribute) {
  // The remembered clip is shared with the path and rectangle clips, so a page clip must be
  // remembered as well, or a later rectangle would be compared with a clip already replaced.
  if (IsClipInForce(*attribute)) return Status();
  XLStream::PutOperator(stream_, XLOp::kSetClipToPage);
  RememberClip(*attribute);
  return Status();
}

int16_t GOcelin::OnColorMap(GColorMap* attribute) {
  GObjectBase* configuration = GetConfiguration();
  // Spares the call to MapSelector when neither the selector nor the configuration object has
  // changed. The configuration is compared by address, not by content, and a negative colorMap
  // makes the test fail.
  if (drawingState_.colorMap >= 0 && drawingState_.colorMapSelector == attribute->GetSelector() &&
      drawingState_.colorMapSettings == configuration) {
    return Status();
  }
  const GCountedPtr settings(configuration);
  const auto selector = static_cast<uint8_t>(attribute->MapSelector(settings));
  // Stored before the comparison of mapped values, so that a new selector mapping to the value
  // already in force still takes the short way out next time.
  drawingState_.colorMapSelector = attribute->GetSelector();
  drawingState_.colorMapSettings = configuration;
  // Every drawing carries its own copy of the setting; the printer hears it
  // only when it differs from the one in force.
  if (drawingState_.colorMap == selector) return Status();
  drawingState_.colorMap = selector;
  XLStream::VendorUnique(stream_, 0x1001, selector);
  return Status();
}

int16_t GOcelin::OnHalftone(GHalftone* attribute) {
  GObjectBase* configuration = GetConfiguration();
  // Works in the same two steps as OnColorMap, on its own three fields: first the unmapped
  // selector and configuration, then the mapped byte.
  if (drawingState_.halftone >= 0 && drawingState_.halftoneSelector == attribute->GetSelector() &&
      drawingState_.halftoneSettings == configuration) {
    return Status();
  }
  const GCountedPtr settings(configuration);
  const auto selector = static_cast<uint8_t>(attribute->MapSelector(settings));
  drawingState_.halftoneSelector = attribute->GetSelector();
  drawingState_.halftoneSettings = configuration;
  // Every drawing carries its own copy of the setting; the printer hears it
  // only when it differs from the one in force.
  if (drawingState_.halftone == selector) return Status();
  drawingState_.halftone = selector;
  XLStream::VendorUnique(stream_, 0x1002, selector);
  return Status();
}

int16_t GOcelin::OnDashedPen(GDashedPen* attribute) {
  // SetLineDashOnce narrows the count to 16 bits; without this limit 65536 dashes would be
  // announced as 0.
  const uint32_t count = std::min<uint32_t>(attribute->GetDashCount(), 0xFFFF);
  std::vector<uint16_t>& dashes = dashScratch_;
  dashes.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Negative lengths become 0; the cast alone would turn -5 into 65531.
    dashes[i] = static_cast<uint16_t>(std::max<int16_t>(attribute->GetDashArray()[i], 0));
  }
  SetLineDashOnce(&dashes, static_cast<uint16_t>(std::max<int16_t>(attribute->GetDashOffset(), 0)));
  SetPenWidthOnce(PenWidth(attribute->GetWidth()));
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsPen(this);
  return Status();
}

int16_t GOcelin::OnPen(GPen* attribute) {
  // A null dash list means a solid line, which a plain pen has to ask for in case a dashed pen
  // came before it.
  SetLineDashOnce(nullptr, 0);
  SetPenWidthOnce(PenWidth(attribute->GetWidth()));
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsPen(this);
  return Status();
}

int16_t GOcelin::OnFillMode(GFillMode* attribute) {
  const int32_t mode = attribute->GetMode();
  if (mode == 0 || mode == 1) {
    SetDrawingValue(&drawingState_.fillMode, XLAttr::kFillMode,
                    mode == 0 ? XLEnum::FillMode::kEvenOdd : XLEnum::FillMode::kNonZeroWinding,
                    XLOp::kSetFillMode);
  }
  return Status();
}

int16_t GOcelin::OnJoint(GJoint* attribute) {
  const int32_t style = attribute->GetStyle();
  // Unlike the cap styles, these numbers go to the printer untranslated.
  if (style >= 0 && style <= 3) {
    SetDrawingValue(&drawingState_.lineJoin, XLAttr::kLineJoinStyle, static_cast<uint8_t>(style),
                    XLOp::kSetLineJoin);
  }
  return Status();
}

int16_t GOcelin::OnMiterJoint(GMiterJoint* attribute) {
  const float limit = attribute->GetMiterLimit();
  // The limit is bounded before the cast because converting an out-of-range float to an integer is
  // undefined. The fraction is dropped: 10.7 gives 10, 70000 gives 65535, and zero, negative or
  // NaN limits give 0.
  const uint16_t length =
      limit > 0.0f ? static_cast<uint16_t>(std::min(limit, 65535.0f)) : static_cast<uint16_t>(0);
  XLStream::SetMiterLimit(stream_, length);
  SetDrawingValue(&drawingState_.lineJoin, XLAttr::kLineJoinStyle, XLEnum::LineJoin::kMiterJoin,
                  XLOp::kSetLineJoin);
  return Status();
}

int16_t GOcelin::OnNoBrush(GNoBrush*) {
  // The kind is recorded before the stream test, so it holds even when nothing can be written yet.
  // The attribute is not read and may be null.
  brushKind_ = kPaintNone;
  if (stream_ != nullptr) SetSourceOnce(XLOp::kSetBrushSource, kNullSource);
  return Status();
}

int16_t GOcelin::OnNoPen(GNoPen*) {
  penKind_ = kPaintNone;
  if (stream_ != nullptr) SetSourceOnce(XLOp::kSetPenSource, kNullSource);
  return Status();
}

int16_t GOcelin::OnRasterOperation(GRasterOperation* attribute) {
  const uint16_t code = attribute->GetRop();
  // Mode 1 also sets transparency from the code's range, while mode 0 leaves transparent_ alone
  // and any other mode is ignored. In mode 1, 0xA0F0 turns transparency on and sends ROP 0xF0;
  // 0x00CC turns it off and sends 0xCC.
  if (attribute->GetMode() == 1) {
    transparent_ = code >= 0xA000 && code <= 0xAFFF ? 1 : 0;
    WriteTransferModes(static_cast<uint8_t>(transparent_));
  } else if (attribute->GetMode() != 0) {
    return Status();
  }
  SetDrawingValue(&drawingState_.rop, XLAttr::kROP3, static_cast<uint8_t>(code & 0xFF),
                  XLOp::kSetROP);
  return Status();
}

int16_t GOcelin::OnValue(GValueAttribute*) { return Status(); }
int16_t GOcelin::OnString(GStringAttribute*) { return Status(); }
int16_t GOcelin::OnEnum(GEnumAttribute*) { return Status(); }
int16_t GOcelin::OnRange(GRangeAttribute*) { return Status(); }

// The second value is true just for the kinds whose handlers use stream_ without a test of their
// own. A handler moved out of that last group needs its own null check.
GPdlDeviceBase::AttributePrologue GOcelin::PrologueFor(AttributeKind kind) const {
  switch (kind) {
    // The paint sends what it needs itself and keeps the brush for a stream
    // opened later.
    case AttributeKind::kBrush:
      return {NullAttribute::kAsserted, false, ChangedFlags::kCleared, false};
    // No paint is remembered even without a stream.
    case AttributeKind::kNoBrush:
    case AttributeKind::kNoPen:
      return {NullAttribute::kHandedOn, false, ChangedFlags::kCleared, false};
    // Settings the language has no operator for: not even the changed flag
    // is touched.
    case AttributeKind::kValue:
    case AttributeKind::kString:
    case AttributeKind::kRange:
      return {NullAttribute::kSkipped, false, ChangedFlags::kKept, false};
    case AttributeKind::kEnum:
      return {NullAttribute::kSkipped, false, ChangedFlags::kAllCleared, false};
    case AttributeKind::kCap:
    case AttributeKind::kClipToPage:
    case AttributeKind::kClipToPath:
    case AttributeKind::kClipToRectangle:
    case AttributeKind::kClipToSingleRectangle:
    case AttributeKind::kColorMap:
    case AttributeKind::kDashedPen:
    case AttributeKind::kFillMode:
    case AttributeKind::kHalftone:
    case AttributeKind::kJoint:
    case AttributeKind::kMiterJoint:
    case AttributeKind::kPen:
    case AttributeKind::kRasterOperation:
    case AttributeKind::kTransform:
      // With no default case, a compiler that warns about unhandled enumerators can point out a
      // kind added to the enum but not here.
      break;
  }
  return {NullAttribute::kAsserted, true, ChangedFlags::kCleared, false};
}

bool GOcelin::CanWriteNow() const { return stream_ != nullptr; }

int16_t GOcelin::AttributeStatus() { return Status(); }

int16_t GOcelin::OnTransform(GTransformAttribute* attribute) {
  // Outside a page nothing is written, and the remembered clip and drawing state stay valid.
  if (IsInPage() == 0) return Status();
  GPoint16 offset;
  attribute->GetOffset(&offset);
  GScalePair scale;
  attribute->GetScale(&scale);
  // A clip set before lies elsewhere in the new page coordinates.
  ForgetClip();
  ForgetDrawingState();
  // Origin, rotation and scale each modify the current matrix, so the default must come first or
  // they would pile up on the previous transform. Their order matters too, as each works in the
  // coordinates left by the one before.
  XLStream::PutOperator(stream_, XLOp::kSetPageDefaultCTM);
  XLStream::SetPageOrigin(stream_, XLCoord::kSInt16, offset.GetX(), offset.GetY());
  XLStream::SetPageRotation(stream_, attribute->GetRotation());
  XLStream::SetPageScale(stream_, scale.GetX(), scale.GetY());
  return Status();
}

void GOcelin::SetPenWidthOnce(uint16_t width) {
  if (drawingState_.penWidth == width) return;
  XLStream::SetPenWidth(stream_, width);
  drawingState_.penWidth = width;
}

void GOcelin::SetLineDashOnce(const std::vector<uint16_t>* dashes, uint16_t offset) {
  DrawingState& state = drawingState_;
  const bool solid = dashes == nullptr;
  // Until dashKnown is set, nothing counts as a match, so the first style is written even if it is
  // solid. A dashed line must match in both pattern and offset: 30, 10 at offset 0 and then at
  // offset 5 is written twice.
  if (state.dashKnown && state.solidLine == solid &&
      (solid || (state.dashes == *dashes && state.dashOffset == offset)))
    return;
  if (solid) {
    XLStream::SetSolidLine(stream_);
    state.dashes.clear();
  } else {
    // A zero offset is the printer's default and goes unsaid.
    const auto count = static_cast<uint16_t>(dashes->size());
    if (offset == 0) {
      XLStream::SetLineDashFromStart(stream_, dashes->data(), count);
    } else {
      XLStream::SetLineDash(stream_, dashes->data(), count, offset);
    }
    // A copy is needed because OnDashedPen passes dashScratch_ and overwrites it for the next pen;
    // a kept pointer would compare the new pattern with itself.
    state.dashes = *dashes;
  }
  state.dashKnown = true;
  state.solidLine = solid;
  state.dashOffset = offset;
}
