/*
 * Holds pixels in a store that several bitmap handles can share, and delivers spans of rows in
 * packed form. The store computes row size, stride and channel masks first, because decoding and
 * row access rest on them; run-length data is unpacked at construction. Handles are counted in
 * holders_ and the last one deletes the store, so a change made through one handle shows in the
 * others. Restoring checks the fields in a scratch store before taking them over. Palette
 * reduction and hatch patterns build new one-plane stores.
 */
#include "graphics/GBitmap.h"

#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "foundation/GColorBase.h"
#include "foundation/GPaletteTable.h"

G_DEFINE_COLLECTABLE(GBitmapImp)
G_DEFINE_COLLECTABLE(GBitmap)
G_DEFINE_COLLECTABLE(GHatchPattern)

namespace {

// Bytes of the store's fields after its version word.
constexpr RWspace kImpFieldBytes = 77;

// Computed in 32 bits, since the difference of two 16-bit edges may not fit in 16. Reversed edges,
// such as left 10 and right 4, count as width 0 instead of wrapping to a huge number.
uint32_t Width(const GRect16& bounds) {
  const int32_t width = bounds.GetRight() - bounds.GetLeft();
  return width > 0 ? static_cast<uint32_t>(width) : 0;
}

uint32_t Height(const GRect16& bounds) {
  const int32_t height = bounds.GetBottom() - bounds.GetTop();
  return height > 0 ? static_cast<uint32_t>(height) : 0;
}

uint8_t LowestSetBit(uint32_t mask) {
  // Without this test the loop below would never end for an empty mask. For 0x7C00 the result is
  // 10.
  if (mask == 0) return 0;
  uint8_t position = 0;
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++position;
  }
  return position;
}

uint8_t SetBitCount(uint32_t mask) {
  uint8_t count = 0;
  // Each round clears the lowest set bit, so 0x7C00 takes five rounds and gives 5.
  for (; mask != 0; mask &= mask - 1) ++count;
  return count;
}

bool IsValidSampleDepth(uint8_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A channel of a 16- or 32-bit pixel scaled to 8 bits.
uint8_t Channel(uint32_t value, uint32_t mask, uint8_t shift, uint8_t bits) {
  const uint64_t raw = shift < 32 ? (value & mask) >> shift : 0;
  // An empty mask has 0 bits and must leave here: its maximum below would be 0 and the division
  // would fail.
  if (bits == 8 || bits == 0) return static_cast<uint8_t>(raw);
  const uint64_t maximum = (uint64_t{1} << bits) - 1;
  // The factor is a whole number, so full intensity may stay below 255. A 5-bit 31 becomes 31 *
  // (255 / 31) = 31 * 8 = 248, while a 4-bit 15 becomes 15 * 17 = 255.
  if (bits < 8) return static_cast<uint8_t>(raw * (255 / maximum));
  // Wider channels are divided down: for 10 bits the divisor is 1023 / 255 = 4, and 1023 / 4 gives
  // 255.
  return static_cast<uint8_t>(raw / (maximum / 255));
}

uint8_t Gray(uint32_t red, uint32_t green, uint32_t blue) {
  // The weights add up to 100, so white stays 255. Pure red gives 30 * 255 / 100 = 76.
  return static_cast<uint8_t>((30 * red + 59 * green + 11 * blue) / 100);
}

// Byte `index` of a plane row of `size` bytes; 0 past its end.
uint8_t ByteAt(const uint8_t* row, uint32_t size, uint32_t index) {
  // Lets the shifting code in GetRow read one byte ahead at the end of a row without leaving the
  // row.
  return index < size ? row[index] : 0;
}

// Writes pixels of `depth` (4 or 8) bits into a run-length decode buffer, row
// after row in memory order. Pixels that fall right of the row's width are
// dropped until an end of line or a move, as the common decoders of the
// format do: encoders that pad their rows to the stride with a run (one well
// known one does) would otherwise shift every later row.
class RunLengthWriter {
 public:
  RunLengthWriter(uint8_t* buffer, size_t size, uint32_t width, uint32_t stride, uint32_t rows,
                  uint32_t depth)
      : buffer_(buffer), size_(size), width_(width), stride_(stride), rows_(rows), depth_(depth) {}

  // Pixels past the width do not advance the column either. In 4-bit rows an even column fills the
  // high half of a byte and an odd one the low half, and the other half is kept.
  void Put(uint8_t pixel) {
    if (Done() || column_ >= width_) return;
    const size_t offset = static_cast<size_t>(row_) * stride_ +
                          (depth_ == 4 ? column_ / 2 : static_cast<size_t>(column_));
    if (offset < size_) {
      if (depth_ == 8) {
        buffer_[offset] = pixel;
      } else if (column_ & 1u) {
        buffer_[offset] = static_cast<uint8_t>((buffer_[offset] & 0xF0) | (pixel & 0x0F));
      } else {
        buffer_[offset] = static_cast<uint8_t>((buffer_[offset] & 0x0F) | (pixel << 4));
      }
    }
    ++column_;
  }
  void EndOfLine() {
    if (column_ == 0) return;
    column_ = 0;
    ++row_;
  }
  // May leave the picture on either side. Put then drops pixels to the right, and Done ends the
  // decoding below the last row.
  void Move(uint32_t dx, uint32_t dy) {
    row_ += dy;
    column_ += dx;
  }
  // A width of 0 counts as done, because no pixel could ever be placed.
  bool Done() const { return row_ >= rows_ || width_ == 0; }

 private:
  uint8_t* buffer_;
  size_t size_;
  uint32_t width_;
  uint32_t stride_;
  uint32_t rows_;
  uint32_t depth_;
  uint32_t row_ = 0;
  uint32_t column_ = 0;
};

// The run-length encoded stream: reads bytes until its end.
class RunLengthReader {
 public:
  RunLengthReader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
  bool Read(uint8_t& value) {
    if (data_ == nullptr || position_ >= size_) return false;
    value = data_[position_++];
    return true;
  }
  void AlignToWord() {
    // May step one past the end of the data; Read tests with >= and so still stops there.
    if (position_ & 1u) ++position_;
  }

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t position_ = 0;
};

void DisposeRefused(GObjectBase* object) {
  // An object with references belongs to its holders and is left to them.
  if (object != nullptr && object->References() == 0) delete object;
}

}  // namespace

