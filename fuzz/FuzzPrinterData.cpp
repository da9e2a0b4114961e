// Printer data: values of any type and size under the names read as a
// number, a string and a chunked block, read back through the services'
// typed operations (GPrinterDataAccess, as the user-mode services keep them),
// and the object the services restore from the block. The values live in
// memory, answering as the platform's calls do. The input is a list of
// values: name index, type, length (one byte each), bytes. Seeds: the values
// the same operations write for a number, a string and each of the first
// sample objects.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzDriverFixture.h"
#include "FuzzTarget.h"
#include "device/GPrinterDataAccess.h"
#include "tests/support/PersistableSamples.h"
#include "win32/WinRegistry.h"

namespace {

// Feeds input records into one process-wide store and reads them back through a services object
// whose printer-data overrides all forward to that same store. Each run clears the store first, so
// no value carries over from an earlier input. Seeds go the other way: the services write into the
// store, and its contents are then encoded in the form the entry point decodes.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kNotFound = 2;
constexpr uint32_t kMoreData = 234;

// The position in this table is the name byte of an input, so reordering it changes what saved
// inputs mean. Seeds leave out values stored under names not listed here.
const char16_t* const kNames[] = {u"Count",  u"Title",  u"Blob",  u"Blob:0",
                                  u"Blob:1", u"Blob:2", u"Blob:3"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
// Positions are the type byte of an input; the decoder takes that byte modulo a literal 4, which
// must follow the number of entries.
constexpr uint32_t kTypes[] = {REG_NONE, REG_SZ, REG_BINARY, REG_DWORD};

class GMemoryPrinterData : public GPrinterDataAccess {
 public:
  uint32_t SetValue(const RWWString& name, uint32_t type, const uint8_t* data,
                    uint32_t size) override {
    // A repeated name replaces the earlier type and bytes, so the last record for a name wins.
    values_[name.str()] = {type, std::vector<uint8_t>(data, data + size)};
    return kSuccess;
  }
  uint32_t GetValue(const RWWString& name, uint32_t* type, uint8_t* data, uint32_t size,
                    uint32_t* needed) override {
    const auto found = values_.find(name.str());
    if (found == values_.end()) return kNotFound;
    const std::vector<uint8_t>& bytes = found->second.second;
    if (type != nullptr) *type = found->second.first;
    // Type and size are reported before the buffer is checked, so a caller whose buffer is too
    // small still learns what to allocate: a 10-byte value read into 4 bytes sets 10, returns
    // kMoreData and copies nothing.
    if (needed != nullptr) *needed = static_cast<uint32_t>(bytes.size());
    // A null buffer of size 0 is a size query and succeeds even when the value has bytes.
    if (data == nullptr && size == 0) return kSuccess;
    if (size < bytes.size()) return kMoreData;
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return kSuccess;
  }
  void Clear() { values_.clear(); }
  const std::map<std::u16string, std::pair<uint32_t, std::vector<uint8_t>>>& Values() const {
    return values_;
  }

 private:
  std::map<std::u16string, std::pair<uint32_t, std::vector<uint8_t>>> values_;
};

GMemoryPrinterData& Data() {
  static GMemoryPrinterData* data = new GMemoryPrinterData;
  return *data;
}

// The tests' services with printer data in memory.
class GFuzzServices : public TestServices {
 public:
  GFuzzServices() : TestServices(nullptr) {}
  int32_t SetPrinterDataDword(GDriverContextBase*, const RWWString& name, uint32_t value) override {
    return Data().SetDword(name, value);
  }
  int32_t SetPrinterDataString(GDriverContextBase*, const RWWString& name,
                               const RWWString& value) override {
    return Data().SetString(name, value);
  }
  int32_t SetPrinterDataBinary(GDriverContextBase*, const RWWString& name, const uint8_t* bytes,
                               uint32_t length) override {
    return Data().SetBinary(name, bytes, length);
  }
  uint32_t GetPrinterDataDword(GDriverContextBase*, const RWWString& name,
                               uint32_t defaultValue) override {
    return Data().GetDword(name, defaultValue);
  }
  RWWString GetPrinterDataString(GDriverContextBase*, const RWWString& name,
                                 const RWWString& defaultValue) override {
    return Data().GetString(name, defaultValue);
  }
  int32_t GetPrinterDataBinary(GDriverContextBase*, const RWWString& name, uint8_t* buffer,
                               uint32_t bufferSize, uint32_t* size) override {
    return Data().GetBinary(name, buffer, bufferSize, size);
  }
};

GOSFactory& Services() {
  // The initializer runs once, so the factory is registered on the first call and later calls
  // return the same object.
  static GFuzzServices* services = [] {
    auto* made = new GFuzzServices;
    SetOSFactory(made);
    return made;
  }();
  return *services;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GOSFactory& services = Services();
  GMemoryPrinterData& values = Data();
  values.Clear();
  size_t at = 0;
  // A record needs its three header bytes; one or two left over at the end are ignored. This
  // condition also keeps size - at - 3 from wrapping.
  while (at + 3 <= size) {
    const char16_t* name = kNames[data[at] % kNameCount];
    const uint32_t type = kTypes[data[at + 1] % 4];
    // A length beyond the input is cut to what remains: 200 with 5 bytes left stores 5.
    const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
    values.SetValue(RWWString(name), type, data + at + 3, static_cast<uint32_t>(length));
    at += 3 + length;
  }
  services.GetPrinterDataDword(nullptr, RWWString(u"Count"), 7);
  services.GetPrinterDataString(nullptr, RWWString(u"Title"), RWWString(u"none"));
  uint32_t blockSize = 0;
  // The first call only asks for the size; the limit of 1 MiB bounds the allocation that follows.
  if (services.GetPrinterDataBinary(nullptr, RWWString(u"Blob"), nullptr, 0, &blockSize) == 1 &&
      blockSize <= (1u << 20)) {
    // The extra byte keeps block.data() non-null when the size is 0.
    std::vector<uint8_t> block(blockSize + 1);
    services.GetPrinterDataBinary(nullptr, RWWString(u"Blob"), block.data(), blockSize, &blockSize);
  }
  delete services.LoadPrinterDataObject(nullptr, RWWString(u"Blob"));
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  GOSFactory& services = Services();
  GMemoryPrinterData& values = Data();
  std::vector<std::string> seeds;
  for (const PersistableSample& sample : PersistableSamples()) {
    // Counts seeds made, so skipped samples don't use up the limit.
    if (seeds.size() == 8) break;
    const std::unique_ptr<GObjectBase> object(sample.make());
    if (object == nullptr) continue;
    // Drops blocks left by the previous sample, which a smaller object might not overwrite.
    values.Clear();
    services.SetPrinterDataDword(nullptr, RWWString(u"Count"), 3);
    services.SetPrinterDataString(nullptr, RWWString(u"Title"), RWWString(u"Stored title"));
    if (services.StorePrinterDataObject(nullptr, RWWString(u"Blob"), object.get()) != 1) continue;
    // The values in the input's form (a value longer than a length byte
    // holds is left out).
    std::string seed;
    for (const auto& entry : values.Values()) {
      const std::u16string& name = entry.first;
      const auto& value = entry.second;
      const auto* known =
          std::find_if(std::begin(kNames), std::end(kNames),
                       [&](const char16_t* candidate) { return name == candidate; });
      const auto* type = std::find(std::begin(kTypes), std::end(kTypes), value.first);
      if (known == std::end(kNames) || type == std::end(kTypes) || value.second.size() > 255)
        continue;
      // Table positions undo the decoder's modulo: a four-byte REG_DWORD under Count becomes 0, 3,
      // 4 and its bytes.
      seed.push_back(static_cast<char>(known - std::begin(kNames)));
      seed.push_back(static_cast<char>(type - std::begin(kTypes)));
      seed.push_back(static_cast<char>(value.second.size()));
      seed.append(value.second.begin(), value.second.end());
    }
    seeds.push_back(std::move(seed));
  }
  return seeds;
}
