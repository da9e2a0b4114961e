/*
 * Checks who owns the bytes of a buffer whose third constructor argument is 1 for owning a new[]
 * block and 0 for borrowing. Detach, Clone and MakeOwned are each run on owning, borrowing and
 * empty buffers. Comparing pointers tells a handover from a copy, and comparing bytes shows that
 * the content survived.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/GByteBuffer.h"

namespace {

// A new[] block holding "ABCD", as an owning buffer expects.
uint8_t* NewBytes() {
  uint8_t* bytes = new uint8_t[4];
  // The literal's closing zero is left out, so the block isn't a C string and has to be compared
  // by length.
  std::memcpy(bytes, "ABCD", 4);
  return bytes;
}

// The null test comes first because memcmp must not be given a null pointer.
bool HoldsAbcd(const uint8_t* bytes) { return bytes && std::memcmp(bytes, "ABCD", 4) == 0; }

// The buffer's destructor runs at the end of each scope below: with the
// sanitizers a second free or a leak of the bytes fails the test.

TEST(GByteBufferTest, DetachOfAnOwningBufferHandsOverItsBytes) {
  uint8_t* bytes = NewBytes();
  // Declared outside the inner scope so that the bytes outlive the buffer. Reading them after the
  // buffer's destructor has run shows that it did not free them.
  std::unique_ptr<uint8_t[]> detached;
  {
    GByteBuffer buffer(bytes, 4, 1);
    detached.reset(buffer.Detach());
    EXPECT_EQ(detached.get(), bytes);
    EXPECT_EQ(buffer.IsOwner(), 0);
    // After the handover the buffer still points at the bytes, now as a borrower, so its pointer
    // is good only while the new owner keeps them.
    EXPECT_EQ(buffer.GetData(), bytes);
    EXPECT_EQ(buffer.GetLength(), 4u);
  }
  EXPECT_TRUE(HoldsAbcd(detached.get()));
}

TEST(GByteBufferTest, DetachOfABorrowingBufferCopies) {
  uint8_t bytes[4] = {'A', 'B', 'C', 'D'};
  GByteBuffer buffer(bytes, 4, 0);
  // The caller must free the result whichever kind of buffer it came from, so borrowed bytes, here
  // on the stack, have to be copied.
  std::unique_ptr<uint8_t[]> detached(buffer.Detach());
  EXPECT_NE(detached.get(), bytes);
  EXPECT_TRUE(HoldsAbcd(detached.get()));
  EXPECT_EQ(buffer.GetData(), bytes);
  EXPECT_EQ(buffer.IsOwner(), 0);
}

TEST(GByteBufferTest, DetachOfAnEmptyBufferIsNull) {
  GByteBuffer owned(nullptr, 0, 1);
  EXPECT_EQ(owned.Detach(), nullptr);
  uint8_t byte = 0;
  // A non-null pointer with length 0 counts as empty too.
  GByteBuffer borrowed(&byte, 0, 0);
  EXPECT_EQ(borrowed.Detach(), nullptr);
}

TEST(GByteBufferTest, CloneCopiesAndLeavesTheSourceOwningItsBytes) {
  uint8_t* bytes = NewBytes();
  GByteBuffer source(bytes, 4, 1);
  std::unique_ptr<GByteBuffer> clone(source.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->GetData(), bytes);
  EXPECT_TRUE(HoldsAbcd(clone->GetData()));
  EXPECT_EQ(clone->GetLength(), 4u);
  EXPECT_EQ(clone->IsOwner(), 1);
  EXPECT_EQ(source.GetData(), bytes);
  EXPECT_EQ(source.IsOwner(), 1);
  // Writing through the clone proves that the two buffers share no storage.
  clone->GetData()[0] = 'Z';
  EXPECT_TRUE(HoldsAbcd(source.GetData()));
}

TEST(GByteBufferTest, CloneOfBorrowedAndEmptyBuffers) {
  uint8_t bytes[4] = {'A', 'B', 'C', 'D'};
  const GByteBuffer borrowed(bytes, 4, 0);
  std::unique_ptr<GByteBuffer> clone(borrowed.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->GetData(), bytes);
  EXPECT_TRUE(HoldsAbcd(clone->GetData()));
  EXPECT_EQ(clone->IsOwner(), 1);

  const GByteBuffer empty(nullptr, 0, 1);
  std::unique_ptr<GByteBuffer> emptyClone(empty.Clone());
  ASSERT_NE(emptyClone, nullptr);
  EXPECT_EQ(emptyClone->GetLength(), 0u);
}

TEST(GByteBufferTest, MakeOwnedCopiesBorrowedBytesOnly) {
  uint8_t bytes[4] = {'A', 'B', 'C', 'D'};
  GByteBuffer borrowed(bytes, 4, 0);
  EXPECT_EQ(borrowed.MakeOwned(), 1);
  EXPECT_EQ(borrowed.IsOwner(), 1);
  EXPECT_NE(borrowed.GetData(), bytes);
  // Changing the original array afterwards shows that the buffer now reads its own copy.
  bytes[0] = 'Z';
  EXPECT_TRUE(HoldsAbcd(borrowed.GetData()));

  uint8_t* owned = NewBytes();
  GByteBuffer owning(owned, 4, 1);
  EXPECT_EQ(owning.MakeOwned(), 1);
  EXPECT_EQ(owning.GetData(), owned);

  GByteBuffer empty(nullptr, 0, 0);
  // With nothing to copy the call still succeeds, but the owner flag stays 0: a result of 1 does
  // not imply ownership.
  EXPECT_EQ(empty.MakeOwned(), 1);
  EXPECT_EQ(empty.IsOwner(), 0);
}

}  // namespace
