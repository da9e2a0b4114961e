// The object-graph restore through the class factory: the first byte picks
// the stream kind (portable, binary, endian-tagged), the rest is restored as
// one object. Seeds: every sample object of the tests, saved in each kind.
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "foundation/GObjectBase.h"
#include "foundation/GStreamWrappers.h"
#include "tests/support/PersistableSamples.h"

namespace {
constexpr int32_t kKinds[] = {kStreamPortable, kStreamBinary, kStreamEndian};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  GStreamReader reader(data + 1, size - 1, kKinds[data[0] % 3]);
  GObjectBase* restored = nullptr;
  if (RWvistream* stream = reader.GetStream()) *stream >> restored;
  delete restored;
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const PersistableSample& sample : PersistableSamples()) {
    const std::unique_ptr<GObjectBase> object(sample.make());
    if (object == nullptr) continue;
    for (size_t kind = 0; kind < 3; ++kind) {
      std::vector<unsigned char> buffer(object->recursiveStoreSize() + 64);
      GStreamWriter writer(buffer.data(), buffer.size(), kKinds[kind]);
      *writer.GetStream() << object.get();
      std::string seed(1, static_cast<char>(kind));
      seed.append(reinterpret_cast<const char*>(buffer.data()), writer.GetPosition());
      seeds.push_back(std::move(seed));
    }
  }
  return seeds;
}
