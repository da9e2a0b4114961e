// The N-up filter: the layout of the cells on the sheet, the rewritten
// command stream of a job, and the queries the kernel-mode device asks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeValue.h"
#include "filters/GNupFilter.h"
#include "graphics/GClipBase.h"
#include "graphics/GControlCommands.h"
#include "tests/core/filters/PageFilterSupport.h"

using namespace filtertest;

namespace {

GAttributeComposite* NupSettings(int16_t pages, int16_t order = 0, int16_t border = 0) {
  auto* settings = new GAttributeComposite(AttributeId::kNupSettings);
  settings->AddChild(new GValueAttribute(pages, AttributeId::kNupPagesPerSheet));
  settings->AddChild(new GValueAttribute(order, AttributeId::kNupPageOrder));
  settings->AddChild(new GValueAttribute(border, AttributeId::kNupBorder));
  return settings;
}

GState* NupDocument(int16_t pages, int16_t order = 0, int16_t border = 0,
                    GMedia* media = Letter()) {
  GState* state = DocumentState(media);
  state->SetAttribute(NupSettings(pages, order, border));
  return state;
}

// Plays commands through one filter as the chain does, keeping every input
// and result alive for the test.
class Chain {
 public:
  explicit Chain(GPeripheralBase& filter) : filter_(filter) {}

  std::vector<GCommandBase*> Play(GCommandBase* command) {
    held_.emplace_back(command);
    GCommandBase* result = filter_.ProcessCommand(command);
    held_.emplace_back(result);
    std::vector<GCommandBase*> leaves;
    Flatten(result, &leaves);
    return leaves;
  }

  // Document start, then `pages` pages of one drawing each, then the
  // document end; the description of everything that came out.
  std::string Job(GState* document, int pages) {
    std::string text = Describe(Play(DocumentStart(document)));
    for (int page = 0; page < pages; ++page) {
      text += " | " + Describe(Play(new GPageStart(PageState(), AttributeId::kPageState)));
      text += " " + Describe(Play(Drawing()));
      text += " " + Describe(Play(new GPageEnd(new GState(AttributeId::kPageState),
                                               AttributeId::kPageState)));
    }
    return text + " | " +
           Describe(Play(new GDocumentEnd(RWWString(u"doc"), RWWString(u"out"),
                                          AttributeId::kDocumentState)));
  }

 private:
  GPeripheralBase& filter_;
  std::vector<GCountedPtr> held_;
};

GNupFilter ConfiguredFilter(GState* document) {
  GNupFilter filter("N-up", nullptr, nullptr, 0);
  filter.Configure(document);
  return filter;
}

}  // namespace

// A portrait letter sheet, 120-dot margins, 30-dot gaps, two pages: the
// candidate aspects against the sheet's 772 choose the turned sheet with one
// row of two cells.
TEST(GNupFilterTest, TwoUpTurnsTheSheetAndPutsTwoCellsSideBySide) {
  GCountedPtr document(NupDocument(2));
  GNupFilter filter = ConfiguredFilter(static_cast<GState*>(document.Get()));

  const int32_t* candidates = filter.GetCandidates();
  EXPECT_EQ(candidates[0], 1535);
  EXPECT_EQ(candidates[1], 1518);
  EXPECT_EQ(candidates[2], 2633);
  EXPECT_EQ(candidates[3], 651);
  EXPECT_EQ(filter.GetSheetAspect(), 772);
  EXPECT_EQ(filter.GetSheetRotation(), 90);
  EXPECT_EQ(filter.GetRows(), 1);
  EXPECT_EQ(filter.GetColumns(), 2);
  EXPECT_EQ(filter.GetSheetMedia().GetSize().GetX(), 6600);
  EXPECT_EQ(filter.GetSheetMedia().GetSize().GetY(), 5100);
  // (6330 / 2) / 5100 as 4-byte floats.
  EXPECT_EQ(filter.GetScale().GetX(), 6330.0F / 2.0F / 5100.0F);

  ASSERT_EQ(filter.GetCells().size(), 2U);
  const struct {
    int16_t x, y, width, height;
  } expected[] = {{122, 122, 3161, 4856}, {3313, 122, 3161, 4856}};
  for (size_t i = 0; i < 2; ++i) {
    const GNupFilter::Cell& cell = filter.GetCells()[i];
    EXPECT_EQ(cell.origin.GetX(), expected[i].x) << "cell " << i;
    EXPECT_EQ(cell.origin.GetY(), expected[i].y) << "cell " << i;
    EXPECT_EQ(cell.size.GetX(), expected[i].width) << "cell " << i;
    EXPECT_EQ(cell.size.GetY(), expected[i].height) << "cell " << i;
  }
  EXPECT_EQ(filter.GetPageHandlingFlags(), 42);
}

