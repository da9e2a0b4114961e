// GModelSource: the JSON text of a printer-model source, with the files it
// includes, and the locations used in every message about it.
//
// A source is strict JSON. Any object may stand for a value kept in another
// file: {"$include": "family/papers.json"} (a "_comment" key may sit beside
// it). The path is relative to the directory of the file that names it and
// may not be absolute or climb out with "..". In an array, an included array
// is spliced in place of the include object; anywhere else the included value
// replaces it. Included files are read once and may include further files,
// up to kMaxIncludeDepth levels.
//
// Every problem is reported as a GModelError whose message starts with the
// file and the JSON pointer of the offending value inside that file:
//   models/mono.json: /deviceTree/children/2: unknown class "GFoo"
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Sources and dumps keep the key order they were written in.
using GJson = nlohmann::ordered_json;

// The file a value came from and its JSON pointer in that file.
struct GModelLocation {
  std::string file;
  std::string pointer;
  int32_t includeDepth = 0;

  GModelLocation Key(std::string_view key) const;
  GModelLocation Index(size_t index) const;
  // "file: pointer" (just the file for the top of a file).
  std::string Describe() const;
};

class GModelError : public std::runtime_error {
 public:
  explicit GModelError(const std::string& message) : std::runtime_error(message) {}
};

// Throws a GModelError "<location>: <message>".
[[noreturn]] void ThrowModelError(const GModelLocation& location, const std::string& message);

// One value of a source and where it sits. The value is kept by the source.
struct GSourceValue {
  const GJson* value = nullptr;
  GModelLocation location;
};

class GModelSource {
 public:
  static constexpr int32_t kMaxIncludeDepth = 8;
  static constexpr const char* kIncludeKey = "$include";
  static constexpr const char* kCommentKey = "_comment";

  // Reads the top-level file; `displayPath` is also the path opened and the
  // base of its includes. Throws GModelError when it cannot be read or parsed.
  explicit GModelSource(const std::string& displayPath);
  // A source given as text; includes are looked up relative to
  // `displayPath`'s directory.
  GModelSource(const std::string& displayPath, const std::string& text);

  GSourceValue Root() const { return root_; }

  // The value itself, or, for an include object, the value it names
  // (followed through includes of includes).
  GSourceValue Resolve(const GSourceValue& value);
  // The items of an array value (resolved), with included arrays spliced in.
  // Throws when the value is not an array.
  std::vector<GSourceValue> Items(const GSourceValue& array);

  // Keeps a value made while reading (generated media) alive as long as the
  // source; returns the kept copy.
  const GJson* Keep(GJson value);

 private:
  const GJson* Parse(const std::string& displayPath, const std::string& text);
  const GJson* Load(const std::string& displayPath, const GModelLocation& from);
  // The include path named by an include object, or empty when `value` is
  // not one. Throws on a malformed include.
  std::string IncludePath(const GSourceValue& value) const;

  std::map<std::string, std::unique_ptr<GJson>> files_;
  std::deque<GJson> kept_;
  GSourceValue root_;
};
