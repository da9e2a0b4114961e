/*
 * Converts between day, month and year and the single Julian day number an RWDate holds. The
 * constructor checks the fields and computes the number; day(), month() and year() each work it
 * back through Split. Zero marks an invalid date, so a refused date leaves julian_ at its initial
 * 0.
 */
#include "rw/RWDate.h"

#include <time.h>

namespace {

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1..12, because it indexes the table; the constructor tests that first.
uint32_t DaysInMonth(uint32_t month, int32_t year) {
  static constexpr uint32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

RWDate::RWDate(uint32_t day, uint32_t month, int32_t year) {
  // Years before 4713 BC have no positive Julian day number.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year) || year < -4712) return;
  // Fliegel and Van Flandern's conversion, in 64-bit arithmetic.
  const int64_t a = (14 - static_cast<int64_t>(month)) / 12;
  // Years are counted from March, so a leap day falls at the end. 1 January 2000 gives a = 1, y =
  // 6799, m = 10 and julian_ = 2451545.
  const int64_t y = static_cast<int64_t>(year) + 4800 - a;
  const int64_t m = static_cast<int64_t>(month) + 12 * a - 3;
  julian_ = static_cast<uint32_t>(static_cast<int64_t>(day) + (153 * m + 2) / 5 + 365 * y + y / 4 -
                                  y / 100 + y / 400 - 32045);
}

RWDate RWDate::currentDate() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return RWDate(static_cast<uint32_t>(local.tm_mday), static_cast<uint32_t>(local.tm_mon + 1),
                local.tm_year + 1900);
}

// Inverse of the constructor's formula: 2451545 gives b = 67, d = 99, e = 306, m = 10, hence 1
// January 2000.
void RWDate::Split(uint32_t* day, uint32_t* month, int32_t* year) const {
  const int64_t a = static_cast<int64_t>(julian_) + 32044;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  const int64_t m = (5 * e + 2) / 153;
  *day = static_cast<uint32_t>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<uint32_t>(m + 3 - 12 * (m / 10));
  *year = static_cast<int32_t>(100 * b + d - 4800 + m / 10);
}

// An invalid date answers 0.
uint32_t RWDate::day() const {
  uint32_t day = 0, month = 0;
  int32_t year = 0;
  if (isValid()) Split(&day, &month, &year);
  return day;
}

uint32_t RWDate::month() const {
  uint32_t day = 0, month = 0;
  int32_t year = 0;
  if (isValid()) Split(&day, &month, &year);
  return month;
}

int32_t RWDate::year() const {
  uint32_t day = 0, month = 0;
  int32_t year = 0;
  if (isValid()) Split(&day, &month, &year);
  return year;
}
