#include "win32/WinOutOfMemory.h"

#include <atomic>

namespace {

constinit std::atomic<uint64_t> refusals{0};

}  // namespace

void WinMarkOutOfMemory() noexcept { refusals.fetch_add(1, std::memory_order_relaxed); }

uint64_t WinOutOfMemoryCount() noexcept { return refusals.load(std::memory_order_relaxed); }

void WinMarkingNewHandler() {
  WinMarkOutOfMemory();
  throw std::bad_alloc();
}
