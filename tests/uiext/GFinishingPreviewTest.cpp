// The finishing preview: which marks the installed output accessory makes
// and on which paper, and when the picture counts as changed.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtAccessorySupport.h"
#include "uiext/GFinishingPreviewAdapter.h"

namespace {

using namespace uiext_test;

// Checks what the preview adapter works out from a job's settings. StartPreview starts a document
// whose setting 316 names the accessory model, and the tests read adapters made over that
// document. Kind and paper are read from a new adapter for each case, while the change test keeps
// one adapter across two BeginChange and EndChange pairs.
class GFinishingPreviewTest : public AccessoryRulesTest {
 protected:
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
  // With AX205 the kind is the value of 289 itself, so 7 gives 7. At position 3, MBX-12 gives -4
  // and AX201 gives -1. The model must match exactly: lower case or a trailing space gives 0, as
  // an empty name does.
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
  // Of these values only 1 counts as on and gives the paper in 272, here 23; 0 and 2 both give the
  // paper in 260, here 1.
  for (const auto& [on, paper] : {std::pair{0, 1}, std::pair{1, 23}, std::pair{2, 1}}) {
    StartPreview({{260, 1}, {272, 23}, {270, static_cast<int16_t>(on)}}, "AX205");
    EXPECT_EQ(GFinishingPreviewAdapter(&Document()).GetEffectivePaper(), paper) << "270 = " << on;
  }
}

TEST_F(GFinishingPreviewTest, AChangedPositionChangesThePicture) {
  StartPreview({{289, 1}}, "AX205");
  GFinishingPreviewAdapter adapter(&Document());
  Document().BeginChange(nullptr);
  Document().GetSettings().SetValue(311, 1);
  EXPECT_EQ(adapter.IsChanged(), 0) << "a setting the picture does not show";
  // 289 goes from 1 to 4 inside the same change, so the result can only turn from 0 to 1 because
  // of this setting.
  Document().GetSettings().SetValue(289, 4);
  EXPECT_EQ(adapter.IsChanged(), 1);
  Document().EndChange();
  Document().BeginChange(nullptr);
  Document().GetSettings().SetValue(278, 1);
  EXPECT_EQ(adapter.IsChanged(), 1) << "the base's settings still count";
  Document().EndChange();
}

}  // namespace
