// The finishing preview: which marks the installed output accessory makes
// and on which paper, when the picture counts as changed, and the marks in
// the picture's pixels (what finishing adds to the sheet).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/uiext/UIExtAccessorySupport.h"
#include "uiext/effects/GWatermarkControls.h"
#include "uiext/finishing/GFinishingPreviewAdapter.h"
#include "uiext/finishing/GFinishingPreviewControl.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/options/GOptionCheckBoxes.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

class GFinishingPreviewTest : public AccessoryRulesTest {
 protected:
  // No rules are registered, so combinations that a rule might repair, such as a position without
  // an accessory, reach the preview as written.
  void StartPreview(const Values& values, const char* model) {
    Start(AccessoryJob(values, {{316, model}}), {}, [](GSettingsDocument*) {});
  }
};

TEST_F(GFinishingPreviewTest, TheAccessoryDecidesTheFinishingKind) {
  struct Case {
    const char* model;
    int16_t position;
    int16_t kind;
  };
  // For AX205 the kind is the stored position itself, including 7 for none. MBX-12 and AX201 give
  // fixed negative kinds although 289 holds 3. The model name must match exactly: other case or a
  // trailing blank counts as no accessory.
  const Case cases[] = {
      {"AX205", 3, 3}, {"AX205", 2, 2},      {"AX205", 7, 7}, {"MBX-12", 3, -4}, {"AX201", 3, -1},
      {"AX207", 3, 0}, {"PILEMAX 20", 3, 0}, {"", 3, 0},      {"ax205", 3, 0},   {"AX205 ", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.model + "' with 289 = " + std::to_string(c.position));
    StartPreview({{289, c.position}}, c.model);
    EXPECT_EQ(GFinishingPreviewAdapter(&Document()).GetFinishingKind(), c.kind);
  }
}

TEST_F(GFinishingPreviewTest, TheOutputPaperCountsOnlyWhileItIsOn) {
  // The two paper settings hold different values, 1 and 23, so the result tells which one was
  // read. A 2 in setting 270 counts as off.
  for (const auto& [on, paper] : {std::pair{0, 1}, std::pair{1, 23}, std::pair{2, 1}}) {
    StartPreview({{260, 1}, {272, 23}, {270, static_cast<int16_t>(on)}}, "AX205");
    EXPECT_EQ(GFinishingPreviewAdapter(&Document()).GetEffectivePaper(), paper) << "270 = " << on;
  }
}

TEST_F(GFinishingPreviewTest, AChangedPositionChangesThePicture) {
  StartPreview({{289, 1}}, "AX205");
  GFinishingPreviewAdapter adapter(&Document());
  // IsChanged() is asked while a change is open. 278 gets a change of its own, so that its answer
  // is tested apart from the position's.
  Document().BeginChange(nullptr);
  Document().GetSettings().SetValue(311, 1);
  EXPECT_EQ(adapter.IsChanged(), 0) << "a setting the picture does not show";
  Document().GetSettings().SetValue(289, 4);
  EXPECT_EQ(adapter.IsChanged(), 1);
  Document().EndChange();
  Document().BeginChange(nullptr);
  Document().GetSettings().SetValue(278, 1);
  EXPECT_EQ(adapter.IsChanged(), 1) << "the base's settings still count";
  Document().EndChange();
}

// Every control's item table ("item/help ..."), in the order added.
std::vector<std::string> ItemTables(const GPropertyPageBase& page) {
  std::vector<std::string> tables;
  for (const auto& control : page.GetControls()) {
    std::string table;
    // An entry with item id 0 ends the table and is not listed itself.
    for (const GItemHelp* item = control->GetHelpTable(); item->itemId != 0; ++item) {
      // An item without help is written as -1, so "1070/901" reads as item 1070 with help 901 and
      // "11525/-1" as an item with none.
      const std::string help = item->helpId == kNoHelp ? "-1" : std::to_string(item->helpId);
      table += (table.empty() ? "" : " ") + std::to_string(item->itemId) + "/" + help;
    }
    tables.push_back(table);
  }
  return tables;
}

// The cast tells the finishing preview from a plain one, which is how the colour page can have a
// preview and still count 0.
int FinishingPreviews(const GPropertyPageBase& page) {
  int count = 0;
  for (const auto& control : page.GetControls())
    if (dynamic_cast<GFinishingPreviewControl*>(control.get()) != nullptr) ++count;
  return count;
}

