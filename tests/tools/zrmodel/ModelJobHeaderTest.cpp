// The PJL job header each shipped model's job-control stage writes from the
// model's own document settings, byte for byte: every header setting the
// sheets edit is present and off, so its off line goes into every header;
// each turned on in turn changes its own lines and no other.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/GPeripheralBase.h"
#include "device/GPrinter.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GJobChannel.h"
#include "graphics/GDocumentCommandBase.h"
#include "rw/RWWString.h"
#include "zrmodel/GModelBuilder.h"

namespace {

// Keeps every byte written to it.
class CapturingChannel : public GJobChannel {
 public:
  CapturingChannel() : GJobChannel(RWWString(u"capture")) {}
  int16_t Write(const char* data, int32_t length, int32_t& written) override {
    bytes.append(data, static_cast<size_t>(length));
    written = length;
    return 0;
  }
  int32_t IsUsable() override { return 1; }

  std::string bytes;
};

struct ModelCase {
  const char* name;
  const char* language;  // the language the header enters
  // The cleaning-page line of a model whose quality dialog offers the page.
  const char* cleaning;
};
const ModelCase kModels[] = {
    {"office-mono", "PCLXL", ""},
    {"office-colour", "PCLXL", ""},
    {"office-colour-ps", "POSTSCRIPT", "@PJL SET CLEANING=OFF\r\n"},
};

const std::string kUel = "\x1B%-12345X";

// The SET lines of a job on a model's own settings, in the header's order:
// the document's duplex, back-side, paper and resolution lines, and the off
// lines of the settings the sheets edit.
const std::string kDefaultLines =
    "@PJL SET RET=OFF\r\n"
    "@PJL SET DUPLEX=OFF\r\n"
    "@PJL SET PRINTONBACKSIDE=OFF\r\n"
    "@PJL SET ECONOMODE=OFF\r\n"
    "@PJL SET OUTBIN=UPPER\r\n"
    "@PJL SET FINISH=NONE\r\n"
    "@PJL SET PAPER=LETTER\r\n"
    "@PJL SET HOLD=OFF\r\n"
    "@PJL SET RESOLUTION=600\r\n";

constexpr char kPin[] = "7391";

// A setting a case gives the job: a value, or a string when `text` is set.
struct Given {
  int32_t id;
  int16_t value;
  const char* text = nullptr;
};

// Each case turns settings on and names the lines of the default header it
// replaces (`from`) and what takes their place (`to`).
struct HeaderCase {
  const char* name;
  std::vector<Given> settings;
  const char* from;
  const char* to;
};

// The retention names and the PIN, which the sheets fill in.
const std::vector<Given> kRetentionNames = {{282, 0, "MINUTES"}, {284, 0, kPin}, {440, 0, "ALICE"}};

std::vector<Given> Retention(int16_t mode, int16_t pinInUse) {
  std::vector<Given> settings = kRetentionNames;
  settings.push_back({287, mode});
  settings.push_back({290, pinInUse});
  return settings;
}

const HeaderCase kCases[] = {
    {"every setting off", {}, "", ""},
    {"resolution enhancement dark", {{250, 3}}, "@PJL SET RET=OFF\r\n", "@PJL SET RET=DARK\r\n"},
    // The cleaning page goes between the back-side and EconoMode lines, in
    // place of the model's own CLEANING=OFF.
    {"a cleaning page",
     {{703, 1}},
     "@PJL SET ECONOMODE=OFF\r\n",
     "@PJL SET CLEANING=ON\r\n@PJL SET ECONOMODE=OFF\r\n"},
    {"EconoMode on", {{252, 1}}, "@PJL SET ECONOMODE=OFF\r\n", "@PJL SET ECONOMODE=ON\r\n"},
    {"the stapler's bin",
     {{248, 4}},
     "@PJL SET OUTBIN=UPPER\r\n",
     "@PJL SET OUTBIN=OPTIONALOUTBIN2\r\n"},
    // The stacker line goes in as it is, blanks and all, ahead of RET.
    {"the stacker line",
     {{240, 0, "@PJL SET OUTBINPROCESS =0 \r\n"}},
     "@PJL SET RET=OFF\r\n",
     "@PJL SET OUTBINPROCESS =0 \r\n@PJL SET RET=OFF\r\n"},
    {"stapling at one position",
     {{278, 1}, {289, 1}},
     "@PJL SET FINISH=NONE\r\n",
     "@PJL SET FINISH=STAPLE\r\n@PJL SET STAPLEOPTION=ONE\r\n"},
    {"stapling off with a position left",
     {{289, 3}},
     "@PJL SET FINISH=NONE\r\n",
     "@PJL SET FINISH=NONE\r\n@PJL SET STAPLEOPTION=NONE\r\n"},
    // The stapler's FINISH line stays: each finisher speaks for itself.
    {"the binding finisher on",
     {{612, 1}},
     "@PJL SET FINISH=NONE\r\n",
     "@PJL SET FINISH=NONE\r\n@PJL SET FINISH=ON\r\n@PJL SET FINISHERTYPE=THERMALBINDER\r\n"
     "@PJL SET FINISHEROPTION=REGULARBIND\r\n"},
    {"a private job", Retention(4, 0), "@PJL SET HOLD=OFF\r\n",
     "@PJL SET HOLD=ON\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"7391\"\r\n"
     "@PJL SET USERNAME=\"ALICE\"\r\n@PJL SET JOBNAME=\"MINUTES\"\r\n"},
    {"a stored job with its PIN in use", Retention(3, 1), "@PJL SET HOLD=OFF\r\n",
     "@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"7391\"\r\n"
     "@PJL SET USERNAME=\"ALICE\"\r\n@PJL SET JOBNAME=\"MINUTES\"\r\n"},
    {"a stored job without its PIN", Retention(3, 0), "@PJL SET HOLD=OFF\r\n",
     "@PJL SET HOLD=STORE\r\n@PJL SET USERNAME=\"ALICE\"\r\n@PJL SET JOBNAME=\"MINUTES\"\r\n"},
    {"a public held job", Retention(1, 1), "@PJL SET HOLD=OFF\r\n",
     "@PJL SET HOLD=ON\r\n@PJL SET HOLDTYPE=PUBLIC\r\n@PJL SET USERNAME=\"ALICE\"\r\n"
     "@PJL SET JOBNAME=\"MINUTES\"\r\n"},
    {"proof and hold", Retention(2, 1), "@PJL SET HOLD=OFF\r\n",
     "@PJL SET HOLD=PROOF\r\n@PJL SET USERNAME=\"ALICE\"\r\n@PJL SET JOBNAME=\"MINUTES\"\r\n"},
};

// How often `part` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ModelJobHeader : public ::testing::TestWithParam<ModelCase> {
 protected:
  // The header the model's job-control stage writes for a document named
  // Report, with `settings` given to the model's document settings.
  std::string Header(const std::vector<Given>& settings) {
    const std::unique_ptr<GObjectBase> root =
        ReadModelFile(std::string(ZR_MODEL_BUILD_DIR) + "/" + GetParam().name + ".zrm");
    EXPECT_NE(root, nullptr);
    if (root == nullptr) return "";
    const std::unique_ptr<GObjectBase> tree(root->RemoveChildById(353));
    auto* printer = dynamic_cast<GPrinter*>(tree != nullptr ? tree->FindById(76) : nullptr);
    GPeripheralBase* stage = printer != nullptr ? printer->GetJobControlChain() : nullptr;
    EXPECT_NE(stage, nullptr);
    if (stage == nullptr) return "";
    GState* document = stage->GetStateFor(246);
    for (const Given& given : settings) {
      if (given.text != nullptr) {
        document->SetAttribute(new GStringAttribute(given.text, given.id));
      } else {
        document->SetAttribute(new GValueAttribute(given.value, given.id));
      }
    }
    CapturingChannel channel;
    auto* start = new GDocumentStart(RWWString(u"Report"), RWWString(u"out"), nullptr, 1);
    start->SetOwnedObject(&channel);
    GCommandBase* result = stage->ProcessCommand(start);
    start->TakeOwnedObject();
    EXPECT_EQ(result, start) << "the header was not written";
    if (result != start) {
      // The error command holds the start: deleting it lets go of both.
      delete result;
    } else {
      delete start;
    }
    return channel.bytes;
  }
};

TEST_P(ModelJobHeader, EachSettingTurnedOnChangesOnlyItsOwnLines) {
  std::string lines = kDefaultLines;
  const std::string economy = "@PJL SET ECONOMODE=OFF\r\n";
  lines.insert(lines.find(economy), GetParam().cleaning);
  const std::string defaultHeader = kUel + "@PJL JOB NAME=\"Report\"\r\n" + lines +
                                    "@PJL ENTER LANGUAGE=" + GetParam().language + "\r\n";
  for (const HeaderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string expected = defaultHeader;
    if (std::string(c.to).find("CLEANING") != std::string::npos && *GetParam().cleaning != 0)
      expected.erase(expected.find(GetParam().cleaning), std::string(GetParam().cleaning).size());
    const size_t at = expected.find(c.from);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, std::string(c.from).size(), c.to);
    const std::string header = Header(c.settings);
    EXPECT_EQ(header, expected);
    // The PIN goes out in the HOLDKEY line and nowhere else.
    EXPECT_EQ(Occurrences(header, kPin), Occurrences(header, "HOLDKEY=\"7391\""));
  }
}

INSTANTIATE_TEST_SUITE_P(Family, ModelJobHeader, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
