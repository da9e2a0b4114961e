// GSettingsStoreBase: a typed key/value store for settings that outlive a job
// (numbers, wide strings, byte blocks and whole persistable objects).
//
// Values are addressed by a wide-string name; objects can also be addressed
// by a 32-bit integer key. How the values are laid out belongs to each
// implementation (the keyed object store, the back ends' settings adaptor).
//
// Results: the put operations answer 1 when the value was stored and 0 on any
// failure; the get operations answer the caller's default, 0 or null when
// nothing of the asked kind is stored. Nothing throws.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"

class GObjectBase;

class GSettingsStoreBase {
 public:
  GSettingsStoreBase() = default;
  GSettingsStoreBase(const GSettingsStoreBase&) = delete;
  GSettingsStoreBase& operator=(const GSettingsStoreBase&) = delete;
  virtual ~GSettingsStoreBase();

  virtual int32_t PutULong(const RWWString& name, uint32_t value) = 0;
  virtual int32_t PutString(const RWWString& name, const RWWString& value) = 0;
  // `length` bytes from `bytes`; a null `bytes` with a nonzero length fails.
  virtual int32_t PutBytes(const RWWString& name, const uint8_t* bytes, uint32_t length) = 0;
  // The object stays the caller's; a null object fails.
  virtual int32_t PutObject(const RWWString& name, const GObjectBase* object) = 0;
  virtual int32_t PutObjectAt(const int32_t& key, const GObjectBase* object) = 0;

  // The stored number, or `defaultValue` when no number is stored there.
  virtual uint32_t GetULong(const RWWString& name, uint32_t defaultValue) = 0;
  // The stored string, or `defaultValue` when no string is stored there.
  virtual RWWString GetString(const RWWString& name, const RWWString& defaultValue) = 0;
  // *length := the stored block's length (0 when absent; `length` may be
  // null). Answers 1 when a block is stored. With a destination and a nonzero
  // capacity the block is also copied, and the answer is 1 only when the
  // capacity holds it (a block that does not fit copies nothing).
  virtual int32_t GetBytes(const RWWString& name, uint8_t* destination, uint32_t capacity,
                           uint32_t* length) = 0;
  // A new object restored from the store, owned by the caller; null when
  // absent or unreadable.
  virtual GObjectBase* GetObject(const RWWString& name) = 0;
  virtual GObjectBase* GetObjectAt(const int32_t& key) = 0;
};
