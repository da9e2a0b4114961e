// The PCL 5e back end's GL/2 vector mode: its set-up on the first entry of a
// page, the settings that follow the mode, and the drawing attributes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/GScalePair.h"
#include "device/GTransformAttribute.h"
#include "foundation/GRect16.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GJoint.h"
#include "graphics/GPen.h"
#include "graphics/GRasterOperation.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/PclStream.h"
#include "tests/core/pdl/Pcl5ePageFixture.h"

namespace {

class GPcl5eVectorTest : public Pcl5eJobTest {
 protected:
  void SetUp() override {
    auto* configuration = new GConfiguration;
    configuration->AddChild(new MAssociationList(192));
    backEnd_.SetConfiguration(configuration);
    SetMedium(Letter());
    ASSERT_EQ(StartDocument(), 0);
    StartPage();
  }
  // Ends the page and the job; the tokens from the first vector entry to
  // the leaving of the last one.
  std::vector<std::string> Vector() {
    EndPage();
    job_ = EndDocument();
    const int first = job_.Find("%B");
    int last = first;
    for (int i = first; i >= 0; i = job_.Find("%0A", static_cast<size_t>(i) + 1)) last = i;
    return Texts(job_, first, last + 1);
  }
  PclJob job_;
};

TEST_F(GPcl5eVectorTest, TheFirstEntryOfAPageSetsTheModeUp) {
  backEnd_.SetPenWidth(0);
  backEnd_.SetPenWidth(1);
  backEnd_.SetPenWidth(1);
  backEnd_.SetPenWidth(48);
  const std::vector<std::string> vector = Vector();
  // The printable area starts 100 dots in, the PCL logical page 1/4 inch
  // (150 dots): the picture frame starts at the logical page's left edge and
  // the imageable origin's y, and reaches the printable area's right and
  // bottom edges (decipoints, rounded up). The scaling puts device x 50 at
  // the frame's left edge, so device (0, 0) is the printable area's corner;
  // fill patterns start at the device origin.
  const int frame = job_.Find("*c5820X");
  ASSERT_GE(frame, 0) << job_.Listing();
  EXPECT_EQ(Texts(job_, frame, frame + 5),
            (std::vector<std::string>{"*c5820X", "*c7680Y", "*p0X", "*p100Y", "*cT"}));
  EXPECT_EQ(vector, (std::vector<std::string>{"%B", "SC50,1.6934,0,-1.6934,2", "RO0",
                                              "IR0,100,0,100", "WU", "AC0,0", "SP1", "PW0", "TD1",
                                              "IW", "PW0.085", "PW0.085", "PW2.032", "%0A"}));
  EXPECT_EQ(job_.vectorEntries, 1);
}

TEST_F(GPcl5eVectorTest, LeavingAndEnteringAgainDoesNotRepeatTheSetUp) {
  backEnd_.EnterVectorMode(0);
  backEnd_.EnterVectorMode(0);
  backEnd_.MoveCursor(100, 10, false, false);
  backEnd_.EnterVectorMode(0);
  backEnd_.MoveCursor(100, 10, false, false);
  const std::vector<std::string> vector = Vector();
  EXPECT_EQ(job_.vectorEntries, 2);
  EXPECT_EQ(job_.Count("SC50,1.6934,0,-1.6934,2"), 1);
  // The cursor is unknown after the vector mode: the same move again (on
  // the logical page: 50 dots left of it, 100 dots down).
  EXPECT_EQ(job_.Count("*p50X"), 2);
  EXPECT_EQ(job_.Count("*p110Y"), 2);
}

TEST_F(GPcl5eVectorTest, ASingleClipRectangleBecomesTheInputWindow) {
  GClipToSingleRectangle clip(GRect16(10, 20, 300, 400), 2, 2, 0);
  EXPECT_EQ(backEnd_.ApplyClipToSingleRectangle(&clip), 0);
  backEnd_.EnterVectorMode(GPcl5e::kPendingInputWindow);
  GClipToPage page;
  backEnd_.ApplyClipToPage(&page);
  backEnd_.EnterVectorMode(0);  // not asked for: stays pending
  backEnd_.EnterVectorMode(GPcl5e::kPendingInputWindow);
  Vector();
  const std::vector<const PclToken*> windows = job_.Gl2("IW");
  ASSERT_EQ(windows.size(), 3u);
  // The printer inks the pixels the window's edges touch: the window is
  // drawn in by one dot at the top left and two at the bottom right.
  EXPECT_EQ(windows[1]->parameters, "11,21,298,398");
  EXPECT_EQ(windows[2]->parameters, "");
}

TEST_F(GPcl5eVectorTest, TransparencyIsWrittenOnlyWhenThePrinterDiffers) {
  backEnd_.SetPatternTransparency(1);  // the tracked value: nothing
  backEnd_.SetPatternTransparency(0);
  backEnd_.SetPatternTransparency(0);
  backEnd_.SetPatternTransparency(1);
  backEnd_.EnterVectorMode(0);
  backEnd_.SetPatternTransparency(0);
  backEnd_.SetPatternTransparency(1);
  backEnd_.SetSourceTransparency(0);
  backEnd_.SetSourceTransparency(0);
  Vector();
  EXPECT_EQ(job_.Count("*v1O"), 1);
  EXPECT_EQ(job_.Count("*v0O"), 1);
  EXPECT_LT(job_.Find("*v1O"), job_.Find("*v0O"));
  EXPECT_EQ(job_.Gl2("TR").size(), 2u);
  EXPECT_EQ(job_.Count("*v1N"), 1);
  EXPECT_EQ(backEnd_.GetPclPending(), GPcl5e::kPendingSourceTransparency);
}

// A logical operation set in PCL mode goes out as merge control when the
// vector mode is entered with it in the mask, and in PCL when it is left
// with it; a pattern-transparency change is pending in both languages.
TEST_F(GPcl5eVectorTest, ALogicalOperationGoesOutInTheLanguageEnteredNext) {
  GRasterOperation copy(0xCC, GRasterOperation::kSingleOperation, 0);
  EXPECT_EQ(backEnd_.ApplyRasterOperation(&copy), 0);
  EXPECT_EQ(backEnd_.GetVectorPending(), GPcl5e::kPendingLogicalOperation);
  backEnd_.EnterVectorMode(0);
  backEnd_.EnterVectorMode(GPcl5e::kPendingLogicalOperation);
  backEnd_.LeaveVectorMode(GPcl5e::kPendingLogicalOperation);
  GRasterOperation pattern(0x00F0, GRasterOperation::kForegroundAndBackground, 0);
  backEnd_.ApplyRasterOperation(&pattern);
  EXPECT_EQ(backEnd_.GetVectorPending(),
            GPcl5e::kPendingLogicalOperation | GPcl5e::kPendingPatternTransparency);
  backEnd_.EnterVectorMode(GPcl5e::kPendingLogicalOperation | GPcl5e::kPendingPatternTransparency);
  Vector();
  const std::vector<const PclToken*> merges = job_.Gl2("MC");
  ASSERT_EQ(merges.size(), 2u);
  EXPECT_EQ(merges[0]->parameters, "1,204");
  EXPECT_EQ(merges[1]->parameters, "1,240");
  EXPECT_EQ(job_.Gl2("TR").size(), 1u);
  EXPECT_EQ(job_.Gl2("TR")[0]->parameters, "0");
  EXPECT_EQ(job_.Count("*l204O"), 1);
}

TEST_F(GPcl5eVectorTest, LineAttributesMapToGl2Values) {
  struct Case {
    const char* name;
    std::function<void()> apply;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"flat cap",
       [&] {
         GCap cap(0, 0);
         backEnd_.ApplyCap(&cap);
       },
       {"LA1,4"}},
      {"round cap",
       [&] {
         GCap cap(1, 0);
         backEnd_.ApplyCap(&cap);
       },
       {"LA1,2"}},
      {"square cap",
       [&] {
         GCap cap(2, 0);
         backEnd_.ApplyCap(&cap);
       },
       {"LA1,1"}},
      {"unknown cap",
       [&] {
         GCap cap(7, 0);
         backEnd_.ApplyCap(&cap);
       },
       {}},
      {"round joint",
       [&] {
         GJoint joint(1, 0);
         backEnd_.ApplyJoint(&joint);
       },
       {"LA2,4"}},
      {"bevel joint",
       [&] {
         GJoint joint(2, 0);
         backEnd_.ApplyJoint(&joint);
       },
       {"LA2,5"}},
      {"miter limit",
       [&] {
         GMiterJoint joint(7.9f, 0);
         backEnd_.ApplyMiterJoint(&joint);
       },
       {"LA2,1,3,7"}},
      {"dashes in millimetres",
       [&] {
         GDashedPen pen(new int16_t[2]{10, 20}, 2, 1, nullptr, 0, 0);
         backEnd_.ApplyDashedPen(&pen);
       },
       {"PW0.085", "UL1,10,20", "LT1,1.25,1"}},
      {"a solid pen ends the dashes",
       [&] {
         GPen pen(1, nullptr, 0);
         backEnd_.ApplyPen(&pen);
       },
       {"LT"}},
  };
  for (const Case& c : cases) {
    backEnd_.EnterVectorMode(0);
    PclStream::Flush(backEnd_.GetStream());
    const size_t mark = channel_.bytes.size();
    c.apply();
    backEnd_.MoveCursor(0, 0, true, true);
    PclStream::Flush(backEnd_.GetStream());
    const PclJob job = TokenizePcl("\x1B%B" + channel_.bytes.substr(mark));
    std::vector<std::string> written;
    for (const PclToken& token : job.tokens) {
      if (token.kind == PclToken::kGl2) written.push_back(token.Text());
    }
    EXPECT_EQ(written, c.written) << c.name << "\n" << job.Listing();
  }
  Vector();
}

TEST_F(GPcl5eVectorTest, ATransformSetsItsOwnFrameScaleAndRotation) {
  GTransformAttribute transform(270, GPoint16(40, 60), GScalePair(2.0f, 2.0f));
  EXPECT_EQ(backEnd_.ApplyTransform(&transform), 0);
  backEnd_.EnterVectorMode(0);
  Vector();
  EXPECT_EQ(job_.Count("SC0,1.6934,0,-1.6934,2"), 0);
  const std::vector<const PclToken*> scale = job_.Gl2("SC");
  ASSERT_EQ(scale.size(), 1u);
  // r 270: E = (gy - oy) / 2, F = (ox - gx - IW) / 2, with gx the paper x
  // of the frame's left edge, the logical page's (150, not the printable
  // area's 100); 1016 / 300 per unit.
  EXPECT_EQ(scale[0]->parameters, "20,3.3867,-2505,-3.3867,2");
  EXPECT_EQ(job_.Gl2("RO").size(), 1u);
  EXPECT_EQ(job_.Gl2("RO")[0]->parameters, "270");
  EXPECT_GE(job_.Find("&a270P"), 0);
}

}  // namespace
