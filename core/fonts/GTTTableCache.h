// GTTTableCache: whole TrueType tables kept in memory by a font-file reader,
// one entry per table index (GTTFontFileImpBase::TableIndex).
//
// An entry is either absent, present and empty (the file lacks the table) or
// present with the table's bytes. The store count counts every Store.
//
// Persisted form: the root level, version 1, an 8-bit entry count (26), the
// 32-bit store count, then per entry a signed 32-bit present flag and, when
// it is 1, a 32-bit length and that many bytes. A restore that meets an entry
// count above 26, a present flag other than 0 or 1, or a length longer than
// the remaining input fails the stream and leaves the cache empty.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GObjectBase.h"

class GByteBuffer;

class GTTTableCache : public GObjectBase {
  G_DECLARE_COLLECTABLE(GTTTableCache)

 public:
  static constexpr RWClassID kClassId = ClassId::GTTTableCache;
  static constexpr uint32_t kVersion = 1;
  static constexpr uint32_t kEntryCount = 26;

  GTTTableCache();
  GTTTableCache(const GTTTableCache& other);  // copies every entry
  GTTTableCache& operator=(const GTTTableCache&) = delete;
  ~GTTTableCache() override;

  // Stores the bytes of `buffer` (may be null: an empty entry) as table
  // `index` and counts the store. An index of kEntryCount or more is ignored.
  void Store(uint32_t index, const GByteBuffer* buffer);
  void Store(uint32_t index, std::vector<uint8_t> bytes);
  int IsPresent(uint32_t index) const;
  // The cached length; 0 when absent or empty.
  uint32_t GetLength(uint32_t index) const;
  // The cached bytes (null when absent or empty); the cache keeps them.
  const uint8_t* GetData(uint32_t index) const;
  uint32_t GetStoreCount() const { return storeCount_; }
  // Moves every entry `other` holds and this cache lacks into this cache.
  void AbsorbFrom(GTTTableCache& other);

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID id) const override { return id == kClassId || GObjectBase::IsKindOf(id); }
  // Same root identity, same present flags and lengths, equal bytes.
  int IsSame(const GObjectBase& other) const override;

 private:
  struct Entry {
    int32_t present = 0;
    std::vector<uint8_t> bytes;
  };
  uint32_t storeCount_ = 0;
  Entry entries_[kEntryCount];
};
