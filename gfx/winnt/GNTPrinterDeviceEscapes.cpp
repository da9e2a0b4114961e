// The device's escapes and font-management calls: the support query, the
// copy count, application data passed through to the printer, the
// technology string, the extended device capabilities, the watermark record,
// the PostScript escapes, and GETFACENAME and DOWNLOADFACE.
//
// Every buffer an application hands over is read and written only as far as
// its size says: a value that needs more bytes than the input holds, or an
// answer that needs more room than the output has, makes the escape answer 0
// and leaves the output as it was. Pass-through data longer than a command
// can carry (its length is 16-bit) goes as several commands in order.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontDescription.h"
#include "device/GPdlDevice.h"
#include "device/GPeripheralBase.h"
#include "device/GRangeAttribute.h"
#include "device/GStringAttribute.h"
#include "driver/WatermarkRecord.h"
#include "foundation/GClassIds.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GDownloadFace.h"
#include "graphics/GDownloadHeaderCommand.h"
#include "graphics/GFontBase.h"
#include "graphics/GPassThroughBuffer.h"
#include "graphics/GPassThroughCommand.h"
#include "pdl/postscript/GPostScript.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GNTVdpForms.h"

namespace {

// Escape numbers.
constexpr ULONG kQueryEscSupport = 8;
constexpr ULONG kSetCopyCount = 17;
constexpr ULONG kPassThrough = 19;
constexpr ULONG kGetTechnology = 20;
constexpr ULONG kEpsPrinting = 33;
constexpr ULONG kPostScriptData = 37;
constexpr ULONG kPostScriptIgnore = 38;
constexpr ULONG kBeginPath = 4096;
constexpr ULONG kClipToPath = 4097;
constexpr ULONG kEndPath = 4098;
constexpr ULONG kExtDeviceCaps = 4099;
constexpr ULONG kOpenChannel = 4110;
constexpr ULONG kDownloadHeaderEscape = 4111;
constexpr ULONG kCloseChannel = 4112;
constexpr ULONG kEpsPrintingOff = 4113;
constexpr ULONG kPostScriptPassThrough = 4115;
// The VDP form escapes and the size of their request records.
constexpr ULONG kVdpBegin = vdp::kBeginEscape;
constexpr ULONG kVdpEnd = vdp::kEndEscape;
constexpr ULONG kVdpPlay = vdp::kPlayEscape;
constexpr ULONG kVdpDelete = vdp::kDeleteEscape;
constexpr ULONG kVdpCapability = vdp::kCapabilityEscape;
constexpr ULONG kVdpRequestSize = vdp::kRequestSize;
constexpr ULONG kPassThroughToPclXlEscape = 19025;
constexpr ULONG kGetFaceName = 513;
constexpr ULONG kDownloadFace = 514;

// The PostScript escapes the PostScript back end answers without doing
// anything.
constexpr ULONG kPostScriptNoOps[] = {36, 42, 4100, 4101, 4105, 4107, 4108, 4109, 4114, 4116};
// The PostScript escapes a support query answers 1 for (37 aside).
constexpr ULONG kPostScriptSupported[] = {
    33,   36,   38,   42,   513,  514,  4096, 4097, 4098,  4100,  4101,  4105,  4107, 4108,
    4109, 4110, 4111, 4112, 4113, 4114, 4115, 4116, 20552, 20553, 20554, 20556, 20557};
// Font-management mode that asks whether a PostScript escape is supported.
constexpr ULONG kFontQueryEscapeSupport = 8;

// Application flag that keeps POSTSCRIPT_DATA from being passed through.
constexpr uint32_t kAppNoPostScriptData = 0x10000000;

// Capability set 133 (under the capability sets, 112): the bits that
// EXT_DEVICE_CAPS index 1 reports, each mapped to its answer bit.
constexpr int32_t kExtCapsSetId = 133;
// The position in this table is the capability bit number that GetExtDeviceCaps tests, and the
// value is what it ORs into the answer. A set with bits 1 and 3 answers 0x4 | 0x10, which is 0x14,
// so inserting or reordering entries changes what an application is told.
constexpr uint32_t kExtCapsBitValues[] = {0x2,    0x4,    0x2,    0x10,   0x20,  0x40,
                                          0x80,   0x100,  0x200,  0x400,  0x800, 0x1000,
                                          0x2000, 0x4000, 0x8000, 0x10000};

// The back end's technology string.
constexpr int32_t kTechnologyId = 560;

// Page-handling flags that mean the pages are rearranged (pass-through data
// would land on the wrong page).
constexpr int kPagesRearranged = 0x2 | 0x4;

// The most a pass-through command carries.
constexpr ULONG kLargestPiece = 0xFFFF;

constexpr ULONG kAnswerNo = 0;
constexpr ULONG kAnswerYes = 1;

// The array is taken by reference so that its length is deduced. A list that has decayed to a
// pointer does not compile here.
template <size_t N>
bool Listed(const ULONG (&list)[N], ULONG value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// A 16-bit value at the start of the input, when the input holds one.
std::optional<uint16_t> ReadU16(const void* input, ULONG size) {
  // An empty result lets a caller tell a missing value from a real 0, which matters where 0 is a
  // legal argument.
  if (input == nullptr || size < 2) return std::nullopt;
  uint16_t value = 0;
  // Copied byte by byte because the application's buffer need not be aligned for a 16-bit read.
  std::memcpy(&value, input, sizeof value);
  return value;
}

// The escape number a support query asks about: 32 bits when the input
// holds 4 bytes, 16 bits when it holds 2 or 3, none with fewer.
std::optional<ULONG> ReadEscapeNumber(const void* input, ULONG size) {
  if (input == nullptr || size < 2) return std::nullopt;
  // An input of 3 bytes gives its first two, and the third is ignored. The 16-bit value is
  // zero-extended into the ULONG.
  if (size < 4) return ReadU16(input, size);
  uint32_t value = 0;
  std::memcpy(&value, input, sizeof value);
  return value;
}

// Does no checking of its own: the caller must already know that the output is not null and holds
// four bytes.
void WriteU32(void* output, uint32_t value) { std::memcpy(output, &value, sizeof value); }

// Writes `text` and its terminator when `size` holds both, else an empty
// string when there is room for one byte. Nothing past `size`.
void WriteText(void* output, ULONG size, const char* text) {
  if (output == nullptr || size == 0) return;
  auto* bytes = static_cast<char*>(output);
  const size_t length = std::strlen(text);
  // The comparison is strict to leave a byte for the terminator. The 7 characters of "F012000"
  // need a size of 8; with 7 the output becomes an empty string, not a cut-off name.
  if (size > length) {
    std::memcpy(bytes, text, length + 1);
  } else {
    bytes[0] = 0;
  }
}

}  // namespace

// --- Entry operations ---------------------------------------------------------------------

ULONG GNTPrinterDevice::EscapeOnBitmap(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }

// Routes an escape by number after the call-state check. The general escapes are handled for any
// back end, and the rest fall to HandlePostScriptEscape. Sizes are checked either here or in the
// handler, depending on whether the handler is passed them, so a new case must settle which side
// does it.
ULONG GNTPrinterDevice::Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize,
                               PVOID output) {
  if (CheckCallState(kOpEscape) != kCallAllowed) return 0;
  const auto* bytes = static_cast<const uint8_t*>(input);
  switch (escape) {
    case kQueryEscSupport: {
      const std::optional<ULONG> number = ReadEscapeNumber(input, inputSize);
      return number ? QueryEscapeSupport(*number) : kAnswerNo;
    }
    case kSetCopyCount:
      return SetCopyCount(input, inputSize, output, outputSize);
    case kPassThrough:
      // The data follows its own 16-bit count, which is not read.
      if (bytes == nullptr || inputSize < 2) return 0;
      // An input of exactly 2 bytes leaves a size of 0, which PassThrough answers with 0 before it
      // touches the document.
      return PassThrough(bytes + 2, inputSize - 2);
    case kGetTechnology:
      return GetTechnology(output, outputSize);
    case kExtDeviceCaps: {
      if (TestGraphicsMode(0) == 1) return 0;
      const std::optional<uint16_t> index = ReadU16(input, inputSize);
      // The room for the answer is checked here, once for all indexes, because GetExtDeviceCaps
      // receives no size and writes four bytes.
      if (!index || output == nullptr || outputSize < sizeof(uint32_t)) return 0;
      return GetExtDeviceCaps(*index, output);
    }
    case kPassThroughToPclXlEscape:
      return PassThroughToPclXl(bytes, inputSize);
    case WatermarkRecord::kWatermarkEscape:
      // This answers 0 even when the record was accepted. Having its own case keeps that 0 away
      // from the default branch, which would record an invalid parameter.
      return SetTaggedJobValues(input, inputSize);
    default: {
      const ULONG result = HandlePostScriptEscape(escape, inputSize, input, outputSize, output);
      // A 0 stands for an unknown escape as well as for a known one that refused its input or
      // failed, so the same status is set for all of these.
      if (result == 0) SetEngineError(Status::kInvalidParameter);
      return result;
    }
  }
}

