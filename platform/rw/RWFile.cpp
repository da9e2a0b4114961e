/*
 * Reads and writes fixed-width items and raw bytes through an iostream whose buffer comes from the
 * file system in force. The constructor picks an access mode and Open attaches the buffer; the
 * item overloads convert byte order and pass through the raw Read and Write. A failed transfer
 * leaves the stream failed until a seek, ClearError or a reopening clears it.
 */
#include "rw/RWFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

// Items are little-endian on disk whatever the host.
template <typename T>
T ToLittle(T v) {
  // Reversing the bytes is its own inverse, so the same function serves reading and writing.
  if constexpr (std::endian::native == std::endian::little) return v;
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  std::memcpy(&v, bytes, sizeof(T));
  return v;
}

// On failure the item becomes zero instead of keeping its earlier value.
template <typename T>
bool ReadItem(RWFile& f, T& v) {
  T raw{};
  const bool ok = f.Read(static_cast<void*>(&raw), sizeof(T));
  v = ok ? ToLittle(raw) : T{};
  return ok;
}

template <typename T>
bool WriteItem(RWFile& f, T v) {
  const T raw = ToLittle(v);
  return f.Write(static_cast<const void*>(&raw), sizeof(T));
}

// The host's files.
class HostFileSystem final : public RWFileSystem {
 public:
  std::unique_ptr<std::streambuf> Open(const char* name, RWFileAccess access) override {
    using std::ios;
    // Without trunc, filebuf refuses to open a missing file, which is why kUpdate needs an
    // existing one while kTruncate creates it.
    ios::openmode mode = ios::in | ios::binary;
    if (access == RWFileAccess::kUpdate) mode |= ios::out;
    if (access == RWFileAccess::kTruncate) mode |= ios::out | ios::trunc;
    auto buffer = std::make_unique<std::filebuf>();
    if (buffer->open(name, mode) == nullptr) return nullptr;
    return buffer;
  }
  bool Exists(const char* name) override {
    struct stat st {};
    // A directory of that name answers false.
    return ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
  }
  bool Remove(const char* name) override { return std::remove(name) == 0; }
  bool CreateNew(const char* name) override {
    // O_EXCL makes the existence test and the creation one atomic step, so two callers cannot both
    // succeed. The descriptor serves no further purpose and is closed at once.
    const int fd = open(name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
  }
  bool MakeDirectory(const char* name) override { return mkdir(name, 0700) == 0; }
  bool RemoveDirectory(const char* name) override { return rmdir(name) == 0; }
};

HostFileSystem gHostFileSystem;
// Null stands for gHostFileSystem. Being atomic, it can be exchanged while other threads look it
// up.
std::atomic<RWFileSystem*> gFileSystem{nullptr};

}  // namespace

RWFileSystem* RWFile::SetFileSystem(RWFileSystem* system) { return gFileSystem.exchange(system); }

RWFileSystem& RWFile::FileSystem() {
  RWFileSystem* system = gFileSystem.load();
  return system != nullptr ? *system : gHostFileSystem;
}

// "rb" is read-only, but "r+b" is not, because of the plus sign. A read-only open does not create
// a missing file; it leaves the object invalid.
RWFile::RWFile(const char* name, const char* mode) : name_(name ? name : "") {
  readOnly_ =
      mode != nullptr && std::strchr(mode, 'r') != nullptr && std::strchr(mode, '+') == nullptr;
  if (readOnly_) {
    Open(RWFileAccess::kRead);
    return;
  }
  const bool truncate = mode != nullptr && std::strchr(mode, 'w') != nullptr;
  // kUpdate would fail on a missing file, so that case takes kTruncate, which creates it. A mode
  // with 'w' empties an existing file.
  Open(!truncate && Exists(name_.c_str()) ? RWFileAccess::kUpdate : RWFileAccess::kTruncate);
}

RWFile::~RWFile() { Close(); }

// Also used by Erase on an open file, so the old buffer is closed first. Setting the stream's
// buffer also resets its error state.
void RWFile::Open(RWFileAccess access) {
  Close();
  if (!name_.empty()) buffer_ = FileSystem().Open(name_.c_str(), access);
  stream_.rdbuf(buffer_.get());  // bad while nothing is open
}

// The stream is detached before the buffer is destroyed, so it does not keep a dangling pointer.
// Calling this again is harmless.
void RWFile::Close() {
  if (buffer_ != nullptr) buffer_->pubsync();
  stream_.rdbuf(nullptr);
  buffer_.reset();
}

bool RWFile::isValid() const { return buffer_ != nullptr; }

