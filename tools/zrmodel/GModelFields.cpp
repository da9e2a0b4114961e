/*
 * Turns the fields of one object into checked C++ values while building its normalised copy. The
 * constructor vets the keys, then the typed getters fetch a value through Find, check it and store
 * the result in the output under the same key. That output keeps insertion order, so the order of
 * getter calls decides the order of the normalised fields. Value and Items return located values
 * for nested reading, and the caller has to write those keys itself.
 */
#include "zrmodel/GModelFields.h"

#include <algorithm>
#include <utility>

GModelFields::GModelFields(GModelSource& source, const GSourceValue& object,
                           std::vector<std::string> allowed, std::string what, GJson* out)
    : source_(source),
      object_(*object.value),
      location_(object.location),
      what_(std::move(what)),
      out_(out) {
  // The object is taken as it stands, so a caller must resolve an include object first; otherwise
  // its "$include" key is refused unless the list allows it.
  if (!object_.is_object()) ThrowModelError(location_, "expected an object");
  for (const auto& [key, value] : object_.items()) {
    if (key == GModelSource::kCommentKey) continue;
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      ThrowModelError(location_, "unknown field \"" + key + "\" for " + what_);
    }
  }
}

bool GModelFields::Has(const char* key) const { return object_.contains(key); }

void GModelFields::Missing(const char* key) const {
  ThrowModelError(location_, "missing required field \"" + std::string(key) + "\" for " + what_);
}

const GJson* GModelFields::Find(const char* key, GModelLocation* where) {
  *where = location_.Key(key);
  if (!object_.contains(key)) return nullptr;
  // Resolving moves the location into the included file, so a bad value is reported where it is
  // written, not at the field that includes it.
  const GSourceValue resolved = source_.Resolve(GSourceValue{&object_.at(key), *where});
  *where = resolved.location;
  return resolved.value;
}

int64_t CheckInteger(const GJson& value, const GModelLocation& where, GIntRange range) {
  if (!value.is_number_integer()) ThrowModelError(where, "expected an integer");
  // JSON reads every non-negative integer as unsigned: compare those as
  // unsigned first, so a huge one cannot wrap into the range.
  bool inRange = false;
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    // A negative maximum is ruled out before the cast, which would turn -1 into the largest
    // unsigned number. With the range -32768..32767, 18446744073709551615 fails here, though read
    // as signed it would be -1 and pass.
    inRange = range.maximum >= 0 && number <= static_cast<uint64_t>(range.maximum) &&
              static_cast<int64_t>(number) >= range.minimum;
  } else {
    const int64_t number = value.get<int64_t>();
    inRange = number >= range.minimum && number <= range.maximum;
  }
  if (!inRange) {
    ThrowModelError(where, "value " + value.dump() + " out of range " +
                               std::to_string(range.minimum) + ".." +
                               std::to_string(range.maximum));
  }
  return value.get<int64_t>();
}

int64_t GModelFields::Integer(const char* key, GIntRange range) {
  GModelLocation where;
  const GJson* value = Find(key, &where);
  if (value == nullptr) Missing(key);
  const int64_t result = CheckInteger(*value, where, range);
  (*out_)[key] = result;
  return result;
}

int64_t GModelFields::Integer(const char* key, GIntRange range, int64_t fallback) {
  GModelLocation where;
  const GJson* value = Find(key, &where);
  // The fallback skips the range check, so callers must pass one that fits.
  const int64_t result = value == nullptr ? fallback : CheckInteger(*value, where, range);
  (*out_)[key] = result;
  return result;
}

std::string GModelFields::String(const char* key) {
  GModelLocation where;
  const GJson* value = Find(key, &where);
  if (value == nullptr) Missing(key);
  if (!value->is_string()) ThrowModelError(where, "expected a string");
  std::string result = value->get<std::string>();
  (*out_)[key] = result;
  return result;
}

std::string GModelFields::String(const char* key, const std::string& fallback) {
  if (!Has(key)) {
    (*out_)[key] = fallback;
    return fallback;
  }
  return String(key);
}

std::pair<int64_t, int64_t> GModelFields::Pair(const char* key, GIntRange range) {
  GModelLocation where;
  const GJson* value = Find(key, &where);
  if (value == nullptr) Missing(key);
  if (!value->is_array() || value->size() != 2) {
    ThrowModelError(where, "expected a pair of integers [horizontal, vertical]");
  }
  // The two elements are not resolved, so an include may stand for the whole pair but not for one
  // number. [600, "x"] fails at index 1.
  const int64_t first = CheckInteger((*value)[0], where.Index(0), range);
  const int64_t second = CheckInteger((*value)[1], where.Index(1), range);
  (*out_)[key] = GJson::array({first, second});
  return {first, second};
}

GSourceValue GModelFields::Value(const char* key) {
  if (!Has(key)) Missing(key);
  return source_.Resolve(GSourceValue{&object_.at(key), location_.Key(key)});
}

std::vector<GSourceValue> GModelFields::Items(const char* key) {
  if (!Has(key)) return {};
  return source_.Items(GSourceValue{&object_.at(key), location_.Key(key)});
}
