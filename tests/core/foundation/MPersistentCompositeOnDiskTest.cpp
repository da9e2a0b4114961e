// The on-disk composite: per-file sharing, storing and taking apart
// composites, the saved index, takes, replacements, iterators, proxies,
// temporary files and damaged store files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GPersistableNumbers.h"
#include "foundation/GStringConversion.h"
#include "foundation/MPersistentComposite.h"
#include "foundation/MPersistentCompositeOnDisk.h"
#include "rw/RWBTreeOnDisk.h"
#include "rw/RWFileManager.h"
#include "rw/RWvstream.h"

namespace {

// The generator is seeded once per process and then advanced, so names differ between calls and
// are unlikely to meet those of another test process using the same folder.
std::string UniqueTempPath(const std::string& stem) {
  static std::mt19937 random(std::random_device{}());
  return (std::filesystem::path(::testing::TempDir()) /
          (stem + "_" + std::to_string(random()) + ".zst"))
      .string();
}

RWWString Wide(const std::string& text) {
  RWWString wide;
  NarrowToWide(RWCString(text), wide);
  return wide;
}

// The caller owns the new leaf and has to pass it on, to a counted pointer or to a parent
// composite.
GObjectBase* Leaf(int32_t value, int32_t id) {
  auto* leaf = new GPersistableLong(value);
  leaf->SetId(id);
  return leaf;
}

// The counted pointer takes over the object and lets go of it on return, so a caller must not use
// the raw pointer afterwards.
void Add(GObjectBase& store, GObjectBase* object) {
  GCountedPtr counted(object);
  store.AddCountedChild(counted);
}

// A composite (id 1) of two composites (ids 2, 3) holding two leaves each
// (ids 4 to 7, values 40 to 70).
MPersistentComposite* Nested() {
  auto* root = new MPersistentComposite(1);
  for (int32_t child = 0; child < 2; ++child) {
    auto* inner = new MPersistentComposite(2 + child);
    // Child 0 has id 2 and gets leaves 4 and 5 with values 40 and 50; child 1 has id 3 and gets
    // leaves 6 and 7 with values 60 and 70.
    inner->AddChild(Leaf(40 + 20 * child, 4 + 2 * child));
    inner->AddChild(Leaf(50 + 20 * child, 5 + 2 * child));
    root->AddChild(inner);
  }
  return root;
}

// Records are keyed by serial number in lowercase hex without padding, for example "ff" for 255.
// Eight digits and the terminator fit the buffer.
std::string Hex(int32_t serial) {
  char text[12];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(serial));
  return text;
}

// The keys of a closed store file, read with the platform's own classes.
std::set<std::string> StoredKeys(const std::string& path) {
  RWFileManager file(path.c_str());
  RWBTreeOnDisk tree(file, 10, RWBTreeOnDisk::autoCreate, 16);
  std::set<std::string> keys;
  tree.applyToKeyAndValue(
      [](const char* key, RWstoredValue, void* user) {
        // The callback captures nothing, so the set reaches it through the user pointer.
        static_cast<std::set<std::string>*>(user)->insert(key);
      },
      &keys);
  return keys;
}

// Ids of the stored top-level objects, in order, through the iterator.
std::vector<int32_t> IdsInOrder(GObjectBase& store) {
  std::vector<int32_t> ids;
  std::unique_ptr<GIteratorBase> it(store.CreateIterator());
  // The counted access needs the derived iterator type. Casting to a reference throws if the store
  // hands out another kind, so the test fails instead of using a null pointer.
  auto& counted = dynamic_cast<GNullIterator&>(*it);
  while (it->Advance()) {
    GCountedPtr object;
    counted.CurrentCounted(object);
    // A record that gives no object appears as -1, so it still takes its place in the compared
    // order.
    ids.push_back(object.IsEmpty() ? -1 : object->GetId());
  }
  return ids;
}

// Gives each test its own store file. The stores a test holds as locals are destroyed before
// TearDown runs, so the file is no longer in use when it is removed.
class OnDiskStore : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = UniqueTempPath("ondisk");
    name_ = Wide(path_);
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Each call makes a separate composite on the same file, which is how tests reopen a store or
  // attach to it twice.
  std::unique_ptr<MPersistentCompositeOnDisk> Make(int32_t mode = 0, int32_t id = 0) {
    return std::make_unique<MPersistentCompositeOnDisk>(name_, mode, id);
  }
  std::string path_;
  RWWString name_;
};

