#include "foundation/GStreamWrappers.h"

#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"
#include "rw/RWMemoryBuf.h"
#include "rw/RWReadAheadBuf.h"

namespace {

std::string NarrowName(const RWWString& fileName) {
  RWCString narrow;
  WideToNarrow(fileName, narrow);
  return narrow.str();
}

// The named file read in blocks, or null when it cannot be opened.
std::unique_ptr<std::streambuf> OpenForReading(const RWWString& fileName) {
  std::unique_ptr<std::streambuf> file =
      RWFile::FileSystem().Open(NarrowName(fileName).c_str(), RWFileAccess::kRead);
  if (file == nullptr) return nullptr;
  return std::make_unique<RWReadAheadBuf>(std::move(file));
}

}  // namespace

GStreamReader::GStreamReader(const void* buffer, size_t length, int32_t kind)
    : buffer_(std::make_unique<RWMemoryBuf>(buffer, length)),
      bytes_(std::make_unique<std::istream>(buffer_.get())) {
  Wrap(kind);
}

// The file comes from the process's file system (RWFile.h): the host's files,
// or the engine's in the graphics driver. A file that cannot be opened leaves
// a stream that fails every read. Restores ask the position and the bytes
// left before each item; the read-ahead buffer answers them without a call to
// the file.
GStreamReader::GStreamReader(const RWWString& fileName, int32_t kind)
    : buffer_(OpenForReading(fileName)), bytes_(std::make_unique<std::istream>(buffer_.get())) {
  Wrap(kind);
}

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

GStreamWriter::GStreamWriter(const RWWString& fileName, int32_t kind)
    : buffer_(RWFile::FileSystem().Open(NarrowName(fileName).c_str(), RWFileAccess::kTruncate)),
      bytes_(std::make_unique<std::ostream>(buffer_.get())) {
  Wrap(kind);
}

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
