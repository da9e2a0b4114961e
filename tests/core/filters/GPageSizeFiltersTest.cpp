// The filters that change the size of every page: fit to size and scale page.
#include <gtest/gtest.h>

#include <vector>

#include "device/GAttributeValue.h"
#include "filters/GFitToSizeFilter.h"
#include "filters/GScalePageFilter.h"
#include "graphics/GControlCommands.h"
#include "tests/core/filters/PageFilterSupport.h"

using namespace filtertest;

namespace {

// Plays commands through one filter as the chain does, keeping every input
// and result alive for the test.
class Chain {
 public:
  // Keeps a reference, so the filter has to outlive the chain. The tests declare the filter first,
  // which makes the chain and its held commands go away before it.
  explicit Chain(GPeripheralBase& filter) : filter_(filter) {}
  // The leaves come back in playing order, so a page start is at index 0 and a command added after
  // it at index 1. They point into held commands and are valid as long as the chain is.
  std::vector<GCommandBase*> Play(GCommandBase* command) {
    // Held before processing, so that the test still has a reference to the input whatever the
    // filter returns.
    held_.emplace_back(command);
    GCommandBase* result = filter_.ProcessCommand(command);
    held_.emplace_back(result);
    std::vector<GCommandBase*> leaves;
    Flatten(result, &leaves);
    return leaves;
  }

 private:
  GPeripheralBase& filter_;
  std::vector<GCountedPtr> held_;
};

// Paper id and resolution are fixed, so test media differ only in their measurements and attribute
// id. Fit targets are made with id 0 because FitDocument assigns their id.
GMedia* Medium(int16_t width, int16_t height, int16_t imageableWidth, int16_t imageableHeight,
               int16_t originX, int16_t originY, int32_t id = AttributeId::kMedia) {
  return new GMedia("Paper", GPoint16(width, height), GPoint16(imageableWidth, imageableHeight),
                    GPoint16(originX, originY), 0, 1, 600, 600, id, 1, nullptr, nullptr);
}

// The percentage is stored as a whole number: 50 stands for a scale of 0.5.
GState* ScaleDocument(int16_t percent) {
  GState* state = DocumentState();
  state->SetAttribute(new GValueAttribute(percent, AttributeId::kScalePercent));
  return state;
}

// Makes a job with fitting switched on; `proportional` 0 moves the page and 1 scales it. The
// target becomes part of the returned state.
GState* FitDocument(GMedia* target, int16_t proportional) {
  GState* state = DocumentState();
  state->SetAttribute(new GValueAttribute(1, AttributeId::kFitToSize));
  state->SetAttribute(new GValueAttribute(proportional, AttributeId::kFitProportional));
  // The id is set before the target enters the state. The job's own medium is looked up under
  // kMedia, so the target needs an id of its own to be told apart from it.
  target->SetId(AttributeId::kFitMedia);
  state->SetAttribute(target);
  return state;
}

// Returns void because ASSERT_NE needs that. A null transform ends this helper but not the calling
// test.
void ExpectPlacement(const GTransformAttribute* transform, const Placement& want) {
  ASSERT_NE(transform, nullptr);
  const Placement got = PlacementOf(*transform);
  EXPECT_EQ(got.rotation, want.rotation);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  // Offsets must match exactly, but scales are quotients such as 6400 / 6816, so they are compared
  // with a few units of float tolerance.
  EXPECT_FLOAT_EQ(got.scale, want.scale);
}

}  // namespace

