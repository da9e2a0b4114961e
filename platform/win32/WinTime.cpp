/*
 * Answers local time, zone biases and a C runtime timestamp from the C library, and provides a
 * sleep that termination signals can cut short. GetTimeZoneInformation derives standard and
 * daylight offsets from the present moment and two probes made through OffsetInMonth. Two atomics
 * hold the test replacements: testClock affects _ftime alone and sleepForTesting affects Sleep
 * alone, while the other functions keep reading the system clock.
 */
#include "win32/WinTime.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "win32/WinHostProcess.h"

namespace {

// Minutes east of UTC and the daylight flag at `when`, local time.
bool OffsetAt(time_t when, int32_t* minutesEast, bool* daylight) {
  tm local{};
  if (localtime_r(&when, &local) == nullptr) return false;
  *minutesEast = static_cast<int32_t>(local.tm_gmtoff / 60);
  *daylight = local.tm_isdst > 0;
  return true;
}

// The offset in minutes east at the middle of the given month of this year.
bool OffsetInMonth(int month, int32_t* minutesEast, bool* daylight) {
  time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return false;
  tm probe{};
  probe.tm_year = local.tm_year;
  probe.tm_mon = month;
  probe.tm_mday = 15;
  probe.tm_hour = 12;
  // A negative flag makes mktime decide from the zone's rules whether daylight saving time applies
  // at the probed moment.
  probe.tm_isdst = -1;
  const time_t when = mktime(&probe);
  if (when == static_cast<time_t>(-1)) return false;
  return OffsetAt(when, minutesEast, daylight);
}

// `out` must hold 32 units: at most 31 are copied, then the terminator. Bytes are widened one by
// one, through unsigned char so that values above 0x7F are not sign-extended. A null name gives an
// empty string.
void CopyName(const char* name, WCHAR* out) {
  size_t i = 0;
  for (; name != nullptr && name[i] != '\0' && i < 31; ++i)
    out[i] = static_cast<WCHAR>(static_cast<unsigned char>(name[i]));
  out[i] = u'\0';
}

}  // namespace

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info) {
  if (info == nullptr) return TIME_ZONE_ID_INVALID;
  // Rereads TZ and refreshes tzname; localtime_r alone is not required to do so.
  tzset();
  // StandardBias and both change dates keep these zeros on every path below.
  std::memset(info, 0, sizeof(*info));
  int32_t nowEast = 0;
  bool nowDaylight = false;
  if (!OffsetAt(time(nullptr), &nowEast, &nowDaylight)) return TIME_ZONE_ID_UNKNOWN;
  CopyName(tzname[0], info->StandardName);
  CopyName(tzname[1], info->DaylightName);

  // A zone has daylight saving time when it is in force now or January and
  // July differ; standard time is then the smaller offset (daylight saving
  // moves clocks forward, in either hemisphere).
  int32_t januaryEast = nowEast;
  int32_t julyEast = nowEast;
  bool unused = false;
  // If either probe fails, the seasons count as equal and the decision rests on the current
  // daylight flag.
  const bool seasonsDiffer = OffsetInMonth(0, &januaryEast, &unused) &&
                             OffsetInMonth(6, &julyEast, &unused) && januaryEast != julyEast;
  if (!nowDaylight && !seasonsDiffer) {
    info->Bias = -nowEast;
    return TIME_ZONE_ID_UNKNOWN;
  }
  const int32_t smaller = januaryEast < julyEast ? januaryEast : julyEast;
  const int32_t larger = januaryEast < julyEast ? julyEast : januaryEast;
  // With January at 60 and July at 120 minutes east, both seasons give Bias -60 and DaylightBias
  // -60. If daylight time is in force but the probes show no difference, standard time is taken to
  // be one hour behind the current offset.
  const int32_t standardEast = !nowDaylight ? nowEast : seasonsDiffer ? smaller : nowEast - 60;
  const int32_t daylightEast = nowDaylight ? nowEast : larger;
  info->Bias = -standardEast;
  info->DaylightBias = -(daylightEast - standardEast);
  return nowDaylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

namespace {

std::atomic<int64_t> testClock{-1};

}  // namespace

void WinSetClockForTesting(int64_t seconds) { testClock.store(seconds); }

void _ftime(_timeb* now) {
  if (now == nullptr) return;
  // Loaded once, so the whole answer comes from one clock even if another thread switches it
  // meanwhile.
  int64_t seconds = testClock.load();
  uint16_t milliseconds = 0;
  if (seconds < 0) {
    timespec spec{};
    clock_gettime(CLOCK_REALTIME, &spec);
    seconds = spec.tv_sec;
    milliseconds = static_cast<uint16_t>(spec.tv_nsec / 1000000);
  }
  tzset();
  const time_t when = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&when, &local);
  now->time = seconds;
  now->millitm = milliseconds;
  // The C library's global counts seconds west of UTC and ignores daylight time: -3600 becomes
  // -60.
  now->timezone = static_cast<int16_t>(timezone / 60);
  now->dstflag = local.tm_isdst > 0 ? 1 : 0;
}

namespace {

std::atomic<WinSleepFunction> sleepForTesting{nullptr};

}  // namespace

void Sleep(DWORD milliseconds) {
  if (WinSleepFunction replaced = sleepForTesting.load()) {
    replaced(milliseconds);
    return;
  }
  // Slices the wait so that a termination signal that another thread took
  // is seen too; the caller looks at the record (WinTerminationSignal).
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    // Measured against the fixed end, so delays in one slice do not add up. Rounding up turns a
    // remaining 0.4 ms into 1 rather than a zero-length wait that would spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
    const int slice = static_cast<int>(
        std::min<int64_t>(left, static_cast<int64_t>(kWinTerminationLookMilliseconds)));
    if (WinWaitUnlessTerminated(-1, 0, slice) == WinWaitEnd::kTerminated) return;
  }
}

WinSleepFunction WinSetSleepForTesting(WinSleepFunction sleep) {
  return sleepForTesting.exchange(sleep);
}
