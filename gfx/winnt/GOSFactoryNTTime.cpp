// The shifted local time of GOSFactoryNT.
#include "winnt/GOSFactoryNTPriv.h"

namespace {

constexpr int32_t kMinutesPerDay = 24 * 60;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// civil-calendar algorithms of H. Hinnant, exact for every date).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // The algorithm's year starts in March, which puts the leap day last, so January and February
  // belong to the year before. For 1970-01-01 the year is 1969, era 4, year of era 369, day of
  // year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t* year, int64_t* month, int64_t* day) {
  days += 719468;
  // Subtracting 146096 first makes the division round down for negative days, so dayOfEra stays
  // within 0 to 146096.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  *month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// Floor division: -1 for -1 .. -kMinutesPerDay minutes.
int32_t DaysOf(int32_t minutes) {
  return minutes >= 0 ? minutes / kMinutesPerDay
                      : -((-minutes + kMinutesPerDay - 1) / kMinutesPerDay);
}

}  // namespace

namespace GOSFactoryNTPriv {

GTimeRecord ShiftTime(const GTimeRecord& time, int16_t bias) {
  // The sum is signed and may leave the day on either side. At 05:00 with a bias of 480 it is
  // -180, so days is -1 and withinDay 1260, which is 21:00 of the day before.
  const int32_t minutes = time.hour * 60 + time.minute - bias;
  const int32_t days = DaysOf(minutes);
  const int32_t withinDay = minutes - days * kMinutesPerDay;
  GTimeRecord shifted = time;
  shifted.hour = static_cast<uint16_t>(withinDay / 60);
  shifted.minute = static_cast<uint16_t>(withinDay % 60);
  const bool dateValid = time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31;
  if (days == 0 || !dateValid) return shifted;
  int64_t year = 0;
  int64_t month = 0;
  int64_t day = 0;
  CivilFromDays(DaysFromCivil(time.year, time.month, time.day) + days, &year, &month, &day);
  shifted.year = static_cast<uint16_t>(year);
  shifted.month = static_cast<uint16_t>(month);
  shifted.day = static_cast<uint16_t>(day);
  // The remainder of a negative sum is negative in C++, hence the added 7: weekday 0 moved by -1
  // gives 6.
  shifted.weekday = static_cast<uint16_t>(((time.weekday + days) % 7 + 7) % 7);
  return shifted;
}

}  // namespace GOSFactoryNTPriv
