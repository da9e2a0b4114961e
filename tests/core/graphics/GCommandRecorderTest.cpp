// The recorder interface as commands and stages reach it, through the test
// recorder, and the driver server's device lookup they rely on.
#include <gtest/gtest.h>

#include "device/GDriverServer.h"
#include "tests/support/TestRecorder.h"

namespace {

TEST(GCommandRecorderInterface, TestRecorderKeepsWhatItIsSent) {
  TestRecorder recorder(0xBEEF);
  GCommandRecorder& sink = recorder;
  uint8_t piece[] = {0x1B, 'E'};
  recorder.passThroughStatus = 3;
  EXPECT_EQ(sink.SendPassThrough(piece, 2, 788, 0, 1, 0), 3);
  piece[0] = 0;  // the bytes were the caller's only for the call
  ASSERT_EQ(recorder.passThroughs.size(), 1u);
  EXPECT_EQ(recorder.passThroughs[0].bytes, (std::vector<uint8_t>{0x1B, 'E'}));
  EXPECT_EQ(recorder.passThroughs[0].kind, 788);
  EXPECT_EQ(recorder.passThroughs[0].hold, 1);
  EXPECT_EQ(sink.GetDeviceHandle(), 0xBEEFu);
  EXPECT_EQ(sink.GetFontDatabase(), nullptr);
}

TEST(GDriverServerStub, ListsNoDevice) {
  GDriverServer* server = GetDriverServer();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(GetDriverServer(), server);
  TestRecorder recorder;
  EXPECT_EQ(server->FindDevice(recorder.GetDeviceHandle()), nullptr);
  EXPECT_EQ(server->FindDevice(0), nullptr);
}

}  // namespace