TEST_F(OnDiskStore, CompositesOfOneFileShareOneImplementation) {
  auto first = Make();
  auto second = Make();
  EXPECT_TRUE(first->IsSame(*second)) << "same name, state, mode and implementation";
  const std::string otherPath = UniqueTempPath("ondisk_other");
  {
    MPersistentCompositeOnDisk other(Wide(otherPath), 0, 0);
    EXPECT_FALSE(first->IsSame(other));
  }
  std::remove(otherPath.c_str());

  Add(*first, Leaf(1, 1));
  EXPECT_EQ(second->Entries(), 1u) << "what one stores the other sees";
  // Closing detaches only this composite; the second still holds the shared implementation, so the
  // index is not yet saved.
  first->Close();
  EXPECT_EQ(first->GetState(), MPersistentCompositeOnDisk::kStateClosed);
  Add(*second, Leaf(2, 2));
  EXPECT_EQ(second->Entries(), 2u) << "the file stays open for the second";
  EXPECT_EQ(StoredKeys(path_).count("IndexOfRecords"), 0u) << "no index while in use";
  second->Close();
  EXPECT_EQ(StoredKeys(path_).count("IndexOfRecords"), 1u) << "the last close saves the index";
  EXPECT_EQ(first->Entries(), 2u) << "asking a closed composite opens it again";
  EXPECT_EQ(first->GetState(), MPersistentCompositeOnDisk::kStateOpen);
}

