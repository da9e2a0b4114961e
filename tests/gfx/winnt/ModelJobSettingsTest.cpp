// The job settings the printer device builds on a built printer model, with
// nothing but the model to go on: the default settings (the model's
// configuration defaults 359 with the default state's document and page
// sub-states) must give a job its paper, resolution and orientation, and a
// PDEV must enable on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "assembly/GOSFactoryUser.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSurface.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GDisplayString.h"
#include "device/GDriverServer.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "graphics/GCommandRecorder.h"
#include "tests/platform/kernel/KernelHostFiles.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinProfile.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

// The printer models the build made, beside the test program's folder.
std::string ModelDirectory() {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  return (program.parent_path().parent_path() / "models").string();
}

struct ModelCase {
  const char* name;
  const char16_t* model;
  int16_t colourMode;  // 296: 0 colour, 1 monochrome
};
constexpr ModelCase kModels[] = {
    {"mono", u"office-mono", 1},
    {"colour", u"office-colour", 0},
    {"colour_ps", u"office-colour-ps", 0},
};

// The country in the user's locale decides the default paper.
struct CountryCase {
  const char* name;
  const char* countryCode;  // WIN.INI [Intl] iCountry
  int16_t paper;            // device paper value
  int16_t publicCode;       // the DEVMODE's paper size
  LONG width;               // the paper at 600 dpi
  LONG height;
};
constexpr CountryCase kCountries[] = {
    {"us", "1", 1, 1, 5100, 6600},         // Letter, 8.5 x 11 in
    {"germany", "49", 23, 9, 4961, 7016},  // A4, 210 x 297 mm
};

void PrintTo(const ModelCase& model, std::ostream* out) { *out << model.name; }
void PrintTo(const CountryCase& country, std::ostream* out) { *out << country.name; }

// The integer value of attribute `id` in `holder` (searched depth-first), or
// nothing when it is missing or not a value attribute.
std::optional<int32_t> ValueIn(GObjectBase* holder, int32_t id) {
  GObjectBase* found = holder != nullptr ? holder->FindById(id) : nullptr;
  if (auto* value = dynamic_cast<GValueAttribute*>(found)) return value->GetValue();
  return std::nullopt;
}

class ModelJobSettings : public ::testing::TestWithParam<std::tuple<ModelCase, CountryCase>> {
 protected:
  void SetUp() override {
    previous_ = GetOSFactory();
    SetOSFactory(&factory_);
    ASSERT_TRUE(WriteProfileStringA("Intl", "iCountry", Country().countryCode));
    device_ =
        std::make_unique<GNTPrinterDevice>(nullptr, u"Office printer", Model().model, u"LPT1:");
    ASSERT_NE(server_.LoadPrinterModel(device_.get()), 0) << "model file not loaded";
  }
  void TearDown() override {
    device_.reset();
    SetOSFactory(previous_);
  }

  static const ModelCase& Model() { return std::get<0>(GetParam()); }
  static const CountryCase& Country() { return std::get<1>(GetParam()); }

  ScopedKernelHostFiles hostFiles_;  // the model folder is a host path
  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", ModelDirectory().c_str()};
  GOSFactoryUser factory_;
  GOSFactory* previous_ = nullptr;
  GDriverServer server_;
  std::unique_ptr<GNTPrinterDevice> device_;
};

TEST_P(ModelJobSettings, HoldTheCountrysPaperAt600DpiPortrait) {
  ASSERT_EQ(device_->RebuildDevMode(nullptr), 1);
  const std::unique_ptr<GAttributeBase> settings(device_->BuildJobSettings());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetId(), 360);

  // The document template: the default state's document sub-state with the
  // country's paper in place of the default medium.
  GObjectBase* document = settings->FindById(AttributeId::kDocumentTemplate);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(ValueIn(document, 260), Country().paper);
  EXPECT_EQ(document->FindById(259), nullptr);
  GObjectBase* resolution = document->FindById(249);
  ASSERT_NE(resolution, nullptr);
  EXPECT_EQ(ValueIn(resolution, 323), 600);
  EXPECT_EQ(ValueIn(resolution, 324), 600);
  EXPECT_EQ(ValueIn(document, 265), 0);
  EXPECT_EQ(ValueIn(document, 253), 0);

  GObjectBase* page = settings->FindById(AttributeId::kPageTemplate);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ValueIn(page, 257), 1);

  GObjectBase* options = settings->FindById(AttributeId::kJobOptions);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(ValueIn(options, 291), 1);
  EXPECT_EQ(ValueIn(options, 258), 6);  // the automatic tray
  EXPECT_EQ(ValueIn(options, 296), Model().colourMode);

  // The same settings went into the printer's DEVMODE, where applications
  // see them.
  ASSERT_NE(device_->GetDevMode(), nullptr);
  const uint8_t* record = device_->GetDevMode()->GetBuffer();
  using namespace DevModeLayout;
  const uint32_t fields = ReadU32(record, kFields);
  EXPECT_EQ(fields & (kPaperSizeBit | kPrintQualityBit | kYResolutionBit | kOrientationBit),
            kPaperSizeBit | kPrintQualityBit | kYResolutionBit | kOrientationBit);
  EXPECT_EQ(ReadI16(record, kPaperSize), Country().publicCode);
  EXPECT_EQ(ReadI16(record, kPrintQuality), 600);
  EXPECT_EQ(ReadI16(record, kYResolution), 600);
  EXPECT_EQ(ReadI16(record, kOrientation), kPortrait);
  EXPECT_EQ(ReadI16(record, kCopies), 1);
  EXPECT_EQ(ReadI16(record, kColor), Model().colourMode == 0 ? kColour : kMonochrome);

  // The private part holds the job options whole, compressed into its data
  // area: the source of the later pages and the about box's texts come back.
  const uint16_t used = ReadU16(record, kUsedLength);
  EXPECT_GT(used, 0);
  EXPECT_LE(used, kDataCapacity);
  std::unique_ptr<GAttributeComposite> restored(device_->GetDevMode()->RestoreSettings());
  ASSERT_NE(restored, nullptr);
  GObjectBase* restoredOptions = restored->FindById(AttributeId::kJobOptions);
  ASSERT_NE(restoredOptions, nullptr);
  EXPECT_EQ(ValueIn(restoredOptions, 263), 6);
  auto* about = dynamic_cast<GDisplayStringAttribute*>(restoredOptions->FindById(517));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->GetDisplayString()->GetText().str(), "A4/Letter, 600 and 1200 dpi");
}