TEST(GNupFilterTest, FourUpKeepsThePortraitSheetInTwoRowsOfTwo) {
  GCountedPtr document(NupDocument(4));
  GNupFilter filter = ConfiguredFilter(static_cast<GState*>(document.Get()));
  EXPECT_EQ(filter.GetCandidates()[0], filter.GetCandidates()[1]);
  EXPECT_EQ(filter.GetSheetRotation(), 0);
  EXPECT_EQ(filter.GetRows(), 2);
  EXPECT_EQ(filter.GetColumns(), 2);
  EXPECT_EQ(filter.GetSheetMedia().GetSize().GetX(), 5100);
}

// The four page orders on a 2 x 2 grid, cells named by row and column.
TEST(GNupFilterTest, PageOrdersListTheCellsInTheirSequence) {
  const struct {
    int16_t order;
    const char* sequence;
  } cases[] = {
      {0, "00 01 10 11"},  // rows from the top, left to right
      {1, "00 10 01 11"},  // columns from the left, top to bottom
      {2, "01 00 11 10"},  // rows from the top, right to left
      {3, "01 11 00 10"},  // columns from the right, top to bottom
  };
  for (const auto& c : cases) {
    GCountedPtr document(NupDocument(4, c.order));
    GNupFilter filter = ConfiguredFilter(static_cast<GState*>(document.Get()));
    const auto& cells = filter.GetCells();
    ASSERT_EQ(cells.size(), 4U) << "order " << c.order;
    std::string sequence;
    for (const auto& cell : cells) {
      if (!sequence.empty()) sequence += ' ';
      sequence += cell.origin.GetY() == 122 ? '0' : '1';
      sequence += cell.origin.GetX() == 122 ? '0' : '1';
    }
    EXPECT_EQ(sequence, c.sequence) << "order " << c.order;
  }
}

// Settings that ask for no imposition, or that no layout can follow, leave
// the filter disabled and the job untouched.
TEST(GNupFilterTest, NoUsableSettingsDisableTheFilter) {
  const struct {
    const char* edge;
    GState* document;
  } cases[] = {
      {"no N-up settings", DocumentState()},
      {"one page per sheet", NupDocument(1)},
      {"zero pages per sheet (damaged)", NupDocument(0)},
      {"more pages than any grid", NupDocument(400)},
      {"unknown page order", NupDocument(4, 7)},
      {"no medium",
       [] {
         auto* state = new GState(AttributeId::kDocumentState);
         state->SetAttribute(NupSettings(2));
         return state;
       }()},
  };
  for (const auto& c : cases) {
    GNupFilter filter("N-up", nullptr, nullptr, 0);
    Chain chain(filter);
    chain.Play(DocumentStart(c.document));
    EXPECT_FALSE(filter.IsEnabled()) << c.edge;
    EXPECT_EQ(filter.GetPageHandlingFlags(), 0) << c.edge;
    int32_t kind = 0;
    GCountedPtr page(PageState());
    EXPECT_EQ(filter.GetPageScale(nullptr, static_cast<GState*>(page.Get()), 1, &kind),
              GScalePair(1.0F, 1.0F))
        << c.edge;
  }
}

