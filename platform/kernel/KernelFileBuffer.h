// The driver library's file streams: a stream buffer over a native file
// handle (KernelFiles.h), and the file system that sends every file of the
// library through it: record files (RWFile) and, through RWFile's file
// system, the class library's stream readers and writers and file channels.
//
// Reads and writes are buffered, as a file stream's: written bytes reach the
// file when the buffer is full, on a flush (sync), a seek, a read, and when
// the buffer is destroyed. A write failure therefore shows at the latest
// when the stream is flushed. Writes of a buffer's size or more go to the
// file at once. Positions are 32-bit, as the native layer's: a seek to
// 0x7FFFFFFF or beyond fails.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <streambuf>

#include "ddi/DdiTypes.h"
#include "rw/RWFile.h"

class KernelFileBuffer : public std::streambuf {
 public:
  // Takes over `handle` (may be null: nothing can then be read or written)
  // and closes it at the end.
  explicit KernelFileBuffer(HANDLE handle) : handle_(handle) {}
  ~KernelFileBuffer() override;
  KernelFileBuffer(const KernelFileBuffer&) = delete;
  KernelFileBuffer& operator=(const KernelFileBuffer&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }

  // Opens the narrow NT name with the C runtime's open flags (KernelFiles.h);
  // null when the native open fails.
  static std::unique_ptr<KernelFileBuffer> Open(const char* name, int32_t openFlags);

 protected:
  int_type underflow() override;
  std::streamsize xsputn(const char_type* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
  int sync() override;

 private:
  // Gives back what was read ahead: the native position moves back to the
  // caller's position. False when the native seek fails.
  bool DropReadAhead();
  // Writes what the put area holds. False when the file took less.
  bool Drain();
  // Makes the caller's position the native one: drains the put area and
  // gives back the read-ahead.
  bool Settle() { return Drain() && DropReadAhead(); }

  HANDLE handle_;
  // The get area or the put area, never both at once.
  std::array<char, 4096> buffer_{};
};

// The RWFile file system of the driver library: names are narrow NT paths,
// opened, tested and deleted through the native file functions.
class KernelRWFileSystem final : public RWFileSystem {
 public:
  std::unique_ptr<std::streambuf> Open(const char* name, RWFileAccess access) override;
  bool Exists(const char* name) override;
  bool Remove(const char* name) override;
  bool CreateNew(const char* name) override;
  bool MakeDirectory(const char* name) override;
  bool RemoveDirectory(const char* name) override;
};
