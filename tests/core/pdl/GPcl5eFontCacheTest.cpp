// The PCL 5e download records (font IDs, block flags, release through the
// back end's font deletion), the glyph entries of its references, and the
// PCL 5e code allocator.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/GPcl5eFontCache.h"
#include "pdl/pcl5e/PclStream.h"

namespace {

// The font deletion command for PCL font ID `id`.
std::string DeleteFontCommand(int32_t id) { return "\x1b*c" + std::to_string(id) + "d2F"; }

// Gives the tests the record's fields as they are; GetPclFontId() would draw an ID where none has
// been assigned yet. The cast relies on the record being of the PCL 5e type.
GPcl5eDownloadedFontImp& RecordOf(const GPcl5eDownloadedFont& font) {
  return *static_cast<GPcl5eDownloadedFontImp*>(font.GetRecord());
}

// An ID is drawn on first request and then kept. A block is the high byte of a character code, so
// 0x0141 and 0x01FF share block 1 while 0x0041 is in block 0. A clone refers to the same record
// and so reports the same ID.
TEST(GPcl5eDownloadedFont, FontIdsComeFromOneCounterAndStayOnceAssigned) {
  GPcl5eDownloadedFont a(static_cast<GPcl5e*>(nullptr));
  GPcl5eDownloadedFont b(static_cast<GPcl5e*>(nullptr));
  EXPECT_EQ(RecordOf(a).pclFontId, 0) << "not drawn until asked for";
  // The counter is shared by all fonts in the process, so the first value depends on which tests
  // ran before; the later ones are checked relative to it.
  const int32_t first = a.GetPclFontId();
  EXPECT_EQ(a.GetPclFontId(), first);
  EXPECT_EQ(b.GetBlockFontId(0x0141), first + 1) << "blocks draw from the same counter";
  EXPECT_EQ(b.GetBlockFontId(0x01FF), first + 1) << "same block";
  EXPECT_EQ(b.GetBlockFontId(0x0041), first + 2) << "block 0";
  EXPECT_EQ(b.GetPclFontId(), first + 3);
  std::unique_ptr<GDownloadedFontBase> clone(a.Clone());
  EXPECT_EQ(static_cast<GPcl5eDownloadedFont*>(clone.get())->GetPclFontId(), first)
      << "the ID belongs to the record";
  EXPECT_GE(first, 1001);
  EXPECT_LE(first + 3, 32767);
}

// IDs run from 1001 to 32767. At the limit, or from a value outside the range, the next one is
// 1001 again.
TEST(GPcl5eDownloadedFont, FontIdCounterStaysWithinThePclRange) {
  struct Case {
    const char* edge;
    int32_t id;
    int32_t next;
  };
  const Case cases[] = {
      {"the counter's start gives the first ID", 1000, 1001},
      {"second ID", 1001, 1002},
      {"last ID below the limit", 32766, 32767},
      {"the limit starts over", 32767, 1001},
      {"a counter out of range starts over", -5, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(GPcl5eDownloadedFont::FontIdAfter(c.id), c.next);
  }
}

TEST(GPcl5eDownloadedFont, ThreadsDrawingFontIdsNeverShareOne) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  // One list per thread, created before the threads start. Each thread appends only to its own
  // list, so the lists need no lock and the ID counter is the only thing contended for.
  std::vector<std::vector<int32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing t while the threads run.
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kPerThread; ++i) {
        GPcl5eDownloadedFont font(static_cast<GPcl5e*>(nullptr));
        drawn[t].push_back(font.GetPclFontId());
      }
    });
  }
  // The lists may be read only after all threads have finished.
  for (std::thread& thread : threads) thread.join();
  std::set<int32_t> ids;
  for (const auto& list : drawn) {
    for (int32_t id : list) {
      EXPECT_GE(id, 1001);
      EXPECT_LE(id, 32767);
      ids.insert(id);
    }
  }
  // The 800 draws are far fewer than the 31767 IDs in the range, so even a counter that starts
  // over on the way cannot repeat one; a smaller set means two threads got the same ID.
  EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread));
}

// Flags are kept per block in the record, so what is marked through one reference shows through
// its clone: 0x0341 marks block 3, which also covers 0x03FF but not 0x0441 in block 4. 0xFFFF
// reaches the highest block, 255.
TEST(GPcl5eDownloadedFont, BlockFlagsAndWordsAreTheRecords) {
  GPcl5eDownloadedFont font(static_cast<GPcl5e*>(nullptr));
  std::unique_ptr<GDownloadedFontBase> clone(font.Clone());
  auto* same = static_cast<GPcl5eDownloadedFont*>(clone.get());
  EXPECT_EQ(font.IsBlockHeaderSent(0x0341), 0);
  font.MarkBlockHeaderSent(0x0341);
  EXPECT_EQ(same->IsBlockHeaderSent(0x03FF), 1) << "block 3 on the shared record";
  EXPECT_EQ(same->IsBlockHeaderSent(0x0441), 0);
  font.MarkBlockHeaderSent(0xFFFF);
  EXPECT_EQ(same->IsBlockHeaderSent(0xFF00), 1) << "the last block";
  font.SetUserWord(9);
  EXPECT_EQ(same->GetUserWord(), 9);
  EXPECT_EQ(RecordOf(font).flagWord, 0);
  same->SetFlagWord();
  EXPECT_EQ(RecordOf(font).flagWord, 1);
}

