// The printer identifier: names from the spooler's level-2 information, the
// handle kept only when given, and the two comparisons the driver server uses.
#include <gtest/gtest.h>

#include <vector>

#include "driver/GNTPrinterIdentifier.h"
#include "tests/core/driver/NTDriverFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinSpooler.h"

namespace {

class GNTPrinterIdentifierTest : public ::testing::Test {
 protected:
  // The scoped root is a member, so it is already in place when SetUp runs and installs the queue.
  void SetUp() override { ASSERT_TRUE(ntdriver::InstallPrinter(u"Office Laser", nullptr)); }
  ScopedSettingsRoot root_;
};

// The lookup ignores case, and the spelling kept is the queue's own, not the caller's. Opening the
// queue to ask for its names must not leave a handle in the identifier.
TEST_F(GNTPrinterIdentifierTest, NameAloneTakesTheQueuesOwnNamesButNoHandle) {
  const GNTPrinterIdentifier identifier(nullptr, u"office LASER");
  EXPECT_EQ(identifier.GetHandle(), nullptr);
  EXPECT_EQ(identifier.GetPrinterName(), RWWString(u"Office Laser"));
  EXPECT_EQ(identifier.GetModelName(), RWWString(ntdriver::kModel));
  EXPECT_EQ(identifier.GetPortName(), RWWString(u"LPT1:"));
}

TEST_F(GNTPrinterIdentifierTest, AGivenHandleIsKeptAndAsked) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office Laser", &printer, nullptr));
  // The name is empty, so all the names checked below can only have come through the handle. The
  // handle stays the test's to close.
  const GNTPrinterIdentifier identifier(printer, u"");
  EXPECT_EQ(identifier.GetHandle(), printer);
  EXPECT_EQ(identifier.GetPrinterName(), RWWString(u"Office Laser"));
  EXPECT_EQ(identifier.GetModelName(), RWWString(ntdriver::kModel));
  ClosePrinter(printer);
}

TEST_F(GNTPrinterIdentifierTest, UnknownPrinterKeepsTheGivenNameOnly) {
  const GNTPrinterIdentifier identifier(nullptr, u"Nowhere");
  EXPECT_EQ(identifier.GetHandle(), nullptr);
  EXPECT_EQ(identifier.GetPrinterName(), RWWString(u"Nowhere"));
  EXPECT_EQ(identifier.GetModelName(), RWWString());
  EXPECT_EQ(identifier.GetPortName(), RWWString());
}

TEST_F(GNTPrinterIdentifierTest, EqualityNeedsHandleAndAllNamesSameModelOnlyTheModel) {
  // Only the addresses of these two ints are used, as two distinct handle values. Nothing opens or
  // reads them.
  int handles[2] = {};
  const GNTPrinterIdentifier base(&handles[0], u"Laser", u"Model", u"LPT1:");
  struct Case {
    const char* edge;
    GNTPrinterIdentifier other;
    int equal;
    int sameModel;
  };
  // Each entry changes one part of the base. A different handle, printer or port ends equality but
  // not the model match. Model names are compared exactly: "MODEL" and "Model " with a trailing
  // space are both other models.
  const std::vector<Case> cases = {
      {"identical", GNTPrinterIdentifier(&handles[0], u"Laser", u"Model", u"LPT1:"), 1, 1},
      {"other handle", GNTPrinterIdentifier(&handles[1], u"Laser", u"Model", u"LPT1:"), 0, 1},
      {"other printer", GNTPrinterIdentifier(&handles[0], u"Laser 2", u"Model", u"LPT1:"), 0, 1},
      {"other port", GNTPrinterIdentifier(&handles[0], u"Laser", u"Model", u"LPT2:"), 0, 1},
      {"model differs in case", GNTPrinterIdentifier(&handles[0], u"Laser", u"MODEL", u"LPT1:"), 0,
       0},
      {"longer model", GNTPrinterIdentifier(&handles[0], u"Laser", u"Model ", u"LPT1:"), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base.IsEqual(c.other), c.equal) << c.edge;
    // Equality is asked from both sides, since it must not depend on which identifier does the
    // comparing.
    EXPECT_EQ(c.other.IsEqual(base), c.equal) << c.edge;
    EXPECT_EQ(base.IsSameModel(c.other), c.sameModel) << c.edge;
  }
  // The names match the base in full, yet both comparisons must answer 0, even the one that only
  // looks at the model, because this is another type of identifier.
  const TestIdentifier foreign(0, u"Laser", u"Model", u"LPT1:");
  EXPECT_EQ(base.IsEqual(foreign), 0);
  EXPECT_EQ(base.IsSameModel(foreign), 0);
}

}  // namespace
