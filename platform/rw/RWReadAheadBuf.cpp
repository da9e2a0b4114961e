/*
 * Keeps one block of the source in memory and serves reads from it. Seeks only change the
 * position, and underflow() later fetches the block that starts there. sourceAt_ follows the
 * source's own position, so reading straight on needs no seeks.
 */
#include "rw/RWReadAheadBuf.h"

#include <algorithm>

RWReadAheadBuf::RWReadAheadBuf(std::unique_ptr<std::streambuf> source, size_t block)
    : source_(std::move(source)), block_(std::max<size_t>(block, 1)) {
  setg(block_.data(), block_.data(), block_.data());
}

RWReadAheadBuf::int_type RWReadAheadBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (source_ == nullptr) return traits_type::eof();
  // Taken before the block's fields and the get area change, since the position is worked out from
  // them.
  const off_type at = Position();
  // After a full first block of 65536 bytes both values are 65536, and the seek is skipped.
  if (at != sourceAt_) {
    if (source_->pubseekpos(pos_type(at), std::ios_base::in) == pos_type(off_type(-1))) {
      sourceAt_ = -1;  // unknown: the next read seeks again
      return traits_type::eof();
    }
    sourceAt_ = at;
  }
  const std::streamsize got =
      source_->sgetn(block_.data(), static_cast<std::streamsize>(block_.size()));
  const off_type count = got > 0 ? static_cast<off_type>(got) : 0;
  sourceAt_ = at + count;
  blockStart_ = at;
  blockLength_ = count;
  away_ = -1;
  setg(block_.data(), block_.data(), block_.data() + count);
  return count == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize RWReadAheadBuf::showmanyc() {
  const off_type end = End();
  if (end < 0) return 0;
  const off_type left = end - Position();
  // By the streambuf convention -1 says that the end is reached, while 0 above says only that
  // nothing is known.
  return left > 0 ? static_cast<std::streamsize>(left) : -1;
}

RWReadAheadBuf::off_type RWReadAheadBuf::End() {
  if (end_ != -2) return end_;
  // Set before asking, so a source that cannot tell its length is not asked again.
  end_ = -1;
  if (source_ == nullptr) return end_;
  const pos_type end = source_->pubseekoff(0, std::ios_base::end, std::ios_base::in);
  sourceAt_ = -1;  // moved: the next read seeks to where it reads
  if (end != pos_type(off_type(-1))) end_ = static_cast<off_type>(end);
  return end_;
}

RWReadAheadBuf::pos_type RWReadAheadBuf::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
  off_type base = 0;
  if (dir == std::ios_base::cur) {
    base = Position();
  } else if (dir == std::ios_base::end) {
    base = End();
    if (base < 0) return pos_type(off_type(-1));
  }
  return seekpos(pos_type(base + offset), which);
}

RWReadAheadBuf::pos_type RWReadAheadBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  const off_type target = static_cast<off_type>(pos);
  if (!(which & std::ios_base::in) || target < 0 || source_ == nullptr)
    return pos_type(off_type(-1));
  char* const block = block_.data();
  // A target just past the block's last byte counts as outside, so the next block begins exactly
  // there.
  if (target >= blockStart_ && target < blockStart_ + blockLength_) {
    away_ = -1;
    setg(block, block + (target - blockStart_), block + blockLength_);
  } else {
    // Outside the block in hand: the next read starts there.
    away_ = target;
    setg(block, block, block);
  }
  return pos;
}