// The job header's settings come with every job, each off, from the default
// state's document sub-state; the graphics mode comes as 0 in the job
// options, so that the job takes the calling program's.
TEST_P(ModelJobSettings, CarryTheHeaderSettingsOffAndTheProgramsGraphicsMode) {
  ASSERT_EQ(device_->RebuildDevMode(nullptr), 1);
  const std::unique_ptr<GAttributeBase> settings(device_->BuildJobSettings());
  ASSERT_NE(settings, nullptr);
  GObjectBase* document = settings->FindById(AttributeId::kDocumentTemplate);
  ASSERT_NE(document, nullptr);
  const struct {
    const char* setting;
    int32_t id;
    int32_t value;
  } values[] = {
      {"the standard bin", 248, 1},     {"resolution enhancement off", 250, 0},
      {"EconoMode off", 252, 0},        {"no stapling", 278, 0},
      {"no stapling position", 289, 7}, {"no binding finisher", 612, 0},
      {"no job retention", 287, 0},     {"PIN not in use", 290, 0},
  };
  for (const auto& row : values) {
    EXPECT_EQ(ValueIn(document, row.id), row.value) << row.setting;
  }
  EXPECT_EQ(ValueIn(settings->FindById(AttributeId::kJobOptions), 255), 0);
  EXPECT_EQ(document->FindById(255), nullptr);
  // The private part still holds the settings whole.
  std::unique_ptr<GAttributeComposite> restored(device_->GetDevMode()->RestoreSettings());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(ValueIn(restored->FindById(AttributeId::kDocumentTemplate), 289), 7);
}

// Without an application DEVMODE the PDEV takes the printer's defaults: the
// page is the country's paper at 600 dpi.
TEST_P(ModelJobSettings, EnableAPdevWithoutADevMode) {
  GPdevRecord record{1, device_.get()};
  GDIINFO gdi{};
  DEVINFO dev{};
  HDEV hdev = DdiCreateDevice();
  ASSERT_EQ(device_->EnablePDEV(&record, nullptr, nullptr, 0, nullptr, sizeof gdi, &gdi, sizeof dev,
                                &dev, hdev, nullptr, nullptr),
            1);
  EXPECT_EQ(gdi.ulLogPixelsX, 600u);
  EXPECT_EQ(gdi.ulLogPixelsY, 600u);
  EXPECT_EQ(gdi.szlPhysSize.cx, Country().width);
  EXPECT_EQ(gdi.szlPhysSize.cy, Country().height);
  // 4.2 mm margins on every side.
  EXPECT_EQ(gdi.ptlPhysOffset.x, 99);
  EXPECT_EQ(gdi.ptlPhysOffset.y, 99);
  EXPECT_EQ(static_cast<LONG>(gdi.ulHorzRes), Country().width - 198);
  EXPECT_EQ(static_cast<LONG>(gdi.ulVertRes), Country().height - 198);
  // The colour model prints in colour by default: a 24-bit surface.
  EXPECT_EQ(gdi.cBitsPixel, Model().colourMode == 0 ? 24u : 1u);
  if (dev.hpalDefault != nullptr) EngDeletePalette(dev.hpalDefault);
  device_->DisablePDEV();
  DdiDeleteDevice(hdev);
}

INSTANTIATE_TEST_SUITE_P(BuiltModels, ModelJobSettings,
                         ::testing::Combine(::testing::ValuesIn(kModels),
                                            ::testing::ValuesIn(kCountries)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
