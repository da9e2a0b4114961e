// The printer device's escapes: on the built PCL XL model, pass-through data
// must reach the job stream whole and in order, however long, and every
// escape must read and write its buffers only as far as their sizes say; on
// a PostScript back end, the PostScript escapes change the device's state
// and carry their data to the back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "ddi/DdiPrinter.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GDriverServer.h"
#include "device/GPeripheralComposite.h"
#include "device/GPrinter.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "driver/WatermarkRecord.h"
#include "graphics/GCommandComposite.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GDownloadHeaderCommand.h"
#include "graphics/GPassThroughCommand.h"
#include "graphics/GPathGraphic.h"
#include "pdl/postscript/GPostScript.h"
#include "rw/RWWString.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/platform/kernel/KernelHostFiles.h"
#include "tests/support/PsRender.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinProfile.h"
#include "win32/WinSpooler.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GNTVdpForms.h"

namespace {

// The escape numbers that the tests send. The PostScript ones among them are answered with 0 on
// the PCL XL model, and the same numbers are sent to both fixtures to show the difference.
constexpr ULONG kSetCopyCount = 17;
constexpr ULONG kPassThrough = 19;
constexpr ULONG kGetTechnology = 20;
constexpr ULONG kEpsPrinting = 33;
constexpr ULONG kPostScriptData = 37;
constexpr ULONG kPostScriptIgnore = 38;
constexpr ULONG kExtDeviceCaps = 4099;
constexpr ULONG kOpenChannel = 4110;
constexpr ULONG kDownloadHeader = 4111;
constexpr ULONG kCloseChannel = 4112;
constexpr ULONG kEpsPrintingOff = 4113;
constexpr ULONG kPostScriptPassThrough = 4115;
constexpr ULONG kBeginPath = 4096;
constexpr ULONG kClipToPath = 4097;
constexpr ULONG kEndPath = 4098;
constexpr ULONG kPassThroughToPclXl = 19025;
// Needs more than 16 bits, unlike the other numbers, so a support query has to give all four bytes
// to name it; its low half alone is answered with 0.
constexpr ULONG kWatermark = 0x303EB8ED;
// Font management: whether a PostScript escape is supported.
constexpr ULONG kFontEscapeSupport = 8;

// Bytes that differ from their neighbours and from every other payload.
std::vector<uint8_t> Payload(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  // Steps of 7 make neighbours differ: seed 1 gives 1, 8, 15. That alone would repeat after 256
  // bytes, so `i >> 8` shifts each further block by one and a lost or swapped block of 256 becomes
  // visible.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

// The payload behind its 16-bit count, as PASSTHROUGH takes it.
std::vector<uint8_t> Counted(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> input(2 + data.size());
  // The count has only 16 bits: for 70,001 bytes it holds 70,001 - 65,536 = 4,465. The tests still
  // expect the whole payload to arrive, so the device has to go by the size of the input and not
  // by this field.
  const auto count = static_cast<uint16_t>(data.size());
  std::memcpy(input.data(), &count, 2);
  std::memcpy(input.data() + 2, data.data(), data.size());
  return input;
}

// Low byte first, as the escapes read their input: 17 becomes 11 00 in hexadecimal.
std::vector<uint8_t> Word16(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }
std::vector<uint8_t> Word32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

uint32_t ReadWord32(const uint8_t* bytes) {
  uint32_t value = 0;
  // Copied instead of read through a cast pointer, because a byte buffer need not be aligned for a
  // 32-bit read.
  std::memcpy(&value, bytes, 4);
  return value;
}

// A device whose call state the tests set.
class EscapeDevice : public GNTPrinterDevice {
 public:
  using GNTPrinterDevice::GNTPrinterDevice;
  // Enabled, with a surface, in a document between pages.
  void EnterDocument() {
    SetSurfaceState(kSurfaceEnabled);
    // Escapes depend on this state: RefusedCallsAnswerZero sets it to kJobNotEnabled and gets 0
    // even from a support query.
    SetJobState(kJobInDocument);
    SetPageAllowed(1);
  }
  using GDriverContextBase::SetAppFlags;
  // Document starts write into `channel` when one is given.
  GDocumentStart* CreateDocumentStart(const RWWString& documentName,
                                      const RWWString& outputName) override {
    GDocumentStart* start = GNTPrinterDevice::CreateDocumentStart(documentName, outputName);
    // Attached right after the base class built the start, so a document that the device starts by
    // itself writes into the test's channel too.
    if (channel != nullptr) start->SetOwnedObject(channel);
    return start;
  }
  // Only borrowed: the PostScript fixture points it at its own member, which must live as long as
  // the device may still start documents. The model fixture leaves it null and attaches its
  // channel by hand.
  GJobChannel* channel = nullptr;
  // Job settings the device builds, when set (a copy each time).
  GAttributeBase* BuildJobSettings() override {
    // The caller gets a fresh clone, so the tree in `jobSettings` stays whole and can answer again
    // the next time.
    return jobSettings != nullptr ? static_cast<GAttributeBase*>(jobSettings->Clone())
                                  : GNTPrinterDevice::BuildJobSettings();
  }
  std::unique_ptr<GAttributeBase> jobSettings;
};

// The models the build made, beside the test program's folder.
std::string ModelDirectory() {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  // Goes from the program two levels up and then into the models folder: /build/tests/program
  // leads to /build/models. The link under /proc gives the real path, whatever the working
  // directory is.
  return (program.parent_path().parent_path() / "models").string();
}

// A device on the built monochrome model inside a document whose start was
// played into a capturing channel.
class ModelEscapes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is global to the process; the old one is remembered here and put back in
    // TearDown so that later tests do not use a destroyed one.
    previous_ = GetOSFactory();
    SetOSFactory(&factory_);
    ASSERT_TRUE(WriteProfileStringA("Intl", "iCountry", "1"));
    // Three writable strings, since PRINTER_INFO_2W takes pointers to non-const text; they must
    // stay alive until AddPrinterW has returned.
    std::u16string name(u"Office printer"), driver(u"office-mono"), port(u"LPT1:");
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(printer_, nullptr);
    // The device works on the handle from AddPrinterW, so the printer must be registered before
    // this and closed only after the device is gone.
    device_ = std::make_unique<EscapeDevice>(printer_, u"Office printer", u"office-mono", u"LPT1:");
    ASSERT_NE(server_.LoadPrinterModel(device_.get()), 0) << "model file not loaded";
    for (const int32_t id : {365, AttributeId::kWatermarkSettings, 368}) {
      const GState state(id);
      // The three settings objects are stored before RebuildDevMode runs, so that the DEVMODE is
      // built with them in place.
      ASSERT_NE(device_->StoreSettingsObject(&state), 0) << id;
    }
    ASSERT_EQ(device_->RebuildDevMode(nullptr), 1);
    device_->ResetForJob();
    ASSERT_EQ(channel_.BeginJob(RWWString(u"Escapes"), 0), 0);
    GDocumentStart* start = device_->CreateDocumentStart(u"Escapes", u"out");
    // The channel is attached before the start is played, so the opening of the stream is captured
    // too and FinishJob can return the complete job.
    start->SetOwnedObject(&channel_);
    ASSERT_EQ(device_->PlayCommand(start), 0);
    // Comes last, since escapes are accepted only inside a document and nothing before this line
    // may rely on one being open.
    device_->EnterDocument();
  }
  void TearDown() override {
    // The device goes first, while its printer handle is still open and the test's factory still
    // installed. The handle is checked because TearDown also runs after a SetUp that stopped
    // half-way.
    device_.reset();
    if (printer_ != nullptr) ClosePrinter(printer_);
    SetOSFactory(previous_);
  }

