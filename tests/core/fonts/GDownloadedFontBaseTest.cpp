// Downloaded-font records, references and caches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/GDownloadedFontBase.h"
#include "tests/core/device/RecordingBackEnd.h"

namespace {

// A back end that logs what the records ask of it.
class MemoryBackEnd : public RecordingBackEnd {
 public:
  // Only logged, not passed on to the base class, so the log entry is the sole trace of a removal.
  void RemoveDownloadedFont(const RWCString& fontName) override {
    calls.push_back("remove " + std::string(fontName.data()));
  }
  // Logged first, then answered by the base class, so recording a request does not change its
  // outcome.
  int32_t ReservePrinterMemory(int32_t bytes) override {
    calls.push_back("reserve " + std::to_string(bytes));
    return RecordingBackEnd::ReservePrinterMemory(bytes);
  }
  int32_t ReleasePrinterMemory(int32_t bytes) override {
    calls.push_back("release " + std::to_string(bytes));
    return RecordingBackEnd::ReleasePrinterMemory(bytes);
  }

  // One text per call with its argument, in call order. Tests clear it to look at a single phase.
  std::vector<std::string> calls;
};

class TestReference : public GDownloadedFontBase {
 public:
  using GDownloadedFontBase::GDownloadedFontBase;
  // The clone is a second reference on the same record, not a copy of it. A release made through a
  // cache's clone therefore shows through the font the test kept.
  GDownloadedFontBase* Clone() const override { return new TestReference(GetRecord()); }
};

// Finds nothing: lookups belong to the back ends.
class TestCache : public GDownloadedFontCacheBase {
 public:
  GDownloadedFontBase* Lookup(const GFontBase&) override { return nullptr; }
};

struct Download {
  // The tests below use 1 for a device font, 2 and 3 for the kinds eviction may take, and 4 for a
  // kind it skips.
  int32_t kind;
  int32_t sequence;
  uint32_t bytes;
};

class GDownloadedFontBaseTest : public ::testing::Test {
 protected:
  // A reference on a new record of `owner_`, named "F<sequence>".
  std::unique_ptr<TestReference> NewFont(const Download& download) {
    // The reference takes the new record's first use, so a font that no cache has cloned reports a
    // use count of 1.
    auto font = std::make_unique<TestReference>(new GDownloadedFontImpBase(&owner_));
    font->SetName(RWCString(("F" + std::to_string(download.sequence)).c_str()));
    font->SetKind(download.kind);
    font->SetSequence(download.sequence);
    // Skipped for zero, so such a record never asks the back end for memory and leaves no
    // "reserve" entry in the log.
    if (download.bytes != 0) font->AddReservedBytes(download.bytes);
    return font;
  }
  // Adds clones of the fonts to the cache, in order.
  void Fill(TestCache& cache, const std::vector<std::unique_ptr<TestReference>>& fonts) {
    // The cache owns the clones and deletes them when it goes; the caller keeps the originals to
    // inspect the shared records afterwards.
    for (const auto& font : fonts) cache.Add(FontDescription{}, FontRequest{}, font->Clone());
  }

  // Records keep this object's address. As a fixture member it outlives the fonts and caches,
  // which the tests hold as locals.
  MemoryBackEnd owner_;
};

TEST_F(GDownloadedFontBaseTest, FreshRecord) {
  // A record may have no back end at all.
  GDownloadedFontImpBase record(nullptr);
  EXPECT_EQ(record.GetState(), 1);
  EXPECT_EQ(record.GetFontNumber(), -1);
  EXPECT_EQ(static_cast<uint16_t>(record.GetFontNumber()), 0xFFFF);
  EXPECT_EQ(record.GetKind(), 0);
  EXPECT_EQ(record.GetReservedBytes(), 0u);
  EXPECT_EQ(record.GetGlyphCount(), 0);
  EXPECT_EQ(record.GetDeviceFont(), nullptr);
  EXPECT_TRUE(record.GetName().isNull());
  EXPECT_EQ(record.SetSequence(7), 7) << "setters answer their argument";
  EXPECT_EQ(record.AddGlyphCount(3), 3);
  // The answer is the amount added, not the running total: 3 and then 2 come back, while the count
  // reaches 5.
  EXPECT_EQ(record.AddGlyphCount(2), 2);
  EXPECT_EQ(record.GetGlyphCount(), 5);
}

TEST_F(GDownloadedFontBaseTest, DownloadedCharactersInAscendingOrder) {
  auto font = NewFont({3, 1, 100});
  // Given out of order and with 0x41 twice; the walk must still report each code once and in
  // ascending order.
  for (const uint32_t code : {0x3042u, 0x41u, 0x20u, 0x41u}) font->MarkCharDownloaded(code);
  font->UnmarkChar(0x20);
  std::vector<uint32_t> seen;
  const int32_t last = font->ForEachDownloadedChar(
      [](uint32_t code, void* user) {
        static_cast<std::vector<uint32_t>*>(user)->push_back(code);
        // The low byte differs between the two codes, 0x41 and 0x42, so the walk's result shows
        // which callback it came from. A nonzero answer does not stop the walk: 0x3042 is visited
        // after 0x41 answered 0x41.
        return static_cast<int>(code & 0xFF);
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x41, 0x3042}));
  EXPECT_EQ(last, 0x42) << "the last callback's result";
  EXPECT_TRUE(font->IsCharDownloaded(0x3042));
  EXPECT_FALSE(font->IsCharDownloaded(0x20));
}

