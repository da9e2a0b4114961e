#include "pdl/GReserveNewHandler.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "device/GDriverServer.h"
#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"
#include "rw/RWCString.h"
#include "win32/WinOutOfMemory.h"

namespace {

constexpr char kSourceFile[] = "newhndlr";
constexpr int32_t kNoReserveLine = 444;
constexpr char kReleaseSourceFile[] = "gbnewhnd";
constexpr int32_t kNothingFreedLine = 148;

// Module state; plain data, constant-initialised, so it is ready before any
// static constructor allocates.
constinit GLockBase* gLock = nullptr;
constinit char* gReserve = nullptr;
constinit size_t gReserveSize = kDefaultReserveSize;
constinit std::new_handler gPrevious = nullptr;
constinit bool gInstalled = false;
constinit std::atomic<GReserveExhausted> gExhausted{GReserveExhausted::kEndProcess};

void StdReserveNewHandler() { RunReserveNewHandler(); }

class GHeldLock {
 public:
  explicit GHeldLock(GLockBase* lock) : lock_(lock) {
    if (lock_->Acquire() != 0)
      ReportFatalError(kFatalShutdown, kErrorLockAcquire, RWCString(), __LINE__,
                       RWCString(kSourceFile));
  }
  ~GHeldLock() {
    if (!released_) Release();
  }
  GHeldLock(const GHeldLock&) = delete;
  GHeldLock& operator=(const GHeldLock&) = delete;

  void Release() {
    released_ = true;
    if (lock_->Release() != 0)
      ReportFatalError(kFatalShutdown, kErrorLockRelease, RWCString(), __LINE__,
                       RWCString(kSourceFile));
  }

 private:
  GLockBase* lock_;
  bool released_ = false;
};

// Nothing is left to free: the fatal error 101 from `sourceFile` at `line`
// (the driver server shut down first, when there is one), or std::bad_alloc
// for a program that asked for it. Called with no lock held.
[[noreturn]] void GiveUp(int32_t line, const char* sourceFile, GDriverServer* server) {
  if (gExhausted.load() == GReserveExhausted::kThrowBadAlloc) throw std::bad_alloc();
  if (server != nullptr) server->Shutdown();
  ReportFatalError(kFatalShutdown, kErrorOutOfMemory, RWCString(), line, RWCString(sourceFile));
  std::abort();
}

// Asks the driver server to free memory; does not return when it frees
// nothing. A server is never built here: the allocation that failed may be
// the building of the server, under its lock.
void ReleaseMemoryOnNewFailure() {
  GDriverServer* server = CurrentDriverServer();
  if (server != nullptr && server->ReleaseMemory() != 0) return;
  GiveUp(kNothingFreedLine, kReleaseSourceFile, server);
}

// Frees the reserve block held and keeps `block` (which may be null) instead.
void ReplaceReserve(char* block) {
  GHeldLock held(gLock);
  delete[] gReserve;
  gReserve = block;
}

}  // namespace

void SetReserveNewHandler(size_t size) {
  if (gLock == nullptr) {
    GOSFactory* factory = GetOSFactory();
    if (factory == nullptr) return;
    factory->EnsureLock(&gLock);
    if (gLock == nullptr) return;
  }
  size_t reserveSize = 0;
  {
    GHeldLock held(gLock);
    if (!gInstalled) {
      gPrevious = std::set_new_handler(&StdReserveNewHandler);
      gInstalled = true;
    }
    if (size != 0) gReserveSize = size;
    reserveSize = gReserveSize;
  }
  char* block = new (std::nothrow) char[reserveSize];
  if (block != nullptr) ReplaceReserve(block);
}

void RemoveReserveNewHandler() {
  if (gLock == nullptr) return;
  {
    GHeldLock held(gLock);
    if (gInstalled) {
      std::set_new_handler(gPrevious);
      gPrevious = nullptr;
      gInstalled = false;
    }
    delete[] gReserve;
    gReserve = nullptr;
  }
  delete gLock;
  gLock = nullptr;
}

GReserveExhausted SetReserveExhaustedAction(GReserveExhausted action) {
  return gExhausted.exchange(action);
}

int32_t RunReserveNewHandler() {
  // An allocation failed: the process's state says so, whether or not the
  // reserve lets it be tried again with success.
  WinMarkOutOfMemory();
  if (gLock == nullptr) GiveUp(kNoReserveLine, kSourceFile, nullptr);
  size_t reserveSize = 0;
  {
    GHeldLock held(gLock);
    if (gReserve == nullptr) {
      held.Release();
      GiveUp(kNoReserveLine, kSourceFile, nullptr);
    }
    delete[] gReserve;
    gReserve = nullptr;
    reserveSize = gReserveSize;
  }
  ReleaseMemoryOnNewFailure();
  // When this fails too, the handler runs again and finds no reserve.
  char* block = new (std::nothrow) char[reserveSize];
  ReplaceReserve(block);
  return 1;
}

size_t GetReserveSize() {
  if (gLock == nullptr) return gReserveSize;
  GHeldLock held(gLock);
  return gReserveSize;
}

int32_t HoldsReserve() {
  if (gLock == nullptr) return 0;
  GHeldLock held(gLock);
  return gReserve != nullptr ? 1 : 0;
}
