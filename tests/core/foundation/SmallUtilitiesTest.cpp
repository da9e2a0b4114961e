// Tests of the small value classes: memory budget, hash key, library identity.
#include <gtest/gtest.h>

#include "foundation/GKey32.h"
#include "foundation/GLibraryIdentity.h"
#include "foundation/GMemoryBudget.h"

namespace {

// The budget tests run one object through a sequence in which each expected number depends on the
// calls before it, so their lines cannot be reordered. The key and identity tests compare single
// results with fixed values.
TEST(GMemoryBudgetTest, ReserveAndReleaseStayWithinTheLimit) {
  GMemoryBudget budget(100);
  // The result is what remains, not what was granted: 100 - 60 = 40. The next request for 60
  // exceeds that and takes just the 40.
  EXPECT_EQ(budget.Reserve(60), 40u);
  EXPECT_EQ(budget.Reserve(60), 0u);
  EXPECT_EQ(budget.GetAvailable(), 0u);
  EXPECT_EQ(budget.GetUsed(), 100u);
  EXPECT_EQ(budget.Release(30), 30u);
  EXPECT_EQ(budget.Reserve(30), 0u);  // exactly what is left
  EXPECT_EQ(budget.GetUsed(), 100u);
  EXPECT_EQ(budget.Release(1000), 100u);
  EXPECT_EQ(budget.GetUsed(), 0u);
  // The largest request is cut to the limit instead of wrapping around.
  EXPECT_EQ(budget.Reserve(0xFFFFFFFFu), 0u);
  EXPECT_EQ(budget.GetAvailable(), 0u);
}

TEST(GMemoryBudgetTest, LimitChangesStartFromNothingUsed) {
  GMemoryBudget budget;
  EXPECT_EQ(budget.GetLimit(), 0x100000u);
  EXPECT_EQ(budget.GetAvailable(), 0x100000u);
  budget.Reserve(10);
  // The 10 reserved above are forgotten, otherwise 40 would remain.
  EXPECT_EQ(budget.SetLimit(50), 50u);
  EXPECT_EQ(budget.GetAvailable(), 50u);
  budget.Reserve(20);
  const GMemoryBudget copy = budget;
  EXPECT_EQ(copy, budget);
  EXPECT_EQ(budget.Reset(), 50u);
  EXPECT_EQ(budget.GetAvailable(), 50u);
  // The limits agree but the copy still has 20 used, so equality covers usage too.
  EXPECT_NE(copy, budget);
}

TEST(GKey32Test, HashFoldsTheHalves) {
  struct Case {
    const char* edge;
    uint32_t value;
    uint32_t hash;
  };
  const Case cases[] = {
      {"equal halves cancel", 0x00010001u, 0},
      {"low half only", 0x0000BEEFu, 0xBEEF},
      {"high half only", 0xFFFF0000u, 0xFFFF},
      {"mixed", 0x12345678u, 0x444C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The hash is the upper 16 bits XOR the lower 16: 0x1234 ^ 0x5678 = 0x444C.
    EXPECT_EQ(GKey32::Hash(GKey32(c.value)), c.hash);
  }
  EXPECT_EQ(GKey32(7), GKey32(7));
  EXPECT_NE(GKey32(7), GKey32());
}

TEST(GLibraryIdentityTest, ReportsTheReleaseIdentity) {
  uint32_t version = 0;
  uint32_t revision = 0;
  EXPECT_EQ(GetLibraryVersion(version, revision), 0x40002u);
  EXPECT_EQ(version, 0x40002u);
  EXPECT_EQ(revision, 0x10008u);
  EXPECT_EQ(GetLibraryBuildDate(), RWCString("Apr 14 2000"));
  EXPECT_EQ(GetLibraryBuildTime(), RWCString("22:35:22"));
  EXPECT_EQ(GetLibraryPatchLevel(), 0u);
  EXPECT_EQ(GetLibraryBuildFlags(), 0u);
  EXPECT_EQ(GetLibraryDebugLevel(), 0u);
}

}  // namespace
