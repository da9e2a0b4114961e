// The on-disk B-tree: key order across inserts and removes (a table of cases
// and a randomized run against std::map), persistence across reopen, binary
// keys, and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rw/RWBTreeOnDisk.h"

namespace {

using Entries = std::vector<std::pair<std::string, RWstoredValue>>;

// memcmp runs over all length bytes, so a zero byte inside a key does not end the comparison as it
// would for text.
int CompareBytes(const char* a, const char* b, size_t length) { return std::memcmp(a, b, length); }

// A tree on a file of its own, closed and reopened at will.
class TreeFile {
 public:
  // Tests fill this by position, as in {16, 0, 2, nullptr}, so the order of the fields matters; {}
  // takes the defaults.
  struct Options {
    unsigned keyLength = 16;
    RWBoolean ignoreNull = 0;
    unsigned halfOrder = 10;
    RWdiskTreeCompare compare = nullptr;
  };

  // Removes a file left by an earlier run first; otherwise autoCreate would open the old tree
  // instead of starting an empty one.
  TreeFile(const std::string& name, Options options) : options_(options) {
    path_ = (std::filesystem::path(::testing::TempDir()) / name).string();
    std::remove(path_.c_str());
    Open();
  }
  ~TreeFile() {
    Close();
    std::remove(path_.c_str());
  }

  // Builds the file manager before the tree, which is constructed on it. The same options are
  // passed at a reopen, because the tree checks its key length against the file. The comparison is
  // no constructor argument, so it is set again on the new tree object.
  void Open() {
    file_ = std::make_unique<RWFileManager>(path_.c_str());
    tree_ = std::make_unique<RWBTreeOnDisk>(*file_, 10, RWBTreeOnDisk::autoCreate,
                                            options_.keyLength, options_.ignoreNull, RWNIL,
                                            RWBTreeOnDisk::V6Style, options_.halfOrder, 10);
    if (options_.compare != nullptr) tree_->setComparison(options_.compare);
  }
  // The tree goes before the file manager it was built on. Until the next Open, tree() and file()
  // must not be called, while path() still works. Calling Close twice is harmless, which the
  // destructor relies on after a test has closed the tree itself.
  void Close() {
    tree_.reset();
    file_.reset();
  }
  void Reopen() {
    Close();
    Open();
  }

  RWBTreeOnDisk& tree() { return *tree_; }
  RWFileManager& file() { return *file_; }
  const std::string& path() const { return path_; }

  // Collects the entries in the order the tree visits them. The lambda captures nothing, so the
  // vector reaches it through the user pointer. Keys are copied as C strings, so a binary key is
  // cut at its first zero byte.
  Entries All() {
    Entries all;
    tree_->applyToKeyAndValue(
        [](const char* key, RWstoredValue value, void* user) {
          static_cast<Entries*>(user)->emplace_back(key, value);
        },
        &all);
    return all;
  }

 private:
  Options options_;
  std::string path_;
  // Declared before tree_, so that destroying the members also drops the tree first.
  std::unique_ptr<RWFileManager> file_;
  std::unique_ptr<RWBTreeOnDisk> tree_;
};

// The zero padding makes text order equal number order: Key(7) is "k00007" and sorts before
// "k00010". That holds for 0 to 99999, and the six characters fit in the 16-byte default key
// length.
std::string Key(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "k%05d", n);
  return text;
}

// Inserts keys in an order, removes some, and expects the rest in key order.
struct OrderCase {
  // Becomes part of both the test name and the file name, so it must be unique and hold only
  // letters, digits and underscores.
  const char* edge;
  unsigned halfOrder;
  std::function<std::vector<int>()> inserts;
  std::function<std::vector<int>()> removes;
};

// The end is left out in both directions: Range(0, 300, 2) stops at 298, Range(300, 0, -1) at 1,
// and Range(199, -1, -1) reaches 0. The step must not be zero.
std::vector<int> Range(int from, int to, int step = 1) {
  std::vector<int> out;
  for (int i = from; step > 0 ? i < to : i > to; i += step) out.push_back(i);
  return out;
}

class BTreeOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BTreeOrder, KeepsKeysInOrder) {
  const OrderCase& c = GetParam();
  TreeFile tree(std::string("bt_order_") + c.edge + ".rwf", {16, 0, c.halfOrder, nullptr});
  std::map<std::string, RWstoredValue> expected;
  for (int n : c.inserts()) {
    EXPECT_TRUE(tree.tree().insertKeyAndValue(Key(n).c_str(), n * 10)) << n;
    expected[Key(n)] = n * 10;
  }
  for (int n : c.removes()) {
    // No inserted value is -1, so a remove that reports success without storing the value is
    // noticed.
    RWstoredValue value = -1;
    // The map's erase count says whether the key was there, and the tree has to give the same
    // answer.
    const bool present = expected.erase(Key(n)) != 0;
    EXPECT_EQ(tree.tree().removeKeyAndValue(Key(n).c_str(), value) != 0, present) << n;
    if (present) {
      EXPECT_EQ(value, n * 10);
    }
  }
  // The map iterates in byte order of its keys, so this one comparison checks order, values and
  // completeness. The tree's own entry counter is checked separately below.
  EXPECT_EQ(tree.All(), Entries(expected.begin(), expected.end()));
  EXPECT_EQ(tree.tree().entries(), expected.size());
  EXPECT_EQ(tree.tree().status(), 0);
}

// A half order of 2 or 3 keeps nodes small, so a few hundred keys are enough to split and merge
// them. In remove_absent_keys the even keys 0 to 48 go in and the odd keys 1 to 49 are asked for,
// so no remove may succeed. In default_half_order 334 multiples of 3 go in and the 112 multiples
// of 9 come out, leaving 222.
INSTANTIATE_TEST_SUITE_P(
    Cases, BTreeOrder,
    ::testing::Values(OrderCase{"empty", 2, [] { return std::vector<int>{}; },
                                [] { return Range(0, 3); }},
                      OrderCase{"one_key_removed", 2, [] { return std::vector<int>{7}; },
                                [] { return std::vector<int>{7}; }},
                      OrderCase{"ascending_many_splits", 2, [] { return Range(0, 300); },
                                [] { return std::vector<int>{}; }},
                      OrderCase{"descending", 2, [] { return Range(300, 0, -1); },
                                [] { return std::vector<int>{}; }},
                      OrderCase{"remove_every_other_then_merges", 2, [] { return Range(0, 300); },
                                [] { return Range(0, 300, 2); }},
                      OrderCase{"remove_all_ascending", 3, [] { return Range(0, 200); },
                                [] { return Range(0, 200); }},
                      OrderCase{"remove_all_descending_root_collapses", 2,
                                [] { return Range(0, 200); }, [] { return Range(199, -1, -1); }},
                      OrderCase{"remove_absent_keys", 2, [] { return Range(0, 50, 2); },
                                [] { return Range(1, 50, 2); }},
                      OrderCase{"default_half_order", 10, [] { return Range(0, 1000, 3); },
                                [] { return Range(0, 1000, 9); }}),
    [](const auto& info) { return std::string(info.param.edge); });

TEST(RWBTreeOnDisk, DuplicateKeyIsRefusedAndKeepsItsValue) {
  TreeFile tree("bt_duplicate.rwf", {});
  EXPECT_TRUE(tree.tree().insertKeyAndValue("1a", 100));
  EXPECT_FALSE(tree.tree().insertKeyAndValue("1a", 200));
  RWstoredValue value = 0;
  ASSERT_TRUE(tree.tree().findKeyAndValue("1a", value));
  EXPECT_EQ(value, 100);
  EXPECT_EQ(tree.tree().entries(), 1u);
  EXPECT_EQ(tree.tree().status(), 0) << "a duplicate is not damage";
}

TEST(RWBTreeOnDisk, TextKeysAreCutToTheKeyLength) {
  TreeFile tree("bt_long_keys.rwf", {});
  EXPECT_TRUE(tree.tree().insertKeyAndValue("0123456789abcdefXYZ", 1));
  RWstoredValue value = 0;
  EXPECT_TRUE(tree.tree().findKeyAndValue("0123456789abcdef", value));
  // Shares its first 16 characters with the key above, so after the cut it is a duplicate.
  EXPECT_FALSE(tree.tree().insertKeyAndValue("0123456789abcdefOTHER", 2));
}

