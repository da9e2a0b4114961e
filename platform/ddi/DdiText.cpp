/*
 * Converts text between code pages and UTF-16, and prints debug lines to a replaceable sink.
 * Buffer sizes are given in bytes, while the platform calls count wide text in units, so the
 * conversions divide or multiply by sizeof(WCHAR). Lengths are passed explicitly, so no terminator
 * is needed or added.
 */
#include "ddi/DdiText.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/WinCodePages.h"

void EngMultiByteToUnicodeN(WCHAR* wide, ULONG maxWideBytes, ULONG* wideBytes, const char* bytes,
                            ULONG byteCount) {
  int32_t written = 0;
  if (byteCount == 0) {
    written = 0;
  } else if (bytes != nullptr && wide != nullptr && byteCount <= INT32_MAX) {
    // An odd limit rounds down: 7 bytes leave room for 3 units.
    written = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int32_t>(byteCount), wide,
                                  static_cast<int32_t>(maxWideBytes / sizeof(WCHAR)));
  }
  if (wideBytes != nullptr) *wideBytes = static_cast<ULONG>(written) * sizeof(WCHAR);
}

void EngUnicodeToMultiByteN(char* bytes, ULONG maxBytes, ULONG* bytesWritten, const WCHAR* wide,
                            ULONG wideByteCount) {
  ULONG written = 0;
  const ULONG units = wideByteCount / sizeof(WCHAR);
  // The unit limit keeps the doubled buffer size within int32_t.
  if (bytes != nullptr && wide != nullptr && units != 0 && units <= INT32_MAX / 2) {
    // Converted whole first (a unit takes at most two bytes), then cut.
    std::string converted(static_cast<size_t>(units) * 2, '\0');
    const int32_t length =
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int32_t>(units), converted.data(),
                            static_cast<int32_t>(converted.size()), nullptr, nullptr);
    if (length > 0) {
      // The cut is by bytes: five converted bytes and a limit of 3 write the first three.
      written = std::min(maxBytes, static_cast<ULONG>(length));
      std::memcpy(bytes, converted.data(), written);
    }
  }
  if (bytesWritten != nullptr) *bytesWritten = written;
}

int32_t EngMultiByteToWideChar(uint32_t codePage, WCHAR* wide, int32_t wideBytes, const char* bytes,
                               int32_t byteCount) {
  // Zero room must be refused here: the platform call would take it as a size query and return a
  // length without writing. A byteCount of -1 would mean terminated text.
  if (wide == nullptr || bytes == nullptr || wideBytes < 2 || byteCount <= 0) return -1;
  int32_t units = MultiByteToWideChar(codePage, 0, bytes, byteCount, wide,
                                      wideBytes / static_cast<int32_t>(sizeof(WCHAR)));
  // Empty input was refused above, so 0 units can only mean failure; 5 units return 10.
  return units == 0 ? -1 : units * static_cast<int32_t>(sizeof(WCHAR));
}

int32_t EngWideCharToMultiByte(uint32_t codePage, const WCHAR* wide, int32_t wideBytes, char* bytes,
                               int32_t byteCount) {
  if (wide == nullptr || bytes == nullptr || wideBytes < 2 || byteCount <= 0) return -1;
  // An odd last byte of `wideBytes` is left out by the division.
  int32_t written =
      WideCharToMultiByte(codePage, 0, wide, wideBytes / static_cast<int32_t>(sizeof(WCHAR)), bytes,
                          byteCount, nullptr, nullptr);
  return written == 0 ? -1 : written;
}

namespace {
std::atomic<void (*)(const char*)> debugSink{nullptr};
}

void EngDebugPrint(const char* prefix, const char* format, va_list arguments) {
  char text[1024];
  // Cuts the formatted text at 1023 characters plus the terminator; the prefix is joined
  // afterwards and does not count towards that.
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string line = std::string(prefix != nullptr ? prefix : "") + text;
  // Loaded once, so the sink tested is the one called even if another thread replaces it
  // meanwhile.
  if (auto sink = debugSink.load()) {
    sink(line.c_str());
  } else {
    std::fputs(line.c_str(), stderr);
  }
}

void DdiSetDebugPrintSink(void (*sink)(const char* text)) { debugSink.store(sink); }
