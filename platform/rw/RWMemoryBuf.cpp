/*
 * Presents a caller's fixed block of memory as a stream buffer, with either a get area or a put
 * area depending on the constructor. Seeks are turned into an absolute offset by seekoff() and
 * checked and applied by seekpos().
 */
#include "rw/RWMemoryBuf.h"

RWMemoryBuf::RWMemoryBuf(const void* data, size_t length)
    : begin_(static_cast<char*>(const_cast<void*>(data))), length_(length), writable_(false) {
  // No put area is set, so the const_cast serves only setg()'s parameter type.
  setg(begin_, begin_, begin_ + length_);
}

RWMemoryBuf::RWMemoryBuf(void* data, size_t length)
    : begin_(static_cast<char*>(data)), length_(length), writable_(true) {
  setp(begin_, begin_ + length_);
}

RWMemoryBuf::pos_type RWMemoryBuf::seekoff(off_type offset, std::ios_base::seekdir dir,
                                           std::ios_base::openmode which) {
  const bool output = writable_ && (which & std::ios_base::out);
  off_type current = output ? pptr() - pbase() : gptr() - eback();
  // For output the end is the current position, not the capacity: after 10 bytes written into 100,
  // it is 10.
  off_type end = output ? current : static_cast<off_type>(length_);
  off_type base = dir == std::ios_base::beg ? 0 : (dir == std::ios_base::cur ? current : end);
  return seekpos(pos_type(base + offset), which);
}

RWMemoryBuf::pos_type RWMemoryBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  const off_type target = static_cast<off_type>(pos);
  if (target < 0 || target > static_cast<off_type>(length_)) return pos_type(off_type(-1));
  if (writable_ && (which & std::ios_base::out)) {
    // pbump() moves relative to the current pointer, so the pointer goes back to the start first.
    setp(begin_, begin_ + length_);
    pbump(static_cast<int>(target));
    return pos;
  }
  if (!writable_ && (which & std::ios_base::in)) {
    setg(begin_, begin_ + target, begin_ + length_);
    return pos;
  }
  return pos_type(off_type(-1));
}
