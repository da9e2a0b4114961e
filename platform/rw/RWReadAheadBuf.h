// A read-only stream buffer over another one (owned, typically a file) that
// reads it in blocks. The position, the length and seeks within the block in
// hand are answered without asking the buffer beneath, so a reader that asks
// its position and the bytes left before every item (RWvistream::canHold)
// costs one read of the file per block, not a seek and a read per item.
//
// The bytes beneath must not change while it reads them. Seeking is allowed
// anywhere at or after 0; reading past the end finds the end, as with a file.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>
#include <vector>

class RWReadAheadBuf : public std::streambuf {
 public:
  static constexpr size_t kDefaultBlock = 64 * 1024;

  // Reads `source`, which must be positioned at its start, in blocks of
  // `block` bytes.
  explicit RWReadAheadBuf(std::unique_ptr<std::streambuf> source, size_t block = kDefaultBlock);

 protected:
  int_type underflow() override;
  std::streamsize showmanyc() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  off_type Position() const { return away_ >= 0 ? away_ : blockStart_ + (gptr() - eback()); }
  // The source's length, asked of it once; -1 when it cannot tell.
  off_type End();

  std::unique_ptr<std::streambuf> source_;
  std::vector<char> block_;
  off_type blockStart_ = 0;  // offset of the block's first byte in the source
  off_type blockLength_ = 0;
  // The position when it lies outside the block (the get area is then empty
  // and the block kept, for a seek back into it), or -1.
  off_type away_ = -1;
  off_type sourceAt_ = 0;  // the source's own read position
  off_type end_ = -2;      // -2: not asked yet
};
