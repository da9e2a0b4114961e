#include "win32/WinCodePages.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kUtf16[] = "UTF-16LE";
constexpr size_t kMaxBytesPerUnit = 4;

// One open conversion per code page and direction, kept for the life of the
// process. An iconv descriptor carries shift state, so every use runs under
// the table's mutex.
class GConversionTable {
 public:
  ~GConversionTable() {
    for (auto& [key, descriptor] : open_) iconv_close(descriptor);
  }

  std::mutex& Mutex() { return mutex_; }

  // The descriptor, opened on first use; (iconv_t)-1 when iconv does not
  // know the page. Call with the mutex held.
  iconv_t Get(uint32_t codePage, bool toUnicode) {
    const auto key = std::make_pair(codePage, toUnicode);
    const auto found = open_.find(key);
    if (found != open_.end()) return found->second;
    const std::string page =
        "CP" + std::to_string(codePage == CP_ACP ? kWinAnsiCodePage : codePage);
    const iconv_t descriptor =
        toUnicode ? iconv_open(kUtf16, page.c_str()) : iconv_open(page.c_str(), kUtf16);
    if (descriptor != reinterpret_cast<iconv_t>(-1)) open_.emplace(key, descriptor);
    return descriptor;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<uint32_t, bool>, iconv_t> open_;
};

GConversionTable& Table() {
  static GConversionTable table;
  return table;
}

bool IsOpen(iconv_t descriptor) { return descriptor != reinterpret_cast<iconv_t>(-1); }

// Runs the whole input through `descriptor` from its initial state; false
// unless every input byte was converted.
bool Convert(iconv_t descriptor, const char* input, size_t inputLength, std::vector<char>* output) {
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(input);
  size_t inLeft = inputLength;
  char* out = output->data();
  size_t outLeft = output->size();
  if (iconv(descriptor, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return false;
  if (iconv(descriptor, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) return false;
  output->resize(output->size() - outLeft);
  return inLeft == 0;
}

std::vector<char> ToLittleEndian(const WCHAR* units, size_t count) {
  std::vector<char> bytes(count * 2);
  for (size_t i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}

bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(WCHAR unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

int32_t MultiByteToWideChar(uint32_t codePage, DWORD, const char* bytes, int32_t byteCount,
                            WCHAR* wide, int32_t wideCount) {
  if (bytes == nullptr || wide == nullptr || byteCount <= 0 || wideCount <= 0) return 0;
  // Every byte gives at most one UTF-16 unit, or two bytes a surrogate pair.
  std::vector<char> output(static_cast<size_t>(byteCount) * 2 + 2);
  {
    GConversionTable& table = Table();
    std::lock_guard<std::mutex> guard(table.Mutex());
    const iconv_t descriptor = table.Get(codePage, true);
    if (!IsOpen(descriptor) || !Convert(descriptor, bytes, static_cast<size_t>(byteCount), &output))
      return 0;
  }
  const size_t units = output.size() / 2;
  if (units == 0 || units > static_cast<size_t>(wideCount)) return 0;
  for (size_t i = 0; i < units; ++i) {
    wide[i] = static_cast<WCHAR>(static_cast<uint8_t>(output[2 * i]) |
                                 static_cast<uint8_t>(output[2 * i + 1]) << 8);
  }
  return static_cast<int32_t>(units);
}

int32_t WideCharToMultiByte(uint32_t codePage, DWORD, const WCHAR* wide, int32_t wideCount,
                            char* bytes, int32_t byteCount, const char* defaultChar,
                            BOOL* usedDefaultChar) {
  if (usedDefaultChar != nullptr) *usedDefaultChar = FALSE;
  if (wide == nullptr || bytes == nullptr || wideCount <= 0 || byteCount <= 0) return 0;
  const char substitute = defaultChar != nullptr ? defaultChar[0] : '?';
  std::string result;
  {
    GConversionTable& table = Table();
    std::lock_guard<std::mutex> guard(table.Mutex());
    const iconv_t descriptor = table.Get(codePage, false);
    if (!IsOpen(descriptor)) return 0;
    // Unit by unit (a surrogate pair together), so that one unit the page
    // lacks costs only its own place.
    for (int32_t i = 0; i < wideCount;) {
      const int32_t take =
          IsHighSurrogate(wide[i]) && i + 1 < wideCount && IsLowSurrogate(wide[i + 1]) ? 2 : 1;
      const std::vector<char> input = ToLittleEndian(wide + i, static_cast<size_t>(take));
      std::vector<char> output(kMaxBytesPerUnit * 2);
      if (Convert(descriptor, input.data(), input.size(), &output)) {
        result.append(output.data(), output.size());
      } else {
        result.push_back(substitute);
        if (usedDefaultChar != nullptr) *usedDefaultChar = TRUE;
      }
      i += take;
    }
  }
  if (result.empty() || result.size() > static_cast<size_t>(byteCount)) return 0;
  result.copy(bytes, result.size());
  return static_cast<int32_t>(result.size());
}
