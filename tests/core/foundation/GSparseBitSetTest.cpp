/*
 * Checks a set of 32-bit bit numbers that stores its bits in chunks created on demand. The tests
 * set and reset bits, then read the contents back through ForEach, whose callback collects the
 * visited numbers in order, and count chunks to see when storage appears or goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/GSparseBitSet.h"

namespace {

struct Visits {
  std::vector<uint32_t> bits;
  int result = 0;  // what each call answers
};

// The answer grows by one with each call, so the value ForEach returns tells which call it came
// from.
int Record(uint32_t bit, void* user) {
  auto* visits = static_cast<Visits*>(user);
  visits->bits.push_back(bit);
  return visits->result++;
}

std::vector<uint32_t> SetBits(const GSparseBitSet& set) {
  Visits visits;
  set.ForEach(Record, &visits);
  return visits.bits;
}

TEST(GSparseBitSetTest, ChunksAreCreatedInAscendingOrder) {
  GSparseBitSet set;
  set.Set(300);
  set.Set(5);
  set.Set(130);
  set.Set(131);
  set.Set(5);
  // Three fits chunks of 128 bits: 5 lies in chunk 0, 130 and 131 in chunk 1, and 300 in chunk 2.
  EXPECT_EQ(set.GetChunkCount(), 3u);
  EXPECT_EQ(SetBits(set), (std::vector<uint32_t>{5, 130, 131, 300}));
}

TEST(GSparseBitSetTest, BitsAtChunkAndRangeEdges) {
  const uint32_t edges[] = {0xFFFFFFFFu, 0, 127, 128, 255, 256, 0x7FFFFFFFu, 0x80000000u};
  GSparseBitSet set;
  for (uint32_t bit : edges) set.Set(bit);
  EXPECT_EQ(SetBits(set),
            (std::vector<uint32_t>{0, 127, 128, 255, 256, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}));
  for (uint32_t bit : edges) {
    SCOPED_TRACE(bit);
    EXPECT_EQ(set.Test(bit), 1);
  }
  const uint32_t neighbours[] = {1, 126, 129, 254, 257, 0x7FFFFFFEu, 0x80000001u, 0xFFFFFFFEu};
  for (uint32_t bit : neighbours) {
    SCOPED_TRACE(bit);
    EXPECT_EQ(set.Test(bit), 0);
  }
}

TEST(GSparseBitSetTest, ResetClearsOnlyExistingBits) {
  GSparseBitSet set;
  set.Set(10);
  set.Set(11);
  // Resetting a bit whose chunk does not exist must not create that chunk.
  set.Reset(1000);
  EXPECT_EQ(set.GetChunkCount(), 1u);
  EXPECT_EQ(set.Test(1000), 0);
  set.Reset(10);
  EXPECT_EQ(set.Test(10), 0);
  EXPECT_EQ(set.Test(11), 1);
  EXPECT_EQ(SetBits(set), std::vector<uint32_t>{11});
}

TEST(GSparseBitSetTest, ForEachVisitsEveryBitAndAnswersTheLastResult) {
  GSparseBitSet set;
  Visits none;
  EXPECT_EQ(set.ForEach(Record, &none), 0);
  EXPECT_TRUE(none.bits.empty());

  set.Set(1);
  set.Set(2);
  set.Set(200);
  Visits visits;  // the first call answers 0, which must not stop the walk
  // The three calls answer 0, 1 and 2, and the last one counts.
  EXPECT_EQ(set.ForEach(Record, &visits), 2);
  EXPECT_EQ(visits.bits, (std::vector<uint32_t>{1, 2, 200}));
}

TEST(GSparseBitSetTest, ClearEmptiesTheSetForReuse) {
  GSparseBitSet set;
  for (uint32_t bit = 0; bit < 2000; bit += 7) set.Set(bit);
  set.Clear();
  // Clear drops the chunks themselves; zeroing their bits would leave the count above 0.
  EXPECT_EQ(set.GetChunkCount(), 0u);
  EXPECT_EQ(set.Test(0), 0);
  set.Set(42);
  EXPECT_EQ(SetBits(set), std::vector<uint32_t>{42});
}

}  // namespace