TEST_F(GFinishingPreviewTest, ThePreviewJoinsTheDocumentPagesAndTwoSubDialogs) {
  StartPreview({}, "AX205");
  using Builder = GPropertyPage* (*)(const GPageBuildContext&);
  struct Case {
    const char* page;
    Builder build;
    int previews;
  };
  // The order of the pages matters: the sub-dialogs are collected across the whole table and
  // compared as one sequence at the end.
  const Case cases[] = {
      {"basics", BuildBasicsPage, 1},
      {"paper", BuildPaperPage, 1},
      {"finishing", BuildFinishingPage, 1},
      {"destination", BuildDestinationPage, 1},
      {"PostScript", BuildPostScriptPage, 1},
      {"effects", BuildEffectsPage, 1},
      {"colour: the plain preview", BuildColorPage, 0},
      {"paper trays", BuildTrayPage, 0},
      {"device settings", BuildDevicePage, 0},
  };
  std::vector<uint16_t> dialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    GPageBuildContext context;
    context.page = Record();
    context.resources = GetResourceModule();
    context.document = &Document();
    context.languageClass = kLanguagePclXL;
    // The page is only built and inspected, never opened, so the test has to delete it itself.
    std::unique_ptr<GPropertyPage> page(c.build(context));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(FinishingPreviews(*page), c.previews);
    const std::vector<std::string> tables = ItemTables(*page);
    if (c.previews == 1) {
      // The common tail: the logo, then the preview.
      const auto logo = std::find(tables.begin(), tables.end(), "11525/-1");
      ASSERT_NE(logo, tables.end());
      ASSERT_NE(logo + 1, tables.end());
      EXPECT_EQ(*(logo + 1), "1070/901");
    }
    for (const auto& control : page->GetControls()) {
      // Two kinds of control are asked for a sub-dialog; for the others the pointer stays null and
      // the loop moves on.
      const GSettingsDialog* dialog = nullptr;
      if (auto* options = dynamic_cast<GAccessoryOptionsButton*>(control.get()))
        dialog = options->GetSubDialog();
      if (auto* edit = dynamic_cast<GWatermarkEditButton*>(control.get()))
        dialog = edit->GetSubDialog();
      if (dialog == nullptr) continue;
      SCOPED_TRACE(dialog->GetTemplateId());
      dialogs.push_back(dialog->GetTemplateId());
      EXPECT_EQ(FinishingPreviews(*dialog), 1);
      const std::vector<std::string> inside = ItemTables(*dialog);
      if (dialog->GetTemplateId() == 3500) {
        EXPECT_EQ(inside,
                  (std::vector<std::string>{"3502/-1 3503/-1 3504/-1 3505/-1 3506/-1 3507/-1",
                                            "1070/901", "1014/-1"}));
      } else {
        EXPECT_EQ(dialog->GetTemplateId(), 5000);
        ASSERT_FALSE(inside.empty());
        EXPECT_EQ(inside.back(), "1070/901") << "after the list-full note";
      }
    }
  }
  // One comparison after the loop proves both that the two sub-dialogs were met, 3500 before 5000,
  // and that no other page brought a further one.
  EXPECT_EQ(dialogs, (std::vector<uint16_t>{3500, 5000}));
}

// A group of touching pixels, by its bounding box in the item's pixels.
struct Blob {
  int left, top, right, bottom;  // inclusive
  // Both ends belong to the group, hence the + 1: left 3 and right 5 are three pixels wide.
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The pixels that differ between two pictures of one item, grouped into
// touching groups (eight neighbours), top to bottom, then left to right.
std::vector<Blob> Difference(const WinDibImage& before, const WinDibImage& after) {
  std::vector<Blob> blobs;
  // Pictures of different sizes cannot be compared pixel by pixel and give an empty list.
  if (before.width != after.width || before.height != after.height) return blobs;
  const int width = after.width, height = after.height;
  // A pixel is open while it differs and belongs to no group yet. The scan below starts a flood
  // fill at each pixel still open.
  std::vector<char> open(after.pixels.size());
  for (size_t i = 0; i < open.size(); ++i) open[i] = before.pixels[i] != after.pixels[i];
  for (int start = 0; start < width * height; ++start) {
    if (!open[static_cast<size_t>(start)]) continue;
    // The box starts inside out, so the first pixel taken sets all four sides.
    Blob blob{width, height, -1, -1};
    std::vector<int> todo{start};
    // A pixel is closed when it is put on the list, not when it is taken off, so it can be listed
    // only once and the fill ends.
    open[static_cast<size_t>(start)] = 0;
    while (!todo.empty()) {
      const int at = todo.back();
      todo.pop_back();
      // Rows lie one after another: with a width of 10, index 23 is x = 3, y = 2.
      const int x = at % width, y = at / width;
      blob = {std::min(blob.left, x), std::min(blob.top, y), std::max(blob.right, x),
              std::max(blob.bottom, y)};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          // The test comes before the index is formed. Without it x = -1 would land on the last
          // pixel of the row above and join marks at opposite sides.
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const auto next = static_cast<size_t>(ny * width + nx);
          if (!open[next]) continue;
          open[next] = 0;
          todo.push_back(static_cast<int>(next));
        }
    }
    blobs.push_back(blob);
  }
  // The scan meets a group at its topmost row, but the pixel found there need not be the group's
  // leftmost one. Sorting by the boxes settles the order of groups that start in the same row.
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  return blobs;
}

