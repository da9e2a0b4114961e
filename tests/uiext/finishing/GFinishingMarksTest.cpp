// Where the finishing preview puts the accessory's marks, in printer dots
// on a Letter sheet at 600 dpi (off 120, staple 336, one pixel 30 units):
// the edge each orientation presents, the AX205's six positions, the
// MBX-12's stitches only on a booklet and the binding line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uiext/finishing/GFinishingMarks.h"

namespace {

// The sheet lies at (100, 200): every coordinate below is offset by it.
GFinishingMarkInput Letter(int32_t orientation = 0, int32_t pagesPerSheet = 1) {
  GFinishingMarkInput input;
  input.sheet = {100, 200, 5200, 6800};
  if (orientation == 90 || orientation == 270 || pagesPerSheet == 2)
    input.sheet = {100, 200, 6700, 5300};
  input.dotsPerInch = 600;
  input.pixel = 30;
  input.orientation = orientation;
  input.pagesPerSheet = pagesPerSheet;
  input.paperId = 1;
  input.paperExtent = 6600;
  input.letterExtent = 6600;
  return input;
}

std::string Describe(const std::vector<GFinishingLine>& lines) {
  std::string text;
  for (const GFinishingLine& line : lines) {
    if (!text.empty()) text += " ";
    text += std::to_string(line.from.x) + "," + std::to_string(line.from.y) + "-" +
            std::to_string(line.to.x) + "," + std::to_string(line.to.y);
    if (line.pen == GFinishingLine::Pen::kDotted) text += "(dotted)";
  }
  return text;
}

TEST(GFinishingMarksTest, TheStaplesOfEachPositionAlongTheFinishedEdge) {
  GFinishingMarkInput a4 = Letter();
  a4.paperId = 23;
  a4.paperExtent = 7016;
  GFinishingMarkInput turnedPaper = Letter(90);
  turnedPaper.paperId = 39;
  turnedPaper.sheet = {100, 200, 4100, 3200};
  GFinishingMarkInput unknownLength = Letter();
  unknownLength.letterExtent = 0;
  struct Case {
    const char* edge;
    int16_t kind;
    GFinishingMarkInput input;
    std::string lines;
  };
  const Case cases[] = {
      // Letter upright: the left side, e = 120 + 2 x 30 from it.
      {"one staple off + p from the top", 1, Letter(), "280,350-280,686"},
      {"the corner staple at 45 degrees", 2, Letter(), "250,626-556,350"},
      {"two staples 1299 units from both ends", 3, Letter(), "280,1499-280,1835 280,5501-280,5165"},
      {"on A4 the two staples move with the length", 3, a4, "280,1576-280,1912 280,5424-280,5088"},
      {"without a length to compare, as on Letter", 3, unknownLength,
       "280,1499-280,1835 280,5501-280,5165"},
      {"three staples: the ends and the middle", 4, Letter(),
       "280,350-280,686 280,3332-280,3668 280,6650-280,6314"},
      {"six staples in a row", 5, Letter(),
       "280,320-280,656 280,1524-280,1860 280,2728-280,3064 280,3932-280,4268 "
       "280,5136-280,5472 280,6340-280,6676"},
      {"a short edge holds fewer", 5, turnedPaper,
       "280,320-280,656 280,1184-280,1520 "
       "280,2048-280,2384"},
      {"the bound edge: three dotted lines", 6, Letter(),
       "220,290-220,6650(dotted) 250,320-250,6680(dotted) 280,350-280,6710(dotted)"},
      // Letter in landscape shows its long side on top.
      {"landscape: the top side", 1, Letter(90), "250,380-586,380"},
      {"landscape: the angle only on a vertical side", 2, Letter(90), "250,380-586,380"},
      {"two pages per sheet turn the sheet", 1, Letter(0, 2), "250,380-586,380"},
      // 270: the far side, counted from the far end.
      {"turned landscape: the bottom side from the right", 1, Letter(270), "6550,5120-6214,5120"},
      {"180 turns the edge away", 1, Letter(180), ""},
      // Kinds without marks of their own.
      {"the AX201's mark is the picture's own", -1, Letter(), ""},
      {"no accessory", 0, Letter(), ""},
      {"no position", 7, Letter(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(Describe(FinishingStapleMarks(c.kind, c.input)), c.lines);
  }
}

TEST(GFinishingMarksTest, AngledStapleOnTheFarVerticalSide) {
  GFinishingMarkInput input = Letter(270);
  input.paperId = 39;
  input.sheet = {100, 200, 4100, 3200};
  // Mirrored into the bottom-right corner: x from 4100 - 150, y from 3200 - 426.
  EXPECT_EQ(Describe(FinishingStapleMarks(2, input)), "3950,2774-3644,3050");
}

TEST(GFinishingMarksTest, SaddleStitchesOnlyOnABooklet) {
  GFinishingMarkInput booklet = Letter();
  booklet.sheet = {0, 0, 10200, 6600};
  EXPECT_EQ(Describe(FinishingStapleMarks(-4, booklet)), "") << "booklet off: no stitches";
  booklet.booklet = true;
  EXPECT_EQ(Describe(FinishingStapleMarks(-4, booklet)), "5100,1996-5100,2404 5100,4196-5100,4604");
  booklet.orientation = 90;
  EXPECT_EQ(Describe(FinishingStapleMarks(-4, booklet)), "3196,3300-3604,3300 6596,3300-7004,3300");
}

TEST(GFinishingMarksTest, TheBindingLineRunsAlongTheFinishedEdge) {
  EXPECT_EQ(Describe(FinishingBindingMarks(Letter())), "280,260-280,6710");
  EXPECT_EQ(Describe(FinishingBindingMarks(Letter(270))), "6640,5120-190,5120");
  EXPECT_EQ(Describe(FinishingBindingMarks(Letter(180))), "");
}

}  // namespace
