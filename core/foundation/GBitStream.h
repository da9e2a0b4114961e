// GBitStream: reads or writes a classic byte stream one bit at a time, most
// significant bit of each byte first. Not owned: the stream must outlive the
// GBitStream (or be re-attached first).
//
// Every operation answers the good flag: once a put fails or the input ends,
// the flag drops to 0 and every later operation does nothing and answers 0.
// Writing keeps a partly filled byte until it is complete or Finish puts it
// with its low bits zero; the destructor runs Finish.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

class GBitStream {
 public:
  GBitStream() = default;
  explicit GBitStream(std::istream& input);
  explicit GBitStream(std::ostream& output);
  GBitStream(const GBitStream&) = delete;
  GBitStream& operator=(const GBitStream&) = delete;
  virtual ~GBitStream();

  // Attach a stream (and detach the other direction); start a fresh byte and
  // set the stream good. Each returns 1.
  int AttachInput(std::istream& input);
  int AttachOutput(std::ostream& output);

  int WriteBit(int32_t bit);
  // The low `width` bits of `value` (width at most 32).
  int WriteCode(uint32_t value, int32_t width);
  int ReadBit(int32_t& bit);
  // `width` bits (at most 32) into the low bits of `value`; bits not read, when
  // the input ends midway, stay 0.
  int ReadCode(uint32_t& value, int32_t width);
  // Puts a partly filled byte and flushes the output. 1, or 0 when the put
  // failed or the stream was already not good.
  int Finish();

  int IsGood() const { return good_; }

 private:
  static constexpr uint32_t kFirstBit = 0x80;

  void Reset();

  std::istream* input_ = nullptr;
  std::ostream* output_ = nullptr;
  uint32_t mask_ = kFirstBit;
  uint32_t byte_ = 0;
  int32_t good_ = 1;
};
