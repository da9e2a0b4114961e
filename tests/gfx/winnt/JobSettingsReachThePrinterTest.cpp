// The settings a DEVMODE carries, from the record to the printer. An
// application's record (the public fields with their dmFields bits, and the
// packed settings of the private part for what has no public field) goes
// through the driver object's merge and the job settings are built from it,
// as when a PDEV is enabled; a two-page job played on them must show every
// shared setting in the PJL job header and the PCL XL stream of the built
// office-colour model, read back with the tests' own decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeIds.h"
#include "device/GDriverServer.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "foundation/GColorBase.h"
#include "graphics/GColorPaint.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "pdl/pclxl/GOcelin.h"
#include "rw/RWWString.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/platform/kernel/KernelHostFiles.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XLDecoder.h"
#include "win32/WinProfile.h"
#include "win32/WinSpooler.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

// The printer models the build made, beside the test program's folder.
std::string ModelDirectory() {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  return (program.parent_path().parent_path() / "models").string();
}

// PCL XL operators and attributes, by their published values.
namespace xl {
constexpr uint8_t kBeginSession = 0x41, kBeginPage = 0x43, kEndPage = 0x44, kSetBrushSource = 0x63,
                  kSetColorSpace = 0x6A;
constexpr uint8_t kColorSpace = 0x03, kGrayLevel = 0x09, kMediaSize = 0x25, kMediaSource = 0x26,
                  kMediaType = 0x27, kOrientation = 0x28, kPageCopies = 0x31,
                  kUnitsPerMeasure = 0x89;
}  // namespace xl

// What a PCL XL operator of the job must carry: a number or a text attribute,
// on the first such operator or on each of them.
struct XLExpect {
  uint8_t op;
  uint8_t attribute;
  double number;     // checked when `text` is null
  const char* text;  // a ubyte array read as text
  bool everyOne;     // every such operator (each page), not only the first
};

// A public DEVMODE field an application sets, with its dmFields bit.
struct PublicField {
  size_t offset;
  uint32_t bit;
  int16_t value;
};

struct SettingCase {
  const char* setting;
  std::optional<PublicField> field;  // none: carried by the private settings
  const char* pjl;                   // the header's lines, or null
  std::vector<XLExpect> stream;
};

// The media type name set in the private settings of the record.
constexpr const char* kMediaTypeName = "Transparency";

const std::vector<SettingCase>& Cases() {
  using namespace DevModeLayout;
  static const std::vector<SettingCase> cases = {
      // The model's printer does not collate: the copies are each page's.
      {"copies",
       PublicField{kCopies, kCopiesBit, 3},
       nullptr,
       {{xl::kEndPage, xl::kPageCopies, 3, nullptr, true}}},
      // Binding along the sheet's long side, which in landscape is its
      // short edge.
      {"duplex",
       PublicField{kDuplex, kDuplexBit, kDuplexVertical},
       "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n",
       {}},
      // The ninth form of the spooler's list.
      {"paper",
       PublicField{kPaperSize, kPaperSizeBit, 9},
       "@PJL SET PAPER=A4\r\n",
       {{xl::kBeginPage, xl::kMediaSize, 0, "A4", true}}},
      // Tray 2, the upper cassette; source and type are sent when they
      // change, so on the first page.
      {"media source",
       PublicField{kDefaultSource, kDefaultSourceBit, 257},
       nullptr,
       {{xl::kBeginPage, xl::kMediaSource, 4, nullptr, false}}},
      {"media type",
       std::nullopt,
       nullptr,
       {{xl::kBeginPage, xl::kMediaType, 0, kMediaTypeName, false}}},
      {"x resolution",
       PublicField{kPrintQuality, kPrintQualityBit, 1200},
       "@PJL SET RESOLUTION=1200\r\n",
       {{xl::kBeginSession, xl::kUnitsPerMeasure, 1200, nullptr, false}}},
      {"y resolution", PublicField{kYResolution, kYResolutionBit, 1200}, nullptr, {}},
      {"orientation",
       PublicField{kOrientation, kOrientationBit, kLandscape},
       nullptr,
       {{xl::kBeginPage, xl::kOrientation, 1, nullptr, true}}},
      // Monochrome on the colour model: grey colour space, and the page's
      // red brush (255, 0, 0) sent as its luminance.
      {"colour mode",
       PublicField{kColor, kColorBit, kMonochrome},
       nullptr,
       {{xl::kSetColorSpace, xl::kColorSpace, 1, nullptr, false},
        {xl::kSetBrushSource, xl::kGrayLevel, 76, nullptr, false}}},
  };
  return cases;
}

class JobSettingsReachThePrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GetOSFactory();
    SetOSFactory(&factory_);
    ASSERT_TRUE(WriteProfileStringA("Intl", "iCountry", "1"));  // Letter by default
    // An installed printer: its handle reaches the spooler's form list.
    std::u16string name(u"Office printer"), driver(u"office-colour"), port(u"LPT1:");
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(printer_, nullptr);
    device_ =
        std::make_unique<GNTPrinterDevice>(printer_, u"Office printer", u"office-colour", u"LPT1:");
    ASSERT_NE(server_.LoadPrinterModel(device_.get()), 0) << "model file not loaded";
    // The device-wide states the user interface stores when it sets the
    // printer up: without them a job's DEVMODE is not taken.
    for (const int32_t id : {365, AttributeId::kWatermarkSettings, 368}) {
      const GState state(id);
      ASSERT_NE(device_->StoreSettingsObject(&state), 0) << id;
    }
    ASSERT_EQ(device_->RebuildDevMode(nullptr), 1);
  }
  void TearDown() override {
    device_.reset();
    if (printer_ != nullptr) ClosePrinter(printer_);
    SetOSFactory(previous_);
  }

  // An application's record: the printer's own, its private settings naming
  // the media type, its public fields set from the cases.
  std::vector<uint8_t> ApplicationRecord() {
    std::unique_ptr<GAttributeBase> settings(device_->BuildJobSettings());
    EXPECT_NE(settings, nullptr);
    if (settings == nullptr) return {};
    // The type name of the pages and of the first page, which keeps its own.
    GObjectBase* options = settings->FindById(AttributeId::kJobOptions);
    EXPECT_NE(options, nullptr);
    if (options == nullptr) return {};
    for (const int32_t id : {AttributeId::kMediaTypeName, 262}) {
      delete options->RemoveChildById(id);
      options->AddChild(new GStringAttribute(kMediaTypeName, id));
    }
    EXPECT_EQ(device_->ApplySettings(settings.get(), 0), 1);

    using namespace DevModeLayout;
    GPrinterDevMode* held = device_->GetDevMode();
    EXPECT_NE(held, nullptr);
    if (held == nullptr) return {};
    std::vector<uint8_t> record(held->GetSize());
    EXPECT_EQ(held->CopyTo(record.data()), 1);
    // The paper is named by its size alone.
    uint32_t fields = ReadU32(record.data(), kFields) & ~kFormNameBit;
    for (const SettingCase& c : Cases()) {
      if (!c.field) continue;
      WriteI16(record.data(), c.field->offset, c.field->value);
      fields |= c.field->bit;
    }
    WriteU32(record.data(), kFields, fields);
    return record;
  }

  // Plays a job of `pages` pages on the job settings, each page painting a
  // red brush, into the printer; the bytes it wrote.
  std::string PrintJob(int pages) {
    device_->ResetForJob();
    // The channel the spooler would hand over, already in its job.
    CapturingChannel channel;
    EXPECT_EQ(channel.BeginJob(RWWString(u"Settings"), 0), 0);
    GDocumentStart* start = device_->CreateDocumentStart(u"Settings", u"out");
    start->SetOwnedObject(&channel);
    EXPECT_EQ(device_->PlayCommand(start), 0);
    auto* backEnd = dynamic_cast<GOcelin*>(device_->GetPdlDevice());
    EXPECT_NE(backEnd, nullptr);
    for (int page = 0; page < pages; ++page) {
      EXPECT_EQ(device_->PlayCommand(device_->CreatePageStart()), 0);
      GColorPaint red(new GRGBColor(255, 0, 0, 0));
      if (backEnd != nullptr) {
        EXPECT_EQ(backEnd->SetBrushColor(&red), 0);
      }
      EXPECT_EQ(device_->PlayCommand(device_->CreatePageEnd()), 0);
    }
    GDocumentEnd* end = device_->CreateDocumentEnd();
    end->SetOwnedObject(&channel);
    EXPECT_EQ(device_->PlayCommand(end), 0);
    return channel.bytes;
  }

  ScopedKernelHostFiles hostFiles_;  // the model folder is a host path
  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", ModelDirectory().c_str()};
  GOSFactoryUser factory_;
  GOSFactory* previous_ = nullptr;
  GDriverServer server_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<GNTPrinterDevice> device_;
};

