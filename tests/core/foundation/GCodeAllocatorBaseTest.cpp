/*
 * Checks the mapping of 16-bit codes to consecutive new codes, counted from 256. MapCode returns
 * codes in three ranges unchanged; any other code gets the current next code on first sight, after
 * which the derived class advances the counter, and later calls repeat the stored answer. Reset
 * drops the stored answers and restarts the count.
 */
#include <gtest/gtest.h>

#include "foundation/GCodeAllocatorBase.h"

namespace {

// Hands out consecutive codes and counts how often it was asked to.
class CountingAllocator : public GCodeAllocatorBase {
 public:
  // The value returned is the counter after the step. The code just assigned is the one before it:
  // the first mapping gets 256 and leaves 257 as the next code.
  uint16_t AdvanceNextCode() override {
    ++advances;
    SetNextCode(static_cast<uint16_t>(GetNextCode() + 1));
    return GetNextCode();
  }
  int advances = 0;
};

// Takes 32 bits so that the loops below can pass their counter directly.
bool IsPassThrough(uint32_t code) {
  return code <= 0xFF || (code >= 0x2000 && code <= 0x20FF) || code >= 0xFF00;
}

TEST(GCodeAllocatorBaseTest, PassThroughRangesComeBackUnchanged) {
  const uint16_t codes[] = {0x0000, 0x0041, 0x00FF, 0x2000, 0x2041, 0x20FF, 0xFF00, 0xFF41, 0xFFFF};
  CountingAllocator allocator;
  for (uint16_t code : codes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(allocator.MapCode(code), code);
  }
  EXPECT_EQ(allocator.advances, 0);
  EXPECT_EQ(allocator.GetNextCode(), 256);
}

TEST(GCodeAllocatorBaseTest, NewCodesGetTheNextCodeOnceAndKeepIt) {
  struct Case {
    const char* edge;
    uint16_t code;
  };
  const Case cases[] = {
      {"first mapped code", 0x0100}, {"page 0", 0x0141},       {"just below 0x2000", 0x1FFF},
      {"just above 0x20FF", 0x2100}, {"sign bit set", 0x8000}, {"last mapped code", 0xFEFF},
  };
  CountingAllocator allocator;
  uint16_t expected = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(allocator.MapCode(c.code), expected);
    // The second call must find the stored entry; a new assignment would return one more and raise
    // the count of advances above six.
    EXPECT_EQ(allocator.MapCode(c.code), expected);
    ++expected;
  }
  EXPECT_EQ(allocator.advances, 6);
}

TEST(GCodeAllocatorBaseTest, EveryMappedCodeHasItsOwnEntry) {
  CountingAllocator allocator;
  uint32_t assigned = 256;
  // A 16-bit counter would wrap at 0xFFFF and never end the loop. The three unchanged ranges hold
  // 768 codes, which leaves 64768 to map, so the last one gets 65023 and the 16-bit result doesn't
  // overflow.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (IsPassThrough(code)) continue;
    ASSERT_EQ(allocator.MapCode(static_cast<uint16_t>(code)), assigned) << code;
    ++assigned;
  }
  // The second pass starts after all the codes are assigned, so two codes sharing an entry would
  // show up here as a wrong value.
  assigned = 256;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (IsPassThrough(code)) continue;
    ASSERT_EQ(allocator.MapCode(static_cast<uint16_t>(code)), assigned) << code;
    ++assigned;
  }
}

TEST(GCodeAllocatorBaseTest, ResetForgetsEveryMapping) {
  CountingAllocator allocator;
  allocator.MapCode(0x0141);
  allocator.MapCode(0x8000);
  EXPECT_EQ(allocator.GetNextCode(), 258);
  allocator.Reset();
  EXPECT_EQ(allocator.GetNextCode(), 256);
  // Mapping in the opposite order gives 0x8000 the code 256 where it had 257 before, so a leftover
  // entry would be noticed.
  EXPECT_EQ(allocator.MapCode(0x8000), 256);
  EXPECT_EQ(allocator.MapCode(0x0141), 257);
  allocator.Reset();
  allocator.Reset();
  EXPECT_EQ(allocator.MapCode(0x0141), 256);
}

}  // namespace
