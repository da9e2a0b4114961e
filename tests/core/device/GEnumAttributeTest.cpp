// The choice list: selection, removal of the current choice, the rules that
// refuse a choice (and which refused objects die), copy, clone and restore.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/GState.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GStreamWrappers.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// Gives -1 when nothing is current or the current choice is not a value attribute. The tests use
// only positive values, so -1 cannot be mistaken for a choice.
int16_t CurrentValue(const GEnumAttribute& choices) {
  const auto* current = dynamic_cast<const GValueAttribute*>(choices.GetCurrent());
  return current != nullptr ? current->GetValue() : int16_t{-1};
}

// Choices 1, 2, 3 under attribute ID 40; the first is current.
class Choices : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int16_t v : {1, 2, 3}) {
      auto* choice = new GValueAttribute(v, 40);
      list.AddChild(choice);
      choice_.push_back(choice);
    }
  }
  GEnumAttribute list{40};
  // Plain pointers for comparing identity; the list owns the objects. An entry must not be
  // followed once its choice has been removed and deleted.
  std::vector<GValueAttribute*> choice_;
};

TEST_F(Choices, SelectStopsAtBothEndsAndRemovingTheCurrentSelectsTheFirst) {
  enum Step { kNext, kPrevious, kRemoveCurrent };
  struct Case {
    Step step;
    int16_t current;
  };
  // Starting at 1, previous stays at 1, and next gives 2, 3 and 3 again. Removing 3 selects 1 and
  // leaves 1 and 2; next gives 2, removing it selects 1, and removing that empties the list, which
  // reads as -1.
  const Case steps[] = {
      {kPrevious, 1},      {kNext, 2}, {kNext, 3},          {kNext, 3},
      {kRemoveCurrent, 1}, {kNext, 2}, {kRemoveCurrent, 1}, {kRemoveCurrent, -1},
  };
  EXPECT_EQ(CurrentValue(list), 1);
  int index = 0;
  for (const Case& c : steps) {
    SCOPED_TRACE(index++);
    switch (c.step) {
      case kNext:
        list.SelectNext();
        break;
      case kPrevious:
        list.SelectPrevious();
        break;
      case kRemoveCurrent: {
        GAttributeBase* current = list.GetCurrent();
        // The removed choice belongs to the caller. It is deleted at the end of this block, so
        // current must not be used after it.
        std::unique_ptr<GObjectBase> removed(list.RemoveChild(current));
        EXPECT_EQ(removed.get(), current);  // unshared: the object itself
        break;
      }
    }
    EXPECT_EQ(CurrentValue(list), c.current);
  }
  EXPECT_EQ(list.Entries(), 0u);
  // An emptied list still remembers which class of choice it accepts.
  EXPECT_EQ(list.GetChoiceClassId(), ClassId::GValueAttribute);
}

TEST_F(Choices, RemovingAnotherChoiceByIdKeepsTheCurrentOne) {
  list.SelectNext();
  // All three choices match the class, and the first match, choice 1, is taken. The current choice
  // is 2 and stays so although its position moves.
  std::unique_ptr<GObjectBase> removed(list.RemoveChildByClassId(ClassId::GValueAttribute));
  EXPECT_EQ(removed.get(), choice_[0]);
  EXPECT_EQ(CurrentValue(list), 2);
  // All choices share ID 40, so the first remaining one goes. It is the current one, and the
  // selection falls to 3, now first in the list.
  removed.reset(list.RemoveChildById(40));  // the first remaining: the current one
  EXPECT_EQ(removed.get(), choice_[1]);
  EXPECT_EQ(CurrentValue(list), 3);
}

TEST_F(Choices, RefusedChoicesLeaveTheListAndHeldObjectsAlone) {
  // AddChild takes over what it is given, so a refused object that nobody else holds is deleted
  // inside the call, and the test must not delete it again.
  list.AddChild(new GStringAttribute("2", 40));  // another class: deleted
  list.AddChild(new GValueAttribute(2, 40));     // equal to a choice: deleted
  list.AddChild(choice_[2]);                     // already a choice: stays, alive
  auto* held = new GValueAttribute(1, 40);
  // This holder makes the count 1 before the call. The count is 1 again afterwards, so the refusal
  // neither deleted the object nor kept a reference.
  GCountedPtr caller(held);  // the caller still shares it: refused, alive
  list.AddChild(held);
  EXPECT_EQ(list.Entries(), 3u);
  EXPECT_EQ(list.Children().At(2).Get(), choice_[2]);
  EXPECT_EQ(choice_[2]->References(), 1u);
  EXPECT_EQ(held->References(), 1u);
  EXPECT_EQ(CurrentValue(list), 1);
}