ULONG GNTPrinterDevice::DrawEscapeOnBitmap(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) {
  return 0;
}

// Accepts just two escapes, through the same handlers as Escape. The clip and the rectangle play
// no part, so the data is treated as if it had come without them.
ULONG GNTPrinterDevice::DrawEscape(ULONG escape, CLIPOBJ*, RECTL*, ULONG inputSize, PVOID input) {
  if (CheckCallState(kOpEscape) != kCallAllowed) return 0;
  if (escape == kPassThroughToPclXlEscape) {
    return PassThroughToPclXl(static_cast<const uint8_t*>(input), inputSize);
  }
  if (escape == WatermarkRecord::kWatermarkEscape) return SetTaggedJobValues(input, inputSize);
  SetEngineError(Status::kInvalidParameter);
  return 0;
}

ULONG GNTPrinterDevice::FontManagementOnBitmap(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG,
                                               PVOID) {
  return 0;
}

ULONG GNTPrinterDevice::FontManagement(FONTOBJ* font, ULONG mode, ULONG inputSize, PVOID input,
                                       ULONG outputSize, PVOID output) {
  if (CheckCallState(kOpEscape) != kCallAllowed) return 0;
  switch (mode) {
    case kFontQueryEscapeSupport: {
      const std::optional<ULONG> number = ReadEscapeNumber(input, inputSize);
      // Asks the PostScript query directly, so general escapes such as the technology string are
      // not reported through this mode. The number is also not cut to 16 bits here, unlike in
      // QueryEscapeSupport.
      return number ? QueryPostScriptEscape(*number) : kAnswerNo;
    }
    case kGetFaceName:
      return GetFaceName(font, outputSize, output);
    case kDownloadFace:
      return DownloadFace(font, inputSize, input);
    default:
      SetEngineError(Status::kInvalidParameter);
      return 0;
  }
}

