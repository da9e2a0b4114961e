// A raster source for stage tests: hands out given rows (8 bits a pixel unless
// told otherwise) with given repeat counts, and records which rows were
// fetched.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/GRasterStage.h"

struct TestRow {
  std::vector<uint8_t> bytes;
  uint8_t repeatCount = 1;
};

class TestRowSource : public GRasterStage {
 public:
  // `width` in pixels; the buffer size is the row size unless given.
  TestRowSource(std::vector<TestRow> rows, int16_t width, uint8_t depth = 8,
                uint32_t bufferSize = 0)
      : rows_(std::move(rows)), width_(width), depth_(depth) {
    bufferSize_ = bufferSize != 0 ? bufferSize : (static_cast<uint32_t>(depth) * width + 7) / 8;
  }

  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override {
    if (next_ >= rows_.size()) {
      length = 0;
      return 0;
    }
    const TestRow& row = rows_[next_];
    std::memcpy(buffer, row.bytes.data(), row.bytes.size());
    length = static_cast<uint32_t>(row.bytes.size());
    rowNumber = static_cast<int16_t>(next_);
    repeatCount = row.repeatCount;
    rowStep = 1;
    fetched.push_back(next_++);
    return 0;
  }
  void SkipRows(uint16_t count) override { next_ += count; }
  uint32_t GetBufferSize() const override { return bufferSize_; }
  GRect16& GetRect(GRect16& out) const override {
    out = GRect16(0, 0, width_, static_cast<int16_t>(rows_.size()));
    return out;
  }
  uint8_t GetDepth() const override { return depth_; }
  GPaletteTable* GetPalette() const override { return palette; }

  std::vector<size_t> fetched;
  GPaletteTable* palette = nullptr;

 private:
  std::vector<TestRow> rows_;
  int16_t width_;
  uint8_t depth_;
  size_t next_ = 0;
};

// Rows from plain byte vectors, each emitted once.
inline std::vector<TestRow> PlainRows(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<TestRow> result;
  for (const auto& bytes : rows) result.push_back({bytes, 1});
  return result;
}
