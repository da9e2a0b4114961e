// The UI extension's exports as the host binds them.
#include <gtest/gtest.h>

#include "uiext/UIExtensionEntry.h"

namespace {

TEST(UIExtensionEntry, AnswersTheInterfaceVersionTheHostAccepts) {
  EXPECT_EQ(UI_INTERFACEVERSION(), 2u);
}

}  // namespace
