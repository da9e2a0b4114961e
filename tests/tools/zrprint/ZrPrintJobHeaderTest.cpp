// The PJL job header of zrprint's jobs on the shipped models: the sample
// job carries the models' job settings, each header setting off, and a
// private held job's PIN reaches the printer in its HOLDKEY line and appears
// in nothing else the run leaves: not in the program's messages, not in the
// files under the settings root, not elsewhere in the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeComposite.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/ZrPrintFixture.h"
#include "win32/WinSpooler.h"
#include "zrprint/GHostDevMode.h"
#include "zrprint/GInstalledPrinter.h"
#include "zrprint/GPrintOptions.h"

namespace {

const std::string kUel = "\x1B%-12345X";

// The header of a job: from its start to the end of its language line.
std::string HeaderOf(const std::string& job) {
  const std::string enter = "@PJL ENTER LANGUAGE=";
  const size_t at = job.find(enter);
  if (at == std::string::npos) return job;
  const size_t end = job.find("\r\n", at);
  return end == std::string::npos ? job : job.substr(0, end + 2);
}

// How often `part` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

using ZrPrintJobHeader = ZrPrintFixture;

// The SET lines of a job on a model's own settings: the document's duplex,
// back-side, paper and resolution lines and the off lines of the header
// settings the sheets edit.
const std::string kOffLines =
    "@PJL SET RET=OFF\r\n"
    "@PJL SET DUPLEX=OFF\r\n"
    "@PJL SET PRINTONBACKSIDE=OFF\r\n"
    "@PJL SET ECONOMODE=OFF\r\n"
    "@PJL SET OUTBIN=UPPER\r\n"
    "@PJL SET FINISH=NONE\r\n"
    "@PJL SET PAPER=LETTER\r\n"
    "@PJL SET HOLD=OFF\r\n"
    "@PJL SET RESOLUTION=600\r\n";

// The sample job's header holds the off line of every header setting the
// models carry, and no other line.
TEST_F(ZrPrintJobHeader, TheSampleJobCarriesTheModelsHeaderSettings) {
  const struct {
    const char* model;
    const char* language;
    const char* cleaning;  // the cleaning-page line, where the quality dialog offers the page
  } cases[] = {
      {"office-mono", "PCLXL", ""},
      {"office-colour", "PCLXL", ""},
      {"office-colour-ps", "POSTSCRIPT", "@PJL SET CLEANING=OFF\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    ASSERT_EQ(Run({"-q", "-m", c.model, "-o", Output()}), 0) << errors_;
    std::string lines = kOffLines;
    lines.insert(lines.find("@PJL SET ECONOMODE"), c.cleaning);
    const std::string expected = kUel + "@PJL JOB NAME=\"zrprint sample document\"\r\n" + lines +
                                 "@PJL ENTER LANGUAGE=" + c.language + "\r\n";
    EXPECT_EQ(HeaderOf(ReadWholeFile(Output())), expected);
  }
}

constexpr char kPin[] = "7391";

// Sets the value or string `id` of `group` (replacing what it held).
void Give(GObjectBase* group, GAttributeBase* attribute) {
  delete group->RemoveChildById(attribute->GetId());
  group->AddChild(attribute);
}

// The settings packed into the driver's own `record` changed to a private
// held job with a PIN, packed back; false when they do not unpack or pack.
bool MakePrivateJob(std::vector<uint8_t>* record) {
  using namespace DevModeLayout;
  if (record->size() < kData + kDataCapacity) return false;
  GOSFactoryUser services;
  GOSFactory* previous = GetOSFactory();
  SetOSFactory(&services);
  bool packed = false;
  {
    const std::unique_ptr<GAttributeComposite> settings(
        GDevModeBase::UnpackSettings(record->data() + kData, ReadU16(record->data(), kUsedLength)));
    GObjectBase* document = settings != nullptr ? settings->FindById(362) : nullptr;
    if (document != nullptr) {
      Give(document, new GValueAttribute(4, 287));
      Give(document, new GStringAttribute(kPin, 284));
      Give(document, new GStringAttribute("ALICE", 440));
      Give(document, new GStringAttribute("MINUTES", 282));
      uint8_t data[kDataCapacity];
      const uint32_t length = GDevModeBase::PackSettings(data, kDataCapacity, settings.get());
      if (length != 0) {
        std::copy(data, data + length, record->begin() + kData);
        WriteU16(record->data(), kUsedLength, static_cast<uint16_t>(length));
        packed = true;
      }
    }
  }
  SetOSFactory(previous);
  return packed;
}

TEST_F(ZrPrintJobHeader, APrivateJobsPinGoesIntoItsHoldKeyLineOnly) {
  ScopedSettingsRoot root;
  // Opening the installed printer points ZR_MODEL_DIR at its models.
  ScopedEnvironmentVariable modelDirectory("ZR_MODEL_DIR", std::getenv("ZR_MODEL_DIR"));
  // The printer installed, and its record made as its sheets make it.
  ASSERT_EQ(Run({"-q", "--printer", "Office", "-m", "office-mono", "-o", Output()}), 0) << errors_;
  std::vector<uint8_t> record;
  {
    HANDLE printer = nullptr;
    GPrintOptions options;
    std::string modelFile, error;
    ASSERT_TRUE(OpenInstalledPrinter("Office", &printer, &options.model, &modelFile, &error))
        << error;
    record = BuildDriverDevMode(options, printer, u"Office", u"FILE:", modelFile, "", &error);
    ClosePrinter(printer);
    ASSERT_FALSE(record.empty()) << error;
  }
  ASSERT_TRUE(MakePrivateJob(&record));
  const std::string devModeFile = (dir_.Path() / "private.devmode").string();
  std::string error;
  ASSERT_TRUE(WriteDevModeFile(devModeFile, record, &error)) << error;

  // Printed with its progress lines, which go where the driver's own
  // messages go.
  const std::filesystem::path messages = dir_.Path() / "messages.txt";
  ASSERT_EQ(
      RunProgramCapturingOutput(
          ZR_PRINT_TOOL,
          {"zrprint", "--printer", "Office", "--devmode", devModeFile, "-o", Output()}, messages),
      0)
      << ReadWholeFile(messages);
  const std::string job = ReadWholeFile(Output());
  EXPECT_NE(HeaderOf(job).find("@PJL SET HOLD=ON\r\n@PJL SET HOLDTYPE=PRIVATE\r\n"
                               "@PJL SET HOLDKEY=\"7391\"\r\n@PJL SET USERNAME=\"ALICE\"\r\n"
                               "@PJL SET JOBNAME=\"MINUTES\"\r\n"),
            std::string::npos)
      << HeaderOf(job);
  EXPECT_EQ(Occurrences(job, kPin), 1u);
  const std::string printed = ReadWholeFile(messages);
  EXPECT_NE(printed.find("printed 2 page(s)"), std::string::npos) << printed;
  EXPECT_EQ(printed.find(kPin), std::string::npos) << printed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(ReadWholeFile(entry.path()).find(kPin), std::string::npos) << entry.path();
  }
}

// A DEVMODE that names a quality instead of a resolution, as an application
// hands it in, prints on every shipped model at the resolution the quality
// stands for: draft, low and medium at the lowest the model offers, high at
// the highest, the very job the record with that resolution in dots prints.
TEST_F(ZrPrintJobHeader, QualityCodesPrintAtTheResolutionsTheyStandFor) {
  ScopedSettingsRoot root;
  const std::string script = Write("line.json", R"({"title": "quality", "pages": [
      {"operations": [{"op": "line", "from": [10, 10], "to": [100, 100]}]}]})");
  const struct {
    const char* edge;
    int16_t quality;  // dmPrintQuality, without DM_YRESOLUTION when negative
    int resolution;
  } cases[] = {
      {"600 dpi", 600, 600}, {"1200 dpi", 1200, 1200}, {"draft", -1, 600},
      {"low", -2, 600},      {"medium", -3, 600},      {"high", -4, 1200},
  };
  for (const char* model : {"office-mono", "office-colour", "office-colour-ps"}) {
    SCOPED_TRACE(model);
    // Opening the installed printer points ZR_MODEL_DIR at the root's models.
    ScopedEnvironmentVariable modelDirectory("ZR_MODEL_DIR", std::getenv("ZR_MODEL_DIR"));
    ASSERT_EQ(Run({"-q", "--printer", model, "-m", model, "-o", Output()}), 0) << errors_;
    std::vector<uint8_t> record;
    {
      HANDLE printer = nullptr;
      GPrintOptions options;
      std::string modelFile, error;
      ASSERT_TRUE(OpenInstalledPrinter(model, &printer, &options.model, &modelFile, &error))
          << error;
      record = StoredDevMode(printer);
      ClosePrinter(printer);
      ASSERT_FALSE(record.empty());
    }
    std::map<int, std::string> jobs;  // by resolution, from the records in dots
    for (const auto& c : cases) {
      SCOPED_TRACE(c.edge);
      using namespace DevModeLayout;
      std::vector<uint8_t> asked = record;
      uint32_t fields = ReadU32(asked.data(), kFields) | kPrintQualityBit;
      if (c.quality < 0) fields &= ~kYResolutionBit;
      WriteU32(asked.data(), kFields, fields);
      WriteI16(asked.data(), kPrintQuality, c.quality);
      WriteI16(asked.data(), kYResolution, c.quality < 0 ? int16_t{0} : c.quality);
      const std::string devModeFile = (dir_.Path() / "asked.devmode").string();
      std::string error;
      ASSERT_TRUE(WriteDevModeFile(devModeFile, asked, &error)) << error;
      ASSERT_EQ(Run({"-q", "--printer", model, "--devmode", devModeFile, script, "-o", Output()}),
                0)
          << errors_;
      const std::string job = ReadWholeFile(Output());
      EXPECT_NE(HeaderOf(job).find("@PJL SET RESOLUTION=" + std::to_string(c.resolution) + "\r\n"),
                std::string::npos)
          << HeaderOf(job);
      if (c.quality > 0) {
        jobs[c.resolution] = job;
      } else {
        EXPECT_TRUE(job == jobs[c.resolution]) << "not the job of the record in dots";
      }
    }
  }
}

