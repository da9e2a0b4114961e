#include "pdl/postscript/GPostScript.h"

#include "foundation/GStatusCodes.h"

GPostScript::~GPostScript() = default;
RWCollectable* GPostScript::newSpecies() const { return new GPostScript; }
RWCollectable* GPostScript::copy() const { return new GPostScript(*this); }
int GPostScript::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPdlDeviceBase::IsKindOf(classId);
}
void GPostScript::RemoveDownloadedFont(const RWCString&) {}
int16_t GPostScript::SetPenRasterPaint(GRasterPaint*) { return Status::kSuccess; }
int16_t GPostScript::SetPenColor(GColorPaint*) { return Status::kSuccess; }
int16_t GPostScript::SetBrushRasterPaint(GRasterPaint*) { return Status::kSuccess; }
int16_t GPostScript::SetBrushColor(GColorPaint*) { return Status::kSuccess; }
const char* GPostScript::GetProcsetName(int32_t) const { return nullptr; }
