#include "pdl/postscript/GPostScript.h"

GPostScript::~GPostScript() = default;
RWCollectable* GPostScript::newSpecies() const { return new GPostScript; }
RWCollectable* GPostScript::copy() const { return new GPostScript(*this); }
int GPostScript::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPdlDeviceBase::IsKindOf(classId);
}
void GPostScript::RemoveDownloadedFont(const RWCString&) {}
int16_t GPostScript::SetPenRasterPaint(GRasterPaint*) { return 0; }
int16_t GPostScript::SetPenColor(GColorPaint*) { return 0; }
int16_t GPostScript::SetBrushRasterPaint(GRasterPaint*) { return 0; }
int16_t GPostScript::SetBrushColor(GColorPaint*) { return 0; }
