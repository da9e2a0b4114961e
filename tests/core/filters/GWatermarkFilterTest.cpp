// The watermark filter through a recorder that supplies the three watermark
// hooks: which pages get the watermark, what the hooks are told, the tint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GStringAttribute.h"
#include "filters/GWatermarkFilter.h"
#include "graphics/GControlCommands.h"
#include "tests/core/filters/PageFilterSupport.h"
#include "tests/support/TestRecorder.h"

using namespace filtertest;

namespace {

// Hands out a handle per watermark and a GNullCommand as the drawing; keeps
// what it was told.
class WatermarkRecorder : public TestRecorder {
 public:
  // Both arguments are copied, so a test can read them after the job has run. Each call overwrites
  // the copies, so after several pages only the last call's values remain, while the count covers
  // them all.
  void* PrepareWatermark(const GWatermarkDescription* description,
                         const GPoint16* pageSize) override {
    ++prepared;
    seen = *description;
    page = *pageSize;
    // The address serves purely as an identity to compare against later; null plays a recorder
    // that declines the watermark.
    return giveHandle ? &handleCell : nullptr;
  }
  GCommandBase* CreateWatermarkCommand(const RWWString& text, void* handle, const GRGBColor& colour,
                                       GMedia*, int32_t) override {
    // The filter must pass back the very handle that PrepareWatermark gave, with the text it
    // described there, so this hook relies on that call having come first.
    EXPECT_EQ(handle, &handleCell);
    EXPECT_TRUE(text == seen.text);
    created.push_back(colour);
    // Describe prints this command as "Null", which lets the tests see where the drawing lands
    // among a page's commands.
    return new GNullCommand;
  }
  void ReleaseWatermark(void** handle) override {
    ++released;
    *handle = nullptr;
  }

  // Set before the job runs; false makes PrepareWatermark return null.
  bool giveHandle = true;
  int prepared = 0;
  int released = 0;
  std::vector<GRGBColor> created;
  GWatermarkDescription seen;
  GPoint16 page;

 private:
  int handleCell = 0;
};

// The choice the recorder puts into the document state: page mode 382, 381
// = 0 (prints), the definition's text, face, size, style and colour.
GAttributeComposite* Choice(int16_t mode) {
  auto* group = new GAttributeComposite(AttributeId::kWatermarkChoice);
  // Despite the id, this is a mode and not a flag: the tests expect 0 to mark every page, 1 the
  // first page and 2 none.
  group->AddChild(new GValueAttribute(mode, AttributeId::kWatermarkFirstPageOnly));
  group->AddChild(new GValueAttribute(0, AttributeId::kWatermarkDisabled));
  group->AddChild(new GStringAttribute("DRAFT", AttributeId::kWatermarkText));
  group->AddChild(new GStringAttribute("Sans", AttributeId::kWatermarkFace));
  group->AddChild(new GValueAttribute(48, AttributeId::kWatermarkPoints));
  group->AddChild(new GValueAttribute(1 | 4, AttributeId::kWatermarkStyle));
  // Only red is given; green and blue are left out of the group and have to count as off.
  group->AddChild(new GValueAttribute(1, AttributeId::kWatermarkRed));
  group->AddChild(new GValueAttribute(255, AttributeId::kWatermarkLevel));
  return group;
}

// Plays a job of `pages` pages; the description of each page end's result.
std::vector<std::string> RunJob(GWatermarkFilter& filter, WatermarkRecorder& recorder,
                                GAttributeComposite* choice, int pages) {
  // Keeps a reference to every returned command until the job is over, so the raw pointers taken
  // from a page end stay valid while they are flattened and described.
  std::vector<GCountedPtr> held;
  GState* document = DocumentState();
  // The group is handed over to the document state, so build a new one for each job.
  if (choice != nullptr) document->AddChild(choice);
  // The filters are constructed without a recorder, so the document start is what brings them both
  // the recorder and the choice. It has to be played before any page.
  auto* start = new GDocumentStart(RWWString(u"doc"), RWWString(u"out"), &recorder, document,
                                   AttributeId::kDocumentState);
  held.emplace_back(filter.ProcessCommand(start));
  std::vector<std::string> ends;
  for (int page = 1; page <= pages; ++page) {
    held.emplace_back(filter.ProcessCommand(new GPageStart(PageState(), AttributeId::kPageState)));
    GCommandBase* end = filter.ProcessCommand(new GPageEnd(AttributeId::kPageState));
    held.emplace_back(end);
    std::vector<GCommandBase*> leaves;
    // A marked page end comes back as more than one command; flattening makes it comparable with
    // the plain "PageEnd" of an unmarked page.
    Flatten(end, &leaves);
    ends.push_back(Describe(leaves));
  }
  held.emplace_back(filter.ProcessCommand(
      new GDocumentEnd(RWWString(u"doc"), RWWString(u"out"), AttributeId::kDocumentState)));
  return ends;
}

}  // namespace