TEST_F(OnDiskStore, StoringANestedCompositeWritesSevenRecords) {
  std::set<std::string> expectedKeys = {"IndexOfRecords"};
  {
    auto store = Make();
    Add(*store, Leaf(0, 99));
    const uint32_t before = store->Entries();
    GCountedPtr nested(Nested());
    // The serials are collected from the objects in memory before storing: one root, two inner
    // composites and four leaves make the seven expected record keys.
    expectedKeys.insert(Hex(nested->GetSerial()));
    for (uint32_t i = 0; i < 2; ++i) {
      GObjectBase* child = static_cast<MPersistentComposite&>(*nested).Children()[i].Get();
      expectedKeys.insert(Hex(child->GetSerial()));
      for (uint32_t j = 0; j < 2; ++j) {
        expectedKeys.insert(
            Hex(static_cast<MPersistentComposite&>(*child).Children()[j]->GetSerial()));
      }
    }
    store->AddCountedChild(nested);
    // Only the four leaves count as entries; the three composites around them do not.
    EXPECT_EQ(store->Entries(), before + 4);
    EXPECT_EQ(IdsInOrder(*store), (std::vector<int32_t>{99, 1})) << "one index record";
  }
  std::set<std::string> keys = StoredKeys(path_);
  // The set gathered above holds eight of these keys. The ninth belongs to leaf 99, which was
  // stored first.
  ASSERT_EQ(keys.size(), 9u) << "the leaf, seven records and the index";
  for (const std::string& key : expectedKeys) EXPECT_EQ(keys.count(key), 1u) << key;

  auto reopened = Make();
  GCountedPtr loaded;
  reopened->FindCountedById(loaded, 1);
  ASSERT_FALSE(loaded.IsEmpty());
  // A freshly built tree serves as the pattern, so the comparison below uses ids and values, not
  // serials.
  const std::unique_ptr<MPersistentComposite> expected(Nested());
  EXPECT_EQ(loaded->CountObjects(), expected->CountObjects());
  auto& children = static_cast<MPersistentComposite&>(*loaded).Children();
  ASSERT_EQ(children.Count(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    auto& leaves = static_cast<MPersistentComposite&>(*children[i]).Children();
    auto& want = static_cast<MPersistentComposite&>(*expected->Children()[i]).Children();
    EXPECT_EQ(children[i]->GetId(), expected->Children()[i]->GetId());
    ASSERT_EQ(leaves.Count(), 2u);
    for (uint32_t j = 0; j < 2; ++j) {
      EXPECT_EQ(leaves[j]->GetId(), want[j]->GetId());
      EXPECT_EQ(static_cast<GPersistableLong&>(*leaves[j]).GetValue(),
                static_cast<GPersistableLong&>(*want[j]).GetValue());
    }
  }
}

TEST_F(OnDiskStore, ReopenedFileFindsByIdClassIdAndSerial) {
  int32_t leafSerial = 0;
  {
    auto store = Make();
    GCountedPtr leaf(Leaf(-11, 11));
    // The number is kept because the leaf and its pointer end with this block, while the serial
    // must still find the record after reopening.
    leafSerial = leaf->GetSerial();
    store->AddCountedChild(leaf);
    auto* unsignedLeaf = new GPersistableULong(12);
    unsignedLeaf->SetId(12);
    Add(*store, unsignedLeaf);
    Add(*store, Nested());
  }
  auto store = Make();
  EXPECT_EQ(store->GetError(), 0);
  // Two single leaves and the four inside the nested composite make six.
  EXPECT_EQ(store->Entries(), 6u);
  GCountedPtr found;
  store->FindCountedById(found, 11);
  ASSERT_FALSE(found.IsEmpty());
  EXPECT_EQ(static_cast<GPersistableLong&>(*found).GetValue(), -11);
  store->FindCountedByClassId(found, ClassId::GPersistableULong);
  ASSERT_FALSE(found.IsEmpty());
  EXPECT_EQ(found->GetId(), 12);
  store->FindCountedById(found, 6);
  ASSERT_FALSE(found.IsEmpty()) << "a leaf inside a stored composite";
  EXPECT_EQ(static_cast<GPersistableLong&>(*found).GetValue(), 60);
  GPersistableLong probe;
  // The probe shares only the serial with the stored leaf, not its id or value, so a match shows
  // that the serial decides.
  probe.SetSerial(leafSerial);
  GObjectBase* same = &probe;
  store->FindCountedSame(found, same);
  ASSERT_FALSE(found.IsEmpty());
  EXPECT_EQ(found->GetId(), 11);
  // The pointer still holds leaf 11 here, and a search without a match must empty it.
  store->FindCountedById(found, 1234);
  EXPECT_TRUE(found.IsEmpty());
  EXPECT_EQ(store->Entries(), 6u) << "finds leave the records stored";
}

TEST_F(OnDiskStore, TakesRemoveAndReplacementsKeepTheirPlace) {
  auto store = Make();
  for (int32_t id : {1, 2, 3, 4}) Add(*store, Leaf(id * 10, id));
  GCountedPtr taken;
  store->TakeById(taken, 2);
  ASSERT_FALSE(taken.IsEmpty());
  EXPECT_EQ(static_cast<GPersistableLong&>(*taken).GetValue(), 20);
  // The pointer still holds the leaf from the first take, so the second take has to clear it and
  // not merely leave it alone.
  store->TakeById(taken, 2);
  EXPECT_TRUE(taken.IsEmpty()) << "taken once";
  EXPECT_EQ(IdsInOrder(*store), (std::vector<int32_t>{1, 3, 4}));

  GCountedPtr byClass(new GPersistableULong(5));
  byClass->SetId(30);
  // The first record of the class is leaf 1, so the new object with id 30 takes the first place.
  EXPECT_EQ(store->ReplaceStoredByClassId(ClassId::GPersistableLong, byClass), 1);
  EXPECT_EQ(IdsInOrder(*store), (std::vector<int32_t>{30, 3, 4}));
  GCountedPtr byId(Leaf(0, 31));
  EXPECT_EQ(store->ReplaceStoredById(4, byId), 1);
  // The first call put id 31 where id 4 was, so nothing with id 4 is left to replace.
  EXPECT_EQ(store->ReplaceStoredById(4, byId), 0);
  GCountedPtr bySerial(Leaf(0, 32));
  GObjectBase* same = byClass.Get();
  // The record to replace is looked up by the object stored for id 30, and id 32 takes its place
  // at the front.
  EXPECT_EQ(store->ReplaceStoredSame(same, bySerial), 1);
  EXPECT_EQ(IdsInOrder(*store), (std::vector<int32_t>{32, 3, 31}));

  // The order is 32, 3, 31 and all three are of this class, so the first one is taken.
  store->TakeByClassId(taken, ClassId::GPersistableLong);
  ASSERT_FALSE(taken.IsEmpty());
  EXPECT_EQ(taken->GetId(), 32);
  GObjectBase* takeSame = byId.Get();
  store->TakeSame(taken, takeSame);
  ASSERT_FALSE(taken.IsEmpty());
  EXPECT_EQ(taken->GetId(), 31);
  EXPECT_EQ(store->Entries(), 1u);

  GCountedPtr empty;
  store->AddCountedChild(empty);
  EXPECT_EQ(store->Entries(), 1u) << "an empty pointer stores nothing";
}

TEST_F(OnDiskStore, IteratorWalksRemovesAndReplaces) {
  auto store = Make();
  for (int32_t id : {1, 2, 3, 4}) Add(*store, Leaf(id, id));
  std::unique_ptr<GIteratorBase> base(store->CreateIterator());
  auto& it = dynamic_cast<GNullIterator&>(*base);
  EXPECT_EQ(IdsInOrder(*store), (std::vector<int32_t>{1, 2, 3, 4}));
  ASSERT_EQ(it.Advance(), 1);
  EXPECT_EQ(it.Current(), nullptr) << "objects are handed out only counted";
  ASSERT_EQ(it.Advance(), 1);
  it.RemoveCurrent();
  // Leaf 2 is gone, and this step must reach leaf 3; moving on from an already shifted position
  // would skip it.
  ASSERT_EQ(it.Advance(), 1);
  GCountedPtr current;
  EXPECT_EQ(it.CurrentCounted(current)->GetId(), 3) << "goes on after the removed record";
  GCountedPtr replacement(Leaf(30, 30));
  it.ReplaceCurrentCounted(replacement);
  EXPECT_EQ(it.CurrentCounted(current)->GetId(), 30);
  ASSERT_EQ(it.Retreat(), 1);
  // Insert puts the new leaf in place of the current one: leaf 1 is gone afterwards and the store
  // still has three records, 10, 30 and 4.
  it.Insert(Leaf(10, 10));
  EXPECT_EQ(it.CurrentCounted(current)->GetId(), 10);
  ASSERT_EQ(it.Advance(), 1);
  // The two steps lead from 10 over 30 to 4, which is the record removed next.
  ASSERT_EQ(it.Advance(), 1);
  it.RemoveCurrent();
  EXPECT_EQ(it.Advance(), 0) << "the last record removed: nothing follows";
  EXPECT_EQ(IdsInOrder(*store), (std::vector<int32_t>{10, 30}));
  EXPECT_EQ(store->Entries(), 2u);
}

// An implementation no counted pointer holds belongs to whoever made it: an
// iterator over it, or a clone of it, must leave it alone.
TEST_F(OnDiskStore, IteratorsAndClonesOfAnUnheldStoreLeaveItAlive) {
  // This implementation is a local object with a reference count of 0. A counted pointer taken to
  // it would bring the count back to 0 on release and try to delete an object that was not made
  // with new.
  MPersistentCompositeOnDiskImp store(RWCString(path_.c_str()), 5);
  Add(store, Leaf(1, 1));
  Add(store, Leaf(2, 2));
  EXPECT_EQ(IdsInOrder(store), (std::vector<int32_t>{1, 2}));
  delete store.Clone();
  EXPECT_EQ(store.References(), 0u);
  EXPECT_EQ(store.Entries(), 2u);
  EXPECT_EQ(IdsInOrder(store), (std::vector<int32_t>{1, 2}));

  // A held one is shared by its iterator, which keeps it alive.
  const std::string heldPath = UniqueTempPath("ondisk_held");
  {
    GCountedPtr held(new MPersistentCompositeOnDiskImp(RWCString(heldPath.c_str()), 6));
    std::unique_ptr<GIteratorBase> it(held->CreateIterator());
    // One reference belongs to the pointer here and one to the iterator, which gives its own back
    // when destroyed.
    EXPECT_EQ(held->References(), 2u);
    it.reset();
    EXPECT_EQ(held->References(), 1u);
  }
  std::remove(heldPath.c_str());
}

TEST_F(OnDiskStore, ProxyRecordsReachTheInnerStore) {
  const std::string innerPath = UniqueTempPath("ondisk_inner");
  {
    MPersistentCompositeOnDisk inner(Wide(innerPath), 0, 40);
    Add(inner, Leaf(410, 41));
    auto outer = Make();
    Add(*outer, Leaf(1, 1));
    // The copy names the inner file, and the outer store keeps it as a proxy record. Leaf 41 stays
    // in the inner file and does not add to the outer count.
    Add(*outer, new MPersistentCompositeOnDisk(inner));
    EXPECT_EQ(outer->Entries(), 2u) << "the proxy counts as one record";
    GCountedPtr found;
    outer->FindCountedById(found, 41);
    ASSERT_FALSE(found.IsEmpty()) << "found in the inner store through the outer one";
    EXPECT_EQ(static_cast<GPersistableLong&>(*found).GetValue(), 410);
    // Id 40 belongs to the inner composite itself, so the search answers the proxy and not a
    // record behind it.
    outer->FindCountedById(found, 40);
    ASSERT_FALSE(found.IsEmpty());
    EXPECT_EQ(found->isA(), ClassId::MPersistentCompositeOnDisk);
    EXPECT_TRUE(found->IsSame(inner)) << "the stored description reopens the same store";

    // A store is not kept inside itself.
    Add(*outer, new MPersistentCompositeOnDisk(*outer));
    EXPECT_EQ(outer->Entries(), 2u);
  }
  std::remove(innerPath.c_str());
}

TEST_F(OnDiskStore, ClearEmptiesTheFileAndKeepsTheName) {
  auto store = Make();
  Add(*store, Nested());
  Add(*store, Leaf(1, 1));
  store->Clear();
  EXPECT_EQ(store->Entries(), 0u);
  EXPECT_EQ(store->GetFileName(), RWCString(path_));
  EXPECT_EQ(store->GetError(), 0);
  // Storing again shows that the emptied file is still attached and usable, not merely reported as
  // empty.
  Add(*store, Leaf(2, 2));
  EXPECT_EQ(IdsInOrder(*store), (std::vector<int32_t>{2}));
}

TEST_F(OnDiskStore, TemporaryModeDeletesTheFile) {
  {
    // The file exists while the composite lives and goes with it at the end of the block. The same
    // steps with mode 0 below leave the file and its index in place.
    auto store = Make(MPersistentCompositeOnDisk::kModeTemporary);
    Add(*store, Leaf(1, 1));
    EXPECT_TRUE(std::filesystem::exists(path_));
  }
  EXPECT_FALSE(std::filesystem::exists(path_));
  {
    auto store = Make(0);
    Add(*store, Leaf(1, 1));
  }
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(StoredKeys(path_).count("IndexOfRecords"), 1u);
}

TEST_F(OnDiskStore, PersistedFormReopensTheStoreInTheOwnersFolder) {
  auto store = Make(0, 17);
  Add(*store, Leaf(1, 1));
  const std::filesystem::path path(path_);
  EXPECT_EQ(store->binaryStoreSize(), 12 + 16 + path.filename().string().size())
      << "the bare name is saved, not the folder";
  std::ostringstream bytes;
  {
    RWpostream out(bytes);
    out << store.get();
  }
  // The announced size must match the bytes really written.
  EXPECT_EQ(bytes.str().size(), store->recursiveStoreSize());
  std::istringstream in(bytes.str());
  RWpistream stream(in);
  GObjectBase* restored = nullptr;
  {
    // The scope covers only the read, yet the store opens its file later, at Entries. The folder
    // therefore has to be taken over while restoring.
    const GOnDiskFolderScope folder(RWCString(path.parent_path().string().c_str()));
    stream >> restored;
  }
  const std::unique_ptr<GObjectBase> owned(restored);
  ASSERT_NE(owned, nullptr);
  auto& copy = static_cast<MPersistentCompositeOnDisk&>(*owned);
  EXPECT_EQ(copy.GetState(), MPersistentCompositeOnDisk::kStateClosed) << "opened when used";
  EXPECT_EQ(copy.GetId(), 17);
  EXPECT_EQ(copy.Entries(), 1u);
  EXPECT_TRUE(copy.IsSame(*store));
}

// The description of a store named `name`: one saved under a placeholder
// name, the name put in its place.
std::string DescriptionNamed(const std::string& saved, const std::string& name) {
  const std::string placeholder = "PLACEHOLDER";
  const size_t at = saved.find(placeholder);
  EXPECT_NE(at, std::string::npos);
  // The four bytes before the name hold its length, so a match closer to the start could not be a
  // name with its length in front.
  if (at == std::string::npos || at < 4) return saved;
  const auto length = static_cast<uint32_t>(name.size());
  // The old length goes together with the old name. For ".." the length changes from 11 to 2 and
  // the description becomes nine bytes shorter.
  std::string bytes = saved.substr(0, at - 4);
  bytes.append(reinterpret_cast<const char*>(&length), 4);
  bytes += name;
  bytes += saved.substr(at + placeholder.size());
  return bytes;
}

// The streams end with this function, so the returned object has to stand on its own from here on.
std::unique_ptr<GObjectBase> RestoreBinary(const std::string& bytes) {
  std::istringstream in(bytes);
  RWbistream stream(in);
  GObjectBase* restored = nullptr;
  stream >> restored;
  return std::unique_ptr<GObjectBase>(restored);
}

// A set makes two listings comparable whatever order the directory gives its entries in.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A stream never chooses a file the process writes: a restored store opens
// its name only inside the owner's folder, only once used, only when the file
// exists, and never a name with a separator, "..", or a control byte.
TEST_F(OnDiskStore, RestoredNamesOpenOnlyExistingFilesInTheOwnersFolder) {
  namespace fs = std::filesystem;
  const fs::path folder = UniqueTempPath("owner");
  fs::create_directory(folder);
  std::string saved;
  {
    // Using the placeholder as a real store name serves twice: its description is the template for
    // the other names, and its file is the existing one that may be opened.
    MPersistentCompositeOnDisk store(Wide((folder / "PLACEHOLDER").string()), 0, 3);
    Add(store, Leaf(1, 1));
    std::ostringstream bytes;
    RWbostream out(bytes);
    out << static_cast<GObjectBase*>(&store);
    saved = bytes.str();
  }
  const std::set<std::string> before = FilesIn(folder);
  ASSERT_EQ(before, std::set<std::string>{"PLACEHOLDER"});
  const RWCString folderName(folder.string().c_str());

  {
    // No folder in force: nothing is opened, not even an existing name.
    const auto restored = RestoreBinary(saved);
    ASSERT_NE(restored, nullptr);
    // Asking for the entries makes the store try to open its file; the refusal then shows as a
    // count of 0 and an error.
    EXPECT_EQ(restored->Entries(), 0u);
    EXPECT_NE(static_cast<MPersistentCompositeOnDisk&>(*restored).GetError(), 0);
  }
  {
    const GOnDiskFolderScope scope(folderName);
    const auto restored = RestoreBinary(saved);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Entries(), 1u) << "an existing file in the owner's folder opens";
  }

  // The name contains that of the unique folder, so a file left in the parent folder by something
  // else is not mistaken for an escape.
  const std::string escape = "escape_" + fs::path(folder).filename().string();
  // The first name is well formed and fails only because no such file exists. The explicit length
  // 8 keeps the zero byte inside its name; without it the string would end at "nul".
  const std::vector<std::string> refused{"missing.zst",
                                         "../" + escape,
                                         "..",
                                         ".",
                                         "",
                                         "sub/inner.zst",
                                         "sub\\inner.zst",
                                         (fs::path(folder).parent_path() / escape).string(),
                                         std::string("line\nfeed"),
                                         std::string("nul\0byte", 8),
                                         "esc\x1b[2J"};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    for (bool scoped : {false, true}) {
      std::unique_ptr<GObjectBase> restored;
      {
        std::unique_ptr<GOnDiskFolderScope> scope;
        // The scope ends before the store is used, so each name is judged with the folder that was
        // in force during the read.
        if (scoped) scope = std::make_unique<GOnDiskFolderScope>(folderName);
        restored = RestoreBinary(DescriptionNamed(saved, name));
      }
      ASSERT_NE(restored, nullptr);
      auto& store = static_cast<MPersistentCompositeOnDisk&>(*restored);
      // Adding is the operation that would create a file if the name were accepted.
      Add(store, Leaf(2, 2));
      EXPECT_EQ(store.Entries(), 0u);
      EXPECT_NE(store.GetError(), 0);
      // The store is destroyed before the folder is listed, so a file written only on closing
      // would be noticed as well.
      restored.reset();
      EXPECT_EQ(FilesIn(folder), before);
      EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / escape));
      // The empty name denotes no file, and "." and ".." exist anyway, so checking for them would
      // say nothing. The others are looked up relative to the working directory.
      if (!name.empty() && name != "." && name != "..") {
        EXPECT_FALSE(fs::exists(name));
      }
    }
  }
  fs::remove_all(folder);
}

