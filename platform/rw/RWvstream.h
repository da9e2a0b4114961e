// Virtual streams: typed reading and writing of numbers and bytes over a
// classic byte stream (std::istream / std::ostream, not owned).
//
// Three encodings (docs/stream-encodings.md gives the bytes):
//   portable  (RWpistream / RWpostream)  fixed-width little-endian
//   binary    (RWbistream / RWbostream)  fixed-width host order (little-endian here)
//   endian    (RWeistream / RWeostream)  a 4-byte header naming the byte order,
//                                        then fixed-width numbers in that order
// Every kind writes a 16-bit number in 2 bytes and a 32-bit number in 4, so the
// stored sizes that objects report hold for all three.
//
// Failure: a read past the end or on a failed byte stream fails the stream;
// from then on every read fails and yields zero. Nothing throws.
// Stand-in difference: bytesRemaining() and markFailed() are additions that let
// restores check counts against the input before allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

class RWvios {
 public:
  virtual ~RWvios() = default;
  bool good() const { return !failed_; }
  bool fail() const { return failed_; }
  explicit operator bool() const { return !failed_; }

 protected:
  bool failed_ = false;
  bool swap_ = false;  // numbers are stored in the opposite order to the host
};

class RWvistream : public RWvios {
 public:
  explicit RWvistream(std::istream& in);

  RWvistream& operator>>(char& v);
  RWvistream& operator>>(signed char& v);
  RWvistream& operator>>(unsigned char& v);
  RWvistream& operator>>(int16_t& v);
  RWvistream& operator>>(uint16_t& v);
  RWvistream& operator>>(int32_t& v);
  RWvistream& operator>>(uint32_t& v);
  RWvistream& operator>>(int64_t& v);
  RWvistream& operator>>(uint64_t& v);
  RWvistream& operator>>(float& v);
  RWvistream& operator>>(double& v);

  // Raw bytes, no conversion. Fails (and zero-fills) when fewer remain.
  RWvistream& get(void* bytes, size_t n);

  // Bytes left in the underlying input; 0 once the stream has failed.
  size_t bytesRemaining();
  // True when `count` items of at least `minEach` bytes can still follow.
  bool canHold(uint64_t count, size_t minEach);
  void markFailed() { failed_ = true; }

 protected:
  bool readRaw(void* bytes, size_t n);
  template <typename T>
  RWvistream& readNumber(T& v);

  std::istream& in_;
};

class RWvostream : public RWvios {
 public:
  explicit RWvostream(std::ostream& out);
  ~RWvostream() override;

  RWvostream& operator<<(char v);
  RWvostream& operator<<(signed char v);
  RWvostream& operator<<(unsigned char v);
  RWvostream& operator<<(int16_t v);
  RWvostream& operator<<(uint16_t v);
  RWvostream& operator<<(int32_t v);
  RWvostream& operator<<(uint32_t v);
  RWvostream& operator<<(int64_t v);
  RWvostream& operator<<(uint64_t v);
  RWvostream& operator<<(float v);
  RWvostream& operator<<(double v);

  RWvostream& put(const void* bytes, size_t n);
  RWvostream& flush();

 protected:
  template <typename T>
  RWvostream& writeNumber(T v);

  std::ostream& out_;
};

// Portable: little-endian whatever the host.
class RWpistream : public RWvistream {
 public:
  explicit RWpistream(std::istream& in);
};
class RWpostream : public RWvostream {
 public:
  explicit RWpostream(std::ostream& out);
};

// Binary: the host's own order (x86-64: little-endian, so the same bytes as portable).
class RWbistream : public RWvistream {
 public:
  explicit RWbistream(std::istream& in);
};
class RWbostream : public RWvostream {
 public:
  explicit RWbostream(std::ostream& out);
};

// Endian-tagged: the writer puts a 4-byte header 'R' 'W' order version before
// the first item; order is 'B' (big) or 'L' (little), version is 1. The reader
// reads the header on construction and fails on a bad one.
class RWeostream : public RWvostream {
 public:
  enum Endian { BigEndian = 0, LittleEndian = 1, HostEndian = 2 };
  RWeostream(std::ostream& out, Endian order);
};
class RWeistream : public RWvistream {
 public:
  explicit RWeistream(std::istream& in);
};
