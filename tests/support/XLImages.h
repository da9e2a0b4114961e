// The tests' reader of PCL XL raster: the images and raster patterns of a
// decoded job (XLDecoder.h) as pixels, with where they go, and a page put
// together from images the way a printer paints them. Its numbers are the
// format's published values, written out here independently of the writer.
//
// Read: the colour space in force (grey or RGB, with or without a palette,
// kept across PushGS and PopGS), the cursor, the raster operation, and
// the image's mapping, depth, size and blocks, uncompressed or run-length
// (PackBits); rows are padded to 4 bytes. JPEG and delta-row blocks are
// reported as errors: nothing the tests read writes them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/XLDecoder.h"

struct XLImage {
  bool pattern = false;  // a raster pattern (ReadRastPattern) rather than an image
  int32_t patternId = 0;
  int32_t x = 0;  // the cursor when the image began
  int32_t y = 0;
  uint32_t width = 0;  // source pixels
  uint32_t height = 0;
  uint32_t destinationWidth = 0;
  uint32_t destinationHeight = 0;
  int rop = 252;                  // the ROP3 in force
  std::vector<uint32_t> pixels;   // 0x00RRGGBB, row by row; grey as R = G = B
  std::vector<int> compressions;  // each block's compression mode
  std::string error;              // empty when every block read cleanly

  uint32_t At(uint32_t column, uint32_t row) const { return pixels[row * width + column]; }
};

namespace xl_images {

inline constexpr uint8_t kPadBytesMultiple = 0x6E;

// PackBits: a count n of 0..127 takes n + 1 literal bytes, -1..-127 repeats
// the next byte 1 - n times, -128 is nothing. False when the data ends
// inside a run.
inline bool UnpackBits(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  size_t i = 0;
  while (i < in.size()) {
    const auto n = static_cast<int8_t>(in[i++]);
    if (n >= 0) {
      if (i + static_cast<size_t>(n) + 1 > in.size()) return false;
      out->insert(out->end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                  in.begin() + static_cast<std::ptrdiff_t>(i + static_cast<size_t>(n) + 1));
      i += static_cast<size_t>(n) + 1;
    } else if (n != -128) {
      if (i >= in.size()) return false;
      out->insert(out->end(), static_cast<size_t>(1 - n), in[i++]);
    }
  }
  return true;
}

struct ColourState {
  bool rgb = false;
  std::vector<uint8_t> palette;  // entries of 1 (grey) or 3 (RGB) bytes
  int rop = 252;
  int32_t x = 0;
  int32_t y = 0;
};

inline int Attribute(const XLOperator& op, uint8_t id, int fallback) {
  const double value = op.Number(id);
  return value < -1e299 ? fallback : static_cast<int>(value);
}

// Pixel `column` of a padded row as 0x00RRGGBB.
inline uint32_t PixelOf(const uint8_t* row, uint32_t column, int bits, bool indexed,
                        const ColourState& colours, std::string* error) {
  uint32_t value = 0;
  const int channels = indexed || !colours.rgb ? 1 : 3;
  if (bits == 8) {
    if (channels == 3) {
      const uint8_t* p = row + column * 3;
      return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
    value = row[column];
  } else if (bits == 4) {
    value = column % 2 == 0 ? row[column / 2] >> 4 : row[column / 2] & 0xF;
  } else {
    value = row[column / 8] >> (7 - column % 8) & 1;
  }
  if (indexed) {
    const size_t entry = colours.rgb ? 3 : 1;
    if ((value + 1) * entry > colours.palette.size()) {
      if (error->empty()) *error = "index past the palette";
      return 0;
    }
    const uint8_t* p = colours.palette.data() + value * entry;
    return colours.rgb ? static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2] : p[0] * 0x010101u;
  }
  // Direct grey of 1 or 4 bits spreads over the grey levels, 0 black.
  const uint32_t grey = bits == 8 ? value : bits == 4 ? value * 17 : value * 255;
  return grey * 0x010101u;
}

}  // namespace xl_images

