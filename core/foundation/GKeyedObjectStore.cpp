/*
 * Turns names and integers into fixed-size keys and saves or restores one object per key through a
 * block file and its on-disk index. The typed puts wrap their value in a persistable object and
 * meet in Put, which serializes to memory, writes a block and then switches the index entry. The
 * typed gets meet in Get, which rebuilds the object, and they check its class before reading it.
 * Both paths need an earlier successful Open. The map of spares links successive puts to one key,
 * and Close empties it.
 */
#include "foundation/GKeyedObjectStore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "foundation/GBinaryData.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/GStringConversion.h"
#include "rw/RWBTreeOnDisk.h"
#include "rw/RWFileManager.h"

namespace {

// Tree parameters; the file manager's defaults where the stand-in ignores one.
constexpr unsigned kTreeBuffers = 10;
constexpr RWBoolean kTreeIgnoreNull = 1;
constexpr unsigned kTreeHalfOrder = 10;
constexpr unsigned kTreeMinFill = 10;

using Key = std::array<char, GKeyedObjectStore::kKeyLength>;

// Compares the full length, zeros included. A string comparison would stop at the zero high byte
// of the first ASCII character and take "AB" (41 00 42 00) and "AC" (41 00 43 00) for the same
// key.
int CompareKeys(const char* a, const char* b, size_t length) { return std::memcmp(a, b, length); }

// "AB" gives 41 00 42 00 and 44 zero bytes. A name of 24 units or more fills the array with no
// terminator, so keys must be handled by length.
Key NameKey(const RWWString& name) {
  Key key{};
  const size_t count = std::min<size_t>(name.length(), GKeyedObjectStore::kMaxNameLength);
  for (size_t i = 0; i < count; ++i) {
    key[2 * i] = static_cast<char>(name[i] & 0xFF);
    key[2 * i + 1] = static_cast<char>(name[i] >> 8);
  }
  return key;
}

// The longest text, -2147483648, has 11 characters, so the conversion cannot run out of room.
// Digits take one byte each here: 12 gives 31 32, while the name "12" gives 31 00 32 00, a
// different key.
Key IntegerKey(int32_t value) {
  Key key{};
  std::to_chars(key.data(), key.data() + key.size(), value);
  return key;
}

}  // namespace

GKeyedObjectStore::GKeyedObjectStore() = default;

GKeyedObjectStore::GKeyedObjectStore(const RWWString& fileName) { Open(fileName); }

GKeyedObjectStore::~GKeyedObjectStore() { Close(); }

// Works on local objects and fills the members only at the end, so any early return leaves the
// store closed, the previous file included.
int32_t GKeyedObjectStore::Open(const RWWString& fileName) {
  Close();
  RWCString narrow;
  WideToNarrow(fileName, narrow);
  auto fileManager = std::make_unique<RWFileManager>(narrow.data());
  if (!fileManager->isValid() || fileManager->Error()) return 0;
  auto tree = std::make_unique<RWBTreeOnDisk>(*fileManager, kTreeBuffers, RWBTreeOnDisk::autoCreate,
                                              kKeyLength, kTreeIgnoreNull, RWNIL,
                                              RWBTreeOnDisk::V6Style, kTreeHalfOrder, kTreeMinFill);
  tree->setComparison(&CompareKeys);
  // A file whose tree cannot be read (damaged, or made by another kind of
  // store with other keys) is not taken.
  if (tree->baseLocation() == RWNIL || tree->status() != RWFileManager::kStatusOk) return 0;
  // Moving the pointers does not move the objects, so the reference to the file manager that the
  // tree was built with stays valid.
  fileManager_ = std::move(fileManager);
  tree_ = std::move(tree);
  return 1;
}

