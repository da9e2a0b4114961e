// GModelFields: reads the fields of one source object in a fixed order,
// checks each, and writes it with its default filled in to the normalised
// form. Private to the builder.
//
// The constructor refuses a value that is not an object and any key that is
// not in the allowed list (besides "_comment"), so an unknown field is
// reported before a missing one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zrmodel/GModelSource.h"

struct GIntRange {
  int64_t minimum;
  int64_t maximum;
};

inline constexpr GIntRange kInt16Range{std::numeric_limits<int16_t>::min(),
                                       std::numeric_limits<int16_t>::max()};
inline constexpr GIntRange kUInt16Range{0, std::numeric_limits<uint16_t>::max()};
inline constexpr GIntRange kInt32Range{std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()};
inline constexpr GIntRange kFlagRange{0, 1};

// The integer `value` when it lies in `range`; otherwise throws naming
// `where`.
int64_t CheckInteger(const GJson& value, const GModelLocation& where, GIntRange range);

class GModelFields {
 public:
  // `what` names the object in messages ("class GMedia", "a member").
  GModelFields(GModelSource& source, const GSourceValue& object, std::vector<std::string> allowed,
               std::string what, GJson* out);

  // A required integer, or an optional one with its default.
  int64_t Integer(const char* key, GIntRange range);
  int64_t Integer(const char* key, GIntRange range, int64_t fallback);
  std::string String(const char* key);
  std::string String(const char* key, const std::string& fallback);
  // A required [first, second] pair of integers.
  std::pair<int64_t, int64_t> Pair(const char* key, GIntRange range);

  bool Has(const char* key) const;
  // A required value, resolved through includes; nothing is written.
  GSourceValue Value(const char* key);
  // The items of an optional array (empty when absent); nothing is written.
  std::vector<GSourceValue> Items(const char* key);

  const GModelLocation& Location() const { return location_; }
  GModelLocation Where(const char* key) const { return location_.Key(key); }
  GModelSource& Source() { return source_; }
  GJson& Out() { return *out_; }

  // Throws "<object>: missing required field ..." for `key`.
  [[noreturn]] void Missing(const char* key) const;

 private:
  // The value under `key` resolved, or null when absent.
  const GJson* Find(const char* key, GModelLocation* where);

  GModelSource& source_;
  const GJson& object_;
  GModelLocation location_;
  std::string what_;
  GJson* out_;
};
