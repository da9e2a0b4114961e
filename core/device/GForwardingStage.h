// GForwardingStage: the first of the recorder's data stages, embedded in
// the recorder. It owns the stage behind it (a pass-through buffer, attached
// when the first pass-through data of a job arrives) and passes writes on to
// it; before the recorder plays any command it asks this stage to flush, so
// buffered data turns into a command that is played first.
//
// The hold: the command the buffered data became is played through the same
// recorder path, which asks this stage again. The recorder marks that
// command with Hold, and PrepareCommand lets it through without a second
// flush (which would recurse).
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"

class GCommandBase;
class GCommandRecorder;
class GDataStageBase;

class GForwardingStage {
 public:
  // What Offer answers.
  static constexpr int kOfferAccepted = 1;
  static constexpr int kOfferNeedsStage = 2;

  // No next stage, nothing held.
  GForwardingStage() = default;
  GForwardingStage(const GForwardingStage&) = delete;
  GForwardingStage& operator=(const GForwardingStage&) = delete;
  // Deletes the next stage (what it still keeps is lost: flush first).
  virtual ~GForwardingStage();

  // The next stage's Control and Write; 501 (not supported) without a next
  // stage.
  virtual int16_t Control(uint32_t value);
  virtual int16_t Write(const uint8_t* data, uint16_t length, uint16_t keyA, uint32_t keyB);
  // Takes `next` (owned; null detaches) as the next stage and attaches it to
  // this stage and `sink`, returning its Attach status. A different stage
  // attached before is flushed and deleted first.
  virtual int16_t Attach(GDataStageBase* next, GCommandRecorder* sink);
  // Called by the recorder before it plays `command`. Nothing held: Flush.
  // `command` is the held one: the hold ends, 0. Another command while one
  // is held: 0.
  virtual int16_t PrepareCommand(GCommandBase* command);
  // The next stage's Flush; 0 without one.
  virtual int16_t Flush();
  // Remembers `command` (not owned) as the one in transit.
  virtual void Hold(GCommandBase* command);
  // Called before data for commands of class `classId` is written: 1 when
  // the next stage takes it; otherwise 2, after the next stage (if any) was
  // flushed and deleted, and the caller attaches a fitting stage.
  virtual int Offer(RWClassID classId);

  GDataStageBase* GetNextStage() const { return next_; }
  GCommandBase* GetHeldCommand() const { return held_; }

 private:
  // Flushes and deletes the next stage; the flush status is returned.
  int16_t DropNextStage();

  GCommandBase* held_ = nullptr;
  GDataStageBase* next_ = nullptr;
};
