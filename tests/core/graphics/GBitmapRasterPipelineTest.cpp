// Bitmap raster sources and pipelines: the row source's modes, the palette
// expansion and dithering converters, and whole chains over 1-, 8- and 24-bit
// bitmaps scaled, clipped and dithered into a destination.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GInvertPadStage.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBitmap.h"
#include "graphics/GBitmapRasterPipeline.h"
#include "graphics/GBitmapRowSource.h"
#include "graphics/GClipBase.h"
#include "tests/core/foundation/RasterTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The entry pointers refer to the by-value parameter and are valid only until this function
// returns. The caller receives a raw pointer to the new table.
GPaletteTable* Palette(std::vector<GRGBColor> colors) {
  std::vector<GColorBase*> entries;
  for (GRGBColor& color : colors) entries.push_back(&color);
  return new GPaletteTable(entries);
}

// Rows in `bytes` run from top to bottom, each starting on a byte boundary with no further
// padding: three 4-bit pixels take 2 bytes, two 24-bit pixels take 6.
GBitmap MakeBitmap(uint8_t bits, int16_t width, int16_t height, const Bytes& bytes,
                   GPaletteTable* palette = nullptr) {
  GBitmapDescription description;
  description.ownsData = 1;
  // The bitmap gets its own heap copy, marked by ownsData, so callers can pass a temporary vector.
  description.data = new uint8_t[bytes.size()];
  std::memcpy(description.data, bytes.data(), bytes.size());
  description.dataSize = static_cast<uint32_t>(bytes.size());
  description.bounds = GRect16(0, 0, width, height);
  description.bitsPerSample = bits;
  description.palette = palette;
  return GBitmap(description);
}

// One Fetch result before repetition, which lets a test tell a row fetched several times from a
// row fetched once with a repeat count.
struct PulledRow {
  int16_t number;
  Bytes bytes;
};

// Pulls every row, emitting a row repeatCount times as a consumer does.
std::vector<Bytes> PullAll(GRasterStage& stage, std::vector<PulledRow>* raw = nullptr) {
  std::vector<Bytes> rows;
  // The bound ends the loop even if a stage never reports the end of its rows.
  for (int guard = 0; guard < 1000; ++guard) {
    Bytes buffer(stage.GetBufferSize() + 8, 0);
    int16_t number = 0;
    uint32_t length = 0;
    uint8_t repeat = 0;
    uint8_t step = 0;
    stage.Fetch(buffer.data(), number, length, repeat, step);
    // A length of 0 marks the end of the rows; the return value of Fetch is not looked at.
    if (length == 0) break;
    buffer.resize(length);
    if (raw != nullptr) raw->push_back({number, buffer});
    for (uint8_t i = 0; i < repeat; ++i) rows.push_back(buffer);
  }
  return rows;
}

// The stage a back end would add last; passes rows on unchanged.
GRasterStage* FinalStage() { return new GInvertPadStage(1, 0); }