// --- Queries -----------------------------------------------------------------------------------

ULONG GNTPrinterDevice::QueryEscapeSupport(ULONG number) {
  // Compared with the full 32-bit number, so this test has to stay ahead of the masking below.
  if (number == WatermarkRecord::kWatermarkEscape) return kAnswerYes;
  // From here the upper half is ignored: 0x10013 is looked up as 0x13, which is 19, the
  // pass-through escape.
  const ULONG low = number & 0xFFFF;
  switch (low) {
    case kQueryEscSupport:
    case kGetTechnology:
    case kExtDeviceCaps:
    case kPassThroughToPclXlEscape:
      return kAnswerYes;
    case kSetCopyCount: {
      // The cast of a null pointer gives null, so a missing configuration, a missing entry and an
      // entry of another type all end in the answer 0.
      auto* range = dynamic_cast<GRangeAttribute*>(
          GetDeviceConfiguration() != nullptr
              ? GetDeviceConfiguration()->FindById(AttributeId::kCopiesRange)
              : nullptr);
      // The maximum as a signed 16-bit value, widened as the escape's result.
      return range != nullptr ? static_cast<ULONG>(static_cast<int32_t>(range->GetMaximum()))
                              : kAnswerNo;
    }
    case kPassThrough: {
      // The tests match those in PassThrough, so that the query promises what the escape will do.
      // Change both together. PostScript skips the page-handling test, and without a printer
      // object no flags count as set.
      if (GetCapabilityFlag() == 0) return kAnswerNo;
      if (IsPostScript() != 0) return kAnswerYes;
      GPeripheralBase* printer = GetPrinter();
      const int flags = printer != nullptr ? printer->GetPageHandlingFlags() : 0;
      // Either flag is enough to refuse, since the mask is 0x6 and the test asks for both bits to
      // be clear.
      return (flags & kPagesRearranged) == 0 ? kAnswerYes : kAnswerNo;
    }
    default:
      return QueryPostScriptEscape(low);
  }
}

