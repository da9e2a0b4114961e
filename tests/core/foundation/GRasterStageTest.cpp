// The generic raster stages: pass-through, scaling, invert-and-pad.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/GInvertPadStage.h"
#include "foundation/GPaletteTable.h"
#include "foundation/GRasterStage.h"
#include "foundation/GScalingStage.h"
#include "tests/core/foundation/RasterTestSource.h"

namespace {

// One fetched row together with the values the stage returned beside it.
struct Fetched {
  std::vector<uint8_t> bytes;
  int16_t rowNumber;
  uint8_t repeatCount;
  uint8_t rowStep;
};

// Fetches until the stage reports the end of data (at most `limit` rows).
std::vector<Fetched> FetchAll(GRasterStage& stage, size_t limit = 100) {
  std::vector<Fetched> rows;
  // Sized from GetBufferSize, so the stage must have been prepared and must report enough room for
  // whatever it writes.
  std::vector<uint8_t> buffer(stage.GetBufferSize());
  for (size_t i = 0; i < limit; ++i) {
    // Starts at -1, which is no valid row number, so a stage that leaves the argument unset shows
    // up in the comparison.
    int16_t rowNumber = -1;
    uint32_t length = 0;
    uint8_t repeatCount = 0;
    uint8_t rowStep = 0;
    EXPECT_EQ(stage.Fetch(buffer.data(), rowNumber, length, repeatCount, rowStep), 0);
    // A length of 0 with a return value of 0 is the end of data, not an error.
    if (length == 0) break;
    EXPECT_LE(length, buffer.size());
    // The bytes are copied out because the next fetch overwrites the same buffer.
    rows.push_back({std::vector<uint8_t>(buffer.begin(), buffer.begin() + length), rowNumber,
                    repeatCount, rowStep});
  }
  return rows;
}

TEST(GSourceRowStage, PassesRowsThroughUnderItsOwnRectangle) {
  TestRowSource source({{{1, 2, 3}, 2}}, 3, 8, 16);
  GPaletteTable palette;
  source.palette = &palette;
  // The rectangle is 3 wide and 1 high, like the source, but starts at 10, 20. That offset shows
  // that the stage reports its own rectangle while depth, palette and rows come from the source.
  GSourceRowStage stage(GRect16(10, 20, 13, 21));
  stage.SetSource(&source);
  ASSERT_EQ(stage.Prepare(), 1);

  GRect16 rect;
  EXPECT_EQ(stage.GetRect(rect), GRect16(10, 20, 13, 21));
  EXPECT_EQ(stage.GetDepth(), 8);
  EXPECT_EQ(stage.GetPalette(), &palette);
  // The source announces 16 bytes although its row has 3, and the stage must pass the larger
  // figure on.
  EXPECT_EQ(stage.GetBufferSize(), 16u);
  const auto rows = FetchAll(stage);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(rows[0].repeatCount, 2);
  EXPECT_EQ(rows[0].rowStep, 1);
}

// One source row and the row expected after scaling; widths are in pixels, while the vectors hold
// packed bytes.
struct HorizontalCase {
  const char* edge;
  uint8_t depth;
  int16_t sourceWidth;
  int16_t destinationWidth;
  std::vector<uint8_t> row;
  std::vector<uint8_t> expected;
};

// Going from 2 pixels to 5 splits the copies as 2 + 3 at 8 bits but 3 + 2 at 24 bits, so the
// depths do not share one rounding rule. The 1-bit case doubles 10 pixels to 20 bits, which fill
// two bytes and half of a third. In the 4-bit case the low nibble of 0x3F lies beyond the third
// pixel and must not appear in the result.
TEST(GScalingStage, ScalesRowsHorizontally) {
  const HorizontalCase cases[] = {
      {"same width: bytes pass through", 8, 3, 3, {7, 8, 9}, {7, 8, 9}},
      {"8-bit reduction keeps the first pixel of each group", 8, 4, 2, {10, 11, 12, 13}, {10, 12}},
      {"8-bit enlargement gives 2 + 3 copies", 8, 2, 5, {10, 11}, {10, 10, 11, 11, 11}},
      {"24-bit enlargement gives 3 + 2 copies",
       24,
       2,
       5,
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}},
      // Pixels 1 0 1 1 0 0 1 0 | 1 1, the rest of the byte is not part of the row.
      {"1-bit, MSB first; partial last byte zero-filled",
       1,
       10,
       20,
       {0b10110010, 0b11010101},
       {0b11001111, 0b00001100, 0b11110000}},
      {"4-bit, high nibble first", 4, 3, 6, {0x12, 0x3F}, {0x11, 0x22, 0x33}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    TestRowSource source({{c.row, 1}}, c.sourceWidth, c.depth);
    GScalingStage stage(GRect16(0, 0, c.destinationWidth, 1));
    stage.SetSource(&source);
    ASSERT_EQ(stage.Prepare(), 1);
    EXPECT_EQ(stage.GetBufferSize(), c.expected.size());
    const auto rows = FetchAll(stage);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bytes, c.expected);
    EXPECT_EQ(rows[0].repeatCount, 1);
  }
}