TEST_F(Choices, SetCurrentFindsAnEqualChoice) {
  GValueAttribute three(3, 40);
  // The argument only serves for comparison and may live on the stack; the list returns its own
  // equal object and makes that current.
  EXPECT_EQ(list.SetCurrent(&three), choice_[2]);
  GValueAttribute absent(9, 40);
  // A failed search returns null and leaves the earlier selection, 3, in place.
  EXPECT_EQ(list.SetCurrent(&absent), nullptr);
  EXPECT_EQ(CurrentValue(list), 3);
}

TEST_F(Choices, AppliedOnceThenItsFlagIsClear) {
  RecordingPeripheral device;
  list.ApplyTo(&device);
  EXPECT_FALSE(list.IsChanged());
  GState state(243);
  // The direct apply cleared the flag, so it is set again before copying; otherwise the state
  // would have nothing to send.
  list.MarkChanged();
  state.SetAttribute(static_cast<GEnumAttribute*>(list.copy()));
  state.ApplyTo(&device);
  state.ApplyTo(&device);
  // The second state apply adds no call, because the first one cleared the flag of the attribute
  // held by the state.
  EXPECT_EQ(device.calls.size(), 2u);  // the direct apply and the first state apply
  EXPECT_EQ(list.Assign(&list), 0);
}

TEST_F(Choices, CopySharesChoicesAndCloneKeepsTheCurrentPosition) {
  list.SelectNext();
  std::unique_ptr<GEnumAttribute> copy(static_cast<GEnumAttribute*>(list.copy()));
  // A copy holds the same choice objects as the original, whereas the clone below has its own,
  // equal in value and at the same position.
  EXPECT_EQ(copy->GetCurrent(), choice_[1]);
  EXPECT_TRUE(copy->IsSame(list));
  std::unique_ptr<GEnumAttribute> clone(static_cast<GEnumAttribute*>(list.Clone()));
  EXPECT_EQ(CurrentValue(*clone), CurrentValue(list));
  EXPECT_NE(clone->GetCurrent(), choice_[1]);  // its own copy of the choice
  EXPECT_EQ(clone->GetCurrent(), clone->Children().At(1).Get());
  EXPECT_TRUE(clone->IsSame(list));
}

TEST_F(Choices, ClearKeepsTheChoiceClass) {
  list.Clear();
  EXPECT_EQ(list.GetCurrent(), nullptr);
  // The list is empty, yet a string is still refused, since clearing does not reset the class set
  // by the first choices.
  list.AddChild(new GStringAttribute("x", 40));
  EXPECT_EQ(list.Entries(), 0u);
}

TEST_F(Choices, RestoredCurrentChoiceIsTheSameObjectAsItsChild) {
  list.SelectNext();
  std::vector<unsigned char> bytes(list.recursiveStoreSize());
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
  *writer.GetStream() << &list;
  ASSERT_EQ(writer.GetPosition(), bytes.size());

  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  // The object is read through a base pointer, and the stream decides the actual type, which the
  // cast below confirms.
  GAttributeComposite* restored = nullptr;
  *reader.GetStream() >> restored;
  std::unique_ptr<GAttributeComposite> owned(restored);
  auto* choices = dynamic_cast<GEnumAttribute*>(restored);
  ASSERT_NE(choices, nullptr);
  // Compares addresses, not values: a current choice restored as a separate equal object would no
  // longer be one of the list's children.
  EXPECT_EQ(choices->GetCurrent(), choices->Children().At(1).Get());
  EXPECT_EQ(choices->GetChoiceClassId(), ClassId::GValueAttribute);
  EXPECT_TRUE(choices->IsSame(list));
  // After the children, the current choice is a 6-byte back-reference.
  EXPECT_EQ(list.recursiveStoreSize() - GEnumAttribute().recursiveStoreSize(),
            3 * GValueAttribute().recursiveStoreSize());
}

}  // namespace
