/*
 * Writes each job of a port into a file in a private folder under the settings root. The path is
 * worked out once, at construction, and an empty path makes the channel unusable. BeginJob opens
 * the file, Write appends and counts, and EndJob or Close closes it; the base class keeps the job
 * state that these calls check.
 */
#include "GPortFileChannel.h"

#include <filesystem>

#include "WinFiles.h"
#include "WinSettingsRoot.h"

namespace {

constexpr char kPortsFolder[] = "ports";

bool IsPlainByte(unsigned char byte, bool first) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
    return true;
  // Refusing a leading dot keeps the names "." and ".." from reaching the path as folder
  // references.
  return byte == '-' || byte == '_' || (byte == '.' && !first);
}

// Works byte by byte, high half first: ".a b" becomes "%2Ea%20b".
std::string EscapePortName(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (IsPlainByte(byte, i == 0)) {
      escaped += static_cast<char>(byte);
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    }
  }
  return escaped;
}

}  // namespace

GPortFileChannel::GPortFileChannel(const RWWString& portName)
    : GJobChannel(portName), path_(FilePathFor(portName)) {}

GPortFileChannel::~GPortFileChannel() {
  if (IsInJob()) EndJob();
}

std::string GPortFileChannel::FilePathFor(const RWWString& portName) {
  if (portName.isNull()) return std::string();
  const std::string root = WinSettingsRoot();
  if (root.empty()) return std::string();
  return (std::filesystem::path(root) / kPortsFolder /
          EscapePortName(RWUtf16ToUtf8(portName.str())))
      .string();
}

int16_t GPortFileChannel::BeginJob(const RWWString& jobName, int32_t pjl) {
  if (GetState() != kIdle || path_.empty()) return 1;
  SetCount(0);
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  if (!WinMakePrivateDirectory(folder.c_str())) return 1;
  file_.open(path_, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!file_.good()) {
    file_.close();
    return 1;
  }
  // The base job begins last, so a folder or file that fails leaves the channel idle.
  return GJobChannel::BeginJob(jobName, pjl);
}

int16_t GPortFileChannel::Write(const char* data, int32_t length, int32_t& written) {
  written = 0;
  if (!IsInJob() || length < 0 || (data == nullptr && length > 0)) return 1;
  file_.write(data, length);
  if (!file_.good()) return 1;
  written = length;
  // Only a write that succeeded is counted.
  AddToCount(static_cast<uint32_t>(length));
  return 0;
}

int16_t GPortFileChannel::EndJob() {
  const int16_t status = GJobChannel::EndJob();
  if (file_.is_open()) {
    file_.close();
    // Closing flushes buffered bytes, so a write error may show only here; it overrides the base
    // status.
    if (file_.fail()) return 1;
  }
  return status;
}

int16_t GPortFileChannel::Close() {
  GJobChannel::Close();
  if (file_.is_open()) file_.close();
  return 0;
}

int32_t GPortFileChannel::IsUsable() { return path_.empty() ? 0 : 1; }
