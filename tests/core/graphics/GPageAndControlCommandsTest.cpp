// Page commands, the page composite's admission rule, error commands and
// pass-through commands (byte ownership, equality, persistence).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GControlCommands.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"

namespace {

// Writes the object through a pointer, which puts a tag and class ID in front so that Restore can
// create the right class. The buffer has 16 spare bytes and is then cut to the length really
// written.
std::vector<unsigned char> Save(const GObjectBase& object) {
  std::vector<unsigned char> buffer(object.recursiveStoreSize() + 16);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

// Reads one object and hands it to the caller as T. The result is null if reading gives no object
// or one of another class, and ok, when given, tells whether the stream stayed good.
template <typename T>
std::unique_ptr<T> Restore(const std::vector<unsigned char>& bytes, bool* ok = nullptr) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  if (ok != nullptr) *ok = reader.GetStream()->good();
  auto* typed = dynamic_cast<T*>(restored);
  // An object of the wrong class has no other owner and would leak. Deleting null after a failed
  // read does no harm.
  if (typed == nullptr) delete restored;
  return std::unique_ptr<T>(typed);
}

TEST(GPageCommands, CarryAPageStateWithId256) {
  const GPageStart fresh(3);
  // Built without a state, the command makes an empty one of its own.
  auto* state = dynamic_cast<GState*>(fresh.GetAttachedObject());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetId(), AttributeId::kPageState);
  EXPECT_EQ(state->Entries(), 0u);

  auto* given = new GState(17);
  // The command takes over the given state and overwrites its ID 17 with the page state ID.
  const GPageEnd end(given, 4);
  EXPECT_EQ(end.GetAttachedObject(), given);
  EXPECT_EQ(given->GetId(), AttributeId::kPageState);
  // Null is replaced by a new page state, so a page command has a state however it was
  // constructed.
  const GPageComposite none(nullptr, 5);
  ASSERT_NE(none.GetAttachedObject(), nullptr);
  EXPECT_EQ(none.GetAttachedObject()->GetId(), AttributeId::kPageState);
  EXPECT_TRUE(fresh.IsKindOf(ClassId::GPageCommandBase));
  // A job abort is not a page command, which matters for the composite below: it accepts one as a
  // child.
  EXPECT_FALSE(GJobAbort().IsKindOf(ClassId::GPageCommandBase));
}

// Stands in for a document command (kind 704), a class built elsewhere.
class FakeDocumentCommand : public GNullCommand {
 public:
  // Claims kind 704 in addition to its inherited kinds, since the composite asks for the kind and
  // not for the exact class.
  int IsKindOf(RWClassID classId) const override {
    return classId == 704 || GNullCommand::IsKindOf(classId);
  }
};

TEST(GPageComposite, KeepsThePageMarkersAndTheDocumentLevelOut) {
  struct Offer {
    const char* name;
    std::function<GObjectBase*()> make;
    bool kept;
  };
  const std::vector<Offer> offers = {
      {"page start", [] { return new GPageStart(1); }, false},
      {"a drawing-level command", [] { return new GPassThroughCommand(nullptr, 0, 788, 2); }, true},
      {"document command", [] { return new FakeDocumentCommand; }, false},
      {"job abort", [] { return new GJobAbort(4); }, true},
      {"page end", [] { return new GPageEnd(5); }, false},
      {"not a command", [] { return new GValueAttribute(1, 6); }, false},
      {"a nested page composite", [] { return new GPageComposite(7); }, true},
  };
  GPageComposite page;
  std::vector<int32_t> kept;
  for (const Offer& offer : offers) {
    SCOPED_TRACE(offer.name);
    GObjectBase* object = offer.make();
    // The ID is read before the object is offered, because AddChild destroys a refused object and
    // the pointer is then invalid.
    const int32_t id = object->GetId();
    page.AddChild(object);  // a refused one is destroyed (ASan sees a leak)
    if (offer.kept) kept.push_back(id);
  }
  // A null child is ignored and adds no entry.
  page.AddChild(nullptr);
  // The kept IDs are 2, 4 and 7, in the order they were offered.
  ASSERT_EQ(page.Entries(), kept.size());
  for (uint32_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(page.Children().Children().At(i)->GetId(), kept[i]);
  }
  EXPECT_EQ(page.FindById(4)->isA(), ClassId::GJobAbort);
  EXPECT_EQ(page.CountObjects(), 4u);
}

