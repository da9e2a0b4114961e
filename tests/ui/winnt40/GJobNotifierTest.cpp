// The job-notification plug-in as a stand-in library hears it: which begin
// function, the job record's bytes, a page record per page, the end or the
// abort; and jobs without a plug-in or with one that refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GDriverContextBase.h"
#include "device/GValueAttribute.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/ui/winnt40/UiSettingsSamples.h"
#include "ui/winnt40/GJobNotifier.h"

namespace {

// These names come back in the log: the printer as printer=, and the port as out= when the
// document names no output.
class GNamedContext : public GDriverContextBase {
 public:
  GNamedContext() { SetNames(u"Office Printer", u"office-mono", u"LPT1:"); }
};

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 32-byte job record: 4 at 4 and at 8, copies at 10, 2 at 12 (the test
// context has no configuration), 0x10008 at 28.
std::string JobRecordHex(int copies) {
  // Four hex digits and the terminating zero. The low byte comes first, so 3 copies print as 0300.
  char copiesHex[5];
  std::snprintf(copiesHex, sizeof copiesHex, "%02x%02x", copies & 0xFF, (copies >> 8) & 0xFF);
  // The pieces add up to 4 + 4 + 2 + 2 + 2 + 2 + 12 + 4 = 32 bytes, and 0x10008 in little-endian
  // order reads 08000100.
  return std::string("00000000") + "04000000" + "0400" + copiesHex + "0200" + "0000" +
         "000000000000000000000000" + "08000100";
}

class GJobNotifierTest : public ::testing::Test {
 protected:
  // emplace destroys the variable set before, so a test can switch directories between jobs.
  void UsePlugin(const char* directory) { driverDirectory_.emplace("ZR_DRIVER_DIR", directory); }
  std::vector<std::string> Log() { return ReadLines(log_); }

  // The order of these members matters: the log path is built from the directory and the variable
  // from the log path, and destruction runs the other way round.
  ScopedTemporaryDirectory temporary_;
  std::filesystem::path log_ = temporary_.Path() / "keys.log";
  ScopedEnvironmentVariable logVariable_{"ZR_TEST_KEYS_LOG", log_.c_str()};
  std::optional<ScopedEnvironmentVariable> driverDirectory_;
  GNamedContext context_;
};

TEST_F(GJobNotifierTest, PluginWithTheExtendedBeginHearsJobPagesAndEnd) {
  UsePlugin(ZR_TEST_KEYS_FULL_DIR);
  auto settings = WatermarkSettings("", 0, {}, 3);
  // Without an output name the port of the context is expected in both out= and out2=.
  DOCINFOW document{static_cast<int>(sizeof(DOCINFOW)), u"Report", nullptr, nullptr, 0};
  GJobNotifier notifier;
  notifier.BeginJob(&context_, settings.get(), &document);
  ASSERT_NE(notifier.GetPlugin(), nullptr);
  notifier.EndPage();
  notifier.EndPage();
  notifier.EndJob();
  // Ending the job also lets go of the plug-in.
  EXPECT_EQ(notifier.GetPlugin(), nullptr);
  const std::vector<std::string> expected = {
      "ksBeginJobEx app=Application doc=Report printer=Office Printer out=LPT1: out2=LPT1: "
      "record=" +
          JobRecordHex(3),
      "ksEndPage job=42 record=10000000000000000000000000000000",
      "ksEndPage job=42 record=10000000000000000000000000000000",
      "ksEndJob job=42 aborted=0",
  };
  EXPECT_EQ(Log(), expected);
}

TEST_F(GJobNotifierTest, PluginWithoutTheExtendedBeginGetsThePlainOneAndAnAbort) {
  UsePlugin(ZR_TEST_KEYS_BASIC_DIR);
  // Here the document names its own output, which must win over the context's LPT1:.
  DOCINFOW document{static_cast<int>(sizeof(DOCINFOW)), u"Letter", u"out.prn", nullptr, 0};
  GJobNotifier notifier;
  notifier.BeginJob(&context_, nullptr, &document);  // no settings: 1 copy
  notifier.EndPage();
  notifier.AbortJob();
  // The abort has already closed the job, so the log must hold one ksEndJob line, with aborted=1,
  // and no second one from this call.
  notifier.EndJob();  // nothing left to end
  const std::vector<std::string> expected = {
      "ksBeginJob doc=Letter out=out.prn out2=out.prn record=" + JobRecordHex(1),
      "ksEndPage job=42 record=10000000000000000000000000000000",
      "ksEndJob job=42 aborted=1",
  };
  EXPECT_EQ(Log(), expected);
}

TEST_F(GJobNotifierTest, MissingOrRefusingPluginLeavesTheJobWithoutNotification) {
  struct Case {
    const char* edge;
    const char* directory;
    const char16_t* document;
    size_t lines;
  };
  const Case cases[] = {
      {"no plug-in in the driver directory", ZR_TEST_KEYS_EMPTY_DIR, u"Report", 0},
      {"the plug-in refuses the job", ZR_TEST_KEYS_FULL_DIR, u"refuse", 1},
  };
  for (const Case& c : cases) {
    // The log is appended to across calls, so it is removed to count each case from zero. Removing
    // a file that does not exist is no error here.
    std::filesystem::remove(log_);
    UsePlugin(c.directory);
    DOCINFOW document{static_cast<int>(sizeof(DOCINFOW)), c.document, nullptr, nullptr, 0};
    GJobNotifier notifier;
    notifier.BeginJob(&context_, nullptr, &document);
    EXPECT_EQ(notifier.GetPlugin(), nullptr) << c.edge;
    // After a failed begin these calls must do nothing: a page or end line would raise the count
    // above the expected 0 or 1.
    notifier.EndPage();
    notifier.EndJob();
    EXPECT_EQ(Log().size(), c.lines) << c.edge;  // only the refused begin
  }
}

TEST(GKeysPluginTest, IncompletePluginIsNotBound) {
  // The directory does hold the named library, so what is tested is the lookup of its entries.
  // After the failed Load the calls still have to return 0.
  ScopedEnvironmentVariable directory("ZR_DRIVER_DIR", ZR_TEST_ADDON_DIR);
  GKeysPlugin plugin(u"zrtestaddon.so");  // a library without the entries
  EXPECT_EQ(plugin.Load(), 0);
  EXPECT_FALSE(plugin.IsLoaded());
  EXPECT_EQ(plugin.EndPage(), 0);
  EXPECT_EQ(plugin.EndJob(0), 0);
}

TEST(GJobRecordTest, TheConfigurationsPluginValueGoesAt12) {
  GAttributeComposite configuration(0);
  // Attribute 434 also has the value 434, which is 0x01B2, so byte 12 holds B2 and byte 13 holds
  // 01.
  configuration.AddChild(new GValueAttribute(434, 434));
  const GKeysPlugin::JobRecord record = GJobNotifier::BuildJobRecord(nullptr, &configuration);
  EXPECT_EQ(record[12] | record[13] << 8, 434);
  EXPECT_EQ(record[10] | record[11] << 8, 1) << "no settings: 1 copy";
  // Without a configuration the field falls back to 2, the value JobRecordHex expects as well.
  const GKeysPlugin::JobRecord without = GJobNotifier::BuildJobRecord(nullptr, nullptr);
  EXPECT_EQ(without[12] | without[13] << 8, 2);
}

}  // namespace
