// The reserve new handler: a block of memory held back so that, when operator
// new fails, the handler can give the block back, ask the driver server to
// free memory, and let the allocation be tried again. One per module, shared
// by all threads.
//
// SetReserveNewHandler installs the handler (remembering the one it replaces)
// and (re)allocates the reserve; RemoveReserveNewHandler puts the replaced
// handler back and frees the reserve and the lock. Both need the installed
// services object for their lock: without one SetReserveNewHandler does
// nothing. The reserve, the replaced handler and the reserve size change only
// under the lock, and operator new is never called while it is held.
//
// When memory runs out with no reserve left, or the driver server cannot free
// anything, the handler gives up: by default it reports the fatal error
// kErrorOutOfMemory (kFatalShutdown), which ends the process; a program that
// ends its own work cleanly when memory runs out may ask for std::bad_alloc
// instead (SetReserveExhaustedAction).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kDefaultReserveSize = 1024;

// What the handler does when it gives up.
enum class GReserveExhausted : int32_t {
  // The fatal error 101: the driver server shut down, the process ended.
  kEndProcess,
  // The failed allocation throws std::bad_alloc to its caller; the driver
  // server is left serving. For a program that catches it and ends what it
  // was doing itself (the driver host ends the job, says why and removes
  // what the job made) rather than lose the process.
  kThrowBadAlloc,
};
// Sets what the handler does when it gives up, for the whole module and
// whether or not the handler is installed; answers the action before.
GReserveExhausted SetReserveExhaustedAction(GReserveExhausted action);

// `size` 0 keeps the current reserve size (kDefaultReserveSize at start).
void SetReserveNewHandler(size_t size);
void RemoveReserveNewHandler();
// The handler's work, called by operator new after an allocation failed:
// marks the process's out-of-memory state (win32/WinOutOfMemory.h), frees
// the reserve, has the driver server release memory, and takes a new
// reserve. Answers 1: try the allocation again. Does not return when nothing
// is left to free: ends the process, or throws std::bad_alloc
// (SetReserveExhaustedAction).
int32_t RunReserveNewHandler();

// The current reserve size, and whether a reserve block is held.
size_t GetReserveSize();
int32_t HoldsReserve();