TEST(GPageComposite, RetainReachesEveryChildAndCopiesShareThem) {
  uint8_t bytes[] = {1, 2, 3};
  GPageComposite page(1);
  auto* pass = new GPassThroughCommand(bytes, 3, 767, 2);
  page.AddChild(pass);
  // Retain on the page reaches the child, which then replaces the borrowed pointer with its own
  // copy of the bytes.
  page.Retain();
  EXPECT_EQ(pass->IsOwned(), 1);
  EXPECT_NE(pass->GetData(), bytes);

  const GPageComposite copy(page);
  EXPECT_EQ(copy.Children().Children().At(0).Get(), pass);
  EXPECT_EQ(copy.GetAttachedObject(), page.GetAttachedObject());
  EXPECT_TRUE(copy.IsSame(copy));
  GPageComposite other(1);
  EXPECT_FALSE(page.IsSame(other)) << "different children";
  // The Retain above is needed for this comparison: restored data is owned, and pass-through
  // commands with different owned flags are not the same.
  const auto restored = Restore<GPageComposite>(Save(page));
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(page.IsSame(*restored));
}

TEST(GErrorCommand, NumberOperations) {
  GErrorCommand error;
  // Exchange stores the new number and returns the earlier one, which is 0 in a new command.
  EXPECT_EQ(error.ExchangeErrorNumber(7), 0);
  EXPECT_EQ(error.GetErrorNumber(), 7);
  // The setter returns the command itself, so calls can be chained.
  EXPECT_EQ(error.SetErrorNumber(-2), &error);
  EXPECT_EQ(error.GetErrorNumber(), -2);
  EXPECT_EQ(error.GetFailedCommand(), nullptr);
}

TEST(GErrorCommand, HoldsTheFailedCommandByCountAndComparesItByIdentity) {
  auto* failed = new GJobAbort(1);
  GErrorCommand error(601, failed, 2);
  // The error command holds the only reference, so the test must not delete the job abort.
  EXPECT_EQ(failed->References(), 1u);
  {
    const GErrorCommand copy(error);
    EXPECT_EQ(copy.GetFailedCommand(), failed);
    // The copy adds a reference to the same object and gives it back at the end of this scope.
    EXPECT_EQ(failed->References(), 2u);
    EXPECT_FALSE(copy.IsSame(error)) << "the copy's ID is 0";
  }
  const GErrorCommand sameFailed(601, failed, 2);
  EXPECT_TRUE(error.IsSame(sameFailed));
  // Number and ID agree and the job aborts are equal, but the failed command is compared by
  // address, so the result is false.
  const GErrorCommand equalFailed(601, new GJobAbort(1), 2);
  EXPECT_FALSE(error.IsSame(equalFailed)) << "an equal but distinct failed command";
  const GErrorCommand otherNumber(602, failed, 2);
  EXPECT_FALSE(error.IsSame(otherNumber));

  // Detaching gives up this command's reference without deleting the object, so the count goes
  // from 3 to 2.
  GObjectBase* detached = error.DetachFailedCommand();
  EXPECT_EQ(detached, failed);
  EXPECT_EQ(error.GetFailedCommand(), nullptr);
  EXPECT_EQ(failed->References(), 2u) << "sameFailed and otherNumber still hold it";
}

TEST(GErrorCommand, StoresTheFailedCommandOnlyWhenThereIsOne) {
  const GErrorCommand bare(5, nullptr, 1);
  auto bytes = Save(bare);
  // Tag and class ID (4), root (12), command part (4 + nil 6), version (4),
  // number (2): the presence flag.
  ASSERT_EQ(bytes.size(), 4u + 12 + 10 + 4 + 2 + 4);
  EXPECT_EQ(bytes[32], 0);
  auto restored = Restore<GErrorCommand>(bytes);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetFailedCommand(), nullptr);
  EXPECT_EQ(restored->GetErrorNumber(), 5);

  uint8_t data[] = {9, 8};
  auto* pass = new GPassThroughCommand(data, 2, 768, 3);
  // The bytes must be owned before saving, because the restored command owns its bytes and IsSame
  // compares ownership.
  pass->Retain();
  const GErrorCommand full(-1, pass, 2);
  restored = Restore<GErrorCommand>(Save(full));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetErrorNumber(), -1);
  ASSERT_NE(restored->GetFailedCommand(), nullptr);
  // The failed command comes back as a new, equal object, as identity cannot survive storage.
  EXPECT_NE(restored->GetFailedCommand(), pass);
  EXPECT_TRUE(pass->IsSame(*restored->GetFailedCommand()));
}