// ---------------------------------------------------------------------------
// GBitmapImp

GBitmapImp::GBitmapImp() { ComputeGeometry(); }

// Takes the data pointer as it is, without copying. With ownsData set the buffer must come from
// new[], otherwise the caller has to keep it alive as long as the store. The palette is always
// taken over and deleted with the store.
GBitmapImp::GBitmapImp(const GBitmapDescription& description)
    : ownsData_(description.ownsData),
      data_(description.data),
      dataSize_(description.dataSize),
      bounds_(description.bounds),
      bitsPerSample_(description.bitsPerSample),
      planes_(description.planes),
      colorOrder_(description.colorOrder),
      compression_(description.compression),
      bottomUp_(description.bottomUp),
      rowAlignment_(description.rowAlignment == 0 ? 1 : description.rowAlignment),
      rowsPerBand_(description.rowsPerBand),
      bandOffset_(description.bandOffset),
      bandStep_(description.bandStep),
      masksGiven_(description.masksGiven),
      redMask_(description.redMask),
      greenMask_(description.greenMask),
      blueMask_(description.blueMask),
      palette_(description.palette) {
  // Must precede decoding, which sizes its buffer by the stride.
  ComputeGeometry();
  if (compression_ == kCompressionRle4 || compression_ == kCompressionRle8) DecodeRunLength();
}

// Makes an independent store: pixels and palette are duplicated, and the copy owns its pixels even
// when the source only borrowed them. The geometry is copied, not computed again.
GBitmapImp::GBitmapImp(const GBitmapImp& other)
    : GObjectBase(other),
      ownsData_(1),
      dataSize_(other.dataSize_),
      bounds_(other.bounds_),
      bitsPerSample_(other.bitsPerSample_),
      planes_(other.planes_),
      colorOrder_(other.colorOrder_),
      compression_(other.compression_),
      bottomUp_(other.bottomUp_),
      rowAlignment_(other.rowAlignment_),
      rowsPerBand_(other.rowsPerBand_),
      bandOffset_(other.bandOffset_),
      bandStep_(other.bandStep_),
      workingSize_(other.workingSize_),
      workingSizeValid_(other.workingSizeValid_),
      stride_(other.stride_),
      rowBytes_(other.rowBytes_),
      masksGiven_(other.masksGiven_),
      redMask_(other.redMask_),
      redShift_(other.redShift_),
      redBits_(other.redBits_),
      greenMask_(other.greenMask_),
      greenShift_(other.greenShift_),
      greenBits_(other.greenBits_),
      blueMask_(other.blueMask_),
      blueShift_(other.blueShift_),
      blueBits_(other.blueBits_) {
  if (other.data_ != nullptr && other.dataSize_ != 0) {
    data_ = new uint8_t[other.dataSize_];
    std::memcpy(data_, other.data_, other.dataSize_);
  }
  if (other.palette_ != nullptr) palette_ = new GPaletteTable(*other.palette_);
}

GBitmapImp::~GBitmapImp() {
  FreeData();
  delete palette_;
}

// Leaves ownsData_ as it was, so code that installs a new buffer has to set the flag too.
void GBitmapImp::FreeData() {
  if (ownsData_ != 0) delete[] data_;
  data_ = nullptr;
}

void GBitmapImp::ComputeGeometry() {
  // Bits are rounded up to whole bytes, then bytes to the alignment. Five pixels of 24 bits take
  // 15 bytes, and with alignment 4 the stride is (15 + 3) / 4 * 4 = 16.
  rowBytes_ = (static_cast<uint32_t>(bitsPerSample_) * Width(bounds_) + 7) / 8;
  const uint32_t alignment = rowAlignment_ == 0 ? 1 : rowAlignment_;
  stride_ = (rowBytes_ + alignment - 1) / alignment * alignment;
  redShift_ = greenShift_ = blueShift_ = 0;
  redBits_ = greenBits_ = blueBits_ = 0;
  // Only 16- and 32-bit pixels are split by masks. For other depths shifts and bit counts stay 0,
  // which RestoredLayoutIsValid relies on, and the masks keep what they held.
  if (bitsPerSample_ != 16 && bitsPerSample_ != 32) return;
  if (masksGiven_ == 0) {
    // 8 bits a channel in 32-bit pixels, 5 bits in 16-bit pixels.
    if (bitsPerSample_ == 32) {
      redMask_ = 0xFF0000;
      greenMask_ = 0xFF00;
      blueMask_ = 0xFF;
    } else {
      redMask_ = 0x7C00;
      greenMask_ = 0x3E0;
      blueMask_ = 0x1F;
    }
  }
  redShift_ = LowestSetBit(redMask_);
  greenShift_ = LowestSetBit(greenMask_);
  blueShift_ = LowestSetBit(blueMask_);
  redBits_ = SetBitCount(redMask_);
  greenBits_ = SetBitCount(greenMask_);
  blueBits_ = SetBitCount(blueMask_);
}

