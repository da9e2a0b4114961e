// A printer device on a built printer model: enabling the PDEV (the engine's
// capability records), the device surface, a whole document through the
// printer object, and handing a job to a new PDEV.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSurface.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GDriverServer.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "tests/platform/kernel/KernelHostFiles.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinSpooler.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

using D = GNTPrinterDevice;

// The printer models the build made, beside the test program's folder.
std::string ModelDirectory() {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  return (program.parent_path().parent_path() / "models").string();
}

// What the job settings of a test device hold.
struct JobValues {
  int16_t paperCode = 1;  // Letter
  int16_t resolution = 600;
  int16_t orientation = 0;
  int16_t graphicsMode = 1;
  std::optional<int16_t> printMode;  // job attribute 296
  bool twoColourOption = false;      // 518 = 1 in the installed options 365
  bool blackText = false;            // job attribute 585 = 1
};

// A device on the "office-mono" or "office-colour" model. It builds its job
// settings from the model's defaults and the DEVMODE, unless a test that
// needs unusual settings gives it `job`: then the job settings hold just
// those values.
class ModelDevice : public GNTPrinterDevice {
 public:
  // `printer`: an open spooler handle of the printer, or null.
  explicit ModelDevice(const char16_t* model, void* printer = nullptr)
      : GNTPrinterDevice(printer, u"Office printer", model, u"LPT1:") {}

  GAttributeBase* BuildJobSettings() override {
    if (!job) return GNTPrinterDevice::BuildJobSettings();
    auto* settings = new GAttributeComposite(360);
    auto* options = new GAttributeComposite(AttributeId::kJobOptions);
    options->AddChild(new GValueAttribute(job->paperCode, 260));
    options->AddChild(new GValueAttribute(job->orientation, 265));
    options->AddChild(new GValueAttribute(job->graphicsMode, 255));
    if (job->printMode) options->AddChild(new GValueAttribute(*job->printMode, 296));
    auto* resolution = new GAttributeComposite(249);
    resolution->AddChild(new GValueAttribute(job->resolution, 323));
    resolution->AddChild(new GValueAttribute(job->resolution, 324));
    options->AddChild(resolution);
    if (job->blackText) options->AddChild(new GValueAttribute(1, 585));
    settings->AddChild(options);
    if (job->twoColourOption) {
      auto* installed = new GAttributeComposite(AttributeId::kInstalledOptions);
      installed->AddChild(new GValueAttribute(1, 518));
      settings->AddChild(installed);
    }
    return settings;
  }

  // The job's resolution goes into the record after the rebuild, as the
  // engine's capability records read it from there.
  int32_t RebuildDevMode(const void* devMode) override {
    const int32_t result = GNTPrinterDevice::RebuildDevMode(devMode);
    uint8_t* record = GetDevMode() != nullptr ? GetDevMode()->GetBuffer() : nullptr;
    if (job && record != nullptr) {
      DevModeLayout::WriteI16(record, DevModeLayout::kPrintQuality, job->resolution);
      DevModeLayout::WriteI16(record, DevModeLayout::kYResolution, job->resolution);
    }
    return result;
  }

  std::optional<JobValues> job;
};

