// Critical sections: recursive locks owned by one thread at a time.
//
// The owning thread may enter again; each entry needs its own leave, and the
// section is free for other threads once the owner has left as often as it
// entered.
// Stand-in difference: LeaveCriticalSection answers FALSE, and changes nothing,
// when the calling thread does not hold the section (Windows leaves that
// undefined).
#pragma once

#include "win32/WinTypes.h"

struct WinCriticalSectionState;  // opaque

struct CRITICAL_SECTION {
  WinCriticalSectionState* state;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
// Blocks until the section is free or already held by the calling thread.
void EnterCriticalSection(CRITICAL_SECTION* section);
// Enters only when that needs no waiting; TRUE when entered.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
BOOL LeaveCriticalSection(CRITICAL_SECTION* section);
// Frees the section; it must not be held or waited for.
void DeleteCriticalSection(CRITICAL_SECTION* section);