// Decodes the run-length encodings of device-independent bitmaps into a
// zeroed buffer of stride x (height + 1) bytes, filled in memory order from
// the first row. Runs, literals and moves that would pass the buffer are cut;
// the decoder never reads past the encoded data.
void GBitmapImp::DecodeRunLength() {
  const uint32_t depth = compression_ == kCompressionRle4 ? 4 : 8;
  const uint32_t height = Height(bounds_);
  const size_t size = static_cast<size_t>(stride_) * (height + 1);
  // At least one byte is allocated, and the zeroing matters: pixels skipped by a move or missing
  // from the stream read as 0.
  auto* decoded = new uint8_t[size == 0 ? 1 : size]();
  RunLengthWriter writer(decoded, size, Width(bounds_), stride_, height, depth);
  RunLengthReader reader(data_, dataSize_);
  uint8_t count = 0;
  uint8_t value = 0;
  // The stream is read in pairs. A nonzero first byte is a run length, a zero one introduces a
  // command or a literal. Data that ends early keeps what was decoded so far.
  while (!writer.Done() && reader.Read(count) && reader.Read(value)) {
    if (count != 0) {
      for (uint32_t i = 0; i < count; ++i) {
        // A 4-bit run alternates between the two halves of its value, high half first: 05 12 gives
        // the pixels 1 2 1 2 1.
        writer.Put(depth == 8 ? value : ((i & 1u) ? (value & 0x0F) : (value >> 4)));
      }
      continue;
    }
    if (value == 0) {
      writer.EndOfLine();
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      uint8_t dx = 0;
      uint8_t dy = 0;
      if (!reader.Read(dx) || !reader.Read(dy)) break;
      writer.Move(dx, dy);
    } else {
      // A literal of `value` pixels, then the stream continues at an even
      // offset.
      const uint32_t bytes = depth == 8 ? value : (value + 1u) / 2;
      bool ended = false;
      for (uint32_t i = 0; i < bytes && !ended; ++i) {
        uint8_t byte = 0;
        if (!reader.Read(byte)) {
          ended = true;
          break;
        }
        if (depth == 8) {
          writer.Put(byte);
        } else {
          writer.Put(byte >> 4);
          // For an odd count the low half of the last byte is padding. With 5 pixels the third
          // byte has i = 2, and 2 * 2 + 1 < 5 is false.
          if (2 * i + 1 < value) writer.Put(byte & 0x0F);
        }
      }
      if (ended) break;
      reader.AlignToWord();
    }
  }
  // Only now may the encoded data go, since the reader was still using it. Marking the result as
  // uncompressed is what lets RowAddress serve it.
  FreeData();
  data_ = decoded;
  ownsData_ = 1;
  dataSize_ = static_cast<uint32_t>(size);
  compression_ = kCompressionNone;
}

// Describes what GetRow delivers, not what is stored. 16- and 32-bit pixels come out as three
// bytes, and three 1-bit planes as one 4-bit value per pixel. Three 8-bit planes give 24.
uint32_t GBitmapImp::GetBitsPerPixel() const {
  if (bitsPerSample_ == 16 || bitsPerSample_ == 32) return 24;
  if (bitsPerSample_ == 1 && planes_ == 3) return 4;
  return static_cast<uint32_t>(bitsPerSample_) * planes_;
}

// `y` counts rows as stored, not from the top of the picture. The planes of a row lie one after
// the other, and the whole block must fit in the data. The sum is made in 64 bits so that it
// cannot wrap. Null means no data, compressed data or a row beyond the end.
const uint8_t* GBitmapImp::RowAddress(uint32_t y) const {
  if (data_ == nullptr || compression_ != kCompressionNone) return nullptr;
  const uint64_t block = static_cast<uint64_t>(planes_) * stride_;
  const uint64_t offset = static_cast<uint64_t>(y) * block;
  if (offset + block > dataSize_) return nullptr;
  return data_ + offset;
}

