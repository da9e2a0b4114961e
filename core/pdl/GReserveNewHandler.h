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
// anything, the handler reports the fatal error kErrorOutOfMemory
// (kFatalShutdown), which ends the process.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kDefaultReserveSize = 1024;

// `size` 0 keeps the current reserve size (kDefaultReserveSize at start).
void SetReserveNewHandler(size_t size);
void RemoveReserveNewHandler();
// The handler's work, called by operator new after an allocation failed:
// frees the reserve, has the driver server release memory, and takes a new
// reserve. Answers 1: try the allocation again. Does not return when nothing
// is left to free.
int32_t RunReserveNewHandler();

// The current reserve size, and whether a reserve block is held.
size_t GetReserveSize();
int32_t HoldsReserve();