// An installed printer's model copy that is junk (written over by hand, or
// by a broken copy) is refused by the driver, and the refusal names the
// file, so that the user knows what to install again.
TEST_F(ZrPrintJobHeader, AJunkModelCopyIsNamedWhenTheDriverRefusesIt) {
  ScopedSettingsRoot root;
  ScopedEnvironmentVariable modelDirectory("ZR_MODEL_DIR", std::getenv("ZR_MODEL_DIR"));
  ASSERT_EQ(Run({"-q", "--printer", "Office", "-m", "office-mono", "-o", Output()}), 0) << errors_;
  std::filesystem::remove(Output());
  const std::filesystem::path copy = root.Path() / "models" / "office-mono.zrm";
  ASSERT_TRUE(std::filesystem::is_regular_file(copy));
  std::ofstream(copy, std::ios::trunc) << "junk";
  EXPECT_EQ(Run({"-q", "--printer", "Office", "-o", Output()}), 4);
  EXPECT_EQ(errors_.rfind("zrprint: the driver refused the printer with the model file '" +
                              copy.string() + "' (DrvEnablePDEV failed",
                          0),
            0u)
      << errors_;
  EXPECT_FALSE(std::filesystem::exists(Output()));
}

// A DEVMODE asking for a resolution the model does not print at, or for a
// print quality that is none, still prints at the model's default: a
// warning says so, even to a quiet run, while a resolution or quality the
// model has prints without one.
TEST_F(ZrPrintJobHeader, AResolutionTheModelLacksIsToldWhileTheJobPrints) {
  ScopedSettingsRoot root;
  ScopedEnvironmentVariable modelDirectory("ZR_MODEL_DIR", std::getenv("ZR_MODEL_DIR"));
  const std::string script = Write("line.json", R"({"title": "resolution", "pages": [
      {"operations": [{"op": "line", "from": [10, 10], "to": [100, 100]}]}]})");
  ASSERT_EQ(Run({"-q", "--printer", "Office", "-m", "office-mono", "-o", Output()}), 0) << errors_;
  std::vector<uint8_t> record;
  {
    HANDLE printer = nullptr;
    GPrintOptions options;
    std::string modelFile, error;
    ASSERT_TRUE(OpenInstalledPrinter("Office", &printer, &options.model, &modelFile, &error))
        << error;
    record = StoredDevMode(printer);
    ClosePrinter(printer);
    ASSERT_FALSE(record.empty());
  }
  const std::string devModeFile = (dir_.Path() / "asked.devmode").string();
  const struct {
    const char* edge;
    int16_t quality, y;   // dmPrintQuality and dmYResolution (0: no DM_YRESOLUTION)
    const char* warning;  // empty: none
  } cases[] = {
      {"300 dpi, which the model lacks", 300, 300,
       "asks for 300 dpi, which printer model 'office-mono' does not print: printing at "
       "600 x 600 dpi"},
      {"600 x 1200 dpi, which the model lacks", 600, 1200,
       "asks for 600 x 1200 dpi, which printer model 'office-mono' does not print"},
      {"a quality that is none", -5, 0,
       "asks for print quality -5, which is none of draft (-1), low (-2), medium (-3) or high "
       "(-4): printing at 600 x 600 dpi"},
      {"600 dpi", 600, 600, ""},
      {"high quality", -4, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    using namespace DevModeLayout;
    std::vector<uint8_t> asked = record;
    uint32_t fields = ReadU32(asked.data(), kFields) | kPrintQualityBit;
    fields = c.y != 0 ? fields | kYResolutionBit : fields & ~kYResolutionBit;
    WriteU32(asked.data(), kFields, fields);
    WriteI16(asked.data(), kPrintQuality, c.quality);
    WriteI16(asked.data(), kYResolution, c.y);
    std::string error;
    ASSERT_TRUE(WriteDevModeFile(devModeFile, asked, &error)) << error;
    errors_.clear();
    ASSERT_EQ(Run({"-q", "--printer", "Office", "--devmode", devModeFile, script, "-o", Output()}),
              0)
        << errors_;
    EXPECT_NE(HeaderOf(ReadWholeFile(Output())).find("@PJL SET RESOLUTION="), std::string::npos);
    if (*c.warning == '\0') {
      EXPECT_EQ(errors_, "");
    } else {
      EXPECT_NE(errors_.find("zrprint: warning: the DEVMODE '" + devModeFile + "' " + c.warning),
                std::string::npos)
          << errors_;
    }
  }
}

}  // namespace
