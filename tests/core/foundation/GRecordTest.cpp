// Record index entries: keys, counts, persisted forms, the list iterator, and
// the searches they run against a real store.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GPersistableNumbers.h"
#include "foundation/GRecord.h"
#include "foundation/GStringConversion.h"
#include "foundation/MPersistentComposite.h"
#include "foundation/MPersistentCompositeOnDisk.h"
#include "rw/RWvstream.h"

namespace {

// Adds a random number to the name so that test processes running at the same time do not open
// each other's store. The generator is static, so later calls in one process continue its
// sequence.
std::string UniqueTempPath(const std::string& stem) {
  static std::mt19937 random(std::random_device{}());
  return (std::filesystem::path(::testing::TempDir()) /
          (stem + "_" + std::to_string(random()) + ".zst"))
      .string();
}

// The caller receives ownership and must delete the leaf or hand it to a counted pointer or a
// composite.
GObjectBase* Leaf(int32_t value, int32_t id) {
  auto* leaf = new GPersistableLong(value);
  leaf->SetId(id);
  return leaf;
}

// Streaming the pointer writes the object header, a tag and a class ID, ahead of the contents;
// Restore needs that header to create the right class.
std::string Save(const RWCollectable& object) {
  std::ostringstream bytes;
  RWpostream stream(bytes);
  stream << &object;
  // The stream is flushed before the string is taken, so bytes it may still hold back are not
  // lost.
  stream.flush();
  return bytes.str();
}

// Restores a record, or null; *ok gets the stream's state.
std::unique_ptr<GRecord> Restore(const std::string& bytes, bool* ok) {
  std::istringstream in(bytes);
  RWpistream stream(in);
  RWCollectable* restored = nullptr;
  RWCollectable::tryRecursiveRestore(stream, restored);
  *ok = stream.good();
  // Takes ownership before the type is known, so a restored object that is not a record is deleted
  // on the early return.
  std::unique_ptr<RWCollectable> owned(restored);
  if (dynamic_cast<GRecord*>(restored) == nullptr) return nullptr;
  // Ownership passes to the returned pointer, so this one has to let go first or the record would
  // be deleted twice.
  owned.release();
  return std::unique_ptr<GRecord>(static_cast<GRecord*>(restored));
}

// The serial is printed as an unsigned 32-bit value without padding or prefix: 26 gives "1a", and
// -1 gives "ffffffff" rather than a minus sign.
TEST(GRecord, KeyTextIsTheSerialInLowercaseHexadecimal) {
  struct Case {
    int32_t serial;
    const char* key;
  };
  const Case cases[] = {{0, "0"},
                        {26, "1a"},
                        {255, "ff"},
                        {4096, "1000"},
                        {-1, "ffffffff"},
                        {INT32_MIN, "80000000"},
                        {INT32_MAX, "7fffffff"}};
  for (const Case& c : cases) {
    GPersistableLong object;
    object.SetSerial(c.serial);
    EXPECT_STREQ(GRecord(object).KeyText().data(), c.key) << c.serial;
  }
}

TEST(GRecord, TakesItsValuesFromTheObject) {
  const std::unique_ptr<GObjectBase> object(Leaf(3, 41));
  const GRecord record(*object);
  EXPECT_EQ(record.GetRecordClassId(), ClassId::GPersistableLong);
  EXPECT_EQ(record.GetSerial(), object->GetSerial());
  EXPECT_EQ(record.GetId(), 41);
  const GRecord none;
  EXPECT_EQ(none.GetRecordClassId(), 0);
  EXPECT_EQ(none.GetSerial(), 0);
  // The reference count is zero while no counted pointer holds the record, so a record on the
  // stack is never deleted through one.
  EXPECT_EQ(none.References(), 0u);
}

// Two leaves and a composite child holding three leaves.
GRecordComposite* MakeTree() {
  // The leaf and the composite only supply values for the records and are gone when the function
  // returns; the records do not point back to them.
  const std::unique_ptr<GObjectBase> leaf(Leaf(1, 1));
  const MPersistentComposite shape(9);
  // Returned as a raw pointer that nobody counts yet, so the caller must put it into a
  // GCountedRecord.
  auto* top = new GRecordComposite(shape);
  top->AppendRecord(GCountedRecord(new GRecord(*leaf)));
  top->AppendRecord(GCountedRecord(new GRecord(*leaf)));
  // The inner composite starts out in a counted pointer of its own; once it is appended, the top
  // list keeps it alive after this one is gone.
  GCountedRecord inner(new GRecordComposite(shape));
  for (int i = 0; i < 3; ++i) inner->AppendRecord(GCountedRecord(new GRecord(*leaf)));
  top->AppendRecord(inner);
  return top;
}

TEST(GRecordComposite, CountsLeavesAtAnyDepthAndItsOwnLinks) {
  const GCountedRecord tree(MakeTree());
  // Two leaves directly below the top and three in the inner composite make 5, while the top's own
  // list has only 3 entries.
  EXPECT_EQ(tree->RecordCount(), 5u);
  EXPECT_EQ(static_cast<GRecordComposite&>(*tree).RecordEntries(), 3u);
  EXPECT_EQ(GRecord().RecordCount(), 1u);
  EXPECT_EQ(GRecordComposite().RecordCount(), 0u) << "a composite counts children, not itself";
}

TEST(GRecordComposite, CopySharesTheChildRecords) {
  const GCountedRecord tree(MakeTree());
  auto& original = static_cast<GRecordComposite&>(*tree);
  const GRecordComposite copy(original);
  ASSERT_EQ(copy.Records().size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(copy.Records()[i].Get(), original.Records()[i].Get());
  // One reference comes from each of the two lists, so the child lives until both composites have
  // dropped it.
  EXPECT_EQ(original.Records()[0]->References(), 2u);
}

// Pins the stored form, low byte first: class ID 783 is 0x030f and is written as 0f 03. The parts
// add up to 2 + 2 + 4 + 2 + 4 + 4 = 18 bytes.
TEST(GRecordPersistence, ExactBytesOfALeafRecord) {
  GPersistableLong object;
  object.SetSerial(0x01020304);
  object.SetId(-2);
  const GRecord record(object);
  const std::string bytes = Save(record);
  // The length is given explicitly because the literal contains zero bytes, which would otherwise
  // cut it short.
  const std::string expected(
      "\x02\x00"           // new object
      "\x0f\x03"           // class ID 783
      "\x01\x00\x00\x00"   // version word
      "\x09\x03"           // class ID 777
      "\x04\x03\x02\x01"   // serial
      "\xfe\xff\xff\xff",  // id -2
      18);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(record.recursiveStoreSize(), 18u);
}

TEST(GRecordPersistence, TreeWithProxyRoundTripsWithExactSizes) {
  const GCountedRecord tree(MakeTree());
  // The proxied copy keeps id and serial (a composite's copy does).
  const std::unique_ptr<GObjectBase> proxied(new MPersistentComposite(78));
  tree->AppendRecord(GCountedRecord(new GRecordProxy(*proxied)));
  // A proxy without an object must survive too, and come back with a null copy instead of failing
  // the restore.
  tree->AppendRecord(GCountedRecord(new GRecordProxy()));
  const std::string bytes = Save(*tree);
  EXPECT_EQ(bytes.size(), tree->recursiveStoreSize());

  bool ok = false;
  const std::unique_ptr<GRecord> restored = Restore(bytes, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(restored, nullptr);
  auto* composite = restored->ChildRecords();
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->RecordEntries(), 5u);
  // The five leaves of the tree plus one for each proxy; the proxied composite's contents do not
  // enter the count.
  EXPECT_EQ(composite->RecordCount(), 7u);
  // The proxies were appended behind the three children of the tree, so they sit at indices 3 and
  // 4.
  auto* proxy = dynamic_cast<GRecordProxy*>(composite->Records()[3].Get());
  ASSERT_NE(proxy, nullptr);
  ASSERT_NE(proxy->GetProxiedCopy(), nullptr);
  EXPECT_TRUE(proxy->GetProxiedCopy()->IsSame(*proxied));
  // The proxy reports the serial of the object it stands for, which the serial searches rely on to
  // recognise it.
  EXPECT_EQ(proxy->GetSerial(), proxied->GetSerial());
  auto* empty = dynamic_cast<GRecordProxy*>(composite->Records()[4].Get());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetProxiedCopy(), nullptr);
  EXPECT_EQ(GRecordProxy().binaryStoreSize(), GRecord().binaryStoreSize() + 10);
}

TEST(GRecordPersistence, OtherVersionWordKeepsTheValues) {
  GPersistableLong object;
  object.SetId(5);
  std::string bytes = Save(GRecord(object));
  // Changes the low byte from 1 to 2; offset 4 lies behind the 2-byte tag and the 2-byte class ID.
  bytes[4] = 2;  // the version word
  // restoreGuts does not read the object header, so those first four bytes are dropped.
  std::istringstream in(bytes.substr(4));
  RWpistream stream(in);
  GPersistableLong other;
  other.SetId(6);
  GRecord target(other);
  target.restoreGuts(stream);
  // The stored id is 5, so 6 shows that contents under a foreign version word are not taken over.
  EXPECT_EQ(target.GetId(), 6);
  EXPECT_EQ(target.GetSerial(), other.GetSerial());
}

TEST(GRecordPersistence, DamagedBytesFailCleanly) {
  const GCountedRecord tree(MakeTree());
  const std::unique_ptr<GObjectBase> proxied(Leaf(1, 2));
  tree->AppendRecord(GCountedRecord(new GRecordProxy(*proxied)));
  const std::string bytes = Save(*tree);
  // Cuts the stream at every length short of the full one, so the data ends once inside each field
  // and at each boundary. Every cut must give a failed stream and no partial record.
  for (size_t length = 1; length < bytes.size(); ++length) {
    bool ok = true;
    const auto restored = Restore(bytes.substr(0, length), &ok);
    EXPECT_FALSE(ok) << length;
    EXPECT_EQ(restored, nullptr) << length;
  }
  // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = bytes;
    for (int i = 0; i < 3; ++i) damaged[random() % damaged.size()] = static_cast<char>(random());
    bool ok = false;
    // Changed bytes may still form a valid record, such as one with another id, so neither the
    // state nor the result is checked. The returned pointer frees whatever was restored.
    Restore(damaged, &ok);  // any result but a crash or a leak
  }
}

