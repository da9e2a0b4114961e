#include "rw/RWTime.h"

#include <time.h>

// The precise real-time clock: time() reads the coarse one, which can still
// show the previous second for a few milliseconds after the precise clock
// (and std::chrono::system_clock) has passed into the next.
RWTime RWTime::currentTime() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return RWTime(0);
  return RWTime(static_cast<uint64_t>(now.tv_sec));
}