  // Ends the document; the job's bytes.
  std::string FinishJob() {
    GDocumentEnd* end = device_->CreateDocumentEnd();
    // The end is played into the same channel as the start, so the bytes returned hold the whole
    // job. Call it after the last escape, as it closes the document.
    end->SetOwnedObject(&channel_);
    EXPECT_EQ(device_->PlayCommand(end), 0);
    return channel_.bytes;
  }

  ULONG Escape(ULONG escape, std::vector<uint8_t> input, ULONG outputSize = 0,
               void* output = nullptr) {
    // An empty vector is passed as a null pointer with size 0, which is how the cases without
    // input reach the device. The vector is taken by value, so the escape gets memory it may write
    // to.
    return device_->Escape(escape, static_cast<ULONG>(input.size()),
                           input.empty() ? nullptr : input.data(), outputSize, output);
  }

  ScopedKernelHostFiles hostFiles_;
  ScopedSettingsRoot root_;
  // Set for the lifetime of the fixture and declared above `server_` and `device_`, so it is in
  // place before SetUp loads the model.
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", ModelDirectory().c_str()};
  GOSFactoryUser factory_;
  GOSFactory* previous_ = nullptr;
  GDriverServer server_;
  HANDLE printer_ = nullptr;
  CapturingChannel channel_;
  std::unique_ptr<EscapeDevice> device_;
};

TEST_F(ModelEscapes, PassThroughDataReachesTheStreamWholeAndInOrder) {
  // A command carries at most 65,535 bytes: 70,001 go as 65,535 and 4,466,
  // one after the other, and the escape answers the whole size.
  struct Case {
    ULONG escape;
    size_t size;
  };
  // 65,535 is the edge case: it fills one command exactly and must not bring a second, empty one
  // along. The short payloads stand between the long ones, so a piece sent late would land behind
  // its successor.
  const Case cases[] = {
      {kPassThrough, 10},           {kPassThrough, 70001}, {kPassThroughToPclXl, 10},
      {kPassThroughToPclXl, 70001}, {kPassThrough, 65535},
  };
  std::vector<std::vector<uint8_t>> payloads;
  uint8_t seed = 1;
  for (const Case& c : cases) {
    // The seeds run 41, 81, 121, 161, 201, so no payload begins like another and the search below
    // cannot take one for the other.
    payloads.push_back(Payload(c.size, seed += 40));
    const std::vector<uint8_t>& data = payloads.back();
    // PASSTHROUGH wants a 16-bit count in front and the PCL XL variant takes bare data. Both
    // answer the payload's size, without the two count bytes.
    const ULONG result =
        c.escape == kPassThrough ? Escape(c.escape, Counted(data)) : Escape(c.escape, data);
    EXPECT_EQ(result, c.size) << c.escape << " of " << c.size;
  }
  const std::string job = FinishJob();
  size_t from = 0;
  for (size_t i = 0; i < payloads.size(); ++i) {
    const std::string wanted(payloads[i].begin(), payloads[i].end());
    // Each search starts behind the previous find, which proves the order. The payload must be
    // found in one piece, so anything written between its 65,535 and 4,466 byte parts would fail
    // the test.
    const size_t at = job.find(wanted, from);
    ASSERT_NE(at, std::string::npos) << "payload " << i << " not found whole after the one before";
    from = at + wanted.size();
  }
}

// A write that fails in the second command cannot be reported as a short count: the answer is 0
// although the first 65,535 bytes went out, and the reason is left in the last error.
TEST_F(ModelEscapes, PassThroughThatFailsPartWayAnswersZero) {
  ASSERT_EQ(Escape(kPassThroughToPclXl, Payload(4, 9)), 4u);  // the stream is flushed
  channel_.failFrom = channel_.writes + 2;                    // the second piece fails
  // Cleared first, so that the error read afterwards comes from this call.
  EngSetLastError(0);
  EXPECT_EQ(Escape(kPassThroughToPclXl, Payload(70001, 3)), 0u);
  EXPECT_NE(EngGetLastError(), 0u);
}

TEST_F(ModelEscapes, BuffersAreReadAndWrittenOnlyAsFarAsTheyHold) {
  struct Case {
    const char* name;
    ULONG escape;
    std::vector<uint8_t> input;
    ULONG outputSize;
    ULONG expected;
  };
  // A support query needs two bytes and reads only the low 16 bits for ordinary numbers: 0x10011
  // has the low half 17 and gets the copy maximum 999 like 17 itself. Device capabilities need two
  // bytes in and four out, the copy count four of both.
  const Case cases[] = {
      {"pass-through without input", kPassThrough, {}, 0, 0},
      {"pass-through of one byte", kPassThrough, {7}, 0, 0},
      {"pass-through of its count alone", kPassThrough, Word16(0), 0, 0},
      {"PCL XL pass-through without input", kPassThroughToPclXl, {}, 0, 0},
      {"support query without input", QUERYESCSUPPORT, {}, 0, 0},
      {"support query of one byte", QUERYESCSUPPORT, {17}, 0, 0},
      {"support query of two bytes", QUERYESCSUPPORT, Word16(17), 0, 999},
      {"support query of three bytes", QUERYESCSUPPORT, {17, 0, 0}, 0, 999},
      {"support query of four bytes, low half", QUERYESCSUPPORT, Word32(0x10011), 0, 999},
      {"device caps of one input byte", kExtDeviceCaps, {2}, 4, 0},
      {"device caps into three bytes", kExtDeviceCaps, Word16(2), 3, 0},
      {"device caps into no output", kExtDeviceCaps, Word16(2), 0, 0},
      {"copy count of two bytes", kSetCopyCount, Word16(2), 4, 0},
      {"copy count into two bytes", kSetCopyCount, Word32(2), 2, 0},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 8> output;
    // The array is larger than the sizes passed to the escape and filled with 0xAA, so a write
    // beyond the stated size is caught as well as one inside a buffer that is too small.
    output.fill(0xAA);
    // Size 0 goes with a null pointer, so a write without room would crash here instead of passing
    // unnoticed.
    EXPECT_EQ(Escape(c.escape, c.input, c.outputSize, c.outputSize != 0 ? output.data() : nullptr),
              c.expected)
        << c.name;
    for (uint8_t byte : output) EXPECT_EQ(byte, 0xAA) << c.name;
  }
}