// The iterator can stand on one position before the first record and one behind the last. Advance
// and Retreat return 1 when they land on a record and 0 when they reach or stay on a marker, where
// Current gives an empty pointer.
TEST(GRecordListIterator, WalksBetweenTheHeadAndEndMarkers) {
  GRecordComposite list;
  GRecordListIterator empty(list);
  EXPECT_EQ(empty.Advance(), 0);
  EXPECT_EQ(empty.Retreat(), 0);

  const GCountedRecord tree(MakeTree());
  GRecordListIterator it(static_cast<GRecordComposite&>(*tree));
  const auto& records = static_cast<GRecordComposite&>(*tree).Records();
  GCountedRecord current;
  EXPECT_TRUE(it.Current(current).IsEmpty()) << "on the head marker";
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(it.Advance(), 1);
    EXPECT_EQ(it.Current(current).Get(), records[i].Get());
  }
  EXPECT_EQ(it.Advance(), 0);
  EXPECT_TRUE(it.Current(current).IsEmpty()) << "on the end marker";
  EXPECT_EQ(it.Advance(), 0);
  // From the end marker, one step back lands on the last record, so the failed advance before it
  // did not move any further.
  EXPECT_EQ(it.Retreat(), 1);
  EXPECT_EQ(it.Current(current).Get(), records[2].Get());
  EXPECT_EQ(it.Retreat(), 1);
  EXPECT_EQ(it.Retreat(), 1);
  // The two steps before went to records 1 and 0, so this one reaches the head marker.
  EXPECT_EQ(it.Retreat(), 0);
  it.Reset();
  EXPECT_EQ(it.Advance(), 1);
  EXPECT_EQ(it.Current(current).Get(), records[0].Get());

  // The copy starts at record 0, where the original stands, so its first step leads to record 1.
  GRecordListIterator copy = it;
  EXPECT_EQ(copy.Advance(), 1);
  EXPECT_EQ(copy.Current(current).Get(), records[1].Get());
}

