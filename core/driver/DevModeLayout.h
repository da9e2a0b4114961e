// The byte layout of the driver's DEVMODE record: the 220-byte public DEVMODEW
// part followed by the driver's 952-byte private part, 1172 bytes in all.
//
// The record is the format the spooler stores, applications pass back and the
// graphics driver reads, so it is never a C++ struct: every field is read and
// written at its offset, little-endian, through the accessors below.
//
// Private part (offsets from the start of the record):
//   220 total size (1172)           222 private header size (46)
//   224 model name, 32 narrow bytes  256 application flags (32-bit)
//   260 time-zone bias (minutes)    262 private layout version (4)
//   264 settings format version     266 used length of the packed settings
//   268 data capacity (902)         270 the packed settings, 902 bytes
#pragma once

#include <cstddef>
#include <cstdint>

namespace DevModeLayout {

// Sizes.
constexpr uint32_t kTotalSize = 1172;
constexpr uint32_t kPublicSize = 220;
constexpr uint32_t kPrivateHeaderSize = 46;
// The data area: the two length words and the packed settings bytes.
constexpr uint32_t kPrivateDataSize = 906;
constexpr uint32_t kDataCapacity = kPrivateDataSize - 4;
// The smallest record whose header (through dmDriverExtra) can be read.
constexpr uint32_t kHeaderBytes = 72;
// Names: 32 UTF-16 units in the public part, 32 bytes in the private part;
// at most 31 characters, the last unit always 0.
constexpr uint32_t kNameUnits = 32;
constexpr uint32_t kModelNameBytes = 32;

// Fixed values of the driver's own records.
constexpr uint16_t kSpecVersion = 0x401;
constexpr uint16_t kDriverVersion = 24;
constexpr uint16_t kPrivateLayoutVersion = 4;
// The version of the persisted settings format that the packed settings are
// written in. Defined once, here; records of another format are not the
// driver's own.
constexpr uint16_t kSettingsFormatVersion = 50;

// Public fields.
constexpr size_t kDeviceName = 0;
constexpr size_t kSpecVersionField = 64;
constexpr size_t kDriverVersionField = 66;
constexpr size_t kSize = 68;
constexpr size_t kDriverExtra = 70;
constexpr size_t kFields = 72;
constexpr size_t kOrientation = 76;
constexpr size_t kPaperSize = 78;
constexpr size_t kPaperLength = 80;
constexpr size_t kPaperWidth = 82;
constexpr size_t kScale = 84;
constexpr size_t kCopies = 86;
constexpr size_t kDefaultSource = 88;
constexpr size_t kPrintQuality = 90;
constexpr size_t kColor = 92;
constexpr size_t kDuplex = 94;
constexpr size_t kYResolution = 96;
constexpr size_t kTTOption = 98;
constexpr size_t kCollate = 100;
constexpr size_t kFormName = 102;
constexpr size_t kLogPixels = 166;
// dmBitsPerPel .. dmPanningHeight: thirteen 32-bit fields.
constexpr size_t kBitsPerPel = 168;
constexpr size_t kICMMethod = 188;
constexpr size_t kICMIntent = 192;

// Private fields.
constexpr size_t kTotalSizeField = 220;
constexpr size_t kHeaderSizeField = 222;
constexpr size_t kModelName = 224;
constexpr size_t kAppFlags = 256;
constexpr size_t kTimeZoneBias = 260;
constexpr size_t kLayoutVersion = 262;
constexpr size_t kFormatVersion = 264;
constexpr size_t kUsedLength = 266;
constexpr size_t kCapacity = 268;
constexpr size_t kData = 270;

// dmFields bits. The ICM fields are marked with the driver's own bits, not
// the published 0x00800000 and 0x01000000, everywhere in the system.
constexpr uint32_t kOrientationBit = 0x1;
constexpr uint32_t kPaperSizeBit = 0x2;
constexpr uint32_t kPaperLengthBit = 0x4;
constexpr uint32_t kPaperWidthBit = 0x8;
constexpr uint32_t kCopiesBit = 0x100;
constexpr uint32_t kDefaultSourceBit = 0x200;
constexpr uint32_t kPrintQualityBit = 0x400;
constexpr uint32_t kColorBit = 0x800;
constexpr uint32_t kDuplexBit = 0x1000;
constexpr uint32_t kYResolutionBit = 0x2000;
constexpr uint32_t kCollateBit = 0x8000;
constexpr uint32_t kFormNameBit = 0x10000;
constexpr uint32_t kICMMethodBit = 0x02000000;
constexpr uint32_t kICMIntentBit = 0x04000000;

// Field values.
constexpr int16_t kPortrait = 1;
constexpr int16_t kLandscape = 2;
constexpr int16_t kMonochrome = 1;
constexpr int16_t kColour = 2;
constexpr int16_t kSimplex = 1;
constexpr int16_t kDuplexVertical = 2;
constexpr int16_t kDuplexHorizontal = 3;
// dmDefaultSource: the source is chosen by the form.
constexpr int16_t kSourceFormSource = 15;

// Little-endian accessors. The caller guarantees the bytes exist.
inline uint16_t ReadU16(const uint8_t* record, size_t offset) {
  return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}
inline int16_t ReadI16(const uint8_t* record, size_t offset) {
  return static_cast<int16_t>(ReadU16(record, offset));
}
inline uint32_t ReadU32(const uint8_t* record, size_t offset) {
  return static_cast<uint32_t>(record[offset]) | (static_cast<uint32_t>(record[offset + 1]) << 8) |
         (static_cast<uint32_t>(record[offset + 2]) << 16) |
         (static_cast<uint32_t>(record[offset + 3]) << 24);
}
inline void WriteU16(uint8_t* record, size_t offset, uint16_t value) {
  record[offset] = static_cast<uint8_t>(value);
  record[offset + 1] = static_cast<uint8_t>(value >> 8);
}
inline void WriteI16(uint8_t* record, size_t offset, int16_t value) {
  WriteU16(record, offset, static_cast<uint16_t>(value));
}
inline void WriteU32(uint8_t* record, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace DevModeLayout
