// The keyed object store: values of every kind under wide names and integer
// keys across close and reopen, the shared key space, GetBytes capacities,
// replacement in place of growth, failed puts, and damaged store files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/GKeyedObjectStore.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/GStringConversion.h"
#include "foundation/MPersistentComposite.h"
#include "tests/support/Files.h"

namespace {

std::string UniqueTempPath(const std::string& stem) {
  // The generator is seeded once per process and moves on with each call, so tests running side by
  // side are unlikely to share a path. Nothing is created at the path here.
  static std::mt19937 random(std::random_device{}());
  return (std::filesystem::path(::testing::TempDir()) /
          (stem + "_" + std::to_string(random()) + ".kst"))
      .string();
}

RWWString Wide(const std::string& text) {
  RWWString wide;
  NarrowToWide(RWCString(text), wide);
  return wide;
}

void WriteFile(const std::string& path, const std::vector<char>& bytes) {
  // The stream closes on return, so a store opened next sees the complete file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A store file in the test's temporary directory, removed afterwards.
class GKeyedObjectStoreTest : public ::testing::Test {
 protected:
  // TearDown runs after the test body, when stores declared there have already closed the file.
  // Removing a path that does not exist is no error.
  void TearDown() override { std::filesystem::remove(path_); }
  RWWString Name() const { return Wide(path_); }

  std::string path_ = UniqueTempPath("keyed");
};

// A composite (id 1) holding a number and a nested composite with a second
// number, so the object form with children goes through the file.
MPersistentComposite* Nested() {
  // The caller deletes the returned root. The children are handed to their composites and are not
  // deleted separately by the callers.
  auto* root = new MPersistentComposite(1);
  auto* inner = new MPersistentComposite(2);
  auto* number = new GPersistableLong(-40);
  number->SetId(3);
  inner->AddChild(number);
  root->AddChild(new GPersistableULong(7));
  root->AddChild(inner);
  return root;
}

// The kind decides which one of number, text and bytes counts; the other two are left at zero or
// empty.
struct StoredValue {
  const char* what;
  std::u16string name;
  enum Kind { kNumber, kString, kBytes } kind;
  uint32_t number;
  std::u16string text;
  std::vector<uint8_t> bytes;
};

// PutAll, ExpectAll and the damage test walk this one table, so a new row is covered by all three.
// Names must differ within their first 24 characters, where the store cuts them, and must not be
// "Nested", or one value would replace another.
const std::vector<StoredValue>& Values() {
  // clang-format off
  static const std::vector<StoredValue> values = {
      {"number under an ASCII name", u"Copies", StoredValue::kNumber, 7, {}, {}},
      {"largest number, non-ASCII name", u"Gr\u00f6\u00dfe\u4e2d", StoredValue::kNumber,
       0xFFFFFFFFu, {}, {}},
      {"number under a name of exactly 24 characters", u"abcdefghijklmnopqrstuvwx",
       StoredValue::kNumber, 24, {}, {}},
      {"string with a character outside the BMP", u"Owner", StoredValue::kString, 0,
       u"A\u00e9\U0001F600z", {}},
      {"empty string", u"Empty", StoredValue::kString, 0, u"", {}},
      {"bytes with zeros and high bytes", u"Blob", StoredValue::kBytes, 0, {},
       {0x00, 0xFF, 0x80, 0x00, 0x7F}},
      {"no bytes", u"NoBytes", StoredValue::kBytes, 0, {}, {}},
  };
  // clang-format on
  return values;
}

void PutAll(GKeyedObjectStore& store) {
  for (const StoredValue& value : Values()) {
    SCOPED_TRACE(value.what);
    switch (value.kind) {
      case StoredValue::kNumber:
        EXPECT_EQ(store.PutULong(value.name, value.number), 1);
        break;
      case StoredValue::kString:
        EXPECT_EQ(store.PutString(value.name, value.text), 1);
        break;
      case StoredValue::kBytes:
        // For the row without bytes, data() may be null. A length of 0 must still be stored and
        // return 1, whereas null with a length of 3 is refused in GetBytesCopiesOnlyWhatFits.
        EXPECT_EQ(store.PutBytes(value.name, value.bytes.data(),
                                 static_cast<uint32_t>(value.bytes.size())),
                  1);
        break;
    }
  }
  const std::unique_ptr<MPersistentComposite> nested(Nested());
  // The unique_ptr still owns the composite after the put, so the store must not take over or
  // delete the object it is given.
  EXPECT_EQ(store.PutObject(u"Nested", nested.get()), 1);
  for (int32_t key : {0, -7, INT32_MAX, INT32_MIN}) {
    // Halving makes the value differ from a nonzero key, so a mix-up of the two shows. Key -7
    // stores -3, as division rounds toward zero, and INT32_MAX stores 1073741823.
    const GPersistableLong number(key / 2);
    EXPECT_EQ(store.PutObjectAt(key, &number), 1) << key;
  }
}

void ExpectAll(GKeyedObjectStore& store) {
  for (const StoredValue& value : Values()) {
    SCOPED_TRACE(value.what);
    switch (value.kind) {
      case StoredValue::kNumber:
        // The default 1 is not among the stored numbers, so a lookup that falls back to it fails
        // the comparison.
        EXPECT_EQ(store.GetULong(value.name, 1), value.number);
        break;
      case StoredValue::kString:
        EXPECT_EQ(store.GetString(value.name, u"default").str(), value.text);
        break;
      case StoredValue::kBytes: {
        // Four spare bytes and a preset length of 99 show that the store reports the true size:
        // Blob gives 5 from a buffer of 9, and NoBytes gives 0 from a buffer of 4.
        std::vector<uint8_t> bytes(value.bytes.size() + 4, 0xEE);
        uint32_t length = 99;
        EXPECT_EQ(
            store.GetBytes(value.name, bytes.data(), static_cast<uint32_t>(bytes.size()), &length),
            1);
        ASSERT_EQ(length, value.bytes.size());
        // Cuts off the 0xEE filler, so that only the bytes the store reported are compared.
        bytes.resize(length);
        EXPECT_EQ(bytes, value.bytes);
        break;
      }
    }
  }
  const std::unique_ptr<MPersistentComposite> nested(Nested());
  // GetObject hands a new object to the caller, who must delete it.
  const std::unique_ptr<GObjectBase> restored(store.GetObject(u"Nested"));
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(nested->IsSame(*restored));
  for (int32_t key : {0, -7, INT32_MAX, INT32_MIN}) {
    const std::unique_ptr<GObjectBase> object(store.GetObjectAt(key));
    const auto* number = dynamic_cast<GPersistableLong*>(object.get());
    ASSERT_NE(number, nullptr) << key;
    EXPECT_EQ(number->GetValue(), key / 2);
  }
}

TEST_F(GKeyedObjectStoreTest, KeepsEveryKindOfValueAcrossCloseAndReopen) {
  {
    // This scope ends without a call to Close, so the destructor alone must leave a file that can
    // be opened again.
    GKeyedObjectStore store(Name());
    ASSERT_EQ(store.IsOpen(), 1);
    EXPECT_EQ(store.GetFileName(), Name());
    PutAll(store);
    ExpectAll(store);
  }
  GKeyedObjectStore store;
  EXPECT_EQ(store.IsOpen(), 0);
  ASSERT_EQ(store.Open(Name()), 1);
  ExpectAll(store);
  EXPECT_EQ(store.Close(), 1);
  EXPECT_EQ(store.IsOpen(), 0);
  // Closing also clears the name, so a closed store no longer reports the file it had.
  EXPECT_TRUE(store.GetFileName().isNull());
}

TEST_F(GKeyedObjectStoreTest, AValueOfAnotherKindGivesTheDefault) {
  GKeyedObjectStore store(Name());
  ASSERT_EQ(store.PutULong(u"Number", 7), 1);
  ASSERT_EQ(store.PutString(u"Text", u"abc"), 1);
  EXPECT_EQ(store.GetULong(u"Text", 1), 1u);
  EXPECT_EQ(store.GetULong(u"Missing", 2), 2u);
  EXPECT_EQ(store.GetString(u"Number", u"none").str(), u"none");
  uint32_t length = 99;
  // A value of another kind counts as no bytes at all: the result is 0 and the length is
  // overwritten with 0, the same as for a missing name.
  EXPECT_EQ(store.GetBytes(u"Number", nullptr, 0, &length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(store.GetBytes(u"Missing", nullptr, 0, &length), 0);
  // Any stored value is an object.
  const std::unique_ptr<GObjectBase> number(store.GetObject(u"Number"));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->isA(), ClassId::GPersistableULong);
  EXPECT_EQ(store.GetObject(u"Missing"), nullptr);
}

TEST_F(GKeyedObjectStoreTest, NamesAndIntegerKeysShareOneKeySpace) {
  GKeyedObjectStore store(Name());
  const std::u16string thirty = u"abcdefghijklmnopqrstuvwxyz0123";
  ASSERT_EQ(store.PutULong(thirty, 30), 1);
  EXPECT_EQ(store.GetULong(thirty.substr(0, 24), 0), 30u) << "names are cut to 24 characters";
  // A prefix of 23 characters is a different key. Only names that agree in the first 24 characters
  // meet.
  EXPECT_EQ(store.GetULong(thirty.substr(0, 23), 0), 0u);

  const GPersistableLong three(3);
  ASSERT_EQ(store.PutObjectAt(3, &three), 1);
  const std::unique_ptr<GObjectBase> byName(store.GetObject(u"3"));
  ASSERT_NE(byName, nullptr);
  EXPECT_TRUE(three.IsSame(*byName));

  // A name's characters take two bytes each and a number's digits one, so
  // only single characters meet: the name "12" is not the key 12.
  ASSERT_EQ(store.PutULong(u"12", 12), 1);
  EXPECT_EQ(store.GetObjectAt(12), nullptr);
}

TEST_F(GKeyedObjectStoreTest, AStringIsStoredAsItsUnitsAndAZeroUnit) {
  GKeyedObjectStore store(Name());
  ASSERT_EQ(store.PutString(u"Text", u"ab\u0101"), 1);
  uint8_t bytes[8] = {};
  uint32_t length = 0;
  ASSERT_EQ(store.GetBytes(u"Text", bytes, sizeof(bytes), &length), 1);
  // Each unit takes two bytes, low byte first: three characters and the closing zero unit make 4 *
  // 2 = 8 bytes.
  const uint8_t expected[8] = {'a', 0, 'b', 0, 0x01, 0x01, 0, 0};
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0);
  // A block without a zero unit reads as a string of all its units.
  const uint8_t unterminated[3] = {'x', 0, 'y'};
  ASSERT_EQ(store.PutBytes(u"Odd", unterminated, 3), 1);
  EXPECT_EQ(store.GetString(u"Odd", u"").str(), u"x");
}

TEST_F(GKeyedObjectStoreTest, GetBytesCopiesOnlyWhatFits) {
  GKeyedObjectStore store(Name());
  const uint8_t block[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(store.PutBytes(u"Blob", block, 5), 1);
  // The result and the copy are tested apart, since asking only for the length succeeds without
  // copying. The length is 5 in each row, so a caller whose buffer was too small learns the size
  // it needs.
  struct Case {
    const char* what;
    bool destination;
    uint32_t capacity;
    int32_t result;
    bool copied;
  };
  const Case cases[] = {
      {"no destination: only the length", false, 16, 1, false},
      {"capacity 0: only the length", true, 0, 1, false},
      {"capacity one short: nothing copied", true, 4, 0, false},
      {"exact capacity", true, 5, 1, true},
      {"larger capacity", true, 16, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t out[16] = {};
    uint32_t length = 0;
    EXPECT_EQ(store.GetBytes(u"Blob", c.destination ? out : nullptr, c.capacity, &length),
              c.result);
    EXPECT_EQ(length, 5u);
    // The buffer starts as zeros and the block starts with 1, so the two are equal only if the
    // block was copied.
    EXPECT_EQ(std::memcmp(out, block, 5) == 0, c.copied);
  }
  EXPECT_EQ(store.PutBytes(u"Null", nullptr, 3), 0);
}

// Values of two sizes replaced in turn, in two sessions: the first
// replacement of each key may add its spare block, nothing after that.
TEST_F(GKeyedObjectStoreTest, ReplacingValuesDoesNotGrowTheFile) {
  uintmax_t replacedOnce = 0;
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    // The second session opens the file the first one left, so the store must find the spare
    // blocks again after reopening. Appending new ones would raise the size above replacedOnce.
    GKeyedObjectStore store(Name());
    if (session == 0) {
      ASSERT_EQ(store.PutULong(u"Number", 1), 1);
      ASSERT_EQ(store.PutString(u"Text", u"first"), 1);
      // Sizes are taken while the store is open, so the comparison relies on each put having
      // reached the file when it returns.
      const auto stored = std::filesystem::file_size(path_);
      ASSERT_EQ(store.PutULong(u"Number", 2), 1);
      ASSERT_EQ(store.PutString(u"Text", u"other"), 1);
      replacedOnce = std::filesystem::file_size(path_);
      // The two replacements together may add at most 24 + 40 + 16 = 80 bytes. The sizes are
      // unsigned, so a file that shrank would wrap to a huge difference and fail too.
      EXPECT_LE(replacedOnce - stored, 24u + 40u + 2 * 8u) << "one spare block per key";
    }
    for (uint32_t i = 0; i < 50; ++i) {
      // The order alternates between sessions.
      const bool numberFirst = session == 1;
      if (numberFirst) {
        ASSERT_EQ(store.PutULong(u"Number", i), 1);
      }
      // Both texts have five characters, like "first" and "other" before them, so each replacement
      // needs the same room. A longer text would not fit the block it is meant to reuse.
      ASSERT_EQ(store.PutString(u"Text", i % 2 ? u"odd.." : u"even."), 1);
      if (!numberFirst) {
        ASSERT_EQ(store.PutULong(u"Number", i), 1);
      }
    }
    EXPECT_EQ(std::filesystem::file_size(path_), replacedOnce);
    // The last pass has i = 49, which is odd, so the text is "odd.." and the number 49.
    EXPECT_EQ(store.GetString(u"Text", u"").str(), u"odd..");
    EXPECT_EQ(store.GetULong(u"Number", 0), 49u);
  }
}

// Claims fewer bytes than it writes, so it can never be stored.
class OversizedObject : public GPersistableULong {
 public:
  RWspace binaryStoreSize() const override { return GPersistableULong::binaryStoreSize() - 1; }
};

TEST_F(GKeyedObjectStoreTest, AFailedPutKeepsTheOldValue) {
  GKeyedObjectStore store(Name());
  ASSERT_EQ(store.PutULong(u"Kept", 5), 1);
  const OversizedObject bad;
  // The put fails because the object writes one byte more than it claims. The old value must stay
  // readable until a new one is complete.
  EXPECT_EQ(store.PutObject(u"Kept", &bad), 0);
  EXPECT_EQ(store.PutObject(u"Kept", nullptr), 0);
  EXPECT_EQ(store.GetULong(u"Kept", 0), 5u);
  EXPECT_EQ(store.PutULong(u"Kept", 6), 1) << "the store stays usable";
  EXPECT_EQ(store.GetULong(u"Kept", 0), 6u);
}

TEST(GKeyedObjectStore, EveryOperationFailsWithoutAFile) {
  const RWWString missing =
      Wide((std::filesystem::path(UniqueTempPath("nodir")) / "store.kst").string());
  GKeyedObjectStore store(missing);
  EXPECT_EQ(store.IsOpen(), 0);
  EXPECT_EQ(store.Open(missing), 0);
  const GPersistableULong number(1);
  const uint8_t byte = 1;
  EXPECT_EQ(store.PutULong(u"a", 1), 0);
  EXPECT_EQ(store.PutString(u"a", u"x"), 0);
  EXPECT_EQ(store.PutBytes(u"a", &byte, 1), 0);
  EXPECT_EQ(store.PutObject(u"a", &number), 0);
  EXPECT_EQ(store.PutObjectAt(1, &number), 0);
  EXPECT_EQ(store.GetULong(u"a", 9), 9u);
  EXPECT_EQ(store.GetString(u"a", u"d").str(), u"d");
  uint32_t length = 7;
  EXPECT_EQ(store.GetBytes(u"a", nullptr, 0, &length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(store.GetObject(u"a"), nullptr);
  EXPECT_EQ(store.GetObjectAt(1), nullptr);
  // Closing a store that has no file open counts as success, unlike the other operations here.
  EXPECT_EQ(store.Close(), 1);
}

TEST_F(GKeyedObjectStoreTest, AFileThatIsNoStoreIsRefused) {
  WriteFile(path_, std::vector<char>(64, 'x'));
  GKeyedObjectStore store;
  // Opening must check the content before writing anything, since the file is compared with its
  // old bytes afterwards.
  EXPECT_EQ(store.Open(Name()), 0);
  EXPECT_EQ(store.IsOpen(), 0);
  EXPECT_EQ(ReadWholeFile<std::vector<char>>(path_), std::vector<char>(64, 'x'))
      << "a refused file is left as it was";
}

// Damaged copies of a store file (bytes overwritten at random places, or the
// file cut short, from a fixed seed). The file has no checksums, so a damaged
// value may read back as another value; what must hold is that nothing
// crashes or reads outside its block (the sanitizers watch), that a damaged
// file is refused or answers every call, and that a put the store accepts
// reads back.
TEST_F(GKeyedObjectStoreTest, DamagedFilesFailCleanly) {
  {
    GKeyedObjectStore store(Name());
    PutAll(store);
  }
  // Read only after the scope above has closed the store, so this is a finished file. Each round
  // damages a fresh copy of it, and damage does not add up.
  const std::vector<char> good = ReadWholeFile<std::vector<char>>(path_);
  ASSERT_FALSE(good.empty());
  // The random numbers are reduced with % and not with a library distribution, whose results may
  // differ between standard libraries. A failing round can therefore be repeated from its number
  // as long as the store file has the same size.
  std::mt19937 random(20240611);
  int opened = 0;
  int refused = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::vector<char> bad = good;
    // One round in eight, 50 of the 400, cuts the file to between 0 and size - 1 bytes. The others
    // overwrite one to six bytes; a byte may be hit twice or get its old value again.
    if (round % 8 == 7) {
      bad.resize(random() % bad.size());
    } else {
      const int hits = 1 + static_cast<int>(random() % 6);
      for (int hit = 0; hit < hits; ++hit) {
        bad[random() % bad.size()] = static_cast<char>(random());
      }
    }
    WriteFile(path_, bad);
    // The store lives for one round only, so the file is closed again before the next round
    // rewrites it.
    GKeyedObjectStore store;
    if (store.Open(Name()) == 0) {
      ++refused;
      continue;
    }
    ++opened;
    for (const StoredValue& value : Values()) {
      // The results are ignored because a damaged value may read back as another one. Each name
      // goes through getters of other kinds as well.
      store.GetULong(value.name, 1);
      store.GetString(value.name, u"default");
      uint8_t out[16] = {};
      uint32_t length = 0;
      if (store.GetBytes(value.name, out, sizeof(out), &length) == 1) {
        // A damaged length may exceed the 16 bytes of out. GetBytes must then fail, and not report
        // success with a length the buffer cannot hold.
        EXPECT_LE(length, sizeof(out));
      }
    }
    // The object may be null when the damage hit its entry; deleting null does nothing.
    delete store.GetObject(u"Nested");
    for (int32_t key : {0, -7, INT32_MAX, INT32_MIN}) delete store.GetObjectAt(key);
    // The store may refuse a put into a damaged file, but a put it reports as done must read back
    // exactly.
    if (store.PutULong(u"Copies", 8) == 1) {
      EXPECT_EQ(store.GetULong(u"Copies", 0), 8u);
    }
    if (store.PutString(u"Added", u"after damage") == 1) {
      EXPECT_EQ(store.GetString(u"Added", u"").str(), u"after damage");
    }
  }
  // The seed reaches both outcomes.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