// The picture in the finishing sub-dialog (template 3500): Letter and the
// other papers of the accessory tests at 600 dpi, the largest 10200 dots.
class GFinishingPictureTest : public AccessoryRulesTest {
 protected:
  // Tests call this once per case, so the previous window is closed first. The pointer to the
  // preview is kept for Sheet() and replaced on each call.
  void OpenPicture(const Values& values, const char* model) {
    Close();
    Start(AccessoryJob(values, {{316, model}}), {}, [](GSettingsDocument*) {});
    const GItemHelp items[] = {{1070, 901}, {0, 0}};
    preview_ = new GFinishingPreviewControl(new GFinishingPreviewAdapter(&Document()), items);
    ASSERT_NE(Open(3500, {preview_}), nullptr);
    RECT client{};
    GetClientRect(Item(1070), &client);
    const int side = std::min(client.right, client.bottom);
    // The division drops its fraction before 1 is added, which gives whole units per pixel,
    // rounded up. With a side of 115 pixels: 10200 / 100 + 1 = 103 units per pixel and an extent
    // of 103 x 115 = 11845. The largest paper then leaves at least 15 pixels free.
    extent_ = (10200 / (side - 15) + 1) * side;
    side_ = side;
  }
  // The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
  WinDibImage Paint() {
    WinDibImage image;
    EXPECT_TRUE(UiPaint(Item(1070), nullptr));
    EXPECT_TRUE(UiGetWindowPixels(Item(1070), &image));
    return image;
  }
  // What turning setting `id` from 0 to 1 adds to the picture.
  std::vector<Blob> Added(int32_t id) {
    // The setting is written as 0 first, whatever the job holds, so the sheet and all else common
    // to both pictures cancels out. The setting is left at 1.
    SetSetting(id, 0);
    const WinDibImage without = Paint();
    SetSetting(id, 1);
    return Difference(without, Paint());
  }
  // `units` logical units (printer dots) in the item's pixels.
  int ToPixels(int units) const {
    // With 103 units per pixel, 1299 units are 12.6 pixels and round to 13. The tests allow a
    // pixel or two for such rounding.
    return static_cast<int>(std::lround(static_cast<double>(units) * side_ / extent_));
  }
  // The tests read the region after painting, so that it belongs to the picture just compared.
  const RECT& Sheet() const { return preview_->GetPageHitRegion(); }

  GFinishingPreviewControl* preview_ = nullptr;
  int extent_ = 1;
  int side_ = 1;
};

TEST_F(GFinishingPictureTest, TwoStaplesOnLetterSit1299UnitsFromTheEnds) {
  OpenPicture({{289, 3}}, "AX205");
  const std::vector<Blob> staples = Added(278);
  ASSERT_EQ(staples.size(), 2u);
  // The check asks for 100 units to round to two pixels or more, so a pixel may cover at most 66
  // units: 100 / 66 is 1.52, 100 / 67 only 1.49.
  ASSERT_GT(ToPixels(100), 1) << "a picture fine enough to tell 100 units apart";
  const RECT& sheet = Sheet();
  // 600 x 550 / 254 = 1299 units from the top and from the bottom, 336 long,
  // off 120 + two pixels in from the left side.
  EXPECT_NEAR(staples[0].top, sheet.top + ToPixels(1299), 1);
  EXPECT_NEAR(staples[0].Height(), ToPixels(336), 2);
  // A group's bottom is its last row while the bottom of a RECT lies one past it, hence the + 1.
  EXPECT_NEAR(staples[1].bottom + 1, sheet.bottom - ToPixels(1299), 1);
  EXPECT_NEAR(staples[1].Height(), ToPixels(336), 2);
  for (const Blob& staple : staples) {
    EXPECT_NEAR(staple.left, sheet.left + ToPixels(120) + 1, 2);
    EXPECT_LE(staple.Width(), 3) << "two pixels wide";
  }
  // The picture's size is the sheet's at the largest paper's scale.
  EXPECT_NEAR(sheet.bottom - sheet.top, ToPixels(6600), 1);
}

