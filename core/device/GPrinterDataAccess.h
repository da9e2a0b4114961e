// GPrinterDataAccess: one printer's data values as the platform keeps them
// (the spooler's calls in user mode, the engine's in the graphics driver),
// and the typed printer-data operations of the services object, written once
// over them: numbers as REG_DWORD (4 little-endian bytes), strings as REG_SZ
// without a terminator (2 little-endian bytes per unit), byte blocks in the
// chunks GOSFactory.h describes.
//
// Each operation answers as the matching services operation does: the set
// operations 1 on success, else 0; the get operations their default (or 0)
// when the value is missing, of another type or damaged. A block whose stored
// chunk count is 0 or above kMaxPrinterDataChunks reads as absent, and every
// chunk is read into no more than the room it may fill.
#pragma once

#include <cstdint>

#include "device/GOSFactory.h"
#include "rw/RWWString.h"

class GPrinterDataAccess {
 public:
  static constexpr uint32_t kChunkSize = GOSFactory::kPrinterDataChunk;
  // 16 MiB of chunks: far beyond any value the driver stores.
  static constexpr uint32_t kMaxPrinterDataChunks = (16u << 20) / kChunkSize;

  virtual ~GPrinterDataAccess() = default;

  // The platform's calls: a Win32 status (0 for success). GetValue with a
  // null `data` and `size` 0 asks for the value's size in `*needed`.
  virtual uint32_t SetValue(const RWWString& name, uint32_t type, const uint8_t* data,
                            uint32_t size) = 0;
  virtual uint32_t GetValue(const RWWString& name, uint32_t* type, uint8_t* data, uint32_t size,
                            uint32_t* needed) = 0;

  int32_t SetDword(const RWWString& name, uint32_t value);
  int32_t SetString(const RWWString& name, const RWWString& value);
  // The chunk count under `name`, then the chunks in order; the first
  // failing chunk ends the write with 0.
  int32_t SetBinary(const RWWString& name, const uint8_t* bytes, uint32_t length);
  uint32_t GetDword(const RWWString& name, uint32_t defaultValue);
  RWWString GetString(const RWWString& name, const RWWString& defaultValue);
  // No buffer (or size 0): 1 and the capacity (count x chunk size) in
  // `*size`. A buffer shorter than the capacity less one chunk: 0 and the
  // capacity. Otherwise 1 and the bytes read, or 0 when a chunk fails.
  int32_t GetBinary(const RWWString& name, uint8_t* buffer, uint32_t bufferSize, uint32_t* size);
};
