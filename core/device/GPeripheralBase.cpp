#include "GPeripheralBase.h"

GPeripheralBase::GPeripheralBase() = default;

GPeripheralBase::GPeripheralBase(const int32_t& attributeId) : GAttributeBase(attributeId) {}

GPeripheralBase::GPeripheralBase(const GPeripheralBase& other) : GAttributeBase(other) {}

GPeripheralBase& GPeripheralBase::operator=(const GPeripheralBase& other) {
  if (this == &other) return *this;
  GAttributeBase::operator=(other);
  mode_ = kModeIdle;
  return *this;
}

GPeripheralBase::~GPeripheralBase() = default;

int GPeripheralBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

void GPeripheralBase::EnterDocument() { mode_ = kModeInDocument; }
void GPeripheralBase::EnterPage() { mode_ = kModeInPage; }
void GPeripheralBase::EnterIdle() { mode_ = kModeIdle; }
int GPeripheralBase::IsInDocument() const { return mode_ == kModeInDocument; }
int GPeripheralBase::IsInPage() const { return mode_ == kModeInPage; }

int16_t GPeripheralBase::PlayArc(GArcGraphic*) { return 0; }
int16_t GPeripheralBase::PlayChord(GChordGraphic*) { return 0; }
int16_t GPeripheralBase::PlayEllipse(GEllipseGraphic*) { return 0; }
int16_t GPeripheralBase::PlayEndScanLine(GEndScanLine*) { return 0; }
int16_t GPeripheralBase::PlayPath(GPathGraphic*) { return 0; }
int16_t GPeripheralBase::PlayPie(GPieGraphic*) { return 0; }
int16_t GPeripheralBase::PlayPolyBezier(GPolyBezierGraphic*) { return 0; }
int16_t GPeripheralBase::PlayPolyBezierTo(GPolyBezierToGraphic*) { return 0; }
int16_t GPeripheralBase::PlayPolyLine(GPolyLineGraphic*) { return 0; }
int16_t GPeripheralBase::PlayPolyLineTo(GPolyLineToGraphic*) { return 0; }
int16_t GPeripheralBase::PlayPolygon(GPolygonGraphic*) { return 0; }
int16_t GPeripheralBase::PlayRectangle(GRectangleGraphic*) { return 0; }
int16_t GPeripheralBase::PlayRaster(GRasterGraphic*) { return 0; }
int16_t GPeripheralBase::PlayRoundedRectangle(GRoundedRectangleGraphic*) { return 0; }
int16_t GPeripheralBase::PlayScanLine(GScanLineGraphic*) { return 0; }
int16_t GPeripheralBase::PlayStartScanLine(GStartScanLine*) { return 0; }
int16_t GPeripheralBase::PlayTextString(GTextStringGraphic*) { return 0; }
int16_t GPeripheralBase::PlayDownloadFace(GDownloadFace*) { return 0; }

int16_t GPeripheralBase::PlayDocumentStart(GDocumentStart*) {
  EnterDocument();
  return 0;
}

int16_t GPeripheralBase::PlayDocumentEnd(GDocumentEnd*) {
  EnterIdle();
  return 0;
}

int16_t GPeripheralBase::PlayPageStart(GPageStart*) {
  EnterPage();
  return 0;
}

int16_t GPeripheralBase::PlayPageEnd(GPageEnd*) {
  EnterDocument();
  return 0;
}

int16_t GPeripheralBase::PlayJobAbort(GJobAbort*) {
  EnterIdle();
  return 0;
}

int16_t GPeripheralBase::PlayError(GErrorCommand*) { return 0; }
int16_t GPeripheralBase::PlayPassThrough(GPassThroughCommand*) { return 0; }
int16_t GPeripheralBase::PlayDownloadHeader(GDownloadHeaderCommand*) { return 0; }
int16_t GPeripheralBase::PlayText(GTextGraphic*) { return 0; }
int16_t GPeripheralBase::PlayReserved(GCommandBase*) { return 0; }

int16_t GPeripheralBase::ApplyBrush(GBrush*) { return 0; }
int16_t GPeripheralBase::ApplyCap(GCap*) { return 0; }
int16_t GPeripheralBase::ApplyClipToPage(GClipToPage*) { return 0; }
int16_t GPeripheralBase::ApplyClipToPath(GClipToPath*) { return 0; }
int16_t GPeripheralBase::ApplyClipToRectangle(GClipToRectangle*) { return 0; }
int16_t GPeripheralBase::ApplyClipToSingleRectangle(GClipToSingleRectangle*) { return 0; }
int16_t GPeripheralBase::ApplyColorMap(GColorMap*) { return 0; }
int16_t GPeripheralBase::ApplyDashedPen(GDashedPen*) { return 0; }
int16_t GPeripheralBase::ApplyFillMode(GFillMode*) { return 0; }
int16_t GPeripheralBase::ApplyHalftone(GHalftone*) { return 0; }
int16_t GPeripheralBase::ApplyJoint(GJoint*) { return 0; }
int16_t GPeripheralBase::ApplyMiterJoint(GMiterJoint*) { return 0; }
int16_t GPeripheralBase::ApplyNoBrush(GNoBrush*) { return 0; }
int16_t GPeripheralBase::ApplyNoPen(GNoPen*) { return 0; }
int16_t GPeripheralBase::ApplyPen(GPen*) { return 0; }
int16_t GPeripheralBase::ApplyRasterOperation(GRasterOperation*) { return 0; }
int16_t GPeripheralBase::ApplyValue(GValueAttribute*) { return 0; }
int16_t GPeripheralBase::ApplyString(GStringAttribute*) { return 0; }
int16_t GPeripheralBase::ApplyEnum(GEnumAttribute*) { return 0; }
int16_t GPeripheralBase::ApplyRange(GRangeAttribute*) { return 0; }
int16_t GPeripheralBase::ApplyOcelinBackEnd(GOcelin*) { return 0; }
int16_t GPeripheralBase::ApplyPcl5eBackEnd(GPcl5e*) { return 0; }
int16_t GPeripheralBase::ApplyPostScriptBackEnd(GPostScript*) { return 0; }
int16_t GPeripheralBase::ApplyJobControlLayer(GPJL*) { return 0; }
int16_t GPeripheralBase::ApplyMedia(GMedia*) { return 0; }
int16_t GPeripheralBase::ApplyTray(GTray*) { return 0; }
int16_t GPeripheralBase::ApplyTransform(GTransformAttribute*) { return 0; }