TEST(GPassThroughCommand, KeptCommandsNeverPointAtTheCallersBuffer) {
  uint8_t buffer[] = {'a', 'b', 'c'};
  // The constructor only borrows: it keeps the caller's pointer and copies nothing, so the buffer
  // must stay valid until Retain.
  GPassThroughCommand borrowed(buffer, 3, 767, 1);
  EXPECT_EQ(borrowed.GetData(), buffer);
  EXPECT_EQ(borrowed.IsOwned(), 0);

  // Copy construction, assignment and copy() each duplicate the bytes, even though their source
  // only borrows them.
  const GPassThroughCommand copy(borrowed);
  GPassThroughCommand assigned;
  assigned = borrowed;
  std::unique_ptr<GObjectBase> viaCopy(static_cast<GObjectBase*>(borrowed.copy()));
  // This must come before the buffer is overwritten, otherwise the command would see "xyz" instead
  // of "abc".
  borrowed.Retain();
  std::memcpy(buffer, "xyz", 3);  // the caller reuses its buffer
  const std::vector<const GPassThroughCommand*> keptCommands = {
      &copy, &assigned, &borrowed, static_cast<const GPassThroughCommand*>(viaCopy.get())};
  for (const GPassThroughCommand* kept : keptCommands) {
    EXPECT_EQ(kept->IsOwned(), 1);
    ASSERT_NE(kept->GetData(), nullptr);
    EXPECT_NE(kept->GetData(), buffer);
    EXPECT_EQ(std::memcmp(kept->GetData(), "abc", 3), 0);
    EXPECT_EQ(kept->GetLength(), 3);
    EXPECT_EQ(kept->GetKind(), 767);
  }
  const uint8_t* owned = borrowed.GetData();
  // A second Retain keeps the existing block, so pointers obtained from GetData stay valid.
  borrowed.Retain();
  EXPECT_EQ(borrowed.GetData(), owned) << "owned bytes stay";
}

TEST(GPassThroughCommand, SameNeedsEqualLengthKindOwnershipAndBytes) {
  uint8_t a[] = {1, 2, 3};
  // Equal content at another address shows that bytes are compared and not pointers, while the
  // next array differs in its last byte only.
  uint8_t b[] = {1, 2, 3};
  uint8_t c[] = {1, 2, 4};
  const GPassThroughCommand base(a, 3, 788, 1);
  // Built in place: a copy would own its bytes and so differ from `base`.
  struct Case {
    const char* name;
    std::function<GPassThroughCommand*()> other;
    bool same;
  };
  GPassThroughCommand owned(a, 3, 788, 1);
  // Same bytes, length, kind and ID as the base, but now owned, so ownership alone decides the
  // result below.
  owned.Retain();
  const std::vector<Case> cases = {
      {"same buffer", [&] { return new GPassThroughCommand(a, 3, 788, 1); }, true},
      {"same bytes in another buffer", [&] { return new GPassThroughCommand(b, 3, 788, 1); }, true},
      {"other bytes", [&] { return new GPassThroughCommand(c, 3, 788, 1); }, false},
      {"shorter", [&] { return new GPassThroughCommand(a, 2, 788, 1); }, false},
      {"other kind", [&] { return new GPassThroughCommand(a, 3, 767, 1); }, false},
      {"other ID", [&] { return new GPassThroughCommand(a, 3, 788, 2); }, false},
      {"no data", [&] { return new GPassThroughCommand(nullptr, 3, 788, 1); }, false},
  };
  for (const Case& x : cases) {
    SCOPED_TRACE(x.name);
    const std::unique_ptr<GPassThroughCommand> other(x.other());
    EXPECT_EQ(base.IsSame(*other) != 0, x.same);
  }
  EXPECT_FALSE(base.IsSame(owned)) << "owned flags differ";
  // Two commands without data are the same when their other fields agree, so null data has to be
  // handled before any bytes are compared.
  EXPECT_TRUE(GPassThroughCommand(nullptr, 0, 0, 0).IsSame(GPassThroughCommand()));
}

TEST(GPassThroughCommand, RestoredDataIsOwned) {
  // Zero bytes at both ends show that the stored length decides how much is kept, not a
  // terminator.
  uint8_t five[] = {0, 0xFF, 0x1B, 'E', 0};
  const GPassThroughCommand withData(five, 5, 788, 1);
  const auto bytes = Save(withData);
  // The 4 extra bytes are the tag and class ID written before the object's own part.
  EXPECT_EQ(bytes.size(), 4u + withData.binaryStoreSize());
  auto restored = Restore<GPassThroughCommand>(bytes);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->IsOwned(), 1);
  EXPECT_EQ(restored->GetLength(), 5);
  EXPECT_EQ(std::memcmp(restored->GetData(), five, 5), 0);

  // A length of 9 without data is not carried over: the command returns with null data, length 0
  // and no ownership, while its kind survives.
  restored = Restore<GPassThroughCommand>(Save(GPassThroughCommand(nullptr, 9, 767, 2)));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetData(), nullptr);
  EXPECT_EQ(restored->GetLength(), 0);
  EXPECT_EQ(restored->IsOwned(), 0);
  EXPECT_EQ(restored->GetKind(), 767);

  // A length beyond the input fails before anything is allocated.
  auto damaged = bytes;
  // One byte is missing at the end, so the stored length 5 asks for more than remains. Restore
  // then gives null and the stream is no longer good.
  damaged.resize(damaged.size() - 1);
  bool ok = true;
  EXPECT_EQ(Restore<GPassThroughCommand>(damaged, &ok), nullptr);
  EXPECT_FALSE(ok);
}

}  // namespace
