/*
 * Checks character conversion between code pages and Unicode in both directions, and separately
 * that the lock's calls return zero however they are nested.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/GNTCodePageConverter.h"
#include "runtime/GNTLock.h"

namespace {

TEST(GNTCodePageConverterTest, ConvertsThroughTheCodePageOfTheEncoding) {
  GNTCodePageConverter converter;
  struct Case {
    const char* edge;
    uint16_t code;
    int32_t encoding;
    uint16_t unicode;
  } toUnicode[] = {
      {"ANSI", 0x41, 4, 0x0041},
      {"code page 1250", 0xE9, 5, 0x00E9},
      {"code page 1251", 0xC0, 14, 0x0410},
      {"only the low byte counts", 0x1241, 4, 0x0041},
      {"encoding 13 passes code page 0 (ANSI)", 0x80, 13, 0x20AC},
  };
  for (const Case& c : toUnicode) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(converter.ToUnicode(c.code, c.encoding), c.unicode);
  }
  // The two-byte result packs lead byte 0x82 above trail byte 0xA0.
  EXPECT_EQ(converter.FromUnicode(0x3042, 17), 0x82A0) << "Shift-JIS lead byte high";
  EXPECT_EQ(converter.FromUnicode(0x00E9, 4), 0x00E9);
  // Reverses the table's encoding 13 row, where 0x80 became 0x20AC.
  EXPECT_EQ(converter.FromUnicode(0x20AC, 13), 0x0080);
  EXPECT_EQ(converter.FromUnicode(0x0410, 14), 0x00C0);
  EXPECT_EQ(GNTCodePageConverter::CodePageOf(19), 936u);
  EXPECT_EQ(GNTCodePageConverter::CodePageOf(16), 0u);
  EXPECT_EQ(GNTCodePageConverter::CodePageOf(24), 0u);
}

TEST(GNTLockTest, AcquireAndReleaseAlwaysAnswerZero) {
  GNTLock lock;
  // Three acquires on one thread must not block, so the lock has to be re-entrant.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lock.Acquire(), 0) << "recursive";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lock.Release(), 0);
  // This fourth release follows only three acquires.
  EXPECT_EQ(lock.Release(), 0) << "even when not held";
}

}  // namespace
