#include "device/GDataStageBase.h"

GDataStageBase::~GDataStageBase() = default;

int16_t GDataStageBase::Attach(GForwardingStage* owner, GCommandRecorder* sink) {
  owner_ = owner;
  sink_ = sink;
  return 0;
}

int16_t GDataStageBase::Control(uint32_t) { return kStatusNotSupported; }

int16_t GDataStageBase::Write(const uint8_t*, uint16_t, uint16_t, uint32_t) {
  return kStatusNotSupported;
}