// Like the three functions after it, answers false for a null or empty name without asking the
// file system.
bool RWFile::Exists(const char* name) {
  return name != nullptr && *name != '\0' && FileSystem().Exists(name);
}

bool RWFile::Remove(const char* name) {
  return name != nullptr && *name != '\0' && FileSystem().Remove(name);
}

bool RWFile::CreateNew(const char* name) {
  return name != nullptr && *name != '\0' && FileSystem().CreateNew(name);
}

bool RWFile::MakeDirectory(const char* name) {
  return name != nullptr && *name != '\0' && FileSystem().MakeDirectory(name);
}

bool RWFile::RemoveDirectory(const char* name) {
  return name != nullptr && *name != '\0' && FileSystem().RemoveDirectory(name);
}

// All or nothing for the caller: with 3 bytes left, a 4-byte read zeroes the whole destination and
// returns false, though the 3 bytes have been consumed.
bool RWFile::Read(void* bytes, size_t n) {
  if (!isValid()) return false;
  stream_.read(static_cast<char*>(bytes), static_cast<std::streamsize>(n));
  if (static_cast<size_t>(stream_.gcount()) != n) {
    std::memset(bytes, 0, n);
    return false;
  }
  return true;
}

bool RWFile::Write(const void* bytes, size_t n) {
  if (!isValid() || readOnly_) return false;
  stream_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  return static_cast<bool>(stream_);
}

bool RWFile::Read(char& v) { return ReadItem(*this, v); }
bool RWFile::Read(unsigned char& v) { return ReadItem(*this, v); }
bool RWFile::Read(int16_t& v) { return ReadItem(*this, v); }
bool RWFile::Read(uint16_t& v) { return ReadItem(*this, v); }
bool RWFile::Read(int32_t& v) { return ReadItem(*this, v); }
bool RWFile::Read(uint32_t& v) { return ReadItem(*this, v); }
bool RWFile::Read(float& v) { return ReadItem(*this, v); }
bool RWFile::Write(char v) { return WriteItem(*this, v); }
bool RWFile::Write(unsigned char v) { return WriteItem(*this, v); }
bool RWFile::Write(int16_t v) { return WriteItem(*this, v); }
bool RWFile::Write(uint16_t v) { return WriteItem(*this, v); }
bool RWFile::Write(int32_t v) { return WriteItem(*this, v); }
bool RWFile::Write(uint32_t v) { return WriteItem(*this, v); }
bool RWFile::Write(float v) { return WriteItem(*this, v); }

// The state is cleared first because a seek on a failed stream does nothing. Both the read and the
// write position move, since a buffer may keep them apart.
bool RWFile::SeekTo(uint64_t offset) {
  if (!isValid()) return false;
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(offset));
  stream_.seekp(static_cast<std::streamoff>(offset));
  return static_cast<bool>(stream_);
}

bool RWFile::SeekToEnd() {
  if (!isValid()) return false;
  stream_.clear();
  stream_.seekg(0, std::ios::end);
  stream_.seekp(0, std::ios::end);
  return static_cast<bool>(stream_);
}

// Zero also stands for a failed stream, where tellg answers -1.
uint64_t RWFile::CurOffset() {
  if (!isValid()) return 0;
  const auto pos = stream_.tellg();
  return pos == std::streampos(-1) ? 0 : static_cast<uint64_t>(pos);
}

uint64_t RWFile::Size() {
  if (!isValid()) return 0;
  // Measured on the open file, so what this object wrote counts whatever
  // layer lies beneath; the position is kept.
  buffer_->pubsync();
  // Works on the buffer directly, so the stream's error flags neither block the measurement nor
  // change.
  const auto here = buffer_->pubseekoff(0, std::ios::cur, std::ios::in);
  const auto end = buffer_->pubseekoff(0, std::ios::end, std::ios::in);
  if (here != std::streampos(-1)) buffer_->pubseekpos(here, std::ios::in);
  return end == std::streampos(-1) ? 0 : static_cast<uint64_t>(end);
}

// Compares positions, so it is true as soon as the last byte has been read, without a read having
// to fail first.
bool RWFile::Eof() { return !isValid() || CurOffset() >= Size(); }

bool RWFile::Flush() {
  stream_.flush();
  return static_cast<bool>(stream_);
}

// Reaching the end alone does not count; a short read does, because it sets failbit as well.
bool RWFile::Error() const { return !isValid() || stream_.fail(); }

void RWFile::ClearError() {
  if (isValid()) stream_.clear();
}

// Reopens the same name with truncation, which puts the position back at 0. If that fails, the
// object is left closed.
bool RWFile::Erase() {
  if (!isValid() || readOnly_) return false;
  Open(RWFileAccess::kTruncate);
  return isValid();
}