TEST(GBitmapRowSource, GreyModesReadDeepRowsAsEightBits) {
  const GBitmap bitmap = MakeBitmap(24, 2, 1, {10, 20, 200, 255, 255, 255});
  // The pixel bytes are in blue, green, red order, so 200 is red: (6000 + 1180 + 110) / 100 = 72
  // after integer division. Its inverse is 183. The second pixel is white and gives 255, or 0
  // inverted.
  const uint8_t gray = (30 * 200 + 59 * 20 + 11 * 10) / 100;
  struct Case {
    int32_t mode;
    uint8_t depth;
    Bytes row;
  };
  const Case cases[] = {
      {GBitmap::kModeGray, 8, {gray, 255}},
      {GBitmap::kModeInvertedGray, 8, {static_cast<uint8_t>(255 - gray), 0}},
      {GBitmap::kModeInverted, 8, {static_cast<uint8_t>(255 - gray), 0}},
      {GBitmap::kModeBgr, 24, {10, 20, 200, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    GBitmapRowSource source(c.mode, GRect16(0, 0, 2, 1), bitmap);
    EXPECT_EQ(source.GetDepth(), c.depth);
    EXPECT_EQ(source.GetPalette(), nullptr);
    EXPECT_EQ(PullAll(source), std::vector<Bytes>{c.row});
  }
}

TEST(GBitmapRowSource, ModesOneAndFourInvert) {
  const GBitmap bitmap =
      MakeBitmap(8, 2, 2, {0, 1, 1, 0}, Palette({{255, 255, 255, 255}, {10, 20, 30, 255}}));
  GBitmapRowSource inverted(GBitmap::kModeInverted, GRect16(0, 0, 2, 2), bitmap);
  // The index bytes themselves are inverted, 0 to 255 and 1 to 254, while the palette stays the
  // bitmap's own.
  EXPECT_EQ(PullAll(inverted), (std::vector<Bytes>{{255, 254}, {254, 255}}));
  EXPECT_EQ(inverted.GetPalette(), bitmap.GetPalette());

  // Mode 1 leaves indexed rows alone and inverts the palette instead.
  GBitmapRowSource invertedGray(GBitmap::kModeInvertedGray, GRect16(0, 0, 2, 2), bitmap);
  EXPECT_EQ(PullAll(invertedGray), (std::vector<Bytes>{{0, 1}, {1, 0}}));
  ASSERT_NE(invertedGray.GetPalette(), nullptr);
  GRGBColor entry;
  invertedGray.GetPalette()->At(1)->ToRGB(entry);
  // Each component is taken from 255: 10, 20, 30 become 245, 235, 225.
  EXPECT_EQ((Bytes{entry.GetRed(), entry.GetGreen(), entry.GetBlue()}), (Bytes{245, 235, 225}));
}

TEST(GBitmapRowSource, SkipsRowsButNotPastTheBottom) {
  const GBitmap bitmap = MakeBitmap(8, 2, 4, {1, 1, 2, 2, 3, 3, 4, 4});
  // The rectangle covers column 1 and rows 1 to 3, whose values are 2, 3 and 4. Skipping one row
  // leaves 3 and 4.
  GBitmapRowSource source(GBitmap::kModeRgb, GRect16(1, 1, 2, 4), bitmap);
  source.SkipRows(0);
  source.SkipRows(1);
  std::vector<PulledRow> raw;
  EXPECT_EQ(PullAll(source, &raw), (std::vector<Bytes>{{3}, {4}}));
  // Row numbers count from the top of the rectangle, so the row after the skipped one is 1,
  // although it is row 2 of the bitmap.
  EXPECT_EQ(raw[0].number, 1);
  source.SkipRows(5);
  EXPECT_TRUE(PullAll(source).empty());
}

TEST(GPaletteExpandStage, ExpandsIndexedRowsThroughThePalette) {
  // White for 0 bits, black for 1 bits.
  const GBitmap bitmap =
      MakeBitmap(1, 4, 1, {0x50}, Palette({{255, 255, 255, 255}, {0, 0, 0, 255}}));
  // The byte 0x50 starts with the bits 0101, read from the highest down, which gives white, black,
  // white, black.
  GBitmapRowSource source(GBitmap::kModeRgb, GRect16(0, 0, 4, 1), bitmap);
  GPaletteExpandStage expand(GRect16(0, 0, 4, 1));
  expand.SetSource(&source);
  ASSERT_EQ(expand.Prepare(), 1);
  EXPECT_EQ(expand.GetDepth(), 24);
  // Four pixels of 3 bytes each.
  EXPECT_EQ(expand.GetBufferSize(), 12u);
  EXPECT_EQ(PullAll(expand),
            (std::vector<Bytes>{{255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}}));

  const GBitmap fourBits =
      MakeBitmap(4, 3, 1, {0x21, 0x00}, Palette({{0, 0, 0, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}}));
  // The high half of a byte is the left pixel: 0x21 0x00 holds the indexes 2, 1, 0, and the last
  // half byte is padding.
  GBitmapRowSource fourSource(GBitmap::kModeRgb, GRect16(0, 0, 3, 1), fourBits);
  GPaletteExpandStage fourExpand(GRect16(0, 0, 3, 1));
  fourExpand.SetSource(&fourSource);
  ASSERT_EQ(fourExpand.Prepare(), 1);
  EXPECT_EQ(PullAll(fourExpand), (std::vector<Bytes>{{4, 5, 6, 1, 2, 3, 0, 0, 0}}));

  // Deep rows are not indexed.
  GBitmapRowSource deep(GBitmap::kModeBgr, GRect16(0, 0, 1, 1), MakeBitmap(24, 1, 1, {1, 2, 3}));
  GPaletteExpandStage refused(GRect16(0, 0, 1, 1));
  refused.SetSource(&deep);
  EXPECT_EQ(refused.Prepare(), 0);
}

TEST(GIndexedRowConverters, RepeatedSourceRowsComeOutOneByOne) {
  for (int dither = 0; dither < 2; ++dither) {
    SCOPED_TRACE(dither);
    // The first row is to be shown four times and the second once. The source has no palette, and
    // both converters must still prepare.
    TestRowSource source({{{7, 7}, 4}, {{9, 9}, 1}}, 2);
    GDitherMatrix matrix(1, 1, Bytes{1}.data(), 300, 0);
    std::unique_ptr<GRasterStage> stage;
    if (dither) {
      stage = std::make_unique<GDitheredBitmapSource>(GRect16(0, 0, 2, 2), &matrix);
    } else {
      stage = std::make_unique<GPaletteExpandStage>(GRect16(0, 0, 2, 2));
    }
    stage->SetSource(&source);
    ASSERT_EQ(stage->Prepare(), 1);
    std::vector<PulledRow> raw;
    EXPECT_EQ(PullAll(*stage, &raw).size(), 5u);
    // Five fetches for five rows mean the converter does not pass the repeat count on. This check
    // must stop the test, since the loop below indexes `raw`.
    ASSERT_EQ(raw.size(), 5u);
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(raw[i].number, i);
    // Repeats come from the row already held: the source is asked once for each of its two rows.
    EXPECT_EQ(source.fetched.size(), 2u);
  }
}

TEST(GDitheredBitmapSource, MidGreyGivesAlternatingBitsShiftedEachRow) {
  const uint8_t thresholds[] = {64, 192, 192, 64};
  // Grey 128 lies above 64 and below 192, so a set bit falls where the threshold is 64. Row 0
  // gives 1010..., or 0xAA 0xA0 for 12 pixels, and row 1 gives 0101..., or 0x55 0x50. Row 2 uses
  // the first matrix row again.
  GDitherMatrix matrix(2, 2, thresholds, 300, 0);
  struct Case {
    int16_t left;
    std::vector<Bytes> rows;
  };
  const Case cases[] = {
      {0, {{0xAA, 0xA0}, {0x55, 0x50}, {0xAA, 0xA0}}},
      {1, {{0x55, 0x50}, {0xAA, 0xA0}, {0x55, 0x50}}},  // column phase 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    // The rows' rectangle starts at the case's left edge.
    struct ShiftedSource : TestRowSource {
      using TestRowSource::TestRowSource;
      int16_t left = 0;
      // The base class always reports a left edge of 0, which would hide the effect of the column
      // on the dither pattern.
      GRect16& GetRect(GRect16& out) const override {
        out = GRect16(left, 0, static_cast<int16_t>(left + 12), 3);
        return out;
      }
    } shifted(PlainRows({Bytes(12, 128), Bytes(12, 128), Bytes(12, 128)}), 12);
    // Set before the source is connected, so the stage sees the shifted rectangle from the start.
    shifted.left = c.left;
    GDitheredBitmapSource dither(GRect16(c.left, 0, static_cast<int16_t>(c.left + 12), 3), &matrix);
    dither.SetSource(&shifted);
    ASSERT_EQ(dither.Prepare(), 1);
    EXPECT_EQ(dither.GetDepth(), 1);
    // Twelve 1-bit pixels need two bytes; the last four bits stay 0.
    EXPECT_EQ(dither.GetBufferSize(), 2u);
    EXPECT_EQ(PullAll(dither), c.rows);
  }
}

// --- Whole pipelines -----------------------------------------------------

TEST(GBitmapRasterPipeline, EightBitsEnlargedAndClipped) {
  const GBitmap bitmap = MakeBitmap(8, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  GRect16 destination(10, 20, 18, 24);
  // Region 0: the inside of the clip survives.
  const GClipToSingleRectangle clip(GRect16(12, 21, 16, 30), 0, 0, 177);
  GBitmapRasterDescription description;
  description.source = GRect16(0, 0, 4, 2);
  description.destination = &destination;
  description.clip = &clip;
  description.bitmap = bitmap;
  description.mode = GBitmap::kModeRgb;
  description.scalingPolicy = GBitmapRasterPipeline::kScaleToReduce;
  // The destination is larger than the source, and this policy enlarges only when forced.
  description.forceScaling = 1;
  description.finalStage = FinalStage();
  GBitmapRasterPipeline pipeline(description);
  // The pipeline writes the clipped rectangle back through the description's pointer.
  EXPECT_EQ(destination, GRect16(12, 21, 16, 24));
  GRect16 rect;
  EXPECT_EQ(pipeline.GetRect(rect), destination);
  EXPECT_EQ(pipeline.GetDepth(), 8);
  // Doubling maps destination columns 12 to 15 to source columns 1, 1, 2, 2. Rows 20 and 21 show
  // the first source row and 22 and 23 the second; the clip removes row 20, so one copy of the
  // first and two of the second remain.
  EXPECT_EQ(PullAll(pipeline), (std::vector<Bytes>{{2, 2, 3, 3}, {6, 6, 7, 7}, {6, 6, 7, 7}}));
}

TEST(GBitmapRasterPipeline, OneBitScaledAndDithered) {
  // 1 0 1 0 doubled to 8 x 2 and dithered against a threshold of 128: the
  // palette's white (1 bits here) stays set.
  const uint8_t threshold = 128;
  GDitherMatrix matrix(1, 1, &threshold, 300, 0);
  struct Case {
    const char* name;
    GPaletteTable* palette;
    uint8_t row;
  };
  // The pixels 1010 double to 11001100, or 0xCC, when index 1 is white. Swapping the palette swaps
  // the bits to 0x33, so the dither compares palette colours and not indexes.
  const Case cases[] = {
      {"black then white", Palette({{0, 0, 0, 255}, {255, 255, 255, 255}}), 0xCC},
      {"white then black", Palette({{255, 255, 255, 255}, {0, 0, 0, 255}}), 0x33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GRect16 destination(0, 0, 8, 2);
    GBitmapRasterDescription description;
    description.source = GRect16(0, 0, 4, 1);
    description.destination = &destination;
    description.bitmap = MakeBitmap(1, 4, 1, {0xA0}, c.palette);
    description.mode = GBitmap::kModeRgb;
    description.scalingPolicy = GBitmapRasterPipeline::kScaleAndDither;
    description.ditherMatrix = &matrix;
    description.finalStage = FinalStage();
    GBitmapRasterPipeline pipeline(description);
    EXPECT_EQ(pipeline.GetDepth(), 1);
    ASSERT_NE(pipeline.GetPalette(), nullptr);
    EXPECT_EQ(pipeline.GetPalette()->Entries(), 2u);
    EXPECT_EQ(PullAll(pipeline), (std::vector<Bytes>{{c.row}, {c.row}}));
  }
}

TEST(GBitmapRasterPipeline, TwentyFourBitsGreyDithered) {
  const uint8_t thresholds[] = {64, 192, 192, 64};
  GDitherMatrix matrix(2, 2, thresholds, 300, 0);
  struct Case {
    int16_t left;
    std::vector<Bytes> rows;
  };
  // Every pixel is grey 128, so one bit is set in each row: the left one gives 0x80, the right one
  // 0x40. Moving the destination one column to the right swaps them, because the pattern follows
  // the destination's position.
  const Case cases[] = {{0, {{0x80}, {0x40}}}, {1, {{0x40}, {0x80}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    GRect16 destination(c.left, 0, static_cast<int16_t>(c.left + 2), 2);
    GBitmapRasterDescription description;
    description.source = GRect16(0, 0, 2, 2);
    description.destination = &destination;
    description.bitmap = MakeBitmap(24, 2, 2, Bytes(12, 128));
    description.mode = GBitmap::kModeGray;
    description.scalingPolicy = GBitmapRasterPipeline::kScaleAndDither;
    description.ditherMatrix = &matrix;
    description.finalStage = FinalStage();
    GBitmapRasterPipeline pipeline(description);
    EXPECT_EQ(PullAll(pipeline), c.rows);
  }
}

// The kind of a stage in a built chain.
std::string StageName(GRasterStage* stage) {
  // Whatever matches none of these types is called "scale", so a new kind of stage needs its own
  // line here.
  if (dynamic_cast<GInvertPadStage*>(stage)) return "final";
  if (dynamic_cast<GDitheredBitmapSource*>(stage)) return "dither";
  if (dynamic_cast<GBitmapRowSource*>(stage)) return "source";
  if (dynamic_cast<GSourceRowStage*>(stage)) return "pass";
  return "scale";
}

TEST(GBitmapRasterPipeline, PoliciesChooseTheStages) {
  const uint8_t threshold = 128;
  GDitherMatrix matrix(1, 1, &threshold, 300, 0);
  struct Case {
    const char* name;
    int32_t policy;
    GRect16 destination;
    int32_t force;
    uint8_t bits;
    std::vector<std::string> chain;  // last stage first
  };
  // clang-format off
  const Case cases[] = {
      {"0, enlarging without force: rows unscaled", 0, GRect16(0, 0, 8, 4), 0, 8,
       {"final", "source"}},
      {"0, reducing: scaled", 0, GRect16(0, 0, 2, 1), 0, 8, {"final", "scale", "source"}},
      {"0, same size forced: passed through", 0, GRect16(5, 5, 9, 7), 1, 8,
       {"final", "pass", "source"}},
      {"1: scaled and dithered", 1, GRect16(0, 0, 8, 4), 0, 8,
       {"final", "dither", "scale", "source"}},
      {"1 on 24-bit rows in mode 3: no dithering", 1, GRect16(0, 0, 8, 4), 0, 24,
       {"final", "scale", "source"}},
      {"2, destination holds the unscaled rows", 2, GRect16(0, 0, 8, 8), 0, 8,
       {"final", "source"}},
      {"2, destination too small", 2, GRect16(0, 0, 8, 4), 0, 8,
       {"final", "dither", "scale", "source"}},
      {"unknown policy", 7, GRect16(0, 0, 2, 1), 1, 8, {"final", "source"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the pipeline may change the rectangle it is pointed to and the cases are
    // const.
    GRect16 destination = c.destination;
    GBitmapRasterDescription description;
    description.source = GRect16(0, 0, 4, 2);
    description.destination = &destination;
    // The bitmap has 4 x 2 = 8 pixels, so its size in bytes equals the bits of one pixel: 8 or 24.
    description.bitmap = MakeBitmap(c.bits, 4, 2, Bytes(c.bits, 0));
    description.mode = GBitmap::kModeRgb;
    description.scalingPolicy = c.policy;
    // Given in every case, so the presence of a matrix alone must not bring in a dither stage.
    description.ditherMatrix = &matrix;
    description.forceScaling = c.force;
    description.finalStage = FinalStage();
    GBitmapRasterPipeline pipeline(description);
    std::vector<std::string> chain;
    // The pipeline's source is its last stage; following GetSource from there leads back to the
    // row source, whose own source is null.
    for (GRasterStage* stage = pipeline.GetSource(); stage != nullptr; stage = stage->GetSource()) {
      chain.push_back(StageName(stage));
    }
    EXPECT_EQ(chain, c.chain);
  }
}

// A stage whose Prepare result is chosen by the test and whose destruction is logged by name. The
// log is not owned and must outlive the stage.
class NamedStage : public GRasterStage {
 public:
  NamedStage(std::string name, int prepared, std::vector<std::string>* deleted)
      : name_(std::move(name)), prepared_(prepared), deleted_(deleted) {}
  ~NamedStage() override { deleted_->push_back(name_); }
  int Prepare() override { return prepared_; }
  int Fetch(uint8_t*, int16_t&, uint32_t& length, uint8_t&, uint8_t&) override {
    // Reports the end of the rows at once, since these stages serve only to be linked and deleted.
    length = 0;
    return 0;
  }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  int prepared_;
  std::vector<std::string>* deleted_;
};

TEST(GBitmapRasterPipeline, StagesThatFailToPrepareAreLeftOut) {
  struct Case {
    const char* name;
    std::vector<int> prepared;
    std::vector<std::string> chain;
  };
  // The numbers in `prepared` are the Prepare results of stages 1 to 6. When stage 3 answers 0,
  // stage 4 is linked straight to stage 2; when stage 6 does, stage 5 becomes the end of the
  // chain.
  const Case cases[] = {
      {"the third fails", {1, 1, 0, 1, 1, 1}, {"6", "5", "4", "2", "1"}},
      {"the last fails", {1, 1, 1, 1, 1, 0}, {"5", "4", "3", "2", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> deleted;
    std::vector<NamedStage*> stages;
    for (int i = 0; i < 6; ++i) {
      stages.push_back(new NamedStage(std::to_string(i + 1), c.prepared[i], &deleted));
    }
    std::vector<std::string> chain;
    {
      // The pipeline takes ownership of all six stages, so the pointers in `stages` must not be
      // used after this block.
      GBitmapRasterPipeline pipeline(stages[0], stages[1], stages[2], stages[3], stages[4],
                                     stages[5]);
      for (GRasterStage* s = pipeline.GetSource(); s != nullptr; s = s->GetSource()) {
        // Names are copied out while the stages are alive. The cast is valid because the chain is
        // built only from NamedStage objects.
        chain.push_back(static_cast<NamedStage*>(s)->Name());
      }
      // The refused stage is deleted during construction, not kept until the pipeline goes.
      EXPECT_EQ(deleted.size(), 1u);
    }
    EXPECT_EQ(chain, c.chain);
    // Exactly six entries show that no stage leaked and none was deleted twice.
    EXPECT_EQ(deleted.size(), 6u);  // the chain, last first, after the refused one
  }
}

}  // namespace
