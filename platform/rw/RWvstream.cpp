/*
 * Moves numbers and raw bytes through standard streams, reversing a number's bytes when the
 * stream's order differs from the host's. Number operators pass through readNumber() or
 * writeNumber(), which swap, and on to readRaw() or put(), which do the transfer. A failed
 * transfer sets failed_, after which reads give zeros and writes do nothing. The derived streams
 * differ in how they choose swap_: left alone, fixed to little-endian, or settled by a four-byte
 * header.
 */
#include "rw/RWvstream.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace {

constexpr bool kHostIsLittle = std::endian::native == std::endian::little;

// Works on a byte copy, so floating-point types can be swapped too. 0x01020304 becomes 0x04030201,
// and for one-byte types the loop does not run.
template <typename T>
T SwapBytes(T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  std::memcpy(&v, bytes, sizeof(T));
  return v;
}

}  // namespace

RWvistream::RWvistream(std::istream& in) : in_(in) {}

// Items are read from the byte stream's buffer directly: the stream's own
// read and seek functions set up a sentry per call, which costs more than
// reading a number. The stream's state ends as its own read would leave it.
bool RWvistream::readRaw(void* bytes, size_t n) {
  if (failed_) {
    std::memset(bytes, 0, n);
    return false;
  }
  std::streambuf* buffer = in_.rdbuf();
  // A short read counts as a failure, and the part that did arrive is zeroed below so that no
  // caller sees half an item.
  const bool read = in_.good() && buffer != nullptr &&
                    static_cast<size_t>(buffer->sgetn(static_cast<char*>(bytes),
                                                      static_cast<std::streamsize>(n))) == n;
  if (!read) {
    in_.setstate(std::ios::eofbit | std::ios::failbit);
    failed_ = true;
    std::memset(bytes, 0, n);
    return false;
  }
  return true;
}

template <typename T>
RWvistream& RWvistream::readNumber(T& v) {
  T raw{};
  if (!readRaw(&raw, sizeof(T))) {
    v = T{};
    return *this;
  }
  v = swap_ ? SwapBytes(raw) : raw;
  return *this;
}

RWvistream& RWvistream::operator>>(char& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(signed char& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(unsigned char& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(int16_t& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(uint16_t& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(int32_t& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(uint32_t& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(int64_t& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(uint64_t& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(float& v) { return readNumber(v); }
RWvistream& RWvistream::operator>>(double& v) { return readNumber(v); }

// The bytes are passed on as stored, without swapping, and are all zero if the read fails.
RWvistream& RWvistream::get(void* bytes, size_t n) {
  readRaw(bytes, n);
  return *this;
}

size_t RWvistream::bytesRemaining() {
  if (failed_ || !in_) return 0;
  std::streambuf* buffer = in_.rdbuf();
  if (buffer == nullptr) return 0;
  // The seeks below go to the buffer directly, so the flag must be cleared by hand. Left set, it
  // would make in_.good() false and the next read fail.
  in_.clear(in_.rdstate() & ~std::ios::eofbit);  // as a seek does
  const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
  if (here == std::streampos(-1)) return 0;
  const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
  // Finding the end moved the position, so it is put back before the result is looked at. If that
  // fails the position is lost, and failbit stops later reads.
  if (buffer->pubseekpos(here, std::ios::in) == std::streampos(-1)) {
    in_.setstate(std::ios::failbit);
    return 0;
  }
  // A position beyond the end would otherwise turn into a huge unsigned number.
  if (end == std::streampos(-1) || end < here) return 0;
  return static_cast<size_t>(end - here);
}

bool RWvistream::canHold(uint64_t count, size_t minEach) {
  if (failed_) return false;
  const size_t left = bytesRemaining();
  if (minEach == 0) return true;
  // Dividing avoids the overflow of count * minEach: 2^63 items of 2 bytes would wrap to 0 and
  // seem to fit. An unknown length counts as 0 bytes left, so only a count of 0 passes then.
  return count <= left / minEach;
}

RWvostream::RWvostream(std::ostream& out) : out_(out) {}

// The output stream is held by reference and must still exist when this object is destroyed.
RWvostream::~RWvostream() { out_.flush(); }

template <typename T>
RWvostream& RWvostream::writeNumber(T v) {
  const T raw = swap_ ? SwapBytes(v) : v;
  return put(&raw, sizeof(T));
}

RWvostream& RWvostream::operator<<(char v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(signed char v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(unsigned char v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(int16_t v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(uint16_t v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(int32_t v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(uint32_t v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(int64_t v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(uint64_t v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(float v) { return writeNumber(v); }
RWvostream& RWvostream::operator<<(double v) { return writeNumber(v); }

RWvostream& RWvostream::put(const void* bytes, size_t n) {
  if (failed_) return *this;
  out_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  if (!out_) failed_ = true;
  return *this;
}

RWvostream& RWvostream::flush() {
  out_.flush();
  if (!out_) failed_ = true;
  return *this;
}

// Little-endian on every host, with swapping only where the host is not: a 32-bit 1 is 01 00 00
// 00.
RWpistream::RWpistream(std::istream& in) : RWvistream(in) { swap_ = !kHostIsLittle; }
RWpostream::RWpostream(std::ostream& out) : RWvostream(out) { swap_ = !kHostIsLittle; }

RWbistream::RWbistream(std::istream& in) : RWvistream(in) {}
RWbostream::RWbostream(std::ostream& out) : RWvostream(out) {}

RWeostream::RWeostream(std::ostream& out, Endian order) : RWvostream(out) {
  // An order that is neither of the two named below keeps the host's.
  bool little = kHostIsLittle;
  if (order == BigEndian) little = false;
  if (order == LittleEndian) little = true;
  swap_ = little != kHostIsLittle;
  // Sent through put(), so swap_ does not touch it. A big-endian stream on a little-endian host
  // starts with R, W, B, 1 and swaps each number after that.
  const char header[4] = {'R', 'W', little ? 'L' : 'B', 1};
  put(header, sizeof header);
}

RWeistream::RWeistream(std::istream& in) : RWvistream(in) {
  char header[4];
  // A header cut short needs nothing more here, as readRaw() has already set failed_.
  if (!readRaw(header, sizeof header)) return;
  if (header[0] != 'R' || header[1] != 'W' || header[3] != 1 ||
      (header[2] != 'L' && header[2] != 'B')) {
    failed_ = true;
    return;
  }
  // The order comes from the header and not from the host, so data written on one kind of machine
  // reads correctly on the other.
  const bool little = header[2] == 'L';
  swap_ = little != kHostIsLittle;
}
