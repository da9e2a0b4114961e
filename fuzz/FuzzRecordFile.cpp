// Record files: the on-disk store (its file manager, B-tree and saved index)
// and the keyed settings store, each opened over the input as a file of a
// private folder and then used. The first byte picks the kind. Seeds: stores
// and keyed stores written from the tests' sample objects.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "FuzzTarget.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GKeyedObjectStore.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/GStringConversion.h"
#include "foundation/MPersistentComposite.h"
#include "foundation/MPersistentCompositeOnDisk.h"
#include "tests/support/PersistableSamples.h"

namespace {

constexpr char kStoreKind = 0;
constexpr char kKeyedKind = 1;
const char16_t* const kNames[] = {u"Copies", u"Title", u"Block", u"Object", u"Missing"};

RWWString Wide(const std::string& text) {
  RWWString wide;
  NarrowToWide(RWCString(text.c_str()), wide);
  return wide;
}

std::string InputPath() { return FuzzFolder() + "/input.zst"; }

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every search, a walk, a take, a replacement and a new record; closing
// saves the index again.
void UseStore(const std::string& path) {
  const GOnDiskFolderScope folder(RWCString(FuzzFolder().c_str()));
  MPersistentCompositeOnDisk store(Wide(path), 0, 0);
  GCountedPtr found;
  for (int32_t id = 0; id < 8; ++id) store.FindCountedById(found, id);
  store.FindCountedByClassId(found, ClassId::GPersistableLong);
  {
    const std::unique_ptr<GIteratorBase> walk(store.CreateIterator());
    auto* counted = dynamic_cast<GNullIterator*>(walk.get());
    for (int step = 0; counted != nullptr && step < 64 && walk->Advance(); ++step)
      counted->CurrentCounted(found);
  }
  store.TakeById(found, 2);
  GCountedPtr replacement(new GPersistableLong(9));
  store.ReplaceStoredById(3, replacement);
  GCountedPtr added(new GPersistableLong(5));
  store.AddCountedChild(added);
  store.Entries();
}

void UseKeyed(const std::string& path) {
  GKeyedObjectStore store;
  if (store.Open(Wide(path)) == 0) return;
  for (const char16_t* name : kNames) {
    const RWWString key{std::u16string(name)};
    store.GetULong(key, 0);
    store.GetString(key, RWWString());
    uint32_t length = 0;
    if (store.GetBytes(key, nullptr, 0, &length) != 0 && length <= (1u << 20)) {
      std::vector<uint8_t> bytes(length + 1);
      store.GetBytes(key, bytes.data(), length, &length);
    }
    delete store.GetObject(key);
  }
  for (int32_t key = 0; key < 4; ++key) delete store.GetObjectAt(key);
  store.PutULong(RWWString(u"Copies"), 3);
  GPersistableLong value(4);
  store.PutObjectAt(2, &value);
  store.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string path = InputPath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  if (data[0] % 2 == kStoreKind) {
    UseStore(path);
  } else {
    UseKeyed(path);
  }
  std::remove(path.c_str());
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  const std::string path = InputPath();
  // A store of the first sample objects, one of them a composite.
  std::remove(path.c_str());
  {
    MPersistentCompositeOnDisk store(Wide(path), 0, 0);
    auto* composite = new MPersistentComposite(1);
    composite->AddChild(new GPersistableLong(40));
    composite->AddChild(new GPersistableLong(50));
    GCountedPtr held(composite);
    store.AddCountedChild(held);
    size_t taken = 0;
    for (const PersistableSample& sample : PersistableSamples()) {
      if (taken++ == 12) break;
      GObjectBase* object = sample.make();
      if (object == nullptr || object->isA() == MPersistentCompositeOnDisk::kClassId) {
        delete object;
        continue;
      }
      GCountedPtr counted(object);
      store.AddCountedChild(counted);
    }
  }
  seeds.push_back(std::string(1, kStoreKind) + ReadWhole(path));
  std::remove(path.c_str());
  // A keyed store with a value of each kind.
  {
    GKeyedObjectStore store(Wide(path));
    store.PutULong(RWWString(u"Copies"), 2);
    store.PutString(RWWString(u"Title"), RWWString(u"A title"));
    const uint8_t block[] = {1, 2, 3, 4, 5, 6, 7, 8};
    store.PutBytes(RWWString(u"Block"), block, sizeof block);
    const std::unique_ptr<GObjectBase> sample(PersistableSamples().front().make());
    store.PutObject(RWWString(u"Object"), sample.get());
    GPersistableLong number(7);
    store.PutObjectAt(1, &number);
    store.Close();
  }
  seeds.push_back(std::string(1, kKeyedKind) + ReadWhole(path));
  std::remove(path.c_str());
  return seeds;
}
