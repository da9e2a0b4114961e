// Stream wrappers over buffers and files, and the persistable numbers they
// carry.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GPersistableNumbers.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/GStringConversion.h"

namespace {

TEST(GStreamWrappers, BinaryBufferRoundTripReportsTheBytesWritten) {
  GPersistableULong original(4000000000u);
  original.SetId(9);
  std::vector<unsigned char> buffer(64);
  uint64_t written = 0;
  {
    GStreamWriter writer(buffer.data(), buffer.size(), kStreamBinary);
    *writer.GetStream() << &original;
    written = writer.GetPosition();
  }
  EXPECT_EQ(written, original.recursiveStoreSize());
  // The reader gets only the bytes written, not all 64, so reading beyond the object would run out
  // of input. The equal positions at the end show that everything was consumed.
  GStreamReader reader(buffer.data(), written, kStreamBinary);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  // The restored object belongs to the caller; taking it over before the assertions frees it even
  // when one of them ends the test.
  std::unique_ptr<GObjectBase> owned(restored);
  ASSERT_NE(owned, nullptr);
  EXPECT_TRUE(original.isEqual(owned.get()));
  EXPECT_EQ(owned->GetId(), 9);
  EXPECT_EQ(reader.GetPosition(), written);
}

TEST(GStreamWrappers, UnknownKindHasNoStream) {
  unsigned char buffer[8] = {};
  // The kinds 3 and -1 match no stream format, so a caller that passes an unchecked kind must test
  // the pointer before using it.
  EXPECT_EQ(GStreamWriter(buffer, sizeof buffer, 3).GetStream(), nullptr);
  EXPECT_EQ(GStreamReader(buffer, sizeof buffer, -1).GetStream(), nullptr);
}

TEST(GStreamWrappers, WriterNeverPassesTheEndOfItsBuffer) {
  unsigned char buffer[30] = {};
  GPersistableLong number(1);  // 24 bytes stored
  GStreamWriter writer(buffer, sizeof buffer, kStreamPortable);
  *writer.GetStream() << &number;
  EXPECT_TRUE(writer.GetStream()->good());
  *writer.GetStream() << &number;
  EXPECT_TRUE(writer.GetStream()->fail());
  EXPECT_LE(writer.GetPosition(), sizeof buffer);
}

TEST(GStreamWrappers, FileWriterTruncatesAndReaderReadsBack) {
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "wrap.bin").string();
  RWWString wide;
  NarrowToWide(RWCString(path), wide);
  {
    // Each wrapper lives in a block of its own, so it is gone before the next one opens the same
    // path.
    GStreamWriter writer(wide, kStreamEndian);
    *writer.GetStream() << GPersistableLong(-5) << uint32_t{0xFEEDFACE};
  }
  {
    GStreamReader reader(wide, kStreamEndian);
    GPersistableLong* restored = nullptr;
    uint32_t trailer = 0;
    // Reading the trailer correctly afterwards shows that restoring the object took exactly its
    // own bytes from the stream.
    GRestoreOwned(*reader.GetStream(), restored);
    *reader.GetStream() >> trailer;
    std::unique_ptr<GPersistableLong> owned(restored);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetValue(), -5);
    EXPECT_EQ(trailer, 0xFEEDFACEu);
  }
  {
    GStreamWriter writer(wide, kStreamPortable);  // empties the file
  }
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  std::filesystem::remove(path);

  GStreamReader missing(RWWString(u"/nonexistent/zr/file"), kStreamPortable);
  // Starting at 1 shows that the failed read stores a 0 and does not leave the variable alone.
  uint32_t value = 1;
  *missing.GetStream() >> value;
  EXPECT_TRUE(missing.GetStream()->fail());
  EXPECT_EQ(value, 0u);
}

TEST(GStreamWrappers, RestoringAsAnotherClassGivesNone) {
  std::vector<unsigned char> buffer(64);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << GPersistableLong(3);
  GStreamReader reader(buffer.data(), writer.GetPosition(), kStreamPortable);
  GPersistableULong* wrong = nullptr;
  // The record holds a GPersistableLong but the pointer asks for a GPersistableULong. The mismatch
  // gives null and also fails the stream, so later reads do not go on as if nothing happened.
  GRestoreOwned(*reader.GetStream(), wrong);
  EXPECT_EQ(wrong, nullptr);
  EXPECT_TRUE(reader.GetStream()->fail());
}

TEST(GPersistableNumbers, SignedAndUnsignedOrderApartAndNeverEqual) {
  const GPersistableLong minusOne(-1), one(1);
  EXPECT_EQ(minusOne.compareTo(&one), -1);
  EXPECT_EQ(one.compareTo(&minusOne), 1);
  // Compared as signed 32-bit values, 0xFFFFFFFF would be -1 and sort below 1.
  const GPersistableULong big(0xFFFFFFFFu), small(1);
  EXPECT_EQ(big.compareTo(&small), 1);
  EXPECT_EQ(small.compareTo(&big), -1);
  EXPECT_EQ(small.compareTo(&small), 0);

  const GPersistableULong u(5);
  const GPersistableLong s(5);
  // Both hold 5, but equality also depends on the class.
  EXPECT_FALSE(u.isEqual(&s));
  const GPersistableULong sameValue(5);
  EXPECT_TRUE(u.isEqual(&sameValue));

  GPersistableULong withId(3);
  withId.SetId(9);
  // Copying takes the value 3 but not the id 9, so the copy starts with id 0.
  const GPersistableULong copy(withId);
  EXPECT_EQ(copy.GetId(), 0);
  EXPECT_EQ(copy.GetValue(), 3u);
  EXPECT_FALSE(withId.IsSame(copy));  // ids differ
}

}  // namespace
