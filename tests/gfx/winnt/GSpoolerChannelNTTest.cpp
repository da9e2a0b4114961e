/*
 * Pushes job bytes through printer channels and compares what comes out in a file on disk. The
 * channel tests build a GSpoolerChannelNT over an arbitrary handle whose output DdiSetJobOutput
 * sends to a temporary file. The provider tests open their channel through the port registry
 * instead, where a command recorder yields a spooler channel and a null one a file channel. Where
 * a job output is redirected, it is closed before its file is read back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ddi/DdiPrinter.h"
#include "foundation/GFileChannel.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GStatusCodes.h"
#include "pdl/GSpoolerProvider.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "tests/platform/kernel/KernelHostFiles.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "winnt/GSpoolerChannelNT.h"

namespace {

using kernelservices::KernelServicesTest;
using kernelservices::KernelTestDevice;

// A spooler handle with a job output file of its own; any address serves as
// the engine's handle.
class SpoolerOutput {
 public:
  // Members are initialized in declaration order, so directory_ exists by the time path_ is built
  // from it.
  SpoolerOutput() : path_(directory_.Path() / "job.bin") {
    EXPECT_TRUE(DdiSetJobOutput(Handle(), path_.string().c_str()));
  }
  ~SpoolerOutput() { DdiCloseJobOutput(Handle()); }

  // The address of a member keeps the handle distinct for each live object and stable for its
  // lifetime.
  HANDLE Handle() { return &anchor_; }
  // Ends the job output before reading, so call it after the last write. The destructor closes the
  // same handle again, which DdiCloseJobOutput therefore has to tolerate.
  std::string Bytes() {
    DdiCloseJobOutput(Handle());
    return ReadWholeFile(path_);
  }

 private:
  int anchor_ = 0;
  ScopedTemporaryDirectory directory_;
  std::filesystem::path path_;
};

TEST(GSpoolerChannelNT, WritesEveryByteThroughTheSpooler) {
  SpoolerOutput output;
  GSpoolerChannelNT channel(output.Handle(), u"LPT1:");
  ASSERT_EQ(channel.BeginJob(u"Report", 0), 0);
  // The length is explicit: 9 bytes of escape sequence, 4 of "@PJL" and 2 of line end make 15.
  const std::string first("\x1B%-12345X@PJL\r\n", 15);
  // Zero bytes would be lost by a channel that treated its data as a C string.
  const std::string second(300, '\0');
  int32_t written = -1;
  EXPECT_EQ(channel.Write(first.data(), static_cast<int32_t>(first.size()), written), 0);
  EXPECT_EQ(written, 15);
  EXPECT_EQ(channel.Write(second.data(), static_cast<int32_t>(second.size()), written), 0);
  EXPECT_EQ(written, 300);
  // A null pointer is fine with a count of 0; with a count of 3 it is refused, as a later test
  // shows.
  EXPECT_EQ(channel.Write(nullptr, 0, written), 0);
  EXPECT_EQ(channel.EndJob(), 0);
  EXPECT_EQ(output.Bytes(), first + second);
  EXPECT_EQ(channel.GetPortName(), RWWString(u"LPT1:"));
}

TEST(GSpoolerChannelNT, PjlBracketsGoThroughTheSpoolerToo) {
  SpoolerOutput output;
  GSpoolerChannelNT channel(output.Handle(), u"LPT1:");
  // The 1 asks for PJL brackets. With 0, as in the test above, the output holds nothing but the
  // written bytes.
  ASSERT_EQ(channel.BeginJob(u"Q\"1", 1), 0);
  ASSERT_EQ(channel.EndJob(), 0);
  const std::string bytes = output.Bytes();
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(bytes.rfind("\x1B%-12345X@PJL JOB NAME=\"", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("@PJL EOJ NAME="), std::string::npos) << bytes;
}

TEST(GSpoolerChannelNT, RefusedAndShortWritesAnswerFive) {
  struct Case {
    const char* name;
    DdiWriteFault fault;
    int32_t expectedWritten;
  };
  const Case cases[] = {
      {"spooler takes half and says TRUE", DdiWriteFault::kShort, 4},
      {"spooler refuses", DdiWriteFault::kFail, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpoolerOutput output;
    GSpoolerChannelNT channel(output.Handle(), u"LPT1:");
    DdiSetNextWriteFault(c.fault);
    int32_t written = -1;
    // Both faults give the same status; only the written count, 4 or 0 of 8 bytes, tells a partial
    // write from a refused one.
    EXPECT_EQ(channel.Write("12345678", 8, written), Status::kShortWrite);
    EXPECT_EQ(written, c.expectedWritten);
    // The fault was for one call only.
    EXPECT_EQ(channel.Write("9", 1, written), 0);
  }
}

TEST(GSpoolerChannelNT, BadArgumentsAndAMissingHandleWriteNothing) {
  SpoolerOutput output;
  GSpoolerChannelNT withHandle(output.Handle(), u"LPT1:");
  GSpoolerChannelNT withoutHandle(nullptr, u"LPT1:");
  int32_t written = -1;
  EXPECT_EQ(withoutHandle.Write("abc", 3, written), Status::kFailed);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(withHandle.Write("abc", -1, written), Status::kFailed);
  EXPECT_EQ(withHandle.Write(nullptr, 3, written), Status::kFailed);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(output.Bytes(), "");
}

TEST(GSpoolerChannelNT, IsUsableUntilClosed) {
  GSpoolerChannelNT channel(nullptr, u"LPT1:");
  // Usability follows Close(), not the handle: this channel has a null handle and still answers 1.
  EXPECT_EQ(channel.IsUsable(), 1);
  channel.BeginJob(u"Job", 0);
  EXPECT_EQ(channel.IsUsable(), 1);
  channel.Close();
  EXPECT_EQ(channel.IsUsable(), 0);
}

// The done-when of the output path: a document of a printer device goes to
// the spooler, a document without a driver object into the file it names.
class BasicSpoolerTest : public KernelServicesTest {
 protected:
  void SetUp() override {
    KernelServicesTest::SetUp();
    ASSERT_EQ(GetPortRegistry().Register(&provider_, GSpoolerProvider::kRegisteredName), 0);
  }
  void TearDown() override { GetPortRegistry().Unregister(GSpoolerProvider::kRegisteredName); }

  GSpoolerProvider provider_;
};

TEST_F(BasicSpoolerTest, ADeviceDocumentGoesToEngWritePrinter) {
  KernelTestDevice device(kPrinter);
  ASSERT_NE(device.GetPrinterHandle(), nullptr);
  ScopedTemporaryDirectory directory;
  const std::filesystem::path path = directory.Path() / "spooled.bin";
  ASSERT_TRUE(DdiSetJobOutput(device.GetPrinterHandle(), path.string().c_str()));

  // The registry takes a void pointer, so the device is first converted to its GCommandRecorder
  // base; a void pointer made straight from the device could hold a different address.
  GCommandRecorder* recorder = &device;
  std::unique_ptr<GJobChannel> channel(
      GetPortRegistry().OpenChannel(static_cast<void*>(recorder), u"Ignored", 0));
  ASSERT_NE(channel, nullptr);
  auto* spooler = dynamic_cast<GSpoolerChannelNT*>(channel.get());
  ASSERT_NE(spooler, nullptr);
  EXPECT_EQ(spooler->GetPrinterHandle(), device.GetPrinterHandle());
  // The port name comes from the device; the "Ignored" passed to OpenChannel does not show up.
  EXPECT_EQ(spooler->GetPortName(), RWWString(kernelservices::kPort));
  ASSERT_EQ(channel->BeginJob(u"Doc", 0), 0);
  int32_t written = 0;
  EXPECT_EQ(channel->Write("PCL", 3, written), 0);
  EXPECT_EQ(channel->EndJob(), 0);
  DdiCloseJobOutput(device.GetPrinterHandle());
  EXPECT_EQ(ReadWholeFile(path), "PCL");
}

TEST_F(BasicSpoolerTest, ADocumentWithoutDriverGoesIntoItsFile) {
  // The driver's files go through the kernel file functions: the port name
  // is an NT path in the engine's file space.
  ScopedKernelRuntime runtime;
  // Drive C: of the NT path maps to the directory "c" under the engine root, and the spool
  // directory must exist before the job creates its file there.
  std::filesystem::create_directories(engineRoot_.Path() / "c" / "spool");
  std::unique_ptr<GJobChannel> channel(
      GetPortRegistry().OpenChannel(nullptr, RWWString(u"\\??\\C:\\spool\\out.prn"), 0));
  ASSERT_NE(dynamic_cast<GFileChannel*>(channel.get()), nullptr);
  ASSERT_EQ(channel->BeginJob(u"Doc", 0), 0);
  int32_t written = 0;
  EXPECT_EQ(channel->Write("PCL", 3, written), 0);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(channel->EndJob(), 0);
  EXPECT_EQ(channel->IsUsable(), 1);
  // The channel is still open here, so EndJob alone must have brought the bytes into the file.
  EXPECT_EQ(ReadWholeFile(engineRoot_.Path() / "c" / "spool" / "out.prn"), "PCL");
}

}  // namespace
