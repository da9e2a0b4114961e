// The PCL raster compression stages (PackBits, delta row, adaptive): exact
// bytes, decoding by independent decoders (Ghostscript's RunLengthDecode for
// PackBits; a PCL decoder written here from the published method definitions
// for delta row and adaptive), and the buffer size as a bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/GAdaptiveStage.h"
#include "foundation/GDeltaRowStage.h"
#include "foundation/GPackBitsStage.h"
#include "tests/core/foundation/RasterTestSource.h"
#include "tests/support/PclRasterDecoder.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/TestPrograms.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

// The parentheses matter: braces would choose the initializer-list constructor instead of making
// count copies.
Bytes Repeat(size_t count, uint8_t byte) { return Bytes(count, byte); }

// first, first + 1, ... (count bytes).
Bytes Sequence(uint8_t first, size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `size` zero bytes with `bytes` placed at `offset`.
Bytes Placed(size_t size, size_t offset, const Bytes& bytes) {
  Bytes row(size, 0);
  // The caller must keep offset plus the number of bytes within size; nothing here checks it.
  std::copy(bytes.begin(), bytes.end(), row.begin() + offset);
  return row;
}

enum class Kind { kPackBits, kDeltaRow, kAdaptive };

std::unique_ptr<GCompressionStage> MakeStage(Kind kind, uint16_t alignment, int32_t invert) {
  switch (kind) {
    case Kind::kPackBits:
      return std::make_unique<GPackBitsStage>(alignment, invert);
    case Kind::kDeltaRow:
      return std::make_unique<GDeltaRowStage>(alignment, invert);
    case Kind::kAdaptive:
      return std::make_unique<GAdaptiveStage>(alignment, invert);
  }
  // Reached only for a value outside the enum, since each enumerator returns above.
  return nullptr;
}

struct Output {
  Bytes bytes;
  uint8_t repeatCount;
  uint8_t rowStep;
};

// Fetches one row into a buffer of exactly GetBufferSize() bytes, so that a
// write past it is caught by the address sanitizer.
std::optional<Output> FetchRow(GRasterStage& stage) {
  // The size is asked for on each call, so the stage must already have its source and be prepared.
  const uint32_t size = stage.GetBufferSize();
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  int16_t rowNumber = 0;
  uint32_t length = 0;
  uint8_t repeatCount = 0;
  uint8_t rowStep = 0;
  stage.Fetch(buffer.get(), rowNumber, length, repeatCount, rowStep);
  // Length 0 becomes an empty optional. For a delta row it can simply mean that the row equals its
  // seed, so each caller decides whether it is an error.
  if (length == 0) return std::nullopt;
  EXPECT_LE(length, size);
  return Output{Bytes(buffer.get(), buffer.get() + length), repeatCount, rowStep};
}

// Rows that exercise every encoding path: noise, long runs, a two-byte
// alphabet (pairs and triples), and small changes to the previous row.
Bytes RandomRow(std::mt19937& random, size_t size, const Bytes& previous) {
  Bytes row(size);
  switch (random() % 4) {
    case 0:
      for (auto& b : row) b = static_cast<uint8_t>(random());
      break;
    case 1:
      for (size_t i = 0; i < size;) {
        // Runs of 1 to 140 bytes go past the 128 copies that one PackBits run can hold; the inner
        // loop cuts the last run at the row's end.
        const size_t run = 1 + random() % 140;
        const uint8_t byte = static_cast<uint8_t>(random());
        for (size_t k = 0; k < run && i < size; ++k) row[i++] = byte;
      }
      break;
    case 2:
      for (auto& b : row) b = static_cast<uint8_t>(random() % 2);
      break;
    default:
      // The first row has no predecessor, so it starts from zeros, like the seed a delta row stage
      // begins with.
      row = previous.size() == size ? previous : Bytes(size, 0);
      // Between 0 and 11 bytes are overwritten. With 0, the row equals the previous one, which
      // gives the empty delta row.
      for (size_t k = random() % 12; k != 0; --k)
        row[random() % size] = static_cast<uint8_t>(random());
      break;
  }
  return row;
}

std::vector<TestRow> RandomRows(std::mt19937& random, size_t count, size_t size) {
  std::vector<TestRow> rows;
  Bytes previous;
  for (size_t i = 0; i < count; ++i) {
    previous = RandomRow(random, size, previous);
    // About one row in three draws a repeat count from 1 to 4; the others get 1. Because each row
    // is built from the one before, the rows must be fed to a stage in this order.
    rows.push_back({previous, static_cast<uint8_t>(random() % 3 == 0 ? 1 + random() % 4 : 1)});
  }
  return rows;
}

Bytes Inverted(Bytes bytes) {
  for (auto& b : bytes) b = static_cast<uint8_t>(~b);
  return bytes;
}

struct StageSetup {
  Kind kind;
  uint16_t alignment;
  int32_t invert;
};

// Earlier rows of a case serve to set up the seed, so their own output is not compared. The
// defaults at the end fit a row that stands for itself once.
struct EncodeCase {
  const char* edge;
  StageSetup setup;
  std::vector<TestRow> rows;  // all fetched; the last one's output is checked
  Bytes expected;
  // May be set only for adaptive cases, because the test casts the stage to GAdaptiveStage without
  // a check.
  bool resetBeforeLast = false;
  uint8_t repeatCount = 1;
  uint8_t rowStep = 1;
};

TEST(PclRasterCompression, EncodesRowsToTheExactBytes) {
  // A control byte n up to 127 is followed by n + 1 literal bytes; above 128 it repeats the next
  // byte 257 - n times. So 0xFE gives 3 copies, 0xFF gives 2 and 0x81 gives the maximum of 128.
  const StageSetup packBits{Kind::kPackBits, 1, 0};
  // Rows are padded with zeros to a multiple of 4. Five bytes become eight, and the three added
  // zeros are encoded as 0xFE 0x00.
  const StageSetup packBitsBy4{Kind::kPackBits, 4, 0};
  // Here 0x00 0xFF turns into 0xFF 0x00 and two zeros of padding follow. The inverted last byte
  // therefore joins the padding in one run of three: 0xFE 0x00.
  const StageSetup packBitsBy4Inverted{Kind::kPackBits, 4, 1};
  // The top three bits of a command byte hold the number of bytes minus 1, the low five the offset
  // from the end of the previous run. An offset of 31 or more continues in extra bytes until one
  // is below 255. For 2 bytes at offset 40 that is 0x3F (2 bytes, 31) and 0x09, as 31 + 9 = 40;
  // for offset 286 it is 31 + 255 + 0.
  const StageSetup deltaRow{Kind::kDeltaRow, 1, 0};
  // The comparison uses the rows as they arrive: 0x0F, 0, 0x0F differs from its seed only at
  // offset 2, and just the byte sent is inverted, to 0xF0.
  const StageSetup deltaRowInverted{Kind::kDeltaRow, 1, 1};
  // Each block is a method byte and a two-byte count, high byte first. For methods 0, 2 and 3 the
  // count is the number of data bytes that follow; for method 5 it is a number of extra rows and
  // no data follows. Repeat count 3 therefore adds 0x05 0x00 0x02, the two rows beyond the first.
  const StageSetup adaptive{Kind::kAdaptive, 1, 0};
  const StageSetup adaptiveBy4{Kind::kAdaptive, 4, 0};
  // No byte repeats, so as a first row this is cheapest unencoded; fed twice, it equals its own
  // seed.
  const Bytes row6 = {1, 2, 3, 4, 5, 6};
  // clang-format off
  const EncodeCase cases[] = {
      {"packbits: repeat of 3 inside literals", packBits,
       PlainRows({{'a', 'b', 'b', 'b', 'c'}}), {0x00, 'a', 0xFE, 'b', 0x00, 'c'}},
      {"packbits: 130 equal bytes are 128 copies then 2", packBits,
       PlainRows({Repeat(130, 'x')}), {0x81, 'x', 0xFF, 'x'}},
      {"packbits: 129 distinct bytes are literals of 128 and 1", packBits,
       PlainRows({Sequence(0, 129)}), Concat({{0x7F}, Sequence(0, 128), {0x00, 128}})},
      {"packbits: a pair that fills a 128-byte literal stays in it", packBits,
       PlainRows({Concat({Sequence(1, 126), {200, 200, 201}})}),
       Concat({{0x7F}, Sequence(1, 126), {200, 200, 0x00, 201}})},
      {"packbits: a byte after a pair closes a 127-byte literal at 128", packBits,
       PlainRows({Concat({Sequence(1, 125), {200, 200, 201, 202}})}),
       Concat({{0x7F}, Sequence(1, 125), {200, 200, 201, 0x00, 202}})},
      {"packbits: alignment 4 encodes 5 bytes and three zeros", packBitsBy4,
       PlainRows({{1, 2, 3, 4, 5}}), {0x04, 1, 2, 3, 4, 5, 0xFE, 0x00}},
      {"packbits: the row is inverted, the padding is not", packBitsBy4Inverted,
       PlainRows({{0x00, 0xFF}}), {0x00, 0xFF, 0xFE, 0x00}},
      {"packbits: a long run stops at the row's end, before the padding", packBitsBy4,
       PlainRows({Repeat(130, 'x')}), {0x81, 'x', 0xFF, 'x', 0xFF, 0x00}},
      {"packbits: a long inverted run leaves its last byte to the padding's literal",
       packBitsBy4Inverted, PlainRows({Concat({{7}, Repeat(129, 0x00)})}),
       {0x00, 0xF8, 0x81, 0xFF, 0x02, 0xFF, 0x00, 0x00}},

      {"delta: a row equal to the seed encodes to nothing", deltaRow,
       PlainRows({Repeat(4, 0)}), {}},
      {"delta: 2 bytes at offset 40", deltaRow,
       PlainRows({Placed(50, 40, {0xA1, 0xA2})}), {0x3F, 0x09, 0xA1, 0xA2}},
      {"delta: offset 31 takes an extra byte 0", deltaRow,
       PlainRows({Placed(40, 31, {0xA1})}), {0x1F, 0x00, 0xA1}},
      {"delta: offset 286 takes 255 then 0", deltaRow,
       PlainRows({Placed(300, 286, {0xA1})}), {0x1F, 0xFF, 0x00, 0xA1}},
      {"delta: 10 changed bytes are runs of 8 and 2, the second at offset 0", deltaRow,
       PlainRows({Sequence(1, 10)}), Concat({{0xE0}, Sequence(1, 8), {0x20, 9, 10}})},
      {"delta: the seed is the previous row", deltaRow,
       PlainRows({{1, 2, 3, 4}, {1, 9, 3, 4}}), {0x01, 9}},
      {"delta: run bytes are inverted, the seed keeps them as they came", deltaRowInverted,
       PlainRows({{0x0F, 0, 0}, {0x0F, 0, 0x0F}}), {0x02, 0xF0}},

      {"adaptive: first row with many repeats is PackBits", adaptive,
       PlainRows({{7, 7, 7, 7, 1, 2}}), {0x02, 0x00, 0x05, 0xFD, 7, 0x01, 1, 2}},
      {"adaptive: first row with few repeats is unencoded", adaptive,
       PlainRows({row6}), Concat({{0x00, 0x00, 0x06}, row6})},
      {"adaptive: an unencoded block carries the padding", adaptiveBy4,
       PlainRows({{1, 2, 3, 4, 5}}), {0x00, 0x00, 0x08, 1, 2, 3, 4, 5, 0, 0, 0}},
      {"adaptive: repeat count 3 adds a duplicate-row block", adaptive,
       {{row6, 3}}, Concat({{0x00, 0x00, 0x06}, row6, {0x05, 0x00, 0x02}}), false, 1, 3},
      {"adaptive: a row equal to the seed is an empty delta row", adaptive,
       PlainRows({row6, row6}), {0x03, 0x00, 0x00}},
      {"adaptive: equal seed matches and repeats choose delta row", adaptive,
       PlainRows({{5, 5, 5, 1, 2, 3}, {5, 5, 5, 5, 8, 9}}), {0x03, 0x00, 0x04, 0x43, 5, 8, 9}},
      {"adaptive: after ResetSeedRow the row is a first row again", adaptive,
       PlainRows({row6, row6}), Concat({{0x00, 0x00, 0x06}, row6}), true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    // The width comes from the first row, so the rows of one case must all have the same length.
    // The source is declared before the stage and so outlives it, as the stage is given only a
    // pointer.
    TestRowSource source(c.rows, static_cast<int16_t>(c.rows[0].bytes.size()));
    auto stage = MakeStage(c.setup.kind, c.setup.alignment, c.setup.invert);
    stage->SetSource(&source);
    ASSERT_EQ(stage->Prepare(), 1);
    std::optional<Output> last;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      // The reset has to come after the earlier rows were fetched, otherwise there would be no
      // seed for it to discard.
      if (c.resetBeforeLast && i + 1 == c.rows.size())
        static_cast<GAdaptiveStage*>(stage.get())->ResetSeedRow();
      last = FetchRow(*stage);
      // A delta row equal to its seed is the one row that encodes to length 0.
      if (!last && c.setup.kind == Kind::kDeltaRow) last = Output{{}, 1, 1};
      ASSERT_TRUE(last.has_value());
    }
    EXPECT_EQ(last->bytes, c.expected);
    EXPECT_EQ(last->repeatCount, c.repeatCount);
    // The adaptive stage writes repeats into its data, so a row with repeat count 3 comes out with
    // repeatCount 1 and rowStep 3.
    EXPECT_EQ(last->rowStep, c.rowStep);
  }
}

// The encoded length never exceeds GetBufferSize (FetchRow also gives the
// stage a buffer of exactly that size).
TEST(PclRasterCompression, EncodedRowsFitTheBufferSize) {
  // The fixed seed gives the same rows on each run, so a failure can be reproduced. Adding a width
  // or an alignment shifts the rows drawn for the combinations after it.
  std::mt19937 random(20240611);
  const Kind kinds[] = {Kind::kPackBits, Kind::kDeltaRow, Kind::kAdaptive};
  // The widths lie around the encoders' limits: 8 bytes in a delta row run and 128 in a PackBits
  // run or literal.
  const size_t widths[] = {1, 2, 3, 7, 8, 9, 126, 127, 128, 129, 255, 256, 300};
  // The list includes 3, which is not a power of two, and 200, which is wider than most of the
  // rows, so that padding makes up much of the data.
  const uint16_t alignments[] = {1, 2, 3, 4, 8, 16, 200};
  for (Kind kind : kinds) {
    for (size_t width : widths) {
      for (uint16_t alignment : alignments) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " width " << width
                                        << " alignment " << alignment);
        TestRowSource source(RandomRows(random, 30, width), static_cast<int16_t>(width));
        auto stage = MakeStage(kind, alignment, static_cast<int32_t>(random() % 2));
        stage->SetSource(&source);
        ASSERT_EQ(stage->Prepare(), 1);
        // The result is dropped because FetchRow itself checks the length. The 30 matches the
        // number of rows given to the source.
        for (int i = 0; i < 30; ++i) FetchRow(*stage);
      }
    }
  }
}

