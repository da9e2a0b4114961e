// Colour in the PCL 5e back end: the colour mode each job and model give,
// the printer's colour treatment, pens and brushes in monochrome (grey
// levels as downloaded dither patterns) and in grey and colour, and the
// ring of 256 pattern IDs. Jobs are read back with the tests' tokenizer;
// pattern bits are checked against the dither matrix's thresholds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "device/GConfiguration.h"
#include "device/GValueAttribute.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GBrush.h"
#include "graphics/GPen.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterPaint.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "tests/core/pdl/Pcl5eColorFixture.h"

namespace {

using namespace std::string_literals;

class GPcl5eColorTest : public Pcl5eColorTest {
 protected:
  void BrushOnly() {
    GNoPen noPen;
    backEnd_.ApplyNoPen(&noPen);
    GBrush brush(nullptr, 0);
    backEnd_.ApplyBrush(&brush);
  }
  void Fill() {
    GRectangleGraphic box(GRect16(100, 100, 200, 200), nullptr);
    EXPECT_EQ(backEnd_.PlayRectangle(&box), 0);
  }
  // The GL/2 instructions with `mnemonic`, as text.
  static std::vector<std::string> Gl2(const PclJob& job, const std::string& mnemonic) {
    std::vector<std::string> texts;
    for (const PclToken* t : job.Gl2(mnemonic)) texts.push_back(t->Text());
    return texts;
  }
};

struct ModeCase {
  const char* name;
  int jobMode;     // job attribute 296, -1 absent
  int colorClass;  // configuration 339, -1 absent
  int32_t mode;    // the back end's colour mode
  int greyOutput;  // "&b1M" commands
  int objectTypes;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class GPcl5eColorModeTest : public Pcl5eColorTest,
                            public ::testing::WithParamInterface<ModeCase> {};

TEST_P(GPcl5eColorModeTest, TheJobAndTheModelChooseTheColourMode) {
  const ModeCase& c = GetParam();
  Start(c.jobMode, c.colorClass);
  EXPECT_EQ(backEnd_.GetColorMode(), c.mode);
  const PclJob job = Finish();
  EXPECT_EQ(job.Count("&b1M"), c.greyOutput);
  // Nine treatments, then object type 1.
  EXPECT_EQ(ObjectTypeCommands(job), c.objectTypes);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GPcl5eColorModeTest,
    ::testing::Values(ModeCase{"colour", 0, 1, GPcl5e::kColorModeColor, 0, 10},
                      ModeCase{"grey on a colour model", 1, 1, GPcl5e::kColorModeGrey, 1, 10},
                      ModeCase{"grey without a colour class", 1, -1, GPcl5e::kColorModeGrey, 0, 10},
                      ModeCase{"grey asked of a monochrome model", 1, 0,
                               GPcl5e::kColorModeMonochrome, 0, 0},
                      ModeCase{"monochrome", 3, 1, GPcl5e::kColorModeMonochrome, 0, 0},
                      ModeCase{"no setting", -1, 1, GPcl5e::kColorModeMonochrome, 0, 0}));

TEST_F(GPcl5eColorTest, TreatmentValuesComeThroughTheSettingsMaps) {
  GConfiguration* configuration = Configure();
  auto* first = new MAssociationList(537);
  first->Insert(new MPersistentAssociation(new GValueAttribute(15, 0), new GValueAttribute(3, 0)));
  first->Insert(new MPersistentAssociation(new GValueAttribute(21, 0), new GValueAttribute(4, 0)));
  configuration->AddChild(first);
  auto* second = new MAssociationList(533);
  second->Insert(new MPersistentAssociation(new GValueAttribute(40, 0), new GValueAttribute(7, 0)));
  second->Insert(new MPersistentAssociation(new GValueAttribute(50, 0), new GValueAttribute(8, 0)));
  configuration->AddChild(second);
  Start(0);
  const PclJob job = Finish();
  // The default settings: text 15, 40; graphics 21, 50; raster 31, 62 (not
  // in the maps, so 0).
  EXPECT_NE(channel_.bytes.find("\x1B&p1i6c1S\x1B*v6W\x02\x03\x08\x08\x08\x08"
                                "\x1B*o3W\x06\x04\x03\x1B*t7J"s),
            std::string::npos);
  std::vector<std::string> values;
  for (size_t i = 0; i < job.tokens.size(); ++i) {
    const PclToken& t = job.tokens[i];
    if (t.Text().rfind("*o3W", 0) == 0) {
      values.push_back(std::to_string(static_cast<uint8_t>(t.data[2])) + "," +
                       job.tokens[i + 1].value);
    }
  }
  EXPECT_EQ(values, (std::vector<std::string>{"3,7", "4,8", "0,0", "0,0", "0,0", "0,0", "4,8",
                                              "4,8", "4,8"}));
  // Indexed treatments name their bits per index: 1, 4, 8 for types 4 to 6.
  int indexed = 0;
  for (const PclToken& t : job.tokens) {
    if (t.Text().rfind("*v6W", 0) == 0 && t.data[1] == 1) {
      EXPECT_EQ(static_cast<int>(t.data[2]), (indexed % 3 == 0 ? 1 : indexed % 3 == 1 ? 4 : 8));
      ++indexed;
    }
  }
  EXPECT_EQ(indexed, 6);
  EXPECT_EQ(job.Count("&p1S"), 2);  // the treatment's and the object type's
}

TEST_F(GPcl5eColorTest, MonochromePensAreShadesOrCachedGreyPatterns) {
  Start();
  struct Pen {
    uint8_t r, g, b;
    const char* expected;
  };
  // Grey 128 is black under thresholds 192 and 255 (range 128..192); grey
  // 150 falls in the same range; grey 100 under 128, 192 and 255.
  const Pen pens[] = {
      {0, 0, 0, "SV1,100"},      {255, 255, 255, "SV1,0"},  {128, 128, 128, "SV22,1"},
      {150, 150, 150, "SV22,1"}, {100, 100, 100, "SV22,2"}, {128, 128, 128, "SV22,1"},
  };
  for (const Pen& p : pens) {
    GColorPaint paint = PclColor(p.r, p.g, p.b);
    backEnd_.SetPenColor(&paint);
  }
  const PclJob job = Finish();
  std::vector<std::string> expected;
  for (const Pen& p : pens) expected.push_back(p.expected);
  EXPECT_EQ(Gl2(job, "SV"), expected);
  EXPECT_EQ(ObjectTypeCommands(job), 0);
  const std::vector<PclPattern> patterns = PclPatterns(job);
  ASSERT_EQ(patterns.size(), 2u);
  // Format 20, one bit, 2 x 2 at 600 dpi; a bit for every threshold above
  // the grey, rows padded to a byte.
  EXPECT_EQ(patterns[0].id, 1);
  EXPECT_EQ(patterns[0].data, "\x14\x00\x01\x00\x00\x02\x00\x02\x02\x58\x02\x58\x00\xC0"s);
  EXPECT_EQ(patterns[1].id, 2);
  EXPECT_EQ(patterns[1].data.substr(12), "\x40\xC0"s);
}

TEST_F(GPcl5eColorTest, MonochromeBrushesFillWithShadesAndPatterns) {
  Start();
  BrushOnly();
  for (const auto& c : {PclColor(0, 0, 0), PclColor(255, 255, 255), PclColor(128, 128, 128)}) {
    GColorPaint paint = c;
    backEnd_.SetBrushColor(&paint);
    Fill();
    Fill();  // applied already: nothing again
  }
  const PclJob job = Finish();
  EXPECT_EQ(Gl2(job, "FT"), (std::vector<std::string>{"FT10,100", "FT10,0", "FT22,1"}));
  EXPECT_EQ(Gl2(job, "CF").size(), 3u);
  EXPECT_EQ(Gl2(job, "RR").size(), 6u);
}

TEST_F(GPcl5eColorTest, GreyModeSendsColoursAsTheirGreyLevel) {
  Start(1);
  BrushOnly();
  GColorPaint red = PclColor(255, 0, 0);
  backEnd_.SetBrushColor(&red);
  Fill();
  Fill();
  GColorPaint pen = PclColor(0, 0, 255);
  backEnd_.SetPenColor(&pen);
  const PclJob job = Finish();
  // The same colour applied again in the vector mode is not written again.
  EXPECT_EQ(Gl2(job, "PC"), (std::vector<std::string>{"PC2,76,76,76", "PC1,28,28,28"}));
}

TEST_F(GPcl5eColorTest, ColourModeWritesTheColourItself) {
  Start(0);
  BrushOnly();
  GColorPaint green = PclColor(10, 200, 30);
  backEnd_.SetBrushColor(&green);
  Fill();
  const PclJob job = Finish();
  EXPECT_EQ(Gl2(job, "PC"), (std::vector<std::string>{"PC2,10,200,30"}));
}

TEST_F(GPcl5eColorTest, PatternIdsRunInARingOf256) {
  Start();
  const PdlBytes stripes{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
  GRasterPaint paint(PdlBitmap(1, 8, 8, stripes), 0, 1);
  for (int i = 0; i < 257; ++i) backEnd_.SetBrushRasterPaint(&paint);
  const PclJob job = Finish();
  const std::vector<PclPattern> patterns = PclPatterns(job);
  ASSERT_EQ(patterns.size(), 257u);
  EXPECT_EQ(patterns[0].id, 1);
  EXPECT_EQ(patterns[255].id, 256);
  EXPECT_EQ(patterns[256].id, 1);
  // A monochrome pattern of the bitmap's size: 1 = black, and a 1-bit
  // bitmap without a palette has white ones.
  EXPECT_EQ(patterns[256].data,
            "\x14\x00\x01\x00\x00\x08\x00\x08\x02\x58\x02\x58"
            "\x00\xFF\x00\xFF\x00\xFF\x00\xFF"s);
}

TEST_F(GPcl5eColorTest, BrushPatternsFillInBothLanguages) {
  Start();
  BrushOnly();
  const PdlBytes dots{0x80, 0, 0, 0, 0, 0, 0, 0};
  GRasterPaint paint(PdlBitmap(1, 8, 8, dots), 0, 0);
  backEnd_.SetBrushRasterPaint(&paint);
  Fill();
  const PdlBytes pixel{0, 0, 0, 0};
  GRasterGraphic raster(PdlBitmap(8, 2, 2, pixel), GRect16(0, 0, 2, 2), GRect16(300, 300, 302, 302),
                        GBitmap(), nullptr);
  EXPECT_EQ(backEnd_.PlayRaster(&raster), 0);
  const PclJob job = Finish();
  EXPECT_EQ(Gl2(job, "FT"), (std::vector<std::string>{"FT22,1"}));
  EXPECT_EQ(job.Count("*c1G"), 2);  // the download's and the PCL fill's
  EXPECT_EQ(job.Count("*v4T"), 1);
}

TEST_F(GPcl5eColorTest, ABrushTooLargeForOneBlockGoesAtTheLargestSideThatFits) {
  Start();
  // 1000 x 1000 dots would take 125,000 bytes; 508 x 508 takes 64 x 508 =
  // 32,512, the most one block holds.
  const PdlBytes blank(125 * 1000, 0);
  GRasterPaint paint(PdlBitmap(1, 1000, 1000, blank), 0, 1);
  backEnd_.SetBrushRasterPaint(&paint);
  const PclJob job = Finish();
  const std::vector<PclPattern> patterns = PclPatterns(job);
  ASSERT_EQ(patterns.size(), 1u);
  EXPECT_EQ(patterns[0].Word(4), 508);
  EXPECT_EQ(patterns[0].Word(6), 508);
  EXPECT_EQ(patterns[0].data.size(), 12u + 64u * 508u);
}

}  // namespace