// Every scaled row is complete: the length is the whole destination row.
TEST(GScalingStage, ScaledRowsHaveTheDestinationWidth) {
  // All pairs of widths from 1 to 40 cover reductions, enlargements and equal widths, with rows
  // that end inside a byte at 1 and 4 bits.
  for (uint8_t depth : {1, 4, 8, 24}) {
    for (int16_t sourceWidth = 1; sourceWidth <= 40; ++sourceWidth) {
      for (int16_t destinationWidth = 1; destinationWidth <= 40; ++destinationWidth) {
        SCOPED_TRACE(testing::Message() << "depth " << int{depth} << ", " << sourceWidth << " to "
                                        << destinationWidth);
        // Rounds up to whole bytes: 9 pixels take 2 bytes at 1 bit and 27 bytes at 24 bits.
        const std::vector<uint8_t> row((depth * sourceWidth + 7) / 8, 0xA5);
        TestRowSource source({{row, 1}}, sourceWidth, depth);
        GScalingStage stage(GRect16(0, 0, destinationWidth, 1));
        stage.SetSource(&source);
        ASSERT_EQ(stage.Prepare(), 1);
        const auto rows = FetchAll(stage);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].bytes.size(), (depth * destinationWidth + 7) / 8);
      }
    }
  }
}

// Expected results of scaling in height. An enlarged row is fetched once with a repeat count, and
// a reduction leaves source rows out.
struct VerticalCase {
  const char* edge;
  int16_t sourceHeight;
  int16_t destinationHeight;
  std::vector<uint8_t> repeatCounts;
  // These number the destination rows: when 2 rows become 5, the second fetch starts at row 3
  // because the first one covered rows 0 to 2.
  std::vector<int16_t> rowNumbers;
  // Indices of the source rows that were really read, as noted by the test source.
  std::vector<size_t> fetchedRows;
};

// Each case ends with the source's end of data, which the stage must report
// as such rather than as another copy of the last row.
TEST(GScalingStage, ScalesVerticallyByRepeatCountsAndSkips) {
  const VerticalCase cases[] = {
      {"same height: one emission per row", 3, 3, {1, 1, 1}, {0, 1, 2}, {0, 1, 2}},
      {"enlarging 2 rows to 5 repeats 3 then 2", 2, 5, {3, 2}, {0, 3}, {0, 1}},
      {"reducing 4 rows to 2 uses rows 0 and 2", 4, 2, {1, 1}, {0, 1}, {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    std::vector<TestRow> rows;
    // Each row is a single pixel holding its own index.
    for (int16_t y = 0; y < c.sourceHeight; ++y) rows.push_back({{static_cast<uint8_t>(y)}, 1});
    TestRowSource source(rows, 1);
    GScalingStage stage(GRect16(0, 0, 1, c.destinationHeight));
    stage.SetSource(&source);
    ASSERT_EQ(stage.Prepare(), 1);
    const auto fetched = FetchAll(stage);
    std::vector<uint8_t> repeatCounts;
    std::vector<int16_t> rowNumbers;
    for (const auto& row : fetched) {
      repeatCounts.push_back(row.repeatCount);
      rowNumbers.push_back(row.rowNumber);
    }
    EXPECT_EQ(repeatCounts, c.repeatCounts);
    EXPECT_EQ(rowNumbers, c.rowNumbers);
    // In the reduction from 4 to 2, rows 1 and 3 must not be fetched at all, rather than fetched
    // and dropped.
    EXPECT_EQ(source.fetched, c.fetchedRows);
  }
}

TEST(GScalingStage, SkipRowsOfAReductionSkipsWholeGroups) {
  TestRowSource source(PlainRows({{0}, {1}, {2}, {3}}), 1);
  GScalingStage stage(GRect16(0, 0, 1, 2));
  stage.SetSource(&source);
  ASSERT_EQ(stage.Prepare(), 1);
  // One destination row stands for two source rows here, so skipping it passes source rows 0 and
  // 1. The next fetch yields source row 2 as destination row 1.
  stage.SkipRows(1);
  const auto rows = FetchAll(stage);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].bytes, std::vector<uint8_t>{2});
  EXPECT_EQ(rows[0].rowNumber, 1);
}