// The method bytes of the adaptive blocks in `data` (already decoded, so
// well formed).
std::vector<uint8_t> BlockMethods(const Bytes& data) {
  std::vector<uint8_t> methods;
  // Stops unless a whole three-byte header is left, so the reads of data[i + 1] and data[i + 2]
  // stay inside the data.
  for (size_t i = 0; i + 3 <= data.size();) {
    methods.push_back(data[i]);
    const size_t count = static_cast<size_t>(data[i + 1]) << 8 | data[i + 2];
    // A method 5 count is in rows, so only the header is skipped. In the block 0x00 0x00 0x06, six
    // bytes, then 0x05 0x00 0x02, the index goes 0, 9, 12 and the methods are 0 and 5.
    i += 3 + (data[i] == 5 ? 0 : count);
  }
  return methods;
}

struct DecodeCase {
  const char* edge;
  Kind kind;
  int32_t invert;
  size_t width;
};

// Delta-row and adaptive output decodes to the rows fed in (each as many
// times as its repeat count), across seed resets.
TEST(PclRasterCompression, DecodesBackToTheRows) {
  const DecodeCase cases[] = {
      {"delta row, 1 byte wide", Kind::kDeltaRow, 0, 1},
      {"delta row, offsets past 286", Kind::kDeltaRow, 0, 700},
      {"adaptive, narrow rows", Kind::kAdaptive, 0, 5},
      {"adaptive, wide rows", Kind::kAdaptive, 0, 400},
      {"adaptive, inverted", Kind::kAdaptive, 1, 64},
  };
  std::mt19937 random(77);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const auto rows = RandomRows(random, 200, c.width);
    TestRowSource source(rows, static_cast<int16_t>(c.width));
    auto stage = MakeStage(c.kind, 1, c.invert);
    stage->SetSource(&source);
    ASSERT_EQ(stage->Prepare(), 1);
    // One decoder serves all rows of a case, because its seed must follow the stage's seed from
    // row to row.
    PclRasterDecoder decoder(c.width);
    std::vector<Bytes> expected;
    bool methodsSeen[256] = {};
    uint32_t rowsCounted = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Happens before rows 49, 99, 149 and 199. Both sides must reset before the same row, or the
      // decoder would apply later changes to a different seed than the stage used.
      if (c.kind == Kind::kAdaptive && i % 50 == 49) {
        static_cast<GAdaptiveStage*>(stage.get())->ResetSeedRow();
        decoder.ResetSeed();
      }
      const auto out = FetchRow(*stage);
      // An empty result is passed on as an empty transfer, which for a delta row still yields one
      // row, a copy of the seed.
      const Bytes data = out ? out->bytes : Bytes{};
      // The first argument is the compression method: 5 for adaptive, 3 for delta row.
      ASSERT_TRUE(decoder.Transfer(c.kind == Kind::kAdaptive ? 5 : 3, data)) << "row " << i;
      if (c.kind == Kind::kAdaptive) {
        ASSERT_TRUE(out.has_value());
        for (uint8_t method : BlockMethods(data)) methodsSeen[method] = true;
        // This product is the number of rows one fetch stands for; the total must match the rows
        // decoded.
        rowsCounted += out->repeatCount * out->rowStep;
      }
      const Bytes row = c.invert ? Inverted(rows[i].bytes) : rows[i].bytes;
      // Only adaptive blocks carry repeats; a delta-row consumer repeats rows itself.
      const size_t copies = c.kind == Kind::kAdaptive ? rows[i].repeatCount : 1;
      for (size_t k = 0; k < copies; ++k) expected.push_back(row);
    }
    // Must be a fatal check, because the loop after it indexes the decoded rows by the expected
    // count.
    ASSERT_EQ(decoder.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(decoder.rows[i], expected[i]) << i;
    if (c.kind == Kind::kAdaptive) {
      EXPECT_EQ(rowsCounted, expected.size());
      // Without this, a stage that left each row unencoded would still pass the round trip. The
      // random rows have to bring out unencoded, PackBits, delta row and duplicate-row blocks.
      EXPECT_TRUE(methodsSeen[0] && methodsSeen[2] && methodsSeen[3] && methodsSeen[5]);
    }
  }
}

