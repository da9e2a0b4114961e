#include "RWFile.h"

#include <sys/stat.h>

#include <bit>
#include <cstring>
#include <filesystem>

namespace {

// Items are little-endian on disk whatever the host.
template <typename T>
T ToLittle(T v) {
  if constexpr (std::endian::native == std::endian::little) return v;
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  std::memcpy(&v, bytes, sizeof(T));
  return v;
}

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

}  // namespace

RWFile::RWFile(const char* name, const char* mode) : name_(name ? name : "") {
  using std::ios;
  readOnly_ = mode != nullptr && std::strchr(mode, 'r') != nullptr && std::strchr(mode, '+') == nullptr;
  if (readOnly_) {
    file_.open(name_, ios::in | ios::binary);
    return;
  }
  const bool truncate = mode != nullptr && std::strchr(mode, 'w') != nullptr;
  if (!truncate && Exists(name_.c_str())) {
    file_.open(name_, ios::in | ios::out | ios::binary);
  } else {
    file_.open(name_, ios::in | ios::out | ios::binary | ios::trunc);
  }
}

RWFile::~RWFile() {
  if (file_.is_open()) file_.close();
}

bool RWFile::isValid() const { return file_.is_open(); }

bool RWFile::Exists(const char* name) {
  struct stat st {};
  return name != nullptr && ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

bool RWFile::Read(void* bytes, size_t n) {
  if (!file_.is_open()) return false;
  file_.read(static_cast<char*>(bytes), static_cast<std::streamsize>(n));
  if (static_cast<size_t>(file_.gcount()) != n) {
    std::memset(bytes, 0, n);
    return false;
  }
  return true;
}

bool RWFile::Write(const void* bytes, size_t n) {
  if (!file_.is_open() || readOnly_) return false;
  file_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  return static_cast<bool>(file_);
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

bool RWFile::SeekTo(uint64_t offset) {
  if (!file_.is_open()) return false;
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(offset));
  file_.seekp(static_cast<std::streamoff>(offset));
  return static_cast<bool>(file_);
}

bool RWFile::SeekToEnd() {
  if (!file_.is_open()) return false;
  file_.clear();
  file_.seekg(0, std::ios::end);
  file_.seekp(0, std::ios::end);
  return static_cast<bool>(file_);
}

uint64_t RWFile::CurOffset() {
  if (!file_.is_open()) return 0;
  const auto pos = file_.tellg();
  return pos == std::streampos(-1) ? 0 : static_cast<uint64_t>(pos);
}

uint64_t RWFile::Size() {
  std::error_code ec;
  file_.flush();
  const auto size = std::filesystem::file_size(name_, ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

bool RWFile::Eof() { return !file_.is_open() || CurOffset() >= Size(); }

bool RWFile::Flush() {
  file_.flush();
  return static_cast<bool>(file_);
}

bool RWFile::Error() const { return !file_.is_open() || file_.fail(); }

void RWFile::ClearError() { file_.clear(); }

bool RWFile::Erase() {
  if (!file_.is_open() || readOnly_) return false;
  file_.close();
  file_.open(name_, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
  return file_.is_open();
}