TEST_F(ModelEscapes, SupportQueryAnswers) {
  struct Case {
    ULONG number;
    ULONG expected;
  };
  // The answer is mostly 1 or 0, but for the copy count it is the highest count the model allows.
  // The same PostScript numbers get 1 in SupportQueriesOfPostScriptEscapes, where the back end is
  // PostScript.
  const Case cases[] = {
      {QUERYESCSUPPORT, 1}, {kSetCopyCount, 999},  // the model's copies maximum
      {kPassThrough, 1},                           // the model permits it, nothing rearranges pages
      {kGetTechnology, 1},  {kExtDeviceCaps, 1},         {kPassThroughToPclXl, 1},
      {kWatermark, 1},      {kWatermark & 0xFFFF, 0},  // the watermark escape is asked for whole
      {kEpsPrinting, 0},                               // PostScript escapes on PCL XL
      {kPostScriptData, 0}, {kPostScriptPassThrough, 0}, {12345, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escape(QUERYESCSUPPORT, Word32(c.number)), c.expected) << c.number;
  }
  // Pass-through refused by the model: the support query says so.
  GObjectBase* sets = device_->GetDeviceConfiguration()->FindById(AttributeId::kCapabilitySets);
  ASSERT_NE(sets, nullptr);
  auto* passThrough = dynamic_cast<GCapabilities*>(sets->FindById(565));
  ASSERT_NE(passThrough, nullptr);
  // Turns off capability 565, the one that permits pass-through; the refresh that follows makes
  // the device take the change over.
  passThrough->SetCapability(0);
  device_->RefreshJobSettings();
  EXPECT_EQ(Escape(QUERYESCSUPPORT, Word32(kPassThrough)), 0u);
  // The escape and the support query must agree: a refused query goes with an escape that sends
  // nothing and answers 0.
  EXPECT_EQ(Escape(kPassThrough, Counted(Payload(4, 1))), 0u);
}

TEST_F(ModelEscapes, ExtendedDeviceCapabilities) {
  struct Case {
    uint16_t index;
    ULONG result;
    bool written;
    uint32_t value;
  };
  // The result and the write are separate matters: index 6 answers 0 and leaves the output alone,
  // while index 8 also answers 0 but writes a 0. A caller cannot tell from the result alone
  // whether the buffer was filled.
  const Case cases[] = {
      {1, 1, true, 0xFFFF}, {2, 1, true, 0x80008}, {3, 1, true, 0}, {4, 1, true, 0xFFFF},
      {5, 1, true, 1},      {6, 0, false, 0},      {7, 1, true, 7}, {8, 0, true, 0},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 4> output;
    output.fill(0xAA);
    EXPECT_EQ(Escape(kExtDeviceCaps, Word16(c.index), 4, output.data()), c.result) << c.index;
    // The fill of 0xAA makes the difference visible between a value of 0 that was written and a
    // buffer that was not touched.
    EXPECT_EQ(ReadWord32(output.data()), c.written ? c.value : 0xAAAAAAAA) << c.index;
  }
  // Capability set 133: bits 0, 2 and 3 give 0x2 and 0x10, bit 15 0x10000.
  GObjectBase* sets = device_->GetDeviceConfiguration()->FindById(AttributeId::kCapabilitySets);
  ASSERT_NE(sets, nullptr);
  const uint32_t bits[] = {0, 2, 3, 15};
  sets->AddChild(new GCapabilities(133, 16, bits, 4));
  std::array<uint8_t, 4> output{};
  // Index 1 gave 0xFFFF before the set was added and now gives 0x10012. No refresh lies between,
  // so the capability set is looked up at the time of the call.
  EXPECT_EQ(Escape(kExtDeviceCaps, Word16(1), 4, output.data()), 1u);
  EXPECT_EQ(ReadWord32(output.data()), 0x2u | 0x10u | 0x10000u);
  // A page rendered into a bitmap: no answer at all.
  device_->SetGraphicsMode(GCommandRecorder::kRasterMode);
  output.fill(0xAA);
  EXPECT_EQ(Escape(kExtDeviceCaps, Word16(2), 4, output.data()), 0u);
  EXPECT_EQ(ReadWord32(output.data()), 0xAAAAAAAAu);
}

// The name "PCL XL" has 6 characters and needs 7 bytes with its terminator. With less room the
// answer is the length 6 and nothing is copied, so a caller can ask with size 0 first, add one and
// call again for the answer 1.
TEST_F(ModelEscapes, TechnologyIsCopiedOnlyWithRoomForItsTerminator) {
  std::array<char, 8> output;
  output.fill('#');
  EXPECT_EQ(Escape(kGetTechnology, {}, 6, output.data()), 6u);
  EXPECT_EQ(std::string(output.data(), 8), "########");
  EXPECT_EQ(Escape(kGetTechnology, {}, 0, nullptr), 6u);
  EXPECT_EQ(Escape(kGetTechnology, {}, 7, output.data()), 1u);
  // The length 8 is given so that the terminator inside the literal counts; the last '#' shows
  // that nothing was written behind it.
  EXPECT_EQ(std::string(output.data(), 8), std::string("PCL XL\0#", 8));
}

TEST_F(ModelEscapes, CopyCountIsLimitedAndAnswersThePreviousCount) {
  struct Case {
    int16_t requested;
    ULONG result;  // the count before
    int32_t applied;
  };
  // The model starts at 1 copy and allows 999.
  const Case cases[] = {{5000, 1, 999}, {-3, 999, 1}, {12, 1, 12}};
  for (const Case& c : cases) {
    std::array<uint8_t, 4> output{};
    // -3 goes out as 0x0000FFFD. Read as a 32-bit number that would be 65,533 and end up at 999,
    // so the expected 1 shows that the low 16 bits are taken as a signed value and raised to the
    // minimum.
    EXPECT_EQ(Escape(kSetCopyCount, Word32(static_cast<uint16_t>(c.requested)), 4, output.data()),
              c.result)
        << c.requested;
    // The output holds the count now in force, while the result holds the one before. The cases
    // therefore form a chain and must stay in order: 1, then 999, then 1, then 12.
    EXPECT_EQ(static_cast<int32_t>(ReadWord32(output.data())), c.applied) << c.requested;
  }
}