int32_t GKeyedObjectStore::Close() {
  // Blocks are given back only to a file that is still sound; otherwise the spares are just
  // forgotten.
  if (Usable()) {
    // Largest first: a block given back becomes the head of the free chain,
    // so the chain starts with the smallest spare and the file manager's
    // first fit takes the closest size instead of cutting up a larger block.
    std::vector<std::pair<RWspace, RWoffset>> blocks;
    for (const auto& [key, spare] : spares_) {
      blocks.emplace_back(fileManager_->allocatedSize(spare), spare);
    }
    // Sorting through reverse iterators gives descending order: spares of 64, 256 and 128 bytes
    // are freed as 256, 128, 64.
    std::sort(blocks.rbegin(), blocks.rend());
    for (const auto& [size, spare] : blocks) fileManager_->deallocate(spare);
  }
  spares_.clear();
  tree_.reset();
  if (fileManager_ != nullptr) fileManager_->Flush();
  fileManager_.reset();
  return 1;
}

RWWString GKeyedObjectStore::GetFileName() const {
  RWWString name;
  if (fileManager_ != nullptr) NarrowToWide(fileManager_->GetName(), name);
  return name;
}

bool GKeyedObjectStore::Usable() const {
  return fileManager_ != nullptr && tree_ != nullptr && !fileManager_->Error() &&
         tree_->status() == RWFileManager::kStatusOk;
}

// The spare leaves the map whether or not it fits, so the caller owns the returned block and must
// either index it or deallocate it. With a 64-byte spare, a 40-byte value reuses it; a 100-byte
// value frees it and allocates anew.
int64_t GKeyedObjectStore::BlockFor(const std::string& key, uint32_t size) {
  const auto spare = spares_.find(key);
  if (spare != spares_.end()) {
    const RWoffset offset = spare->second;
    spares_.erase(spare);
    if (fileManager_->allocatedSize(offset) >= size) return offset;
    fileManager_->deallocate(offset);
  }
  return fileManager_->allocate(size);
}

int32_t GKeyedObjectStore::Put(const char* key, const GObjectBase* object) {
  if (object == nullptr || !Usable()) return 0;
  // The object is written to memory first, so a save that fails, or that
  // writes other than its stated size, never reaches the file.
  const RWspace size = object->recursiveStoreSize();
  std::vector<unsigned char> bytes(size);
  {
    GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
    *writer.GetStream() << object;
    if (!writer.GetStream()->good() || writer.GetPosition() != size) return 0;
  }
  // Built with an explicit length because the key contains zero bytes.
  const std::string keyBytes(key, kKeyLength);
  const RWoffset offset = BlockFor(keyBytes, size);
  if (offset == RWNIL) return 0;
  if (!fileManager_->SeekTo(static_cast<uint64_t>(offset)) ||
      !fileManager_->Write(bytes.data(), bytes.size()) || fileManager_->Error()) {
    fileManager_->deallocate(offset);
    return 0;
  }
  // Switch the key over to the new block; the old one stays intact until the
  // switch has succeeded.
  RWstoredValue old = RWNIL;
  const bool replacing = tree_->findKeyAndValue(key, old) != 0;
  // From here until the insert below succeeds the index has no entry for the key, which is why the
  // old offset is kept at hand.
  if (replacing && !tree_->removeKeyAndValue(key, old)) {
    fileManager_->deallocate(offset);
    return 0;
  }
  if (!tree_->insertKeyAndValue(key, offset)) {
    if (replacing) tree_->insertKeyAndValue(key, old);
    fileManager_->deallocate(offset);
    return 0;
  }
  // BlockFor has already removed any earlier spare of this key, so this assignment never drops a
  // block. If the first put used block A and the second B, A is now the spare; the third put can
  // write into A and leaves B as the spare.
  if (replacing) spares_[keyBytes] = old;
  return Usable() ? 1 : 0;
}

GObjectBase* GKeyedObjectStore::Get(const char* key) {
  if (!Usable()) return nullptr;
  RWstoredValue offset = RWNIL;
  if (!tree_->findKeyAndValue(key, offset)) return nullptr;
  // This is the size of the block, not of the object: a reused spare may be larger than its value.
  // The reader takes what the object needs and the rest is ignored.
  const RWspace size = fileManager_->allocatedSize(offset);
  if (size == 0) {
    // The index names something that is not a block: the file is damaged.
    fileManager_->markDamaged(RWFileManager::kStatusBadBlock);
    return nullptr;
  }
  std::vector<unsigned char> bytes(size);
  if (!fileManager_->SeekTo(static_cast<uint64_t>(offset)) ||
      !fileManager_->Read(bytes.data(), bytes.size())) {
    return nullptr;
  }
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* object = nullptr;
  *reader.GetStream() >> object;
  if (!reader.GetStream()->good()) {
    // The stream can fail after the object was created, so a half-restored one is deleted here. On
    // success the caller owns the result.
    delete object;
    return nullptr;
  }
  return object;
}