TEST(GScalePageFilterTest, PercentageSwitchesScalingOnAndOff) {
  // A percentage of 100 changes nothing and one of 0 would leave no page, and both give the same
  // result as a missing setting: filter off, flags 0.
  const struct {
    const char* edge;
    GState* document;
    bool enabled;
    int flags;
  } cases[] = {
      {"no percentage", DocumentState(), false, 0},
      {"100 percent", ScaleDocument(100), false, 0},
      {"0 percent (damaged)", ScaleDocument(0), false, 0},
      {"50 percent", ScaleDocument(50), true, 10},
  };
  for (const auto& c : cases) {
    // Each document gets its own filter, so an earlier percentage cannot affect a later case.
    GScalePageFilter filter("Scale", nullptr, nullptr, 0);
    Chain chain(filter);
    chain.Play(DocumentStart(c.document));
    EXPECT_EQ(filter.IsEnabled() != 0, c.enabled) << c.edge;
    EXPECT_EQ(filter.GetPageHandlingFlags(), c.flags) << c.edge;
  }
}

// At 50 percent the page's transform (printable corner, scale 1) keeps its
// offset and halves its scale; the back end gets it after the page start,
// and a drawing's own transform is halved too.
TEST(GScalePageFilterTest, FiftyPercentHalvesPagesAndDrawings) {
  GScalePageFilter filter("Scale", nullptr, nullptr, 0);
  Chain chain(filter);
  chain.Play(DocumentStart(ScaleDocument(50)));
  std::vector<GCommandBase*> start =
      chain.Play(new GPageStart(PageState(), AttributeId::kPageState));
  // Stops the test unless there are exactly two leaves, which the indexing below relies on.
  ASSERT_EQ(Describe(start), "PageStart Null");
  ExpectPlacement(TransformOf(start[0]), {0, 120, 120, 0.5F});
  ExpectPlacement(TransformOf(start[1]), {0, 120, 120, 0.5F});

  auto* bundle = new GGraphicBundle;
  // The drawing's scale becomes 2.0 * 0.5 = 1.0 while its offset (10, 20) stays as it is, the same
  // rule as for the page.
  bundle->SetAttribute(new GTransformAttribute(0, GPoint16(10, 20), GScalePair(2.0F, 2.0F)));
  std::vector<GCommandBase*> drawn = chain.Play(new GRectangleGraphic(GRect16(0, 0, 5, 5), bundle));
  ExpectPlacement(TransformOf(drawn[0]), {0, 10, 20, 1.0F});
}

TEST(GScalePageFilterTest, PageWithoutStateGetsOnlyTheCarriedTransform) {
  GScalePageFilter filter("Scale", nullptr, nullptr, 0);
  Chain chain(filter);
  chain.Play(DocumentStart(ScaleDocument(50)));
  auto* start = new GPageStart(AttributeId::kPageState);
  // The command is created with an attached state; taking it out leaves none, and the counted
  // pointer frees it at the end of the test.
  GCountedPtr dropped(start->ReleaseAttached());
  std::vector<GCommandBase*> out = chain.Play(start);
  ASSERT_EQ(Describe(out), "PageStart Null");
  // The filter does not invent a state for the page start. With no recorder transform to build on,
  // the carried one has offset (0, 0) and just the scale 0.5.
  EXPECT_EQ(out[0]->GetAttachedObject(), nullptr);
  ExpectPlacement(TransformOf(out[1]), {0, 0, 0, 0.5F});
}

// The queries work without a document start and with a null page state, because the percentage is
// in the job state alone.
TEST(GScalePageFilterTest, PageScaleIsThePercentage) {
  GScalePageFilter filter("Scale", nullptr, nullptr, 0);
  GCountedPtr half(ScaleDocument(50));
  GCountedPtr plain(DocumentState());
  // For kind 3 the pair is zero, not the job's 0.5.
  int32_t kind = 3;
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(half.Get()), nullptr, 1, &kind),
            GScalePair(0.0F, 0.0F));
  kind = 0;
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(half.Get()), nullptr, 1, &kind),
            GScalePair(0.5F, 0.5F));
  // Asked right after the 50 percent job, so the expected 1 also shows that the earlier scale is
  // not carried over to a job without a percentage.
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(plain.Get()), nullptr, 1, &kind),
            GScalePair(1.0F, 1.0F));
}

