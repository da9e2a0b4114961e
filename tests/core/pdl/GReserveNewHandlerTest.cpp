// The reserve new handler: installing it keeps the reserve size and puts the
// earlier handler back on removal; without a services object nothing
// happens; when memory runs out with nothing left to free it ends the process
// with fatal error 101, or throws std::bad_alloc for a program that asked for
// it, once it has given its reserve back and asked the server for memory.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "assembly/GOSFactoryUser.h"
#include "device/GDriverServer.h"
#include "device/GFatalError.h"
#include "pdl/GReserveNewHandler.h"

namespace {

void MarkerHandler() {}

class GReserveNewHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallUserOSFactory();
    before_ = std::set_new_handler(&MarkerHandler);
  }
  void TearDown() override {
    SetReserveExhaustedAction(GReserveExhausted::kEndProcess);
    RemoveReserveNewHandler();
    std::set_new_handler(before_);
  }

  std::new_handler before_ = nullptr;
};

TEST_F(GReserveNewHandlerTest, SizeZeroKeepsTheReserveSizeAndRemovalRestoresTheEarlierHandler) {
  SetReserveNewHandler(4096);
  EXPECT_NE(std::get_new_handler(), &MarkerHandler);
  EXPECT_EQ(GetReserveSize(), 4096u);
  EXPECT_EQ(HoldsReserve(), 1);

  SetReserveNewHandler(0);
  EXPECT_EQ(GetReserveSize(), 4096u) << "size 0 reallocates the current size";
  EXPECT_EQ(HoldsReserve(), 1);
  const std::new_handler reserveHandler = std::get_new_handler();

  SetReserveNewHandler(2048);
  EXPECT_EQ(std::get_new_handler(), reserveHandler) << "installed once, not stacked on itself";

  RemoveReserveNewHandler();
  EXPECT_EQ(std::get_new_handler(), &MarkerHandler);
  EXPECT_EQ(HoldsReserve(), 0);

  std::set_new_handler(nullptr);
  SetReserveNewHandler(0);
  RemoveReserveNewHandler();
  EXPECT_EQ(std::get_new_handler(), nullptr) << "no earlier handler: none again";
}

TEST_F(GReserveNewHandlerTest, WithoutAServicesObjectNothingIsInstalled) {
  GOSFactory* services = GetOSFactory();
  SetOSFactory(nullptr);
  SetReserveNewHandler(4096);
  const std::new_handler current = std::get_new_handler();
  const int32_t holds = HoldsReserve();
  SetOSFactory(services);
  EXPECT_EQ(current, &MarkerHandler);
  EXPECT_EQ(holds, 0);
}

TEST_F(GReserveNewHandlerTest, AProgramThatAsksForItGetsBadAllocInsteadOfTheFatalError) {
  const GReserveExhausted before = SetReserveExhaustedAction(GReserveExhausted::kThrowBadAlloc);
  GDriverServer* server = GetDriverServer();
  ASSERT_NE(server, nullptr);
  SetReserveNewHandler(64);
  const std::new_handler handler = std::get_new_handler();
  ASSERT_NE(handler, &MarkerHandler);
  // As operator new calls it: the reserve goes, the empty server frees
  // nothing, the failed allocation throws.
  EXPECT_THROW(handler(), std::bad_alloc);
  EXPECT_EQ(HoldsReserve(), 0) << "the reserve was given back before the handler gave up";
  EXPECT_EQ(server->IsShuttingDown(), 0) << "the process goes on: the server keeps serving";
  EXPECT_THROW(RunReserveNewHandler(), std::bad_alloc) << "no reserve left";
  SetReserveNewHandler(0);
  EXPECT_EQ(HoldsReserve(), 1) << "a reserve is taken again";
  EXPECT_EQ(SetReserveExhaustedAction(before), GReserveExhausted::kThrowBadAlloc);
  EXPECT_EQ(before, GReserveExhausted::kEndProcess) << "the process ends unless asked otherwise";
}

TEST_F(GReserveNewHandlerTest, RunningOutWithNothingToFreeIsFatalError101) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No reserve left.
  EXPECT_EXIT(
      {
        InstallUserOSFactory();
        SetReserveNewHandler(64);
        RunReserveNewHandler();  // the reserve goes; the empty server frees nothing
      },
      ::testing::ExitedWithCode(kFatalExitStatus), "Error id = 101.*\\[gbnewhnd:148\\]");
  EXPECT_EXIT(
      {
        InstallUserOSFactory();
        SetReserveNewHandler(64);
        RemoveReserveNewHandler();
        RunReserveNewHandler();
      },
      ::testing::ExitedWithCode(kFatalExitStatus), "Error id = 101.*\\[newhndlr:444\\]");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
