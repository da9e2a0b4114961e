// GKindCast against dynamic_cast, with more classes than its table has slots
// so that classes share slots and push each other out.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/GKindCast.h"

namespace {

struct Root {
  virtual ~Root() = default;
};
struct Kind {
  virtual ~Kind() = default;
  int marker = 7;
};
struct Other {
  virtual ~Other() = default;
};

// Even classes are of the kind (through a second base, so the cast adjusts
// the pointer); odd ones are not.
template <int N>
struct Leaf : Root, std::conditional_t<N % 2 == 0, Kind, Other> {};

template <int... N>
std::vector<std::unique_ptr<Root>> MakeLeaves(std::integer_sequence<int, N...>) {
  std::vector<std::unique_ptr<Root>> leaves;
  (leaves.push_back(std::make_unique<Leaf<N>>()), ...);
  return leaves;
}

TEST(GKindCast, AnswersAsDynamicCastForManyClassesInAnyOrder) {
  const auto leaves = MakeLeaves(std::make_integer_sequence<int, 150>());
  EXPECT_EQ(GKindCast<Kind>(static_cast<Root*>(nullptr)), nullptr);
  // Forward, backward and strided: every class is asked while others hold
  // the slots it hashes to.
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < leaves.size(); ++i) {
      const size_t index = round == 0   ? i
                           : round == 1 ? leaves.size() - 1 - i
                                        : (i * 37) % leaves.size();
      Root* leaf = leaves[index].get();
      Kind* expected = dynamic_cast<Kind*>(leaf);
      ASSERT_EQ(GKindCast<Kind>(leaf), expected) << "class " << index << ", round " << round;
      ASSERT_EQ(GKindCast<Kind>(leaf), expected) << "class " << index << " asked again";
      if (expected != nullptr) EXPECT_EQ(GKindCast<Kind>(leaf)->marker, 7);
    }
  }
}

}  // namespace
