#include "win32/WinOutOfMemory.h"

#include <atomic>

namespace {

constinit std::atomic<bool> outOfMemory{false};

}  // namespace

void WinMarkOutOfMemory() noexcept { outOfMemory.store(true, std::memory_order_relaxed); }

bool WinRanOutOfMemory() noexcept { return outOfMemory.load(std::memory_order_relaxed); }

void WinClearOutOfMemory() noexcept { outOfMemory.store(false, std::memory_order_relaxed); }

void WinMarkingNewHandler() {
  WinMarkOutOfMemory();
  throw std::bad_alloc();
}