// The source's zero length has to come through the horizontal scaler as the end of data; a
// full-width row made from it would be counted as a second row.
TEST(GScalingStage, EndOfDataAfterHorizontalScaling) {
  TestRowSource source(PlainRows({{1, 2, 3, 4}}), 4);
  GScalingStage stage(GRect16(0, 0, 2, 1));
  stage.SetSource(&source);
  ASSERT_EQ(stage.Prepare(), 1);
  EXPECT_EQ(FetchAll(stage).size(), 1u);
}

TEST(GScalingStage, ReportsTheSourceBufferWhenRowsGoStraightThrough) {
  // Rows that are not scaled horizontally are fetched into the caller's
  // buffer, so a source with larger buffers must be covered.
  TestRowSource source(PlainRows({{1, 2}}), 2, 8, 40);
  // The width stays 2 and only the height grows from 1 to 3, so no horizontal scaling takes place.
  GScalingStage stage(GRect16(0, 0, 2, 3));
  stage.SetSource(&source);
  ASSERT_EQ(stage.Prepare(), 1);
  EXPECT_EQ(stage.GetBufferSize(), 40u);
}

TEST(GScalingStage, RefusesToPrepareWithoutSourceOrArea) {
  GScalingStage unlinked(GRect16(0, 0, 2, 2));
  EXPECT_EQ(unlinked.Prepare(), 0);
  TestRowSource source(PlainRows({{1}}), 1);
  // A width of 0 leaves nothing to scale to, so preparation fails even with a source set.
  GScalingStage empty(GRect16(0, 0, 0, 2));
  empty.SetSource(&source);
  EXPECT_EQ(empty.Prepare(), 0);
}

// A row before and after the stage; the alignment is in bytes, and a nonzero invert flips every
// bit of the source row.
struct PadCase {
  const char* edge;
  uint16_t alignment;
  int32_t invert;
  std::vector<uint8_t> row;
  std::vector<uint8_t> expected;
};

// Five bytes at alignment 4 grow to 8, and the three added bytes stay 0x00 even when inverting.
// Four bytes are already a multiple of 4 and gain nothing.
TEST(GInvertPadStage, InvertsAndPadsRows) {
  const PadCase cases[] = {
      {"5 bytes padded to 8; the padding is not inverted",
       4,
       1,
       {0x00, 0x0F, 0xF0, 0xFF, 0x55},
       {0xFF, 0xF0, 0x0F, 0x00, 0xAA, 0x00, 0x00, 0x00}},
      {"an aligned row gets no padding", 4, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"alignment 1, no inversion: unchanged", 1, 0, {9, 8, 7}, {9, 8, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    TestRowSource source(PlainRows({c.row}), static_cast<int16_t>(c.row.size()));
    GInvertPadStage stage(c.alignment, c.invert);
    stage.SetSource(&source);
    ASSERT_EQ(stage.Prepare(), 1);
    // The reported size leaves room for a full alignment unit, which is more than the padding can
    // need: 5 + 4 gives 9 bytes, while the padded row takes 8.
    EXPECT_EQ(stage.GetBufferSize(), c.row.size() + c.alignment);
    const auto rows = FetchAll(stage);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bytes, c.expected);
  }
}

TEST(GInvertPadStage, RefusesToPrepareWithoutSource) {
  GInvertPadStage stage(4, 0);
  EXPECT_EQ(stage.Prepare(), 0);
}

}  // namespace
