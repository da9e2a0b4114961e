// The driver's font registry with its bookings, DrvDestroyFont, the glyph
// renderer over the engine's glyph bits, the metrics provider, and the
// TrueType reader reaching a font's file through its consumer record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ddi/DdiFont.h"
#include "ddi/DdiTrueType.h"
#include "fonts/GBitmapFont.h"
#include "foundation/GByteBuffer.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "winnt/DrvEntry.h"
#include "winnt/GBitmapFontManagerNT40.h"
#include "winnt/GFontMetricsNT40.h"
#include "winnt/GFontObjectRegistryNT.h"
#include "winnt/GNTFontRecords.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GTTFontFileNT.h"
#include "winnt/GTTFontPoolNT.h"

namespace {

// Gives the tests a device whose registry is seen as the NT class, so that the address-and-slot
// calls are reachable; GetFontObjectRegistry is cast down at run time.
class Device : public GNTPrinterDevice {
 public:
  Device() : GNTPrinterDevice(nullptr, u"Printer", u"Model", u"LPT1:") {}
  GFontObjectRegistryNT& Registry() {
    auto* registry = dynamic_cast<GFontObjectRegistryNT*>(GetFontObjectRegistry());
    EXPECT_NE(registry, nullptr);
    return *registry;
  }
};

using Key = GFontObjectRegistry::Key;

// The key is the FONTOBJ's address and nothing of its content, so a later font in the same storage
// gets the same key. That is why stale entries must go when a font is destroyed.
Key KeyOf(const FONTOBJ& font) { return reinterpret_cast<uintptr_t>(&font); }

class RegistryTest : public testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the services exist before both
  // devices and outlast them.
  kernelservices::ScopedKernelServices services_;
  Device a_, b_;
  FONTOBJ font_{};
};

TEST_F(RegistryTest, DestroyFontClearsEveryDeviceThatHoldsIt) {
  a_.Registry().AddFont(KeyOf(font_), new GBitmapFont, 2);
  b_.Registry().AddFont(KeyOf(font_), new GBitmapFont, 16);
  // The caller owns what QueryFont returns. This object stays alive until the test ends, past the
  // destruction of the font it was found under.
  std::unique_ptr<GFontBase> found(b_.Registry().QueryFont(KeyOf(font_), 16));
  EXPECT_NE(found, nullptr);
  EXPECT_EQ(a_.Registry().ContainsFont(KeyOf(font_), 2), 1);
  EXPECT_EQ(a_.Registry().ContainsFont(KeyOf(font_), 16), 0);  // not booked for that slot

  // The call names only the font, no device, yet it has to reach both registries, which hold it
  // under different slots (2 and 16).
  DrvDestroyFont(&font_);
  // The entries are gone from both tables, not only unbooked.
  EXPECT_EQ(a_.Registry().CountFonts(), 0u);
  EXPECT_EQ(b_.Registry().CountFonts(), 0u);
  // A new font at the same address finds nothing in either registry.
  FONTOBJ* reused = &font_;
  *reused = FONTOBJ{};
  EXPECT_EQ(a_.Registry().QueryFont(KeyOf(*reused), 2), nullptr);
  EXPECT_EQ(b_.Registry().QueryFont(KeyOf(*reused), 16), nullptr);
  EXPECT_EQ(a_.Registry().ContainsFont(KeyOf(*reused), 2), 0);
  // And what it adds is found again.
  a_.Registry().AddFont(KeyOf(*reused), new GBitmapFont, 2);
  EXPECT_EQ(a_.Registry().ContainsFont(KeyOf(*reused), 2), 1);
}