ULONG GNTPrinterDevice::QueryPostScriptEscape(ULONG number) {
  if (IsPostScript() == 0) return kAnswerNo;
  // This number is absent from the supported list because its answer depends on an application
  // flag. HandlePostScriptEscape tests the same flag before it passes the data on.
  if (number == kPostScriptData) {
    return (GetAppFlags() & kAppNoPostScriptData) == 0 ? kAnswerYes : kAnswerNo;
  }
  return Listed(kPostScriptSupported, number) ? kAnswerYes : kAnswerNo;
}

// --- Copies, technology, capabilities, watermark -------------------------------------------

ULONG GNTPrinterDevice::SetCopyCount(const void* input, ULONG inputSize, void* output,
                                     ULONG outputSize) {
  // Both buffers must be exactly four bytes; larger ones are refused too. Of the input, just the
  // first two bytes are read, as a signed count.
  if (input == nullptr || output == nullptr || inputSize != 4 || outputSize != 4) return 0;
  int16_t requested = 0;
  std::memcpy(&requested, input, sizeof requested);
  int32_t applied = 0;
  const auto previous = static_cast<int16_t>(SetCopies(requested, &applied));
  // A 0 from SetCopies is taken as failure, and the output is left unwritten in that case.
  if (previous == 0) return 0;
  WriteU32(output, static_cast<uint32_t>(applied));
  // Widened through int32_t to keep the sign: a 16-bit -1 becomes 0xFFFFFFFF rather than 0xFFFF.
  return static_cast<ULONG>(static_cast<int32_t>(previous));
}

// Answers 0 when the back end has no such string, the string's length when the output is missing
// or too small, and 1 once the string is written. A 10-character string needs 11 bytes; an output
// of 10 stays untouched and the answer is 10, which does not count the terminator.
ULONG GNTPrinterDevice::GetTechnology(void* output, ULONG outputSize) {
  GPdlDevice* backEnd = GetPdlDevice();
  GConfiguration* configuration = backEnd != nullptr ? backEnd->GetConfiguration() : nullptr;
  auto* technology = dynamic_cast<GStringAttribute*>(
      configuration != nullptr ? configuration->FindById(kTechnologyId) : nullptr);
  if (technology == nullptr) return 0;
  const RWCString& text = technology->GetValue();
  const size_t length = text.length();
  if (output == nullptr || outputSize < length + 1) return static_cast<uint16_t>(length);
  std::memcpy(output, text.data(), length);
  static_cast<char*>(output)[length] = 0;
  return kAnswerYes;
}

// The caller must have checked that the output holds four bytes. Index 6 answers 0 and writes
// nothing, while an unknown index answers 0 after writing a 0, so the two refusals differ in what
// the application finds in its buffer.
ULONG GNTPrinterDevice::GetExtDeviceCaps(uint16_t index, void* output) {
  GConfiguration* configuration = GetDeviceConfiguration();
  GObjectBase* sets =
      configuration != nullptr ? configuration->FindById(AttributeId::kCapabilitySets) : nullptr;
  switch (index) {
    case 1: {
      // This value stands when the capability set cannot be found. A set that is found but has
      // none of the listed capabilities answers 0 instead.
      uint32_t value = 0xFFFF;
      auto* set =
          dynamic_cast<GCapabilities*>(sets != nullptr ? sets->FindById(kExtCapsSetId) : nullptr);
      if (set != nullptr) {
        value = 0;
        for (uint32_t bit = 0; bit < std::size(kExtCapsBitValues); ++bit) {
          if (set->HasCapability(bit)) value |= kExtCapsBitValues[bit];
        }
      }
      WriteU32(output, value);
      return kAnswerYes;
    }
    case 2:
      WriteU32(output, 0x80008);
      return kAnswerYes;
    case 3: {
      uint32_t value = 0;
      // The capability sets must exist for a nonzero answer, although nothing in them is read for
      // this index.
      if (sets != nullptr && GetTextInBlack() != 0) value = GetOptionFlag() != 0 ? 15 : 3;
      WriteU32(output, value);
      return kAnswerYes;
    }
    case 4:
      WriteU32(output, 0xFFFF);
      return kAnswerYes;
    case 5:
      WriteU32(output, 1);
      return kAnswerYes;
    case 6:
      return 0;
    case 7:
      WriteU32(output, 7);
      return kAnswerYes;
    default:
      WriteU32(output, 0);
      return 0;
  }
}