// An application DEVMODE (public part only) asking for a paper size and a
// resolution.
std::vector<uint8_t> ApplicationDevMode(int16_t paperSize, int16_t resolution,
                                        int16_t orientation = DevModeLayout::kPortrait) {
  std::vector<uint8_t> record(DevModeLayout::kPublicSize, 0);
  auto put16 = [&](size_t offset, uint16_t value) {
    record[offset] = static_cast<uint8_t>(value);
    record[offset + 1] = static_cast<uint8_t>(value >> 8);
  };
  auto put32 = [&](size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put16(DevModeLayout::kSpecVersionField, DevModeLayout::kSpecVersion);
  put16(DevModeLayout::kSize, static_cast<uint16_t>(DevModeLayout::kPublicSize));
  put16(DevModeLayout::kDriverExtra, 0);
  put32(DevModeLayout::kFields, DevModeLayout::kPaperSizeBit | DevModeLayout::kPrintQualityBit |
                                    DevModeLayout::kYResolutionBit |
                                    DevModeLayout::kOrientationBit);
  put16(DevModeLayout::kOrientation, static_cast<uint16_t>(orientation));
  put16(DevModeLayout::kPaperSize, static_cast<uint16_t>(paperSize));
  put16(DevModeLayout::kPrintQuality, static_cast<uint16_t>(resolution));
  put16(DevModeLayout::kYResolution, static_cast<uint16_t>(resolution));
  return record;
}

class PdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GetOSFactory();
    SetOSFactory(&factory_);
    hdev_ = DdiCreateDevice();
  }
  void TearDown() override {
    // The engine owns the default palettes.
    for (HPALETTE palette : palettes_) EngDeletePalette(palette);
    SetOSFactory(previous_);
    DdiDeleteDevice(hdev_);
  }

  // A device with its model loaded; null when the model is missing.
  std::unique_ptr<ModelDevice> MakeDevice(const char16_t* model = u"office-mono",
                                          void* printer = nullptr) {
    auto device = std::make_unique<ModelDevice>(model, printer);
    if (server_.LoadPrinterModel(device.get()) == 0) return nullptr;
    return device;
  }

  // EnablePDEV with a Letter, 600 dpi DEVMODE.
  int32_t Enable(GNTPrinterDevice& device, GPdevRecord* record, int16_t paper = 1,
                 int16_t resolution = 600, int16_t orientation = DevModeLayout::kPortrait) {
    devMode_ = ApplicationDevMode(paper, resolution, orientation);
    char16_t address[] = u"LPT2:";
    char16_t name[] = u"Office printer";
    dev_.hpalDefault = nullptr;
    const int32_t result =
        device.EnablePDEV(record, reinterpret_cast<DEVMODEW*>(devMode_.data()), address,
                          static_cast<ULONG>(std::size(patterns_)), patterns_, sizeof gdi_, &gdi_,
                          sizeof dev_, &dev_, hdev_, name, nullptr);
    if (dev_.hpalDefault != nullptr) palettes_.push_back(dev_.hpalDefault);
    return result;
  }

  ScopedKernelHostFiles hostFiles_;  // the model folder is a host path
  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", ModelDirectory().c_str()};
  GOSFactoryUser factory_;
  GOSFactory* previous_ = nullptr;
  GDriverServer server_;
  HDEV hdev_ = nullptr;
  std::vector<uint8_t> devMode_;
  std::vector<HPALETTE> palettes_;
  HSURF patterns_[6];
  GDIINFO gdi_{};
  DEVINFO dev_{};
};