// Stands on the third record when the list is emptied. The iterator then has to notice that its
// position is no longer in the list, instead of reading past the end or returning the old record.
TEST(GRecordListIterator, ListShrinkingUnderneathIsTheEndMarker) {
  const GCountedRecord tree(MakeTree());
  auto& list = static_cast<GRecordComposite&>(*tree);
  GRecordListIterator it(list);
  it.Advance();
  it.Advance();
  it.Advance();
  list.ClearRecords();
  GCountedRecord current;
  EXPECT_TRUE(it.Current(current).IsEmpty());
  EXPECT_EQ(it.Advance(), 0);
  EXPECT_EQ(it.Retreat(), 0);
}

// Searches against a real store: the records match, the store does the file work.
class RecordSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = UniqueTempPath("record_search");
    store_ = new MPersistentCompositeOnDiskImp(path_.c_str(), 0);
    // Holds a counted reference for the whole test; store_ is a plain pointer to the same object
    // and must not be deleted.
    holder_ = store_;
    ASSERT_EQ(store_->GetError(), 0);
  }
  void TearDown() override {
    // Gives up the fixture's reference before the file is removed. After this, store_ must not be
    // used.
    holder_ = nullptr;
    std::remove(path_.c_str());
  }

  // Takes over a heap object that no other counted pointer or owner holds, as it goes straight
  // into a counted pointer.
  void Store(GObjectBase* object) {
    GCountedPtr counted(object);
    store_->AddCountedChild(counted);
  }
  // Lists the ids in index order, so comparisons cover the positions as well as the ids.
  std::vector<int32_t> TopLevelIds() {
    std::vector<int32_t> ids;
    for (const GCountedRecord& record : store_->Index().Records()) ids.push_back(record->GetId());
    return ids;
  }

  std::string path_;
  MPersistentCompositeOnDiskImp* store_ = nullptr;
  GCountedPtr holder_;
};