TEST_F(RegistryTest, AnEntryWhoseBookingIsGoneIsNotFound) {
  a_.Registry().AddFont(KeyOf(font_), new GBitmapFont, 3);
  ASSERT_NE(GFontMetricsManagerNT::Existing(), nullptr);
  // Unbook answers 1 when it takes a record away. It removes only the booking and leaves the
  // registry's entry in place, which sets up the mismatch checked next.
  EXPECT_EQ(GFontMetricsManagerNT::Existing()->Unbook(KeyOf(font_), 3, &a_), 1);
  // The base table still holds it under address + slot.
  EXPECT_EQ(a_.Registry().GFontObjectRegistry::ContainsFont(KeyOf(font_) + 3), 1);
  // The NT lookup needs the booking as well as the entry, so an orphaned entry counts as absent.
  EXPECT_EQ(a_.Registry().ContainsFont(KeyOf(font_), 3), 0);
  EXPECT_EQ(a_.Registry().QueryFont(KeyOf(font_), 3), nullptr);
  EXPECT_EQ(GFontMetricsManagerNT::Existing()->Unbook(KeyOf(font_), 3, &b_), 0);  // no record
}

// The first device holds slots 2 and 16, the second only slot 2. Afterwards the second has two
// entries, its own 2 and the moved 16, and the first has none: its duplicate of slot 2 is dropped,
// not left behind.
TEST_F(RegistryTest, MoveFontsToMovesOnlyWhatTheOtherLacks) {
  a_.Registry().AddFont(KeyOf(font_), new GBitmapFont, 2);
  a_.Registry().AddFont(KeyOf(font_), new GBitmapFont, 16);
  b_.Registry().AddFont(KeyOf(font_), new GBitmapFont, 2);
  a_.Registry().MoveFontsTo(b_.Registry());
  EXPECT_EQ(a_.Registry().CountFonts(), 0u);
  EXPECT_EQ(a_.Registry().ContainsFont(KeyOf(font_), 2), 0);
  EXPECT_EQ(b_.Registry().CountFonts(), 2u);
  EXPECT_EQ(b_.Registry().ContainsFont(KeyOf(font_), 2), 1);
  EXPECT_EQ(b_.Registry().ContainsFont(KeyOf(font_), 16), 1);
  GFontMetricsManagerNT* manager = GFontMetricsManagerNT::Existing();
  EXPECT_EQ(manager->IsBooked(KeyOf(font_), 2, &a_), 0);
  EXPECT_EQ(manager->IsBooked(KeyOf(font_), 16, &a_), 0);
  // The booking has to change owner along with the entry, or the new holder would not find the
  // font and destroying it would miss this registry.
  EXPECT_EQ(manager->IsBooked(KeyOf(font_), 16, &b_), 1);
  // Destroying the font now clears the other device's moved entry too.
  DrvDestroyFont(&font_);
  EXPECT_EQ(b_.Registry().CountFonts(), 0u);
}

TEST_F(RegistryTest, ClearAndDestructionForgetTheOwnersBookings) {
  a_.Registry().AddFont(KeyOf(font_), new GBitmapFont, 5);
  a_.Registry().Clear();
  EXPECT_EQ(GFontMetricsManagerNT::Existing()->IsBooked(KeyOf(font_), 5, &a_), 0);
  {
    // The device dies at the end of this scope while the font lives on. A booking left behind
    // would make the release below go through a dangling device pointer.
    Device c;
    c.Registry().AddFont(KeyOf(font_), new GBitmapFont, 5);
  }
  // The destroyed device is never called back.
  EXPECT_EQ(GFontMetricsManagerNT::Existing()->ReleaseFont(KeyOf(font_)), 1);
}

TEST_F(RegistryTest, DestroyFontFreesTheConsumerRecordAndTheFontId) {
  NTFontConsumerRecord* record = EnsureConsumerRecord(&font_);
  ASSERT_NE(record, nullptr);
  // The array is handed to the record; the test does not delete it itself.
  record->coverage = new uint16_t[3]{3, 0, 0};
  EXPECT_EQ(font_.pvConsumer, record);
  const uint32_t id = FontIdOfNT(&font_);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(FontIdOfNT(&font_), id);
  EXPECT_EQ(FontOfIdNT(id), &font_);
  // A source may be either a font ID carried in a pointer or the FONTOBJ's own address; both
  // resolve to the same font.
  EXPECT_EQ(FontOfSourceNT(reinterpret_cast<void*>(uintptr_t{id})), &font_);
  EXPECT_EQ(FontOfSourceNT(&font_), &font_);
  DrvDestroyFont(&font_);
  EXPECT_EQ(font_.pvConsumer, nullptr);
  EXPECT_EQ(FontOfIdNT(id), nullptr);
  EXPECT_EQ(FontOfSourceNT(reinterpret_cast<void*>(uintptr_t{id})), nullptr);
  DrvDestroyFont(nullptr);
}

