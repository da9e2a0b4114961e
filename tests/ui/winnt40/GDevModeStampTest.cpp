// The record a device context hands the graphics driver: the application's
// DEVMODE with the application flags at 256 and the local zone at 260.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "ui/winnt40/GDevModeStamp.h"
#include "win32/WinTime.h"

namespace {

// The i * 7 + 1 pattern, cut to 8 bits, gives neighbouring bytes different values, so a shifted
// copy shows up. The two sizes then go in low byte first, at 68 and 70: 952 is 0x03B8, stored as
// B8 03. size + extra must be at least 72, or these writes run past the vector.
std::vector<uint8_t> Record(uint16_t size, uint16_t extra) {
  std::vector<uint8_t> bytes(size + extra);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  bytes[68] = static_cast<uint8_t>(size);
  bytes[69] = static_cast<uint8_t>(size >> 8);
  bytes[70] = static_cast<uint8_t>(extra);
  bytes[71] = static_cast<uint8_t>(extra >> 8);
  return bytes;
}

// TZ counts hours west of Greenwich as positive and the result counts minutes east, so IST-5:30
// gives 5 * 60 + 30 = 330.
TEST(GDevModeStampTest, ZoneOffsetsInMinutesEast) {
  struct Case {
    const char* zone;
    int16_t minutes;
  };
  const Case cases[] = {
      {"IST-5:30", 330},
      {"EST5EDT,0/0,J365/25", -240},  // daylight saving time in force all year
      {"EST5", -300},
      {"UTC0", 0},
  };
  // With a fixed clock the result does not depend on the day the test runs.
  WinSetClockForTesting(1700000000);
  for (const Case& c : cases) {
    ScopedEnvironmentVariable zone("TZ", c.zone);
    EXPECT_EQ(LocalTimeZoneMinutes(), c.minutes) << c.zone;
  }
  WinSetClockForTesting(-1);
}

TEST(GDevModeStampTest, PublicRecordGrowsToHoldTheStamp) {
  ScopedEnvironmentVariable zone("TZ", "IST-5:30");
  struct Case {
    const char* edge;
    uint16_t size;
    uint16_t extra;
  };
  const Case cases[] = {
      {"public part alone", 220, 0},
      {"whole record with its private part", 220, 952},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> record = Record(c.size, c.extra);
    uint8_t* stamped = StampDevMode(record.data(), 0x40100);
    ASSERT_NE(stamped, nullptr) << c.edge;
    const size_t total = record.size();
    // The loop runs to at least 262, so for the 220-byte record the gap from 220 to 255 must read
    // as zero.
    for (size_t i = 0; i < std::max<size_t>(total, 262); ++i) {
      if (i >= 256 && i < 262) continue;
      EXPECT_EQ(stamped[i], i < total ? record[i] : 0) << c.edge << " byte " << i;
    }
    const std::vector<uint8_t> stamp(stamped + 256, stamped + 262);
    // Both numbers are little-endian: 0x40100 becomes 00 01 04 00 and 330, which is 0x14A, becomes
    // 4A 01.
    EXPECT_EQ(stamp, (std::vector<uint8_t>{0x00, 0x01, 0x04, 0x00, 0x4A, 0x01})) << c.edge;
    FreeStampedDevMode(stamped);
  }
  EXPECT_EQ(StampDevMode(nullptr, 0), nullptr);
  std::vector<uint8_t> broken = Record(72, 0);
  broken[68] = 60;  // dmSize too small to hold the size fields
  EXPECT_EQ(StampDevMode(broken.data(), 0), nullptr);
}

}  // namespace