// The composite and its first child share id 7. The composite's own id is tried first, so it comes
// out with both children and the store is left empty.
TEST_F(RecordSearch, CompositeWhoseOwnIdMatchesIsTakenWhole) {
  auto* composite = new MPersistentComposite(7);
  composite->AddChild(Leaf(70, 7));
  composite->AddChild(Leaf(71, 8));
  Store(composite);
  GCountedPtr taken;
  store_->Index().TakeIfId(taken, 7, *store_);
  ASSERT_FALSE(taken.IsEmpty());
  EXPECT_EQ(taken->isA(), ClassId::MPersistentComposite);
  EXPECT_EQ(taken->Entries(), 2u);
  EXPECT_EQ(store_->Entries(), 0u);
  // The pointer still held the composite, so an empty result also shows that a failed search
  // clears it.
  store_->Index().TakeIfId(taken, 8, *store_);
  EXPECT_TRUE(taken.IsEmpty()) << "the children went with the composite";
}

TEST_F(RecordSearch, ReplacingTheSecondOfThreeKeepsItsPosition) {
  for (int32_t id : {1, 2, 3}) Store(Leaf(id * 10, id));
  GCountedPtr replacement(Leaf(99, 9));
  EXPECT_EQ(store_->Index().ReplaceIfId(2, replacement, *store_), 1);
  // The index entry takes the replacement's id, 9, and stays between 1 and 3 instead of moving to
  // the end.
  EXPECT_EQ(TopLevelIds(), (std::vector<int32_t>{1, 9, 3}));
  GCountedPtr loaded;
  store_->Index().LoadIfId(loaded, 9, *store_);
  ASSERT_FALSE(loaded.IsEmpty());
  EXPECT_EQ(static_cast<GPersistableLong&>(*loaded).GetValue(), 99);
  store_->Index().LoadIfId(loaded, 2, *store_);
  EXPECT_TRUE(loaded.IsEmpty());
  // Nothing has id 2 any more, so the replacement is refused with 0.
  EXPECT_EQ(store_->Index().ReplaceIfId(2, replacement, *store_), 0);
}

