/*
 * Hands out and takes back blocks of one file, with the chain of free blocks kept both in the file
 * and in free_. Opening either writes a header to an empty file or checks the header and loads the
 * chain. An allocation takes the first free block that fits or appends a new one at the end, and a
 * freed block becomes the chain's head. File writes come before the matching change to free_ or
 * end_, so memory does not claim what a failed write left undone. The first failure stays in
 * damage_ and stops later allocations.
 */
#include "rw/RWFileManager.h"

#include <algorithm>
#include <cstring>

namespace {

// File header: magic, format version, payload offset of the free chain's head.
constexpr char kMagic[4] = {'Z', 'R', 'F', 'M'};
constexpr uint32_t kFormatVersion = 1;
constexpr RWoffset kHeadField = 8;
constexpr uint64_t kHeaderSize = 16;
// Each block: payload size and a tag, then the payload.
constexpr uint64_t kBlockHeaderSize = 8;
// A free block keeps the next free block's offset in its payload.
constexpr RWspace kMinPayload = 8;
constexpr uint32_t kTagUsed = 0x44455355;  // "USED"
constexpr uint32_t kTagFree = 0x45455246;  // "FREE"

// Shifts put the lowest byte first on any host: 24 is stored as 18 00 00 00 00 00 00 00 in hex,
// and RWNIL as eight FF bytes.
void PutOffset(unsigned char* bytes, RWoffset value) {
  const auto raw = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(raw >> (8 * i));
}

RWoffset GetOffset(const unsigned char* bytes) {
  uint64_t raw = 0;
  for (int i = 0; i < 8; ++i) raw |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return static_cast<RWoffset>(raw);
}

}  // namespace

RWFileManager::RWFileManager(const char* name) : RWFile(name) {
  if (!isValid()) {
    damage_ = kStatusNotOpen;
    return;
  }
  end_ = Size();
  existed_ = end_ != 0;
  if (!existed_) {
    unsigned char header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    header[4] = kFormatVersion;
    PutOffset(header + kHeadField, RWNIL);
    if (!SeekTo(0) || !Write(header, sizeof header) || !Flush()) {
      Fail(kStatusIoError);
      return;
    }
    end_ = kHeaderSize;
    return;
  }
  // ReadHeader() has recorded the reason by now, so it outlives the close.
  if (!ReadHeader()) Close();
}

bool RWFileManager::Fail(int32_t status) {
  markDamaged(status);
  return false;
}

void RWFileManager::markDamaged(int32_t status) {
  if (damage_ == kStatusOk) damage_ = status;
}

int32_t RWFileManager::status() const {
  // Damage is asked about first, so a file closed for a bad header reports that and not merely
  // that it is not open.
  if (damage_ != kStatusOk) return damage_;
  return isValid() ? kStatusOk : kStatusNotOpen;
}

bool RWFileManager::Error() const { return damage_ != kStatusOk || RWFile::Error(); }

bool RWFileManager::ReadHeader() {
  unsigned char header[kHeaderSize] = {};
  if (end_ < kHeaderSize || !SeekTo(0) || !Read(header, sizeof header) ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0 || header[4] != kFormatVersion ||
      header[5] != 0 || header[6] != 0 || header[7] != 0) {
    return Fail(kStatusBadHeader);
  }
  return LoadFreeList(GetOffset(header + kHeadField));
}

bool RWFileManager::ReadBlockHeader(RWoffset payload, RWspace* size, uint32_t* tag) {
  // The lowest payload offset is 16 + 8 = 24. This test also turns away RWNIL and other negative
  // offsets before the casts to unsigned below.
  if (payload < static_cast<RWoffset>(kHeaderSize + kBlockHeaderSize) ||
      static_cast<uint64_t>(payload) + kMinPayload > end_) {
    return false;
  }
  uint32_t stored = 0;
  if (!SeekTo(static_cast<uint64_t>(payload) - kBlockHeaderSize) || !Read(stored) || !Read(*tag)) {
    return false;
  }
  // The size comes from the file, so the whole payload is checked to end within it. The sum is
  // made in 64 bits and cannot wrap.
  if (stored < kMinPayload || static_cast<uint64_t>(payload) + stored > end_) return false;
  *size = stored;
  return true;
}

bool RWFileManager::LoadFreeList(RWoffset head) {
  // A chain longer than the file could hold free blocks is a cycle.
  const uint64_t limit = end_ / (kBlockHeaderSize + kMinPayload);
  std::vector<FreeBlock> chain;
  for (RWoffset at = head; at != RWNIL;) {
    RWspace size = 0;
    uint32_t tag = 0;
    unsigned char next[8] = {};
    // A 64-byte file gives a limit of 64 / 16 = 4, so a fifth link is refused. Without the limit a
    // chain that loops would never end.
    if (chain.size() >= limit || !ReadBlockHeader(at, &size, &tag) || tag != kTagFree ||
        !SeekTo(static_cast<uint64_t>(at)) || !Read(next, sizeof next)) {
      return Fail(kStatusBadFreeList);
    }
    chain.push_back({at, size});
    at = GetOffset(next);
  }
  // Reversed, so that the head can be pushed at the back without moving the others: a chain 24,
  // then 56, becomes {56, 24}.
  free_.assign(chain.rbegin(), chain.rend());
  return true;
}

