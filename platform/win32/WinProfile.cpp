/*
 * Looks up and changes "key=value" lines under "[section]" headings in a small text file, keeping
 * nothing in memory between calls. Both getters go through FindValue, which reads the file into
 * lines and scans them in order. The writer builds a complete new list of lines from the old one
 * and replaces the file with it. One mutex covers each read together with the replacement that
 * follows it, so threads of this process do not lose each other's changes.
 */
#include "win32/WinProfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/WinFiles.h"
#include "win32/WinSettingsRoot.h"

namespace {

// Taken by FindValue, WriteProfileStringA and WinProfileReadable, while ReadLines leaves it to its
// callers. It is not recursive, so none of those three may call another while holding it.
std::mutex gProfileMutex;

constexpr char kProfileName[] = "win.ini";

std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

// The profile's lines, read from the root `root` (when open); false with
// `*failure` saying why when the root or the file is refused.
bool ReadLines(const WinSettingsDirectory& root, std::vector<std::string>* lines,
               std::string* failure) {
  lines->clear();
  // An empty `*failure` here means the root is just not there, which counts as an empty profile;
  // the caller must therefore pass the string that its opening of the root filled.
  if (!root.IsOpen()) return failure->empty();
  std::vector<uint8_t> bytes;
  if (!WinReadSettingsFile(root, kProfileName, kWinProfileFileLimit, &bytes, failure)) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t start = 0;
  // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b". A carriage return stays
  // in the line and is left to Trim.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines->emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

std::vector<std::string> ReadLines() {
  std::string failure;
  const WinSettingsDirectory root = WinOpenSettingsFolder(nullptr, false, &failure);
  std::vector<std::string> lines;
  ReadLines(root, &lines, &failure);
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  // The first ']' ends the name and the rest of the line is ignored, so "[ Fonts ] x" names
  // "Fonts".
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// Splits a "key=value" line; no key for blank lines, comments and sections.
bool SplitEntry(std::string_view line, std::string_view* key, std::string_view* value) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
  const size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return false;
  *key = Trim(trimmed.substr(0, equals));
  *value = Trim(trimmed.substr(equals + 1));
  return true;
}

std::optional<std::string> FindValue(const char* section, const char* key) {
  if (section == nullptr || key == nullptr) return std::nullopt;
  std::lock_guard<std::mutex> guard(gProfileMutex);
  // Lines ahead of the first section match nothing. A section that appears twice is searched in
  // both places, and the first matching key wins.
  bool inSection = false;
  for (const std::string& line : ReadLines()) {
    if (auto name = SectionName(line)) {
      inSection = EqualsIgnoringCase(*name, section);
      continue;
    }
    std::string_view entryKey;
    std::string_view value;
    if (inSection && SplitEntry(line, &entryKey, &value) && EqualsIgnoringCase(entryKey, key)) {
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      // Copied because `value` points into the lines, which are destroyed on return.
      return std::string(value);
    }
  }
  return std::nullopt;
}

bool IsValidName(const char* name, std::string_view forbidden) {
  const std::string_view text(name);
  // Reading trims names, so one with blanks at either end could be written but not found again.
  return !text.empty() && text.find_first_of(forbidden) == std::string_view::npos &&
         Trim(text) == text;
}

}  // namespace

uint32_t GetProfileIntA(const char* section, const char* key, int32_t defaultValue) {
  const std::optional<std::string> value = FindValue(section, key);
  if (!value || value->empty()) return static_cast<uint32_t>(defaultValue);
  std::string_view text(*value);
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint32_t base = 10;
  // A bare "0x" is too short for this and gives decimal 0, stopping at the 'x'; "0x1F" gives 1 *
  // 16 + 15 = 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint32_t result = 0;
  for (char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    result = result * base + digit;  // wraps like the 32-bit original
  }
  return negative ? 0u - result : result;
}

DWORD GetProfileStringA(const char* section, const char* key, const char* defaultValue,
                        char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::optional<std::string> value = FindValue(section, key);
  const std::string_view text =
      value ? std::string_view(*value) : std::string_view(defaultValue ? defaultValue : "");
  const size_t copied = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<DWORD>(copied);
}

BOOL WriteProfileStringA(const char* section, const char* key, const char* value) {
  if (section == nullptr || !IsValidName(section, "]\r\n")) return FALSE;
  // A '[' or ';' at the front would make the line read back as a section or a comment, and an '='
  // would end the key early.
  if (key != nullptr && !IsValidName(key, "=[;\r\n")) return FALSE;
  if (value != nullptr && std::string_view(value).find_first_of("\r\n") != std::string_view::npos)
    return FALSE;
  std::lock_guard<std::mutex> guard(gProfileMutex);
  std::string failure;
  const WinSettingsDirectory root = WinOpenSettingsFolder(nullptr, true, &failure);
  std::vector<std::string> lines;
  // Leaving here on a failed read keeps a refused file from being replaced by one holding just the
  // new entry.
  if (!root.IsOpen() || !ReadLines(root, &lines, &failure)) return FALSE;
  std::vector<std::string> result;
  bool inSection = false;
  bool sectionFound = false;
  bool written = false;
  const std::string entry = key && value ? std::string(key) + "=" + value : std::string();
  // Appends the entry at the end of the section when it was not there.
  const auto closeSection = [&] {
    if (inSection && !written && key && value) {
      result.push_back(entry);
      written = true;
    }
  };
  for (const std::string& line : lines) {
    if (auto name = SectionName(line)) {
      // Must run before `inSection` changes, as it acts on the section that ends here.
      closeSection();
      inSection = EqualsIgnoringCase(*name, section);
      sectionFound = sectionFound || inSection;
      if (inSection && key == nullptr) continue;
      result.push_back(line);
      continue;
    }
    std::string_view entryKey;
    std::string_view entryValue;
    if (inSection && key == nullptr) continue;
    if (inSection && SplitEntry(line, &entryKey, &entryValue) &&
        EqualsIgnoringCase(entryKey, key)) {
      // The first match is replaced where it stands and later ones are dropped. If the section
      // appears twice with the key only in the second, the entry goes to the end of the first and
      // the old line is dropped here.
      if (value != nullptr && !written) {
        result.push_back(entry);
        written = true;
      }
      continue;
    }
    result.push_back(line);
  }
  closeSection();
  // Removing a key from a missing section adds nothing, but the file is still rewritten.
  if (!sectionFound && key && value) {
    result.push_back(std::string("[") + section + "]");
    result.push_back(entry);
  }

  std::string text;
  for (const std::string& line : result) {
    text += line;
    text += '\n';
  }
  return WinReplaceFileAt(root.Descriptor(), kProfileName, text) ? TRUE : FALSE;
}

bool WinProfileReadable(std::string* failure) {
  std::lock_guard<std::mutex> guard(gProfileMutex);
  // Cleared first, since ReadLines takes a leftover message for a refusal when the root is not
  // open.
  failure->clear();
  const WinSettingsDirectory root = WinOpenSettingsFolder(nullptr, false, failure);
  std::vector<std::string> lines;
  return ReadLines(root, &lines, failure);
}