// The matching object lies inside a stored composite, so the composite is what changes in the
// store. The index must keep its two top-level records.
TEST_F(RecordSearch, ReplacingInsideAStoredCompositeKeepsItThere) {
  auto* composite = new MPersistentComposite(5);
  for (int32_t id : {51, 52, 53}) composite->AddChild(Leaf(id, id));
  Store(composite);
  Store(Leaf(6, 6));
  GCountedPtr replacement(Leaf(-1, 59));
  EXPECT_EQ(store_->Index().ReplaceIfId(52, replacement, *store_), 1);
  EXPECT_EQ(TopLevelIds(), (std::vector<int32_t>{5, 6})) << "the index gains no record";
  GCountedPtr loaded;
  // Loads the composite again to see what was really stored; the new child must stand in the
  // middle, with 51 before it and 53 behind.
  store_->Index().LoadIfId(loaded, 5, *store_);
  ASSERT_FALSE(loaded.IsEmpty());
  auto& children = static_cast<MPersistentComposite&>(*loaded).Children();
  ASSERT_EQ(children.Count(), 3u);
  EXPECT_EQ(children[0]->GetId(), 51);
  EXPECT_EQ(children[1]->GetId(), 59);
  EXPECT_EQ(children[2]->GetId(), 53);
}

TEST_F(RecordSearch, ProxyLoadsItsStoreOnASerialMatchElseAsksTheStore) {
  const std::string innerPath = UniqueTempPath("record_search_inner");
  RWWString innerName;
  NarrowToWide(RWCString(innerPath), innerName);
  {
    // Lives in an inner block so that the inner store and its copies are gone before its file is
    // removed at the end of the test.
    MPersistentCompositeOnDisk inner(innerName, 0, 30);
    GCountedPtr leaf(Leaf(300, 31));
    inner.AddCountedChild(leaf);
    // The outer store gets a copy of the inner store object, and indexes it with a proxy rather
    // than a plain record.
    GCountedPtr counted(new MPersistentCompositeOnDisk(inner));
    store_->AddCountedChild(counted);
    ASSERT_EQ(store_->Index().Records().size(), 1u);
    auto& proxy = *store_->Index().Records()[0];
    ASSERT_NE(dynamic_cast<GRecordProxy*>(&proxy), nullptr);

    GObjectBase* same = &inner;
    GCountedPtr loaded;
    // The serial of the inner store matches the one in the proxy, so the result is the inner store
    // itself, with its single entry.
    proxy.LoadIfSerial(loaded, same, *store_);
    ASSERT_FALSE(loaded.IsEmpty());
    EXPECT_EQ(loaded->isA(), ClassId::MPersistentCompositeOnDisk);
    EXPECT_EQ(loaded->Entries(), 1u);

    GObjectBase* innerLeaf = leaf.Get();
    // The leaf's serial is not the proxy's own, so the search goes on inside the inner store and
    // returns the leaf with id 31.
    proxy.LoadIfSerial(loaded, innerLeaf, *store_);
    ASSERT_FALSE(loaded.IsEmpty()) << "found in the inner store";
    EXPECT_EQ(loaded->GetId(), 31);
    GObjectBase* inA = innerLeaf;
    // Loading reaches through the proxy but replacing does not: the same leaf that was just found
    // gives 0 here.
    EXPECT_EQ(proxy.ReplaceIfSerial(inA, leaf, *store_), 0);
  }
  std::remove(innerPath.c_str());
}

}  // namespace
