// A page of a script as the parser's events, recorded as they come, and the
// direct reader that turns a clean page into its operations without
// building values first. Private to the script reader.
//
// The direct reader takes only what the checking reader (values, then the
// operation table's readers, GPrintScript.cpp) would take, and gives the
// same operations bit for bit; anything else, from a wrong type to a field
// given twice or a font that cannot be used, makes it answer false, and the
// events are replayed into values for the checking reader, which finds the
// problem and says it in its words. So the messages have one source, and a
// script of clean pages is read without values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zrprint/GPrintScript.h"

class GImageCache;
class GScriptTape;

// Limits on what a script holds. Coordinates and sizes are kept well inside
// what 28.4 fixed-point device coordinates hold at the highest resolution.
constexpr double kMaxScriptCoordinate = 100000;
constexpr size_t kMaxScriptPages = 10000;
constexpr size_t kMaxScriptOperations = 100000;
constexpr size_t kMaxScriptPoints = 100000;
constexpr double kMaxScriptFontSize = 1000;
constexpr size_t kMaxScriptTextUnits = 10000;

// A file named by the script: relative names are taken from the script's
// directory.
std::filesystem::path ScriptFile(const std::filesystem::path& base, const std::string& name);

// Whether the font file can be used (a TrueType file the engine makes a font
// of): empty when it can, else the reason, to follow the operation's place
// in a message. `checked` holds the files already checked for this script:
// each is opened and made a font of once, whatever the number of text
// operations.
std::string FontFileProblem(const std::filesystem::path& path, std::set<std::string>& checked);

class GScriptPageEvents {
 public:
  enum class Type : uint8_t {
    kNull,
    kBoolean,
    kInteger,
    kUnsigned,
    kFloat,
    kString,
    kKey,
    kStartObject,
    kEndObject,
    kStartArray,
    kEndArray
  };
  struct Event {
    Type type;
    uint32_t length;  // a string's or a name's bytes
    union {
      int64_t integer;  // booleans and integers
      uint64_t unsignedValue;
      double number;
      uint32_t first;  // a string's or a name's first byte in the text
    };
  };

  // Drops the events before.
  void Clear() {
    events_.clear();
    text_.clear();
  }
  void AddNull() { Push(Type::kNull).integer = 0; }
  void AddBoolean(bool value) { Push(Type::kBoolean).integer = value ? 1 : 0; }
  void AddInteger(int64_t value) { Push(Type::kInteger).integer = value; }
  void AddUnsigned(uint64_t value) { Push(Type::kUnsigned).unsignedValue = value; }
  void AddFloat(double value) { Push(Type::kFloat).number = value; }
  void AddString(std::string_view text) { AddText(Type::kString, text); }
  void AddKey(std::string_view text) { AddText(Type::kKey, text); }
  void AddStart(bool array) { Push(array ? Type::kStartArray : Type::kStartObject).integer = 0; }
  void AddEnd(bool array) { Push(array ? Type::kEndArray : Type::kEndObject).integer = 0; }

  // The events again into `tape`, as one value (the tape is begun first).
  void Replay(GScriptTape& tape) const;

  // What reading a page's operations uses besides its events: the script's
  // directory (relative file names) and the images and fonts met so far.
  struct Context {
    const std::filesystem::path& base;
    GImageCache& images;
    std::set<std::string>& fonts;
  };
  // The page the events hold, into `*page` (whose operations' storage is
  // reused), when the checking reader takes it; false otherwise, with
  // `*page` in no particular state.
  bool ReadPage(const Context& context, GScriptPage* page) const;

 private:
  Event& Push(Type type) {
    Event& event = events_.emplace_back();
    event.type = type;
    event.length = 0;
    return event;
  }
  void AddText(Type type, std::string_view text) {
    Event& event = Push(type);
    event.first = static_cast<uint32_t>(text_.size());
    event.length = static_cast<uint32_t>(text.size());
    text_.append(text);
  }

  friend class GPageEventReader;
  std::vector<Event> events_;
  std::string text_;
};