TEST_F(PdevTest, LetterAt600DpiReportsTheEngineRecords) {
  auto device = MakeDevice();
  ASSERT_NE(device, nullptr);
  GPdevRecord record{77, device.get()};
  for (HSURF& pattern : patterns_) pattern = reinterpret_cast<HSURF>(&record);
  ASSERT_EQ(Enable(*device, &record), 1);

  EXPECT_EQ(device->GetJobState(), D::kJobEnabled);
  EXPECT_EQ(device->GetSurfaceState(), D::kSurfacePdevEnabled);
  EXPECT_EQ(device->GetPortName(), RWWString(u"LPT2:"));
  EXPECT_EQ(device->GetDeviceHandle(), 77u);
  for (HSURF pattern : patterns_) EXPECT_EQ(pattern, nullptr);

  EXPECT_EQ(gdi_.ulVersion, 0x401u);
  EXPECT_EQ(gdi_.ulTechnology, DT_RASPRINTER);
  EXPECT_EQ(gdi_.ulLogPixelsX, 600u);
  EXPECT_EQ(gdi_.ulLogPixelsY, 600u);
  EXPECT_EQ(gdi_.ulAspectX, 600u);
  EXPECT_EQ(gdi_.ulAspectY, 600u);
  EXPECT_EQ(gdi_.ulAspectXY, 848u);
  EXPECT_EQ(gdi_.xStyleStep, 1);
  EXPECT_EQ(gdi_.yStyleStep, 1);
  // A style unit of 12 pixels, as in the dashes of the driver's own pens.
  EXPECT_EQ(gdi_.denStyleStep, 12);
  EXPECT_EQ(gdi_.ulDevicePelsDPI, 600u);
  EXPECT_EQ(gdi_.flHTFlags, HT_FLAG_HAS_BLACK_DYE);
  // Letter is 8.5 x 11 inches: the paper in pixels, the imageable area
  // inside it.
  EXPECT_EQ(gdi_.szlPhysSize.cx, 5100);
  EXPECT_EQ(gdi_.szlPhysSize.cy, 6600);
  EXPECT_GT(gdi_.ulHorzRes, 0u);
  EXPECT_LE(static_cast<LONG>(gdi_.ulHorzRes) + gdi_.ptlPhysOffset.x, 5100);
  EXPECT_LE(static_cast<LONG>(gdi_.ulVertRes) + gdi_.ptlPhysOffset.y, 6600);
  EXPECT_EQ(gdi_.ulHorzSize, gdi_.ulHorzRes * 254 / 6000);
  EXPECT_EQ(gdi_.ulVertSize, gdi_.ulVertRes * 254 / 6000);

  EXPECT_EQ(dev_.lfDefaultFont.lfHeight, -83);
  EXPECT_EQ(dev_.lfDefaultFont.lfWeight, 400);
  EXPECT_EQ(dev_.lfDefaultFont.lfPitchAndFamily, 0x31);
  EXPECT_EQ(std::u16string(dev_.lfDefaultFont.lfFaceName), u"Courier");
  EXPECT_EQ(dev_.lfAnsiVarFont.lfHeight, -83);
  EXPECT_EQ(dev_.lfAnsiVarFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(std::u16string(dev_.lfAnsiVarFont.lfFaceName), u"Helvetica");
  EXPECT_EQ(std::u16string(dev_.lfAnsiFixFont.lfFaceName), u"Courier");
  EXPECT_EQ(dev_.cFonts, 0u);
  EXPECT_NE(dev_.hpalDefault, nullptr);
}

// On a printer the user interface has set up (the device-wide states in its
// printer data), the application's paper, resolution and orientation reach
// the job settings built from the model's defaults, and the page follows
// them. The device holds the printer's handle: public paper codes are looked
// up in the spooler's forms.
struct DevModeCase {
  const char* name;
  int16_t paperSize;  // public code
  int16_t resolution;
  int16_t orientation;  // the DEVMODE's: 1 portrait, 2 landscape
  int16_t paper;        // the job's device paper value
  LONG width;
  LONG height;
};
constexpr DevModeCase kDevModeCases[] = {
    {"letter_600", 1, 600, 1, 1, 5100, 6600},
    {"a4_600", 9, 600, 1, 23, 4961, 7016},
    {"legal_1200", 5, 1200, 1, 6, 10200, 16800},
    // Landscape: the paper's length runs across.
    {"a4_landscape_600", 9, 600, 2, 23, 7016, 4961},
};

void PrintTo(const DevModeCase& c, std::ostream* out) { *out << c.name; }

class PdevDevModes : public PdevTest, public ::testing::WithParamInterface<DevModeCase> {};

TEST_P(PdevDevModes, ChooseThePageOfTheJob) {
  const DevModeCase& c = GetParam();
  std::u16string name(u"Office printer"), driver(u"office-mono"), port(u"LPT1:");
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(printer, nullptr);
  auto device = MakeDevice(u"office-mono", printer);
  ASSERT_NE(device, nullptr);
  for (int32_t id : {365, 366, 368}) {
    const GState state(id);
    ASSERT_NE(device->StoreSettingsObject(&state), 0) << id;
  }
  GPdevRecord record{1, device.get()};
  ASSERT_EQ(Enable(*device, &record, c.paperSize, c.resolution, c.orientation), 1);

  GAttributeBase* settings = device->GetJobSettings();
  ASSERT_NE(settings, nullptr);
  auto* paper = dynamic_cast<GValueAttribute*>(settings->FindById(260));
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->GetValue(), c.paper);
  EXPECT_EQ(gdi_.ulLogPixelsX, static_cast<ULONG>(c.resolution));
  EXPECT_EQ(gdi_.ulLogPixelsY, static_cast<ULONG>(c.resolution));
  EXPECT_EQ(gdi_.szlPhysSize.cx, c.width);
  EXPECT_EQ(gdi_.szlPhysSize.cy, c.height);
  device.reset();
  ClosePrinter(printer);
}