// Serves both Escape and DrawEscape. The watermark changes just when Read accepts the record, and
// the answer is 0 either way, so the caller cannot tell from it whether the record was taken.
ULONG GNTPrinterDevice::SetTaggedJobValues(const void* input, ULONG inputSize) {
  WatermarkRecord::Fields fields;
  if (WatermarkRecord::Read(input, inputSize, &fields)) {
    SetWatermark(static_cast<int32_t>(fields.mode), fields.colour);
  }
  return 0;
}

// --- Pass-through ----------------------------------------------------------------------------

ULONG GNTPrinterDevice::PassThrough(const uint8_t* data, ULONG size) {
  // Success is reported as the number of bytes taken, so empty data is refused first. That also
  // keeps an empty call from starting a pending document.
  if (data == nullptr || size == 0) return 0;
  if (IsDocumentPending() != 0) {
    // The data belongs to the document, so its start goes first.
    if (IsPostScript() != 0) channelMode_ = kChannelOpen;
    // Comes before the capability and page-handling checks, so a call that those refuse can still
    // have started the document.
    const int16_t status = StartDocumentIfPending(0);
    if (status != 0) {
      SetEngineError(status);
      return 0;
    }
  }
  if (GetCapabilityFlag() == 0) return 0;
  if (IsPostScript() == 0) {
    GPeripheralBase* printer = GetPrinter();
    // Applies to back ends other than PostScript. It repeats the test of the support query for
    // applications that send data without asking.
    if (printer != nullptr && (printer->GetPageHandlingFlags() & kPagesRearranged) != 0) return 0;
  }
  GForwardingStage& stage = GetCommandStage();
  // A buffer stage is attached just when the present stage reports that it needs one for this
  // command class, so later calls can write to a stage already in place.
  if (stage.Offer(ClassId::GPassThroughCommand) == GForwardingStage::kOfferNeedsStage) {
    if (const int16_t status = stage.Attach(new GPassThroughBuffer, this)) {
      SetEngineError(status);
      return 0;
    }
  }
  const auto kind = static_cast<uint16_t>(GetPdlClassId());
  // Both fields must be nonzero. After kEpsPrintingOff the first is 1 and the second 0, which
  // gives 0 here, the same as when the setting was never made.
  const uint32_t eps = hasEpsPrinting_ != 0 && epsPrinting_ != 0 ? 1 : 0;
  for (ULONG offset = 0; offset < size;) {
    // The limit makes the narrowing to 16 bits below lossless. 150000 bytes go as 65535, 65535 and
    // 18930.
    const ULONG piece = std::min(size - offset, kLargestPiece);
    if (const int16_t status =
            stage.Write(data + offset, static_cast<uint16_t>(piece), kind, eps)) {
      SetEngineError(status);
      // Pieces before the failing one have already been written, yet the answer is 0 and not a
      // partial count.
      return 0;
    }
    offset += piece;
  }
  return size;
}

