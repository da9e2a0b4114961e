// The process's out-of-memory state: one flag for the whole process, set by
// every allocation path of ours that was refused, whether or not its caller
// goes on (the engine's heap, the driver's kernel heap, FreeType's allocator,
// the C++ new handler of the host and of the driver's reserve). A program
// that prints looks at it when a page ends and before it puts the job file
// in place: a job that ran out of memory anywhere ends as a failure that
// says so, whatever answer the allocation's caller made of it ("none",
// "not a font", "nothing to draw").
//
// Setting and reading it take no lock and make no system call; it lives in
// this library, which every other library of the process is linked with,
// so there is one flag however many modules mark it.
#pragma once

#include <new>

// Marks the process as having run out of memory.
void WinMarkOutOfMemory() noexcept;
// Whether an allocation was refused since the last WinClearOutOfMemory.
bool WinRanOutOfMemory() noexcept;
// Starts a job afresh: a process that ends a job for lack of memory may print
// the next one.
void WinClearOutOfMemory() noexcept;

// A new handler for a program of ours: marks the state and throws
// std::bad_alloc, so that a failed operator new (and the null of a
// std::nothrow new) is seen by the job.
[[noreturn]] void WinMarkingNewHandler();
