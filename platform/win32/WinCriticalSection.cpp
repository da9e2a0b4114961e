/*
 * Implements a recursive lock on a heap-allocated state that holds a mutex, a condition variable,
 * the owner and the nesting depth. The mutex is held just while owner and depth are read or
 * changed, not for the whole time a thread is inside the section; other threads sleep on the
 * condition variable until the depth is back to 0. Initialization has to come first, since
 * entering asserts that the state exists.
 */
#include "win32/WinCriticalSection.h"

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <thread>

struct WinCriticalSectionState {
  std::mutex mutex;
  std::condition_variable freed;
  std::thread::id owner;  // meaningful while depth > 0
  uint32_t depth = 0;     // the owner's nested entries
};

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  assert(section != nullptr && "InitializeCriticalSection needs a section");
  section->state = new WinCriticalSectionState;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  assert(section != nullptr && section->state != nullptr && "section is not initialised");
  WinCriticalSectionState& state = *section->state;
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(state.mutex);
  // The owner passes without waiting: two nested entries bring depth to 2 and need two leaves. The
  // condition is tested again after a wake-up, as another thread may have entered first.
  state.freed.wait(lock, [&] { return state.depth == 0 || state.owner == self; });
  state.owner = self;
  ++state.depth;
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  assert(section != nullptr && section->state != nullptr && "section is not initialised");
  WinCriticalSectionState& state = *section->state;
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.depth != 0 && state.owner != self) return FALSE;
  state.owner = self;
  ++state.depth;
  return TRUE;
}

BOOL LeaveCriticalSection(CRITICAL_SECTION* section) {
  if (section == nullptr || section->state == nullptr) return FALSE;
  WinCriticalSectionState& state = *section->state;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.depth == 0 || state.owner != std::this_thread::get_id()) return FALSE;
    if (--state.depth != 0) return TRUE;
    state.owner = std::thread::id();
  }
  // Reached only when depth fell to 0; one waiter is enough, since just one thread can take the
  // section.
  state.freed.notify_one();
  return TRUE;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  if (section == nullptr) return;
  delete section->state;
  section->state = nullptr;
}
