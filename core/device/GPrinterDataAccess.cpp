/*
 * Converts numbers, strings and byte blocks to and from the raw bytes that the virtual SetValue
 * and GetValue carry, so the platform side handles no formats. Blocks build on numbers: SetBinary
 * stores a chunk count through SetDword under the plain name, and GetBinary reads it through
 * GetDword before it asks for a chunk. Nothing is kept between calls, and a failing status reaches
 * the caller just as 0 or as its default.
 */
#include "device/GPrinterDataAccess.h"

#include <algorithm>
#include <string>
#include <vector>

#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"

namespace {

constexpr uint32_t kSuccess = static_cast<uint32_t>(ERROR_SUCCESS);
constexpr uint32_t kMoreData = static_cast<uint32_t>(ERROR_MORE_DATA);

// Shifting keeps the stored order independent of the host's: 0x01020304 becomes 04 03 02 01.
void PutLittleEndian32(uint32_t value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

int32_t GPrinterDataAccess::SetDword(const RWWString& name, uint32_t value) {
  uint8_t bytes[4];
  PutLittleEndian32(value, bytes);
  return SetValue(name, REG_DWORD, bytes, 4) == kSuccess ? 1 : 0;
}

int32_t GPrinterDataAccess::SetString(const RWWString& name, const RWWString& value) {
  std::vector<uint8_t> bytes;
  bytes.reserve(value.length() * 2);
  for (const char16_t unit : value.str()) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return SetValue(name, REG_SZ, bytes.data(), static_cast<uint32_t>(bytes.size())) == kSuccess ? 1
                                                                                               : 0;
}

int32_t GPrinterDataAccess::SetBinary(const RWWString& name, const uint8_t* bytes,
                                      uint32_t length) {
  if (bytes == nullptr && length != 0) return 0;
  // The extra chunk makes the last one always shorter than kChunkSize. A length of exactly 2 *
  // kChunkSize gives 3 chunks, the last empty; length 0 gives one empty chunk, so an empty block
  // differs from the count 0 that GetBinary takes as absent.
  const uint32_t chunks = length / kChunkSize + 1;
  if (SetDword(name, chunks) == 0) return 0;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    const uint32_t offset = chunk * kChunkSize;
    const uint32_t size = std::min(length - offset, kChunkSize);
    if (SetValue(GOSFactory::PrinterDataChunkName(name, chunk), REG_BINARY,
                 size > 0 ? bytes + offset : nullptr, size) != kSuccess)
      return 0;
  }
  return 1;
}

uint32_t GPrinterDataAccess::GetDword(const RWWString& name, uint32_t defaultValue) {
  uint8_t bytes[4] = {};
  uint32_t type = REG_NONE;
  uint32_t size = 0;
  if (GetValue(name, &type, bytes, sizeof(bytes), &size) != kSuccess || type != REG_DWORD ||
      size != 4)
    return defaultValue;
  return GetLittleEndian32(bytes);
}

RWWString GPrinterDataAccess::GetString(const RWWString& name, const RWWString& defaultValue) {
  uint32_t type = REG_NONE;
  uint32_t size = 0;
  // This call only asks for the size, so ERROR_MORE_DATA is as good as success. Size 0 yields the
  // default, even for a string stored empty.
  const uint32_t status = GetValue(name, &type, nullptr, 0, &size);
  if ((status != kSuccess && status != kMoreData) || type != REG_SZ || size == 0)
    return defaultValue;
  std::vector<uint8_t> bytes(size);
  uint32_t received = 0;
  // The value may have changed since the size was asked, so type and length are checked again
  // before the bytes are used.
  if (GetValue(name, &type, bytes.data(), size, &received) != kSuccess || type != REG_SZ ||
      received == 0 || received > size)
    return defaultValue;
  std::u16string text;
  text.reserve(received / 2);
  // An odd last byte is dropped: 5 bytes give 2 units.
  for (uint32_t i = 0; i + 1 < received; i += 2)
    text += static_cast<char16_t>(bytes[i] | static_cast<char16_t>(bytes[i + 1]) << 8);
  return RWWString(text);
}

int32_t GPrinterDataAccess::GetBinary(const RWWString& name, uint8_t* buffer, uint32_t bufferSize,
                                      uint32_t* size) {
  if (size == nullptr) return 0;
  const uint32_t chunks = GetDword(name, 0);
  // A count beyond any value the driver stores is damaged data: reading it
  // would overflow the capacity and walk far beyond the caller's buffer.
  if (chunks == 0 || chunks > kMaxPrinterDataChunks) return 0;
  const uint32_t capacity = chunks * kChunkSize;
  if (buffer == nullptr || bufferSize == 0) {
    *size = capacity;
    return 1;
  }
  // The last chunk may be empty, so only the chunks before it must fit for certain. With a count
  // of 3, a buffer of 2 * kChunkSize passes here, and a longer tail then fails in the loop.
  if (bufferSize < capacity - kChunkSize) {
    *size = capacity;
    return 0;
  }
  uint32_t received = 0;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    // Since `got` never exceeds `room`, `received` stays within bufferSize and this subtraction
    // cannot wrap.
    const uint32_t room = std::min(bufferSize - received, kChunkSize);
    uint32_t type = REG_NONE;
    uint32_t got = 0;
    if (GetValue(GOSFactory::PrinterDataChunkName(name, chunk), &type, buffer + received, room,
                 &got) != kSuccess ||
        type != REG_BINARY || got > room)
      return 0;
    received += got;
  }
  *size = received;
  return 1;
}
