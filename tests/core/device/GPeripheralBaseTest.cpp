// The device operations' defaults: every one answers 0, and the document and
// page operations move the mode. Also the non-virtual entries and the null
// peripheral iterator.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "RecordingPeripheral.h"

namespace {

// Overrides only what a peripheral must: every device operation is the base's.
class PlainPeripheral : public GPeripheralBase {
 public:
  int GetPageHandlingFlags() override { return 0; }
};

TEST(GPeripheralBaseDefaults, DocumentAndPageOperationsDriveTheMode) {
  struct Step {
    const char* name;
    std::function<int16_t(GPeripheralBase&)> play;
    bool inDocument;
    bool inPage;
  };
  const std::vector<Step> steps = {
      {"document start", [](auto& p) { return p.PlayDocumentStart(nullptr); }, true, false},
      {"page start", [](auto& p) { return p.PlayPageStart(nullptr); }, false, true},
      {"a drawing operation leaves the mode", [](auto& p) { return p.PlayPath(nullptr); }, false,
       true},
      {"page end", [](auto& p) { return p.PlayPageEnd(nullptr); }, true, false},
      {"document end", [](auto& p) { return p.PlayDocumentEnd(nullptr); }, false, false},
      {"page start while idle (order is not checked)",
       [](auto& p) { return p.PlayPageStart(nullptr); }, false, true},
      {"job abort", [](auto& p) { return p.PlayJobAbort(nullptr); }, false, false},
  };
  PlainPeripheral device;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.play(device), 0);
    EXPECT_EQ(device.IsInDocument() != 0, step.inDocument);
    EXPECT_EQ(device.IsInPage() != 0, step.inPage);
  }
  device.EnterPage();
  PlainPeripheral copy(device);
  EXPECT_FALSE(copy.IsInPage());  // a copy starts idle
}

TEST(GPeripheralBaseDefaults, EveryOtherOperationAnswersZero) {
  PlainPeripheral device;
  const std::vector<std::function<int16_t()>> operations = {
      [&] { return device.PlayArc(nullptr); },
      [&] { return device.PlayRaster(nullptr); },
      [&] { return device.PlayText(nullptr); },
      [&] { return device.PlayReserved(nullptr); },
      [&] { return device.PlayError(nullptr); },
      [&] { return device.ApplyBrush(nullptr); },
      [&] { return device.ApplyValue(nullptr); },
      [&] { return device.ApplyEnum(nullptr); },
      [&] { return device.ApplyTray(nullptr); },
      [&] { return device.ApplyTransform(nullptr); },
      [&] { return device.ApplyPcl5eBackEnd(nullptr); },
      [&] { return device.ApplyJobControlLayer(nullptr); },
  };
  for (const auto& operation : operations) EXPECT_EQ(operation(), 0);
  EXPECT_FALSE(device.IsInDocument());
}

TEST(GPeripheralBaseEntries, PickTheOperationByArgumentType) {
  RecordingPeripheral device;
  GValueAttribute value(1, 3);
  GRangeAttribute range(0, 4, 1, 2, 4);
  GStringAttribute text("a", 5);
  GEnumAttribute choices(6);
  device.statusById[4] = 17;
  EXPECT_EQ(device.Apply(&value), 0);
  EXPECT_EQ(device.Apply(&range), 17);
  device.Apply(&text);
  device.Apply(&choices);
  ASSERT_EQ(device.calls.size(), 4u);
  EXPECT_EQ(device.calls[0].operation, "Value");
  EXPECT_EQ(device.calls[1].operation, "Range");
  EXPECT_EQ(device.calls[2].operation, "String");
  EXPECT_EQ(device.calls[3].operation, "Enum");
  EXPECT_EQ(device.calls[3].attributeId, 6);
}

TEST(GNullPeripheralIterator, IteratesOverNothing) {
  GNullPeripheralIterator iterator;
  PlainPeripheral device;
  iterator.Insert(&device);
  EXPECT_EQ(iterator.Advance(), 0);
  EXPECT_EQ(iterator.Current(), nullptr);
  iterator.Reset();
  EXPECT_EQ(iterator.Advance(), 0);
}

}  // namespace
