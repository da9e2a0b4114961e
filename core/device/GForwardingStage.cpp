/*
 * Passes data to an owned next stage and flushes it before other commands are played, so buffered
 * data keeps its place in the order; the hold stops the flush from repeating for the command it
 * produced.
 */
#include "device/GForwardingStage.h"

#include "device/GDataStageBase.h"
#include "foundation/GStatusCodes.h"

GForwardingStage::~GForwardingStage() { delete next_; }

int16_t GForwardingStage::Control(uint32_t value) {
  if (next_ == nullptr) return Status::kNotSupported;
  return next_->Control(value);
}

int16_t GForwardingStage::Write(const uint8_t* data, uint16_t length, uint16_t keyA,
                                uint32_t keyB) {
  if (next_ == nullptr) return Status::kNotSupported;
  return next_->Write(data, length, keyA, keyB);
}

int16_t GForwardingStage::Attach(GDataStageBase* next, GCommandRecorder* sink) {
  // Attaching the stage already in place must not delete it; it is just attached again.
  if (next != next_) DropNextStage();
  next_ = next;
  if (next_ == nullptr) return Status::kSuccess;
  return next_->Attach(this, sink);
}

int16_t GForwardingStage::PrepareCommand(GCommandBase* command) {
  if (held_ == nullptr) return Flush();
  // Another command leaves the hold standing, so the held one still passes later without a flush.
  if (command == held_) held_ = nullptr;
  return Status::kSuccess;
}

int16_t GForwardingStage::Flush() { return next_ != nullptr ? next_->Flush() : 0; }

void GForwardingStage::Hold(GCommandBase* command) { held_ = command; }

int GForwardingStage::Offer(RWClassID classId) {
  if (next_ == nullptr) return kOfferNeedsStage;
  if (next_->Accepts(classId)) return kOfferAccepted;
  DropNextStage();
  return kOfferNeedsStage;
}

int16_t GForwardingStage::DropNextStage() {
  if (next_ == nullptr) return Status::kSuccess;
  // Flush comes before the delete, while next_ is still set, so buffered data can get out.
  const int16_t status = next_->Flush();
  delete next_;
  next_ = nullptr;
  return status;
}