// Writes pixels x0 up to but not including x1 and returns the number of bytes. A result of 0
// stands for a refused request and also for an empty span. The buffer must hold GetRowBytes(x0,
// x1) bytes; gray modes fill a third of that.
uint32_t GBitmapImp::GetRow(uint8_t* buffer, uint32_t x0, uint32_t x1, uint32_t y,
                            int32_t mode) const {
  const uint32_t width = Width(bounds_);
  const uint32_t height = Height(bounds_);
  if (buffer == nullptr || x0 > x1 || x1 > width || y >= height) return 0;
  const uint32_t depth = GetBitsPerPixel();
  const bool gray =
      depth == 24 && (mode == GBitmap::kModeGray || mode == GBitmap::kModeInvertedGray ||
                      mode == GBitmap::kModeInverted);
  const uint32_t count = x1 - x0;
  const uint32_t length = (depth * count + 7) / 8;
  // Rows are counted from the top; the bottom-up layout stores the last first.
  const uint32_t row = bottomUp_ != 0 ? height - y - 1 : y;
  const uint8_t* base = RowAddress(row);
  if (base == nullptr) return 0;
  // Samples go out red first for kModeRgb, blue first otherwise; swapped when
  // that is not the stored order (colour order 1 stores red first).
  const bool swap = (colorOrder_ == 1) != (mode == GBitmap::kModeRgb);
  const uint32_t stride = stride_;
  auto plane = [&](uint32_t index) { return base + static_cast<size_t>(index) * stride; };

  switch (bitsPerSample_) {
    case 1:
      if (planes_ == 3) {
        // Every pixel overwrites its nibble; a nibble with no pixel (the last
        // one of an odd count) keeps 7, all three planes set: white, so the
        // padding paints nothing.
        std::memset(buffer, 0x77, length);
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t x = x0 + i;
          // The leftmost pixel is the highest bit of its byte, hence 7 minus the position.
          auto bit = [&](uint32_t p) { return (plane(p)[x >> 3] >> (7 - (x & 7))) & 1u; };
          const uint32_t value = swap ? (bit(0) | (bit(1) << 1) | (bit(2) << 2))
                                      : (bit(2) | (bit(1) << 1) | (bit(0) << 2));
          uint8_t& out = buffer[i / 2];
          // Even pixels go to the high half and odd ones to the low half. With only plane 0 set,
          // the value is 4 without a swap and 1 with it.
          out = static_cast<uint8_t>((i & 1u) ? (out & 0xF0) | value : (out & 0x0F) | (value << 4));
        }
      } else {
        const uint32_t first = x0 >> 3;
        const uint32_t shift = x0 & 7;
        for (uint32_t i = 0; i < length; ++i) {
          // The span may start inside a byte, so each output byte is cut from two neighbouring
          // ones. With x0 = 3 the pair is shifted right by 5, which leaves bits 3 to 10 of the
          // row. With shift 0 the second byte drops out.
          const uint32_t pair = (static_cast<uint32_t>(ByteAt(base, stride, first + i)) << 8) |
                                ByteAt(base, stride, first + i + 1);
          buffer[i] = static_cast<uint8_t>(pair >> (8 - shift));
        }
      }
      break;
    case 4: {
      const uint32_t first = x0 >> 1;
      // An odd start lies in the low half of a byte. Bytes 12 34 56 read from x0 = 3 form the pair
      // 3456, and shifting by 4 leaves 45, which are pixels 3 and 4.
      const uint32_t shift = (x0 & 1u) * 4;
      const uint32_t size = planes_ * stride;
      for (uint32_t i = 0; i < length; ++i) {
        const uint32_t pair = (static_cast<uint32_t>(ByteAt(base, size, first + i)) << 8) |
                              ByteAt(base, size, first + i + 1);
        buffer[i] = static_cast<uint8_t>(pair >> (8 - shift));
      }
      break;
    }
    case 8:
      if (planes_ == 3) {
        const uint8_t* first = plane(swap ? 2 : 0);
        const uint8_t* middle = plane(1);
        const uint8_t* last = plane(swap ? 0 : 2);
        // Gray needs the true red and blue planes, which depend on the stored order alone and not
        // on the order wanted for output. Hence these are kept apart from `first` and `last`.
        const uint8_t* red = plane(colorOrder_ == 1 ? 0 : 2);
        const uint8_t* blue = plane(colorOrder_ == 1 ? 2 : 0);
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t x = x0 + i;
          if (gray) {
            buffer[i] = Gray(red[x], middle[x], blue[x]);
          } else {
            buffer[3 * i] = first[x];
            buffer[3 * i + 1] = middle[x];
            buffer[3 * i + 2] = last[x];
          }
        }
      } else {
        std::memcpy(buffer, base + x0, count);
      }
      break;
    case 24:
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* pixel = base + 3 * static_cast<size_t>(x0 + i);
        if (gray) {
          buffer[i] = colorOrder_ == 1 ? Gray(pixel[0], pixel[1], pixel[2])
                                       : Gray(pixel[2], pixel[1], pixel[0]);
        } else if (swap) {
          buffer[3 * i] = pixel[2];
          buffer[3 * i + 1] = pixel[1];
          buffer[3 * i + 2] = pixel[0];
        } else {
          std::memcpy(buffer + 3 * i, pixel, 3);
        }
      }
      break;
    case 16:
    case 32: {
      const uint32_t bytes = bitsPerSample_ / 8;
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* pixel = base + static_cast<size_t>(bytes) * (x0 + i);
        uint32_t value = 0;
        // Pixels are assembled low byte first, whatever the byte order of the machine. In 16 bits
        // the bytes 1F 7C give 0x7C1F; the default masks yield 31, 0 and 31, which Channel scales
        // to 248, 0 and 248.
        for (uint32_t b = 0; b < bytes; ++b) value |= static_cast<uint32_t>(pixel[b]) << (8 * b);
        const uint8_t red = Channel(value, redMask_, redShift_, redBits_);
        const uint8_t green = Channel(value, greenMask_, greenShift_, greenBits_);
        const uint8_t blue = Channel(value, blueMask_, blueShift_, blueBits_);
        if (gray) {
          // Colour order 0 weighs the red-mask channel as blue.
          buffer[i] = colorOrder_ == 1 ? Gray(red, green, blue) : Gray(blue, green, red);
        } else if (swap) {
          buffer[3 * i] = red;
          buffer[3 * i + 1] = green;
          buffer[3 * i + 2] = blue;
        } else {
          buffer[3 * i] = blue;
          buffer[3 * i + 1] = green;
          buffer[3 * i + 2] = red;
        }
      }
      break;
    }
    default:
      // The constructor does not check the sample depth, so an unsupported one is refused here.
      return 0;
  }
  // Gray is chosen only at 24 bits a pixel, where length is three times the pixel count. Gray
  // output has one byte a pixel.
  return gray ? length / 3 : length;
}

