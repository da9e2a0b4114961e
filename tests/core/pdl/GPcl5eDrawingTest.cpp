// The PCL 5e back end's GL/2 drawing primitives and their integer
// trigonometry, checked against the C library's and read back with the
// tests' PCL tokenizer (PE coordinates decoded independently).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/GRect16.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GBrush.h"
#include "graphics/GClipBase.h"
#include "graphics/GPen.h"
#include "graphics/GPointArray.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GScanLineGraphic.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "tests/core/pdl/Pcl5ePageFixture.h"

namespace {

// Angles are in tenths of a degree and sines are scaled by 32768, so Sine(300), 30 degrees, must
// give exactly half, 16384. Angle takes a device vector with y growing downwards and measures
// counterclockwise as seen on the page, from 0 for right: (0, -10) points up and gives 900. A zero
// vector has no direction and must give 0.
TEST(GPcl5eTrigonometry, KnownValues) {
  struct Case {
    const char* name;
    int32_t got;
    int32_t expected;
  };
  const Case cases[] = {
      {"sin 0", GPcl5e::Sine(0), 0},
      {"sin 90 is the full scale", GPcl5e::Sine(900), 32768},
      {"sin 30", GPcl5e::Sine(300), 16384},
      {"sin 180", GPcl5e::Sine(1800), 0},
      {"sin 270", GPcl5e::Sine(2700), -32768},
      {"sin -90", GPcl5e::Sine(-900), -32768},
      {"cos 0", GPcl5e::Cosine(0), 32768},
      {"right", GPcl5e::Angle(10, 0), 0},
      {"up (device y down)", GPcl5e::Angle(0, -10), 900},
      {"left", GPcl5e::Angle(-10, 0), 1800},
      {"down", GPcl5e::Angle(0, 10), 2700},
      {"up and right", GPcl5e::Angle(10, -10), 450},
      {"up and left", GPcl5e::Angle(-10, -10), 1350},
      {"down and left", GPcl5e::Angle(-10, 10), 2250},
      {"down and right", GPcl5e::Angle(10, 10), 3150},
      {"no vector", GPcl5e::Angle(0, 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

// Against the C library: the sine within 0.05% of full scale, the angle of
// a vector on the circle within a tenth of a degree and a half.
TEST(GPcl5eTrigonometry, FollowsTheLibraryAllRoundTheCircle) {
  // From one turn below zero to two turns above it, so that negative angles and angles past 3600
  // must be reduced too. The tolerance of 16 is 16 / 32768, about 0.05%.
  for (int32_t a = -3600; a <= 7200; a += 7) {
    const double radians = a / 10.0 * M_PI / 180.0;
    EXPECT_NEAR(GPcl5e::Sine(a), 32768 * std::sin(radians), 16) << a;
    // Angle answers within a single turn, so only inputs from 0 to 3599 can be compared with its
    // result.
    if (a < 0 || a >= 3600) continue;
    const int32_t dx = static_cast<int32_t>(std::lround(10000 * std::cos(radians)));
    // The sign turns the mathematical y, which grows upwards, into a device y.
    const int32_t dy = static_cast<int32_t>(std::lround(-10000 * std::sin(radians)));
    const int32_t angle = GPcl5e::Angle(dx, dy);
    const int32_t error = std::abs(angle - a);
    // The error is taken the short way round the circle: a result of 0 for 3599 would count as 1,
    // not as 3599.
    EXPECT_LE(std::min(error, 3600 - error), 1) << a;
  }
}

// The expected count is 1 + 3 per Bezier segment, since neighbouring segments share an end point:
// 4 for one segment, 13 for the four of a full ellipse.
struct ArcCase {
  const char* name;
  GPoint16 start;
  GPoint16 end;
  uint32_t points;
};

// With direction 2 the arc runs counterclockwise on the page from start to end, so right to bottom
// is three quarters and not one. Equal start and end points mean the whole ellipse, not an empty
// arc. An end just past the quarter, at x 9965 instead of 10000, already needs a second segment: 1
// + 3 * 2 = 7 points.
TEST(GPcl5eTrigonometry, ArcsBecomeSegmentsOfAtMostAQuarter) {
  const GRect16 box(0, 0, 20000, 20000);
  const ArcCase cases[] = {
      {"full ellipse from the same point", GPoint16(10000, 0), GPoint16(10000, 0), 13},
      {"a quarter in one segment", GPoint16(20000, 10000), GPoint16(10000, 0), 4},
      {"90.1 degrees in two", GPoint16(20000, 10000), GPoint16(9965, 0), 7},
      {"three quarters", GPoint16(20000, 10000), GPoint16(10000, 20000), 10},
  };
  for (const ArcCase& c : cases) {
    GPoint16 points[GPcl5e::kArcPointCapacity];
    const uint32_t count = GPcl5e::ArcToBezier(box, c.start, c.end, 2, points);
    EXPECT_EQ(count, c.points) << c.name;
    // Segment ends lie on the circle; control points outside it.
    for (uint32_t i = 0; i < count; ++i) {
      const double r = std::hypot(points[i].GetX() - 10000.0, points[i].GetY() - 10000.0);
      // Indices 0, 3, 6 and so on are the segment ends; the two between them are control points.
      // The tolerance of 3 leaves room for rounding to whole coordinates.
      if (i % 3 == 0) {
        EXPECT_NEAR(r, 10000, 3) << c.name << " point " << i;
      } else {
        EXPECT_GT(r, 10000) << c.name << " point " << i;
      }
    }
  }
  GPoint16 forward[GPcl5e::kArcPointCapacity];
  GPoint16 reversed[GPcl5e::kArcPointCapacity];
  const uint32_t n = GPcl5e::ArcToBezier(box, cases[2].start, cases[2].end, 2, forward);
  // Direction 1 must give the same points in the opposite order, here the seven of the two-segment
  // arc, so forward[0] pairs with reversed[6]. The counts are asserted first because the loop
  // indexes both arrays by n.
  ASSERT_EQ(GPcl5e::ArcToBezier(box, cases[2].start, cases[2].end, 1, reversed), n);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(forward[i], reversed[n - 1 - i]) << i;
}

// Each test starts with an open document and page, draws through backEnd_, then calls Gl2() once
// to close the job, and only after that looks at job_.
class GPcl5eDrawingTest : public Pcl5eJobTest {
 protected:
  void SetUp() override {
    auto* configuration = new GConfiguration;
    configuration->AddChild(new MAssociationList(192));
    backEnd_.SetConfiguration(configuration);
    SetMedium(Letter());
    // A fatal failure here leaves SetUp before the page starts, and the test body is not run.
    ASSERT_EQ(StartDocument(), 0);
    StartPage();
  }
  // Ends the job; its GL/2 instructions, each as text.
  std::vector<std::string> Gl2() {
    EndPage();
    job_ = EndDocument();
    std::vector<std::string> texts;
    bool setUp = false;
    for (const PclToken& token : job_.tokens) {
      if (token.kind != PclToken::kGl2) continue;
      // The flag is tested before it is updated, so IW itself still counts as set-up and the list
      // begins with the instruction after it.
      if (setUp) texts.push_back(token.Text());
      setUp = setUp || token.mnemonic == "IW";  // the end of the set-up
    }
    return texts;
  }
  // Takes the pen away and sets a brush, so that shapes played afterwards are filled and not
  // outlined.
  void BrushOnly() {
    GNoPen noPen;
    backEnd_.ApplyNoPen(&noPen);
    GBrush brush(nullptr, 0);
    backEnd_.ApplyBrush(&brush);
  }
  // Empty until Gl2() has ended the job.
  PclJob job_;
};

TEST_F(GPcl5eDrawingTest, AFullEllipseStartsAndEndsAtTheTopCentre) {
  // The box runs from x 100 to 1100 with its top at 200, so the top centre is (600, 200). The back
  // end's current position must be there afterwards, as the path ends where it began.
  GEllipseGraphic ellipse(GRect16(100, 200, 1100, 800), 2, nullptr);
  EXPECT_EQ(backEnd_.PlayEllipse(&ellipse), 0);
  EXPECT_EQ(backEnd_.GetCurrentX(), 600);
  EXPECT_EQ(backEnd_.GetCurrentY(), 200);
  const std::vector<std::string> gl2 = Gl2();
  ASSERT_EQ(gl2.size(), 6u);
  EXPECT_EQ(gl2[0], "PU600,200");
  EXPECT_EQ(gl2[1], "PM0");
  EXPECT_EQ(gl2[2], "PD");
  const std::string& bezier = gl2[3];
  ASSERT_EQ(bezier.substr(0, 2), "BZ") << bezier;
  EXPECT_EQ(std::count(bezier.begin(), bezier.end(), ','), 25) << bezier;
  // The suffix is eight characters long and includes the leading comma, so an x such as 1600 would
  // not match.
  EXPECT_EQ(bezier.substr(bezier.size() - 8), ",600,200");
  EXPECT_EQ(gl2[4], "PM2");
  EXPECT_EQ(gl2[5], "EP");
}

// The same polygon is played twice. Its path is defined once, in one PM0 and PM2 bracket, and the
// second call adds only another EP, which draws the polygon still held from the first.
TEST_F(GPcl5eDrawingTest, PolygonOutlinesDecodeToTheirPointsAndRepeatAsFillsOnly) {
  // Closed already, so the polygon keeps its points as given.
  const GPoint16 points[] = {GPoint16(100, 100), GPoint16(400, 100), GPoint16(5000, 6000),
                             GPoint16(250, -30), GPoint16(100, 100)};
  GPolygonGraphic polygon(GPointArray(points, 5), nullptr);
  EXPECT_EQ(backEnd_.PlayPolygon(&polygon), 0);
  EXPECT_EQ(backEnd_.PlayPolygon(&polygon), 0);
  // Called only to end the job and fill job_; the texts are not needed.
  Gl2();
  const std::vector<const PclToken*> encoded = job_.Gl2("PE");
  ASSERT_EQ(encoded.size(), 2u);
  EXPECT_EQ(encoded[0]->points, (std::vector<PclPoint>{{100, 100, false}}));
  // The flag is true for pen down. The first PE only moves to the start, and this one draws the
  // five given points plus a closing return to the first. The values 5000, 6000 and -30 also
  // exercise larger and negative coordinates.
  EXPECT_EQ(encoded[1]->points, (std::vector<PclPoint>{{100, 100, true},
                                                       {400, 100, true},
                                                       {5000, 6000, true},
                                                       {250, -30, true},
                                                       {100, 100, true},
                                                       {100, 100, true}}));
  EXPECT_EQ(job_.Gl2("PM").size(), 2u);  // one bracket: PM0 and PM2
  EXPECT_EQ(job_.Gl2("EP").size(), 2u);
}

TEST_F(GPcl5eDrawingTest, RectanglesFollowThePaintsAndTheClip) {
  // No width, so the call succeeds but writes nothing; the count of two PE instructions below
  // belongs to the outlined rectangle alone.
  GRectangleGraphic empty(GRect16(100, 100, 100, 500), nullptr);
  EXPECT_EQ(backEnd_.PlayRectangle(&empty), 0);
  GRectangleGraphic outlined(GRect16(10, 20, 110, 70), nullptr);
  EXPECT_EQ(backEnd_.PlayRectangle(&outlined), 0);
  BrushOnly();
  GRectangleGraphic filled(GRect16(300, 400, 350, 480), nullptr);
  EXPECT_EQ(backEnd_.PlayRectangle(&filled), 0);
  GClipToSingleRectangle clip(GRect16(0, 0, 320, 450), 2, 2, 0);
  backEnd_.ApplyClipToSingleRectangle(&clip);
  // The clip ends at (320, 450), so the rectangle from (300, 400) to (350, 480) shrinks from 50 by
  // 80 to 20 by 50, with its corner unchanged.
  EXPECT_EQ(backEnd_.PlayRectangle(&filled), 0);
  GRectangleGraphic outside(GRect16(1000, 1000, 1200, 1200), nullptr);
  // Wholly outside the clip, which is a success without output and not an error.
  EXPECT_EQ(backEnd_.PlayRectangle(&outside), 0);
  Gl2();
  const std::vector<const PclToken*> encoded = job_.Gl2("PE");
  ASSERT_EQ(encoded.size(), 2u);
  EXPECT_EQ(
      encoded[1]->points,
      (std::vector<PclPoint>{{110, 20, true}, {110, 70, true}, {10, 70, true}, {10, 20, true}}));
  const std::vector<const PclToken*> fills = job_.Gl2("RR");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0]->parameters, "50,80");
  EXPECT_EQ(fills[1]->parameters, "20,50");
  const std::vector<const PclToken*> moves = job_.Gl2("PU");
  EXPECT_EQ(moves.back()->parameters, "300,400");
}

TEST_F(GPcl5eDrawingTest, ScanLinesAreRunsOfThinRectanglesCutToTheClip) {
  BrushOnly();
  GClipToSingleRectangle clip(GRect16(0, 0, 320, 450), 2, 2, 0);
  backEnd_.ApplyClipToSingleRectangle(&clip);
  // The first point gives the row, y 40. Each later point is a run from its first value to its
  // second: 10 to 20 stays whole, 300 to 400 is cut at 320 to a width of 20, and 500 to 600 lies
  // outside and is dropped.
  const GPoint16 points[] = {GPoint16(0, 40), GPoint16(10, 20), GPoint16(300, 400),
                             GPoint16(500, 600)};
  GScanLineGraphic line(GPointArray(points, 4), nullptr);
  GStartScanLine start;
  backEnd_.PlayStartScanLine(&start);
  EXPECT_EQ(backEnd_.PlayScanLine(&line), 0);
  GEndScanLine end;
  backEnd_.PlayEndScanLine(&end);
  Gl2();
  const std::vector<const PclToken*> fills = job_.Gl2("RR");
  ASSERT_EQ(fills.size(), 2u);
  // 190 / 100 as a 4-byte real is 1.8999999: one decimal truncates to 1.8.
  EXPECT_EQ(fills[0]->parameters, "10,1.8");
  EXPECT_EQ(fills[1]->parameters, "20,1.8");
  EXPECT_EQ(job_.Gl2("PU").back()->parameters, "300,40");
}

}  // namespace
