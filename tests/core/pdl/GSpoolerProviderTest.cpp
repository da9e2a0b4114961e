// The "Basic Spooler" provider: which channel a document gets with and
// without a printer handle, registration with the port registry, and the
// provider's persisted form.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "assembly/GOSFactoryUser.h"
#include "foundation/GFileChannel.h"
#include "foundation/GPortRegistry.h"
#include "pdl/GSpoolerProvider.h"
#include "rw/RWvstream.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Port names are wide strings, so the path goes from UTF-8 to UTF-16 here, both to open the
// channel and to compare its port name.
RWWString Wide(const fs::path& path) { return RWWString(RWUtf8ToUtf16(path.string())); }

// Passes the text's size without a terminating zero; the result is the channel's status, and
// `written` is left to the channel to fill.
int16_t WriteText(GJobChannel& channel, const std::string& text, int32_t& written) {
  return channel.Write(text.data(), static_cast<int32_t>(text.size()), written);
}

class GSpoolerProviderTest : public ::testing::Test {
 protected:
  const fs::path& Root() const { return root_.Path(); }

  // Members initialise in declaration order, so the services object is installed before the
  // settings root is set up.
  GOSFactory* installed_ = InstallUserOSFactory();
  ScopedSettingsRoot root_;
};

TEST_F(GSpoolerProviderTest, RegisteredProviderOpensASpoolerChannelWithAHandleAndAFileWithout) {
  GPortRegistry& registry = GetPortRegistry();
  GSpoolerProvider provider;
  // The registry hands back this very pointer, and the provider lives on the stack, so the name
  // has to be unregistered before the test returns.
  ASSERT_EQ(registry.Register(&provider, GSpoolerProvider::kRegisteredName), 0);
  EXPECT_EQ(registry.FindHandler("Basic Spooler"), &provider);
  EXPECT_EQ(registry.Register(&provider, "Basic Spooler"), 1) << "the name is taken";

  // With a printer handle: the services object's spooler, which here keeps
  // each port's job in the port's file.
  int printerHandle = 0;
  // Only the address of `printerHandle` matters: a non-null handle selects the spooler, whatever
  // the int holds.
  std::unique_ptr<GJobChannel> spooled(
      provider.OpenChannel(&printerHandle, "Basic Spooler", 3, u"LPT1:"));
  ASSERT_NE(spooled, nullptr);
  EXPECT_EQ(spooled->BeginJob(u"Letter", 0), 0);
  int32_t written = 0;
  EXPECT_EQ(WriteText(*spooled, "to the spooler", written), 0);
  EXPECT_EQ(spooled->EndJob(), 0);
  EXPECT_EQ(ReadWholeFile(GOSFactoryUser::SpoolerFilePathFor(u"LPT1:")), "to the spooler");

  // Without one, through the registry: the file the output name names.
  const fs::path output = Root() / "job.prn";
  std::unique_ptr<GJobChannel> file(registry.OpenChannel(nullptr, Wide(output), 3));
  ASSERT_NE(file, nullptr);
  // Both channels end up writing a file here, so the contents alone would not tell which kind was
  // opened; the cast does.
  EXPECT_NE(dynamic_cast<GFileChannel*>(file.get()), nullptr);
  EXPECT_EQ(file->GetPortName(), Wide(output));
  EXPECT_EQ(file->BeginJob(u"Letter", 0), 0);
  EXPECT_EQ(WriteText(*file, "to the file", written), 0);
  EXPECT_EQ(file->EndJob(), 0);
  EXPECT_EQ(ReadWholeFile(output), "to the file");
  // Read again to show that the second job left the port's file untouched.
  EXPECT_EQ(ReadWholeFile(GOSFactoryUser::SpoolerFilePathFor(u"LPT1:")), "to the spooler");

  EXPECT_EQ(registry.Unregister("Basic Spooler"), 0);
  EXPECT_EQ(registry.FindHandler("Basic Spooler"), nullptr);
}

TEST_F(GSpoolerProviderTest, WithoutAServicesObjectAHandleGetsNoChannel) {
  GOSFactory* services = GetOSFactory();
  SetOSFactory(nullptr);
  GSpoolerProvider provider;
  int printerHandle = 0;
  std::unique_ptr<GJobChannel> channel(provider.OpenChannel(&printerHandle, "", 3, u"LPT1:"));
  // The services object is shared by the whole process, so it goes back before the result is
  // checked.
  SetOSFactory(services);
  EXPECT_EQ(channel, nullptr);
}

TEST_F(GSpoolerProviderTest, PersistedFormIsThePortHandlersFollowedByVersionOne) {
  GSpoolerProvider provider;
  EXPECT_EQ(provider.GetCapabilityMask(), 3u);
  for (const RWClassID kind :
       {ClassId::GSpoolerProvider, ClassId::GPortHandler, ClassId::GObjectBase})
    EXPECT_TRUE(provider.IsKindOf(kind)) << kind;
  // An unrelated class must be refused, or an IsKindOf that accepts everything would pass the loop
  // above.
  EXPECT_FALSE(provider.IsKindOf(ClassId::GPeripheralBase));

  std::ostringstream bytes;
  {
    // The inner scope ends the stream before its bytes are read.
    RWbostream stream(bytes);
    provider.saveGuts(stream);
  }
  const std::string guts = bytes.str();
  ASSERT_EQ(guts.size(), provider.binaryStoreSize());
  // With fewer than 8 bytes, `size() - 8` would wrap round and substr would throw.
  ASSERT_GE(guts.size(), 8u);
  // The explicit length 8 keeps the embedded zeros; without it the string would stop after the
  // first byte. Each word is a 1, low byte first.
  EXPECT_EQ(guts.substr(guts.size() - 8), std::string("\1\0\0\0\1\0\0\0", 8))
      << "the port handler's version word, then the provider's";
}

}  // namespace
