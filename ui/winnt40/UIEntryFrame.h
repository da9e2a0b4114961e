// The frame every exported function of zrui runs its body in (DllMain
// included), and every export and dialog procedure of the UI extension: the
// driver libraries' one entry frame (foundation/GEntryFrame.h), so nothing
// thrown inside the driver's user interface reaches the spooler, GDI or the
// property-sheet library.
//
// The body answers the entry point's result; when it throws, the frame
// answers the entry point's failure value instead, and what was caught
// becomes the calling thread's last error, so the caller learns why the call
// failed: std::bad_alloc gives ERROR_OUTOFMEMORY, as the graphics driver
// reports the driver's out-of-memory code to the engine, anything else
// ERROR_GEN_FAILURE.
//
// What an entry point holds for one call (a driver object of the driver
// server) is given back by a GOnExit in the body, so it goes back also when
// the call throws.
#pragma once

#include <utility>

#include "foundation/GEntryFrame.h"
#include "win32/WinCaughtError.h"

// Runs `body` in the frame and answers what it returns, or `failure` when it
// throws.
template <typename Result, typename Body>
Result RunUIEntryPoint(Result failure, Body&& body) noexcept {
  return RunEntryFrame<&SetLastErrorForCaughtException>(failure, std::forward<Body>(body));
}

// Runs `action` when the scope ends, also when the scope is left by a throw.
template <typename Action>
class GOnExit {
 public:
  explicit GOnExit(Action action) : action_(std::move(action)) {}
  GOnExit(const GOnExit&) = delete;
  GOnExit& operator=(const GOnExit&) = delete;
  ~GOnExit() { action_(); }

 private:
  Action action_;
};