// Has to agree byte for byte with saveGuts: 4 for the version word, the fixed fields, the palette,
// and the pixels only if there are any. A field added there must be counted in kImpFieldBytes.
RWspace GBitmapImp::binaryStoreSize() const {
  RWspace size = GObjectBase::binaryStoreSize() + 4 + kImpFieldBytes + rwStoreSizeOf(palette_);
  if (data_ != nullptr) size += dataSize_;
  return size;
}

void GBitmapImp::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  // A store without data writes size 0, so that the size word always tells
  // how many bytes follow.
  const uint32_t size = data_ != nullptr ? dataSize_ : 0;
  // The order is the stored format, and restoreGuts reads in the same order. The palette comes
  // before the pixels.
  stream << kVersion << ownsData_ << size << bounds_.GetLeft() << bounds_.GetTop()
         << bounds_.GetRight() << bounds_.GetBottom() << bitsPerSample_ << planes_ << colorOrder_
         << compression_ << bottomUp_ << rowAlignment_ << rowsPerBand_ << bandOffset_ << bandStep_
         << workingSize_ << workingSizeValid_ << stride_ << rowBytes_ << masksGiven_ << redMask_
         << redShift_ << redBits_ << greenMask_ << greenShift_ << greenBits_ << blueMask_
         << blueShift_ << blueBits_;
  stream << palette_;
  if (size != 0) stream.put(data_, size);
}

// Called on a store computed from the restored basic fields, with `stored` holding the values as
// read. A difference shows that the file is damaged or was laid out by other rules.
bool GBitmapImp::RestoredLayoutIsValid(const GBitmapImp& stored) const {
  if (!IsValidSampleDepth(bitsPerSample_) || (planes_ != 1 && planes_ != 3)) return false;
  if (rowAlignment_ == 0) return false;
  if (bounds_.GetRight() < bounds_.GetLeft() || bounds_.GetBottom() < bounds_.GetTop())
    return false;
  // The geometry this layout implies must be what was stored.
  if (stored.rowBytes_ != rowBytes_ || stored.stride_ != stride_) return false;
  if (bitsPerSample_ == 16 || bitsPerSample_ == 32) {
    if (stored.redMask_ != redMask_ || stored.greenMask_ != greenMask_ ||
        stored.blueMask_ != blueMask_ || stored.redShift_ != redShift_ ||
        stored.greenShift_ != greenShift_ || stored.blueShift_ != blueShift_ ||
        stored.redBits_ != redBits_ || stored.greenBits_ != greenBits_ ||
        stored.blueBits_ != blueBits_) {
      return false;
    }
  } else if (stored.redShift_ != 0 || stored.greenShift_ != 0 || stored.blueShift_ != 0 ||
             stored.redBits_ != 0 || stored.greenBits_ != 0 || stored.blueBits_ != 0) {
    return false;
  }
  // Run-length data is decoded when a store is built, so it is never stored.
  if (compression_ == kCompressionRle4 || compression_ == kCompressionRle8) return false;
  if (compression_ != kCompressionNone) return dataSize_ == 0 || dataSize_ >= 4;
  // Size 0 stands for a store without pixels. Otherwise each row must be present in all planes: 3
  // planes, stride 4 and 10 rows need 120 bytes.
  const uint64_t needed = static_cast<uint64_t>(planes_) * stride_ * Height(bounds_);
  return dataSize_ == 0 || dataSize_ >= needed;
}