INSTANTIATE_TEST_SUITE_P(Papers, PdevDevModes, ::testing::ValuesIn(kDevModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The capability records follow the graphics mode and the colour selection.
struct ModeCase {
  const char* name;
  int16_t graphicsMode;
  std::optional<int16_t> printMode;
  ULONG bitsPixel;
  ULONG numColors;
  ULONG htFormat;
  ULONG htPattern;
  FLONG graphicsCaps;
  ULONG ditherFormat;
  USHORT dither;
  ULONG paletteMode;
  int16_t colourCount;
};
constexpr ModeCase kModeCases[] = {
    {"vector_mono", 1, std::nullopt, 1, 256, HT_FORMAT_4BPP, HT_PATSIZE_6x6_M, 0x211D, BMF_24BPP, 0,
     PAL_BGR, 0},
    {"vector_colour", 1, 0, 24, 16777215, HT_FORMAT_4BPP, HT_PATSIZE_6x6_M, 0x211D, BMF_24BPP, 0,
     PAL_BGR, 0},
    {"raster_grey", 3, std::nullopt, 1, 256, HT_FORMAT_8BPP, HT_PATSIZE_16x16_M, 0x430, BMF_8BPP,
     16, PAL_INDEXED, 256},
    {"raster_single_band", 2, std::nullopt, 1, 256, HT_FORMAT_8BPP, HT_PATSIZE_16x16_M, 0x2430,
     BMF_8BPP, 16, PAL_INDEXED, 256},
    // Colour in a raster mode: no palette registers, so no colours either.
    {"raster_colour", 3, 0, 24, 0, HT_FORMAT_24BPP, HT_PATSIZE_16x16_M, 0x430, BMF_24BPP, 16,
     PAL_BGR, 0},
};

class PdevModes : public PdevTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PdevModes, ReportTheirColoursAndHalftoning) {
  const ModeCase& c = GetParam();
  auto device = MakeDevice();
  ASSERT_NE(device, nullptr);
  device->job.emplace();
  device->job->graphicsMode = c.graphicsMode;
  device->job->printMode = c.printMode;
  gdi_.ulNumPalReg = 99;  // the engine's value stays in the vector modes
  GPdevRecord record{1, device.get()};
  ASSERT_EQ(Enable(*device, &record), 1);

  EXPECT_EQ(gdi_.cBitsPixel, c.bitsPixel);
  EXPECT_EQ(gdi_.cPlanes, 1u);
  EXPECT_EQ(gdi_.ulNumColors, c.numColors);
  EXPECT_EQ(gdi_.ulHTOutputFormat, c.htFormat);
  EXPECT_EQ(gdi_.ulHTPatternSize, c.htPattern);
  EXPECT_EQ(dev_.flGraphicsCaps, c.graphicsCaps);
  EXPECT_EQ(dev_.iDitherFormat, c.ditherFormat);
  EXPECT_EQ(dev_.cxDither, c.dither);
  EXPECT_EQ(dev_.cyDither, c.dither);
  EXPECT_EQ(DdiGetPaletteMode(dev_.hpalDefault), c.paletteMode);
  EXPECT_EQ(device->GetColorTableCount(), c.colourCount);
  if (c.graphicsMode == 1) {
    EXPECT_EQ(gdi_.ulNumPalReg, 99u);
    EXPECT_EQ(gdi_.ciDevice.Red.x, 0);
  } else {
    EXPECT_EQ(gdi_.ulNumPalReg, gdi_.ulNumColors);
    EXPECT_EQ(gdi_.ciDevice.Red.x, 6810);
    EXPECT_EQ(gdi_.ciDevice.AlignmentWhite.Y, 10000);
    EXPECT_EQ(gdi_.ciDevice.MagentaInYellowDye, 248);
  }
  if (c.colourCount == 256) {
    EXPECT_EQ(device->ColorFromIndex(0), 0x000000u);
    EXPECT_EQ(device->ColorFromIndex(128), 0x808080u);
    EXPECT_EQ(device->ColorFromIndex(255), 0xFFFFFFu);
  }
  // Past the table an index is white; without one (a colour page, or a page
  // of commands) the index is the colour.
  if (device->GetColorTableCount() > 0) {
    EXPECT_EQ(device->ColorFromIndex(256), 0xFFFFFFu);
  } else {
    EXPECT_EQ(device->ColorFromIndex(0x123456), 0x123456u);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PdevModes, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdevTest, ShortEngineRecordsAreWrittenOnlyAsFarAsTheyReach) {
  auto device = MakeDevice();
  ASSERT_NE(device, nullptr);
  GPdevRecord record{1, device.get()};
  // Records that end before the fonts and before the page geometry.
  std::memset(&gdi_, 0xAB, sizeof gdi_);
  std::memset(&dev_, 0xAB, sizeof dev_);
  devMode_ = ApplicationDevMode(1, 600);
  const ULONG gdiSize = offsetof(GDIINFO, ptlPhysOffset);
  const ULONG devSize = offsetof(DEVINFO, lfAnsiVarFont);
  ASSERT_EQ(device->EnablePDEV(&record, reinterpret_cast<DEVMODEW*>(devMode_.data()), nullptr, 0,
                               nullptr, gdiSize, &gdi_, devSize, &dev_, hdev_, nullptr, nullptr),
            1);
  // The palette handle lies beyond the short record: it is deleted here.
  EXPECT_EQ(dev_.hpalDefault, reinterpret_cast<HPALETTE>(~uintptr_t{0} / 0xFF * 0xAB));
  EXPECT_EQ(gdi_.denStyleStep, 12);
  EXPECT_EQ(gdi_.szlPhysSize.cx, static_cast<LONG>(0xABABABAB));
  EXPECT_EQ(dev_.lfDefaultFont.lfHeight, -83);
  EXPECT_EQ(dev_.lfAnsiVarFont.lfHeight, static_cast<LONG>(0xABABABAB));
  EXPECT_EQ(dev_.cFonts, 0xABABABABu);
}

// The two-colour installed option and the black-text option make a device
// of two colours, whatever its depth; a raster mode reports as many palette
// registers.
TEST_F(PdevTest, TwoColourOptionsReportTwoColours) {
  struct Case {
    const char* name;
    bool twoColourOption;
    bool blackText;
    int16_t graphicsMode;
    std::optional<int16_t> printMode;
  };
  constexpr Case kCases[] = {
      {"518, vector colour", true, false, 1, 0},
      {"585, vector mono", false, true, 1, std::nullopt},
      {"518, raster grey", true, false, 3, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto device = MakeDevice();
    ASSERT_NE(device, nullptr);
    device->job.emplace();
    device->job->twoColourOption = c.twoColourOption;
    device->job->blackText = c.blackText;
    device->job->graphicsMode = c.graphicsMode;
    device->job->printMode = c.printMode;
    gdi_.ulNumPalReg = 99;
    GPdevRecord record{1, device.get()};
    ASSERT_EQ(Enable(*device, &record), 1);
    EXPECT_EQ(gdi_.ulNumColors, 2u);
    EXPECT_EQ(gdi_.ulNumPalReg, c.graphicsMode == 1 ? 99u : 2u);
  }
}

// Records longer than the engine's structures get the structures and not a
// byte more.
TEST_F(PdevTest, LongEngineRecordsAreWrittenOnlyAsFarAsTheStructures) {
  auto device = MakeDevice();
  ASSERT_NE(device, nullptr);
  GPdevRecord record{1, device.get()};
  struct {
    GDIINFO gdi;
    uint8_t tail[32];
  } gdi;
  struct {
    DEVINFO dev;
    uint8_t tail[32];
  } dev;
  std::memset(&gdi, 0xAB, sizeof gdi);
  std::memset(&dev, 0xAB, sizeof dev);
  devMode_ = ApplicationDevMode(1, 600);
  ASSERT_EQ(
      device->EnablePDEV(&record, reinterpret_cast<DEVMODEW*>(devMode_.data()), nullptr, 0, nullptr,
                         sizeof gdi, &gdi.gdi, sizeof dev, &dev.dev, hdev_, nullptr, nullptr),
      1);
  palettes_.push_back(dev.dev.hpalDefault);
  EXPECT_EQ(gdi.gdi.ulAspectXY, 848u);
  EXPECT_EQ(dev.dev.lfAnsiFixFont.lfHeight, -83);
  for (uint8_t byte : gdi.tail) EXPECT_EQ(byte, 0xAB);
  for (uint8_t byte : dev.tail) EXPECT_EQ(byte, 0xAB);
}

TEST_F(PdevTest, UnknownPaperFailsTheEnable) {
  auto device = MakeDevice();
  ASSERT_NE(device, nullptr);
  device->job.emplace();
  device->job->paperCode = 999;
  GPdevRecord record{1, device.get()};
  EXPECT_EQ(Enable(*device, &record), 0);
  EXPECT_EQ(device->GetJobState(), D::kJobNotEnabled);
}

// --- The device surface ----------------------------------------------------------------

struct SurfaceCase {
  const char* name;
  int16_t graphicsMode;
  ULONG format;
  FLONG hooks;
  BOOL banding;  // the page is cut into bands
};
constexpr SurfaceCase kSurfaceCases[] = {
    {"vector", 1, BMF_24BPP, 0x4EB, FALSE},
    {"raster", 3, BMF_8BPP, 0x47B, TRUE},
};

class SurfaceModes : public PdevTest, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(SurfaceModes, HaveTheirFormatHooksAndSize) {
  auto device = MakeDevice();
  ASSERT_NE(device, nullptr);
  device->job.emplace();
  device->job->graphicsMode = GetParam().graphicsMode;
  GPdevRecord record{1, device.get()};
  ASSERT_EQ(Enable(*device, &record), 1);
  EXPECT_EQ(device->EnableSurface(), nullptr);  // not completed yet
  device->CompletePDEV(hdev_);
  EXPECT_EQ(device->GetSurfaceState(), D::kSurfacePdevCompleted);
  EXPECT_EQ(device->GetEngineDevice(), hdev_);

  HSURF surface = device->EnableSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(device->GetSurfaceState(), D::kSurfaceEnabled);
  EXPECT_EQ(DdiGetSurfaceHooks(surface), GetParam().hooks);
  EXPECT_EQ(DdiIsBandingSurface(surface), GetParam().banding);
  SURFOBJ* object = EngLockSurface(surface);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->iBitmapFormat, GetParam().format);
  EXPECT_EQ(object->dhsurf, static_cast<DHSURF>(&record));
  EXPECT_EQ(object->sizlBitmap.cx, static_cast<LONG>(gdi_.ulHorzRes));
  EXPECT_EQ(object->sizlBitmap.cy, static_cast<LONG>(gdi_.ulVertRes));
  EngUnlockSurface(object);

  device->DisableSurface();
  EXPECT_EQ(device->GetSurfaceHandle(), nullptr);
  EXPECT_EQ(device->GetSurfaceState(), D::kSurfacePdevCompleted);
  device->DisablePDEV();
  EXPECT_EQ(device->GetJobState(), D::kJobNotEnabled);
}

INSTANTIATE_TEST_SUITE_P(Modes, SurfaceModes, ::testing::ValuesIn(kSurfaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Handing a job to a new PDEV -------------------------------------------------------------

TEST_F(PdevTest, ResetInsideADocumentHandsTheJobToTheNewPdev) {
  auto oldDevice = MakeDevice();
  auto newDevice = MakeDevice();
  ASSERT_NE(oldDevice, nullptr);
  ASSERT_NE(newDevice, nullptr);
  GPdevRecord oldRecord{11, oldDevice.get()};
  GPdevRecord newRecord{22, newDevice.get()};
  HDEV newHdev = DdiCreateDevice();

  ASSERT_EQ(Enable(*oldDevice, &oldRecord), 1);
  oldDevice->CompletePDEV(hdev_);
  HSURF surface = oldDevice->EnableSurface();
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(oldDevice->StartDoc(nullptr, 5));
  ASSERT_EQ(Enable(*newDevice, &newRecord), 1);
  newDevice->CompletePDEV(newHdev);
  GPrinterDevMode* oldDevMode = oldDevice->GetDevMode();
  GPrinterDevMode* newDevMode = newDevice->GetDevMode();

  ASSERT_NE(oldDevice->ResetPDEV(newDevice.get()), 0);

  // The engine's new PDEV now drives the device that holds the job.
  EXPECT_EQ(newRecord.device, oldDevice.get());
  EXPECT_EQ(newRecord.deviceHandle, 11u);
  EXPECT_EQ(oldRecord.device, newDevice.get());
  EXPECT_EQ(oldRecord.deviceHandle, 22u);
  EXPECT_EQ(oldDevice->GetPdevRecord(), &newRecord);
  EXPECT_EQ(newDevice->GetPdevRecord(), &oldRecord);
  EXPECT_EQ(oldDevice->GetDevMode(), newDevMode);
  EXPECT_EQ(newDevice->GetDevMode(), oldDevMode);
  EXPECT_EQ(oldDevice->GetDevMode()->GetDriver(), oldDevice.get());
  EXPECT_EQ(oldDevice->GetEngineDevice(), newHdev);
  EXPECT_EQ(newDevice->GetSurfaceHandle(), surface);
  EXPECT_EQ(oldDevice->GetSurfaceHandle(), nullptr);

  // The job's device can enable a surface for the new PDEV ...
  EXPECT_EQ(oldDevice->GetJobState(), D::kJobInDocument);
  EXPECT_EQ(oldDevice->GetSurfaceState(), D::kSurfacePdevCompleted);
  EXPECT_EQ(oldDevice->CheckCallState(D::kOpEnableSurface), 0);
  // ... the other can only disable the old surface, then itself.
  EXPECT_EQ(newDevice->GetJobState(), D::kJobSurfaceHandedOver);
  EXPECT_EQ(newDevice->GetSurfaceState(), D::kSurfaceEnabled);
  EXPECT_EQ(newDevice->CheckCallState(D::kOpStartDoc), 401);
  EXPECT_EQ(newDevice->CheckCallState(D::kOpDisablePdev), 401);
  newDevice->DisableSurface();
  EXPECT_EQ(newDevice->GetSurfaceState(), D::kSurfacePdevEnabled);
  EXPECT_EQ(newDevice->GetJobState(), D::kJobEnabled);
  EXPECT_EQ(newDevice->CheckCallState(D::kOpDisablePdev), 0);
  newDevice->DisablePDEV();

  HSURF next = oldDevice->EnableSurface();
  EXPECT_NE(next, nullptr);
  // The engine starts the document again on the new surface; the job goes
  // on as it was.
  EXPECT_EQ(oldDevice->CheckCallState(D::kOpStartPage), 401);
  ASSERT_TRUE(oldDevice->StartDoc(nullptr, 6));
  EXPECT_EQ(oldDevice->GetJobId(), 5u);
  EXPECT_EQ(oldDevice->IsDocumentPending(), 1);
  EXPECT_EQ(oldDevice->CheckCallState(D::kOpStartPage), 0);
  EXPECT_TRUE(oldDevice->EndDoc(0));
  oldDevice->DisableSurface();
  oldDevice->DisablePDEV();
  DdiDeleteDevice(newHdev);
}

TEST_F(PdevTest, ResetOutsideADocumentLeavesTheNewDeviceEnabled) {
  auto oldDevice = MakeDevice();
  auto newDevice = MakeDevice();
  ASSERT_NE(oldDevice, nullptr);
  ASSERT_NE(newDevice, nullptr);
  GPdevRecord oldRecord{1, oldDevice.get()};
  GPdevRecord newRecord{2, newDevice.get()};
  ASSERT_EQ(Enable(*oldDevice, &oldRecord), 1);
  oldDevice->CompletePDEV(hdev_);
  ASSERT_EQ(Enable(*newDevice, &newRecord), 1);
  // The new PDEV must be completed first.
  EXPECT_EQ(oldDevice->ResetPDEV(newDevice.get()), 0);
  newDevice->CompletePDEV(hdev_);
  ASSERT_NE(oldDevice->ResetPDEV(newDevice.get()), 0);
  EXPECT_EQ(newDevice->GetJobState(), D::kJobEnabled);
  EXPECT_EQ(newDevice->GetSurfaceState(), D::kSurfacePdevEnabled);
  EXPECT_EQ(oldDevice->GetJobState(), D::kJobEnabled);
  EXPECT_EQ(oldDevice->GetSurfaceState(), D::kSurfacePdevCompleted);
}

}  // namespace