TEST_F(ModelEscapes, WatermarkRecordIsTakenOnlyWhole) {
  // One byte longer than a record, so that the case with 13 bytes reads memory that belongs to the
  // array.
  std::array<uint8_t, WatermarkRecord::kSize + 1> record{};
  WatermarkRecord::Write(record.data(), {WatermarkRecord::kModeOn, 0x00336699});
  // Taken through either entry point; the answer is 0 all the same.
  EXPECT_EQ(device_->Escape(kWatermark, 12, record.data(), 0, nullptr), 0u);
  // The escape answers 0 whether it took the record or not, so the device's state is the only
  // evidence of success here and in the refused cases below.
  EXPECT_EQ(device_->GetWatermarkMode(), 1);
  EXPECT_EQ(device_->GetWatermarkColour(), 0x00336699u);
  WatermarkRecord::Write(record.data(), {WatermarkRecord::kModeOff, 0x00112233});
  // The same record format through the drawing entry point; mode and colour both change, which
  // shows that switching off also takes over the colour.
  EXPECT_EQ(device_->DrawEscape(kWatermark, nullptr, nullptr, 12, record.data()), 0u);
  EXPECT_EQ(device_->GetWatermarkMode(), 0);
  EXPECT_EQ(device_->GetWatermarkColour(), 0x00112233u);

  // Mode on and white differ from the state left by the last record, so accepting any of the
  // refused cases would show in both values.
  WatermarkRecord::Write(record.data(), {WatermarkRecord::kModeOn, 0x00FFFFFF});
  std::array<uint8_t, WatermarkRecord::kSize> foreign = {};
  std::memcpy(foreign.data(), record.data(), foreign.size());
  // Flipping one bit in the first byte is enough to spoil the tag; the size and the rest of the
  // record stay valid.
  foreign[0] ^= 1;
  struct Case {
    const char* name;
    const void* input;
    ULONG size;
  };
  const Case refused[] = {{"11 bytes", record.data(), 11},
                          {"13 bytes", record.data(), 13},
                          {"no input", nullptr, 12},
                          {"another tag", foreign.data(), 12}};
  for (const Case& c : refused) {
    EXPECT_EQ(device_->Escape(kWatermark, c.size, const_cast<void*>(c.input), 0, nullptr), 0u);
    EXPECT_EQ(device_->GetWatermarkMode(), 0) << c.name;
    EXPECT_EQ(device_->GetWatermarkColour(), 0x00112233u) << c.name;
  }
}

// An escape that the device does not know and a PostScript escape on a PCL XL back end look the
// same to the caller: 0 and ERROR_INVALID_PARAMETER. The same holds for the drawing and font entry
// points.
TEST_F(ModelEscapes, UnknownEscapesAndPostScriptEscapesAnswerZeroWithAnError) {
  const ULONG escapes[] = {
      kEpsPrinting, kPostScriptIgnore, kOpenChannel, kPostScriptPassThrough, kDownloadHeader, 4096,
      12345};
  for (ULONG escape : escapes) {
    EngSetLastError(0);
    // An output size of 4 is claimed with a null pointer, so a refused escape must turn back
    // before it writes.
    EXPECT_EQ(Escape(escape, Word32(1), 4, nullptr), 0u) << escape;
    EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_PARAMETER)) << escape;
  }
  // kPostScriptIgnore was among the refused escapes with the value 1; the state must not have
  // changed although the number and its input were well formed.
  EXPECT_EQ(device_->GetIgnoreOutput(), 0);
  EngSetLastError(0);
  EXPECT_EQ(device_->DrawEscape(kPassThrough, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  EngSetLastError(0);
  EXPECT_EQ(device_->FontManagement(nullptr, 0x303, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  std::vector<uint8_t> number = Word16(kPostScriptPassThrough);
  EXPECT_EQ(device_->FontManagement(nullptr, kFontEscapeSupport, 2, number.data(), 0, nullptr), 0u)
      << "a PostScript escape on PCL XL";
}

TEST_F(ModelEscapes, RefusedCallsAnswerZero) {
  // Set after the fixture's full start, so the job state alone explains the refusals.
  // QUERYESCSUPPORT asked about itself gives 1 in a running job and 0 here.
  device_->SetJobState(GNTPrinterDevice::kJobNotEnabled);
  std::vector<uint8_t> number = Word32(QUERYESCSUPPORT);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, number), 0u);
  EXPECT_EQ(device_->DrawEscape(kPassThroughToPclXl, nullptr, nullptr, 4, number.data()), 0u);
  EXPECT_EQ(device_->FontManagement(nullptr, kFontEscapeSupport, 4, number.data(), 0, nullptr), 0u);
}

// --- PostScript --------------------------------------------------------------------------------

// The root of the device tree, which keeps the commands the device plays
// into it on their way to the printer and its PostScript back end.
class KeepingRoot : public GPeripheralComposite {
 public:
  KeepingRoot() : GPeripheralComposite("Root", nullptr, nullptr, 353, 0, 6, 2) {}
  KeepingRoot(const KeepingRoot&) = default;
  // Returns the derived type, so a copy made through the base class still records commands.
  RWCollectable* copy() const override { return new KeepingRoot(*this); }

  GCommandBase* ProcessCommand(GCommandBase* command) override {
    // Recorded first and then handed to the base class, so the printer and its PostScript back end
    // below still receive every command.
    Keep(command);
    return GPeripheralComposite::ProcessCommand(command);
  }

  std::vector<int32_t> paths;  // the closed mark of each path played
  // Runs parallel to `paths`: the entry at an index gives the number of children of the path at
  // the same index.
  std::vector<uint32_t> pathChildren;
  std::vector<uint16_t> kinds;
  std::vector<uint8_t> data;
  std::vector<int32_t> headers;
  int documents = 0;

 private:
  void Keep(GCommandBase* command) {
    // Commands may arrive nested, so composites are walked depth first and their children land in
    // the lists in playing order. A child that is no command becomes null through the cast,
    // matches none of the branches and is skipped.
    if (auto* composite = dynamic_cast<GCommandComposite*>(command)) {
      for (uint32_t i = 0; i < composite->Children().Children().Count(); ++i) {
        Keep(dynamic_cast<GCommandBase*>(composite->Children().Children().At(i).Get()));
      }
    } else if (auto* passThrough = dynamic_cast<GPassThroughCommand*>(command)) {
      kinds.push_back(passThrough->GetKind());
      data.insert(data.end(), passThrough->GetData(),
                  passThrough->GetData() + passThrough->GetLength());
    } else if (auto* header = dynamic_cast<GDownloadHeaderCommand*>(command)) {
      headers.push_back(header->GetHeader());
    } else if (dynamic_cast<GDocumentStart*>(command) != nullptr) {
      ++documents;
    } else if (auto* path = dynamic_cast<GPathGraphic*>(command)) {
      paths.push_back(path->IsClosed());
      pathChildren.push_back(path->Children().Children().Count());
    }
  }
};

class PostScriptEscapes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device is given this root in SetPrinter below; the fixture keeps the plain pointer only
    // to look at the recorded lists and does not delete it.
    kept_ = new KeepingRoot;
    auto* printer = new GPrinter("Printer", nullptr, nullptr, AttributeId::kPrinter);
    printer->AddChild(new GPostScript("PostScript", nullptr, nullptr,
                                      AttributeId::kPrinterLanguageChain, 0, 6, 2));
    kept_->AddChild(printer);
    device_.SetPrinter(kept_);
    GConfiguration* configuration = device_.GetDeviceConfiguration();
    ASSERT_NE(configuration, nullptr);
    auto* sets = new GConfiguration(AttributeId::kCapabilitySets);
    // The set hangs in the configuration before ResetForJob is called, and the assertion on
    // GetCapabilityFlag checks that the device has taken the permission over.
    sets->AddChild(new GCapabilities(565, 1));  // pass-through permitted
    configuration->AddChild(sets);
    device_.channel = &channel_;
    device_.ResetForJob();
    ASSERT_EQ(device_.IsPostScript(), 1);
    ASSERT_EQ(device_.GetCapabilityFlag(), 1);
    device_.EnterDocument();
  }

  ULONG Escape(ULONG escape, std::vector<uint8_t> input, ULONG outputSize = 0,
               void* output = nullptr) {
    return device_.Escape(escape, static_cast<ULONG>(input.size()),
                          input.empty() ? nullptr : input.data(), outputSize, output);
  }

  // Declared above `device_`, so it is destroyed later: the device keeps a pointer to it for the
  // documents it starts.
  CapturingChannel channel_;
  // Has no printer handle; its names are given directly and its back end comes from the tree built
  // in SetUp, so no spooler entry or model file is needed.
  EscapeDevice device_{nullptr, RWWString(u"PostScript printer"), RWWString(u"KQ Model 5"),
                       RWWString(u"LPT1:")};
  KeepingRoot* kept_ = nullptr;  // the device's root
};