TEST_F(GDownloadedFontBaseTest, ReleaseFreesMemoryOnceAndKeepsTheIdentity) {
  auto font = NewFont({2, 4, 300});
  font->SetFontNumber(12);
  font->AddGlyphCount(5);
  font->MarkCharDownloaded(0x41);
  font->Release();
  font->Release();
  // The font is removed before its memory is given back. The "reserve 300" entry comes from
  // NewFont.
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"reserve 300", "remove F4", "release 300"}))
      << "a second release asks the back end nothing";
  // Release clears what describes the download, namely bytes, glyph count and marked characters.
  // Number, kind, sequence and name stay.
  EXPECT_EQ(font->GetReservedBytes(), 0u);
  EXPECT_EQ(font->GetGlyphCount(), 0);
  EXPECT_FALSE(font->IsCharDownloaded(0x41));
  EXPECT_EQ(font->GetFontNumber(), 12);
  EXPECT_EQ(font->GetKind(), 2);
  EXPECT_EQ(font->GetSequence(), 4);
  EXPECT_EQ(std::string(font->GetName().data()), "F4");

  owner_.calls.clear();
  // Kind 1 gives its memory back like the others, but without a "remove" entry.
  auto device = NewFont({1, 5, 50});
  device->Release();
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"reserve 50", "release 50"}))
      << "a printer-resident font is never removed";
}

TEST_F(GDownloadedFontBaseTest, EvictionTakesTheOldestBitmapOrTrueTypeDownload) {
  std::vector<std::unique_ptr<TestReference>> fonts;
  for (const Download& d : {Download{1, 1, 100},    // device font: skipped
                            Download{4, 2, 100},    // PostScript's second form: skipped
                            Download{3, 3, 0},      // nothing reserved: skipped
                            Download{3, 9, 700},    //
                            Download{2, 6, 200},    // oldest qualifying
                            Download{3, 6, 400},    // tie: the earlier node wins
                            Download{2, -1, 900}})  // 0xFFFFFFFF unsigned: newest
    fonts.push_back(NewFont(d));
  TestCache cache;
  Fill(cache, fonts);
  // All rows count here, including those that eviction will skip: 100 + 100 + 0 + 700 + 200 + 400
  // + 900.
  EXPECT_EQ(cache.GetTotalReservedBytes(), 2400u);
  // Among the qualifying rows the order is sequence 6 (200 bytes), 6 (400), 9 (700) and last -1
  // (900), which a signed comparison would have taken first.
  EXPECT_EQ(cache.EvictOldest(), 200u);
  // The cache evicted its clone, and the original at index 4 sees it because both share the
  // record.
  EXPECT_EQ(fonts[4]->GetReservedBytes(), 0u);
  EXPECT_EQ(cache.EvictOldest(), 400u);
  EXPECT_EQ(cache.EvictOldest(), 700u);
  EXPECT_EQ(cache.EvictOldest(), 900u);
  EXPECT_EQ(cache.EvictOldest(), 0u) << "nothing left to evict";
  // The 100 bytes each of the device font and the kind 4 font remain, since eviction never takes
  // them.
  EXPECT_EQ(cache.GetTotalReservedBytes(), 200u);
  int nodes = 0;
  for (auto* node = cache.GetHead(); node != nullptr; node = node->next) ++nodes;
  EXPECT_EQ(nodes, 7) << "evicted nodes stay";
}

TEST_F(GDownloadedFontBaseTest, EmptyCache) {
  TestCache cache;
  EXPECT_EQ(cache.GetTotalReservedBytes(), 0u);
  EXPECT_EQ(cache.EvictOldest(), 0u);
  cache.ReleaseAll();
  // A null font adds no node, so the head stays null.
  cache.Add(FontDescription{}, FontRequest{}, nullptr);
  EXPECT_EQ(cache.GetHead(), nullptr);
}

TEST_F(GDownloadedFontBaseTest, ReleaseAllThenDeletingTheCacheDetachesSurvivors) {
  std::vector<std::unique_ptr<TestReference>> fonts;
  fonts.push_back(NewFont({2, 1, 10}));
  fonts.push_back(NewFont({3, 2, 20}));
  auto cache = std::make_unique<TestCache>();
  Fill(*cache, fonts);
  FontDescription description;
  description.height = 42;
  // A second clone of the first font, added as the third node with a description of its own.
  cache->Add(description, FontRequest{}, fonts[0]->Clone());
  EXPECT_EQ(cache->GetHead()->next->next->description.height, 42) << "a copy of the record";
  // The test's own reference and the two clones in the cache.
  EXPECT_EQ(fonts[0]->GetUseCount(), 3);

  cache->ReleaseAll();
  EXPECT_EQ(cache->GetTotalReservedBytes(), 0u);
  // Cleared after ReleaseAll, so the last check covers only what happens once the cache is gone.
  owner_.calls.clear();
  // Deleting the cache deletes its clones, which takes the first record from three uses back to
  // one.
  cache.reset();
  EXPECT_EQ(fonts[0]->GetUseCount(), 1) << "the font's reference keeps the record";
  EXPECT_EQ(fonts[0]->GetState(), 0);
  EXPECT_EQ(fonts[0]->GetRecord()->GetOwner(), nullptr) << "the back end is forgotten";
  // With its owner forgotten, the record still keeps its own books, but the "reserve 5" that
  // NewFont's records would log does not appear.
  fonts[1]->AddReservedBytes(5);
  fonts[1]->Release();
  EXPECT_TRUE(owner_.calls.empty()) << "a detached record no longer calls its back end";
}

}  // namespace