void GBitmapImp::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  // Whatever the stored level holds, a restored store has one holder to come.
  holders_ = 1;
  claimed_ = false;
  if (!GReadVersion(stream, kVersion)) return;
  // Read into a scratch store, check it, then take it over.
  GBitmapImp read;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  stream >> read.ownsData_ >> read.dataSize_ >> left >> top >> right >> bottom >>
      read.bitsPerSample_ >> read.planes_ >> read.colorOrder_ >> read.compression_ >>
      read.bottomUp_ >> read.rowAlignment_ >> read.rowsPerBand_ >> read.bandOffset_ >>
      read.bandStep_ >> read.workingSize_ >> read.workingSizeValid_ >> read.stride_ >>
      read.rowBytes_ >> read.masksGiven_ >> read.redMask_ >> read.redShift_ >> read.redBits_ >>
      read.greenMask_ >> read.greenShift_ >> read.greenBits_ >> read.blueMask_ >> read.blueShift_ >>
      read.blueBits_;
  if (stream.fail()) return;
  read.bounds_ = GRect16(left, top, right, bottom);
  // Receives only the fields that the geometry and the check depend on, then works out the rest by
  // itself.
  GBitmapImp computed;
  computed.bounds_ = read.bounds_;
  computed.bitsPerSample_ = read.bitsPerSample_;
  computed.planes_ = read.planes_;
  computed.rowAlignment_ = read.rowAlignment_;
  computed.compression_ = read.compression_;
  computed.dataSize_ = read.dataSize_;
  computed.masksGiven_ = read.masksGiven_;
  computed.redMask_ = read.redMask_;
  computed.greenMask_ = read.greenMask_;
  computed.blueMask_ = read.blueMask_;
  computed.ComputeGeometry();
  if (!computed.RestoredLayoutIsValid(read)) {
    stream.markFailed();
    return;
  }
  GPaletteTable* palette = nullptr;
  GRestoreOwned(stream, palette);
  if (stream.fail()) return;
  read.palette_ = palette;
  if (read.dataSize_ != 0) {
    // Tested before allocating, so that a damaged size word cannot ask for memory the stream could
    // never fill.
    if (!stream.canHold(read.dataSize_, 1)) {
      stream.markFailed();
      return;
    }
    read.data_ = new uint8_t[read.dataSize_];
    // Set before reading: if the read fails, the scratch store has to free this buffer.
    read.ownsData_ = 1;
    stream.get(read.data_, read.dataSize_);
    if (stream.fail()) return;
  }
  FreeData();
  delete palette_;
  // Pixels that were read are always owned, even if the saved store had only borrowed them.
  ownsData_ = read.data_ != nullptr ? 1 : read.ownsData_;
  data_ = read.data_;
  dataSize_ = read.dataSize_;
  bounds_ = read.bounds_;
  bitsPerSample_ = read.bitsPerSample_;
  planes_ = read.planes_;
  colorOrder_ = read.colorOrder_;
  compression_ = read.compression_;
  bottomUp_ = read.bottomUp_;
  rowAlignment_ = read.rowAlignment_;
  rowsPerBand_ = read.rowsPerBand_;
  bandOffset_ = read.bandOffset_;
  bandStep_ = read.bandStep_;
  workingSize_ = read.workingSize_;
  workingSizeValid_ = read.workingSizeValid_;
  stride_ = computed.stride_;
  rowBytes_ = computed.rowBytes_;
  masksGiven_ = read.masksGiven_;
  redMask_ = computed.redMask_;
  redShift_ = computed.redShift_;
  redBits_ = computed.redBits_;
  greenMask_ = computed.greenMask_;
  greenShift_ = computed.greenShift_;
  greenBits_ = computed.greenBits_;
  blueMask_ = computed.blueMask_;
  blueShift_ = computed.blueShift_;
  blueBits_ = computed.blueBits_;
  palette_ = read.palette_;
  // Ownership has moved to this store. Without clearing both pointers the scratch store would
  // delete them at the end of the function.
  read.data_ = nullptr;
  read.palette_ = nullptr;
}

// Ownership is not compared, so a store with borrowed pixels can equal its copy. The buffers are
// compared whole, padding included, and last because that costs most.
int GBitmapImp::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA()) return 0;
  const auto& imp = static_cast<const GBitmapImp&>(other);
  if (dataSize_ != imp.dataSize_ || !(bounds_ == imp.bounds_) ||
      bitsPerSample_ != imp.bitsPerSample_ || planes_ != imp.planes_ ||
      colorOrder_ != imp.colorOrder_ || compression_ != imp.compression_ ||
      bottomUp_ != imp.bottomUp_ || rowAlignment_ != imp.rowAlignment_ ||
      rowsPerBand_ != imp.rowsPerBand_ || bandOffset_ != imp.bandOffset_ ||
      bandStep_ != imp.bandStep_ || workingSize_ != imp.workingSize_ ||
      workingSizeValid_ != imp.workingSizeValid_ || stride_ != imp.stride_ ||
      rowBytes_ != imp.rowBytes_ || masksGiven_ != imp.masksGiven_ || redMask_ != imp.redMask_ ||
      greenMask_ != imp.greenMask_ || blueMask_ != imp.blueMask_ || redShift_ != imp.redShift_ ||
      greenShift_ != imp.greenShift_ || blueShift_ != imp.blueShift_ || redBits_ != imp.redBits_ ||
      greenBits_ != imp.greenBits_ || blueBits_ != imp.blueBits_) {
    return 0;
  }
  if (palette_ != nullptr && imp.palette_ != nullptr && !palette_->IsSame(*imp.palette_)) return 0;
  if (dataSize_ == 0) return 1;
  if ((data_ == nullptr) != (imp.data_ == nullptr)) return 0;
  return data_ == nullptr || std::memcmp(data_, imp.data_, dataSize_) == 0;
}

// ---------------------------------------------------------------------------
// GBitmap

GBitmap::GBitmap(const GBitmapDescription& description) : imp_(new GBitmapImp(description)) {}

// A copy shares the store and adds a holder; no pixels are duplicated.
GBitmap::GBitmap(const GBitmap& other) : GObjectBase(other), imp_(other.imp_) {
  if (imp_ != nullptr) ++imp_->holders_;
}

GBitmap& GBitmap::operator=(const GBitmap& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  // When both handles already share one store, its count goes 2, 3, 2 and the store survives the
  // release.
  if (other.imp_ != nullptr) ++other.imp_->holders_;
  Release();
  imp_ = other.imp_;
  return *this;
}

GBitmap::~GBitmap() { Release(); }

void GBitmap::Release() {
  // Clearing the pointer keeps a second call from counting this handle off twice.
  if (imp_ != nullptr && --imp_->holders_ <= 0) delete imp_;
  imp_ = nullptr;
}

GRect16& GBitmap::GetBounds(GRect16& out) const {
  // Needs a bitmap that has a store. After a release, or a restore that failed, there is none.
  out = imp_->bounds_;
  return out;
}

// x1 is exclusive and must not be less than x0, as the difference is unsigned. Five 24-bit pixels
// need (120 + 7) / 8 = 15 bytes.
uint32_t GBitmap::GetRowBytes(uint32_t x0, uint32_t x1) const {
  return (GetBitsPerPixel() * (x1 - x0) + 7) / 8;
}