// Runs the escapes that only switch state, in pairs of on and off. An input that is too short must
// answer 0 and leave the state as it was, which is why the value is read again after each refusal.
TEST_F(PostScriptEscapes, EscapesSetTheDeviceState) {
  EXPECT_EQ(Escape(kPostScriptIgnore, Word16(1)), 1u);
  EXPECT_EQ(device_.GetIgnoreOutput(), 1);
  EXPECT_EQ(Escape(kPostScriptIgnore, {0}), 0u) << "one byte is no 16-bit value";
  EXPECT_EQ(device_.GetIgnoreOutput(), 1);
  EXPECT_EQ(Escape(kPostScriptIgnore, Word16(0)), 1u);
  EXPECT_EQ(device_.GetIgnoreOutput(), 0);

  EXPECT_FALSE(device_.HasEpsPrinting());
  EXPECT_EQ(Escape(kEpsPrinting, {1, 0, 0}), 0u) << "three bytes are no 32-bit value";
  EXPECT_FALSE(device_.HasEpsPrinting());
  // Once set, the mode is read through GetEpsPrinting; before that HasEpsPrinting is false, so a
  // setting that was not made can be told from one that is 0.
  EXPECT_EQ(Escape(kEpsPrinting, Word32(1)), 1u);
  EXPECT_EQ(device_.GetEpsPrinting(), 1);
  EXPECT_EQ(Escape(kEpsPrintingOff, {}), 1u);
  EXPECT_EQ(device_.GetEpsPrinting(), 0);

  EXPECT_EQ(Escape(kOpenChannel, {}), 1u);
  EXPECT_EQ(device_.GetChannelMode(), GNTPrinterDevice::kChannelOpen);
  EXPECT_EQ(Escape(kCloseChannel, {}), 1u);
  EXPECT_EQ(device_.GetChannelMode(), 0);

  EXPECT_EQ(Escape(36, {}), 1u) << "taken without effect";
  EngSetLastError(0);
  // Unlike 36 above, this number is not taken at all: it answers 0 with an error, and
  // SupportQueriesOfPostScriptEscapes gets 0 for it too.
  EXPECT_EQ(Escape(4102, {}), 0u);
  EXPECT_EQ(EngGetLastError(), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
}

TEST_F(PostScriptEscapes, SupportQueriesOfPostScriptEscapes) {
  struct Case {
    ULONG number;
    ULONG expected;
  };
  // 4099 is the device capabilities escape, which QUERYESCSUPPORT reports as supported on the PCL
  // XL model but which this query answers with 0, since it covers PostScript escapes only.
  const Case cases[] = {{kEpsPrinting, 1},
                        {kPostScriptData, 1},
                        {kPostScriptPassThrough, 1},
                        {kDownloadHeader, 1},
                        {4099, 0},
                        {4102, 0},
                        {20555, 0},
                        {20557, 1}};
  for (const Case& c : cases) {
    // The buffer holds four bytes in each round and only the stated size changes. Two are enough
    // for the number, so 2, 3 and 4 must give the same answer.
    for (size_t size : {2, 3, 4}) {
      std::vector<uint8_t> number = Word32(c.number);
      EXPECT_EQ(device_.FontManagement(nullptr, kFontEscapeSupport, static_cast<ULONG>(size),
                                       number.data(), 0, nullptr),
                c.expected)
          << c.number << " in " << size << " bytes";
    }
    // 33 would fit into one byte, but a 16-bit number is expected and one byte is refused for all
    // the cases.
    std::vector<uint8_t> oneByte = {static_cast<uint8_t>(c.number)};
    EXPECT_EQ(device_.FontManagement(nullptr, kFontEscapeSupport, 1, oneByte.data(), 0, nullptr),
              0u);
  }
  // Applications flagged so keep POSTSCRIPT_DATA to themselves.
  device_.SetAppFlags(0x10000000);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, Word32(kPostScriptData)), 0u);
  // The flag blocks the escape itself as well as its support query, although the same escape is
  // accepted in the other tests of this fixture.
  EXPECT_EQ(Escape(kPostScriptData, Counted(Payload(4, 1))), 0u);
}

// The first data of a job must not arrive before the document start. The pass-through escape
// therefore starts the pending document itself and opens the channel, and the three escapes that
// follow one another share a single stream.
TEST_F(PostScriptEscapes, PassThroughStartsThePendingDocumentAndArrivesInOrder) {
  device_.SetDocumentPending(u"Pending", u"out");
  const std::vector<uint8_t> first = Payload(10, 5);
  const std::vector<uint8_t> second = Payload(70001, 77);
  const std::vector<uint8_t> third = Payload(3, 200);
  EXPECT_EQ(Escape(kPassThrough, Counted(first)), 10u);
  // Already 1 after the first escape: the start went out together with it and not at some later
  // flush.
  EXPECT_EQ(kept_->documents, 1);
  EXPECT_EQ(device_.IsDocumentStarted(), 1);
  EXPECT_EQ(device_.GetChannelMode(), GNTPrinterDevice::kChannelOpen);
  // 70,001 bytes exceed one command, so this payload travels in pieces between two short ones and
  // tests their order.
  EXPECT_EQ(Escape(kPostScriptPassThrough, Counted(second)), 70001u);
  EXPECT_EQ(Escape(kPostScriptData, Counted(third)), 3u);
  // The sizes stand for no input at all, half a count and a count without data. With two bytes of
  // value 1 the count claims 257 bytes that are not there, and nothing may be read or sent.
  for (size_t size : {0, 1, 2}) {
    EXPECT_EQ(Escape(kPostScriptPassThrough, std::vector<uint8_t>(size, 1)), 0u) << size;
  }
  // Commands may still wait in the command stage; without the flush the comparison could miss the
  // end of the data.
  ASSERT_EQ(device_.GetCommandStage().Flush(), 0);

  std::vector<uint8_t> all = first;
  all.insert(all.end(), second.begin(), second.end());
  all.insert(all.end(), third.begin(), third.end());
  // Compared inside EXPECT_TRUE so that a failure prints the number of bytes instead of two lists
  // of 70,014 entries.
  EXPECT_TRUE(kept_->data == all) << kept_->data.size() << " bytes arrived";
  for (uint16_t kind : kept_->kinds) EXPECT_EQ(kind, 768);
}

