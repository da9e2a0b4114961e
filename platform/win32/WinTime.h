// The local date and time.
#pragma once

#include "win32/WinTypes.h"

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

// The local time zone. Biases are in minutes, UTC = local time + bias (so a
// zone east of Greenwich has a negative bias); the daylight bias is added to
// the bias while daylight saving time is in force.
struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

// Fills `info` from the C library's zone (the TZ environment variable, read
// again on every call) and answers TIME_ZONE_ID_DAYLIGHT or
// TIME_ZONE_ID_STANDARD for a zone with daylight saving time, as it is in
// force now, TIME_ZONE_ID_UNKNOWN for a zone without it, and
// TIME_ZONE_ID_INVALID (info untouched) for a null `info`.
// Stand-in difference: the change dates (StandardDate, DaylightDate) are left
// zero, and a zone's daylight bias is found by comparing this year's January
// and July offsets.
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info);

// The C runtime's time with its zone, as _ftime fills it.
struct _timeb {
  int64_t time;      // seconds since 1970 (UTC)
  uint16_t millitm;  // milliseconds
  int16_t timezone;  // minutes west of UTC of the zone's standard time
  int16_t dstflag;   // nonzero while daylight saving time is in force
};

// Fills `now` with the current time and the zone of the TZ environment
// variable (read again on every call). Stand-in difference: the time is
// taken from WinSetClockForTesting's clock when one is set.
void _ftime(_timeb* now);

// Makes _ftime answer `seconds` (and no milliseconds) from now on; a
// negative value goes back to the system clock.
void WinSetClockForTesting(int64_t seconds);

// Suspends the calling thread for `milliseconds`.
// Stand-in differences: the wait ends early once SIGTERM, SIGINT or SIGHUP
// has been caught (WinCatchTerminationSignals; the caller looks at
// WinTerminationSignal), within kWinTerminationLookMilliseconds; a test can
// have the wait handed to a function of its own instead
// (WinSetSleepForTesting), so no test really waits.
void Sleep(DWORD milliseconds);

using WinSleepFunction = void (*)(DWORD milliseconds);
// Makes Sleep call `sleep` (null: wait again); answers the previous one.
WinSleepFunction WinSetSleepForTesting(WinSleepFunction sleep);