uint32_t GBitmap::GetRow(uint8_t* buffer, uint32_t x0, uint32_t x1, uint32_t y,
                         int32_t mode) const {
  return imp_->GetRow(buffer, x0, x1, y, mode);
}

uint32_t GBitmap::GetWorkingSize() const {
  if (imp_->workingSizeValid_ == 0) {
    // Computed on the first request and kept in the store, so handles that share it reuse the
    // result. Compressed data is counted twice.
    imp_->workingSize_ = IsCompressed() ? 2 * imp_->dataSize_ : imp_->dataSize_;
    imp_->workingSizeValid_ = 1;
  }
  return imp_->workingSize_;
}

// Takes ownership of the palette and replaces it for all handles of this store; null removes it.
// Passing the current palette must do nothing, otherwise it would be deleted and then kept.
void GBitmap::SetPalette(GPaletteTable* palette) {
  if (palette == imp_->palette_) return;
  delete imp_->palette_;
  imp_->palette_ = palette;
}

// Turns borrowed pixels into a private copy, after which the caller's buffer is no longer used.
// The result still belongs to the store and must not be freed. Null means the data was already
// owned or there was none.
uint8_t* GBitmap::OwnData() {
  if (imp_->ownsData_ != 0) return nullptr;
  uint8_t* copy = nullptr;
  if (imp_->data_ != nullptr && imp_->dataSize_ != 0) {
    copy = new uint8_t[imp_->dataSize_];
    std::memcpy(copy, imp_->data_, imp_->dataSize_);
  }
  imp_->data_ = copy;
  imp_->ownsData_ = 1;
  return copy;
}

namespace {

uint32_t PackColor(uint8_t red, uint8_t green, uint8_t blue) {
  return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
}

// Index of the entry of `colors` (packed red, green, blue) nearest to `color`.
uint8_t NearestColor(const std::vector<uint32_t>& colors, uint32_t color) {
  // Compares sums of squared channel differences: 0x102030 and 0x102233 are 9 + 4 = 13 apart. On a
  // tie the lower index wins, since only a smaller distance replaces the best one. The list may
  // hold at most 256 colours for the index to fit a byte.
  uint32_t best = 0;
  uint64_t bestDistance = std::numeric_limits<uint64_t>::max();
  for (uint32_t i = 0; i < colors.size(); ++i) {
    uint64_t distance = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int64_t d = static_cast<int64_t>((color >> shift) & 0xFF) -
                        static_cast<int64_t>((colors[i] >> shift) & 0xFF);
      distance += static_cast<uint64_t>(d * d);
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

GPaletteTable* PaletteOf(const std::vector<uint32_t>& colors) {
  std::vector<GRGBColor> entries;
  entries.reserve(colors.size());
  for (uint32_t color : colors) {
    entries.emplace_back(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                         static_cast<uint8_t>(color), 255);
  }
  std::vector<GColorBase*> pointers;
  // Pointers are collected once the entries are complete, because a growing vector may move its
  // elements. They are valid only during this call.
  for (GRGBColor& entry : entries) pointers.push_back(&entry);
  return new GPaletteTable(pointers);
}

// A one-plane, byte-aligned store that takes `data` (`size` bytes, made with
// new[]) and `palette`.
GBitmapDescription OwnedRows(uint8_t* data, size_t size, uint32_t width, uint32_t height,
                             uint8_t bitsPerSample, GPaletteTable* palette) {
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = data;
  description.dataSize = static_cast<uint32_t>(size);
  description.rowAlignment = 1;
  // The new bitmap starts at 0, 0, whatever the position of the source. That fits GetRow, which
  // counts columns and rows from the edges of the bounds.
  description.bounds = GRect16(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  description.bitsPerSample = bitsPerSample;
  description.planes = 1;
  description.colorOrder = 1;
  description.palette = palette;
  return description;
}

}  // namespace

// Works in two steps: true colour becomes 8-bit indexes with a table of at most 256 colours, then
// a bitmap whose palette has at most two entries is packed to one bit a pixel. The result is
// assigned last, so it may be this same bitmap.
void GBitmap::ReduceToPalette(GBitmap& result) const {
  // Compressed pixels cannot be read as rows: such a bitmap is shared as is.
  if (IsNull() || IsCompressed() || GetBitsPerPixel() < 8) {
    result = *this;
    return;
  }
  const uint32_t width = Width(imp_->bounds_);
  const uint32_t height = Height(imp_->bounds_);
  // A handle of its own keeps the 8-bit source and its palette alive until the end, even when
  // `result` is this bitmap.
  GBitmap indexed = *this;
  if (GetBitsPerPixel() == 24) {
    const size_t size = static_cast<size_t>(width) * height;
    auto* pixels = new uint8_t[size == 0 ? 1 : size]();
    // The extra byte keeps the buffer from being empty at width 0.
    std::vector<uint8_t> row(3 * static_cast<size_t>(width) + 1);
    std::vector<uint32_t> colors;
    std::unordered_map<uint32_t, uint8_t> indexOf;
    for (uint32_t y = 0; y < height; ++y) {
      GetRow(row.data(), 0, width, y, kModeBgr);
      for (uint32_t x = 0; x < width; ++x) {
        // The row was asked for blue first, so red is the third byte of a pixel.
        const uint32_t color = PackColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        auto found = indexOf.find(color);
        uint8_t index = 0;
        if (found != indexOf.end()) {
          index = found->second;
        } else if (colors.size() < 256) {
          index = static_cast<uint8_t>(colors.size());
          colors.push_back(color);
          indexOf.emplace(color, index);
        } else {
          // The table is full: the nearest entry stands in (remembered, so
          // later pixels of this colour find it at once).
          index = NearestColor(colors, color);
          indexOf.emplace(color, index);
        }
        pixels[static_cast<size_t>(y) * width + x] = index;
      }
    }
    indexed = GBitmap(OwnedRows(pixels, size, width, height, 8, PaletteOf(colors)));
  }
  const GPaletteTable* palette = indexed.GetPalette();
  if (palette == nullptr || palette->Entries() > 2) {
    result = indexed;
    return;
  }
  // Rows are padded to whole bytes: a width of 10 takes 2 bytes.
  const uint32_t packedRow = (width + 7) / 8;
  const size_t size = static_cast<size_t>(packedRow) * height;
  auto* bits = new uint8_t[size == 0 ? 1 : size]();
  std::vector<uint8_t> row(indexed.GetRowBytes(0, width) + 1);
  for (uint32_t y = 0; y < height; ++y) {
    indexed.GetRow(row.data(), 0, width, y, kModeRgb);
    uint8_t* out = bits + static_cast<size_t>(y) * packedRow;
    for (uint32_t x = 0; x < width; ++x) {
      // The index itself becomes the bit, so both palette entries keep their meaning. At x = 9,
      // index 1 sets 0x80 >> 1 = 0x40 in the second byte.
      if (row[x] != 0) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
    }
  }
  // The palette has to be copied, as the original belongs to the store of `indexed` and goes with
  // it.
  result = GBitmap(OwnedRows(bits, size, width, height, 1, new GPaletteTable(*palette)));
}

RWspace GBitmap::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + 4 + rwStoreSizeOf(imp_);
}

void GBitmap::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << imp_;
}

void GBitmap::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Done before reading, so a restore that fails later leaves the handle empty instead of on its
  // former store.
  Release();
  // Shared slot: two handles saved together that share a store write it once.
  GObjectBase* restored = GRestoreShared(stream);
  if (stream.fail() || restored == nullptr) return;
  if (!restored->IsKindOf(GBitmapImp::kClassId)) {
    DisposeRefused(restored);
    stream.markFailed();
    return;
  }
  imp_ = static_cast<GBitmapImp*>(restored);
  // A restored store already counts one holder. The first handle only claims it, and each further
  // one adds itself, so two handles end with a count of 2. Counting the first one as well would
  // keep the store from ever being deleted.
  if (imp_->claimed_) {
    ++imp_->holders_;
  } else {
    imp_->claimed_ = true;
  }
}

