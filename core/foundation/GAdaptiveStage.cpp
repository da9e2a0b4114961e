/*
 * Prepare must succeed before Fetch encodes anything: it sizes the row buffer and builds the two
 * encoders. Fetch pulls a raw row from the source, compares it with the seed row and with itself,
 * and has the chosen method write behind a three-byte header in the caller's buffer. The seed row
 * lives in the delta-row stage but serves all methods, so whichever is chosen must leave it
 * holding the row just sent.
 */
#include "foundation/GAdaptiveStage.h"

#include <algorithm>
#include <cstring>

namespace {

enum Method : uint8_t {
  kUnencoded = 0,
  kPackBits = 2,
  kDeltaRow = 3,
  kDuplicateRows = 5,
};

constexpr uint32_t kBlockHeader = 3;

}  // namespace

GAdaptiveStage::GAdaptiveStage(uint16_t alignment, int32_t invert)
    : GCompressionStage(alignment, invert) {}

GAdaptiveStage::~GAdaptiveStage() = default;

int GAdaptiveStage::Prepare() {
  ready_ = 0;
  if (source_ == nullptr) return 0;
  rowBytes_ = SourceRowBytes();
  fill_ = FillCount(rowBytes_);
  // The source may fill up to its own buffer size, while Fetch scans rowBytes_ bytes, so the
  // larger of the two is needed.
  input_.assign(std::max(source_->GetBufferSize(), rowBytes_), 0);
  packBits_ = std::make_unique<GPackBitsStage>(alignment_, invert_);
  packBits_->SetSource(source_);
  packBits_->Prepare();
  deltaRow_ = std::make_unique<GDeltaRowStage>(alignment_, invert_);
  deltaRow_->SetSource(source_);
  deltaRow_->Prepare();
  firstRowDone_ = false;
  ready_ = 1;
  return 1;
}

uint32_t GAdaptiveStage::GetBufferSize() const {
  const uint32_t packBitsExtra = GPackBitsStage::EncodedBound(rowBytes_, fill_) - rowBytes_;
  const uint32_t deltaRowExtra = (rowBytes_ + 7) / 8;
  // Two headers: one for the data block, one for the duplicate-row block, which is itself three
  // bytes long.
  return rowBytes_ + 2 * kBlockHeader + std::max({packBitsExtra, deltaRowExtra, fill_});
}

void GAdaptiveStage::ResetSeedRow() {
  if (deltaRow_ != nullptr && rowBytes_ != 0) std::memset(deltaRow_->GetSeedRow(), 0, rowBytes_);
  firstRowDone_ = false;
}

int GAdaptiveStage::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                          uint8_t& repeatCount, uint8_t& rowStep) {
  length = 0;
  if (!ready_) return 0;
  const int result = source_->Fetch(input_.data(), rowNumber, length, repeatCount, rowStep);
  // No row data arrived, so the seed row and firstRowDone_ stay as they are.
  if (length == 0) return result;

  const uint8_t* row = input_.data();
  uint8_t* seed = deltaRow_->GetSeedRow();
  uint32_t seedMatches = 0;
  uint32_t repeats = 0;
  // Row 5 5 5 7 against seed 0 5 5 7 gives 3 seed matches and 2 repeats; the threshold is 4 / 3 =
  // 1, so delta row is chosen. As a first row its matches count as 0, and 0 < 2 selects PackBits.
  // A tie goes to delta row.
  for (uint32_t i = 0; i < rowBytes_; ++i) {
    if (row[i] == seed[i]) ++seedMatches;
    if (i != 0 && row[i] == row[i - 1]) ++repeats;
  }
  if (!firstRowDone_) {
    firstRowDone_ = true;
    seedMatches = 0;
  }

  // Integer division: rows under 3 bytes get threshold 0 and are never sent unencoded.
  const uint32_t threshold = rowBytes_ / 3;
  uint8_t* data = buffer + kBlockHeader;
  uint8_t method = kDeltaRow;
  uint32_t encoded = 0;
  if (seedMatches < threshold && repeats < threshold) {
    method = kUnencoded;
    for (uint32_t i = 0; i < rowBytes_; ++i)
      data[i] = invert_ ? static_cast<uint8_t>(~row[i]) : row[i];
    std::memset(data + rowBytes_, 0, fill_);
    encoded = rowBytes_ + fill_;
    // The seed takes the raw bytes, not the inverted ones, because the next row is compared before
    // inversion.
    std::memcpy(seed, row, rowBytes_);
  } else if (seedMatches < repeats) {
    method = kPackBits;
    encoded = packBits_->EncodeRow(row, data);
    std::memcpy(seed, row, rowBytes_);
  } else {
    encoded = deltaRow_->EncodeRow(row, data);
  }
  buffer[0] = method;
  buffer[1] = static_cast<uint8_t>(encoded >> 8);
  buffer[2] = static_cast<uint8_t>(encoded);
  length = kBlockHeader + encoded;

  if (repeatCount > 1 && rowStep == 1) {
    buffer[length++] = kDuplicateRows;
    buffer[length++] = 0;
    buffer[length++] = static_cast<uint8_t>(repeatCount - 1);
    rowStep = repeatCount;
    repeatCount = 1;
  }
  return result;
}
