// Reading a raster pipeline's rows and gathering them into the blocks a page
// description language sends: what the back ends' image writers share.

#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "graphics/GBitmapRasterPipeline.h"

// One row the pipeline delivered: it stands for `step` image rows and comes
// `repeat` times in a row.
struct GPipelineRow {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t repeat = 1;
  uint32_t step = 1;
};

// Reads a pipeline's rows into a buffer of its own, grown when a stage asks
// for more room. The rows end at the pipeline's end, at an empty row or one
// longer than the buffer, and when a stage asks again without needing more
// (it would ask for ever) or needs more than `maxBuffer` bytes.
class GPipelineRows {
 public:
  GPipelineRows(GBitmapRasterPipeline& pipeline, uint32_t bufferSize,
                uint32_t maxBuffer = std::numeric_limits<uint32_t>::max())
      : pipeline_(pipeline), buffer_(std::max<uint32_t>(bufferSize, 1)), maxBuffer_(maxBuffer) {}

  bool Next(GPipelineRow* row) {
    for (;;) {
      int16_t rowNumber = 0;
      uint32_t length = 0;
      uint8_t repeat = 1;
      uint8_t step = 1;
      if (pipeline_.Fetch(buffer_.data(), rowNumber, length, repeat, step) == 1) {
        const uint32_t needed = pipeline_.GetBufferSize();
        if (needed <= buffer_.size() || needed > maxBuffer_) return false;
        buffer_.assign(needed, 0);
        continue;
      }
      if (length == 0 || length > buffer_.size()) return false;
      *row = GPipelineRow{buffer_.data(), length, std::max<uint32_t>(repeat, 1),
                          std::max<uint32_t>(step, 1)};
      return true;
    }
  }

 private:
  GBitmapRasterPipeline& pipeline_;
  std::vector<uint8_t> buffer_;
  uint32_t maxBuffer_;
};

// Gathers rows into blocks under `limit` bytes and hands each block to
// `write(data, length, rows)`; a row of `limit` bytes or more travels alone,
// straight from where it is.
template <typename Write>
class GRowBlocks {
 public:
  GRowBlocks(uint32_t limit, Write write) : limit_(limit), write_(std::move(write)) {
    block_.reserve(limit);
  }

  // Adds a row standing for `rows` image rows.
  void Add(const uint8_t* data, uint32_t length, uint32_t rows) {
    if (length >= limit_) {
      Flush();
      Send(data, length, rows);
      return;
    }
    if (block_.size() + length >= limit_) Flush();
    block_.insert(block_.end(), data, data + length);
    rows_ += rows;
  }

  void Flush() {
    Send(block_.data(), static_cast<uint32_t>(block_.size()), rows_);
    block_.clear();
    rows_ = 0;
  }

 private:
  void Send(const uint8_t* data, uint32_t length, uint32_t rows) {
    if (rows != 0) write_(data, length, rows);
  }

  uint32_t limit_;
  Write write_;
  std::vector<uint8_t> block_;
  uint32_t rows_ = 0;
};

// Hands the pipeline's rows to `blocks` until `total` image rows are out and
// answers how many went (fewer when the pipeline ends early).
template <typename Blocks>
uint32_t SendPipelineRows(GPipelineRows& rows, uint32_t total, Blocks& blocks) {
  uint32_t sent = 0;
  GPipelineRow row;
  while (sent < total && rows.Next(&row)) {
    for (uint32_t use = 0; use < row.repeat && sent < total; ++use) {
      const uint32_t count = std::min(row.step, total - sent);
      blocks.Add(row.data, row.length, count);
      sent += count;
    }
  }
  return sent;
}