// --- The glyph renderer and the metrics provider ---------------------------------

TEST(GBitmapFontManagerNT40Test, ServicesMakeTheKernelRendererAndMetrics) {
  const kernelservices::ScopedKernelServices services;
  std::unique_ptr<GBitmapGlyphCache> renderer(services->CreateBitmapFontManager());
  ASSERT_NE(dynamic_cast<GBitmapFontManagerNT40*>(renderer.get()), nullptr);
  EXPECT_TRUE(renderer->IsKindOf(865) && renderer->IsKindOf(863) && renderer->IsKindOf(751));
  std::unique_ptr<GFontMetricsBase> metrics(services->CreateFontMetrics());
  ASSERT_NE(dynamic_cast<GFontMetricsNT40*>(metrics.get()), nullptr);
  EXPECT_TRUE(metrics->IsKindOf(868) && metrics->IsKindOf(866) && metrics->IsKindOf(751));
  // The sevens are a marker: the width calls return 0 and must leave the first element as it was.
  int16_t widths[4] = {7, 7, 7, 7};
  EXPECT_EQ(metrics->GetWidths(1, 32, 35, widths), 0);
  EXPECT_EQ(metrics->GetWidth(1, 32, widths), 0);
  EXPECT_EQ(metrics->GetMetricsValue(1, 32, 0, 0), 0);
  EXPECT_EQ(metrics->GetMetricsValueEx(1, 32, 0, 0), 0);
  EXPECT_EQ(widths[0], 7);
}

TEST(GBitmapFontManagerNT40Test, GlyphRowsArePaddedTo32Bits) {
  struct Case {
    LONG width;
    uint32_t strideBytes;
  };
  // Strides round the width up to whole 32-bit words: 9 pixels take 4 bytes a row and 33 take 8,
  // while the engine's byte-packed rows take 2 and 5.
  for (const Case& c : {Case{9, 4}, Case{33, 8}, Case{32, 4}, Case{1, 4}}) {
    SCOPED_TRACE(c.width);
    DdiFontParams params;
    FONTOBJ* font = DdiCreateFont(params);
    const LONG height = 3;
    const size_t rowBytes = (size_t(c.width) + 7) / 8;
    // Every byte all ones, padding bits of the last byte included: the
    // renderer must clear what lies past the width.
    std::vector<uint8_t> rows(rowBytes * height, 0xFF);
    ASSERT_TRUE(DdiAddGlyphBits(font, 40, POINTL{1, -7}, SIZEL{c.width, height}, rows.data()));
    const int32_t id = static_cast<int32_t>(FontIdOfNT(font));

    GBitmapFontManagerNT40 renderer;
    GGlyphMetrics metrics;
    GByteBuffer* bits = nullptr;
    const int32_t size = renderer.RenderGlyph(id, 40, 1, 0, 20, 1, 1, &metrics, &bits, 0);
    ASSERT_EQ(size, int32_t(c.strideBytes * height));
    // The reported width is the padded one, 32 for a 9-pixel glyph, and the engine's top of -7
    // comes back as 7.
    EXPECT_EQ(metrics, (GGlyphMetrics{1, 7, int16_t(c.strideBytes * 8), int16_t(height)}));
    ASSERT_NE(bits, nullptr);
    for (LONG y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < c.strideBytes * 8; ++x) {
        // The leftmost pixel is the highest bit of its byte: x = 9 is read from byte 1, shifted
        // right by 6.
        const int bit = bits->GetData()[y * c.strideBytes + x / 8] >> (7 - x % 8) & 1;
        EXPECT_EQ(bit, x < uint32_t(c.width) ? 1 : 0) << y << "," << x;
      }
    }
    delete bits;

    // Cached: the glyph comes back after the engine font is gone.
    ReleaseConsumerRecord(font);
    DdiDeleteFont(font);
    GGlyphMetrics again;
    EXPECT_EQ(renderer.GetGlyphMetricsFor(id, 40, 0, &again), 1);
    EXPECT_EQ(again, metrics);
    // With no buffer pointer passed, the call still returns the size.
    EXPECT_EQ(renderer.RenderGlyph(id, 40, 0, 0, 20, 1, 1, &again, nullptr, 0), size);
  }
}

