#include "foundation/GStreamWrappers.h"

#include <fstream>

#include "foundation/GStringConversion.h"
#include "rw/RWMemoryBuf.h"
#if ZR_KERNEL_BUILD
#include "runtime/KernelFileBuffer.h"
#include "runtime/KernelFiles.h"
#endif

namespace {

std::string NarrowName(const RWWString& fileName) {
  RWCString narrow;
  WideToNarrow(fileName, narrow);
  return narrow.str();
}

}  // namespace

GStreamReader::GStreamReader(const void* buffer, size_t length, int32_t kind)
    : buffer_(std::make_unique<RWMemoryBuf>(buffer, length)),
      bytes_(std::make_unique<std::istream>(buffer_.get())) {
  Wrap(kind);
}

#if ZR_KERNEL_BUILD
// The driver's files go through the native file functions; a file that
// cannot be opened leaves a stream that fails every read.
GStreamReader::GStreamReader(const RWWString& fileName, int32_t kind)
    : buffer_(KernelFileBuffer::Open(NarrowName(fileName).c_str(), kOpenReadOnly | kOpenBinary)),
      bytes_(std::make_unique<std::istream>(buffer_.get())) {
  Wrap(kind);
}
#else
GStreamReader::GStreamReader(const RWWString& fileName, int32_t kind)
    : bytes_(
          std::make_unique<std::ifstream>(NarrowName(fileName), std::ios::in | std::ios::binary)) {
  Wrap(kind);
}
#endif

GStreamReader::~GStreamReader() {
  stream_.reset();
  bytes_.reset();
}

void GStreamReader::Wrap(int32_t kind) {
  switch (kind) {
    case kStreamPortable:
      stream_ = std::make_unique<RWpistream>(*bytes_);
      break;
    case kStreamBinary:
      stream_ = std::make_unique<RWbistream>(*bytes_);
      break;
    case kStreamEndian:
      stream_ = std::make_unique<RWeistream>(*bytes_);
      break;
    default:
      break;
  }
}

uint64_t GStreamReader::GetPosition() {
  const auto pos = bytes_->tellg();
  return pos == std::streampos(-1) ? 0 : static_cast<uint64_t>(pos);
}

GStreamWriter::GStreamWriter(void* buffer, size_t length, int32_t kind)
    : buffer_(std::make_unique<RWMemoryBuf>(buffer, length)),
      bytes_(std::make_unique<std::ostream>(buffer_.get())) {
  Wrap(kind);
}

#if ZR_KERNEL_BUILD
GStreamWriter::GStreamWriter(const RWWString& fileName, int32_t kind)
    : buffer_(KernelFileBuffer::Open(NarrowName(fileName).c_str(),
                                     kOpenWriteOnly | kOpenCreate | kOpenTruncate | kOpenBinary)),
      bytes_(std::make_unique<std::ostream>(buffer_.get())) {
  Wrap(kind);
}
#else
GStreamWriter::GStreamWriter(const RWWString& fileName, int32_t kind)
    : bytes_(std::make_unique<std::ofstream>(NarrowName(fileName),
                                             std::ios::out | std::ios::trunc | std::ios::binary)) {
  Wrap(kind);
}
#endif

GStreamWriter::~GStreamWriter() {
  stream_.reset();
  bytes_.reset();
}

void GStreamWriter::Wrap(int32_t kind) {
  switch (kind) {
    case kStreamPortable:
      stream_ = std::make_unique<RWpostream>(*bytes_);
      break;
    case kStreamBinary:
      stream_ = std::make_unique<RWbostream>(*bytes_);
      break;
    case kStreamEndian:
      stream_ = std::make_unique<RWeostream>(*bytes_, RWeostream::HostEndian);
      break;
    default:
      break;
  }
}

uint64_t GStreamWriter::GetPosition() {
  if (stream_) stream_->flush();
  const auto pos = bytes_->tellp();
  return pos == std::streampos(-1) ? 0 : static_cast<uint64_t>(pos);
}
