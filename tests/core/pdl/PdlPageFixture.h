// What the back-end tests of every language share: a job channel that keeps
// the bytes, a fixture that plays a document and its pages on one back end
// (job and page settings, the start and end commands, a raster drawn from a
// bitmap), and the bitmaps and palettes raster tests draw. The language
// fixtures (OcelinPageFixture.h, Pcl5ePageFixture.h, PostScriptPageFixture.h)
// add only how their job is read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GColorBase.h"
#include "foundation/GJobChannel.h"
#include "foundation/GPaletteTable.h"
#include "foundation/GRect16.h"
#include "graphics/GBitmap.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GRasterGraphic.h"
#include "rw/RWWString.h"

// Keeps every byte written; from write number `failFrom` on (when nonzero)
// every write fails with status 12.
class CapturingChannel : public GJobChannel {
 public:
  CapturingChannel() : GJobChannel(RWWString(u"capture")) {}
  int16_t Write(const char* data, int32_t length, int32_t& written) override {
    ++writes;
    if (failFrom != 0 && writes >= failFrom) {
      written = 0;
      return 12;
    }
    bytes.append(data, static_cast<size_t>(length));
    written = length;
    return 0;
  }
  int32_t IsUsable() override { return 1; }

  std::string bytes;
  int writes = 0;
  int failFrom = 0;
};

using PdlBytes = std::vector<uint8_t>;

// A palette of `colors` (the table copies them).
inline GPaletteTable* PdlPalette(std::vector<GRGBColor> colors) {
  std::vector<GColorBase*> entries;
  for (GRGBColor& color : colors) entries.push_back(&color);
  return new GPaletteTable(entries);
}

// A `width` x `height` bitmap of `bits` per pixel holding a copy of `bytes`
// (rows as the bitmap lays them out); it takes `palette` over.
inline GBitmap PdlBitmap(uint8_t bits, int16_t width, int16_t height, const PdlBytes& bytes,
                         GPaletteTable* palette = nullptr) {
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = new uint8_t[bytes.size()];
  std::memcpy(description.data, bytes.data(), bytes.size());
  description.dataSize = static_cast<uint32_t>(bytes.size());
  description.bounds = GRect16(0, 0, width, height);
  description.bitsPerSample = bits;
  description.palette = palette;
  return GBitmap(description);
}

// Plays a job on a `BackEnd` into `channel_`. The Play... calls answer the
// back end's status; the language fixtures wrap them in their checks.
template <class BackEnd>
class PdlPageTest : public ::testing::Test {
 protected:
  GState* Job() { return backEnd_.GetStateFor(246); }
  GState* Page() { return backEnd_.GetStateFor(256); }
  void SetJob(int32_t id, int32_t value) {
    Job()->SetAttribute(new GValueAttribute(static_cast<int16_t>(value), id));
  }
  void SetPage(int32_t id, int32_t value) {
    Page()->SetAttribute(new GValueAttribute(static_cast<int16_t>(value), id));
  }
  // Settings as (attribute ID, value) pairs.
  void SetJob(const std::vector<std::pair<int32_t, int32_t>>& settings) {
    for (const auto& [id, value] : settings) SetJob(id, value);
  }
  void SetPage(const std::vector<std::pair<int32_t, int32_t>>& settings) {
    for (const auto& [id, value] : settings) SetPage(id, value);
  }

  // The document writes into `channel_`, which the fixture keeps owning.
  int16_t PlayDocumentStart(const std::u16string& title = u"doc") {
    GDocumentStart start(RWWString(title), RWWString(u"out"), nullptr, 1);
    start.SetOwnedObject(&channel_);
    const int16_t status = backEnd_.PlayDocumentStart(&start);
    start.TakeOwnedObject();
    return status;
  }
  int16_t PlayPageStart() {
    GPageStart start(2);
    return backEnd_.PlayPageStart(&start);
  }
  int16_t PlayPageEnd() {
    GPageEnd end(3);
    return backEnd_.PlayPageEnd(&end);
  }
  int16_t PlayDocumentEnd() {
    GDocumentEnd end(RWWString(u"doc"), RWWString(u"out"), 4);
    return backEnd_.PlayDocumentEnd(&end);
  }
  // The whole of `bitmap` drawn into `destination` (device dots), without a
  // mask or clip of its own.
  int16_t DrawRaster(const GBitmap& bitmap, const GRect16& destination) {
    GRect16 bounds;
    bitmap.GetBounds(bounds);
    GRasterGraphic raster(bitmap, bounds, destination, GBitmap(), nullptr);
    return backEnd_.PlayRaster(&raster);
  }

  BackEnd backEnd_;
  CapturingChannel channel_;
};