TEST_F(PostScriptEscapes, DownloadHeaderNamesTheProcedureSetWhereItFits) {
  struct Case {
    const char* name;
    ULONG outputSize;
    std::string expected;  // the output afterwards
  };
  device_.SetDocumentPending(u"Headers", u"out");
  ASSERT_EQ(device_.StartDocumentIfPending(0), 0);
  // The name has 16 characters and needs 17 bytes. With 16 the caller gets an empty string, a lone
  // terminator in the first byte, and not a cut-off name. With a single byte the output is left
  // alone. The lengths are given because the strings contain zeros.
  const Case cases[] = {
      {"room for the name", 20, std::string("KQ_Standard_Proc\0###", 20)},
      {"one byte short", 16, std::string("\0###############", 16)},
      {"one byte", 1, std::string("#", 1)},
  };
  for (const Case& c : cases) {
    std::string output(c.outputSize, '#');
    // The answer is 1 in all three cases, so it tells the caller that the header was sent and not
    // that the name fitted into the buffer.
    EXPECT_EQ(Escape(kDownloadHeader, Word16(19), c.outputSize, output.data()), 1u) << c.name;
    EXPECT_EQ(output, c.expected) << c.name;
  }
  EXPECT_EQ(kept_->headers, (std::vector<int32_t>{19, 19, 19}));
}

// --- VDP forms and recorded paths ----------------------------------------------------------------

constexpr ULONG kVdpBegin = vdp::kBeginEscape;
constexpr ULONG kVdpEnd = vdp::kEndEscape;
constexpr ULONG kVdpPlay = vdp::kPlayEscape;
constexpr ULONG kVdpDelete = vdp::kDeleteEscape;
constexpr ULONG kVdpCapability = vdp::kCapabilityEscape;

// A 76-byte VDP request: `name` (copied as it is, at most 32 bytes), the
// form intent, the bounding box and the form matrix.
std::vector<uint8_t> VdpRequest(const std::string& name, uint16_t intent = 0,
                                std::array<uint16_t, 4> box = {0, 0, 100, 50},
                                std::array<float, 6> matrix = {1, 0, 0, 1, 0, 0}) {
  // Starts as zeros, so a name shorter than its field is terminated by what is left of it. A name
  // of 32 characters fills the field and has no terminator, which the tests use as a malformed
  // name.
  std::vector<uint8_t> request(vdp::kRequestSize, 0);
  // The first field carries the record's own size, 76; the device checks it, as the request with
  // 75 shows.
  request[0] = vdp::kRequestSize;
  std::memcpy(request.data() + vdp::kNameOffset, name.data(),
              std::min<size_t>(name.size(), vdp::kNameSize));
  std::memcpy(request.data() + vdp::kIntentOffset, &intent, 2);
  std::memcpy(request.data() + vdp::kBoxOffset, box.data(), 8);
  std::memcpy(request.data() + vdp::kMatrixOffset, matrix.data(), 24);
  return request;
}

// The printer's VDP capability set and the job setting that enables forms.
class VdpForms : public PostScriptEscapes {
 protected:
  void SetUp() override {
    // The base class has to run first, because it creates the capability sets that this fixture
    // looks up and extends.
    PostScriptEscapes::SetUp();
    GConfiguration* configuration = device_.GetDeviceConfiguration();
    auto* sets =
        dynamic_cast<GConfiguration*>(configuration->FindById(AttributeId::kCapabilitySets));
    ASSERT_NE(sets, nullptr);
    const uint32_t bits[] = {1, 2};
    sets->AddChild(new GCapabilities(750, 12, bits, 2));
    EnableForms(1);
    device_.SetDocumentPending(u"Forms", u"out");
    // The document is started here, so the tests find only the output of their own VDP escapes in
    // the recorded data.
    ASSERT_EQ(device_.StartDocumentIfPending(0), 0);
  }
  void EnableForms(int16_t value) {
    // Builds a new tree for each change. The device clones it when it needs job settings, and
    // FormsNeedTheJobSetting relies on the next escape seeing the new value without a refresh.
    auto settings = std::make_unique<GAttributeComposite>(0);
    auto* document = new GAttributeComposite(AttributeId::kDocumentTemplate);
    document->AddChild(new GValueAttribute(value, 702));
    settings->AddChild(document);
    device_.jobSettings = std::move(settings);
  }
  // What the back end received since the last call.
  std::string Sent() {
    // Flushed before reading, since commands may still be held back, and emptied afterwards, so
    // that each call shows only what was sent in between.
    EXPECT_EQ(device_.GetCommandStage().Flush(), 0);
    std::string text(kept_->data.begin(), kept_->data.end());
    kept_->data.clear();
    return text;
  }
  ULONG End(const std::string& name, std::vector<uint8_t>* reply) {
    // The fill of 0xEE keeps bytes that the device did not write from passing as zeros or as a
    // terminator.
    reply->assign(76, 0xEE);
    return Escape(kVdpEnd, VdpRequest(name), 76, reply->data());
  }
};

// The store preamble: the STORE procedure copying the job stream into the
// file up to the end marker, and nfexec, with the form's name after the
// closing "/".
const std::string kStorePreamble = vdp::kStorePreamble;