TEST(GBitmapFontManagerNT40Test, NoFontOrNoGlyphGivesNothing) {
  DdiFontParams params;
  FONTOBJ* font = DdiCreateFont(params);
  const int32_t id = static_cast<int32_t>(FontIdOfNT(font));
  GBitmapFontManagerNT40 renderer;
  // Three ways to fail: a live font that was given no glyph 41, ID 0, and an ID the test never
  // obtained.
  for (const int32_t fontId : {id, int32_t{0}, int32_t{0x7FFFFFF0}}) {
    GGlyphMetrics metrics{5, 5, 5, 5};
    GByteBuffer* bits = nullptr;
    EXPECT_EQ(renderer.RenderGlyph(fontId, 41, 1, 0, 20, 1, 1, &metrics, &bits, 0), 0);
    EXPECT_EQ(metrics, GGlyphMetrics{});
    // Even a failed render hands over a buffer, an empty one, which the caller must delete.
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->GetLength(), 0u);
    delete bits;
    EXPECT_EQ(renderer.GetGlyphMetricsFor(fontId, 41, 0, &metrics), 0);
  }
  // Failures are not cached, so the count stays zero.
  EXPECT_EQ(renderer.GetGlyphCount(), 0u);
  ReleaseConsumerRecord(font);
  DdiDeleteFont(font);
}

// --- The reader through the consumer record ---------------------------------------

TEST(GTTFontFileNTRecordTest, TheReaderReachesTheFileThroughTheFontsRecord) {
  DdiTrueTypeFontParams params;
  params.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  params.emPixels = 50;
  FONTOBJ* font = DdiCreateTrueTypeFont(params, nullptr);
  ASSERT_NE(font, nullptr);
  // The reader is given the font's ID in pointer form, not its address.
  void* source = reinterpret_cast<void*>(uintptr_t{FontIdOfNT(font)});
  GTTFontFileNT reader(1);
  // Without a record the engine's view is read.
  EXPECT_EQ(reader.GetRawTableLength(source, SfntTag("head")), 54u);
  // With one, its view: here a copy whose 'head' length says 50.
  ULONG size = 0;
  const auto* view = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  std::vector<uint8_t> copy(view, view + size);
  const uint16_t tables = uint16_t(copy[4] << 8 | copy[5]);
  for (uint16_t i = 0; i < tables; ++i) {
    // Table records start at byte 12 and take 16 bytes each, with the big-endian length in the
    // last four. Byte 15 is its low byte, so writing 50 there turns 54 into 50.
    uint8_t* record = copy.data() + 12 + 16 * i;
    if (std::memcmp(record, "head", 4) == 0) record[15] = 50;
  }
  NTFontConsumerRecord* record = EnsureConsumerRecord(font);
  // The record only points into the vector, so the vector has to outlive its use; the record is
  // released before the vector goes out of scope.
  record->fileView = copy.data();
  record->fileSize = size;
  EXPECT_EQ(reader.GetRawTableLength(source, SfntTag("head")), 50u);
  ReleaseConsumerRecord(font);
  EXPECT_EQ(reader.GetRawTableLength(source, SfntTag("head")), 0u);  // the ID is gone
  DdiDeleteFont(font);
}

}  // namespace
