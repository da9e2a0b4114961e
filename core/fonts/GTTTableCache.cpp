/*
 * Keeps table bytes in a fixed array indexed by table number, with a present flag that tells an
 * empty table from one never stored. Both Store overloads end in the one taking a vector, which
 * raises the store count. The getters go through IsPresent, which also does the range check.
 * saveGuts, restoreGuts and binaryStoreSize must agree on one layout.
 */
#include "fonts/GTTTableCache.h"

#include "foundation/GByteBuffer.h"

G_DEFINE_COLLECTABLE(GTTTableCache)

GTTTableCache::GTTTableCache() = default;

GTTTableCache::GTTTableCache(const GTTTableCache& other)
    : GObjectBase(other), storeCount_(other.storeCount_) {
  for (uint32_t i = 0; i < kEntryCount; ++i) entries_[i] = other.entries_[i];
}

GTTTableCache::~GTTTableCache() = default;

void GTTTableCache::Store(uint32_t index, const GByteBuffer* buffer) {
  std::vector<uint8_t> bytes;
  if (buffer != nullptr && buffer->GetLength() > 0) {
    bytes.assign(buffer->GetData(), buffer->GetData() + buffer->GetLength());
  }
  Store(index, std::move(bytes));
}

void GTTTableCache::Store(uint32_t index, std::vector<uint8_t> bytes) {
  if (index >= kEntryCount) return;
  // The flag is set even for empty bytes; IsPresent then gives 1 while GetLength gives 0 and
  // GetData null.
  entries_[index].present = 1;
  entries_[index].bytes = std::move(bytes);
  ++storeCount_;
}

int GTTTableCache::IsPresent(uint32_t index) const {
  return index < kEntryCount && entries_[index].present ? 1 : 0;
}

uint32_t GTTTableCache::GetLength(uint32_t index) const {
  if (!IsPresent(index)) return 0;
  return static_cast<uint32_t>(entries_[index].bytes.size());
}

const uint8_t* GTTTableCache::GetData(uint32_t index) const {
  if (!IsPresent(index) || entries_[index].bytes.empty()) return nullptr;
  return entries_[index].bytes.data();
}

// Entries present in both caches stay where they are, and neither store count changes.
void GTTTableCache::AbsorbFrom(GTTTableCache& other) {
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    if (!other.entries_[i].present || entries_[i].present) continue;
    entries_[i] = std::move(other.entries_[i]);
    // Moving only copies the integer flag, so without this reset the source entry would stay
    // present after losing its bytes.
    other.entries_[i] = Entry{};
  }
}

RWspace GTTTableCache::binaryStoreSize() const {
  // The fixed part is version, entry count and store count. With a single 10-byte table present,
  // the entries add 26 * 4 + 4 + 10 = 118 bytes.
  RWspace size = GObjectBase::binaryStoreSize() + 4 + 1 + 4;
  for (const Entry& entry : entries_) {
    size += 4;
    if (entry.present) size += 4 + entry.bytes.size();
  }
  return size;
}

void GTTTableCache::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << static_cast<uint8_t>(kEntryCount) << storeCount_;
  for (const Entry& entry : entries_) {
    stream << entry.present;
    if (!entry.present) continue;
    stream << static_cast<uint32_t>(entry.bytes.size());
    if (!entry.bytes.empty()) stream.put(entry.bytes.data(), entry.bytes.size());
  }
}

void GTTTableCache::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint8_t count = 0;
  uint32_t storeCount = 0;
  stream >> count >> storeCount;
  if (!stream.good()) return;
  // Each entry needs at least its 4-byte flag. A count below kEntryCount is accepted, and the
  // remaining entries become absent.
  if (count > kEntryCount || !stream.canHold(count, 4)) {
    stream.markFailed();
    return;
  }
  // Reading into a local array means an early return leaves entries_ and storeCount_ unchanged.
  Entry restored[kEntryCount];
  for (uint32_t i = 0; i < count; ++i) {
    stream >> restored[i].present;
    if (!stream.good()) return;
    if (restored[i].present == 0) continue;
    uint32_t length = 0;
    stream >> length;
    // The length is checked against the remaining input before the resize, so a damaged length
    // cannot cause a huge allocation.
    if (restored[i].present != 1 || !stream.good() || !stream.canHold(length, 1)) {
      stream.markFailed();
      return;
    }
    restored[i].bytes.resize(length);
    if (length > 0) stream.get(restored[i].bytes.data(), length);
    if (!stream.good()) return;
  }
  for (uint32_t i = 0; i < kEntryCount; ++i) entries_[i] = std::move(restored[i]);
  storeCount_ = storeCount;
}

// storeCount_ is not compared: caches with equal tables match even if one of them stored a table
// twice.
int GTTTableCache::IsSame(const GObjectBase& other) const {
  if (!GObjectBase::IsSame(other) || !other.IsKindOf(kClassId)) return 0;
  const auto& cache = static_cast<const GTTTableCache&>(other);
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    if (entries_[i].present != cache.entries_[i].present) return 0;
    if (entries_[i].bytes != cache.entries_[i].bytes) return 0;
  }
  return 1;
}
