// GKeyedObjectStore: the settings store kept in one record file.
//
// Every value is a persistable object in the pointer form, each in a block
// of the file's RWFileManager, found through an RWBTreeOnDisk on the same
// file that maps a 48-byte key to the block (docs/record-files.md gives the
// layout of both):
//   PutULong            a GPersistableULong holding the number
//   PutString           a GBinaryData of the string's UTF-16 units followed by
//                       one zero unit (2 x length + 2 bytes, little-endian)
//   PutBytes            a GBinaryData of the bytes
//   PutObject(At)       the object itself
//
// Keys are compared byte for byte (memcmp). A name key is the name's first 24
// UTF-16 units, little-endian, zero-padded to 48 bytes: longer names are cut,
// so names that agree in their first 24 characters address the same value.
// An integer key is the number as signed decimal text, zero-padded. The two
// share one key space: the key 3 and the name "3" are the same key.
//
// A put writes the new value into a block the key does not use before it
// switches the key over to it, so a put that fails leaves the value that was
// there before. The block the key used until then stays with the key as its
// spare, and the key's next replacement writes into that spare when the value
// fits: a value replaced over and over needs the room of two values and no
// more, whatever else is put in between (the file manager never merges free
// blocks, so blocks handed back at once would soon be cut up by other puts).
// Close gives the spares back to the file manager, and later puts reuse them;
// a process that ends without Close leaves them as blocks no key names.
//
// The file is outside input. The file manager and the tree check every
// offset, count and length they read against the file; a block is read whole
// into memory and restored from there, so no stored length reaches past its
// block. A damaged file fails to open, or makes the puts fail and the gets
// answer their defaults; it never crashes the store.
//
// Not a persistable object. Not shared between threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/GSettingsStoreBase.h"

class RWBTreeOnDisk;
class RWFileManager;

class GKeyedObjectStore : public GSettingsStoreBase {
 public:
  static constexpr uint32_t kKeyLength = 48;
  static constexpr uint32_t kMaxNameLength = kKeyLength / 2;

  // A store with no file.
  GKeyedObjectStore();
  // Open(fileName); IsOpen tells whether it worked.
  explicit GKeyedObjectStore(const RWWString& fileName);
  ~GKeyedObjectStore() override;

  // Closes any open file, then opens the named file for update, creating it
  // when missing. 1 when the file and its index are usable; 0 (and no file)
  // when the file cannot be opened or is not a sound store file.
  int32_t Open(const RWWString& fileName);
  // Closes the file; 1, also when none was open.
  int32_t Close();
  int32_t IsOpen() const { return fileManager_ != nullptr ? 1 : 0; }
  // The open file's name, or an empty string.
  RWWString GetFileName() const;

  // GSettingsStoreBase. Every operation fails (0, the default, null) without
  // a file or once the file has been found damaged.
  int32_t PutULong(const RWWString& name, uint32_t value) override;
  int32_t PutString(const RWWString& name, const RWWString& value) override;
  int32_t PutBytes(const RWWString& name, const uint8_t* bytes, uint32_t length) override;
  int32_t PutObject(const RWWString& name, const GObjectBase* object) override;
  int32_t PutObjectAt(const int32_t& key, const GObjectBase* object) override;
  uint32_t GetULong(const RWWString& name, uint32_t defaultValue) override;
  RWWString GetString(const RWWString& name, const RWWString& defaultValue) override;
  int32_t GetBytes(const RWWString& name, uint8_t* destination, uint32_t capacity,
                   uint32_t* length) override;
  GObjectBase* GetObject(const RWWString& name) override;
  GObjectBase* GetObjectAt(const int32_t& key) override;

 private:
  // `key` points at kKeyLength bytes.
  int32_t Put(const char* key, const GObjectBase* object);
  GObjectBase* Get(const char* key);
  bool Usable() const;

  // Where the new value of `key` goes: its spare when the value fits, else a
  // new block. RWNIL on failure.
  int64_t BlockFor(const std::string& key, uint32_t size);

  // Declared in this order so that the tree goes before the file it lives in.
  std::unique_ptr<RWFileManager> fileManager_;
  std::unique_ptr<RWBTreeOnDisk> tree_;
  // The block each replaced key used before, by key, until Close.
  std::map<std::string, int64_t> spares_;
};
