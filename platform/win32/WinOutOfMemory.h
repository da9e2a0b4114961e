// The process's out-of-memory state: one for the whole process, marked by
// every allocation path of ours that was refused, whether or not its caller
// goes on (the engine's heap, the driver's kernel heap, FreeType's allocator,
// the C++ new handler of the host and of the driver's reserve). A program
// that prints looks at it when a page ends and before it puts the job file
// in place: a job that ran out of memory anywhere ends as a failure that
// says so, whatever answer the allocation's caller made of it ("none",
// "not a font", "nothing to draw").
//
// The state is a count of the allocations refused since the process
// started: a job notes it when it starts and ran out of memory when it has
// changed, so a process that ended one job for lack of memory may print the
// next, and no job's start hides what another job of the process ran into.
// Marking and reading take no lock and make no system call; the count lives
// in this library, which every other library of the process is linked
// with, so there is one however many modules mark it.
#pragma once

#include <cstdint>
#include <new>

// Marks the process as having run out of memory: one more refusal.
void WinMarkOutOfMemory() noexcept;
// The allocations refused since the process started.
uint64_t WinOutOfMemoryCount() noexcept;

// A new handler for a program of ours: marks the state and throws
// std::bad_alloc, so that a failed operator new (and the null of a
// std::nothrow new) is seen by the job.
[[noreturn]] void WinMarkingNewHandler();

// Makes the calling thread's state of the settings services (the hive, copy,
// window-directory and printer-lock failures and locks it keeps per thread)
// now. The C library registers the destructor of such state when the state
// is first used and ends the process when it has no memory for it; a program
// calls this as it starts, before it has made any file, so that no job can
// end that way half made.
void WinPrepareThreadState();
