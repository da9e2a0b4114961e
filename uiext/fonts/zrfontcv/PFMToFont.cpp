// PFMToFont: the face name a printer font metrics (PFM) file gives its font,
// for the screen font that stands for it, with the font's point size
// appended when asked ("Courier 12").
//
// int32_t PFMToFont(const char* path, char* name, int32_t nameSize,
//                   uint32_t* detail, int32_t appendPointSize)
//   0: `name` holds the face name (cut to nameSize - 1 bytes, terminated).
//   1: the file cannot be opened or read; `*detail` is the system's error
//      number.
//   2: the file is not a PFM this reader understands (shorter than its
//      117-byte header, 64535 bytes or more, or a face name outside the
//      file); `*detail` is 0.
//   3: no name buffer was given.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderSize = 117;
constexpr size_t kMaxFileSize = 64535;
constexpr size_t kPointsOffset = 68;  // dfPoints, 16 bits
constexpr size_t kFaceOffset = 105;   // dfFace, 32-bit file offset

uint32_t Word16(const std::vector<char>& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

uint32_t Word32(const std::vector<char>& bytes, size_t at) {
  return Word16(bytes, at) | Word16(bytes, at + 2) << 16;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t PFMToFont(const char* path, char* name,
                                                                    int32_t nameSize,
                                                                    uint32_t* detail,
                                                                    int32_t appendPointSize) {
  uint32_t ignored = 0;
  if (detail == nullptr) detail = &ignored;
  *detail = 0;
  if (name == nullptr || nameSize <= 0) return 3;
  name[0] = '\0';
  if (path == nullptr) {
    *detail = EINVAL;
    return 1;
  }
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *detail = errno != 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(ENOENT);
    return 1;
  }
  std::vector<char> bytes;
  char chunk[4096];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    if (bytes.size() >= kMaxFileSize) return 2;
  }
  if (file.bad()) {
    *detail = errno != 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(EIO);
    return 1;
  }
  if (bytes.size() < kHeaderSize) return 2;
  const size_t face = Word32(bytes, kFaceOffset);
  if (face >= bytes.size()) return 2;
  size_t end = face;
  while (end < bytes.size() && bytes[end] != '\0') ++end;
  std::string text(bytes.data() + face, end - face);
  if (appendPointSize == 1) {
    text.push_back(' ');
    text.append(std::to_string(Word16(bytes, kPointsOffset)));
  }
  const size_t copied = std::min(text.size(), static_cast<size_t>(nameSize) - 1);
  std::memcpy(name, text.data(), copied);
  name[copied] = '\0';
  return 0;
}