// Glyph entries belong to the reference and not to the shared record, so a clone starts with none.
TEST(GPcl5eDownloadedFont, GlyphEntriesGrowBy256AndAreNotShared) {
  GPcl5eDownloadedFont font(static_cast<GPcl5e*>(nullptr));
  EXPECT_EQ(font.FindGlyphEntry(0), nullptr);
  for (uint32_t i = 0; i < 600; ++i) {
    // The keys wrap at 16 bits: i = 255 gives 0xFFFF, i = 256 gives 0x0000 and i = 599 gives
    // 0x0157. All 600 remain distinct.
    ASSERT_EQ(font.AddGlyphEntry(static_cast<uint16_t>(0xFF00 + i), static_cast<uint16_t>(i),
                                 static_cast<uint16_t>(2 * i)),
              1);
  }
  EXPECT_EQ(font.GetGlyphEntryCount(), 600);
  // Entries on both sides of the growth at 256 and 512 survive it.
  for (uint32_t i : {0u, 255u, 256u, 511u, 512u, 599u}) {
    SCOPED_TRACE(i);
    const auto* entry = font.FindGlyphEntry(static_cast<uint16_t>(0xFF00 + i));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->first, i);
    EXPECT_EQ(entry->second, 2 * i);
  }
  ASSERT_NE(font.FindGlyphEntry(0x0000), nullptr);
  EXPECT_EQ(font.FindGlyphEntry(0x0000)->first, 256u) << "key 0xFF00 + 256, kept in 16 bits";
  // A duplicate key is accepted and stored, but a lookup still returns the older entry, whose
  // first value is 0 and not 7.
  ASSERT_EQ(font.AddGlyphEntry(0xFF00, 7, 7), 1);
  EXPECT_EQ(font.FindGlyphEntry(0xFF00)->first, 0) << "the first entry with the key";
  std::unique_ptr<GDownloadedFontBase> clone(font.Clone());
  auto* other = static_cast<GPcl5eDownloadedFont*>(clone.get());
  EXPECT_EQ(other->GetGlyphEntryCount(), 0);
  EXPECT_EQ(other->FindGlyphEntry(0xFF00), nullptr);
}

// A record's release as the printer sees it: the font deletions the back
// end writes (its stream keeps them: no document, so no channel) and the
// printer memory given back to its budget.
class GPcl5eReleaseTest : public ::testing::Test {
 protected:
  // The font refers to backEnd_. Tests hold it in a local variable, so it is destroyed before the
  // fixture and its back end.
  std::unique_ptr<GPcl5eDownloadedFont> NewFont() {
    auto font = std::make_unique<GPcl5eDownloadedFont>(&backEnd_);
    font->SetName(RWCString("1TTSerif"));
    font->SetKind(GDownloadedFontImpBase::kKindTrueType);
    return font;
  }
  // What the back end wrote since the last call.
  std::string Written() {
    PclStream* stream = backEnd_.GetStream();
    std::string bytes(reinterpret_cast<const char*>(stream->buffer),
                      static_cast<size_t>(stream->Used()));
    // Emptying the buffer makes each call return only the bytes written since the previous one.
    stream->Empty();
    return bytes;
  }
  uint32_t MemoryUsed() const { return backEnd_.GetPrinterMemory().GetUsed(); }
  GPcl5e backEnd_;
};

