// Walks every class registered with the factory: each must have a sample, save
// exactly recursiveStoreSize bytes in every stream kind and in a record file,
// restore to an equal object that saves the same bytes again, and survive
// truncated and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/GStreamWrappers.h"
#include "rw/RWFile.h"
#include "tests/support/PersistableSamples.h"

namespace {

// Each parameterised test builds a fresh object from its sample, sends it through Save and Restore
// or an RWFile, and compares the result with the object it started from. Save turns an object into
// bytes and Restore turns bytes back into an owned object plus a success flag, so the damage tests
// only have to alter the bytes in between. The registry test stands apart: it compares the
// factory's class IDs with the sample list, which is what lets the parameterised tests speak for
// the whole factory.
constexpr int32_t kKinds[] = {kStreamPortable, kStreamBinary, kStreamEndian};
// The endian-tagged kind puts a 4-byte header before the first item.
size_t HeaderSize(int32_t kind) { return kind == kStreamEndian ? 4 : 0; }

std::vector<unsigned char> Save(const GObjectBase& object, int32_t kind) {
  // The 64 spare bytes leave room for the endian header and for an object that writes more than it
  // announced, so a wrong size shows up in the caller's comparison.
  std::vector<unsigned char> buffer(object.recursiveStoreSize() + 64);
  GStreamWriter writer(buffer.data(), buffer.size(), kind);
  *writer.GetStream() << &object;
  EXPECT_TRUE(writer.GetStream()->good());
  // Trims the buffer to what was written, since callers take its size as the stored length.
  buffer.resize(writer.GetPosition());
  return buffer;
}

// Restores; the stream's state goes to *ok.
std::unique_ptr<GObjectBase> Restore(const std::vector<unsigned char>& bytes, int32_t kind,
                                     bool* ok) {
  GStreamReader reader(bytes.data(), bytes.size(), kind);
  // Starts as null so that a read that creates nothing still gives the caller an empty pointer.
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  *ok = reader.GetStream()->good();
  // Ownership passes to the caller even when the stream failed, so a partly restored object is
  // still freed.
  return std::unique_ptr<GObjectBase>(restored);
}

class EveryClass : public ::testing::TestWithParam<PersistableSample> {};

TEST(PersistableRegistry, EveryCreatableClassHasASample) {
  std::set<RWClassID> sampled;
  for (const auto& sample : PersistableSamples()) sampled.insert(sample.classId);
  // Classes that cannot be created are entered as if sampled, which excuses them from the check
  // below.
  for (RWClassID id : NonCreatableClassIds()) sampled.insert(id);
  for (RWClassID id : rwFactoryClassIds()) {
    EXPECT_TRUE(sampled.count(id)) << "class " << id << " (" << rwFactoryClassName(id)
                                   << ") is registered but has no round-trip sample";
  }
}

TEST_P(EveryClass, CreatedByClassIdAndKnowsItsKind) {
  const PersistableSample& sample = GetParam();
  std::unique_ptr<RWCollectable> created(rwCreateFromFactory(sample.classId));
  ASSERT_NE(created, nullptr);
  // The cast only borrows the object; `created` still owns it.
  auto* object = dynamic_cast<GObjectBase*>(created.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->isA(), sample.classId);
  EXPECT_TRUE(object->IsKindOf(sample.classId));
  EXPECT_TRUE(object->IsKindOf(ClassId::GObjectBase));
  EXPECT_STREQ(rwFactoryClassName(sample.classId), sample.name);
}

TEST_P(EveryClass, RoundTripsThroughEveryStreamKind) {
  const std::unique_ptr<GObjectBase> original(GetParam().make());
  for (int32_t kind : kKinds) {
    SCOPED_TRACE(kind);
    const auto bytes = Save(*original, kind);
    EXPECT_EQ(bytes.size(), original->recursiveStoreSize() + HeaderSize(kind));
    bool ok = false;
    const auto restored = Restore(bytes, kind, &ok);
    // These two checks must stop the test, because the lines below dereference `restored`.
    ASSERT_TRUE(ok);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->isA(), original->isA());
    EXPECT_TRUE(original->IsSame(*restored));
    EXPECT_EQ(restored->GetSerial(), original->GetSerial());
    // Nested objects keep their serials too: the round trip is byte-stable.
    EXPECT_EQ(Save(*restored, kind), bytes);
  }
}

TEST_P(EveryClass, RoundTripsThroughARecordFile) {
  const std::unique_ptr<GObjectBase> original(GetParam().make());
  // The class name is part of the path, so tests of different classes do not write to the same
  // file.
  const std::string path =
      (std::filesystem::path(::testing::TempDir()) / (std::string(GetParam().name) + ".rwf"))
          .string();
  {
    // The enclosing block destroys this writer before the file is opened again for reading.
    RWFile file(path.c_str(), "wb+");
    ASSERT_TRUE(file.isValid());
    file << original.get();
    // No header is added here, unlike the endian stream kind.
    EXPECT_EQ(file.Size(), original->recursiveStoreSize());
  }
  RWFile file(path.c_str(), "rb");
  GObjectBase* restored = nullptr;
  file >> restored;
  // Takes ownership before the first assertion, so a failing one does not leak the object.
  std::unique_ptr<GObjectBase> owned(restored);
  ASSERT_NE(owned, nullptr);
  EXPECT_FALSE(file.Error());
  EXPECT_TRUE(original->IsSame(*owned));
  std::filesystem::remove(path);
}

TEST_P(EveryClass, EveryTruncationFailsCleanly) {
  const std::unique_ptr<GObjectBase> original(GetParam().make());
  for (int32_t kind : kKinds) {
    const auto bytes = Save(*original, kind);
    for (size_t length = 0; length < bytes.size(); ++length) {
      std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + length);
      bool ok = true;
      const auto restored = Restore(cut, kind, &ok);
      // A cut stream may fail or give a null object. Only a good stream with an object counts as
      // an error, and the empty input of length 0 is exempt.
      EXPECT_FALSE(ok && restored != nullptr && length > 0)
          << "kind " << kind << " restored from " << length << " of " << bytes.size() << " bytes";
    }
  }
}

TEST_P(EveryClass, DamagedBytesNeverCrash) {
  const std::unique_ptr<GObjectBase> original(GetParam().make());
  // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
  std::mt19937 random(1234);
  const auto bytes = Save(*original, kStreamPortable);
  for (int round = 0; round < 300; ++round) {
    auto damaged = bytes;
    // Gives 1 to 4 writes; two may hit the same byte, or write the value already there.
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] = random() & 0xFF;
    bool ok = false;
    Restore(damaged, kStreamPortable, &ok);  // any result but a crash or a leak
  }
  for (int round = 0; round < 100; ++round) {
    // Lengths run from 0 to 199, so empty input is possible too.
    std::vector<unsigned char> noise(random() % 200);
    for (auto& b : noise) b = random() & 0xFF;
    bool ok = false;
    Restore(noise, static_cast<int32_t>(round % 3), &ok);
  }
}

// The class name becomes the test name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Foundation, EveryClass, ::testing::ValuesIn(PersistableSamples()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
