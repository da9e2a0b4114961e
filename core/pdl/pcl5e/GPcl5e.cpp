#include "pdl/pcl5e/GPcl5e.h"

#include "foundation/GStatusCodes.h"

GPcl5e::~GPcl5e() = default;
RWCollectable* GPcl5e::newSpecies() const { return new GPcl5e; }
RWCollectable* GPcl5e::copy() const { return new GPcl5e(*this); }
int GPcl5e::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPdlDeviceBase::IsKindOf(classId);
}
void GPcl5e::RemoveDownloadedFont(const RWCString&) {}
void GPcl5e::DeleteFont(int32_t) {}
int16_t GPcl5e::SetPenRasterPaint(GRasterPaint*) { return Status::kSuccess; }
int16_t GPcl5e::SetPenColor(GColorPaint*) { return Status::kSuccess; }
int16_t GPcl5e::SetBrushRasterPaint(GRasterPaint*) { return Status::kSuccess; }
int16_t GPcl5e::SetBrushColor(GColorPaint*) { return Status::kSuccess; }
