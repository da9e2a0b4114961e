// The ChromaWise settings: defaults by attribute ID, the bounds of the
// setting accessors, settings compared with and without the attribute ID, and
// byte values through the 16-bit stored form.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/GChromaWiseAttribute.h"
#include "foundation/GStreamWrappers.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// The six values in the order kind 0 column 0, kind 0 column 1, kind 1 ...
std::vector<int> Values(const GChromaWiseAttribute& attribute) {
  std::vector<int> values;
  for (int32_t kind = 0; kind < 3; ++kind) {
    for (int32_t column = 0; column < 2; ++column) {
      uint8_t value = 0;
      EXPECT_TRUE(attribute.GetSetting(kind, column, &value));
      values.push_back(value);
    }
  }
  return values;
}

TEST(GChromaWiseAttribute, DefaultsDependOnTheAttributeId) {
  EXPECT_EQ(Values(GChromaWiseAttribute(295)), (std::vector<int>{15, 40, 21, 50, 31, 62}));
  EXPECT_EQ(Values(GChromaWiseAttribute(227)), (std::vector<int>{16, 40, 22, 50, 32, 62}));
  EXPECT_EQ(Values(GChromaWiseAttribute()), (std::vector<int>{15, 40, 21, 50, 31, 62}));
  EXPECT_EQ(Values(GChromaWiseAttribute(295, 1, 2, 3, 4, 5, 6)),
            (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(GChromaWiseAttribute, SettingsOutsideTheTableAreRefused) {
  GChromaWiseAttribute attribute(295);
  const struct {
    int32_t kind;
    int32_t column;
  } outside[] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
  for (const auto& c : outside) {
    uint8_t value = 99;
    EXPECT_FALSE(attribute.GetSetting(c.kind, c.column, &value)) << c.kind << "," << c.column;
    EXPECT_EQ(value, 99);
    EXPECT_FALSE(attribute.SetSetting(c.kind, c.column, 1));
  }
  EXPECT_EQ(Values(attribute), (std::vector<int>{15, 40, 21, 50, 31, 62}));
  EXPECT_TRUE(attribute.SetSetting(2, 1, 200));
  EXPECT_EQ(Values(attribute), (std::vector<int>{15, 40, 21, 50, 31, 200}));
}

TEST(GChromaWiseAttribute, SettingsCompareWithoutTheAttributeId) {
  GChromaWiseAttribute job(295, 1, 2, 3, 4, 5, 6);
  const GChromaWiseAttribute other(227, 1, 2, 3, 4, 5, 6);
  EXPECT_TRUE(job.HasSameSettings(other));
  EXPECT_FALSE(job.IsSame(other));
  EXPECT_TRUE(job.IsSame(GChromaWiseAttribute(295, 1, 2, 3, 4, 5, 6)));
  job.CopySettings(GChromaWiseAttribute(227));
  EXPECT_EQ(job.GetId(), 295);
  EXPECT_EQ(Values(job), (std::vector<int>{16, 40, 22, 50, 32, 62}));
  EXPECT_FALSE(job.HasSameSettings(other));

  RecordingPeripheral peripheral;
  EXPECT_EQ(job.ApplyTo(&peripheral), 0);
  EXPECT_TRUE(peripheral.calls.empty());
}

TEST(GChromaWiseAttribute, ByteValuesSurviveTheSixteenBitForm) {
  const GChromaWiseAttribute original(295, 200, 255, 0, 128, 1, 127);
  std::vector<uint8_t> bytes(original.recursiveStoreSize());
  {
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
    *writer.GetStream() << &original;
    ASSERT_EQ(writer.GetPosition(), bytes.size());
  }
  // The six values are the last 12 bytes; kind 0 column 0 comes first, 200
  // zero-extended to 16 bits.
  const size_t first = bytes.size() - 12;
  EXPECT_EQ(bytes[first], 200);
  EXPECT_EQ(bytes[first + 1], 0);
  // A high byte in the stored value is cut off on the way back.
  bytes[first + 1] = 0x7F;
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  const std::unique_ptr<GObjectBase> owned(restored);
  auto* chromaWise = dynamic_cast<GChromaWiseAttribute*>(owned.get());
  ASSERT_NE(chromaWise, nullptr);
  EXPECT_EQ(Values(*chromaWise), (std::vector<int>{200, 255, 0, 128, 1, 127}));
}

}  // namespace
