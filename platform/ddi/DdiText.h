// The engine's text services: code-page conversions and debug printing.
//
// Stand-in difference: conversions use the platform's code-page tables
// (WinCodePages.h); the ANSI code page is 1252. Debug output goes to the sink
// a test installs, or to standard error.
#pragma once

#include <cstdarg>

#include "ddi/DdiTypes.h"

// Converts `bytes` bytes of the ANSI code page into at most `maxWideBytes`
// bytes of UTF-16; `*wideBytes` (when given) receives the bytes written (0
// when the text cannot be converted or does not fit).
void EngMultiByteToUnicodeN(WCHAR* wide, ULONG maxWideBytes, ULONG* wideBytes, const char* bytes,
                            ULONG byteCount);
// Converts `wideByteCount` bytes of UTF-16 into at most `maxBytes` bytes of
// the ANSI code page (text that does not fit is cut); `*bytesWritten` (when
// given) receives the bytes written.
void EngUnicodeToMultiByteN(char* bytes, ULONG maxBytes, ULONG* bytesWritten, const WCHAR* wide,
                            ULONG wideByteCount);
// Converts `byteCount` bytes of `codePage` into UTF-16; the bytes written to
// `wide`, or -1 when the text cannot be converted or does not fit.
int32_t EngMultiByteToWideChar(uint32_t codePage, WCHAR* wide, int32_t wideBytes, const char* bytes,
                               int32_t byteCount);
// Converts `wideBytes` bytes of UTF-16 into `codePage`; the bytes written, or
// -1. A unit the page lacks becomes the page's default character.
int32_t EngWideCharToMultiByte(uint32_t codePage, const WCHAR* wide, int32_t wideBytes, char* bytes,
                               int32_t byteCount);

// Prints `prefix` and the formatted text to the debug output.
void EngDebugPrint(const char* prefix, const char* format, va_list arguments);
// Where debug output goes from now on; null restores standard error.
void DdiSetDebugPrintSink(void (*sink)(const char* text));