// Three pages at 2-up: the second page start and the first page end turn
// into null commands, every page start is followed by the page's transform,
// and the half-filled second sheet is ended before the document end.
TEST(GNupFilterTest, ThreePagesTwoUpMakeTwoSheets) {
  GNupFilter filter("N-up", nullptr, nullptr, 0);
  Chain chain(filter);
  EXPECT_EQ(chain.Job(NupDocument(2), 3),
            "DocumentStart"
            " | PageStart Null Rectangle Null Null"
            " | Null Null Rectangle Null PageEnd"
            " | PageStart Null Rectangle Null Null"
            " | PageEnd DocumentEnd");
}

TEST(GNupFilterTest, EachPageCarriesItsPlacementInItsCell) {
  GNupFilter filter("N-up", nullptr, nullptr, 0);
  Chain chain(filter);
  chain.Play(DocumentStart(NupDocument(2)));
  // Cells of 3161 x 4856 at (122, 122) and (3313, 122); a portrait letter
  // page (5100 x 6600, printable from (120, 120)) fits by width:
  // s = 3161 / 5100, u = 0 + 120 s = 74, v = (4856 - 6600 s) / 2 + 120 s = 457.
  const float s = 3161.0F / 5100.0F;
  const Placement expected[] = {{0, 122 + 74, 122 + 457, s}, {0, 3313 + 74, 122 + 457, s}};
  for (const Placement& want : expected) {
    std::vector<GCommandBase*> start =
        chain.Play(new GPageStart(PageState(), AttributeId::kPageState));
    ASSERT_EQ(start.size(), 2U);
    // The page state loses the recorder's transform; the sheet's orientation
    // and the job's medium go to the printer with the first page.
    EXPECT_EQ(TransformOf(start[0]), nullptr);
    GTransformAttribute* carried = TransformOf(start[1]);
    ASSERT_NE(carried, nullptr);
    const Placement got = PlacementOf(*carried);
    EXPECT_EQ(got.rotation, want.rotation);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.scale, want.scale);
    chain.Play(new GPageEnd(new GState(AttributeId::kPageState), AttributeId::kPageState));
  }
}

TEST(GNupFilterTest, FirstPageOfASheetCarriesTheSheetOrientation) {
  GNupFilter filter("N-up", nullptr, nullptr, 0);
  Chain chain(filter);
  chain.Play(DocumentStart(NupDocument(2)));
  std::vector<GCommandBase*> start =
      chain.Play(new GPageStart(PageState(), AttributeId::kPageState));
  auto* state = static_cast<GState*>(start[0]->GetAttachedObject());
  EXPECT_EQ(IntegerValueIn(state, AttributeId::kOrientation, -1), 90);
  auto* media = dynamic_cast<GMedia*>(state->FindById(AttributeId::kMedia));
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->GetSize().GetX(), 5100);
}

// With the border on, every page end is preceded by a rectangle one dot
// outside the cell on each side, in the coordinates of the sheet's printable
// corner (120, 120).
TEST(GNupFilterTest, BorderFramesEveryCell) {
  GNupFilter filter("N-up", nullptr, nullptr, 0);
  Chain chain(filter);
  chain.Play(DocumentStart(NupDocument(2, 0, 1)));
  const GRect16 frames[] = {GRect16(1, 1, 3164, 4859), GRect16(3192, 1, 6355, 4859)};
  for (const GRect16& frame : frames) {
    chain.Play(new GPageStart(PageState(), AttributeId::kPageState));
    std::vector<GCommandBase*> end =
        chain.Play(new GPageEnd(new GState(AttributeId::kPageState), AttributeId::kPageState));
    ASSERT_EQ(end.size(), 2U);
    auto* rectangle = dynamic_cast<GRectangleGraphic*>(end[0]);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->GetBoundingBox(), frame);
    auto* bundle = static_cast<GGraphicBundle*>(rectangle->GetAttachedObject());
    EXPECT_NE(bundle->GetPen(), nullptr);
    EXPECT_EQ(PlacementOf(*TransformOf(rectangle)).x, 120);
  }
}

