/*
 * Keeps raw object pointers in an ordered map and moves them to and from a stream as a counted
 * section. Saving walks the map twice, first to count the entries the filter lets through and then
 * to write them, because the count stands in front. Restoring reads entry by entry and passes each
 * accepted object to Merge, which settles whether the new or the stored object is deleted. The
 * file overloads wrap the stream ones and bring the file's error state into the result.
 */
#include "fonts/GIDDictionary.h"

#include <ios>

#include "foundation/GObjectBase.h"
#include "rw/RWFile.h"
#include "rw/RWvstream.h"

namespace {

// The smallest entry: its ID and a nil pointer form.
constexpr size_t kMinEntryBytes = 4 + 6;

}  // namespace

GIDDictionary::GIDDictionary(MergeFunction merge, void* context, AcceptFunction accept)
    : merge_(merge), context_(context), accept_(accept) {}

GIDDictionary::~GIDDictionary() = default;

int32_t GIDDictionary::Insert(uint32_t id, GObjectBase* object) {
  if (object == nullptr) return 0;
  // An existing entry is left alone, so after a 0 the object still belongs to the caller.
  return entries_.emplace(id, object).second ? 1 : 0;
}

GObjectBase* GIDDictionary::Find(uint32_t id) const {
  const auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second;
}

int32_t GIDDictionary::Contains(uint32_t id) const { return entries_.count(id) != 0 ? 1 : 0; }

GObjectBase* GIDDictionary::Remove(uint32_t id) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return nullptr;
  GObjectBase* object = found->second;
  entries_.erase(found);
  return object;
}

uint32_t GIDDictionary::GetCount() const { return static_cast<uint32_t>(entries_.size()); }

std::vector<uint32_t> GIDDictionary::GetKeys() const {
  std::vector<uint32_t> keys;
  keys.reserve(entries_.size());
  for (const auto& [id, object] : entries_) keys.push_back(id);
  return keys;
}

void GIDDictionary::RemoveAll() { entries_.clear(); }

int32_t GIDDictionary::Save(RWvostream& stream, FilterFunction filter, uint32_t user) {
  uint32_t count = 0;
  for (const auto& [id, object] : entries_) {
    // The filter must answer the same here as for kFilterWrite below, or the count would not match
    // the entries that follow it.
    if (filter == nullptr || filter(object, kFilterCount, user) == 1) ++count;
  }
  stream << count;
  if (count == 0) return stream.good() ? 1 : 0;
  // The filter may drop or keep entries, but never changes the dictionary.
  for (const auto& [id, object] : entries_) {
    if (!stream.good()) break;
    if (filter != nullptr && filter(object, kFilterWrite, user) != 1) continue;
    stream << id << object;
    if (filter != nullptr) filter(object, kFilterWritten, user);
  }
  return stream.good() ? 1 : 0;
}

int32_t GIDDictionary::Save(RWFile& file, FilterFunction filter, uint32_t user) {
  if (file.Error()) return 0;
  int32_t result = 0;
  {
    // The inner block destroys the stream wrapper before the file's error state is read.
    RWpostream stream(file.stream());
    result = Save(stream, filter, user);
  }
  return result == 1 && !file.Error() ? 1 : 0;
}

int32_t GIDDictionary::Restore(RWvistream& stream) {
  uint32_t count = 0;
  stream >> count;
  if (!stream.good()) return 0;
  // With at least 10 bytes per entry, a count of 1000 needs 10000 more bytes; an impossible count
  // fails before the loop starts.
  if (!stream.canHold(count, kMinEntryBytes)) {
    stream.markFailed();
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    GObjectBase* object = nullptr;
    stream >> id >> object;
    if (!stream.good()) return 0;
    // The null test comes first because the accept test takes a reference. A refused object has no
    // other owner, so it is deleted here.
    if (object == nullptr || (accept_ != nullptr && accept_(id, *object) == 0)) {
      delete object;
      stream.markFailed();
      return 0;
    }
    Merge(id, object);
  }
  return 1;
}

int32_t GIDDictionary::Restore(RWFile& file) {
  RWpistream stream(file.stream());
  const int32_t result = Restore(stream);
  // Carries a failure of the wrapper, such as one set by markFailed, over to the file's own
  // stream.
  if (stream.fail()) file.stream().setstate(std::ios::failbit);
  return result == 1 && !file.Error() ? 1 : 0;
}

void GIDDictionary::Merge(uint32_t id, GObjectBase* object) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) {
    entries_.emplace(id, object);
    if (merge_ != nullptr) merge_(object, nullptr, kRestoredNew, context_);
    return;
  }
  // Without a callback the test is skipped and the new object replaces the old. Any answer but 1
  // keeps the stored object and deletes the new one.
  if (merge_ != nullptr && merge_(object, found->second, kRestoredExisting, context_) != 1) {
    delete object;
    return;
  }
  delete found->second;
  found->second = object;
}

void GIDDictionary::Purge() {
  if (merge_ == nullptr) return;
  // The IDs are gathered first because Remove erases map entries, which would invalidate the
  // iterator of the running loop.
  std::vector<uint32_t> dropped;
  for (const auto& [id, object] : entries_) {
    if (merge_(nullptr, object, kPurgeTest, context_) == 1) dropped.push_back(id);
  }
  for (const uint32_t id : dropped) delete Remove(id);
}