// Follows one form through its whole life: begin writes the definition and starts storing, end
// closes the file and answers the form's name, play sends only a matrix and the name, and delete
// removes both the file and the device's memory of it.
TEST_F(VdpForms, ALogoIsStoredPlayedTwiceAndDeleted) {
  // The length is checked by itself because the next test looks for the form's name at offset 795
  // behind the preamble.
  ASSERT_EQ(kStorePreamble.size(), 795u);
  for (const char* part : {"/STORE % <pathname> store -\n",
                           "/srcfile currentfile 0 (%%VDP_ENDFORM) /SubFileDecode filter def\n",
                           "/nfexec { /Form findresource /KQ_execform where {pop KQ_execform}\n"}) {
    EXPECT_NE(kStorePreamble.find(part), std::string::npos) << part;
  }
  // The preamble ends in the slash of a PostScript name, so the form's own name must follow
  // without anything between: "/" and "Logo" make /Logo.
  EXPECT_EQ(kStorePreamble.back(), '/');
  std::array<uint8_t, 2> capability{};
  EXPECT_EQ(Escape(kVdpCapability, {}, 2, capability.data()), 1u);
  // Capability bits are counted from 1: bit 1 gives 0x1 and bit 2 gives 0x2, together 0x3, low
  // byte first in the two bytes of the answer.
  EXPECT_EQ(capability[0] | capability[1] << 8, 0x3) << "capability bits 1 and 2";

  ASSERT_EQ(Escape(kVdpBegin, VdpRequest("Logo", 1, {10, 20, 300, 400})), 1u);
  // Order matters in this text. The dictionary is defined first, then STORE begins to copy the job
  // stream into the file, so the line after it that disables showpage becomes the first line of
  // the stored form and keeps its content from ejecting a page.
  EXPECT_EQ(Sent(), kStorePreamble +
                        "Logo\n<<\n /FormType 1\n /Matrix [ 1 0 0 1 0 0 ]\n /FormIntent 1"
                        "\n  /PaintProc\n {\n    begin\n     1 dict begin\n     gsave\n"
                        "     (%disk0%KQ_VDP1.0/Logo.ps) run\n     grestore\n     end\n    end\n"
                        " } bind\n /BBox [ 10 20 300 400 ]\n>> /Form defineresource pop\n"
                        "(%disk0%KQ_VDP1.0/Logo.ps) STORE\n\n  /showpage {} def\n");
  EXPECT_EQ(kept_->headers, (std::vector<int32_t>{19}));
  EXPECT_EQ(Escape(kVdpPlay, VdpRequest("Logo")), 0u) << "no play while the form is open";

  std::vector<uint8_t> reply;
  ASSERT_EQ(End("Logo", &reply), 1u);
  // The marker is what the stored copy ends at, so it must stand on a line of its own behind the
  // form's content.
  EXPECT_EQ(Sent(), "%%VDP_ENDFORM\n");
  EXPECT_EQ(reply[0], 76);
  // Read as a C string from offset 4, which works only if the device wrote a terminator behind the
  // name.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.data()) + 4), "Logo");
  EXPECT_EQ(reply[36] | reply[37] << 8, 0x0600);

  // Whole numbers are written without a point and others with four decimals and no leading zero:
  // 0.5 becomes .5000, -2.25 becomes -2.2500 and 0.0003 becomes .0003. The bounding box plays no
  // part here.
  ASSERT_EQ(Escape(kVdpPlay, VdpRequest("Logo", 0, {}, {1, 0, 0, 0.5f, -2.25f, 0.0003f})), 1u);
  EXPECT_EQ(Sent(),
            "gsave\n[  1   0   0   .5000  -2.2500   .0003   ] concat\n/Logo nfexec\ngrestore\n");
  ASSERT_EQ(Escape(kVdpPlay, VdpRequest("Logo", 0, {}, {2, 0, 0, 2, 100, 200})), 1u);
  EXPECT_NE(Sent().find("[  2   0   0   2   100   200   ] concat"), std::string::npos);

  ASSERT_EQ(Escape(kVdpDelete, VdpRequest("Logo")), 1u);
  // The command names the file by the same path that begin stored it under; afterwards the name is
  // unknown, so a second delete and a play are refused.
  EXPECT_EQ(Sent(), "(%disk0%KQ_VDP1.0/Logo.ps) deletefile\n");
  EXPECT_EQ(Escape(kVdpDelete, VdpRequest("Logo")), 0u);
  EXPECT_EQ(Escape(kVdpPlay, VdpRequest("Logo")), 0u);
  // Covers both refused calls above at once: neither may have left a byte in the stream.
  EXPECT_EQ(Sent(), "");
}

TEST_F(VdpForms, UnsafeOrTakenNamesAreReplacedAndBadRequestsSendNothing) {
  struct Case {
    std::string name;  // as the application sends it
    std::string stored;
  };
  // The number in a replacement name rises only when one is handed out: the accepted name between
  // KQVDPFORM5 and KQVDPFORM6 uses none. The same good name is replaced the second time because
  // the first form still holds it.
  const Case cases[] = {{"my form", "KQVDPFORM1"},
                        {"", "KQVDPFORM2"},
                        {"../up", "KQVDPFORM3"},
                        {"a(b)", "KQVDPFORM4"},
                        {std::string(32, 'x'), "KQVDPFORM5"},
                        {"Good-name_1.v2", "Good-name_1.v2"},
                        {"Good-name_1.v2", "KQVDPFORM6"}};
  for (const Case& c : cases) {
    ASSERT_EQ(Escape(kVdpBegin, VdpRequest(c.name)), 1u) << c.name;
    const std::string sent = Sent();
    // Looks at the end of the fixed preamble, 795 bytes in, for the stored name and the three
    // characters that follow it, a line feed and "<<".
    EXPECT_EQ(sent.compare(795, c.stored.size() + 3, c.stored + "\n<<"), 0) << c.name;
    EXPECT_NE(sent.find("(%disk0%KQ_VDP1.0/" + c.stored + ".ps) STORE"), std::string::npos);
    std::vector<uint8_t> reply;
    ASSERT_EQ(End(c.name, &reply), 1u) << "the end repeats the name sent at begin: " << c.name;
    // The reply carries the stored name, which is how the application learns what to use for play
    // and delete.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.data()) + 4), c.stored);
    // Takes the end marker out of the recorded data, so the next round's text begins with the
    // preamble and the offset 795 fits again.
    Sent();
  }

  // An end under another name fails and forgets the form.
  ASSERT_EQ(Escape(kVdpBegin, VdpRequest("Dropped")), 1u);
  Sent();
  std::vector<uint8_t> reply;
  // The open form is matched by the name given at begin. After a mismatch it is dropped for good,
  // so the play that follows is refused although a begin had succeeded.
  EXPECT_EQ(End("Other", &reply), 0u);
  EXPECT_EQ(Escape(kVdpPlay, VdpRequest("Dropped")), 0u);

  // A refused request must answer 0 and leave the stream untouched. The first use also covers the
  // failed end and play above, since their output was not collected before.
  const auto refused = [&](const char* what, ULONG escape, std::vector<uint8_t> request) {
    EXPECT_EQ(Escape(escape, request), 0u) << what;
    EXPECT_EQ(Sent(), "") << what;
  };
  std::vector<uint8_t> wrongSize = VdpRequest("KQVDPFORM1");
  // The buffer still has 76 bytes; only the size stated inside is wrong. The next case turns this
  // round, with a right field and a short buffer.
  wrongSize[0] = 75;
  refused("record size 75", kVdpPlay, wrongSize);
  const std::vector<uint8_t> whole = VdpRequest("KQVDPFORM1");
  refused("60 bytes given", kVdpPlay, std::vector<uint8_t>(whole.begin(), whole.begin() + 60));
  refused("never defined", kVdpPlay, VdpRequest("Never"));
  // At begin such a name was replaced by KQVDPFORM5, but a play has nothing to replace and refuses
  // it.
  refused("no zero in 32 bytes", kVdpPlay, VdpRequest(std::string(32, 'x')));
  refused("not a number", kVdpPlay,
          VdpRequest("KQVDPFORM1", 0, {}, {1, 0, 0, 1, std::nanf(""), 0}));
  // 3e9 is larger than 2,147,483,647, the greatest signed 32-bit number, and so cannot be written
  // as a whole number in the matrix.
  refused("beyond 32 bits", kVdpPlay, VdpRequest("KQVDPFORM1", 0, {}, {1, 0, 0, 1, 3e9f, 0}));
  refused("delete of a stranger", kVdpDelete, VdpRequest("Never"));
  refused("20555", 20555, VdpRequest("KQVDPFORM1"));
  // The same form plays once the request is sound, which shows that the cases above failed because
  // of their requests and not because the form was missing.
  EXPECT_EQ(Escape(kVdpPlay, VdpRequest("KQVDPFORM1")), 1u);
  EXPECT_NE(Sent().find("/KQVDPFORM1 nfexec"), std::string::npos);
}

