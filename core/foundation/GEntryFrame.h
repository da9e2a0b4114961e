// The frame every entry point of the driver's libraries runs its body in:
// the graphics driver's DDI functions (gfx/winnt/DrvEntryFrame.h), the user
// interface's exports (ui/winnt40/UIEntryFrame.h) and the UI extension's
// exports and dialog procedures. Nothing thrown inside reaches the caller
// (the engine, the spooler, the property-sheet library, a dialog manager),
// which knows nothing of C++ exceptions.
//
// The body answers the entry point's result. When it throws, the frame
// answers the entry point's failure value, or, for a body that takes the
// result (a `Result&`, starting as `failure`), that result as the body last
// set it: so a drawing call that has found its device can say what it
// answers if a later step throws. What was caught becomes the caller's last
// error through `SetErrorForCaught`, which each library gives (the engine's
// last error for the driver, the thread's for the user interface) and which
// runs inside the catch handler, where it can look at what was thrown.
#pragma once

#include <type_traits>

template <auto SetErrorForCaught, typename Result, typename Body>
Result RunEntryFrame(Result failure, Body&& body) noexcept {
  static_assert(noexcept(SetErrorForCaught()), "reporting what was caught must not throw");
  Result result = failure;
  try {
    if constexpr (std::is_invocable_v<Body&, Result&>)
      return body(result);
    else
      return body();
  } catch (...) {
    SetErrorForCaught();
  }
  return result;
}

// The frame of an entry point without a result.
template <auto SetErrorForCaught, typename Body>
void RunEntryFrame(Body&& body) noexcept {
  static_assert(noexcept(SetErrorForCaught()), "reporting what was caught must not throw");
  try {
    body();
  } catch (...) {
    SetErrorForCaught();
  }
}
