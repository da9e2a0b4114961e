#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "foundation/GBinaryData.h"
#include "foundation/GStreamWrappers.h"

namespace {

uint8_t* NewBytes(const char* text, uint32_t length) {
  auto* bytes = new uint8_t[length];
  std::memcpy(bytes, text, length);
  return bytes;
}

std::vector<uint8_t> SaveGuts(const GBinaryData& block) {
  std::vector<uint8_t> buffer(block.binaryStoreSize() + 16);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  block.saveGuts(*writer.GetStream());
  EXPECT_TRUE(writer.GetStream()->good());
  buffer.resize(writer.GetPosition());
  return buffer;
}

// Restores guts into *block; answers the stream's state.
bool RestoreGuts(const std::vector<uint8_t>& bytes, GBinaryData* block) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  block->restoreGuts(*reader.GetStream());
  return reader.GetStream()->good();
}

// Offset of the length field in the saved guts: after the root's 12 bytes and
// this level's version word.
constexpr size_t kLengthOffset = 16;

// With the sanitizers, a block freed twice, freed while borrowed or never
// freed fails these tests.
TEST(GBinaryDataTest, OwnershipFollowsTheFlag) {
  uint8_t borrowed[3] = {1, 2, 3};
  GBinaryData block(borrowed, 3, 0, 5);
  block.SetData(NewBytes("wxyz", 4), 4, 1);  // the borrowed block is not freed
  EXPECT_EQ(block.GetLength(), 4u);
  EXPECT_EQ(block.IsOwner(), 1);

  const GBinaryData copy(block);
  EXPECT_NE(copy.GetData(), block.GetData());
  EXPECT_EQ(copy.IsOwner(), 1);
  EXPECT_TRUE(copy.IsSame(block));

  std::unique_ptr<uint8_t[]> detached(block.Detach());
  EXPECT_EQ(std::memcmp(detached.get(), "wxyz", 4), 0);
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetLength(), 0u);

  block.SetData(borrowed, 3, 0);
  block.Clear();
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(borrowed[2], 3);
}

TEST(GBinaryDataTest, RestoredBlockIsOwnedWhateverTheStoredFlag) {
  uint8_t borrowed[5] = {'h', 'e', 'l', 'l', 'o'};
  const GBinaryData original(borrowed, 5, 0, 9);
  const auto bytes = SaveGuts(original);
  ASSERT_EQ(bytes.size(), original.binaryStoreSize());

  GBinaryData restored(NewBytes("old", 3), 3, 1, 0);  // replaced and freed
  ASSERT_TRUE(RestoreGuts(bytes, &restored));
  EXPECT_EQ(restored.IsOwner(), 1);
  EXPECT_NE(restored.GetData(), borrowed);
  EXPECT_TRUE(restored.IsSame(original));
}

TEST(GBinaryDataTest, StoredLengthBeyondTheInputFailsWithoutAllocating) {
  uint8_t data[4] = {1, 2, 3, 4};
  const auto bytes = SaveGuts(GBinaryData(data, 4, 0, 1));
  const struct {
    const char* edge;
    uint32_t length;
  } cases[] = {{"one byte more than remains", 5}, {"garbage length", 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    auto damaged = bytes;
    std::memcpy(damaged.data() + kLengthOffset, &c.length, 4);  // little-endian host
    GBinaryData restored;
    EXPECT_FALSE(RestoreGuts(damaged, &restored));
    EXPECT_EQ(restored.GetData(), nullptr);
    EXPECT_EQ(restored.GetLength(), 0u);
  }
}

TEST(GBinaryDataTest, EqualityNeedsRootLengthAndBytes) {
  uint8_t abc[3] = {'a', 'b', 'c'};
  uint8_t abd[3] = {'a', 'b', 'd'};
  const GBinaryData block(abc, 3, 0, 1);
  EXPECT_TRUE(block.IsSame(GBinaryData(abc, 3, 0, 1)));   // same pointer
  EXPECT_FALSE(block.IsSame(GBinaryData(abc, 3, 0, 2)));  // the root compares ids
  EXPECT_FALSE(block.IsSame(GBinaryData(abd, 3, 0, 1)));
  EXPECT_FALSE(block.IsSame(GBinaryData(abc, 2, 0, 1)));
  EXPECT_FALSE(block.IsSame(GObjectBase(1)));
}

// Random tails after a valid root and version: any result but a crash, a
// leak or a huge allocation.
TEST(GBinaryDataTest, RandomGutsNeverCrash) {
  const auto header = SaveGuts(GBinaryData(7));
  std::mt19937 random(114);
  for (int round = 0; round < 500; ++round) {
    std::vector<uint8_t> bytes(header.begin(), header.begin() + kLengthOffset);
    const size_t tail = random() % 64;
    for (size_t i = 0; i < tail; ++i) bytes.push_back(static_cast<uint8_t>(random()));
    if (round % 2 == 0 && tail >= 4) {  // a small length, which the tail may hold
      const uint32_t length = random() % 64;
      std::memcpy(bytes.data() + kLengthOffset, &length, 4);
    }
    GBinaryData restored;
    if (RestoreGuts(bytes, &restored)) {
      EXPECT_LE(restored.GetLength(), tail);
    } else {
      EXPECT_EQ(restored.GetLength(), 0u);
    }
  }
}

}  // namespace
