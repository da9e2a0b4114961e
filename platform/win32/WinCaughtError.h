// The thread's last error for an exception caught at an entry point's frame
// (foundation/GEntryFrame.h) of the user-mode libraries.
#pragma once

// Sets the thread's last error (WinLastError.h) for the exception being
// handled: std::bad_alloc gives ERROR_OUTOFMEMORY, anything else
// ERROR_GEN_FAILURE. Call it only inside a catch handler.
void SetLastErrorForCaughtException() noexcept;
