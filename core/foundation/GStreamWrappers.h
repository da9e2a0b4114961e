// Stream wrappers: a virtual stream of one of the three kinds over a memory
// buffer or a file, owning both layers and closing them in the right order
// (the virtual stream first, so buffered output reaches the bytes beneath).
//
// Kinds: 0 portable, 1 binary, 2 endian-tagged (host order); any other kind
// gives no virtual stream (GetStream answers null; callers test it).
// Files come from the process's file system (RWFile::FileSystem): the host's
// files, or the engine's in the graphics driver. A file that cannot be opened
// leaves a failed byte stream (IsOpen answers false); the virtual stream then
// fails on first use. A writer over a buffer never writes past `length`
// bytes: writing more fails the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>

#include "rw/RWWString.h"
#include "rw/RWvstream.h"

enum GStreamKind : int32_t {
  kStreamPortable = 0,
  kStreamBinary = 1,
  kStreamEndian = 2,
};

class GStreamReaderBase {
 public:
  virtual ~GStreamReaderBase() = default;
  virtual RWvistream* GetStream() = 0;
  virtual uint64_t GetPosition() = 0;
};

class GStreamWriterBase {
 public:
  virtual ~GStreamWriterBase() = default;
  virtual RWvostream* GetStream() = 0;
  virtual uint64_t GetPosition() = 0;
};

class GStreamReader : public GStreamReaderBase {
 public:
  GStreamReader(const void* buffer, size_t length, int32_t kind);
  GStreamReader(const RWWString& fileName, int32_t kind);
  ~GStreamReader() override;

  RWvistream* GetStream() override { return stream_.get(); }
  uint64_t GetPosition() override;
  // False for a file that could not be opened; true for a buffer.
  bool IsOpen() const { return buffer_ != nullptr; }

 private:
  void Wrap(int32_t kind);
  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<std::istream> bytes_;
  std::unique_ptr<RWvistream> stream_;
};

class GStreamWriter : public GStreamWriterBase {
 public:
  GStreamWriter(void* buffer, size_t length, int32_t kind);
  GStreamWriter(const RWWString& fileName, int32_t kind);
  ~GStreamWriter() override;

  RWvostream* GetStream() override { return stream_.get(); }
  // Bytes written so far; after a save into a buffer, the stored length.
  uint64_t GetPosition() override;
  // False for a file that could not be opened; true for a buffer.
  bool IsOpen() const { return buffer_ != nullptr; }

 private:
  void Wrap(int32_t kind);
  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<std::ostream> bytes_;
  std::unique_ptr<RWvostream> stream_;
};
