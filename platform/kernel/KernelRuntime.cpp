/*
 * Starts and ends the driver library's runtime: start runs a table of static initializers, and end
 * runs the registered destructors, traces the allocation report and takes the allocator down. The
 * destructor list is shared state, changed under a semaphore made on first use. Trace text goes
 * through one replaceable sink, and the remaining functions are thin wrappers over engine calls or
 * hooks that do nothing.
 */
#include "kernel/KernelRuntime.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ddi/DdiSemaphore.h"
#include "ddi/DdiText.h"
#include "kernel/KernelMemory.h"
#include "kernel/KernelRuntimePriv.h"

namespace {

// Entries added by one growth of the destructor list.
constexpr size_t kDestructorGrowth = 32;

std::atomic<HSEMAPHORE> destructorLock{nullptr};
KernelStaticDestructor* destructorsBegin = nullptr;
KernelStaticDestructor* destructorsUsed = nullptr;  // one past the last entry
KernelStaticDestructor* destructorsEnd = nullptr;   // capacity end

std::atomic<KernelTraceSink> traceSink{nullptr};

void FreeDestructorList() {
  EngFreeMem(destructorsBegin);
  destructorsBegin = destructorsUsed = destructorsEnd = nullptr;
}

}  // namespace

// Threads may race to fill the cell: each makes a semaphore, one exchange succeeds, and a loser
// deletes its own and returns the winner's, which the failed exchange loaded into `semaphore`.
// Null means the engine gave none, and the cell stays empty for a later try.
HSEMAPHORE KernelMakeSemaphore(std::atomic<HSEMAPHORE>& cell) {
  HSEMAPHORE semaphore = cell.load();
  if (semaphore != nullptr) return semaphore;
  HSEMAPHORE created = EngCreateSemaphore();
  if (created == nullptr) return nullptr;
  if (cell.compare_exchange_strong(semaphore, created)) return created;
  EngDeleteSemaphore(created);  // another thread made it first
  return semaphore;
}

void KernelDropSemaphore(std::atomic<HSEMAPHORE>& cell) {
  EngDeleteSemaphore(cell.exchange(nullptr));
}

int32_t KernelRuntimeStart() {
  HSEMAPHORE semaphore = KernelLazySemaphore(destructorLock);
  EngAcquireSemaphore(semaphore);
  FreeDestructorList();
  EngReleaseSemaphore(semaphore);
  // Must precede the initializers: it moves the blocks live now to the module's list, so blocks
  // the initializers make stay in the list the leak report walks.
  KernelMemoryStart();
  if (semaphore == nullptr) return -1;
  for (size_t i = 0; i < kKernelStaticInitializerCount; ++i) kKernelStaticInitializers[i]();
  return 0;
}

void RunStaticDestructors() {
  HSEMAPHORE semaphore = KernelLazySemaphore(destructorLock);
  EngAcquireSemaphore(semaphore);
  // A destructor may register another one; it then runs next.
  while (destructorsUsed != nullptr && destructorsUsed != destructorsBegin) {
    // Last registered runs first: A, B, C run as C, B, A. The slot is given up before the call.
    KernelStaticDestructor destructor = *--destructorsUsed;
    destructor();
  }
  FreeDestructorList();
  // The reports follow the destructors, so blocks those freed are not listed as leaks.
  MallocDebugReport();
  ReportMemoryLeaks();
  KernelMemoryEnd();
  // Emptied before the semaphore is deleted, so that a later start makes a new one.
  destructorLock.store(nullptr);
  EngReleaseSemaphore(semaphore);
  EngDeleteSemaphore(semaphore);
}

void KernelRuntimeEnd() { RunStaticDestructors(); }

int32_t RegisterStaticDestructor(KernelStaticDestructor destructor) {
  HSEMAPHORE semaphore = KernelLazySemaphore(destructorLock);
  EngAcquireSemaphore(semaphore);
  if (destructorsUsed == destructorsEnd) {
    // The first registration finds all three pointers null: used is 0 and capacity 32. The 33rd
    // grows the list to 64.
    size_t used = static_cast<size_t>(destructorsUsed - destructorsBegin);
    size_t capacity = used + kDestructorGrowth;
    auto* grown = static_cast<KernelStaticDestructor*>(EngAllocMem(
        0, static_cast<ULONG>(capacity * sizeof(KernelStaticDestructor)), kKernelPoolTag));
    // The old list is still in place here, so a failed growth loses only the new entry.
    if (grown == nullptr) {
      EngReleaseSemaphore(semaphore);
      return -1;
    }
    if (used != 0) std::memcpy(grown, destructorsBegin, used * sizeof(KernelStaticDestructor));
    EngFreeMem(destructorsBegin);
    destructorsBegin = grown;
    destructorsUsed = grown + used;
    destructorsEnd = grown + capacity;
  }
  *destructorsUsed++ = destructor;
  EngReleaseSemaphore(semaphore);
  return 0;
}

HSEMAPHORE KernelSemaphoreCreate(HSEMAPHORE* semaphore) {
  HSEMAPHORE created = EngCreateSemaphore();
  if (semaphore != nullptr) *semaphore = created;
  return created;
}

void KernelSemaphoreDelete(HSEMAPHORE semaphore) { EngDeleteSemaphore(semaphore); }
void KernelSemaphoreAcquire(HSEMAPHORE semaphore) { EngAcquireSemaphore(semaphore); }
void KernelSemaphoreRelease(HSEMAPHORE semaphore) { EngReleaseSemaphore(semaphore); }

void KernelDebugPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  EngDebugPrint("", format, arguments);
  va_end(arguments);
}

void KernelTrace(const char* format, ...) {
  KernelTraceSink sink = traceSink.load();
  if (sink == nullptr) return;
  // Longer messages are cut to 511 characters. The sink must copy text it wants to keep.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  sink(text);
}

KernelTraceSink SetKernelTraceSink(KernelTraceSink sink) { return traceSink.exchange(sink); }

void KernelAbortHook() {}
int32_t KernelPureCallHook() { return 0; }
void KernelAssertHook(const char* /*expression*/, const char* /*file*/, uint32_t /*line*/) {}