TEST_F(JobSettingsReachThePrinter, EverySharedSettingIsFoundInTheHeaderAndTheStream) {
  const std::vector<uint8_t> record = ApplicationRecord();
  ASSERT_FALSE(record.empty());
  // The driver object takes the record as it takes a job's, and the job's
  // settings are built from what it kept.
  ASSERT_EQ(device_->RebuildDevMode(record.data()), 1);
  device_->ReplaceJobSettings(device_->BuildJobSettings());
  ASSERT_NE(device_->GetJobSettings(), nullptr);

  const std::string job = PrintJob(2);
  const size_t language = job.find("@PJL ENTER LANGUAGE=PCLXL\r\n");
  ASSERT_NE(language, std::string::npos) << job.substr(0, 400);
  const std::string header = job.substr(0, language);
  // One copy of the document: the copies are each page's.
  EXPECT_EQ(header.find("QTY="), std::string::npos) << header;

  XLJob stream = DecodeXL(job);
  ASSERT_TRUE(stream.error.empty()) << stream.error;
  EXPECT_EQ(CheckXLStructure(stream), "");

  for (const SettingCase& c : Cases()) {
    SCOPED_TRACE(c.setting);
    if (c.pjl != nullptr) {
      EXPECT_NE(header.find(c.pjl), std::string::npos) << header;
    }
    for (const XLExpect& expect : c.stream) {
      int seen = 0;
      for (const XLOperator& op : stream.operators) {
        if (op.code != expect.op) continue;
        if (expect.text != nullptr) {
          const auto found = op.attributes.find(expect.attribute);
          ASSERT_NE(found, op.attributes.end()) << "operator " << int{op.code};
          EXPECT_EQ(std::string(found->second.bytes.begin(), found->second.bytes.end()),
                    expect.text);
        } else {
          EXPECT_EQ(op.Number(expect.attribute), expect.number) << "operator " << int{op.code};
        }
        ++seen;
        if (!expect.everyOne) break;
      }
      EXPECT_GT(seen, 0) << "no operator " << int{expect.op};
    }
  }
  // Two pages, each with its own page copies, orientation and paper.
  int pages = 0;
  for (const XLOperator& op : stream.operators) pages += op.code == xl::kBeginPage ? 1 : 0;
  EXPECT_EQ(pages, 2);
}

// With paper settings of their own for the pages after the first (264), the
// first page prints on the media type chosen for the first pages (261) and
// the others on theirs (262).
TEST_F(JobSettingsReachThePrinter, TheFirstPageTakesItsOwnMediaTypeAndTheOthersTheirs) {
  std::unique_ptr<GAttributeBase> settings(device_->BuildJobSettings());
  ASSERT_NE(settings, nullptr);
  GObjectBase* options = settings->FindById(AttributeId::kJobOptions);
  ASSERT_NE(options, nullptr);
  delete options->RemoveChildById(264);
  options->AddChild(new GValueAttribute(1, 264));
  for (const auto& [id, name] : {std::pair<int32_t, const char*>{261, "Transparency"},
                                 std::pair<int32_t, const char*>{262, "Labels"}}) {
    delete options->RemoveChildById(id);
    options->AddChild(new GStringAttribute(name, id));
  }
  device_->ReplaceJobSettings(settings.release());

  XLJob stream = DecodeXL(PrintJob(2));
  ASSERT_TRUE(stream.error.empty()) << stream.error;
  std::vector<std::string> types;
  for (const XLOperator& op : stream.operators) {
    if (op.code != xl::kBeginPage) continue;
    const auto found = op.attributes.find(xl::kMediaType);
    types.push_back(found == op.attributes.end()
                        ? std::string("(none)")
                        : std::string(found->second.bytes.begin(), found->second.bytes.end()));
  }
  EXPECT_EQ(types, (std::vector<std::string>{"Transparency", "Labels"}));
}

// Every paper source an application names reaches the printer as its tray:
// the spooler's source code goes through the model's tray mappings to the
// driver's tray code and through the back end's tray table to the PCL XL
// media source (the language's published values: 1 auto select, 2 manual
// feed, 3 multipurpose tray, 4 upper cassette). The optional Tray 3 is not
// installed on this printer, so a job that names it keeps the automatic
// selection.
TEST_F(JobSettingsReachThePrinter, EveryPaperSourceReachesThePrinterAsItsTray) {
  struct SourceCase {
    const char* tray;
    int16_t publicCode;  // dmDefaultSource
    double mediaSource;
  };
  constexpr SourceCase kSources[] = {
      {"automatic selection", 7, 1},     {"Tray 1", 260, 3},    {"Tray 2", 257, 4},
      {"Tray 3, not installed", 261, 1}, {"manual feed", 4, 2},
  };
  using namespace DevModeLayout;
  GPrinterDevMode* held = device_->GetDevMode();
  ASSERT_NE(held, nullptr);
  std::vector<uint8_t> record(held->GetSize());
  ASSERT_EQ(held->CopyTo(record.data()), 1);
  WriteU32(record.data(), kFields, ReadU32(record.data(), kFields) | kDefaultSourceBit);
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.tray);
    WriteI16(record.data(), kDefaultSource, c.publicCode);
    ASSERT_EQ(device_->RebuildDevMode(record.data()), 1);
    device_->ReplaceJobSettings(device_->BuildJobSettings());
    XLJob stream = DecodeXL(PrintJob(1));
    ASSERT_TRUE(stream.error.empty()) << stream.error;
    int pages = 0;
    for (const XLOperator& op : stream.operators) {
      if (op.code != xl::kBeginPage) continue;
      ++pages;
      EXPECT_EQ(op.Number(xl::kMediaSource), c.mediaSource);
    }
    EXPECT_EQ(pages, 1);
  }
}

}  // namespace
