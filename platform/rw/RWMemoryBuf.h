// A stream buffer over a fixed block of memory (not owned): reads from it or
// writes into it, never past its end. Seeking works, so positions and the bytes
// remaining can be asked.
#pragma once

#include <cstddef>
#include <streambuf>

class RWMemoryBuf : public std::streambuf {
 public:
  // A read-only buffer over `length` bytes.
  RWMemoryBuf(const void* data, size_t length);
  // A writable buffer of `length` bytes, empty at first.
  RWMemoryBuf(void* data, size_t length);

  // Bytes written so far (writable buffers).
  size_t written() const { return static_cast<size_t>(pptr() - pbase()); }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  char* begin_;
  size_t length_;
  bool writable_;
};
