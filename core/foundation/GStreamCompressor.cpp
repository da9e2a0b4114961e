#include "foundation/GStreamCompressor.h"

#include <zlib.h>

#include <memory>
#include <new>

namespace {

// The whole input, from its start to its end; false when the stream cannot be
// measured or read. Leaves the input positioned after the bytes read.
bool ReadWholeInput(std::istream& in, std::unique_ptr<uint8_t[]>* bytes, uint64_t* length) {
  if (!in.seekg(0, std::ios::end)) return false;
  const std::streamoff end = static_cast<std::streamoff>(in.tellg());
  if (end < 0 || !in.seekg(0, std::ios::beg)) return false;
  *length = static_cast<uint64_t>(end);
  if (*length == 0) return true;
  if (*length > static_cast<uint64_t>(static_cast<uLong>(-1))) return false;
  bytes->reset(new uint8_t[*length]);
  in.read(reinterpret_cast<char*>(bytes->get()), static_cast<std::streamsize>(*length));
  return static_cast<uint64_t>(in.gcount()) == *length;
}

// Writes `length` bytes at the start of `out` when it has room for them all.
// Room is asked for by positioning the output at the end of the write: a
// buffer over a fixed area refuses positions past its end (while its "end"
// position is only what has been written so far). When it cannot, nothing is
// written and the output's state and position are restored.
bool WriteAtStartIfRoom(std::ostream& out, const uint8_t* bytes, uint64_t length) {
  const std::ios::iostate state = out.rdstate();
  const std::streampos before = out.tellp();
  if (before != std::streampos(-1) && out.seekp(static_cast<std::streamoff>(length)) &&
      out.seekp(0)) {
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    return out.good();
  }
  out.clear(state);
  if (before != std::streampos(-1)) out.seekp(before);
  out.clear(state);
  return false;
}

}  // namespace

int GStreamCompressor::Compress(std::istream& in, std::ostream& out) {
  std::unique_ptr<uint8_t[]> input;
  uint64_t length = 0;
  if (!ReadWholeInput(in, &input, &length) || length == 0) return 0;
  // Room for as many bytes as the input has: data that does not shrink fails.
  std::unique_ptr<uint8_t[]> packed(new uint8_t[length]);
  uLongf packedLength = static_cast<uLongf>(length);
  const int packing =
      compress(packed.get(), &packedLength, input.get(), static_cast<uLong>(length));
  if (packing == Z_MEM_ERROR) throw std::bad_alloc();
  if (packing != Z_OK) return 0;
  return WriteAtStartIfRoom(out, packed.get(), packedLength) ? 1 : 0;
}

int GStreamCompressor::Expand(std::istream& in, std::ostream& out) {
  std::unique_ptr<uint8_t[]> input;
  uint64_t length = 0;
  if (!ReadWholeInput(in, &input, &length) || length == 0) return 0;
  uint8_t expanded[kMaxExpandedSize];
  uLongf expandedLength = kMaxExpandedSize;
  // uncompress stops at the end of the zlib stream and answers Z_BUF_ERROR
  // when the stream holds more than the buffer takes.
  const int expanding =
      uncompress(expanded, &expandedLength, input.get(), static_cast<uLong>(length));
  if (expanding == Z_MEM_ERROR) throw std::bad_alloc();
  if (expanding != Z_OK) return 0;
  if (!out.good()) return 0;
  out.write(reinterpret_cast<const char*>(expanded), static_cast<std::streamsize>(expandedLength));
  return out.good() ? 1 : 0;
}
