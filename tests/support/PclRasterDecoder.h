// A decoder of PCL raster rows for the tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Decoder of PCL raster rows, written from the published definitions of the
// compression methods (not from the encoders):
//  0  unencoded: the row's bytes.
//  2  TIFF PackBits: control byte n; 0..127: n + 1 literal bytes follow;
//     -127..-1: the next byte repeated 1 - n times; -128: no operation.
//  3  delta row: command byte, high 3 bits = replacement bytes - 1, low 5 bits
//     = offset from the current byte; an offset of 31 is followed by offset
//     bytes that are added, continuing while a byte is 255. The current byte
//     moves past the replaced bytes.
//  5  adaptive: blocks of a command byte and a 16-bit big-endian count;
//     commands 0, 2 and 3 carry one row of that method in `count` bytes,
//     command 5 repeats the seed row `count` times.
// Every decoded row becomes the seed row; rows are cut or zero-filled to the
// row width.
class PclRasterDecoder {
 public:
  explicit PclRasterDecoder(size_t rowBytes) : seed_(rowBytes, 0) {}

  // False for malformed data.
  bool Transfer(int method, const std::vector<uint8_t>& data) {
    if (method != 5) return DecodeRow(method, data.data(), data.size());
    size_t i = 0;
    while (i < data.size()) {
      if (data.size() - i < 3) return false;
      const int command = data[i];
      const size_t count = static_cast<size_t>(data[i + 1]) << 8 | data[i + 2];
      i += 3;
      if (command == 5) {
        for (size_t k = 0; k < count; ++k) rows.push_back(seed_);
        continue;
      }
      if (data.size() - i < count || !DecodeRow(command, data.data() + i, count)) return false;
      i += count;
    }
    return true;
  }
  void ResetSeed() { std::fill(seed_.begin(), seed_.end(), 0); }

  std::vector<std::vector<uint8_t>> rows;

 private:
  bool DecodeRow(int method, const uint8_t* data, size_t size) {
    std::vector<uint8_t> row(seed_.size(), 0);
    switch (method) {
      case 0:
        std::copy(data, data + std::min(size, row.size()), row.begin());
        break;
      case 2: {
        std::vector<uint8_t> expanded;
        for (size_t i = 0; i < size;) {
          const int n = static_cast<int8_t>(data[i++]);
          if (n >= 0) {
            if (size - i < static_cast<size_t>(n) + 1) return false;
            expanded.insert(expanded.end(), data + i, data + i + n + 1);
            i += n + 1;
          } else if (n != -128) {
            if (i >= size) return false;
            expanded.insert(expanded.end(), static_cast<size_t>(1 - n), data[i++]);
          }
        }
        std::copy(expanded.begin(), expanded.begin() + std::min(expanded.size(), row.size()),
                  row.begin());
        break;
      }
      case 3: {
        row = seed_;
        size_t position = 0;
        for (size_t i = 0; i < size;) {
          const uint8_t command = data[i++];
          const size_t count = (command >> 5) + 1;
          size_t offset = command & 0x1F;
          if (offset == 31) {
            uint8_t more = 255;
            while (more == 255) {
              if (i >= size) return false;
              more = data[i++];
              offset += more;
            }
          }
          position += offset;
          for (size_t k = 0; k < count; ++k, ++position) {
            if (i >= size) return false;
            const uint8_t byte = data[i++];
            if (position < row.size()) row[position] = byte;
          }
        }
        break;
      }
      default:
        return false;
    }
    seed_ = row;
    rows.push_back(row);
    return true;
  }

  std::vector<uint8_t> seed_;
};
