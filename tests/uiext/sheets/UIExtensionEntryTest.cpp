// The UI extension's exports as the host binds them.
#include <gtest/gtest.h>

#include <new>

#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/sheets/UIExtensionEntry.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

namespace {

using namespace uiext_test;

TEST(UIExtensionEntry, AnswersTheInterfaceVersionTheHostAccepts) {
  EXPECT_EQ(UI_INTERFACEVERSION(), 2u);
}

// A driver object that throws when the pages are counted: out of memory, or
// something that is no standard exception at all.
class ThrowingDriver : public FakeDriver {
 public:
  int16_t GetColorClass() override {
    if (outOfMemory) throw std::bad_alloc();
    throw 7;
  }
  bool outOfMemory = false;
};

// Whatever is thrown inside ends as the export's failure with the thread's
// last error saying why, never in the host.
TEST(UIExtensionEntry, WhatIsThrownInsideEndsAsTheExportsFailureWithALastError) {
  const struct {
    const char* thrown;
    bool outOfMemory;
    DWORD error;
  } cases[] = {
      {"std::bad_alloc", true, ERROR_OUTOFMEMORY},
      {"an int", false, ERROR_GEN_FAILURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thrown);
    ThrowingDriver driver;
    driver.outOfMemory = c.outOfMemory;
    GUIExtensionInfo info{};
    info.sheetKind = kUISheetDocument;
    info.driverContext = &driver;
    SetLastError(0);
    EXPECT_EQ(UI_INITIALIZE(&info, 0), 0) << "no pages";
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(info.document, nullptr);
    EXPECT_EQ(UI_DESTROY(&info), 0) << "nothing was built, nothing fails";
  }
}

}  // namespace