// A store whose index holds a proxy naming the store itself finds nothing
// through it, and stops.
TEST_F(OnDiskStore, AProxyNamingItsOwnStoreEndsTheSearch) {
  namespace fs = std::filesystem;
  const fs::path folder = UniqueTempPath("selfproxy");
  fs::create_directory(folder);
  {
    MPersistentCompositeOnDisk inner(Wide((folder / "inner.zst").string()), 0, 40);
    MPersistentCompositeOnDisk outer(Wide((folder / "outer.zst").string()), 0, 0);
    Add(outer, Leaf(1, 1));
    Add(outer, new MPersistentCompositeOnDisk(inner));
  }
  // The outer file takes the inner one's name: its proxy now names itself.
  fs::rename(folder / "outer.zst", folder / "inner.zst");
  {
    MPersistentCompositeOnDisk store(Wide((folder / "inner.zst").string()), 0, 0);
    GCountedPtr found;
    // No record has id 99, so the search goes past leaf 1 to the proxy, which leads back to this
    // same file. Following it again and again would never end.
    store.FindCountedById(found, 99);
    EXPECT_TRUE(found.IsEmpty());
    // The store has no record of this class either, which drives the taking path through the proxy
    // too.
    store.TakeByClassId(found, ClassId::GPersistableULong);
    EXPECT_TRUE(found.IsEmpty());
    // Ordinary records must still be found in spite of the proxy.
    store.FindCountedById(found, 1);
    EXPECT_FALSE(found.IsEmpty());
  }
  fs::remove_all(folder);
}

