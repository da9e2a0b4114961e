#include "runtime/GNTModuleFile.h"

#include <array>

#include "ddi/DdiModules.h"
#include "runtime/KernelFiles.h"

GNTModuleFile::GNTModuleFile(const void* bytes, size_t length, int32_t kind)
    : reader_(std::make_unique<GStreamReader>(bytes, length, kind)) {}

GNTModuleFile::GNTModuleFile(const WCHAR* fileName, int32_t kind)
    : module_(EngLoadModule(fileName)) {
  if (module_ == nullptr) return;
  ULONG size = 0;
  void* view = EngMapModule(module_, &size);
  if (view == nullptr) return;
  reader_ = std::make_unique<GStreamReader>(view, size, kind);
}

GNTModuleFile::~GNTModuleFile() {
  reader_.reset();  // before the view it reads goes away
  EngFreeModule(module_);
}

namespace {

// An output buffer over a kernel file handle; closes the handle at the end.
class GKernelFileBuffer : public std::streambuf {
 public:
  explicit GKernelFileBuffer(HANDLE handle) : handle_(handle) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  ~GKernelFileBuffer() override {
    Drain();
    if (handle_ != nullptr) KMFileClose(handle_);
  }
  bool IsOpen() const { return handle_ != nullptr; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Drain() ? 0 : -1; }
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode /*which*/) override {
    if (offset != 0 || direction != std::ios_base::cur || handle_ == nullptr) {
      return pos_type(off_type(-1));
    }
    return pos_type(off_type(written_ + (pptr() - pbase())));
  }

 private:
  bool Drain() {
    auto pending = static_cast<uint32_t>(pptr() - pbase());
    if (pending == 0) return true;
    if (handle_ == nullptr ||
        KMFileWrite(handle_, pbase(), pending) != static_cast<int32_t>(pending)) {
      return false;
    }
    written_ += pending;
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }

  HANDLE handle_;
  uint64_t written_ = 0;
  std::array<char, 4096> buffer_{};
};

}  // namespace

GNTFileStream::GNTFileStream(void* buffer, size_t capacity, int32_t kind)
    : memory_(std::make_unique<GStreamWriter>(buffer, capacity, kind)) {}

GNTFileStream::GNTFileStream(const char* fileName, int32_t kind) {
  int32_t flags = kOpenWriteOnly | kOpenCreate | kOpenTruncate;
  if (kind == kStreamBinary || kind == kStreamEndian) flags |= kOpenBinary;
  constexpr int32_t kPermission = 0644;  // 420
  auto file = std::make_unique<GKernelFileBuffer>(KMFileOpen(fileName, flags, kPermission));
  if (!file->IsOpen()) return;
  bytes_ = std::make_unique<std::ostream>(file.get());
  file_ = std::move(file);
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

GNTFileStream::~GNTFileStream() {
  stream_.reset();  // its buffered output reaches the bytes beneath first
  if (bytes_) bytes_->flush();
  bytes_.reset();
  file_.reset();
  memory_.reset();
}

RWvostream* GNTFileStream::GetStream() { return memory_ ? memory_->GetStream() : stream_.get(); }

uint64_t GNTFileStream::GetPosition() {
  if (memory_) return memory_->GetPosition();
  if (!bytes_) return 0;
  if (stream_) stream_->flush();
  auto position = bytes_->tellp();
  return position == std::streampos(-1) ? 0 : static_cast<uint64_t>(position);
}