TEST(GWatermarkFilterTest, DrawsOnTheChosenPagesLast) {
  // The drawing sits directly before the page end, so it comes after everything else on the page.
  const std::string marked = "Null PageEnd";
  struct Case {
    const char* name;
    int16_t mode;
    std::vector<std::string> ends;
  };
  const Case cases[] = {
      {"every page", 0, {marked, marked, marked}},
      {"first page only", 1, {marked, "PageEnd", "PageEnd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder and filter for each case start the counts and the page tracking afresh.
    WatermarkRecorder recorder;
    GWatermarkFilter filter("Watermark", nullptr, nullptr, 0);
    EXPECT_EQ(RunJob(filter, recorder, Choice(c.mode), 3), c.ends);
    const int drawn = c.mode == 0 ? 3 : 1;
    EXPECT_EQ(recorder.prepared, drawn);
    // Every prepared handle must have been released by the end of the job, one release for each
    // marked page.
    EXPECT_EQ(recorder.released, drawn);
    // Red at level 255 (White): white, as in grey.
    ASSERT_EQ(recorder.created.size(), static_cast<size_t>(drawn));
    EXPECT_EQ(recorder.created[0].GetRed(), 255);
    EXPECT_EQ(recorder.created[0].GetGreen(), 255);
    EXPECT_EQ(recorder.created[0].GetBlue(), 255);
  }
}

// 48 points at 600 dpi: -400 dots; bold and underlined; the page's size.
TEST(GWatermarkFilterTest, DescribesTheWatermarkToTheRecorder) {
  WatermarkRecorder recorder;
  GWatermarkFilter filter("Watermark", nullptr, nullptr, 0);
  RunJob(filter, recorder, Choice(0), 1);
  const GWatermarkDescription& seen = recorder.seen;
  EXPECT_TRUE(seen.text == RWWString(u"DRAFT"));
  // Counts the characters of "DRAFT" without a terminator.
  EXPECT_EQ(seen.textLength, 5);
  EXPECT_TRUE(seen.faceName == RWWString(u"Sans"));
  // A point is 1/72 inch, so 48 * 600 / 72 = 400 dots; the sign is negative, while pointSize keeps
  // the plain 48.
  EXPECT_EQ(seen.height, -400);
  EXPECT_EQ(seen.pointSize, 48);
  EXPECT_EQ(seen.weight, 700);
  EXPECT_EQ(seen.italic, 0);
  EXPECT_EQ(seen.underline, 1);
  EXPECT_EQ(seen.strikeOut, 0);
  EXPECT_EQ(seen.charSet, 1);
  // The full medium from Letter(), not its printable area, which would be 5100 - 2 * 120 = 4860 by
  // 6360.
  EXPECT_EQ(recorder.page.GetX(), 5100);
  EXPECT_EQ(recorder.page.GetY(), 6600);
}

TEST(GWatermarkFilterTest, StaysOutOfTheWayWithoutAWatermark) {
  struct Case {
    const char* name;
    GAttributeComposite* choice;
  };
  auto* noneChosen = new GAttributeComposite(AttributeId::kWatermarkChoice);
  noneChosen->AddChild(new GValueAttribute(2, AttributeId::kWatermarkFirstPageOnly));
  auto* switchedOff = Choice(0);
  // The removed child is deleted here, and a new one takes its place; merely adding the second
  // would leave two children with the same id, one of them still 0.
  delete switchedOff->RemoveChildById(AttributeId::kWatermarkDisabled);
  switchedOff->AddChild(new GValueAttribute(1, AttributeId::kWatermarkDisabled));
  const Case cases[] = {
      {"page mode 2: none chosen", noneChosen},
      {"the watermark switched off", switchedOff},
      {"no choice in the state", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatermarkRecorder recorder;
    GWatermarkFilter filter("Watermark", nullptr, nullptr, 0);
    EXPECT_EQ(RunJob(filter, recorder, c.choice, 2),
              (std::vector<std::string>{"PageEnd", "PageEnd"}));
    // Asked after the job, because the filter learns of the choice only from the document start.
    EXPECT_FALSE(filter.IsEnabled());
    EXPECT_EQ(recorder.prepared, 0);
  }
  // A recorder that gives no handle leaves the pages alone.
  WatermarkRecorder refusing;
  refusing.giveHandle = false;
  GWatermarkFilter filter("Watermark", nullptr, nullptr, 0);
  EXPECT_EQ(RunJob(filter, refusing, Choice(0), 2),
            (std::vector<std::string>{"PageEnd", "PageEnd"}));
  // Without a handle there is nothing to release. A drawing requested anyway would fail the handle
  // check in CreateWatermarkCommand.
  EXPECT_EQ(refusing.released, 0);
}

// A channel counts as on when it is nonzero, however small, and becomes 255; a channel at 0 takes
// the level. So {0, 9, 0} at level 100 gives {100, 255, 100}.
TEST(GWatermarkFilterTest, MakeTintLightensTheChannelsThatAreOff) {
  struct Case {
    uint16_t level;
    uint8_t in[3];
    uint8_t out[3];
  };
  const Case cases[] = {
      {255, {255, 0, 0}, {255, 255, 255}},  // level 255 is white in colour too
      {255, {1, 1, 0}, {255, 255, 255}},       {254, {255, 0, 0}, {255, 254, 254}},
      {100, {0, 9, 0}, {100, 255, 100}},       {100, {0, 9, 9}, {100, 255, 255}},
      {100, {9, 0, 9}, {255, 100, 255}},       {100, {0, 0, 9}, {100, 100, 255}},
      {200, {0, 0, 0}, {200, 200, 200}},        // none on: the level
      {255, {255, 255, 255}, {255, 255, 255}},  // all on: white stays white
  };
  for (const Case& c : cases) {
    // MakeTint changes its arguments in place, so it works on copies and the case keeps its input
    // for the failure message.
    uint8_t red = c.in[0];
    uint8_t green = c.in[1];
    uint8_t blue = c.in[2];
    GWatermarkFilter::MakeTint(c.level, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}),
              (std::vector<int>{c.out[0], c.out[1], c.out[2]}))
        << "level " << c.level << " from " << int(c.in[0]) << "," << int(c.in[1]) << ","
        << int(c.in[2]);
  }
}