TEST_F(OnDiskStore, CopiesAndAssignmentsAttachOnTheirOwn) {
  auto store = Make();
  Add(*store, Leaf(1, 1));
  MPersistentCompositeOnDisk copy(*store);
  EXPECT_TRUE(copy.IsSame(*store));
  // Closing the original must not detach the copy.
  store->Close();
  EXPECT_EQ(copy.Entries(), 1u) << "the copy has its own attachment";

  const std::string otherPath = UniqueTempPath("ondisk_assigned");
  {
    MPersistentCompositeOnDisk other(Wide(otherPath), 0, 0);
    Add(other, Leaf(2, 2));
    // The target was the only composite on its old file, so assigning to it is the last close of
    // that file and saves the index, as checked below.
    other = copy;
    EXPECT_TRUE(other.IsSame(copy));
    EXPECT_EQ(StoredKeys(otherPath).count("IndexOfRecords"), 1u) << "its old file was let go";
    copy.Close();
    EXPECT_EQ(other.Entries(), 1u);
  }
  std::remove(otherPath.c_str());
}

TEST_F(OnDiskStore, LockedIteratorHoldsTheFileOpenWhileItLives) {
  auto store = Make();
  for (int32_t id : {1, 2, 3}) Add(*store, Leaf(id, id));
  // The store is closed first so that the iterator has to open it, and its end has to restore the
  // closed state.
  store->Close();
  {
    GLockedCompositeIterator it(*store);
    EXPECT_EQ(store->GetState(), MPersistentCompositeOnDisk::kStateOpen);
    int walked = 0;
    GCountedPtr current;
    while (it.Advance()) walked += it.CurrentCounted(current).IsEmpty() ? 0 : 1;
    EXPECT_EQ(walked, 3);
  }
  EXPECT_EQ(store->GetState(), MPersistentCompositeOnDisk::kStateClosed);
}