TEST(RWBTreeOnDisk, RandomOperationsMatchAMap) {
  for (unsigned halfOrder : {2u, 3u, 10u}) {
    SCOPED_TRACE(halfOrder);
    TreeFile tree("bt_random_" + std::to_string(halfOrder) + ".rwf", {16, 0, halfOrder, nullptr});
    std::map<std::string, RWstoredValue> model;
    // A fixed seed for each half order makes a failing step repeatable.
    std::mt19937 random(20240607u + halfOrder);
    for (int step = 0; step < 4000; ++step) {
      // Only 700 different keys over 4000 steps, so operations meet present as well as absent
      // keys.
      const std::string key = Key(static_cast<int>(random() % 700));
      const unsigned op = random() % 10;
      // Of the ten outcomes, 0 to 5 insert, 6 to 8 remove and 9 looks up, so inserts outnumber
      // removes.
      if (op < 6) {
        const RWstoredValue value = static_cast<RWstoredValue>(random());
        // emplace leaves an existing value alone, which matches the tree's refusal of duplicates.
        const bool fresh = model.emplace(key, value).second;
        ASSERT_EQ(tree.tree().insertKeyAndValue(key.c_str(), value) != 0, fresh) << step;
      } else if (op < 9) {
        RWstoredValue value = 0;
        const auto found = model.find(key);
        ASSERT_EQ(tree.tree().removeKeyAndValue(key.c_str(), value) != 0, found != model.end())
            << step;
        if (found != model.end()) {
          EXPECT_EQ(value, found->second);
          model.erase(found);
        }
      } else {
        RWstoredValue value = 0;
        const auto found = model.find(key);
        ASSERT_EQ(tree.tree().findKeyAndValue(key.c_str(), value) != 0, found != model.end());
        if (found != model.end()) {
          EXPECT_EQ(value, found->second);
        }
      }
      // True at steps 1499 and 2999, so the tree is reopened twice and then goes on changing after
      // each reopen.
      if (step % 1500 == 1499) {
        tree.Reopen();
        ASSERT_EQ(tree.All(), Entries(model.begin(), model.end())) << "after reopen at " << step;
      }
    }
    EXPECT_EQ(tree.All(), Entries(model.begin(), model.end()));
    EXPECT_EQ(tree.tree().entries(), model.size());
    EXPECT_EQ(tree.tree().status(), 0);
  }
}

TEST(RWBTreeOnDisk, SurvivesReopenAndChecksTheKeyLength) {
  TreeFile tree("bt_reopen.rwf", {});
  for (int n = 0; n < 300; ++n) ASSERT_TRUE(tree.tree().insertKeyAndValue(Key(n).c_str(), n));
  // The same location after the reopen shows that the stored tree was found and no second one
  // created.
  const RWoffset base = tree.tree().baseLocation();
  tree.Reopen();
  EXPECT_EQ(tree.tree().baseLocation(), base);
  EXPECT_EQ(tree.tree().entries(), 300u);
  for (int n = 0; n < 300; n += 37) {
    RWstoredValue value = -1;
    EXPECT_TRUE(tree.tree().findKeyAndValue(Key(n).c_str(), value));
    EXPECT_EQ(value, n);
  }
  // Closed so that the second manager below has the file to itself. The file stays on disk until
  // the TreeFile is destroyed, which happens after the objects declared later.
  tree.Close();

  RWFileManager file(tree.path().c_str());
  // The file was made with 16-byte keys. Asking for 48 must set a status rather than create a new
  // tree, and lookups and inserts must then fail.
  RWBTreeOnDisk wrongLength(file, 10, RWBTreeOnDisk::autoCreate, 48);
  EXPECT_EQ(wrongLength.status(), RWFileManager::kStatusBadTree);
  RWstoredValue value = 0;
  EXPECT_FALSE(wrongLength.findKeyAndValue(Key(1).c_str(), value));
  EXPECT_FALSE(wrongLength.insertKeyAndValue("x", 1));
}

TEST(RWBTreeOnDisk, ClearGivesTheNodesBack) {
  TreeFile tree("bt_clear.rwf", {16, 0, 3, nullptr});
  for (int n = 0; n < 500; ++n) tree.tree().insertKeyAndValue(Key(n).c_str(), n);
  // Taken while the tree is full. Inserting the same keys in the same order needs the same space,
  // so an unchanged end after the refill means that clear returned the nodes for reuse.
  const uint64_t end = tree.file().endData();
  tree.tree().clear();
  EXPECT_EQ(tree.tree().entries(), 0u);
  EXPECT_TRUE(tree.All().empty());
  for (int n = 0; n < 500; ++n) tree.tree().insertKeyAndValue(Key(n).c_str(), n);
  EXPECT_EQ(tree.file().endData(), end) << "the same keys fit in the freed nodes";
  EXPECT_EQ(tree.tree().entries(), 500u);
}

