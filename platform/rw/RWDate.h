// A calendar date of the proleptic Gregorian calendar, held as a Julian day
// number.
// Stand-in difference: only construction, today's date, the fields and
// comparison; no names, formatting, parsing or date arithmetic.
#pragma once

#include <compare>
#include <cstdint>

class RWDate {
 public:
  // Day 1..31, month 1..12; an impossible date gives an invalid RWDate.
  RWDate(uint32_t day, uint32_t month, int32_t year);
  // Today in the local time zone.
  static RWDate currentDate();

  bool isValid() const { return julian_ != 0; }
  uint32_t julian() const { return julian_; }
  uint32_t day() const;
  uint32_t month() const;
  int32_t year() const;

  friend bool operator==(const RWDate& a, const RWDate& b) = default;
  friend auto operator<=>(const RWDate& a, const RWDate& b) = default;

 private:
  explicit RWDate(uint32_t julian) : julian_(julian) {}
  void Split(uint32_t* day, uint32_t* month, int32_t* year) const;

  uint32_t julian_ = 0;  // 0: invalid
};
