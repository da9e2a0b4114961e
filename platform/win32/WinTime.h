// The local date and time.
#pragma once

#include "WinTypes.h"

// Fields in the order Windows lays them out; wDayOfWeek counts from Sunday (0).
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// Fills `time` with the current local time (time zone from the environment).
void GetLocalTime(SYSTEMTIME* time);
