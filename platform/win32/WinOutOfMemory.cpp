/*
 * Counts refused allocations in one process-wide atomic, and touches each settings service once so
 * its per-thread state exists early.
 */
#include "win32/WinOutOfMemory.h"

#include <atomic>

#include "win32/WinCopyFile.h"
#include "win32/WinPrinterSettingsLock.h"
#include "win32/WinRegistry.h"
#include "win32/WinWindowDirectory.h"

namespace {

// Constant initialization lets a refusal during static construction count too.
constinit std::atomic<uint64_t> refusals{0};

}  // namespace

void WinMarkOutOfMemory() noexcept { refusals.fetch_add(1, std::memory_order_relaxed); }

uint64_t WinOutOfMemoryCount() noexcept { return refusals.load(std::memory_order_relaxed); }

void WinMarkingNewHandler() {
  WinMarkOutOfMemory();
  // Returning instead would make operator new retry and call this handler again.
  throw std::bad_alloc();
}

void WinPrepareThreadState() {
  // Each reads the state it keeps for the thread, empty at the start.
  static_cast<void>(WinHiveReadFailure(HKEY_LOCAL_MACHINE));
  static_cast<void>(WinHiveLockFailure(HKEY_LOCAL_MACHINE));
  static_cast<void>(WinCopyFileFailure());
  static_cast<void>(WinWindowDirectoryFailure());
  // Takes no lock: it only constructs the thread's map of held ones.
  WinPrinterSettingsLock::PrepareThread();
}
