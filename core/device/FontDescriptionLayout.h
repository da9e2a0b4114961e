// The byte layout of a font description file (".kqd"): the list of the fonts
// of one mass-storage font source. The core's font store reads it
// (GMassStorageFonts.h); the UI extension's writer and font converters write
// it. Both sides take every offset from here.
//
// Little-endian throughout; strings are narrow and zero-terminated, their
// stored lengths counting the zero.
//
// Header (offsets from the start of the file, which is the start of the
// header block):
//    0 uint32 reserved (kept as read; 0 in a new header)
//    4 uint32 header size: fixed part, offset table and both strings
//    8 uint32 save count, raised by one at every save
//   12 uint16 description length     14 uint32 description offset
//   18 uint16 author length          20 uint32 author offset
//   24 uint32 version (0x10000 in a new header)
//   28 uint32 record count N
//   32 uint32 file offset of each record; one slot (0) when N is 0
//   then the description and the author, then the records, then "KQD".
//
// Record (offsets from the start of the record):
//    0 uint32 record size: 26 + 2n (the fixed part and its codes)
//    4 uint16 font name length        6 uint32 font name offset (= record size)
//   10 uint16 device name length     12 uint32 device name offset
//   16 uint16 weight                 18 uint16 style
//   20 byte pitch and family: bit 0 variable pitch, bits 4-7 the family
//   21 byte technology: bit 7 the record is disabled, bits 0-6 the code
//   22 int16 height                  24 uint16 symbol-set count n (1..16)
//   26 n uint16 symbol-set codes, then the font name and the device name.
#pragma once

#include <cstdint>

namespace FontDescriptionLayout {

// Header fields.
constexpr uint32_t kReserved = 0;
constexpr uint32_t kHeaderSize = 4;
constexpr uint32_t kSaveCount = 8;
constexpr uint32_t kDescriptionLength = 12;
constexpr uint32_t kDescriptionOffset = 14;
constexpr uint32_t kAuthorLength = 18;
constexpr uint32_t kAuthorOffset = 20;
constexpr uint32_t kVersion = 24;
constexpr uint32_t kRecordCount = 28;
constexpr uint32_t kRecordOffsets = 32;

// The fixed part of the header before the offset table, and the smallest
// header (and file) there is: the fixed part and one offset slot.
constexpr uint32_t kFixedHeaderSize = kRecordOffsets;
constexpr uint32_t kMinHeaderSize = kRecordOffsets + 4;
// The version a new header gets.
constexpr uint32_t kCurrentVersion = 0x10000;

// Record fields.
constexpr uint32_t kRecordSize = 0;
constexpr uint32_t kNameLength = 4;
constexpr uint32_t kNameOffset = 6;
constexpr uint32_t kDeviceNameLength = 10;
constexpr uint32_t kDeviceNameOffset = 12;
constexpr uint32_t kWeight = 16;
constexpr uint32_t kStyle = 18;
constexpr uint32_t kPitchAndFamily = 20;
constexpr uint32_t kTechnology = 21;
constexpr uint32_t kHeight = 22;
constexpr uint32_t kSymbolSetCount = 24;
constexpr uint32_t kSymbolSets = 26;

// The record's fixed part, and the most symbol-set codes a record may carry
// (the reader's record buffer holds 16).
constexpr uint32_t kRecordFixedSize = kSymbolSets;
constexpr uint32_t kMaxSymbolSets = 16;

// Bits of the technology byte.
constexpr uint8_t kDisabledBit = 0x80;
constexpr uint8_t kTechnologyCodeBits = 0x7F;

// What follows the last record.
constexpr char kTrailer[] = "KQD";
constexpr uint32_t kTrailerSize = 3;

}  // namespace FontDescriptionLayout
