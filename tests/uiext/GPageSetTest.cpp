// What the page set decides from the printer language (the quality
// sub-dialog of the finishing page and whether the paper page offers custom
// sizes) and the conflict indicators each page builder places.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtPageSupport.h"
#include "uiext/GConflictIndicator.h"
#include "uiext/GPageSet.h"
#include "uiext/GPropertyPage.h"

namespace {

using namespace uiext_test;

// Checks two choices made from the printer language, then builds nine property pages and compares
// their conflict indicators with a table. The language test calls plain functions and needs no
// document. The page test gives each builder a context, takes ownership of the page it returns,
// and picks the indicators out of the page's controls. Each one is reduced to an Indicator value,
// so a whole page can be compared at once.
TEST(GPageSet, TheLanguageChoosesTheQualityDialogAndTheCustomSizeButton) {
  struct Case {
    int32_t language;
    uint16_t qualityDialog;
    bool customSizes;
  };
  const Case cases[] = {{kLanguagePclXL, 9000, true},
                        {kLanguagePcl5e, 9000, false},
                        {kLanguagePostScript, 13000, true},
                        {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(QualityDialogTemplate(c.language), c.qualityDialog);
    EXPECT_EQ(HasCustomSizeButton(c.language), c.customSizes);
  }
}

// An indicator as a page holds it: item, watched pair, kind.
struct Indicator {
  uint16_t item;
  int32_t lockStateId, messageId, kind;
  // Comparing the vectors below needs this operator.
  bool operator==(const Indicator&) const = default;
};

// GoogleTest prints a failed comparison through this operator. The two attribute IDs come out in
// hex as in the table, and std::dec sets the stream back before the kind.
std::ostream& operator<<(std::ostream& out, const Indicator& i) {
  return out << "{" << i.item << std::hex << ", 0x" << i.lockStateId << ", 0x" << i.messageId
             << std::dec << ", kind " << i.kind << "}";
}

// A suite name of its own is needed, because GoogleTest does not let TEST and TEST_F share one.
class GPageSetIndicatorTest : public PageTestBase {};

TEST_F(GPageSetIndicatorTest, EachPageHoldsItsIndicatorsInOrder) {
  using Builder = GPropertyPage* (*)(const GPageBuildContext&);
  // Six of the nine pages end with this indicator. Its pair may be watched twice on one page: item
  // 2025 on the paper page and 6014 on the effects page use it too.
  const Indicator tail{1013, 0x40000049, 0x4000004A, 1};
  struct Case {
    const char* page;
    Builder build;
    std::vector<Indicator> indicators;
  };
  // In each row the message ID is the lock state ID plus one, for example 0x4000001C and
  // 0x4000001D. An empty list means that the page must hold no indicator at all.
  const Case cases[] = {
      {"basics", BuildBasicsPage, {tail}},
      {"paper",
       BuildPaperPage,
       {{2024, 0x40000046, 0x40000047, 0}, {2025, 0x40000049, 0x4000004A, 1}, tail}},
      {"finishing",
       BuildFinishingPage,
       {{3013, 0x4000001C, 0x4000001D, 0},
        {3026, 0x4000002E, 0x4000002F, 0},
        {3028, 0x4000003A, 0x4000003B, 0},
        {3043, 0x40000079, 0x4000007A, 0},
        {3018, 0x40000028, 0x40000029, 0},
        tail}},
      {"destination", BuildDestinationPage, {tail}},
      {"PostScript", BuildPostScriptPage, {tail}},
      {"effects",
       BuildEffectsPage,
       {{6025, 0x4000002B, 0x4000002C, 0},
        {6026, 0x40000031, 0x40000032, 0},
        {6014, 0x40000049, 0x4000004A, 0},
        tail}},
      {"colour", BuildColorPage, {}},
      {"paper trays", BuildTrayPage, {}},
      {"device settings",
       BuildDevicePage,
       {{7021, 0x4000003D, 0x4000003E, 0}, {7051, 0x40000040, 0x40000041, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // Record and context are declared before the page, so they are destroyed after it and stay
    // valid for the page's whole life.
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    GPageBuildContext context;
    context.page = &record;
    context.resources = GetResourceModule();
    context.document = &Document();
    context.languageClass = kLanguagePclXL;
    std::unique_ptr<GPropertyPage> page(c.build(context));
    ASSERT_NE(page, nullptr);
    std::vector<Indicator> held;
    for (const auto& control : page->GetControls()) {
      // Pages hold other kinds of control as well; the cast gives null for those and they are
      // skipped.
      auto* indicator = dynamic_cast<GConflictIndicatorControl*>(control.get());
      if (indicator == nullptr) continue;
      // An item ID of 0 ends a help table, so a 0 in the second entry proves that the control has
      // one item and that GetItemId(0) below names it.
      ASSERT_EQ(indicator->GetHelpTable()[1].itemId, 0u) << "one item";
      EXPECT_EQ(indicator->GetHelpTable()[0].helpId, kNoHelp);
      held.push_back({indicator->GetItemId(0), indicator->GetAdapter()->GetLockStateId(),
                      indicator->GetAdapter()->GetMessageAttributeId(), indicator->GetKind()});
    }
    // The vectors must agree in order and length, so a missing, extra or moved indicator fails.
    EXPECT_EQ(held, c.indicators);
  }
}

}  // namespace
