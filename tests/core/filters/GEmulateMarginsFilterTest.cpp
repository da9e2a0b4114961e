// The emulate-margins filter: placing pages inside the margins of the
// medium the device prints on, or only putting that medium in their place.
#include <gtest/gtest.h>

#include <vector>

#include "device/GAttributeIds.h"
#include "device/GMediaPool.h"
#include "filters/GEmulateMarginsFilter.h"
#include "tests/core/filters/PageFilterSupport.h"

using namespace filtertest;

namespace {

// Builds a heap-allocated medium whose id is kMedia, the id page states are searched by later. The
// paper id is what separates a listed medium from an unlisted one here: two media of equal size
// with ids 1 and 9 do not match.
GMedia* Medium(int16_t width, int16_t height, int16_t imageableWidth, int16_t imageableHeight,
               int16_t originX, int16_t originY, int16_t paperId = 1) {
  return new GMedia("Paper", GPoint16(width, height), GPoint16(imageableWidth, imageableHeight),
                    GPoint16(originX, originY), 0, paperId, 600, 600, AttributeId::kMedia, 1,
                    nullptr, nullptr);
}

// The filter with a media list of its own in place of the driver's.
class ListedFilter : public GEmulateMarginsFilter {
 public:
  // The base gets null pointers because the tests supply no driver; the list comes from the
  // override below.
  ListedFilter() : GEmulateMarginsFilter("Margins", nullptr, nullptr, 0) {}
  // Fill the list before a page start or ComputeMargins, since those steps look up the device's
  // medium.
  void List(GMedia* media) { list_.AddChild(media); }

 protected:
  // The override is const, so list_ is const inside it, while the return type is a pointer to a
  // mutable pool; the cast bridges the two.
  GMediaPool* MediaList() const override { return const_cast<GMediaPool*>(&list_); }

 private:
  GMediaPool list_{189};
};

// Both attributes are set even when they are 0, and the values go in unchecked, so a test can also
// store a damaged setting such as 7.
GState* MarginsDocument(int16_t scale, int16_t replace) {
  GState* state = DocumentState();
  state->SetAttribute(new GValueAttribute(scale, AttributeId::kEmulateMarginsScale));
  state->SetAttribute(new GValueAttribute(replace, AttributeId::kEmulateMarginsReplace));
  return state;
}

// Returns the leaves of the filter's result in order. They are plain pointers into what `held`
// keeps, so `held` has to outlive every use of them.
std::vector<GCommandBase*> Play(GPeripheralBase& filter, GCommandBase* command,
                                std::vector<GCountedPtr>* held) {
  // The input is held before it is processed, so a reference exists during the call; if the filter
  // returns the same command, `held` simply has two references to it.
  held->emplace_back(command);
  GCommandBase* result = filter.ProcessCommand(command);
  held->emplace_back(result);
  std::vector<GCommandBase*> leaves;
  Flatten(result, &leaves);
  return leaves;
}

}  // namespace

TEST(GEmulateMarginsFilterTest, DocumentSettingsChooseTheMode) {
  // Only the value 1 switches a setting on: 7 and 3 are both non-zero, yet they leave the filter
  // disabled with its mode at kScaleMode.
  const struct {
    const char* edge;
    int16_t scale, replace;
    bool enabled;
    int32_t mode;
  } cases[] = {
      {"neither", 0, 0, false, GEmulateMarginsFilter::kScaleMode},
      {"scale", 1, 0, true, GEmulateMarginsFilter::kScaleMode},
      {"replace", 0, 1, true, GEmulateMarginsFilter::kReplaceMode},
      {"both: scaling wins", 1, 1, true, GEmulateMarginsFilter::kScaleMode},
      {"damaged value", 7, 3, false, GEmulateMarginsFilter::kScaleMode},
  };
  for (const auto& c : cases) {
    // A new filter for each case keeps the mode chosen by one document from showing up in the
    // next.
    GEmulateMarginsFilter filter("Margins", nullptr, nullptr, 0);
    std::vector<GCountedPtr> held;
    Play(filter, DocumentStart(MarginsDocument(c.scale, c.replace)), &held);
    EXPECT_EQ(filter.IsEnabled() != 0, c.enabled) << c.edge;
    EXPECT_EQ(filter.GetMode(), c.mode) << c.edge;
  }
}

