// Text through the built zrprint program on a printer whose model lists
// resident fonts: a face the printer has goes by its device name and is never
// downloaded, and symbol text in a resident symbol font is selected under
// that font's own symbol set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GPeripheralComposite.h"
#include "foundation/MPersistentComposite.h"
#include "pdl/GPdlDeviceBase.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"
#include "zrmodel/GModelBuilder.h"

namespace {

constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// DejaVu Sans with its OS/2 code-page ranges saying "symbol" only: the engine
// makes a symbol font of it, while its family name stays the same. Empty
// when the font has no OS/2 table of version 1 or later.
std::string SymbolVariant(const std::string& font) {
  const uint16_t tables =
      static_cast<uint16_t>(static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]));
  for (uint16_t i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * static_cast<size_t>(i);
    if (font.compare(entry, 4, "OS/2") != 0) continue;
    const size_t table = BigEndian32(font, entry + 8);
    if (BigEndian32(font, entry + 12) < 86 || font[table + 1] == 0) return {};
    std::string patched = font;
    // ulCodePageRange1 bit 31 (symbol) alone; ulCodePageRange2 clear.
    const char ranges[8] = {'\x80', 0, 0, 0, 0, 0, 0, 0};
    patched.replace(table + 78, 8, ranges, 8);
    return patched;
  }
  return {};
}

// The back end under `peripheral` in the model's device tree, or null.
GPdlDeviceBase* FindBackEnd(GObjectBase* peripheral) {
  if (auto* backEnd = dynamic_cast<GPdlDeviceBase*>(peripheral)) return backEnd;
  auto* composite = dynamic_cast<GPeripheralComposite*>(peripheral);
  if (composite == nullptr) return nullptr;
  const GCountedPtrVector& children = composite->ConfiguredChildren().Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    if (GPdlDeviceBase* found = FindBackEnd(children.At(i).Get())) return found;
  }
  return nullptr;
}

GDeviceFontDescription Resident(const char* deviceName, int32_t primarySet,
                                std::vector<int32_t> charsetCodes) {
  return GDeviceFontDescription(RWCString("DejaVu Sans"), RWCString(deviceName), primarySet,
                                charsetCodes, 400, 0, 0, 0, 1, 0, 0, 0);
}

class ZrPrintResidentFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
    // The built office model with a list of resident fonts in its printer's
    // configuration (the back end's): DejaVu Sans for Latin text, and as a symbol font whose
    // primary symbol set is 53.
    std::unique_ptr<GObjectBase> root =
        ReadModelFile(std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm");
    auto* model = dynamic_cast<MPersistentComposite*>(root.get());
    ASSERT_NE(model, nullptr);
    GPdlDeviceBase* backEnd = FindBackEnd(model->Children().At(0).Get());
    ASSERT_NE(backEnd, nullptr);
    ASSERT_NE(backEnd->GetConfiguration(), nullptr);
    auto* list = new GDeviceFontList(0);
    list->Add(Resident("DejaVuSans-Printer", 590, {4, 16}));
    list->Add(Resident("DejaVuSymbol-Printer", 53, {3}));
    auto* lists = new GDeviceFontListComposite(AttributeId::kDeviceFontLists);
    lists->AddList(list);
    backEnd->GetConfiguration()->AddChild(lists);
    WriteModelFile(*root, (models_.Path() / "resident-fonts.zrm").string());

    const std::string symbol = SymbolVariant(ReadWholeFile(kSans));
    ASSERT_FALSE(symbol.empty());
    std::ofstream(dir_.Path() / "symbol.ttf", std::ios::binary) << symbol;
  }

  // Prints `script` on the model above; the job's operators.
  XLJob Print(const std::string& script) {
    const auto scriptFile = dir_.Path() / "script.json";
    std::ofstream(scriptFile, std::ios::binary) << script;
    const auto output = dir_.Path() / "job.pjl";
    const int code = RunProgramCapturingErrors(
        ZR_PRINT_TOOL,
        {"zrprint", "-m", "resident-fonts", "-o", output.string(), scriptFile.string()},
        errorFile_);
    EXPECT_EQ(code, 0) << ReadWholeFile(errorFile_);
    XLJob job = DecodeXL(ReadWholeFile(output));
    EXPECT_EQ(CheckXLStructure(job), "");
    return job;
  }

  ScopedTemporaryDirectory dir_;
  ScopedTemporaryDirectory models_;
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", models_.Path().c_str()};
  std::filesystem::path errorFile_ = dir_.Path() / "stderr.txt";
};

TEST_F(ZrPrintResidentFonts, ResidentFacesGoByTheirDeviceNames) {
  const XLJob job = Print(std::string(R"({"pages": [{"operations": [
    {"op": "text", "font": ")") +
                          kSans +
                          R"(", "size": 12, "at": [72, 100], "string": "Resident text"},
    {"op": "text", "font": ")" +
                          (dir_.Path() / "symbol.ttf").string() +
                          R"(", "size": 12, "at": [72, 140], "string": "ABC"}
  ]}]})");
  ASSERT_EQ(job.error, "");
  // Nothing is downloaded: no font header, no character.
  EXPECT_TRUE(ListXLSoftFonts(job).empty());
  struct Selection {
    std::string name;
    double symbolSet;
  };
  std::vector<Selection> selections;
  std::vector<size_t> lengths;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kSetFont) {
      selections.push_back({XLFontName(op), op.Number(xl::kSymbolSet)});
    } else if (op.code == xl::kText) {
      const auto found = op.attributes.find(xl::kTextData);
      lengths.push_back(found != op.attributes.end() ? found->second.numbers.size() : 0);
    }
  }
  ASSERT_EQ(selections.size(), 2u);
  // PCL XL font names are 16 bytes, blank-filled.
  EXPECT_EQ(selections[0].name.substr(0, 18), "DejaVuSans-Printer");
  EXPECT_EQ(selections[0].symbolSet, 590);
  EXPECT_EQ(selections[1].name.substr(0, 20), "DejaVuSymbol-Printer");
  EXPECT_EQ(selections[1].symbolSet, 18540);
  // Every character goes, the symbol text unconverted (as glyph handles, on
  // this engine version).
  EXPECT_EQ(lengths, (std::vector<size_t>{13, 3}));
}

}  // namespace