TEST_F(GFinishingPictureTest, TheMarksFollowTheAccessoryAndTheLayout) {
  struct Case {
    const char* edge;
    Values values;
    const char* model;
    int32_t option;
    size_t count;     // groups of touching pixels finishing adds
    bool horizontal;  // the first group is wider than tall
  };
  // The option is part of the case, because AX207 finishes through 612 and the others through 278.
  // Both stitch cases use MBX-12 and differ in the booklet settings 279 and 280.
  const Case cases[] = {
      {"one staple down the left side", {{289, 1}}, "AX205", 278, 1, false},
      {"two pages per sheet: along the top of the turned sheet",
       {{289, 1}, {266, 2}},
       "AX205",
       278,
       1,
       true},
      {"three staples", {{289, 4}}, "AX205", 278, 3, false},
      {"no position: nothing", {{289, 7}}, "AX205", 278, 0, false},
      {"MBX-12 without a booklet: no stitches", {{289, 1}}, "MBX-12", 278, 0, false},
      {"MBX-12 on a booklet: two stitches on the fold",
       {{279, 1}, {280, 1}},
       "MBX-12",
       278,
       2,
       false},
      {"no accessory: nothing", {}, "", 278, 0, false},
      {"the binding line of the other option", {{289, 1}}, "AX207", 612, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    OpenPicture(c.values, c.model);
    const std::vector<Blob> marks = Added(c.option);
    // The count is an ASSERT and the empty case is skipped, as front() needs at least one group.
    ASSERT_EQ(marks.size(), c.count);
    if (c.count == 0) continue;
    const Blob& first = marks.front();
    // A mark is much longer than its pen is wide, so the longer side of its box tells which side
    // of the sheet it runs along.
    EXPECT_EQ(first.Width() > first.Height(), c.horizontal)
        << first.Width() << " x " << first.Height();
  }
}

TEST_F(GFinishingPictureTest, TheBoundEdgeIsDottedGreyAlongTheWholeSide) {
  OpenPicture({{289, 6}}, "AX205");
  // The two pictures are taken by hand instead of through Added(), because the colour check at the
  // end needs the pixels as well as the groups.
  SetSetting(278, 0);
  const WinDibImage without = Paint();
  SetSetting(278, 1);
  const WinDibImage with = Paint();
  const std::vector<Blob> dots = Difference(without, with);
  ASSERT_GT(dots.size(), 3u) << "dotted, not solid";
  // The boxes of the single dots are joined into one that spans the dotted lines, so their ends
  // can be compared with the sheet.
  Blob all = dots.front();
  for (const Blob& dot : dots)
    all = {std::min(all.left, dot.left), std::min(all.top, dot.top), std::max(all.right, dot.right),
           std::max(all.bottom, dot.bottom)};
  const RECT& sheet = Sheet();
  EXPECT_GE(all.left, sheet.left + 1);
  EXPECT_LE(all.right, sheet.left + ToPixels(180) + 2) << "within the staples' distance";
  EXPECT_NEAR(all.top, sheet.top + ToPixels(120), 2);
  EXPECT_NEAR(all.bottom + 1, sheet.bottom - ToPixels(120), 2);
  // The first pixel that differs stands for the pen's colour, and the loop stops there. The mask
  // drops the top byte, and in a grey the order of the colour bytes makes no difference.
  for (size_t i = 0; i < with.pixels.size(); ++i)
    if (with.pixels[i] != without.pixels[i]) {
      EXPECT_EQ(with.pixels[i] & 0xFFFFFF, RGB(128, 128, 128)) << "pixel " << i;
      break;
    }
}

TEST_F(GFinishingPictureTest, SaddleStitchesSitOnTheFoldAtItsThirds) {
  OpenPicture({{279, 1}, {280, 1}}, "MBX-12");
  const std::vector<Blob> stitches = Added(278);
  ASSERT_EQ(stitches.size(), 2u);
  const RECT& sheet = Sheet();
  const int middle = (sheet.left + sheet.right) / 2;
  const int height = sheet.bottom - sheet.top;
  // The groups come sorted from top to bottom, so the first belongs to one third of the height and
  // the second to two thirds. Multiplying before dividing matters in integers: 100 x 2 / 3 is 66,
  // while 2 / 3 alone would be 0.
  for (int third = 1; third <= 2; ++third) {
    const Blob& stitch = stitches[static_cast<size_t>(third - 1)];
    EXPECT_NEAR((stitch.left + stitch.right) / 2, middle, 1);
    EXPECT_NEAR((stitch.top + stitch.bottom + 1) / 2, sheet.top + height * third / 3, 1);
    // A stitch is 600 x 17 / 25 = 408 units long at 600 dpi.
    EXPECT_NEAR(stitch.Height(), ToPixels(600 * 17 / 25), 2);
  }
}

}  // namespace