// A 5000 x 6000 page printable from (100, 100) over 4800 x 5800 on a device
// medium printable from (700, 200) over 3600 x 5600: Q = 3600, R = 5600, the
// width limits, s = 0.75; x = 700 - 75, y = max((1500 + 1) >> 1, 200 - 75).
TEST(GEmulateMarginsFilterTest, ScalingPutsThePageInsideTheDevicesMargins) {
  // The width limits because 3600 / 4800 = 0.75 is below 5600 / 5800, about 0.97. The 1500 is the
  // height left over on the sheet, 6000 - 6000 * 0.75, and half of it, 750, beats 200 - 75 = 125.
  ListedFilter filter;
  filter.List(Medium(5000, 6000, 3600, 5600, 700, 200));
  std::vector<GCountedPtr> held;
  Play(filter, DocumentStart(MarginsDocument(1, 0)), &held);
  std::vector<GCommandBase*> page =
      Play(filter, new GPageStart(PageState(Medium(5000, 6000, 4800, 5800, 100, 100)), 256), &held);
  // One leaf means the page start came back without a separate transform command; the transform is
  // in its state, read below.
  ASSERT_EQ(page.size(), 1U);
  const Placement placed = PlacementOf(filter.GetTransform());
  EXPECT_EQ(placed.x, 625);
  EXPECT_EQ(placed.y, 750);
  // An exact comparison works because 0.75 has an exact float representation.
  EXPECT_EQ(placed.scale, 0.75F);
  // The page state: the device's medium, and the recorder's transform to
  // the printable corner (100, 100) composed inside the placement.
  auto* state = static_cast<GState*>(page[0]->GetAttachedObject());
  auto* media = dynamic_cast<GMedia*>(state->FindById(AttributeId::kMedia));
  ASSERT_NE(media, nullptr);
  // 700 can come only from the listed medium; the page's own medium has its origin at 100.
  EXPECT_EQ(media->GetImageableOrigin().GetX(), 700);
  // The recorder's offset is scaled before it is added: 100 * 0.75 = 75 on each axis.
  const Placement composed = PlacementOf(*TransformOf(page[0]));
  EXPECT_EQ(composed.x, 625 + 75);
  EXPECT_EQ(composed.y, 750 + 75);
}

TEST(GEmulateMarginsFilterTest, ReplacementKeepsTheTransformAndSwapsTheMedium) {
  ListedFilter filter;
  filter.List(Medium(5000, 6000, 3600, 5600, 700, 200));
  std::vector<GCountedPtr> held;
  Play(filter, DocumentStart(MarginsDocument(0, 1)), &held);
  GState* page = PageState(Medium(5000, 6000, 4800, 5800, 100, 100));
  // The removed child belongs to the caller, hence the delete. With the recorder's transform gone,
  // the one found in the output must have been put there by the filter.
  delete page->RemoveChildByClassId(GTransformAttribute::kClassId);
  std::vector<GCommandBase*> out = Play(filter, new GPageStart(page, 256), &held);
  const Placement placed = PlacementOf(*TransformOf(out[0]));
  // The offset is the printable corner of the page's own medium, 100, although the medium in the
  // state is now the listed one with its corner at 700.
  EXPECT_EQ(placed.x, 100);
  EXPECT_EQ(placed.y, 100);
  EXPECT_EQ(placed.scale, 1.0F);
  auto* media =
      dynamic_cast<GMedia*>(static_cast<GState*>(out[0]->GetAttachedObject())->FindById(259));
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->GetImageableOrigin().GetX(), 700);
  EXPECT_EQ(media->GetId(), AttributeId::kMedia);
}

