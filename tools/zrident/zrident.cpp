// zrident: prints the class library's identity, then saves a sample object
// graph (a composite nested two deep, one child shared by both branches) through
// each stream kind and a record file, restores it, and reports the sizes.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GLibraryIdentity.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "rw/RWFile.h"

namespace {

// Root 1 holds composites 2 and 3. Composite 2 holds 4242 and -7; composite 3 holds the same 4242
// object and association list 5, which maps 1 to 100. The shared number goes first into both
// branches because CheckRestored looks for it at index 0 of each.
std::unique_ptr<MPersistentComposite> MakeSampleGraph() {
  auto root = std::make_unique<MPersistentComposite>(1);
  auto* left = new MPersistentComposite(2);
  auto* right = new MPersistentComposite(3);
  auto* shared = new GPersistableULong(4242);
  left->AddChild(shared);
  left->AddChild(new GPersistableLong(-7));
  right->AddChild(shared);
  auto* associations = new MAssociationList(5);
  associations->Insert(
      new MPersistentAssociation(new GPersistableULong(1), new GPersistableLong(100)));
  right->AddChild(associations);
  root->AddChild(left);
  root->AddChild(right);
  return root;
}

// True when the restored graph equals the original and the shared child came
// back as one object.
bool CheckRestored(const MPersistentComposite& original, GObjectBase* restored) {
  if (restored == nullptr || !restored->IsKindOf(ClassId::MPersistentComposite)) return false;
  auto* root = static_cast<MPersistentComposite*>(restored);
  // The entry count is settled before children 0 and 1 are fetched, and the unchecked casts below
  // lean on this comparison with a graph whose two children are composites.
  if (!original.IsSame(*root) || root->Entries() != 2) return false;
  auto* left = static_cast<MPersistentComposite*>(root->Children().At(0).Get());
  auto* right = static_cast<MPersistentComposite*>(root->Children().At(1).Get());
  // Compares addresses: two separate copies of 4242 would be equal in value and still mean that
  // the sharing was lost.
  return left->Children().At(0).Get() == right->Children().At(0).Get();
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case kStreamPortable:
      return "portable";
    case kStreamBinary:
      return "binary";
    case kStreamEndian:
      return "endian";
  }
  return "?";
}

}  // namespace

int main() {
  uint32_t major = 0;
  uint32_t minor = 0;
  GetLibraryVersion(major, minor);
  std::printf("class library version 0x%X 0x%X, built %s %s\n", major, minor,
              GetLibraryBuildDate().data(), GetLibraryBuildTime().data());

  const auto graph = MakeSampleGraph();
  const RWspace expected = graph->recursiveStoreSize();
  std::printf("sample graph: %u objects, stored size %u bytes\n", graph->CountObjects(), expected);

  bool ok = true;
  for (int32_t kind : {kStreamPortable, kStreamBinary, kStreamEndian}) {
    // Leaves 16 bytes of room beyond the computed size; the count printed later shows what each
    // kind really used.
    std::vector<unsigned char> buffer(expected + 16);
    uint64_t written = 0;
    {
      GStreamWriter writer(buffer.data(), buffer.size(), kind);
      *writer.GetStream() << graph.get();
      // The position has to be taken while the writer still exists; its scope ends before the
      // reader opens the same buffer.
      written = writer.GetPosition();
    }
    // The reader is given the written length, not the buffer's, so the unused tail cannot be taken
    // for data.
    GStreamReader reader(buffer.data(), written, kind);
    GObjectBase* restored = nullptr;
    *reader.GetStream() >> restored;
    const bool same = CheckRestored(*graph, restored);
    // The check has already run by now, so one failing kind still lets the others be tried and
    // reported.
    ok = ok && same;
    std::printf("%-9s stream: %3llu bytes written, restored %s\n", KindName(kind),
                static_cast<unsigned long long>(written), same ? "equal" : "DIFFERENT");
    delete restored;
  }

  const std::string path = (std::filesystem::temp_directory_path() / "zrident-sample.rwf").string();
  {
    // This scope closes the file before it is opened again for reading, and "wb+" empties whatever
    // an earlier run left under the name.
    RWFile file(path.c_str(), "wb+");
    file << graph.get();
  }
  {
    RWFile file(path.c_str(), "rb");
    GObjectBase* restored = nullptr;
    file >> restored;
    const bool same = CheckRestored(*graph, restored);
    ok = ok && same;
    std::printf("record file: %3llu bytes written, restored %s\n",
                static_cast<unsigned long long>(file.Size()), same ? "equal" : "DIFFERENT");
    delete restored;
  }
  // Both file objects are gone by this point, which matters on systems that refuse to delete an
  // open file.
  std::filesystem::remove(path);
  // Exit status 0 needs all three streams and the record file to have restored an equal graph.
  return ok ? 0 : 1;
}
