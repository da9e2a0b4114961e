// The frame every DDI entry point runs its body in (DrvEnableDriver and
// DrvDisableDriver included), the driver libraries' one entry frame
// (foundation/GEntryFrame.h): nothing thrown inside the driver reaches the
// engine.
//
// The body keeps the entry point's result: the frame hands it a result that
// starts as the entry point's failure value, and when the body throws, the
// frame answers that result as the body last set it. So a drawing entry
// point that sets it to TRUE once it has found its device loses only the
// drawing, and a control entry point answers FALSE, 0 or NULL.
//
// What was caught becomes the engine's last error, so the engine (and the
// host behind it) learns why the call failed: std::bad_alloc gives the
// driver's out-of-memory code through the device's map of internal codes to
// engine errors (ERROR_OUTOFMEMORY), anything else ERROR_GEN_FAILURE.
#pragma once

#include <utility>

#include "foundation/GEntryFrame.h"

// Sets the engine's last error for the exception being handled. Call it only
// inside a catch handler.
void SetEngineErrorForCaughtException() noexcept;

// Runs `body` in the frame and answers what it returns. `body` takes either
// nothing or the result (a `Result&`, starting as `failure`) to record what
// the entry point answers if a later step throws.
template <typename Result, typename Body>
Result RunEntryPoint(Result failure, Body&& body) noexcept {
  return RunEntryFrame<&SetEngineErrorForCaughtException>(failure, std::forward<Body>(body));
}

// The frame of an entry point without a result.
template <typename Body>
void RunEntryPoint(Body&& body) noexcept {
  RunEntryFrame<&SetEngineErrorForCaughtException>(std::forward<Body>(body));
}

// Puts a field of the engine's objects back as it was when the scope ends,
// also when drawing throws: the driver changes a brush's colour or a
// string's rectangle for one call and hands the objects back as they came.
template <typename T>
class GRestoreOnExit {
 public:
  explicit GRestoreOnExit(T& place) : place_(place), saved_(place) {}
  GRestoreOnExit(const GRestoreOnExit&) = delete;
  GRestoreOnExit& operator=(const GRestoreOnExit&) = delete;
  ~GRestoreOnExit() { place_ = saved_; }

  const T& Saved() const { return saved_; }

 private:
  T& place_;
  T saved_;
};
