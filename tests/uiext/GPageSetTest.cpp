// What the page set decides from the printer language: the quality
// sub-dialog of the finishing page and whether the paper page offers custom
// sizes.
#include <gtest/gtest.h>

#include "uiext/GPageSet.h"

namespace {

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

}  // namespace