TEST_F(OnDiskStore, UnopenableFileFailsWithAStatus) {
  // The path goes through a file that does not exist, so no store file can be created there. The
  // error is expected right after construction, before any operation.
  MPersistentCompositeOnDisk store(Wide(path_ + "/no/such/dir"), 0, 0);
  EXPECT_NE(store.GetError(), 0);
  Add(store, Leaf(1, 1));
  EXPECT_EQ(store.Entries(), 0u);
  GCountedPtr found;
  store.FindCountedById(found, 1);
  EXPECT_TRUE(found.IsEmpty());
  store.Close();
  EXPECT_NE(store.GetError(), 0) << "remembered while closed";
}

// Opens a damaged copy, uses every operation and checks that a reported
// error leaves nothing found.
void ExerciseDamagedStore(const std::string& path, bool expectError) {
  MPersistentCompositeOnDisk store(Wide(path), 0, 0);
  // Random damage may hit bytes that do not matter, so an error is demanded only where the caller
  // knows that the file must fail.
  if (expectError) {
    EXPECT_NE(store.GetError(), 0);
  }
  GCountedPtr found;
  // The ids 1 to 7 belong to the nested composite and 11 and 12 to the single leaves; 8 to 10 are
  // unused and search without a match.
  for (int32_t id = 1; id <= 12; ++id) store.FindCountedById(found, id);
  store.FindCountedByClassId(found, ClassId::GPersistableULong);
  IdsInOrder(store);
  store.Entries();
  store.TakeById(found, 11);
  GCountedPtr replacement(Leaf(0, 3));
  store.ReplaceStoredById(12, replacement);
  Add(store, Leaf(5, 5));
  // The earlier calls may have left an object in the pointer, so this also checks that a failed
  // store empties it.
  if (store.GetError() != 0) {
    store.FindCountedById(found, 1);
    EXPECT_TRUE(found.IsEmpty()) << "a failed store finds nothing";
  }
}

