// The spooler's level-2 answer about a printer (PRINTER_INFO_2W with the
// strings and the default record it points into), read whole.
#pragma once

#include <memory>

#include "win32/WinErrors.h"
#include "win32/WinTypes.h"

// The answer of `query` (called as query(buffer, size, &needed), returning
// TRUE when the answer fit) in a buffer of its own size, or null when there
// is none; `size` gets the buffer's size. Another process may store a larger
// answer between the call that sizes it and the call that reads it (a
// printer's default record stored while an install runs beside it): while
// the read reports a buffer too small, it is tried again at the size asked
// then. `lastError` tells a buffer too small from other failures.
template <typename Query, typename LastError>
std::unique_ptr<BYTE[]> ReadWholeAnswer(Query query, LastError lastError, DWORD* size) {
  constexpr int kAttempts = 8;
  constexpr auto kBufferTooSmall = static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER);
  *size = 0;
  DWORD needed = 0;
  if (query(nullptr, 0, &needed) != TRUE && lastError() != kBufferTooSmall) return nullptr;
  for (int attempt = 0; attempt < kAttempts && needed != 0; ++attempt) {
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    if (buffer == nullptr) return nullptr;
    DWORD asked = needed;
    if (query(buffer.get(), needed, &asked) == TRUE) {
      *size = needed;
      return buffer;
    }
    if (lastError() != kBufferTooSmall || asked <= needed) return nullptr;
    needed = asked;
  }
  return nullptr;
}

// The printer's level-2 answer, null when the printer cannot answer or the
// answer is too short to hold PRINTER_INFO_2W; `size` gets its size. The
// user interface asks the spooler, the graphics driver the engine.
std::unique_ptr<BYTE[]> ReadPrinterInfo2(void* printer, DWORD* size);