// The fit of a page onto the target, each case worked by hand.
TEST(GFitToSizeFilterTest, FitMovesOrScalesThePageOntoTheTarget) {
  // When scaling, the limiting axis is not centred; its offset is 100 minus the scaled 100. By
  // height, s is about 0.939, so y = 100 - 94 = 6; by width, s is about 0.971, so x = 100 - 97 =
  // 3. A negative offset, as in the second case, means the page is larger than the target and
  // overhangs it equally on both sides.
  const struct {
    const char* edge;
    GMedia* page;
    GMedia* target;
    int32_t proportional;
    Placement expected;
  } cases[] = {
      // Only the printable corner differs: (0 - 50 + 100, 0 - 50 + 100).
      {"moved, same paper",
       Medium(5100, 6600, 4900, 6400, 100, 100),
       Medium(5100, 6600, 5000, 6500, 50, 50),
       0,
       {0, 50, 50, 1.0F}},
      // A4 onto letter, centred: ((5100 - 4960) / 2 - 100 + 100, (6600 - 7016) / 2).
      {"moved, other paper",
       Medium(4960, 7016, 4760, 6816, 100, 100),
       Medium(5100, 6600, 4900, 6400, 100, 100),
       0,
       {0, 70, -208, 1.0F}},
      // 4900 x 6816 > 6400 x 4760: the height limits, s = 6400 / 6816;
      // x = ((5100 - trunc(4960 s)) >> 1) - nearest(100 s) + 100 = 221 - 94 + 100.
      {"scaled by height",
       Medium(4960, 7016, 4760, 6816, 100, 100),
       Medium(5100, 6600, 4900, 6400, 100, 100),
       1,
       {0, 227, 6, 6400.0F / 6816.0F}},
      // Letter onto A4: 4760 x 6400 < 6816 x 4900, the width limits,
      // s = 4760 / 4900; y = ((7016 - trunc(6600 s)) >> 1) - nearest(100 s) + 100.
      {"scaled by width",
       Medium(5100, 6600, 4900, 6400, 100, 100),
       Medium(4960, 7016, 4760, 6816, 100, 100),
       1,
       {0, 3, 305, 4760.0F / 4900.0F}},
  };
  for (const auto& c : cases) {
    // The table holds raw pointers, so each turn takes its two media into counted pointers that
    // release them at the end of the turn.
    GCountedPtr page(c.page);
    GCountedPtr target(c.target);
    // Fit is static and needs just the two media and the flag, so the arithmetic is tested without
    // a job.
    const GTransformAttribute fit = GFitToSizeFilter::Fit(*c.page, *c.target, c.proportional);
    // Failures are reported from inside ExpectPlacement, which all cases share; the trace adds
    // which case it was.
    SCOPED_TRACE(c.edge);
    ExpectPlacement(&fit, c.expected);
  }
}

TEST(GFitToSizeFilterTest, JobAndPagesMoveToTheTarget) {
  GFitToSizeFilter filter("Fit", nullptr, nullptr, 0);
  Chain chain(filter);
  std::vector<GCommandBase*> start =
      chain.Play(DocumentStart(FitDocument(Medium(5100, 6600, 5000, 6500, 50, 50, 0), 0)));
  ASSERT_TRUE(filter.IsEnabled());
  // A fit that only moves pages reports no flags; the proportional job in the next test reports
  // 10.
  EXPECT_EQ(filter.GetPageHandlingFlags(), 0);
  auto* jobMedia = dynamic_cast<GMedia*>(
      static_cast<GState*>(start[0]->GetAttachedObject())->FindById(AttributeId::kMedia));
  ASSERT_NE(jobMedia, nullptr);
  // The target now stands under kMedia in the job's state: 50 is its printable origin.
  EXPECT_EQ(jobMedia->GetImageableOrigin().GetX(), 50);

  // A page printable from (100, 100): moved by (50, 50) on top of the
  // recorder's transform to its printable corner.
  std::vector<GCommandBase*> page = chain.Play(
      new GPageStart(PageState(Medium(5100, 6600, 4900, 6400, 100, 100)), AttributeId::kPageState));
  // The recorder's 100 plus the fit's 100 - 50 = 50 gives 150 on both axes.
  ExpectPlacement(TransformOf(page[0]), {0, 150, 150, 1.0F});
  auto* laidOut = dynamic_cast<GMedia*>(
      static_cast<GState*>(page[0]->GetAttachedObject())->FindById(AttributeId::kMedia));
  ASSERT_NE(laidOut, nullptr);
  // The page's medium has been exchanged as well, so the page and the job agree on the paper.
  EXPECT_EQ(laidOut->GetImageableOrigin().GetX(), 50);
}

