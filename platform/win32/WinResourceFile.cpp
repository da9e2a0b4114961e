#include "win32/WinResourceFile.h"

#include <cstring>

#include "rw/RWWString.h"

namespace {

constexpr char kMagic[4] = {'Z', 'R', 'R', 'S'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeadSize = 12;
constexpr size_t kRecordHeadSize = 8;

void Put16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t Get32(const uint8_t* at) {
  return static_cast<uint32_t>(Get16(at)) | static_cast<uint32_t>(Get16(at + 2)) << 16;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The quoted text starting at `line[*at]` (the opening quote) with its
// escapes resolved; false when it is not closed or an escape is unknown.
bool ReadQuoted(std::string_view line, size_t* at, std::string* text) {
  if (*at >= line.size() || line[*at] != '"') return false;
  for (size_t i = *at + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      *at = i + 1;
      return true;
    }
    if (c != '\\') {
      text->push_back(c);
      continue;
    }
    if (++i == line.size()) return false;
    switch (line[i]) {
      case '"':
      case '\\':
        text->push_back(line[i]);
        break;
      case 'n':
        text->push_back('\n');
        break;
      case 't':
        text->push_back('\t');
        break;
      default:
        return false;
    }
  }
  return false;
}

// One "string ID "text"" line into (ID, text); a message when it is not one.
bool ParseStringEntry(std::string_view line, uint16_t* id, std::string* text, std::string* why) {
  size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < line.size() && IsBlank(line[at])) ++at;
  };
  skipBlanks();
  constexpr std::string_view kKeyword = "string";
  if (line.substr(at, kKeyword.size()) != kKeyword) {
    *why = "expected 'string'";
    return false;
  }
  at += kKeyword.size();
  if (at >= line.size() || !IsBlank(line[at])) {
    *why = "expected a blank after 'string'";
    return false;
  }
  skipBlanks();
  uint32_t value = 0;
  size_t digits = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
    value = value * 10 + static_cast<uint32_t>(line[at] - '0');
    if (value > 0xFFFF) break;
  }
  if (digits == 0 || value == 0 || value > 0xFFFF) {
    *why = "the ID must be a number from 1 to 65535";
    return false;
  }
  skipBlanks();
  if (!ReadQuoted(line, &at, text)) {
    *why = "expected a quoted text with \\\" \\\\ \\n or \\t escapes";
    return false;
  }
  skipBlanks();
  if (at != line.size()) {
    *why = "unexpected characters after the text";
    return false;
  }
  *id = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

bool WinParseResourceSource(std::string_view source, WinResourceTable* table, std::string* error) {
  table->clear();
  size_t lineNumber = 0;
  while (!source.empty()) {
    ++lineNumber;
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    uint16_t id = 0;
    std::string text;
    std::string why;
    if (!ParseStringEntry(line, &id, &text, &why)) {
      *error = "line " + std::to_string(lineNumber) + ": " + why;
      table->clear();
      return false;
    }
    const std::u16string wide = RWUtf8ToUtf16(text);
    std::vector<uint8_t> bytes;
    for (const char16_t unit : wide) Put16(&bytes, static_cast<uint16_t>(unit));
    if (!table->emplace(std::make_pair(kWinResourceString, id), std::move(bytes)).second) {
      *error = "line " + std::to_string(lineNumber) + ": string " + std::to_string(id) +
               " is given twice";
      table->clear();
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> WinWriteResourceFile(const WinResourceTable& table) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  Put16(&out, kVersion);
  Put16(&out, 0);
  Put32(&out, static_cast<uint32_t>(table.size()));
  for (const auto& [key, bytes] : table) {
    Put16(&out, key.first);
    Put16(&out, key.second);
    Put32(&out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

bool WinIsResourceFile(const uint8_t* bytes, size_t size) {
  return bytes != nullptr && size >= sizeof kMagic &&
         std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

bool WinReadResourceFile(const uint8_t* bytes, size_t size, WinResourceTable* table) {
  table->clear();
  if (!WinIsResourceFile(bytes, size) || size < kHeadSize || Get16(bytes + 4) != kVersion ||
      Get16(bytes + 6) != 0)
    return false;
  const uint32_t count = Get32(bytes + 8);
  size_t at = kHeadSize;
  std::pair<uint16_t, uint16_t> last{0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < kRecordHeadSize) break;
    const std::pair<uint16_t, uint16_t> key{Get16(bytes + at), Get16(bytes + at + 2)};
    const uint32_t length = Get32(bytes + at + 4);
    at += kRecordHeadSize;
    const bool ordered = i == 0 || key > last;
    const bool oddString = key.first == kWinResourceString && length % 2 != 0;
    if (length > size - at || !ordered || oddString) break;
    table->emplace(key, std::vector<uint8_t>(bytes + at, bytes + at + length));
    at += length;
    last = key;
  }
  if (table->size() != count || at != size) {
    table->clear();
    return false;
  }
  return true;
}