int GBitmap::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  if (other.isA() != isA()) return 0;
  const auto& bitmap = static_cast<const GBitmap&>(other);
  // Handles of one store are equal without looking at the pixels. A handle without a store equals
  // only another without one.
  if (imp_ == bitmap.imp_) return 1;
  if (imp_ == nullptr || bitmap.imp_ == nullptr) return 0;
  return imp_->IsSame(*bitmap.imp_);
}

// ---------------------------------------------------------------------------
// GHatchPattern

namespace {

constexpr uint8_t kHatchPatterns[6][8] = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 0 horizontal band
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // 1 vertical band
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E},  // 2 top left to bottom right
    {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E},  // 3 top right to bottom left
    {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72},  // 4 diagonal cross
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // any other: cross
};

GBitmapDescription HatchDescription(int32_t style, const GColorBase& lineColor,
                                    const GColorBase& backgroundColor) {
  // A style outside 0 to 4, negative ones included, uses the last row of the table, so the index
  // cannot leave it.
  const uint8_t* pattern = kHatchPatterns[style >= 0 && style <= 4 ? style : 5];
  GBitmapDescription description;
  description.ownsData = 1;
  // Made with new[] because the store frees it with delete[]. The description itself frees
  // nothing, so it must be passed on to a bitmap.
  description.data = new uint8_t[8];
  std::memcpy(description.data, pattern, 8);
  description.dataSize = 8;
  description.rowAlignment = 1;
  description.bounds = GRect16(0, 0, 8, 8);
  description.bitsPerSample = 1;
  description.planes = 1;
  description.colorOrder = 0;
  // The order matters: clear bits take entry 0, the line colour, and set bits entry 1, the
  // background. The casts are needed because the list holds non-const pointers.
  description.palette = new GPaletteTable(std::vector<GColorBase*>{
      const_cast<GColorBase*>(&lineColor), const_cast<GColorBase*>(&backgroundColor)});
  return description;
}

}  // namespace

GHatchPattern::GHatchPattern(int32_t style, const GColorBase& lineColor,
                             const GColorBase& backgroundColor)
    : GBitmap(HatchDescription(style, lineColor, backgroundColor)) {}

// The 4 bytes are the class's own version word, which saveGuts writes after the whole bitmap.
RWspace GHatchPattern::binaryStoreSize() const { return GBitmap::binaryStoreSize() + 4; }

void GHatchPattern::saveGuts(RWvostream& stream) const {
  GBitmap::saveGuts(stream);
  stream << kVersion;
}

void GHatchPattern::restoreGuts(RWvistream& stream) {
  GBitmap::restoreGuts(stream);
  // After a failed bitmap the stream no longer stands at the version word, so reading on would
  // make no sense.
  if (stream.fail()) return;
  GReadVersion(stream, kVersion);
}