// A sheet turned for the layout binds on its other edge.
TEST(GNupFilterTest, TurnedSheetSwapsTheDuplexBinding) {
  const struct {
    int16_t pages;
    int16_t duplex;
    int16_t expected;
  } cases[] = {
      {2, AttributeId::kDuplexLongEdge, AttributeId::kDuplexShortEdge},
      {2, AttributeId::kDuplexShortEdge, AttributeId::kDuplexLongEdge},
      {2, AttributeId::kDuplexOff, AttributeId::kDuplexOff},
      {4, AttributeId::kDuplexLongEdge, AttributeId::kDuplexLongEdge},  // not turned
  };
  for (const auto& c : cases) {
    GNupFilter filter("N-up", nullptr, nullptr, 0);
    Chain chain(filter);
    GState* document = NupDocument(c.pages);
    document->SetAttribute(new GValueAttribute(c.duplex, AttributeId::kDuplex));
    std::vector<GCommandBase*> out = chain.Play(DocumentStart(document));
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(IntegerValueIn(out[0]->GetAttachedObject(), AttributeId::kDuplex, -1), c.expected)
        << c.pages << "-up, duplex " << c.duplex;
  }
}

// A clip to the whole page becomes a clip to the logical page's edges; a
// bundle another command still shares keeps its own clip.
TEST(GNupFilterTest, ClipToPageBecomesTheLogicalPage) {
  GNupFilter filter("N-up", nullptr, nullptr, 0);
  Chain chain(filter);
  chain.Play(DocumentStart(NupDocument(2)));
  chain.Play(new GPageStart(PageState(), AttributeId::kPageState));
  auto* bundle = new GGraphicBundle;
  bundle->SetClip(new GClipToPage);
  GCountedPtr shared(bundle);
  auto* drawing = new GRectangleGraphic(GRect16(0, 0, 5, 5), bundle);
  std::vector<GCommandBase*> out = chain.Play(drawing);
  ASSERT_EQ(out.size(), 1U);
  auto* clip = dynamic_cast<GClipToSingleRectangle*>(
      static_cast<GGraphicBundle*>(out[0]->GetAttachedObject())->GetClip());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetRectangle(), GRect16(-120, -120, 4980, 6480));
  EXPECT_NE(dynamic_cast<GClipToPage*>(bundle->GetClip()), nullptr);
}

TEST(GNupFilterTest, PageScaleIsThePlacementScale) {
  GCountedPtr document(NupDocument(2));
  GCountedPtr page(PageState());
  GNupFilter filter("N-up", nullptr, nullptr, 0);
  int32_t kind = 3;
  EXPECT_EQ(filter.GetPageScale(static_cast<GState*>(document.Get()),
                                static_cast<GState*>(page.Get()), 1, &kind),
            GScalePair(0.0F, 0.0F));
  kind = 0;
  const GScalePair scale = filter.GetPageScale(static_cast<GState*>(document.Get()),
                                               static_cast<GState*>(page.Get()), 1, &kind);
  EXPECT_FLOAT_EQ(scale.GetX(), 3161.0F / 5100.0F);
  EXPECT_TRUE(filter.IsConfigured());
}

// A grid whose gaps eat the whole sheet gives a negative scale, kept as 0;
// with no room for a cell the filter steps aside.
TEST(GNupFilterTest, NegativeScaleIsStoredAsZero) {
  GCountedPtr document(NupDocument(16, 0, 0, Paper(60, 60, 0)));
  GNupFilter filter = ConfiguredFilter(static_cast<GState*>(document.Get()));
  EXPECT_EQ(filter.GetScale(), GScalePair(0.0F, 0.0F));
  EXPECT_TRUE(filter.GetCells().empty());
  EXPECT_FALSE(filter.IsEnabled());
}
