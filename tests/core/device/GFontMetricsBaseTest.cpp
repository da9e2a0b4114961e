// The font metrics provider's persisted level and kind test, and the
// font-file key.
#include <gtest/gtest.h>

#include <vector>

#include "device/GFontFileKey.h"
#include "device/GFontMetricsBase.h"
#include "foundation/GStreamWrappers.h"

namespace {

// Knows no font, like the kernel build's provider.
class NoMetrics : public GFontMetricsBase {
 public:
  // The queries answer 0 and leave the output array alone. The test needs an object it can create,
  // store and compare, not real widths.
  int32_t GetWidths(const int32_t&, const uint16_t&, const uint16_t&, int16_t*) override {
    return 0;
  }
  int32_t GetWidth(const int32_t&, const uint16_t&, int16_t*) override { return 0; }
  int32_t GetMetricsValue(const int32_t&, const uint16_t&, const uint32_t&,
                          const uint32_t&) override {
    return 0;
  }
  int32_t GetMetricsValueEx(const int32_t&, const uint16_t&, const uint32_t&,
                            const uint32_t&) override {
    return 0;
  }
};

// IsKindOf must accept the class's own ID as well as one further up the chain, and refuse an ID
// outside it.
TEST(GFontMetricsBase, StoresAVersionWordAfterTheRoot) {
  NoMetrics metrics;
  metrics.SetId(41);
  EXPECT_TRUE(metrics.IsKindOf(866));
  EXPECT_TRUE(metrics.IsKindOf(751));
  EXPECT_FALSE(metrics.IsKindOf(753));
  std::vector<uint8_t> bytes(metrics.binaryStoreSize());
  {
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
    metrics.saveGuts(*writer.GetStream());
    // 12 bytes of the root level plus 4 for the version make 16.
    ASSERT_EQ(writer.GetPosition(), 16u) << "root 12 bytes and the version word";
  }
  // Offset 12 is the first byte behind the root level, where the version starts.
  EXPECT_EQ(bytes[12], 1);
  // A fresh object that does not have the ID 41 yet, so it has to come from the stream.
  NoMetrics restored;
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  restored.restoreGuts(*reader.GetStream());
  EXPECT_TRUE(reader.GetStream()->good());
  EXPECT_TRUE(restored.IsSame(metrics));
}

// The second comparison uses a separate key object with the same number, so equality goes by the
// ID and not by the address.
TEST(GFontFileKey, EqualByFontId) {
  const GFontFileKey key(7);
  EXPECT_EQ(key.GetId(), 7);
  EXPECT_TRUE(key.IsEqual(key));
  EXPECT_TRUE(key.IsEqual(GFontFileKey(7)));
  EXPECT_FALSE(key.IsEqual(GFontFileKey(8)));
}

}  // namespace
