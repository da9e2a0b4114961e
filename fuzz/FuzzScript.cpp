// The host's script reader (JSON, fields, files named relative to the
// samples folder), and its two readings of a script's JSON held against each
// other on every input: the quick reader's events (GScriptLexer.h) must be
// the parser's, all of them when it read the whole text and the parser takes
// it, the first ones when it stopped unsure. Seeds: the built-in sample
// script and the samples.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTarget.h"
#include "zrprint/GPrintScript.h"
#include "zrprint/GSampleDocument.h"
#include "zrprint/GScriptLexer.h"
#include "zrprint/GScriptParser.h"

namespace {

// The events of one reading, one line each. Numbers by their value, worked
// out here from the parser's text on our own (an integer when written as
// one and it fits, signed when negative, else the double strtod gives), so
// a quick reading that rounds differently shows.
class GEventLog {
 public:
  bool Null() { return Add("null"); }
  bool Bool(bool value) { return Add(value ? "true" : "false"); }
  bool Int(int value) { return Int64(value); }
  bool Uint(unsigned value) { return Uint64(value); }
  bool Int64(int64_t value) { return Add("integer " + std::to_string(value)); }
  bool Uint64(uint64_t value) { return Add("unsigned " + std::to_string(value)); }
  bool Double(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "double %a", value);
    return Add(text);
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const std::string number(text, length);
    if (number.find_first_of(".eE") == std::string::npos) {
      char* end = nullptr;
      errno = 0;
      if (number[0] == '-') {
        const long long value = std::strtoll(number.c_str(), &end, 10);
        if (errno == 0 && *end == '\0') return Int64(value);
      } else {
        const unsigned long long value = std::strtoull(number.c_str(), &end, 10);
        if (errno == 0 && *end == '\0') return Uint64(value);
      }
    }
    return Double(std::strtod(number.c_str(), nullptr));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return CheckedString(std::string_view(text, length));
  }
  bool CheckedString(std::string_view text) { return Add("string " + std::string(text)); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    return CheckedKey(std::string_view(text, length));
  }
  bool CheckedKey(std::string_view text) { return Add("key " + std::string(text)); }
  bool StartObject() { return Add("{"); }
  bool EndObject(rapidjson::SizeType) { return Add("}"); }
  bool StartArray() { return Add("["); }
  bool EndArray(rapidjson::SizeType) { return Add("]"); }
  bool NotJsonSeen() const { return false; }

  std::vector<std::string> events;

 private:
  bool Add(std::string event) {
    events.push_back(std::move(event));
    return true;
  }
};

[[noreturn]] void ReadingsDiffer(const char* what, const GEventLog& quick,
                                 const GEventLog& parsed) {
  std::fprintf(stderr, "zrfuzz_script: %s\n", what);
  const size_t count = std::max(quick.events.size(), parsed.events.size());
  for (size_t i = 0; i < count; ++i) {
    const char* left = i < quick.events.size() ? quick.events[i].c_str() : "-";
    const char* right = i < parsed.events.size() ? parsed.events[i].c_str() : "-";
    std::fprintf(stderr, "%s %zu: quick '%s', parser '%s'\n",
                 std::strcmp(left, right) == 0 ? " " : "*", i, left, right);
  }
  std::abort();
}

void CompareReadings(const std::string& text) {
  GEventLog quick;
  GScriptBlocks blocks(&text, nullptr);
  GScriptLexer<GEventLog> lexer(blocks, quick);
  const auto read = lexer.Run();

  GEventLog parsed;
  GScriptStream stream(&text, nullptr);
  GScriptParserStackTag tag{&stream};
  GScriptParser parser(&tag);
  rapidjson::ParseResult result;
  bool tooLong = false;
  try {
    result = parser.Parse<kScriptParseFlags>(stream, parsed);
  } catch (const GScriptTokenTooLong&) {
    tooLong = true;  // the quick reader leaves such a token to the parser
  }

  if (read == GScriptLexer<GEventLog>::Result::kRead) {
    if (result.IsError() || tooLong)
      ReadingsDiffer("the quick reader took text the parser refuses", quick, parsed);
    if (quick.events != parsed.events) ReadingsDiffer("the readings differ", quick, parsed);
    return;
  }
  if (read != GScriptLexer<GEventLog>::Result::kUnsure)
    ReadingsDiffer("the quick reader stopped without being asked", quick, parsed);
  if (quick.events.size() > parsed.events.size() ||
      !std::equal(quick.events.begin(), quick.events.end(), parsed.events.begin()))
    ReadingsDiffer("the quick reader's events before it stopped are not the parser's", quick,
                   parsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CompareReadings(text);
  GScriptDocument document;
  std::string error;
  ParseScript(text, "fuzz", ZR_SAMPLES_DIR, &document, &error);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds{SampleScriptText()};
  for (const auto& entry : std::filesystem::directory_iterator(ZR_SAMPLES_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return seeds;
}
