#include <gtest/gtest.h>

#include "uiext/framework/GLiveObjects.h"

namespace {

using Kind = GLiveObjects::Kind;

TEST(GLiveObjectsTest, AnIdFindsItsObjectOnlyWhileRegisteredAndOnlyForItsKind) {
  int state = 0;
  const uint32_t id = GLiveObjects::Register(Kind::kWatermarkState, &state);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(GLiveObjects::Find<int>(Kind::kWatermarkState, id), &state);
  EXPECT_EQ(GLiveObjects::Find(Kind::kQuickSetState, id), nullptr);
  EXPECT_EQ(GLiveObjects::Find(Kind::kWatermarkState, 0), nullptr);

  // The halves a status setting stores join back to the same id.
  EXPECT_EQ(GLiveObjects::Join(GLiveObjects::HighWord(id), GLiveObjects::LowWord(id)), id);

  GLiveObjects::Unregister(id);
  EXPECT_EQ(GLiveObjects::Find(Kind::kWatermarkState, id), nullptr);

  // A stale id restored by a revert never finds the next object registered,
  // even at the same address.
  const uint32_t next = GLiveObjects::Register(Kind::kWatermarkState, &state);
  EXPECT_NE(next, id);
  EXPECT_EQ(GLiveObjects::Find(Kind::kWatermarkState, id), nullptr);
  GLiveObjects::Unregister(next);
  EXPECT_EQ(GLiveObjects::Register(Kind::kWatermarkState, nullptr), 0u);
}

}  // namespace