// Release deletes the font by its own ID, returns its bytes to the budget and clears the byte
// count, glyph count and character marks. The kind and the assigned IDs remain, so the font can be
// downloaded again under the same numbers. The block flag also stays set, because the block font
// was not deleted.
TEST_F(GPcl5eReleaseTest, TheWholeFontIdIsDeletedAndTheIdsStay) {
  auto font = NewFont();
  // This also charges the back end's budget, as the 300 bytes asserted below show.
  font->AddReservedBytes(300);
  font->AddGlyphCount(2);
  font->MarkCharDownloaded(65);
  const int32_t id = font->GetPclFontId();
  const int32_t block = font->GetBlockFontId(0x0141);
  font->MarkBlockHeaderSent(0x0141);
  ASSERT_EQ(MemoryUsed(), 300u);
  font->Release();
  EXPECT_EQ(Written(), DeleteFontCommand(id))
      << "block fonts are not deleted when the font has its own ID";
  EXPECT_EQ(MemoryUsed(), 0u);
  EXPECT_EQ(font->IsBlockHeaderSent(0x0141), 1);
  EXPECT_EQ(font->GetReservedBytes(), 0u);
  EXPECT_EQ(font->GetGlyphCount(), 0);
  EXPECT_EQ(font->IsCharDownloaded(65), 0);
  EXPECT_EQ(font->GetKind(), GDownloadedFontImpBase::kKindTrueType);
  EXPECT_EQ(font->GetPclFontId(), id);
  EXPECT_EQ(font->GetBlockFontId(0x0141), block);

  // Bytes that do not belong to the font. A second release must leave them alone, since the font's
  // own reservation is already zero.
  backEnd_.ReservePrinterMemory(50);
  font->Release();
  EXPECT_EQ(Written(), "") << "nothing reserved, nothing to delete";
  EXPECT_EQ(MemoryUsed(), 50u);
}

// The font's own ID is never requested here, so the release works through its block fonts, and
// their header flags are cleared along with them.
TEST_F(GPcl5eReleaseTest, WithoutAWholeFontIdEveryBlockFontIsDeleted) {
  auto font = NewFont();
  font->AddReservedBytes(100);
  // Block 5 asks first and so gets the smaller ID. The deletions must still come in block order,
  // block 1 before block 5, which tells that order apart from ID order.
  const int32_t high = font->GetBlockFontId(0x0541);
  const int32_t low = font->GetBlockFontId(0x0141);
  font->MarkBlockHeaderSent(0x0141);
  font->MarkBlockHeaderSent(0x0541);
  font->Release();
  EXPECT_EQ(Written(), DeleteFontCommand(low) + DeleteFontCommand(high)) << "in block order";
  EXPECT_EQ(MemoryUsed(), 0u);
  EXPECT_EQ(font->IsBlockHeaderSent(0x0141), 0);
  EXPECT_EQ(font->IsBlockHeaderSent(0x0541), 0);
}

// Detaching cuts the record off from the back end: a release then writes no command and leaves the
// 100 bytes charged, but still clears the record's own state.
TEST_F(GPcl5eReleaseTest, ADetachedRecordStillForgetsItsHeaders) {
  auto font = NewFont();
  font->AddReservedBytes(100);
  font->GetBlockFontId(0x0141);
  font->MarkBlockHeaderSent(0x0141);
  font->Detach();
  font->Release();
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(MemoryUsed(), 100u) << "a detached record gives nothing back";
  EXPECT_EQ(font->IsBlockHeaderSent(0x0141), 0);
  EXPECT_EQ(font->GetReservedBytes(), 0u);
}

// Codes below 128 map to themselves; others get the next free number n, which starts at 260 in a
// new allocator. With the flag the result is 0x8000 + n - 256, so 260 gives 0x8004; without it the
// result is n - 128.
TEST(GPcl5eCodeAllocator, HandsOutHighCodesFrom0x8004AndLowOnesWithoutTheFlag) {
  GPcl5eCodeAllocator allocator;
  EXPECT_EQ(allocator.GetHighCodes(), 1);
  EXPECT_EQ(allocator.GetPageCount(), 256u);
  for (uint16_t code : {0x0000, 0x0041, 0x007F}) EXPECT_EQ(allocator.MapCode(code), code);
  EXPECT_EQ(allocator.MapCode(0x0080), 0x8004) << "the first code at or above 128";
  EXPECT_EQ(allocator.MapCode(0xFFFF), 0x8005) << "the last code lives in page 255";
  EXPECT_EQ(allocator.MapCode(0x00FF), 0x8006);
  EXPECT_EQ(allocator.MapCode(0x0080), 0x8004);
  allocator.SetHighCodes(0);
  // Three codes have been handed out, so 260 has become 263; asking for 0x0080 a second time used
  // up none.
  EXPECT_EQ(allocator.GetNextCode(), 263);
  EXPECT_EQ(allocator.MapCode(0x2013), 263 - 128);
  EXPECT_EQ(allocator.MapCode(0xFFFF), 0x8005) << "earlier mappings stay";

  allocator.Reset();
  // Reset starts at 256 and not at 260, and forgets the mappings: 0x2013 now gets 256 - 128 =
  // 0x80.
  EXPECT_EQ(allocator.GetNextCode(), 256);
  EXPECT_EQ(allocator.MapCode(0x2013), 0x80) << "without the flag";
  allocator.Reset();
  allocator.SetHighCodes(1);
  EXPECT_EQ(allocator.MapCode(0x2013), 0x8000);
  // 0x0080 was 0x8004 before the resets. It now takes the second number, 257, because numbers
  // follow the order of requests and not the code's value.
  EXPECT_EQ(allocator.MapCode(0x0080), 0x8001);
}

}  // namespace
