#include "rw/RWTime.h"

#include <time.h>

RWTime RWTime::currentTime() {
  const time_t now = time(nullptr);
  return RWTime(now < 0 ? 0 : static_cast<uint64_t>(now));
}
