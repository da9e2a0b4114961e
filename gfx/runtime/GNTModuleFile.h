// GNTModuleFile and GNTFileStream: the readers and writers the kernel
// services object hands out, over the engine's modules and the library's
// files (which go through the kernel file functions, kernel/KernelFileBuffer.h).
//
// Kinds: 0 portable, 1 binary, 2 endian-tagged (host order); any other kind
// gives no virtual stream (GetStream answers null). A file that cannot be
// opened also leaves the object without a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ddi/DdiTypes.h"
#include "foundation/GStreamWrappers.h"

class GNTModuleFile : public GStreamReaderBase {
 public:
  // Reads `length` bytes at `bytes`, which stay the caller's and must outlive
  // the object.
  GNTModuleFile(const void* bytes, size_t length, int32_t kind);
  // Loads the terminated NT path as an engine module and reads its view; the
  // module is freed with the object.
  GNTModuleFile(const WCHAR* fileName, int32_t kind);
  ~GNTModuleFile() override;
  GNTModuleFile(const GNTModuleFile&) = delete;
  GNTModuleFile& operator=(const GNTModuleFile&) = delete;

  RWvistream* GetStream() override { return reader_ ? reader_->GetStream() : nullptr; }
  uint64_t GetPosition() override { return reader_ ? reader_->GetPosition() : 0; }

 private:
  HANDLE module_ = nullptr;
  std::unique_ptr<GStreamReader> reader_;
};

class GNTFileStream : public GStreamWriterBase {
 public:
  // Writes into `capacity` bytes at `buffer`; writing more fails the stream.
  GNTFileStream(void* buffer, size_t capacity, int32_t kind);
  // Creates or empties the named file and writes into it.
  GNTFileStream(const RWWString& fileName, int32_t kind);
  ~GNTFileStream() override;
  GNTFileStream(const GNTFileStream&) = delete;
  GNTFileStream& operator=(const GNTFileStream&) = delete;

  RWvostream* GetStream() override { return writer_ ? writer_->GetStream() : nullptr; }
  // Bytes written so far.
  uint64_t GetPosition() override { return writer_ ? writer_->GetPosition() : 0; }

 private:
  std::unique_ptr<GStreamWriter> writer_;  // null when the file did not open
};
