/*
 * Checks a version record: how its two packed versions step, the exact bytes it stores, and what a
 * restore does to a record that already holds data. Save supplies the bytes for the storage tests;
 * they either compare these with a literal layout or feed them, whole or altered, into a second
 * record. Each test builds its own records, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/GPMDVersionInfo.h"
#include "foundation/GStreamWrappers.h"

namespace {

// Sizes the buffer from binaryStoreSize and then compares the writer's position with it, so each
// caller also checks that the announced size matches what saveGuts writes.
std::vector<unsigned char> Save(const GPMDVersionInfo& record) {
  std::vector<unsigned char> bytes(record.binaryStoreSize());
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
  record.saveGuts(*writer.GetStream());
  EXPECT_EQ(writer.GetPosition(), bytes.size());
  return bytes;
}

TEST(GPMDVersionInfoTest, VersionSteps) {
  struct Case {
    const char* edge;
    uint32_t before;
    bool major;
    uint16_t returned;
    uint32_t after;
  };
  const Case cases[] = {
      {"minor step", 0x00020005, false, 5, 0x00020006},
      {"minor at 0xFFFF stays", 0x0001FFFF, false, 0xFFFF, 0x0001FFFF},
      {"major step clears minor", 0x00020005, true, 2, 0x00030000},
      {"major at 0xFFFF changes nothing", 0xFFFF0007, true, 0xFFFF, 0xFFFF0007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Both versions start equal, so stepping the primary one first shows that the secondary one
    // keeps its old value.
    GPMDVersionInfo record(c.before, c.before, 1, 0);
    // The step returns the part's value from before the change: 0x00020005 gives back 5 and
    // becomes 0x00020006. At 0xFFFF it returns 0xFFFF and changes nothing, so a full minor part
    // does not carry into the major part.
    EXPECT_EQ(c.major ? record.NextPrimaryMajor() : record.NextPrimaryMinor(), c.returned);
    EXPECT_EQ(record.GetPrimaryVersion(), c.after);
    EXPECT_EQ(record.GetSecondaryVersion(), c.before);
    EXPECT_EQ(c.major ? record.NextSecondaryMajor() : record.NextSecondaryMinor(), c.returned);
    EXPECT_EQ(record.GetSecondaryVersion(), c.after);
  }
}

TEST(GPMDVersionInfoTest, StoredLayoutPutsTheSecondaryVersionFirst) {
  GPMDVersionInfo record(0x11111111, 0x22222222, 0x3333, 0);
  record.SetFirstValue(0x44444444);
  record.SetSecondValue(0x55555555);
  record.AddString("ab");
  const auto bytes = Save(record);
  const size_t root = GObjectBase().binaryStoreSize();
  // The fixed part is 4 + 4 + 4 + 2 + 4 + 4 bytes for the fields plus 4 for the string count, 26
  // in all; the string adds a 4-byte length and its two characters.
  ASSERT_EQ(bytes.size(), root + 26 + 6);
  const std::vector<unsigned char> own(bytes.begin() + static_cast<long>(root), bytes.end());
  const std::vector<unsigned char> expected = {1,    0,    0,    0,     // version word
                                               0x22, 0x22, 0x22, 0x22,  // secondary version
                                               0x11, 0x11, 0x11, 0x11,  // primary version
                                               0x33, 0x33,              // number
                                               0x44, 0x44, 0x44, 0x44,  // first value
                                               0x55, 0x55, 0x55, 0x55,  // second value
                                               1,    0,    0,    0,    2, 0, 0, 0, 'a', 'b'};
  EXPECT_EQ(own, expected);
}

TEST(GPMDVersionInfoTest, RestoreReplacesTheStrings) {
  GPMDVersionInfo written(0x10002, 0x30004, 9, 77);
  written.AddString("first");
  written.AddString("");
  written.AddString("third");
  const auto bytes = Save(written);

  GPMDVersionInfo target;
  // This string must be gone after the restore; appending to the old list would give four strings
  // instead of three.
  target.AddString("left over");
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  target.restoreGuts(*reader.GetStream());
  ASSERT_TRUE(reader.GetStream()->good());
  EXPECT_TRUE(target.IsSame(written));
  EXPECT_EQ(target.GetStrings(),
            (std::vector<RWCString>{RWCString("first"), RWCString(""), RWCString("third")}));

  GPMDVersionInfo copy(written);
  copy.ClearStrings();
  EXPECT_FALSE(copy.IsSame(written));
  copy = written;
  EXPECT_TRUE(copy.IsSame(written));
  copy.SetSecondValue(1);
  EXPECT_FALSE(copy.IsSame(written));
}

TEST(GPMDVersionInfoTest, StringCountBeyondTheInputFails) {
  GPMDVersionInfo written(1, 2, 3, 0);
  auto bytes = Save(written);
  // With no strings stored, the count is the last field, so its low byte sits four bytes from the
  // end.
  const size_t countAt = bytes.size() - 4;
  // The top byte stays 0, which makes the count 0x00FFFFFF, about 16.7 million strings with no
  // bytes behind them.
  bytes[countAt] = bytes[countAt + 1] = bytes[countAt + 2] = 0xFF;
  GPMDVersionInfo target;
  target.AddString("kept");
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  target.restoreGuts(*reader.GetStream());
  EXPECT_FALSE(reader.GetStream()->good());
  EXPECT_EQ(target.GetStrings(), std::vector<RWCString>{RWCString("kept")});
  // The stored number is 3, so a 1 here shows that fields read before the bad count did not reach
  // the target.
  EXPECT_EQ(target.GetNumber(), 1);
}

}  // namespace
