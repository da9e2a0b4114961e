// The named adapter over one job setting, and the read-only state every
// adapter reports from the sheet's permissions.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/framework/GSettingAdapterBase.h"

namespace {

using uiext_test::Block;
using uiext_test::Composite;
using uiext_test::Value;
using uiext_test::ValueIn;

// Drives a named adapter and a plain base adapter over a document built on an in-memory block. A
// write made between BeginChange and EndChange lands in the job settings and then shows as a
// change. An ID the job lacks reads as 0, and a write to it is refused without creating anything.
TEST(GNamedSettingAdapter, ReadsWritesAndReportsChangesOfItsSetting) {
  Block block(Composite(360, {Value(11, 3)}));
  GSettingsDocument document(block.info);
  GNamedSettingAdapter present(&document, 11);
  GNamedSettingAdapter absent(&document, 99);
  document.BeginChange(nullptr);
  EXPECT_EQ(present.GetValue(), 3);
  EXPECT_EQ(present.IsChanged(), 0);
  EXPECT_EQ(present.SetValue(4), 1);
  EXPECT_EQ(present.IsChanged(), 1);
  EXPECT_EQ(ValueIn(block.info.jobSettings, 11), 4);
  EXPECT_EQ(absent.GetValue(), 0);
  EXPECT_EQ(absent.SetValue(4), 0);
  EXPECT_EQ(block.info.jobSettings->FindById(99), nullptr);
  EXPECT_EQ(present.GetLockState(), kLockShown);
  document.EndChange();
}

TEST(GSettingAdapterBase, ReadOnlyIsThePermissionsMaskedWith3) {
  // 7 carries a bit above the mask: 7 & 3 is 3, so that bit must not reach the result, while 0 to
  // 3 come back as they are.
  for (uint32_t permissions : {0u, 1u, 2u, 3u, 7u}) {
    Block block(Composite(360, {}));
    block.info.permissions = permissions;
    GSettingsDocument document(block.info);
    GSettingAdapterBase adapter(&document);
    EXPECT_EQ(adapter.IsReadOnly(), static_cast<int32_t>(permissions & 3)) << permissions;
  }
}

}  // namespace