TEST_F(VdpForms, FormsNeedTheJobSetting) {
  // The capability set from SetUp stays in place, so the job setting alone decides here. The
  // printer's ability and the job's permission are both needed.
  EnableForms(0);
  EXPECT_EQ(Escape(kVdpBegin, VdpRequest("Logo")), 0u);
  EXPECT_EQ(Sent(), "");
  EnableForms(1);
  EXPECT_EQ(Escape(kVdpBegin, VdpRequest("Logo")), 1u);
}

// A printer without VDP capabilities computes a capability word of 0 at the
// first check, and every later check answers 0.
TEST_F(PostScriptEscapes, WithoutCapabilitiesFormsEndAfterTheFirstCheck) {
  auto settings = std::make_unique<GAttributeComposite>(0);
  auto* document = new GAttributeComposite(AttributeId::kDocumentTemplate);
  document->AddChild(new GValueAttribute(1, 702));
  settings->AddChild(document);
  device_.jobSettings = std::move(settings);
  // Succeeds although capability set 750 is absent, because this is the call that computes the
  // word. The end is then the second check, so the form just opened cannot be completed.
  EXPECT_EQ(Escape(kVdpBegin, VdpRequest("Logo")), 1u);
  std::vector<uint8_t> reply(76);
  EXPECT_EQ(Escape(kVdpEnd, VdpRequest("Logo"), 76, reply.data()), 0u);
  EXPECT_EQ(Escape(kVdpBegin, VdpRequest("Logo")), 0u);
}

// A form stored on Ghostscript's RAM disk shows only where it is played.
TEST_F(VdpForms, GhostscriptDrawsTheFormOnlyWherePlayed) {
  GhostscriptOrSkip();
  std::string job = "%!PS\n";
  ASSERT_EQ(Escape(kVdpBegin, VdpRequest("Logo", 0, {0, 0, 72, 72})), 1u);
  job += Sent();
  // Stands between begin and end in the job, where STORE reads it as data. It paints 72 x 36
  // points at the origin, so it would show in the page's lower left corner if it were drawn at
  // once.
  job += "0 0 72 36 rectfill\n";  // the form's content, stored and not drawn
  std::vector<uint8_t> reply;
  ASSERT_EQ(End("Logo", &reply), 1u);
  job += Sent();
  ASSERT_EQ(Escape(kVdpPlay, VdpRequest("Logo", 0, {}, {1, 0, 0, 1, 100, 100})), 1u);
  ASSERT_EQ(Escape(kVdpPlay, VdpRequest("Logo", 0, {}, {1, 0, 0, 1, 300, 500})), 1u);
  ASSERT_EQ(Escape(kVdpDelete, VdpRequest("Logo")), 1u);
  // The output of both plays and the delete is collected in one go. The delete comes before
  // showpage, which does no harm, since the form was already painted at both places.
  job += Sent() + "showpage\n";
  // Points the form's path at the RAM disk, so no printer disk is needed. The loop ends because
  // the new text does not contain the one searched for.
  for (size_t at = job.find("%disk0%"); at != std::string::npos; at = job.find("%disk0%"))
    job.replace(at, 7, "%ram%");
  // At 72 dots per inch one point is one pixel, so the form's sizes in points can be used as pixel
  // counts below.
  const auto pages = RenderPostScript(job, 72, false, "vdp");
  ASSERT_EQ(pages.size(), 1u);
  const PsRaster& page = pages[0];
  // PostScript y grows upwards: a play at (x, y) inks rows H-y-36 .. H-y.
  const auto inkAt = [&](int x, int y) {
    // Turns the lower edge in PostScript into rows counted from the top: on a page 792 high, y =
    // 100 covers rows 656 to 692.
    return page.InkIn(x, page.height - y - 36, x + 72, page.height - y);
  };
  // The area is 72 x 36 = 2,592 pixels. The tolerance of 108, one row and one column, allows for
  // edges that fall on a neighbouring pixel.
  EXPECT_NEAR(inkAt(100, 100), 72 * 36, 72 + 36);
  EXPECT_NEAR(inkAt(300, 500), 72 * 36, 72 + 36);
  // The whole page may hold only the ink of the two plays, 5,184 pixels, so a form drawn while it
  // was being stored would exceed the limit.
  EXPECT_NEAR(page.InkIn(0, 0, page.width, page.height), 2 * 72 * 36, 2 * (72 + 36))
      << "nowhere else";
}

// Begin and end escapes nest and answer the depth they leave behind. Only the outermost end acts
// on the path: with a render mode other than 0 it is drawn and forgotten, with 0 it is kept until
// a clip escape takes it.
TEST_F(PostScriptEscapes, RecordedPathsAreDrawnWhenShownAndKeptForClipping) {
  device_.SetDocumentPending(u"Paths", u"out");
  ASSERT_EQ(device_.StartDocumentIfPending(0), 0);
  const auto record = [&](uint16_t renderMode, bool nested) {
    EXPECT_EQ(Escape(kBeginPath, {}), 1u);
    device_.GetOrCreateCurrentPath()->AddChild(new GPathGraphic);
    if (nested) {
      EXPECT_EQ(Escape(kBeginPath, {}), 2u);
      device_.GetOrCreateCurrentPath()->AddChild(new GPathGraphic);
      // The inner end asks for mode 2, yet no path of its own is drawn: its child joins the outer
      // path, which is then recorded once with 2 children.
      EXPECT_EQ(Escape(kEndPath, Word16(2)), 1u);
    }
    EXPECT_EQ(Escape(kEndPath, Word16(renderMode)), 0u) << "the depth after closing";
  };
  record(1, false);
  record(2, true);
  ASSERT_EQ(device_.GetCommandStage().Flush(), 0);
  // Render mode 1 gives an open path with the mark 0 and mode 2 a closed one with the mark 1, in
  // the order in which they were recorded.
  EXPECT_EQ(kept_->paths, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(kept_->pathChildren, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(device_.GetCurrentPath(), nullptr) << "a drawn path is forgotten";

  // Without display the path waits for the clip that takes it.
  record(0, false);
  ASSERT_EQ(device_.GetCommandStage().Flush(), 0);
  // Still the two paths from before, so the third recording sent nothing even after a flush.
  EXPECT_EQ(kept_->paths.size(), 2u);
  ASSERT_NE(device_.GetCurrentPath(), nullptr);
  // The clip uses the waiting path up: it answers 1, and afterwards the device has no current path
  // for a second clip.
  EXPECT_EQ(Escape(kClipToPath, Word16(2)), 1u);
  EXPECT_EQ(device_.GetCurrentPath(), nullptr);
}

}  // namespace
