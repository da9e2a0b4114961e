// The composite dumper's listing: one line per object with its indentation,
// the anonymous marker, id, class ID, address and reference count; a
// peripheral's states with the flag; children one level deeper.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "foundation/GPersistableNumbers.h"
#include "foundation/MPersistentComposite.h"
#include "pdl/GCompositeDumper.h"
#include "pdl/pjl/GPJL.h"

namespace {

// Writes the pointer through operator<<, whose text depends on the standard library in use, so the
// expected listings are put together at run time instead of holding fixed addresses.
std::string AddressOf(const void* object) {
  std::ostringstream text;
  text << object;
  return text.str();
}

TEST(GCompositeDumperTest, NullObjectWritesItsMarkerAfterTheIndentation) {
  std::ostringstream out;
  GCompositeDumper dumper(out);
  // Both calls append to the same stream, so the check below sees their lines end to end: level 0
  // puts nothing before the marker, level 2 puts "  |" twice. A null object still returns 1, the
  // same value as a listed tree.
  EXPECT_EQ(dumper.Dump(nullptr, 0), 1);
  EXPECT_EQ(dumper.DumpTree(nullptr, 2), 1);
  EXPECT_EQ(out.str(), "NULL Composite!\n  |  |NULL Composite!\n");
}

TEST(GCompositeDumperTest, TreeListsEachChildOneLevelDeeper) {
  MPersistentComposite root(0);
  auto* named = new GPersistableULong(5);
  named->SetId(17);
  root.AddChild(named);
  auto* inner = new MPersistentComposite(0);
  inner->AddChild(new GPersistableULong(6));
  root.AddChild(inner);

  std::ostringstream out;
  GCompositeDumper dumper(out);
  EXPECT_EQ(dumper.DumpTree(&root, 0), 1);
  const GObjectBase* leaf = nullptr;
  {
    // The iterator must be advanced once before Current() gives the first child. The inner block
    // frees it before the expected text reads any reference count.
    std::unique_ptr<GIteratorBase> it(inner->CreateIterator());
    ASSERT_TRUE(it->Advance());
    leaf = it->Current();
  }
  const std::string composite = " (" + std::to_string(ClassId::MPersistentComposite) + ") @ ";
  const std::string number = " (" + std::to_string(ClassId::GPersistableULong) + ") @ ";
  // The root's count is a literal 1, while each child's is its References() plus one, so the test
  // does not depend on how many references AddChild leaves. Only the child with ID 17 goes without
  // the anonymous marker; the three with ID 0 carry it.
  EXPECT_EQ(out.str(), " kAnonymousID (0) = " + composite + AddressOf(&root) + " R=1\n" +
                           "  |  (17) = " + number + AddressOf(named) +
                           " R=" + std::to_string(named->References() + 1) + "\n" +
                           "  | kAnonymousID (0) = " + composite + AddressOf(inner) +
                           " R=" + std::to_string(inner->References() + 1) + "\n" +
                           "  |  | kAnonymousID (0) = " + number + AddressOf(leaf) +
                           " R=" + std::to_string(leaf->References() + 1) + "\n");
}

TEST(GCompositeDumperTest, PeripheralStatesOnlyWithTheFlag) {
  GPJL peripheral;
  std::ostringstream withStates;
  GCompositeDumper(withStates).Dump(&peripheral, 1);
  // regex_match has to consume the whole listing, and a dot does not match a newline, so each of
  // the three states must fill exactly one line, indented one level deeper than its heading.
  const std::regex expected(
      "  \\| kAnonymousID \\(0\\) =  \\(\\d+\\) @ \\S+ R=\\d+\n"
      "  \\|-State:\n"
      "  \\|  \\|.*\n"
      "  \\|-Default:\n"
      "  \\|  \\|.*\n"
      "  \\|-Config:\n"
      "  \\|  \\|.*\n"
      "  \\|----------\n");
  EXPECT_TRUE(std::regex_match(withStates.str(), expected)) << withStates.str();

  std::ostringstream withoutStates;
  // The explicit 0 turns the states off; the dumper above leaves the argument out and so shows
  // that they are on by default. One newline means that just the object's own line was written.
  GCompositeDumper(withoutStates, 0).Dump(&peripheral, 1);
  const std::string listing = withoutStates.str();
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 1) << listing;
}

}  // namespace