TEST_F(OnDiskStore, DamagedStoreFilesFailWithAStatusNeverACrash) {
  {
    auto store = Make();
    Add(*store, Nested());
    Add(*store, Leaf(-1, 11));
    auto* unsignedLeaf = new GPersistableULong(7);
    unsignedLeaf->SetId(12);
    Add(*store, unsignedLeaf);
  }
  // The store was closed at the end of the block above, so the bytes read here include the saved
  // index.
  std::vector<char> good;
  {
    std::ifstream in(path_, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A file of more than 300 bytes gives at least 42 truncated copies below, so the loop cannot
  // pass by doing almost nothing.
  ASSERT_GT(good.size(), 300u);
  const std::string damagedPath = UniqueTempPath("ondisk_damaged");
  // The file is truncated on each write; otherwise the tail of a longer earlier copy would stay
  // behind a shorter one.
  const auto write = [&](const std::vector<char>& bytes) {
    std::ofstream out(damagedPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  // The saved index is the last block, so every truncation cuts into it.
  for (size_t length = 7; length < good.size(); length += 7) {
    SCOPED_TRACE(length);
    write(std::vector<char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
    ExerciseDamagedStore(damagedPath, true);
  }
  // The fixed seed draws the same sequence in each run, so the round number in a failure helps to
  // find the damage again.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<char> bytes = good;
    const int flips = 1 + static_cast<int>(random() % 6);
    // A position can be drawn twice and the new byte can equal the old one, so a round may change
    // fewer bytes than planned, or none.
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
    write(bytes);
    ExerciseDamagedStore(damagedPath, false);
  }
  std::remove(damagedPath.c_str());
}

// A composite's shell record damaged into a leaf (its class ID changed) still
// has child records in the index: loading or taking it frees the children it
// cannot hold (the leak checker of the test build sees any that stay).
TEST_F(OnDiskStore, AShellDamagedIntoALeafFreesTheChildrenItCannotHold) {
  {
    auto store = Make();
    Add(*store, Nested());
  }
  std::vector<char> good;
  {
    std::ifstream in(path_, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string damagedPath = UniqueTempPath("ondisk_leaf_shell");
  int damaged = 0;
  // Each offset is tried because the position of the class ID is not known here. Comparing at + 1
  // with the size keeps the second byte in range, even for an empty file.
  for (size_t at = 0; at + 1 < good.size(); ++at) {
    // Going through uint8_t keeps bytes from 0x80 up from turning negative and spoiling the
    // combined value. The low byte comes first, so 0x34 followed by 0x12 reads as 0x1234.
    const auto low = static_cast<uint8_t>(good[at]);
    const auto high = static_cast<uint8_t>(good[at + 1]);
    if ((low | high << 8) != ClassId::MPersistentComposite) continue;
    SCOPED_TRACE(at);
    // Each match damages a fresh copy, so only one place differs from the good file at a time.
    std::vector<char> bytes = good;
    bytes[at] = static_cast<char>(ClassId::GPersistableLong & 0xFF);
    bytes[at + 1] = static_cast<char>(ClassId::GPersistableLong >> 8);
    {
      std::ofstream out(damagedPath, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    MPersistentCompositeOnDisk store(Wide(damagedPath), 0, 0);
    IdsInOrder(store);
    GCountedPtr found;
    store.FindCountedById(found, 1);
    // This counts only when the shell of the root, id 1, comes back as a leaf. Matches elsewhere
    // in the file are still opened and walked.
    if (!found.IsEmpty() && found->isA() == ClassId::GPersistableLong) ++damaged;
    // Taking the record exercises the removing path with the same children that have no parent to
    // hold them.
    store.TakeById(found, 1);
  }
  // Without this the test would also pass if no match had ever changed the shell of the root.
  EXPECT_GE(damaged, 1) << "some shell was read back as a leaf";
  std::remove(damagedPath.c_str());
}

}  // namespace