TEST(GFitToSizeFilterTest, PageOnTheTargetPassesUntouched) {
  GFitToSizeFilter filter("Fit", nullptr, nullptr, 0);
  Chain chain(filter);
  chain.Play(DocumentStart(FitDocument(Medium(5100, 6600, 4860, 6360, 120, 120, 0), 1)));
  // The flags follow the job's proportional setting, not the page: they are 10 even though the
  // page below is not scaled.
  EXPECT_EQ(filter.GetPageHandlingFlags(), 10);
  // A separate object with the target's measurements, so the page cannot be recognised by its
  // pointer.
  auto* target = Medium(5100, 6600, 4860, 6360, 120, 120);
  std::vector<GCommandBase*> page =
      chain.Play(new GPageStart(PageState(target), AttributeId::kPageState));
  // This is the recorder's own transform to the printable corner, with nothing added and the scale
  // still 1.
  ExpectPlacement(TransformOf(page[0]), {0, 120, 120, 1.0F});
}

// Fitting needs both the switch and a target: the first document has the switch without a target,
// the second a target with the switch at 0.
TEST(GFitToSizeFilterTest, WithoutTargetTheFilterStaysOff) {
  GState* noTarget = DocumentState();
  noTarget->SetAttribute(new GValueAttribute(1, AttributeId::kFitToSize));
  GState* switchedOff = FitDocument(Medium(5100, 6600, 5000, 6500, 50, 50, 0), 1);
  // FitDocument has already stored a 1 under this id; the case relies on SetAttribute replacing
  // that value.
  switchedOff->SetAttribute(new GValueAttribute(0, AttributeId::kFitToSize));
  for (GState* document : {noTarget, switchedOff}) {
    GFitToSizeFilter filter("Fit", nullptr, nullptr, 0);
    Chain chain(filter);
    chain.Play(DocumentStart(document));
    EXPECT_FALSE(filter.IsEnabled());
  }
}

// The scale is worked out from the job's target and the page's medium in the states passed in,
// with no document start before the query.
TEST(GFitToSizeFilterTest, PageScaleIsTheFitsScale) {
  GFitToSizeFilter filter("Fit", nullptr, nullptr, 0);
  GCountedPtr job(FitDocument(Medium(5100, 6600, 4900, 6400, 100, 100, 0), 1));
  GCountedPtr page(PageState(Medium(4960, 7016, 4760, 6816, 100, 100)));
  // Kind 3 gives zeros here too, although this job and page have a usable fit.
  int32_t kind = 3;
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(job.Get()), static_cast<GState*>(page.Get()),
                                1, &kind),
            GScalePair(0.0F, 0.0F));
  kind = 0;
  const GScalePair scale = filter.GetPageScale(static_cast<GState*>(job.Get()),
                                               static_cast<GState*>(page.Get()), 1, &kind);
  // The height limits: 6400 / 6816 is about 0.94, while 4900 / 4760 would be above 1.
  EXPECT_FLOAT_EQ(scale.GetX(), 6400.0F / 6816.0F);
}
