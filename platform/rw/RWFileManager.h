// Space management inside one record file: allocate() hands out blocks,
// deallocate() gives them back, and later allocations reuse what was given
// back. The free list lives in the file, so it survives close and reopen.
// Byte layout: docs/record-files.md.
//
// Everything read from the file (the header, the free list, block headers) is
// checked against the file's size before it is used. A file that has content
// but no valid header, or whose free list is damaged, is closed again at
// construction: isValid() is false and status() says why. Damage found later
// (a bad block handed to deallocate(), or by the B-tree on the same file)
// marks the manager damaged for good: Error() answers true from then on.
//
// Stand-in difference: first fit without merging neighbouring free blocks, no
// mode argument, and a damaged file is refused with a status instead of read.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWDefs.h"
#include "rw/RWFile.h"

using RWoffset = int64_t;
constexpr RWoffset RWNIL = -1;

class RWFileManager : public RWFile {
 public:
  // status() values; 0 while the file is usable.
  static constexpr int32_t kStatusOk = 0;
  static constexpr int32_t kStatusNotOpen = 1;
  static constexpr int32_t kStatusIoError = 2;
  static constexpr int32_t kStatusBadHeader = 3;
  static constexpr int32_t kStatusBadFreeList = 4;
  static constexpr int32_t kStatusBadBlock = 5;
  static constexpr int32_t kStatusBadTree = 6;

  // Opens an existing file for update, or creates it. An empty file is taken
  // as new and gets a header.
  explicit RWFileManager(const char* name);

  // Payload offset of a block of at least `size` bytes, or RWNIL on failure.
  // A block taken from the free list may be larger than asked for.
  RWoffset allocate(RWspace size);
  // Gives back the block whose payload starts at `offset`. False (and the
  // manager damaged) when no allocated block starts there.
  bool deallocate(RWoffset offset);
  // Payload size of the allocated block at `offset`, or 0 when no allocated
  // block starts there. Checks an offset read from the file before use.
  RWspace allocatedSize(RWoffset offset);
  // Payload offset of the first block of the file, or RWNIL while it has none.
  RWoffset start() const;
  // End of the last block: the size the file has by this manager's account.
  uint64_t endData() const { return end_; }

  // "rb+" for a file that already had content, "wb+" for a new one.
  const char* AccessMode() const { return existed_ ? "rb+" : "wb+"; }
  int32_t status() const;
  // Records damage found by a user of the file (the B-tree); the first sticks.
  void markDamaged(int32_t status);
  // The file's own error, or any damage recorded.
  bool Error() const;

 private:
  struct FreeBlock {
    RWoffset offset;  // payload offset
    RWspace size;     // payload size
  };

  bool ReadHeader();
  bool LoadFreeList(RWoffset head);
  bool ReadBlockHeader(RWoffset payload, RWspace* size, uint32_t* tag);
  bool WriteBlockHeader(RWoffset payload, RWspace size, uint32_t tag);
  bool WriteOffset(RWoffset at, RWoffset value);
  // Where the pointer to the free block at chain position `index` lives: the
  // next field of the block before it, or the header for the chain's head.
  RWoffset LinkTo(size_t index) const;
  RWoffset NextOf(size_t index) const;
  RWoffset TakeFreeBlock(size_t index, RWspace size);
  RWoffset AppendBlock(RWspace size);
  bool Fail(int32_t status);

  bool existed_ = false;
  int32_t damage_ = kStatusOk;
  uint64_t end_ = 0;
  // The free chain, tail first: back() is the chain's head, and each block's
  // next field names the element before it.
  std::vector<FreeBlock> free_;
};
