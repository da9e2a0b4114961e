/*
 * Supplies the defaults of a data stage: it remembers owner and sink, and refuses control values
 * and data unless a derived stage overrides this.
 */
#include "device/GDataStageBase.h"

#include "foundation/GStatusCodes.h"

GDataStageBase::~GDataStageBase() = default;

int16_t GDataStageBase::Attach(GForwardingStage* owner, GCommandRecorder* sink) {
  owner_ = owner;
  sink_ = sink;
  return Status::kSuccess;
}

int16_t GDataStageBase::Control(uint32_t) { return Status::kNotSupported; }

int16_t GDataStageBase::Write(const uint8_t*, uint16_t, uint16_t, uint32_t) {
  return Status::kNotSupported;
}