int32_t GKeyedObjectStore::PutULong(const RWWString& name, uint32_t value) {
  const GPersistableULong number(value);
  // The temporary key array lives until the end of the full expression, so the pointer is valid
  // throughout Put.
  return Put(NameKey(name).data(), &number);
}

int32_t GKeyedObjectStore::PutString(const RWWString& name, const RWWString& value) {
  std::vector<uint8_t> units(2 * value.length() + 2, 0);
  for (size_t i = 0; i < value.length(); ++i) {
    units[2 * i] = static_cast<uint8_t>(value[i] & 0xFF);
    units[2 * i + 1] = static_cast<uint8_t>(value[i] >> 8);
  }
  // The block only borrows the bytes while it is written.
  const GBinaryData block(units.data(), static_cast<uint32_t>(units.size()), 0, 0);
  return Put(NameKey(name).data(), &block);
}

int32_t GKeyedObjectStore::PutBytes(const RWWString& name, const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr && length != 0) return 0;
  // Borrowed, never written through: the block only reads them while saved.
  const GBinaryData block(const_cast<uint8_t*>(bytes), length, 0, 0);
  return Put(NameKey(name).data(), &block);
}

int32_t GKeyedObjectStore::PutObject(const RWWString& name, const GObjectBase* object) {
  return Put(NameKey(name).data(), object);
}

int32_t GKeyedObjectStore::PutObjectAt(const int32_t& key, const GObjectBase* object) {
  return Put(IntegerKey(key).data(), object);
}

uint32_t GKeyedObjectStore::GetULong(const RWWString& name, uint32_t defaultValue) {
  const std::unique_ptr<GObjectBase> object(Get(NameKey(name).data()));
  // The key may hold a value of another kind, so the class is checked before the static_cast; a
  // mismatch counts as missing.
  if (object == nullptr || object->isA() != ClassId::GPersistableULong) return defaultValue;
  return static_cast<const GPersistableULong&>(*object).GetValue();
}

RWWString GKeyedObjectStore::GetString(const RWWString& name, const RWWString& defaultValue) {
  const std::unique_ptr<GObjectBase> object(Get(NameKey(name).data()));
  if (object == nullptr || object->isA() != ClassId::GBinaryData) return defaultValue;
  const auto& block = static_cast<const GBinaryData&>(*object);
  std::u16string text;
  const uint8_t* bytes = block.GetData();
  // The bound skips an odd last byte: a block of 5 bytes yields the units at 0 and 2. Reading
  // stops at the first zero unit, so a string saved with a zero inside comes back cut there.
  for (uint32_t i = 0; i + 1 < block.GetLength(); i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return RWWString(std::move(text));
}

int32_t GKeyedObjectStore::GetBytes(const RWWString& name, uint8_t* destination, uint32_t capacity,
                                    uint32_t* length) {
  if (length != nullptr) *length = 0;
  const std::unique_ptr<GObjectBase> object(Get(NameKey(name).data()));
  if (object == nullptr || object->isA() != ClassId::GBinaryData) return 0;
  const auto& block = static_cast<const GBinaryData&>(*object);
  if (length != nullptr) *length = block.GetLength();
  // A null destination or zero capacity makes this a size query. A buffer that is too small gets
  // nothing copied and the result 0, but `length` already holds the size needed.
  if (destination == nullptr || capacity == 0) return 1;
  if (capacity < block.GetLength()) return 0;
  if (block.GetLength() != 0) std::memcpy(destination, block.GetData(), block.GetLength());
  return 1;
}

// The object is newly built on each call and belongs to the caller, as with GetObjectAt.
GObjectBase* GKeyedObjectStore::GetObject(const RWWString& name) {
  return Get(NameKey(name).data());
}

GObjectBase* GKeyedObjectStore::GetObjectAt(const int32_t& key) {
  return Get(IntegerKey(key).data());
}
