/*
 * Moves bits through a one-byte buffer, byte_, with mask_ as the cursor for both directions: a
 * single bit walking from 0x80 down to 1. A mask of 0x80 means a byte boundary, where ReadBit
 * fetches the next byte and Finish has nothing to put. The code methods loop over the bit methods,
 * highest bit first.
 */
#include "foundation/GBitStream.h"

GBitStream::GBitStream(std::istream& input) { AttachInput(input); }

GBitStream::GBitStream(std::ostream& output) { AttachOutput(output); }

GBitStream::~GBitStream() { Finish(); }

void GBitStream::Reset() {
  mask_ = kFirstBit;
  byte_ = 0;
  good_ = 1;
}

int GBitStream::AttachInput(std::istream& input) {
  input_ = &input;
  output_ = nullptr;
  Reset();
  return 1;
}

int GBitStream::AttachOutput(std::ostream& output) {
  output_ = &output;
  input_ = nullptr;
  // Reset discards a partly filled byte, so call Finish before attaching another stream.
  Reset();
  return 1;
}

int GBitStream::WriteBit(int32_t bit) {
  if (output_ == nullptr || !good_) return 0;
  if (bit) byte_ |= mask_;
  mask_ >>= 1;
  if (mask_ == 0) {
    output_->put(static_cast<char>(byte_));
    if (output_->fail()) good_ = 0;
    byte_ = 0;
    mask_ = kFirstBit;
  }
  return good_;
}

int GBitStream::WriteCode(uint32_t value, int32_t width) {
  // The clamp keeps the shift below 32. Value 5 at width 3 writes 1, 0, 1; a following Finish on a
  // fresh byte puts 0xA0.
  for (int32_t bit = (width > 32 ? 32 : width) - 1; bit >= 0; --bit) {
    if (!WriteBit(static_cast<int32_t>((value >> bit) & 1u))) return 0;
  }
  return good_;
}

int GBitStream::ReadBit(int32_t& bit) {
  if (input_ == nullptr || !good_) return 0;
  // Fetching waits until a bit is needed, so the end of input shows up on the first bit past the
  // last byte.
  if (mask_ == kFirstBit) {
    const std::istream::int_type next = input_->get();
    if (next == std::istream::traits_type::eof()) {
      good_ = 0;
      return 0;
    }
    byte_ = static_cast<uint32_t>(next) & 0xFFu;
  }
  bit = (byte_ & mask_) ? 1 : 0;
  mask_ >>= 1;
  if (mask_ == 0) mask_ = kFirstBit;
  return good_;
}

int GBitStream::ReadCode(uint32_t& value, int32_t width) {
  value = 0;
  for (int32_t bit = (width > 32 ? 32 : width) - 1; bit >= 0; --bit) {
    int32_t next = 0;
    if (!ReadBit(next)) return 0;
    // Bits go straight to their final place: if input ends after 1, 0 of a 3-bit code, value is 4.
    if (next) value |= 1u << bit;
  }
  return good_;
}

int GBitStream::Finish() {
  if (output_ == nullptr) return 1;
  if (!good_) return 0;
  if (mask_ != kFirstBit) {
    output_->put(static_cast<char>(byte_));
    if (output_->fail()) good_ = 0;
    // Resetting the cursor lets the destructor call Finish again without putting the byte twice.
    byte_ = 0;
    mask_ = kFirstBit;
  }
  if (good_) output_->flush();
  return good_;
}