// Unlike PassThrough, this plays commands directly: it does not use the forwarding stage, does not
// test the page-handling flags and does not itself start a pending document. Long data is split in
// the same way, and a failure after some pieces still answers 0.
ULONG GNTPrinterDevice::PassThroughToPclXl(const uint8_t* data, ULONG size) {
  if (data == nullptr || size == 0) return 0;
  for (ULONG offset = 0; offset < size;) {
    const ULONG piece = std::min(size - offset, kLargestPiece);
    const int16_t status = PlayCommand(new GPassThroughCommand(
        data + offset, static_cast<uint16_t>(piece), static_cast<uint16_t>(ClassId::GOcelin)));
    if (status != 0) {
      SetEngineError(status);
      return 0;
    }
    offset += piece;
  }
  return size;
}

ULONG GNTPrinterDevice::PostScriptPassThrough(const uint8_t* data, ULONG size) {
  return IsPostScript() != 0 ? PassThrough(data, size) : 0;
}

// --- PostScript escapes ------------------------------------------------------------------------

ULONG GNTPrinterDevice::HandlePostScriptEscape(ULONG escape, ULONG inputSize, PVOID input,
                                               ULONG outputSize, PVOID output) {
  // With any other back end all of these escapes answer 0, which Escape then records as an invalid
  // parameter.
  if (IsPostScript() == 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(input);
  // Tested ahead of the switch, so a number in that list never reaches a case below. To give one
  // of them an effect, take it out of the list as well.
  if (Listed(kPostScriptNoOps, escape)) return kAnswerYes;
  switch (escape) {
    case kEpsPrinting: {
      if (input == nullptr || inputSize < 4) return 0;
      int32_t value = 0;
      std::memcpy(&value, input, sizeof value);
      // The setting outlives this call: PassThrough reads both fields for the data that follows,
      // until another EPS escape changes them.
      hasEpsPrinting_ = 1;
      epsPrinting_ = static_cast<int16_t>(value);
      return kAnswerYes;
    }
    case kPostScriptData:
      if ((GetAppFlags() & kAppNoPostScriptData) != 0) return 0;
      [[fallthrough]];
    case kPostScriptPassThrough:
      // Both escapes put a 16-bit count ahead of the data. It is skipped, and the length comes
      // from the input size.
      if (bytes == nullptr || inputSize < 2) return 0;
      return PassThrough(bytes + 2, inputSize - 2);
    case kPostScriptIgnore: {
      const std::optional<uint16_t> value = ReadU16(input, inputSize);
      if (!value) return 0;
      SetIgnoreOutput(*value != 0 ? 1 : 0);
      return kAnswerYes;
    }
    case kBeginPath:
      // The cast through uint16_t stops a negative result from being widened with its sign: -1 is
      // answered as 65535.
      return static_cast<uint16_t>(BeginPath());
    case kClipToPath: {
      // No input at all is allowed and selects the default operation 2, but an input too short for
      // a value is refused. This check is also what makes the dereference on the next line valid,
      // since ReadU16 gives nothing for fewer than 2 bytes.
      if (input != nullptr && inputSize < 2) return 0;
      const uint16_t operation = input != nullptr ? *ReadU16(input, inputSize) : 2;
      return static_cast<uint16_t>(SetClip(1, static_cast<int16_t>(operation)));
    }
    case kEndPath: {
      // The same rule as for the clip escape, with 0 as the default when there is no input.
      if (input != nullptr && inputSize < 2) return 0;
      const uint16_t renderMode = input != nullptr ? *ReadU16(input, inputSize) : 0;
      return static_cast<uint16_t>(EndPath(static_cast<int16_t>(renderMode)));
    }
    case kOpenChannel:
      // The mode stays open until the close escape or ResetForJob sets it to 0. PassThrough also
      // opens it when its data starts a pending PostScript document.
      channelMode_ = kChannelOpen;
      return kAnswerYes;
    case kDownloadHeaderEscape:
      return DownloadHeader(input, inputSize, output, outputSize);
    case kCloseChannel:
      channelMode_ = 0;
      return kAnswerYes;
    case kEpsPrintingOff:
      hasEpsPrinting_ = 1;
      epsPrinting_ = 0;
      return kAnswerYes;
    // VDP forms: every request is read only within the sizes given.
    case kVdpBegin:
      // The form methods receive bare pointers without sizes, so the size test has to be made here
      // before the call.
      return inputSize >= kVdpRequestSize ? static_cast<uint16_t>(BeginVdpForm(input)) : 0;
    case kVdpEnd:
      // This request also has an answer record, so both buffers must hold a full one.
      if (inputSize < kVdpRequestSize || outputSize < kVdpRequestSize) return 0;
      return static_cast<uint16_t>(EndVdpForm(input, output));
    case kVdpPlay:
      return inputSize >= kVdpRequestSize ? static_cast<uint16_t>(PlayVdpForm(input)) : 0;
    case kVdpDelete:
      return inputSize >= kVdpRequestSize ? static_cast<uint16_t>(DeleteVdpForm(input)) : 0;
    case kVdpCapability:
      return outputSize >= 2 ? static_cast<uint16_t>(GetVdpCapability(output)) : 0;
    default:
      return 0;
  }
}

ULONG GNTPrinterDevice::DownloadHeader(const void* input, ULONG inputSize, void* output,
                                       ULONG outputSize) {
  auto* postScript = dynamic_cast<GPostScript*>(GetPdlDevice());
  if (IsPostScript() == 0 || postScript == nullptr) return 0;
  // A missing or short input is not refused; it counts as id 0.
  const int16_t id = static_cast<int16_t>(ReadU16(input, inputSize).value_or(0));
  const char* name = postScript->GetProcsetName(id);
  // The name lookup doubles as the check of the id: an id without a name is refused before a
  // command is played.
  if (name == nullptr) return 0;
  if (const int16_t status = PlayCommand(new GDownloadHeaderCommand(id, 0))) {
    SetEngineError(status);
    return 0;
  }
  // The header has been played by now, so the answer is 1 even when the name does not fit.
  // WriteText then leaves an empty string, and an output of one byte is not touched.
  if (output != nullptr && outputSize > 1) WriteText(output, outputSize, name);
  return kAnswerYes;
}

// --- Font management ---------------------------------------------------------------------------

ULONG GNTPrinterDevice::GetFaceName(FONTOBJ* font, ULONG outputSize, void* output) {
  int32_t bitmapFont = 0;
  const GDeviceFontDescription* match = nullptr;
  // The returned font is deleted here once its name has been written out. The matched description
  // is not deleted.
  GFontBase* managed = GetManagedFont(font, &bitmapFont, &match);
  // A font that cannot be managed still answers 1, with the output unwritten.
  if (managed == nullptr) return kAnswerYes;
  if (match != nullptr) {
    WriteText(output, outputSize, match->GetDeviceName().data());
  } else {
    char name[16];
    // The use word is padded to three digits: 7 gives "F007000". The longest int, with 11
    // characters including its sign, makes 15 characters and a terminator, which just fits the 16
    // bytes.
    std::snprintf(name, sizeof name, "F%03d000", static_cast<int>(managed->GetUseWord()));
    WriteText(output, outputSize, name);
  }
  delete managed;
  return kAnswerYes;
}

ULONG GNTPrinterDevice::DownloadFace(FONTOBJ* font, ULONG, const void*) {
  int32_t bitmapFont = 0;
  const GDeviceFontDescription* match = nullptr;
  GFontBase* managed = GetManagedFont(font, &bitmapFont, &match);
  if (managed == nullptr) return kAnswerYes;
  // A font matched to a device font, or one already marked by the line below, needs no download.
  // The answer is the same as after a download.
  if (match != nullptr || managed->GetUserValue() != 0) {
    delete managed;
    return kAnswerYes;
  }
  managed->SetUserValue(1);
  auto* command = new GDownloadFace(managed, managed->GetCharsetCode());
  command->SetFaceType(managed->GetUseWord());
  command->SetFace(managed);
  // A failed submission shows in the engine error and not in the answer, which stays 1. The font
  // is not deleted on this path, because the command was given its pointer.
  if (const int16_t status = SubmitCommand(command)) SetEngineError(status);
  return kAnswerYes;
}

// --- Job state ---------------------------------------------------------------------------------

int32_t GNTPrinterDevice::ResetForJob() {
  const int32_t result = GCommandRecorder::ResetForJob();
  // Closes the channel so that a job that left it open does not pass that mode to the next. The
  // base class's result is handed on unchanged.
  channelMode_ = 0;
  return result;
}
