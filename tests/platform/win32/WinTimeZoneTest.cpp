// Time-zone information from the C library's zone rules (TZ).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinTime.h"

namespace {

TEST(WinTimeZoneTest, BiasFollowsTheZone) {
  struct Case {
    const char* zone;
    DWORD answer;
    LONG bias;
    LONG daylightBias;
    const char16_t* standardName;
  };
  // POSIX zone strings need no zone database. "Always" keeps daylight saving
  // time from the first to the last moment of the year.
  const Case cases[] = {
      {"UTC0", TIME_ZONE_ID_UNKNOWN, 0, 0, u"UTC"},
      {"IST-5:30", TIME_ZONE_ID_UNKNOWN, -330, 0, u"IST"},
      {"PST8", TIME_ZONE_ID_UNKNOWN, 480, 0, u"PST"},
      {"EST5ALW,J1/0,J365/25", TIME_ZONE_ID_DAYLIGHT, 300, -60, u"EST"},
  };
  for (const Case& c : cases) {
    ScopedEnvironmentVariable zone("TZ", c.zone);
    TIME_ZONE_INFORMATION info{};
    EXPECT_EQ(GetTimeZoneInformation(&info), c.answer) << c.zone;
    EXPECT_EQ(info.Bias, c.bias) << c.zone;
    EXPECT_EQ(info.DaylightBias, c.daylightBias) << c.zone;
    EXPECT_EQ(std::u16string(info.StandardName), c.standardName) << c.zone;
  }
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

}  // namespace

namespace {

// _ftime: the zone's standard offset in minutes west and whether daylight
// saving time is in force at the (test) clock's time.
TEST(WinFtimeTest, StandardOffsetAndDaylightFlagFollowTheZone) {
  struct Case {
    const char* zone;
    int16_t west;
    int16_t daylight;
  };
  const Case cases[] = {
      {"IST-5:30", -330, 0},
      {"EST5EDT,0/0,J365/25", 300, 1},  // daylight saving all year
      {"UTC0", 0, 0},
  };
  WinSetClockForTesting(1700000000);
  for (const Case& c : cases) {
    ScopedEnvironmentVariable zone("TZ", c.zone);
    _timeb now{};
    _ftime(&now);
    EXPECT_EQ(now.time, 1700000000) << c.zone;
    EXPECT_EQ(now.timezone, c.west) << c.zone;
    EXPECT_EQ(now.dstflag, c.daylight) << c.zone;
  }
  WinSetClockForTesting(-1);
}

}  // namespace
