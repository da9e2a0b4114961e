// The threshold matrix: lookups, the row cursor, bounded copies and the two
// stored versions.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "foundation/GDitherMatrix.h"

namespace {

// 3 columns, 2 rows.
const uint8_t kThresholds[6] = {10, 20, 30, 40, 50, 60};

TEST(GDitherMatrix, GetValueIsZeroOutsideTheMatrix) {
  const GDitherMatrix matrix(3, 2, kThresholds, 600, 1);
  // GetValue takes the row first, while the constructor takes the width first: row 1, column 2 is
  // index 1 * 3 + 2 = 5, which holds 60.
  EXPECT_EQ(matrix.GetValue(1, 2), 60);
  EXPECT_EQ(matrix.GetValue(0, 1), 20);
  EXPECT_EQ(matrix.GetValue(2, 0), 0) << "row = height";
  EXPECT_EQ(matrix.GetValue(0, 3), 0) << "column = width";
  EXPECT_EQ(matrix.GetParameter(), 600);
  EXPECT_EQ(matrix.GetState(), 0u);
}

TEST(GDitherMatrix, CursorWrapsWithinTheRow) {
  GDitherMatrix matrix(3, 2, kThresholds, 600, 1);
  // StartRow takes the column before the row, the reverse of GetValue. Column 2 of row 1 gives 60,
  // then the cursor wraps to 40 in the same row.
  matrix.StartRow(2, 1);
  std::vector<uint8_t> values;
  for (int i = 0; i < 4; ++i) values.push_back(matrix.NextValue());
  EXPECT_EQ(values, (std::vector<uint8_t>{60, 40, 50, 60}));
}

TEST(GDitherMatrix, GetRotatedRowHonoursTheCapacity) {
  GDitherMatrix matrix(3, 2, kThresholds, 600, 1);
  uint8_t buffer[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // The capacity of 4 exceeds the width of 3, yet one row is written: from column 1 of row 1 it
  // runs 50, 60, wraps to 40 and leaves the last two bytes alone.
  EXPECT_EQ(matrix.GetRotatedRow(buffer, 4, 1, 1), 1u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5),
            (std::vector<uint8_t>{50, 60, 40, 0xEE, 0xEE}));
  EXPECT_EQ(matrix.NextValue(), 50) << "the cursor is set like StartRow";

  uint8_t small[3] = {0xEE, 0xEE, 0xEE};
  // Here the capacity of 2 cuts the row short: 30 from column 2, then 10 after the wrap; the third
  // byte stays 0xEE.
  matrix.GetRotatedRow(small, 2, 2, 0);
  EXPECT_EQ(std::vector<uint8_t>(small, small + 3), (std::vector<uint8_t>{30, 10, 0xEE}));
}

TEST(GDitherMatrix, CopyMatrixStaysInsideTheMatrix) {
  const GDitherMatrix matrix(3, 2, kThresholds, 600, 1);
  std::vector<uint8_t> buffer(12, 0xEE);
  EXPECT_EQ(matrix.CopyMatrix(buffer.data(), 3, 2), 6u);
  EXPECT_EQ(buffer,
            (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(matrix.CopyMatrix(buffer.data(), 4, 3), 6u) << "asked for more than it holds";
  EXPECT_EQ(GDitherMatrix().CopyMatrix(buffer.data(), 0, 0), 0u);
}

TEST(GDitherMatrix, CopiesTakeANewRootPart) {
  GDitherMatrix matrix(3, 2, kThresholds, 600, 9);
  matrix.SetState(1);
  const GDitherMatrix copy(matrix);
  EXPECT_EQ(copy.GetId(), 0);
  EXPECT_EQ(copy.GetState(), 1u);
  EXPECT_EQ(copy.GetValue(1, 1), 50);
  EXPECT_FALSE(copy.IsSame(matrix)) << "equal fields, different root part";
  GDitherMatrix assigned(1, 1, kThresholds, 300, 9);
  assigned = matrix;
  EXPECT_TRUE(assigned.IsSame(matrix));
}

// Writes the matrix's guts with the given version word, with or without the
// state word.
std::string StoredMatrix(uint32_t version, bool withState) {
  std::ostringstream out;
  {
    RWpostream stream(out);
    GObjectBase root(4);
    // The qualified call writes only the root part, with ID 4, which the restore test looks for
    // afterwards.
    root.GObjectBase::saveGuts(stream);
    // Two size bytes, 2 and 1, announce 2 * 1 = 2 thresholds, 7 and 8; then come the parameter
    // and, if wanted, the state.
    stream << version << uint8_t{2} << uint8_t{1};
    stream << uint8_t{7} << uint8_t{8} << uint16_t{300};
    if (withState) stream << uint32_t{5};
  }
  return out.str();
}

TEST(GDitherMatrix, RestoresBothStoredVersions) {
  struct Case {
    const char* edge;
    uint32_t version;
    bool withState;
    uint16_t parameter;
    uint32_t state;
  } const cases[] = {
      {"version 2 reads the state", 2, true, 300, 5},
      {"version 1 has no state; the state keeps its value", 1, false, 300, 3},
      {"another version reads nothing more", 3, true, 600, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    GDitherMatrix matrix(3, 2, kThresholds, 600, 1);
    // State 3 differs from the stored 5, so a state that was read can be told from one that was
    // kept.
    matrix.SetState(3);
    std::istringstream in(StoredMatrix(c.version, c.withState));
    RWpistream stream(in);
    matrix.restoreGuts(stream);
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(matrix.GetParameter(), c.parameter);
    EXPECT_EQ(matrix.GetState(), c.state);
    // The ID is 4 even for version 3, because the root part is read before the version word.
    EXPECT_EQ(matrix.GetId(), 4);
  }
}

TEST(GDitherMatrix, ACutStreamLeavesTheMatrixAsItWas) {
  const std::string stored = StoredMatrix(2, true);
  GDitherMatrix matrix(3, 2, kThresholds, 600, 1);
  // Only the last byte of the state word is missing, so the sizes and thresholds were readable.
  // They must still not reach the matrix until the whole record has been read.
  std::istringstream in(stored.substr(0, stored.size() - 1));
  RWpistream stream(in);
  matrix.restoreGuts(stream);
  EXPECT_TRUE(stream.fail());
  EXPECT_EQ(matrix.GetWidth(), 3);
  EXPECT_EQ(matrix.GetValue(1, 2), 60);
}

}  // namespace