bool RWFileManager::WriteBlockHeader(RWoffset payload, RWspace size, uint32_t tag) {
  if (!SeekTo(static_cast<uint64_t>(payload) - kBlockHeaderSize) || !Write(size) || !Write(tag)) {
    return Fail(kStatusIoError);
  }
  return true;
}

bool RWFileManager::WriteOffset(RWoffset at, RWoffset value) {
  unsigned char bytes[8];
  PutOffset(bytes, value);
  if (!SeekTo(static_cast<uint64_t>(at)) || !Write(bytes, sizeof bytes)) {
    return Fail(kStatusIoError);
  }
  return true;
}

// With free_ = {A, B, C} the head is C: its link is the header field, while A's link is at B's
// payload offset, where B keeps its next field.
RWoffset RWFileManager::LinkTo(size_t index) const {
  return index + 1 < free_.size() ? free_[index + 1].offset : kHeadField;
}

RWoffset RWFileManager::NextOf(size_t index) const {
  return index > 0 ? free_[index - 1].offset : RWNIL;
}

RWoffset RWFileManager::allocate(RWspace size) {
  if (status() != kStatusOk) return RWNIL;
  // Even a request for 0 bytes gets 8, since the block must have room for a next offset once it is
  // freed.
  size = std::max(size, kMinPayload);
  // First fit, from the chain's head.
  for (size_t i = free_.size(); i-- > 0;) {
    if (free_[i].size >= size) return TakeFreeBlock(i, size);
  }
  return AppendBlock(size);
}

RWoffset RWFileManager::TakeFreeBlock(size_t index, RWspace size) {
  const FreeBlock block = free_[index];
  // The caller has checked that size fits, so the subtraction cannot wrap. Taking 16 bytes from a
  // 40-byte block at 24 leaves 24, enough to split: the rest starts at 24 + 16 + 8 = 48 and holds
  // 16. From a 24-byte block only 8 would be left, too little for a header and payload, so the
  // whole block is handed out.
  if (block.size - size >= kBlockHeaderSize + kMinPayload) {
    // Split: the front is handed out, the rest stays free in the same place
    // of the chain.
    const FreeBlock rest{block.offset + static_cast<RWoffset>(size + kBlockHeaderSize),
                         static_cast<RWspace>(block.size - size - kBlockHeaderSize)};
    // The rest gets its header and next offset before the chain is pointed at it, so a failed
    // write does not leave a link to an unwritten block.
    if (!WriteBlockHeader(rest.offset, rest.size, kTagFree) ||
        !WriteOffset(rest.offset, NextOf(index)) || !WriteOffset(LinkTo(index), rest.offset) ||
        !WriteBlockHeader(block.offset, size, kTagUsed)) {
      return RWNIL;
    }
    free_[index] = rest;
    return block.offset;
  }
  // Unlinked before it is tagged used: in the other order a failure between the two would leave a
  // used block in the chain, which LoadFreeList() refuses.
  if (!WriteOffset(LinkTo(index), NextOf(index)) ||
      !WriteBlockHeader(block.offset, block.size, kTagUsed)) {
    return RWNIL;
  }
  free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(index));
  return block.offset;
}

RWoffset RWFileManager::AppendBlock(RWspace size) {
  const auto payload = static_cast<RWoffset>(end_ + kBlockHeaderSize);
  if (!WriteBlockHeader(payload, size, kTagUsed)) return RWNIL;
  // Writing the block's last byte extends the file over the whole block.
  if (!SeekTo(static_cast<uint64_t>(payload) + size - 1) || !Write('\0')) {
    Fail(kStatusIoError);
    return RWNIL;
  }
  end_ = static_cast<uint64_t>(payload) + size;
  return payload;
}

RWspace RWFileManager::allocatedSize(RWoffset offset) {
  if (status() != kStatusOk) return 0;
  RWspace size = 0;
  uint32_t tag = 0;
  if (!ReadBlockHeader(offset, &size, &tag) || tag != kTagUsed) return 0;
  return size;
}

bool RWFileManager::deallocate(RWoffset offset) {
  const RWspace size = allocatedSize(offset);
  // A block freed twice ends here too, because its tag no longer says used. If the manager was
  // already damaged, the earlier status is kept.
  if (size == 0) return Fail(kStatusBadBlock);
  const RWoffset head = free_.empty() ? RWNIL : free_.back().offset;
  // The header's head field is written last, when the block already carries its free tag and its
  // link to the old head.
  if (!WriteBlockHeader(offset, size, kTagFree) || !WriteOffset(offset, head) ||
      !WriteOffset(kHeadField, offset)) {
    return false;
  }
  free_.push_back({offset, size});
  return true;
}

RWoffset RWFileManager::start() const {
  // The first block may be a free one, for which allocatedSize() answers 0.
  return end_ > kHeaderSize ? static_cast<RWoffset>(kHeaderSize + kBlockHeaderSize) : RWNIL;
}