TEST(RWBTreeOnDisk, BinaryKeysWithZerosCompareWholly) {
  // 48 bytes are the 24 two-byte characters of the arrays below, so reading a whole key stays
  // inside them. The 1 sets ignoreNull, which lets zero bytes be part of a key.
  TreeFile tree("bt_binary.rwf", {48, 1, 10, &CompareBytes});
  // Two UTF-16 names that agree up to their first zero byte.
  const char16_t first[24] = u"AB";
  const char16_t second[24] = u"AC";
  const char* a = reinterpret_cast<const char*>(first);
  const char* b = reinterpret_cast<const char*>(second);
  EXPECT_TRUE(tree.tree().insertKeyAndValue(a, 1));
  // On a little-endian machine the keys start 41 00 42 and 41 00 43. A comparison ending at the
  // zero byte would refuse this insert as a duplicate.
  EXPECT_TRUE(tree.tree().insertKeyAndValue(b, 2));
  RWstoredValue value = 0;
  ASSERT_TRUE(tree.tree().findKeyAndValue(b, value));
  EXPECT_EQ(value, 2);
  const Entries all = tree.All();
  ASSERT_EQ(all.size(), 2u);
  // Only the values are compared, since All() cuts both keys to the same "A".
  EXPECT_EQ(all[0].second, 1);
}

// Damaged copies of a real tree file: every operation either works or fails
// with a status; once the status is set everything fails.
void ExerciseDamagedFile(const std::string& path) {
  RWFileManager file(path.c_str());
  // Key length and half order match those the source tree was written with, so a failure comes
  // from the damage and not from the arguments.
  RWBTreeOnDisk tree(file, 10, RWBTreeOnDisk::autoCreate, 16, 0, RWNIL, RWBTreeOnDisk::V6Style, 2);
  for (int n = 0; n < 60; n += 7) {
    RWstoredValue value = 0;
    // The results of these three calls are ignored, as damage may make them succeed or fail.
    tree.findKeyAndValue(Key(n).c_str(), value);
    tree.removeKeyAndValue(Key(n + 1).c_str(), value);
    tree.insertKeyAndValue(Key(n + 1000).c_str(), n);
  }
  size_t visited = 0;
  tree.applyToKeyAndValue(
      [](const char*, RWstoredValue, void* user) { ++*static_cast<size_t*>(user); }, &visited);
  // Bounds the walk: damaged links that form a loop must not make it visit more entries than the
  // file has bytes.
  EXPECT_LE(visited, file.endData());
  tree.clear();
  // Changed bytes may go unnoticed, and then nothing more is asked. A status that was set must
  // outlast clear() and also show as an error of the file manager.
  if (tree.status() != 0) {
    RWstoredValue value = 0;
    EXPECT_FALSE(tree.insertKeyAndValue("after", 1));
    EXPECT_FALSE(tree.findKeyAndValue(Key(3).c_str(), value));
    EXPECT_TRUE(file.Error());
  }
}

TEST(RWBTreeOnDisk, DamagedFilesFailWithAStatusNeverACrash) {
  std::vector<char> good;
  const std::string source = "bt_fuzz_source.rwf";
  {
    TreeFile tree(source, {16, 0, 2, nullptr});
    for (int n = 0; n < 60; ++n) tree.tree().insertKeyAndValue(Key(n).c_str(), n);
    for (int n = 0; n < 60; n += 5) {
      RWstoredValue value = 0;
      tree.tree().removeKeyAndValue(Key(n).c_str(), value);
    }
    // The tree is closed before its file is read, so the copy holds the finished file.
    tree.Close();
    std::ifstream in(tree.path(), std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Also keeps the loops below meaningful: an empty copy would give no cut lengths and a modulo by
  // zero.
  ASSERT_GT(good.size(), 2000u);
  const std::string path =
      (std::filesystem::path(::testing::TempDir()) / "bt_fuzz_damaged.rwf").string();
  // Truncating matters, since a shorter copy would otherwise keep the tail of the one before.
  const auto write = [&](const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  // Starts with an empty file. A step of 7 is no multiple of 2, 4 or 8, so the cuts also fall
  // inside multi-byte fields.
  for (size_t length = 0; length < good.size(); length += 7) {
    SCOPED_TRACE(length);
    write(std::vector<char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
    ExerciseDamagedFile(path);
  }
  std::mt19937 random(7);
  for (int round = 0; round < 250; ++round) {
    SCOPED_TRACE(round);
    std::vector<char> bytes = good;
    // One to eight bytes are overwritten; a new byte can equal the old one, so a round may change
    // fewer.
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
    write(bytes);
    ExerciseDamagedFile(path);
  }
  std::remove(path.c_str());
}

}  // namespace
