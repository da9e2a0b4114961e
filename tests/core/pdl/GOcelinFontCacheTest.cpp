// The PCL XL code allocator's sequence and the records of the PCL XL
// downloaded-font cache.
#include <gtest/gtest.h>

#include <memory>

#include "pdl/pclxl/GOcelinFontCache.h"

namespace {

// Codes in the reserved ranges come back unchanged, while other codes receive consecutive codes
// from 0x100. A repeated code keeps its first answer.
TEST(GOcelinCodeAllocator, PassesTheReservedRangesAndSkipsThem) {
  GOcelinCodeAllocator allocator;
  for (uint16_t code : {0x0041, 0x2010, 0xFF20}) EXPECT_EQ(allocator.MapCode(code), code);
  EXPECT_EQ(allocator.MapCode(0x4E00), 0x100);
  EXPECT_EQ(allocator.MapCode(0x4E01), 0x101);
  EXPECT_EQ(allocator.MapCode(0x4E00), 0x100);
  // Handing out codes never enters 0x2000-0x20FF.
  uint16_t last = 0;
  // The loop covers 0x3000 to 0x4EFF, 0x1F00 codes, two of which are mapped already. So 0x1EFE new
  // codes run from 0x102 to 0x1FFF, and the next one must jump to 0x2100.
  for (uint32_t code = 0x3000; code < 0x3000 + 0x1F00; ++code) {
    last = allocator.MapCode(static_cast<uint16_t>(code));
    EXPECT_FALSE(last >= 0x2000 && last <= 0x20FF) << std::hex << last;
  }
  EXPECT_EQ(last, 0x1FFF);
  EXPECT_EQ(allocator.MapCode(0x5000), 0x2100);
  allocator.Reset();
  EXPECT_EQ(allocator.MapCode(0x4E05), 0x100);
}

// The clone reads 42 from the shared record.
TEST(GOcelinDownloadedFont, ClonesShareTheRecordAndItsWord) {
  GOcelinDownloadedFont font(static_cast<GPdlDevice*>(nullptr));
  font.SetUserWord(42);
  std::unique_ptr<GDownloadedFontBase> clone(font.Clone());
  EXPECT_EQ(static_cast<GOcelinDownloadedFont*>(clone.get())->GetUserWord(), 42);
  EXPECT_EQ(font.GetUseCount(), 2);
}

}  // namespace
