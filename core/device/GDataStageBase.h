// GDataStageBase: a stage that collects raw printer data (pass-through
// escapes) in front of the printer and turns it into commands.
//
// Contract of the data stages:
// - A stage is attached (Attach) to the stage in front of it, its owner
//   (the recorder's GForwardingStage, which owns it and deletes it), and to a
//   sink, the recorder, which turns data into commands (SendPassThrough).
//   Neither is owned by the stage.
// - Write hands the stage a piece of data with two keys (A: the
//   pass-through kind, B: passed to the sink with it); the stage may keep it
//   and send it later. Flush sends whatever is kept. The recorder flushes
//   before every other command it plays, so buffered data always comes out
//   ahead of the commands that followed it.
// - Every operation answers a 16-bit status, 0 for success; a nonzero status
//   from the sink is returned as it is.
// - Data is not kept past a flush: a failed flush has consumed it.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"

class GCommandRecorder;
class GForwardingStage;

class GDataStageBase {
 public:
  // What the base answers for Control and Write.

  GDataStageBase() = default;
  // Copies the owner and the sink.
  GDataStageBase(const GDataStageBase& other) = default;
  GDataStageBase& operator=(const GDataStageBase& other) = default;
  virtual ~GDataStageBase();

  // Stores both (not owned). Returns 0.
  virtual int16_t Attach(GForwardingStage* owner, GCommandRecorder* sink);
  // Sends what is kept to the sink.
  virtual int16_t Flush() = 0;
  // The base supports no control values: 501.
  virtual int16_t Control(uint32_t value);
  // The base takes no data: 501. `data` holds `length` bytes (the caller's,
  // for the call only).
  virtual int16_t Write(const uint8_t* data, uint16_t length, uint16_t keyA, uint32_t keyB);
  // Nonzero when the stage takes data meant for commands of class `classId`.
  virtual int Accepts(RWClassID classId) const = 0;
  // Nonzero when data is kept.
  virtual int HasPendingData() const = 0;

  GForwardingStage* GetOwner() const { return owner_; }
  GCommandRecorder* GetSink() const { return sink_; }

 private:
  GForwardingStage* owner_ = nullptr;
  GCommandRecorder* sink_ = nullptr;
};
