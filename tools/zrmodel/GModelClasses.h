// The classes a printer-model source may name, each with the fields it takes,
// how the builder makes the object, and how a built object is written back as
// JSON.
//
// Reading a source object checks it against its class (unknown class, unknown
// field, missing required field, value out of range, wrong kind of object for
// the slot, a child the container refuses), builds the object and writes the
// object's normalised form: every field present, defaults filled in, comments
// and includes gone, media sets expanded. Dumping a built object writes the
// same form from the object's own getters, so a dump of a built model equals
// the normalised source exactly when every field survived the trip through
// the model file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/GObjectBase.h"
#include "zrmodel/GModelFields.h"
#include "zrmodel/GModelSource.h"

class GResourceMappingList;

// What an object slot of a source accepts.
struct GModelSlot {
  // The built object must pass this kind test...
  RWClassID kind = GObjectBase::kClassId;
  // ...named so in messages ("expected a peripheral").
  const char* kindName = "an object";
  // The class taken when the object has no "class" field, or null when the
  // field is required.
  const char* impliedClass = nullptr;
  // The attribute ID taken when the object has no "id" field, in place of the
  // class's own default.
  std::optional<int32_t> defaultId;
};

class GModelReader {
 public:
  explicit GModelReader(GModelSource& source) : source_(source) {}

  // Reads, checks and builds one object; `json` receives its normalised
  // form. The caller owns the result. Throws GModelError.
  std::unique_ptr<GObjectBase> ReadObject(const GSourceValue& value, const GModelSlot& slot,
                                          GJson* json);
  GModelSource& Source() { return source_; }

 private:
  GModelSource& source_;
};

class GModelDumper {
 public:
  // The normalised form of `object`; `location` names it in messages.
  // Throws GModelError for an object of a class the builder does not know.
  GJson DumpObject(const GObjectBase& object, const GModelLocation& location);
};

// The class names a source may use, in the order of the class table.
std::vector<std::string> GetModelClassNames();

// Reads the array `key` of `fields` (required when `required`, else empty
// when absent) as resource mappings into a new list with attribute ID `id`,
// and writes the normalised array. A device value or string ID used twice is
// refused.
std::unique_ptr<GResourceMappingList> ReadMappingArray(GModelReader& reader, GModelFields& fields,
                                                       const char* key, int32_t id, bool required);
// The normalised array of a list's mappings.
GJson DumpMappingArray(GModelDumper& dumper, const GResourceMappingList& list,
                       const GModelLocation& location);