// A PostScript string literal of `text`.
std::string PostScriptString(const std::string& text) {
  std::string quoted = "(";
  for (char ch : text) {
    // Parentheses delimit the string and a backslash starts an escape, so a path such as a(b
    // becomes (a\(b).
    if (ch == '(' || ch == ')' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  return quoted + ")";
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before another program opens it.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(PclRasterCompression, GhostscriptRunLengthDecodeReadsPackBits) {
  GhostscriptOrSkip();
  const auto gs = FindOnPath("gs");

  // Rows of several widths, alignments and inversion, joined into one stream.
  std::mt19937 random(4242);
  std::string encoded;
  std::string expected;
  const struct {
    size_t width;
    uint16_t alignment;
    int32_t invert;
  } configurations[] = {{1, 1, 0}, {37, 1, 0}, {300, 4, 0}, {130, 8, 1}};
  for (const auto& configuration : configurations) {
    const auto rows = RandomRows(random, 40, configuration.width);
    TestRowSource source(rows, static_cast<int16_t>(configuration.width));
    GPackBitsStage stage(configuration.alignment, configuration.invert);
    stage.SetSource(&source);
    ASSERT_EQ(stage.Prepare(), 1);
    for (const auto& row : rows) {
      const auto out = FetchRow(stage);
      ASSERT_TRUE(out.has_value());
      encoded.append(out->bytes.begin(), out->bytes.end());
      // Invert first and pad afterwards, so that the padding stays zero. With width 130 and
      // alignment 8, six zeros bring the row to 136 bytes.
      Bytes plain = configuration.invert ? Inverted(row.bytes) : row.bytes;
      while (plain.size() % configuration.alignment != 0) plain.push_back(0);
      expected.append(plain.begin(), plain.end());
    }
  }
  // The decoder stops at this byte, so it may follow only the last row; after an earlier one it
  // would cut off the rest.
  encoded.push_back(static_cast<char>(0x80));  // end of data

  const std::filesystem::path directory =
      std::filesystem::path(testing::TempDir()) / "zr_packbits_gs";
  std::filesystem::create_directories(directory);
  const auto input = directory / "encoded.bin";
  const auto output = directory / "decoded.bin";
  const auto program = directory / "decode.ps";
  WriteFile(input, encoded);
  // Removes a result left by an earlier run, so that it cannot be taken for this one's output.
  std::filesystem::remove(output);
  // The loop writes each chunk before it tests the flag from readstring. That flag is false for
  // the short last chunk, which would be lost if the test came first.
  WriteFile(program, "/in " + PostScriptString(input.string()) +
                         " (r) file /RunLengthDecode filter def\n"
                         "/out " +
                         PostScriptString(output.string()) +
                         " (w) file def\n"
                         "/buf 4096 string def\n"
                         "{ in buf readstring exch out exch writestring not { exit } if } loop\n"
                         "out closefile\n");
  // Under -dSAFER, Ghostscript opens only files it is permitted to; the trailing slash extends the
  // permission to the files in the directory.
  const std::string permit = directory.string() + "/";
  ASSERT_EQ(RunProgram(*gs, {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY",
                             "--permit-file-read=" + permit, "--permit-file-write=" + permit,
                             program.string()}),
            0);
  std::ifstream decodedFile(output, std::ios::binary);
  const std::string decoded((std::istreambuf_iterator<char>(decodedFile)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ(decoded.size(), expected.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary strings; the size
  // check above gives the first hint.
  EXPECT_TRUE(decoded == expected);
  // Not reached when a fatal check above fails, so the input and the program then stay in the
  // directory for inspection.
  std::filesystem::remove_all(directory);
}

}  // namespace
