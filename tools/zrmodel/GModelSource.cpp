/*
 * Loads JSON files into a cache keyed by path and hands out pointers into the parsed trees, each
 * paired with a location for messages. A reader starts at the root and steps down with Key and
 * Index. Resolve swaps an include object for the value it names, fetching the file through Load
 * and Parse, and Items does the same across an array. The include depth travels inside the
 * location, so the limit applies to the path taken to a value, not to the number of files loaded.
 */
#include "zrmodel/GModelSource.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Escapes a key for a JSON pointer ("~" as "~0", "/" as "~1").
std::string EscapePointerKey(std::string_view key) {
  // Working one character at a time keeps the "~" of an escape from being escaped again: "a/b~c"
  // becomes "a~1b~0c".
  std::string escaped;
  for (char c : key) {
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// nlohmann's parse messages start with "[json.exception.parse_error.101] ".
std::string StripExceptionTag(const std::string& message) {
  if (message.empty() || message[0] != '[') return message;
  const size_t end = message.find("] ");
  return end == std::string::npos ? message : message.substr(end + 2);
}

}  // namespace

GModelLocation GModelLocation::Key(std::string_view key) const {
  return {file, pointer + "/" + EscapePointerKey(key), includeDepth};
}

GModelLocation GModelLocation::Index(size_t index) const {
  return {file, pointer + "/" + std::to_string(index), includeDepth};
}

std::string GModelLocation::Describe() const {
  return pointer.empty() ? file : file + ": " + pointer;
}

void ThrowModelError(const GModelLocation& location, const std::string& message) {
  throw GModelError(location.Describe() + ": " + message);
}

GModelSource::GModelSource(const std::string& displayPath) {
  root_.value = Load(displayPath, GModelLocation{displayPath, "", 0});
  root_.location = GModelLocation{displayPath, "", 0};
}

GModelSource::GModelSource(const std::string& displayPath, const std::string& text) {
  root_.value = Parse(displayPath, text);
  root_.location = GModelLocation{displayPath, "", 0};
}

const GJson* GModelSource::Parse(const std::string& displayPath, const std::string& text) {
  auto parsed = std::make_unique<GJson>();
  try {
    *parsed = GJson::parse(text);
  } catch (const GJson::exception& error) {
    throw GModelError(displayPath + ": " + StripExceptionTag(error.what()));
  }
  // The tree stays at its heap address when its owner moves into the map, so this pointer and
  // earlier ones remain valid as more files load.
  const GJson* result = parsed.get();
  files_[displayPath] = std::move(parsed);
  return result;
}

const GJson* GModelSource::Load(const std::string& displayPath, const GModelLocation& from) {
  const auto known = files_.find(displayPath);
  if (known != files_.end()) return known->second.get();
  std::ifstream file(displayPath, std::ios::binary);
  if (!file) {
    // The top-level load passes a location in the file itself, so there is no including place to
    // name in the message.
    if (from.file == displayPath) throw GModelError(displayPath + ": cannot be read");
    ThrowModelError(from, "cannot read included file \"" + displayPath + "\"");
  }
  std::ostringstream text;
  text << file.rdbuf();
  return Parse(displayPath, text.str());
}

std::string GModelSource::IncludePath(const GSourceValue& value) const {
  const GJson& json = *value.value;
  if (!json.is_object() || !json.contains(kIncludeKey)) return {};
  for (const auto& [key, item] : json.items()) {
    if (key != kIncludeKey && key != kCommentKey) {
      ThrowModelError(value.location.Key(key), "unknown field \"" + key + "\" beside \"$include\"");
    }
  }
  const GJson& path = json.at(kIncludeKey);
  const GModelLocation where = value.location.Key(kIncludeKey);
  if (!path.is_string() || path.get<std::string>().empty()) {
    ThrowModelError(where, "expected the path of a file");
  }
  const std::filesystem::path relative(path.get<std::string>());
  if (relative.is_absolute()) ThrowModelError(where, "an included path must be relative");
  for (const auto& part : relative) {
    // Whole path components are compared, so a name such as "a..b" passes.
    if (part == "..") ThrowModelError(where, "an included path may not contain \"..\"");
  }
  const std::filesystem::path base = std::filesystem::path(value.location.file).parent_path();
  // Normalising gives different spellings one cache key: from models/mono.json, both
  // "family/papers.json" and "./family/papers.json" give "models/family/papers.json".
  return (base / relative).lexically_normal().generic_string();
}

GSourceValue GModelSource::Resolve(const GSourceValue& value) {
  GSourceValue current = value;
  for (;;) {
    const std::string path = IncludePath(current);
    if (path.empty()) return current;
    // A file that is just an include of itself would loop here for ever, served from the cache.
    // The depth climbs from 0 to 8 and the ninth step throws.
    if (current.location.includeDepth >= kMaxIncludeDepth) {
      ThrowModelError(current.location, "includes nested deeper than " +
                                            std::to_string(kMaxIncludeDepth) +
                                            " levels (a file including itself?)");
    }
    const GJson* included = Load(path, current.location.Key(kIncludeKey));
    current = GSourceValue{included, GModelLocation{path, "", current.location.includeDepth + 1}};
  }
}

std::vector<GSourceValue> GModelSource::Items(const GSourceValue& array) {
  const GSourceValue resolved = Resolve(array);
  if (!resolved.value->is_array()) ThrowModelError(resolved.location, "expected an array");
  std::vector<GSourceValue> items;
  for (size_t index = 0; index < resolved.value->size(); ++index) {
    const GSourceValue item{&(*resolved.value)[index], resolved.location.Index(index)};
    // Only an included array is spliced: 1, an include of [2, 3], then 4 gives four items, while
    // an array written directly inside stays one item.
    if (IncludePath(item).empty()) {
      items.push_back(item);
      continue;
    }
    const GSourceValue included = Resolve(item);
    if (included.value->is_array()) {
      // The location passed down keeps its include depth, so arrays that include each other end at
      // the limit.
      std::vector<GSourceValue> spliced = Items(included);
      items.insert(items.end(), spliced.begin(), spliced.end());
    } else {
      items.push_back(included);
    }
  }
  return items;
}

const GJson* GModelSource::Keep(GJson value) {
  // A deque does not move its elements on push_back, so pointers returned earlier stay valid.
  kept_.push_back(std::move(value));
  return &kept_.back();
}
