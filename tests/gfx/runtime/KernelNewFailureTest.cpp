#include <gtest/gtest.h>

#include "device/GDriverServer.h"
#include "runtime/KernelNewFailure.h"

namespace {

TEST(KernelNewFailureTest, ShutsTheServerDownWhenNothingCanBeReleased) {
  GDriverServer* server = GetDriverServer();
  ASSERT_NE(server, nullptr);
  ReleaseMemoryOnNewFailure();  // no cached objects, no driver objects
  EXPECT_TRUE(server->IsShuttingDown());
}

}  // namespace
