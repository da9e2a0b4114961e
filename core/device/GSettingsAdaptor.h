// GSettingsAdaptor: the settings store that keeps a driver context's settings
// as the printer data of its printer, through the services object installed
// when the adaptor is made (numbers, strings, byte blocks in chunks, and
// persisted objects, all as GOSFactory.h describes them).
//
// Objects under a number are kept under the number's decimal text ("42").
// Without a services object or a context every operation fails (0, the
// default, null). The adaptor owns neither the context nor the services
// object; both must outlive it.
#pragma once

#include <cstdint>

#include "foundation/GSettingsStoreBase.h"

class GDriverContextBase;
class GOSFactory;

class GSettingsAdaptor : public GSettingsStoreBase {
 public:
  explicit GSettingsAdaptor(GDriverContextBase* context);
  ~GSettingsAdaptor() override;

  int32_t PutULong(const RWWString& name, uint32_t value) override;
  int32_t PutString(const RWWString& name, const RWWString& value) override;
  int32_t PutBytes(const RWWString& name, const uint8_t* bytes, uint32_t length) override;
  int32_t PutObject(const RWWString& name, const GObjectBase* object) override;
  int32_t PutObjectAt(const int32_t& key, const GObjectBase* object) override;

  uint32_t GetULong(const RWWString& name, uint32_t defaultValue) override;
  RWWString GetString(const RWWString& name, const RWWString& defaultValue) override;
  // The stored bytes are read whole into a block of their own first, so the
  // length reported is the block's exact length and a destination too small
  // for it receives nothing.
  int32_t GetBytes(const RWWString& name, uint8_t* destination, uint32_t capacity,
                   uint32_t* length) override;
  GObjectBase* GetObject(const RWWString& name) override;
  GObjectBase* GetObjectAt(const int32_t& key) override;

  // The printer-data name of an object kept under `key`: its decimal text.
  static RWWString NameForKey(int32_t key);

 private:
  GDriverContextBase* context_;
  GOSFactory* factory_;
};