// The images and raster patterns among `ops` (a decoded job or a page of
// it), in their order; without `withPixels` their blocks are checked but
// their pixels not kept.
inline std::vector<XLImage> DecodeXLImages(const std::vector<XLOperator>& ops,
                                           bool withPixels = true) {
  using namespace xl_images;
  std::vector<XLImage> images;
  std::vector<ColourState> saved;
  ColourState colours;
  XLImage* open = nullptr;
  int bits = 8;
  bool indexed = false;
  uint32_t rowBytes = 0;
  uint32_t nextLine = 0;
  for (const XLOperator& op : ops) {
    switch (op.code) {
      case xl::kPushGS:
        saved.push_back(colours);
        break;
      case xl::kPopGS:
        if (!saved.empty()) {
          colours = saved.back();
          saved.pop_back();
        }
        break;
      case xl::kSetColorSpace: {
        colours.rgb = Attribute(op, xl::kColorSpace, 1) == 2;
        auto found = op.attributes.find(xl::kPaletteData);
        colours.palette =
            found != op.attributes.end() ? found->second.bytes : std::vector<uint8_t>();
        break;
      }
      case xl::kSetROP:
        colours.rop = Attribute(op, xl::kROP3, 252);
        break;
      case xl::kSetCursor:
        colours.x = static_cast<int32_t>(op.Number(xl::kPoint, 0));
        colours.y = static_cast<int32_t>(op.Number(xl::kPoint, 1));
        break;
      case xl::kBeginImage:
      case xl::kBeginRastPattern: {
        images.emplace_back();
        open = &images.back();
        open->pattern = op.code == xl::kBeginRastPattern;
        open->patternId = Attribute(op, xl::kPatternDefineID, 0);
        open->x = colours.x;
        open->y = colours.y;
        open->rop = colours.rop;
        open->width = static_cast<uint32_t>(Attribute(op, xl::kSourceWidth, 0));
        open->height = static_cast<uint32_t>(Attribute(op, xl::kSourceHeight, 0));
        open->destinationWidth = static_cast<uint32_t>(op.Number(xl::kDestinationSize, 0));
        open->destinationHeight = static_cast<uint32_t>(op.Number(xl::kDestinationSize, 1));
        const int depth = Attribute(op, xl::kColorDepth, 2);
        bits = depth == 0 ? 1 : depth == 1 ? 4 : 8;
        indexed = Attribute(op, xl::kColorMapping, 0) == 1;
        const uint32_t channels = indexed || !colours.rgb ? 1 : 3;
        const int pad = Attribute(op, kPadBytesMultiple, 4);
        rowBytes = (open->width * channels * static_cast<uint32_t>(bits) + 7) / 8;
        if (pad > 1) rowBytes = (rowBytes + pad - 1) / pad * pad;
        if (withPixels) {
          open->pixels.assign(static_cast<size_t>(open->width) * open->height, 0xFFFFFF);
        }
        nextLine = 0;
        if (indexed && colours.palette.empty()) open->error = "indexed image without a palette";
        break;
      }
      case xl::kReadImage:
      case xl::kReadRastPattern: {
        if (open == nullptr) break;
        const int mode = Attribute(op, xl::kCompressMode, 0);
        open->compressions.push_back(mode);
        const auto start = static_cast<uint32_t>(Attribute(op, xl::kStartLine, 0));
        const auto rows = static_cast<uint32_t>(Attribute(op, xl::kBlockHeight, 0));
        if (start != nextLine && open->error.empty()) open->error = "blocks out of order";
        nextLine = start + rows;
        std::vector<uint8_t> unpacked;
        const std::vector<uint8_t>* data = &op.data;
        if (mode == 1) {
          if (!UnpackBits(op.data, &unpacked) && open->error.empty()) {
            open->error = "run-length data ends inside a run";
          }
          data = &unpacked;
        } else if (mode != 0) {
          if (open->error.empty()) open->error = "compression " + std::to_string(mode);
          break;
        }
        if (data->size() != static_cast<size_t>(rowBytes) * rows && open->error.empty()) {
          open->error = "block of " + std::to_string(data->size()) + " bytes for " +
                        std::to_string(rows) + " rows of " + std::to_string(rowBytes);
        }
        for (uint32_t r = 0; withPixels && r < rows && start + r < open->height; ++r) {
          if (static_cast<size_t>(r + 1) * rowBytes > data->size()) break;
          const uint8_t* row = data->data() + static_cast<size_t>(r) * rowBytes;
          for (uint32_t c = 0; c < open->width; ++c) {
            open->pixels[static_cast<size_t>(start + r) * open->width + c] =
                PixelOf(row, c, bits, indexed, colours, &open->error);
          }
        }
        break;
      }
      case xl::kEndImage:
      case xl::kEndRastPattern:
        if (open != nullptr && nextLine != open->height && open->error.empty()) {
          open->error = "image of " + std::to_string(open->height) + " rows ends after " +
                        std::to_string(nextLine);
        }
        open = nullptr;
        break;
      default:
        break;
    }
  }
  return images;
}

// A page of 0x00RRGGBB pixels, white at first, that images are painted on
// at their cursor and source size: ROP 0xCC (source) copies, 0x88 (source
// AND target) ANDs. `layers` counts, per pixel, the images painted there.
struct XLRasterPage {
  XLRasterPage(uint32_t w, uint32_t h)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xFFFFFF), layers(pixels.size()) {}

  // False (with nothing painted) for another ROP or an image reaching off
  // the page.
  bool Paint(const XLImage& image) {
    if (image.rop != 0xCC && image.rop != 0x88) return false;
    if (image.x < 0 || image.y < 0 || image.x + image.width > width ||
        image.y + image.height > height) {
      return false;
    }
    for (uint32_t r = 0; r < image.height; ++r) {
      for (uint32_t c = 0; c < image.width; ++c) {
        const size_t at = static_cast<size_t>(image.y + r) * width + image.x + c;
        pixels[at] = image.rop == 0xCC ? image.At(c, r) : pixels[at] & image.At(c, r);
        ++layers[at];
      }
    }
    return true;
  }

  uint32_t width;
  uint32_t height;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> layers;
};