// A custom size takes the margins of the list's custom entry, its printable
// area grown by the difference in paper size.
TEST(GEmulateMarginsFilterTest, CustomSizeUsesTheCustomEntry) {
  ListedFilter filter;
  // The list entry and the page's medium have different custom paper ids, so an exact id match
  // would not find this entry.
  filter.List(Medium(5000, 6000, 4000, 5000, 500, 400, AttributeId::kLargestCustomPaperId));
  filter.SetEqualMargins(0);
  std::vector<GCountedPtr> held;
  Play(filter, DocumentStart(MarginsDocument(0, 1)), &held);
  // ComputeMargins is called without a page start. The medium is destroyed at the end of this
  // statement, so the device medium read below must not depend on it.
  filter.ComputeMargins(*std::unique_ptr<GMedia>(
      Medium(5200, 5800, 5000, 5600, 100, 100, AttributeId::kFirstCustomPaperId)));
  const GMedia& device = filter.GetDeviceMedia();
  EXPECT_EQ(device.GetSize().GetX(), 5200);
  // Width 4000 + (5200 - 5000) = 4200; height 5000 + (5800 - 6000) = 4800, so a smaller paper
  // shrinks the area. The origin stays that of the list entry, and the paper id stays that of the
  // page.
  EXPECT_EQ(device.GetImageableSize().GetX(), 4200);
  EXPECT_EQ(device.GetImageableSize().GetY(), 4800);
  EXPECT_EQ(device.GetImageableOrigin().GetX(), 500);
  EXPECT_EQ(device.GetPaperId(), AttributeId::kFirstCustomPaperId);
}

// A medium the list does not hold, and a page without a medium, go on at
// scale 1.
TEST(GEmulateMarginsFilterTest, UnlistedOrMissingMediumLeavesThePageAtScaleOne) {
  ListedFilter filter;
  // Paper id 9 against the page's id 1 is what keeps this entry from matching; the paper size is
  // the same.
  filter.List(Medium(5000, 6000, 3600, 5600, 700, 200, 9));
  std::vector<GCountedPtr> held;
  Play(filter, DocumentStart(MarginsDocument(1, 0)), &held);
  filter.ComputeMargins(*std::unique_ptr<GMedia>(Medium(5000, 6000, 4800, 5800, 100, 100)));
  EXPECT_EQ(PlacementOf(filter.GetTransform()).scale, 1.0F);
  // With no match the device medium falls back to the page's own, whose origin is 100 and not 700.
  EXPECT_EQ(filter.GetDeviceMedia().GetImageableOrigin().GetX(), 100);

  auto* bare = new GState(AttributeId::kPageState);
  std::vector<GCommandBase*> out = Play(filter, new GPageStart(bare, 256), &held);
  // An empty state stays empty: neither a medium nor a transform is added to it.
  EXPECT_EQ(static_cast<GState*>(out[0]->GetAttachedObject())->Entries(), 0U);
  int32_t kind = 0;
  // No command carries this state, so a counted pointer has to own it.
  GCountedPtr job(MarginsDocument(1, 0));
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(job.Get()), bare, 1, &kind),
            GScalePair(1.0F, 1.0F));
}

TEST(GEmulateMarginsFilterTest, PageScaleFollowsTheJobsSettings) {
  ListedFilter filter;
  filter.List(Medium(5000, 6000, 3600, 5600, 700, 200));
  filter.SetEqualMargins(1);
  GCountedPtr scaling(MarginsDocument(1, 0));
  GCountedPtr replacing(MarginsDocument(0, 1));
  GCountedPtr page(PageState(Medium(5000, 6000, 4800, 5800, 100, 100)));
  // Kind 3 yields a pair of zeros even though these settings would scale the page by 0.75.
  int32_t kind = 3;
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(scaling.Get()),
                                static_cast<GState*>(page.Get()), 1, &kind),
            GScalePair(0.0F, 0.0F));
  kind = 0;
  // No document was started, so the answer comes from the two states passed in: 3600 / 4800 =
  // 0.75.
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(scaling.Get()),
                                static_cast<GState*>(page.Get()), 1, &kind),
            GScalePair(0.75F, 0.75F));
  // The same filter has just answered for a scaling job, so a result of 1 shows that the mode is
  // taken from the job state of each query.
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(replacing.Get()),
                                static_cast<GState*>(page.Get()), 1, &kind),
            GScalePair(1.0F, 1.0F));
}
