// Capability bit sets: growth and tests, and the stored form byte for byte
// (bit n in byte n / 8 at bit n % 8, least significant bit first).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/GCapabilities.h"
#include "rw/RWvstream.h"

namespace {

// The capability level of the stored form: everything after the root level
// (12 bytes: version, id, serial).
std::vector<uint8_t> StoredLevel(const GCapabilities& capabilities) {
  std::ostringstream out;
  RWpostream stream(out);
  capabilities.saveGuts(stream);
  const std::string bytes = out.str();
  // The reported size covers both levels, so it is compared before the root level is cut off.
  EXPECT_EQ(bytes.size(), capabilities.binaryStoreSize());
  return std::vector<uint8_t>(bytes.begin() + 12, bytes.end());
}

// `numberOfBits` is the length the set starts with; a bit at or past it makes the set grow to that
// bit's number plus one.
struct LayoutCase {
  const char* name;
  uint32_t numberOfBits;
  std::vector<uint32_t> bits;
  std::vector<uint8_t> level;  // version 1, bit count, then the bit bytes
};

// For bits 1, 8 and 11, bit 1 gives 0x02 in byte 0, while bits 8 and 11 are bits 0 and 3 of byte
// 1, 0x01 + 0x08 = 0x09. The version and the count take four bytes each, low byte first.
TEST(GCapabilitiesStoredForm, BitsAreStoredLeastSignificantFirst) {
  const std::vector<LayoutCase> cases = {
      {"empty: count 0, no bytes", 0, {}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"bit 0 alone", 0, {0}, {1, 0, 0, 0, 1, 0, 0, 0, 0x01}},
      {"bits 9 and 3 grow the set to 10", 0, {9, 3}, {1, 0, 0, 0, 10, 0, 0, 0, 0x08, 0x02}},
      {"12 bits take two bytes", 12, {1, 8, 11}, {1, 0, 0, 0, 12, 0, 0, 0, 0x02, 0x09}},
      {"the top bit of each byte", 16, {7, 15}, {1, 0, 0, 0, 16, 0, 0, 0, 0x80, 0x80}},
      {"17 bits take a third byte", 0, {16}, {1, 0, 0, 0, 17, 0, 0, 0, 0x00, 0x00, 0x01}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    GCapabilities capabilities(5, c.numberOfBits, c.bits.data(),
                               static_cast<uint16_t>(c.bits.size()));
    EXPECT_EQ(StoredLevel(capabilities), c.level);
  }
}

TEST(GCapabilitiesStoredForm, RestoreMasksBitsPastTheLengthAndKeepsBitsForCountZero) {
  const uint8_t level[] = {1, 0, 0, 0, 12, 0, 0, 0, 0x02, 0xF9};  // bits 12..15 set in the bytes
  std::ostringstream out;
  RWpostream writer(out);
  GCapabilities(5).saveGuts(writer);  // the root level of an id-5 object
  // The root level comes from a real object and the capability level is written by hand, because
  // no set built through the class would carry bits past its length.
  std::string bytes = out.str().substr(0, 12);
  bytes.append(reinterpret_cast<const char*>(level), sizeof level);

  std::istringstream in(bytes);
  RWpistream reader(in);
  GCapabilities restored;
  restored.restoreGuts(reader);
  ASSERT_TRUE(reader.good());
  const uint32_t expected[] = {1, 8, 11};
  EXPECT_TRUE(restored.IsSame(GCapabilities(5, 12, expected, 3)));
  // 0xF9 holds bits 8 and 11 in its low half and bits 12 to 15 in its high half. A length of 12
  // keeps only the low half, 0x09.
  EXPECT_EQ(restored.GetBits().data()[1], 0x09);

  // The explicit length of 8 is needed because the literal contains zero bytes, at which a plain C
  // string would end.
  const std::string empty = bytes.substr(0, 12) + std::string("\x01\0\0\0\0\0\0\0", 8);
  std::istringstream emptyIn(empty);
  RWpistream emptyReader(emptyIn);
  // Reads into the object that already holds three bits on purpose: a fresh one could not show
  // that a count of zero leaves the old bits alone.
  restored.restoreGuts(emptyReader);
  EXPECT_EQ(restored.GetSize(), 12u);
  EXPECT_EQ(restored.CountCapabilities(), 3u);
}

TEST(GCapabilities, GrowsWhenSettingAndNeverWhenClearing) {
  GCapabilities capabilities(1);
  capabilities.SetCapability(0);
  EXPECT_EQ(capabilities.GetSize(), 1u);
  EXPECT_TRUE(capabilities.HasCapability(0));
  EXPECT_FALSE(capabilities.HasCapability(1));

  const uint32_t some[] = {9, 3};
  capabilities.SetCapabilities(some, 2);
  EXPECT_EQ(capabilities.GetSize(), 10u);
  EXPECT_EQ(capabilities.CountCapabilities(), 3u);

  // Clearing past the end adds nothing, and clearing the highest bit, 9, does not shorten the set.
  capabilities.ClearCapability(50);
  capabilities.ClearCapability(9);
  EXPECT_EQ(capabilities.GetSize(), 10u);
  EXPECT_FALSE(capabilities.HasCapability(9));

  // The length would have to be this number plus one, which does not fit in 32 bits and would wrap
  // to 0.
  capabilities.SetCapability(0xFFFFFFFFu);  // cannot be stored: ignored
  EXPECT_EQ(capabilities.GetSize(), 10u);
}

TEST(GCapabilities, ListTests) {
  const uint32_t bits[] = {2, 5};
  GCapabilities capabilities(1, 8, bits, 2);
  const uint32_t both[] = {5, 2};
  const uint32_t oneBeyond[] = {2, 8};
  const uint32_t neither[] = {3, 40};
  EXPECT_TRUE(capabilities.HasAllCapabilities(both, 2));
  EXPECT_FALSE(capabilities.HasAllCapabilities(oneBeyond, 2));
  // Bit 8 lies just outside a set of 8 bits and counts as not set, so bit 2 alone decides this
  // answer.
  EXPECT_TRUE(capabilities.HasAnyCapability(oneBeyond, 2));
  EXPECT_FALSE(capabilities.HasAnyCapability(neither, 2));
  EXPECT_FALSE(capabilities.AllInRange(oneBeyond, 2));
  EXPECT_TRUE(capabilities.AllInRange(both, 2));
  // With an empty list "all" holds and "any" does not.
  EXPECT_TRUE(capabilities.HasAllCapabilities(neither, 0));
  EXPECT_FALSE(capabilities.HasAnyCapability(both, 0));
  EXPECT_TRUE(capabilities.AllInRange(nullptr, 3));
  // Equal bits of another length are another set.
  EXPECT_FALSE(capabilities.IsSame(GCapabilities(1, 9, bits, 2)));
  EXPECT_TRUE(capabilities.IsSame(GCapabilities(1, 8, both, 2)));
}

}  // namespace
