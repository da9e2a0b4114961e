// VDP forms: page content an application defines once, which the printer
// stores as a form resource in a file on its disk and draws again wherever
// the application plays it. Everything goes to the printer as PostScript
// text in pass-through commands, so it lands in the job stream where the
// application sent it.
//
// Form names end up inside a PostScript string (the disk path) and after a
// "/" (the form's name), so a name the application gives is kept only when
// it is letters, digits, "_", "-" and "." without "..", ends with its zero
// inside the request's 32 bytes and names no stored form; any other begins
// under a generated name. Play and delete write the name the form table
// holds, never the request's bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GPeripheralBase.h"
#include "device/GValueAttribute.h"
#include "foundation/GClassIds.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDownloadHeaderCommand.h"
#include "graphics/GPassThroughCommand.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GNTVdpForms.h"

namespace {

using vdp::kBoxOffset;
using vdp::kEndStatus;
using vdp::kIntentOffset;
using vdp::kMatrixOffset;
using vdp::kNameOffset;
using vdp::kNameSize;
using vdp::kRequestSize;
using vdp::kStatusOffset;
using vdp::kStorePreamble;
// The capability set of the printer's VDP features.
constexpr int32_t kVdpCapabilitySetId = 750;
// Stage flags of stages that rearrange pages.
constexpr uint32_t kRearrangingStages = 0x34;
// The header value that makes the PostScript back end send its procedure
// set again.
constexpr int32_t kProcsetHeader = 19;

constexpr char kEndForm[] = "%%VDP_ENDFORM\n";
constexpr char kDiskPath[] = "(%disk0%KQ_VDP1.0/";

uint16_t ReadU16(const uint8_t* bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void WriteU16(uint8_t* bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool IsRequest(const void* request) {
  return request != nullptr && ReadU16(static_cast<const uint8_t*>(request), 0) == kRequestSize;
}

// The request's name up to its zero, never past its 32 bytes.
std::string NameOf(const void* request) {
  const char* name = static_cast<const char*>(request) + kNameOffset;
  return std::string(name, strnlen(name, kNameSize));
}

// A case-sensitive 32-bit hash of a form name; forms are told apart by it.
uint32_t NameKey(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

// Whether `name` may stand in the disk path and after "/" as it is.
bool IsSafeName(const char* name) {
  size_t length = 0;
  while (length < kNameSize && name[length] != 0) {
    const char c = name[length];
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!allowed) return false;
    if (c == '.' && length > 0 && name[length - 1] == '.') return false;
    ++length;
  }
  return length > 0 && length < kNameSize;
}

}  // namespace

GNTPrinterDevice::GVdpFormEntry* GNTPrinterDevice::GVdpFormState::Find(uint32_t key) {
  for (GVdpFormEntry& entry : table[key % kBuckets]) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

void GNTPrinterDevice::GVdpFormState::Add(uint32_t key, const std::string& name) {
  if (GVdpFormEntry* entry = Find(key)) {
    entry->name = name;
    return;
  }
  table[key % kBuckets].push_back({key, name});
  ++entryCount;
}

void GNTPrinterDevice::GVdpFormState::Remove(uint32_t key) {
  auto& bucket = table[key % kBuckets];
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (it->key == key) {
      bucket.erase(it);
      --entryCount;
      return;
    }
  }
}

int16_t GNTPrinterDevice::CheckVdpFormsAvailable() {
  int32_t available = 0;
  // Forms must be enabled in the job's settings.
  ReplaceJobSettings(BuildJobSettings());
  GAttributeBase* settings = GetJobSettings();
  GObjectBase* document =
      settings != nullptr ? settings->FindById(AttributeId::kDocumentTemplate) : nullptr;
  auto* enabled = dynamic_cast<GValueAttribute*>(
      document != nullptr ? document->FindById(AttributeId::kDiskForms) : nullptr);
  if (enabled != nullptr && enabled->GetValue() != 0) available = 1;

  // No stage may rearrange the pages the forms are stored and played on.
  if (available != 0) {
    available = 0;
    int16_t status = 0;
    if (IsDocumentPending() == 1) status = SubmitCommand(new GNoCommand);
    GPeripheralBase* printer = GetPrinter();
    if (status == 0 && printer != nullptr &&
        (printer->GetPageHandlingFlags() & kRearrangingStages) == 0) {
      available = 1;
    }
  }

  // The printer's VDP features, read once.
  GVdpFormState& vdp = vdp_;
  if (vdp.capabilities == -1) {
    if (available != 0) {
      vdp.capabilities = 0;
      GConfiguration* configuration = GetDeviceConfiguration();
      GObjectBase* sets = configuration != nullptr
                              ? configuration->FindById(AttributeId::kCapabilitySets)
                              : nullptr;
      auto* set = dynamic_cast<GCapabilities*>(sets != nullptr && GetCapabilityFlag() != 0
                                                   ? sets->FindById(kVdpCapabilitySetId)
                                                   : nullptr);
      if (set != nullptr) {
        if (set->HasCapability(0)) {
          available = 0;
        } else {
          static constexpr struct {
            uint32_t bit;
            int32_t value;
          } kBits[] = {{1, 0x1},  {2, 0x2},  {3, 0x4},   {4, 0x8},   {5, 0x10},  {11, 0x20},
                       {6, 0x40}, {7, 0x80}, {8, 0x100}, {9, 0x200}, {10, 0x400}};
          for (const auto& bit : kBits) {
            if (set->HasCapability(bit.bit)) vdp.capabilities |= bit.value;
          }
        }
      }
    }
  } else if (available != 0) {
    available = vdp.capabilities;
  }
  vdp.formsAvailable = available;
  return static_cast<int16_t>(available);
}

int16_t GNTPrinterDevice::SetVdpFormName(void* name) {
  if (name == nullptr) return 0;
  auto* text = static_cast<char*>(name);
  vdp_.requestedNameKey = NameKey(std::string(text, strnlen(text, kNameSize)));
  if (IsSafeName(text) && vdp_.Find(NameKey(text)) == nullptr) return 1;
  char generated[kNameSize] = {};
  std::snprintf(generated, sizeof generated, "KQVDPFORM%u",
                static_cast<unsigned>(vdp_.formCounter));
  ++vdp_.formCounter;
  std::memcpy(text, generated, kNameSize);
  return 1;
}

char* GNTPrinterDevice::FormatVdpNumber(const GReal& value) {
  float number = RealToFloat(value);
  // Numbers outside what 32 bits carry (and non-numbers) have no text.
  if (!std::isfinite(number) || std::fabs(number) >= 2147483648.0f) return nullptr;
  const char sign = std::signbit(number) ? '-' : ' ';
  if (std::signbit(number)) number = -number;
  const auto whole = static_cast<int32_t>(number);
  const auto digits = static_cast<uint32_t>((number - static_cast<float>(whole)) * 10000.0f);
  const char* pad = digits < 10 ? "000" : digits < 100 ? "00" : digits < 1000 ? "0" : "";
  char* text = new char[30];
  int written = 0;
  if (digits == 0) {
    written = std::snprintf(text, 30, "%c%ld ", sign, static_cast<long>(whole));
  } else if (whole != 0) {
    written = std::snprintf(text, 30, "%c%ld.%s%lu ", sign, static_cast<long>(whole), pad,
                            static_cast<unsigned long>(digits));
  } else {
    written = std::snprintf(text, 30, "%c.%s%lu ", sign, pad, static_cast<unsigned long>(digits));
  }
  if (written <= 0 || written >= 30) {
    delete[] text;
    return nullptr;
  }
  return text;
}

int16_t GNTPrinterDevice::SendVdpText(const std::string& text) {
  if (text.size() > 0xFFFF) return 0;
  auto* command = new GPassThroughCommand(reinterpret_cast<const uint8_t*>(text.data()),
                                          static_cast<uint16_t>(text.size()),
                                          static_cast<uint16_t>(GetPdlClassId()));
  if (const int16_t status = SubmitCommand(command)) {
    SetEngineError(status);
    return 0;
  }
  return 1;
}

int16_t GNTPrinterDevice::BeginVdpForm(void* request) {
  if (!IsRequest(request) || CheckVdpFormsAvailable() == 0) return 0;
  auto* bytes = static_cast<uint8_t*>(request);
  if (SetVdpFormName(bytes + kNameOffset) == 0 || vdp_.formOpen != 0) return 0;
  const std::string name = NameOf(request);
  vdp_.currentFormKey = NameKey(name);
  vdp_.Add(vdp_.currentFormKey, name);

  uint16_t intent = ReadU16(bytes, kIntentOffset);
  if (intent > 3) intent = 0;
  std::string text = kStorePreamble + name;
  text += "\n<<\n /FormType 1\n /Matrix [ 1 0 0 1 0 0 ]\n /FormIntent " + std::to_string(intent);
  text += "\n  /PaintProc\n {\n    begin\n     1 dict begin\n     gsave\n     ";
  text += kDiskPath + name + ".ps) run\n     grestore\n     end\n    end\n } bind\n /BBox [ ";
  for (size_t i = 0; i < 4; ++i) text += std::to_string(ReadU16(bytes, kBoxOffset + 2 * i)) + " ";
  text += "]\n>> /Form defineresource pop\n";
  text += kDiskPath + name + ".ps) STORE\n";
  text += "\n  /showpage {} def\n";
  if (SendVdpText(text) == 0) return 0;
  if (const int16_t status = SubmitCommand(new GDownloadHeaderCommand(kProcsetHeader, 0))) {
    SetEngineError(status);
    return 0;
  }
  vdp_.formOpen = 1;
  return 1;
}

int16_t GNTPrinterDevice::EndVdpForm(void* request, void* reply) {
  int16_t result = 0;
  if (reply != nullptr && IsRequest(request) && vdp_.formOpen != 0 &&
      CheckVdpFormsAvailable() != 0 && NameKey(NameOf(request)) == vdp_.requestedNameKey) {
    const GVdpFormEntry* entry = vdp_.Find(vdp_.currentFormKey);
    if (entry != nullptr && SendVdpText(kEndForm) != 0) {
      auto* out = static_cast<uint8_t*>(reply);
      std::memset(out + kNameOffset, 0, kNameSize);
      std::memcpy(out + kNameOffset, entry->name.data(),
                  std::min(entry->name.size(), kNameSize - 1));
      WriteU16(out, kStatusOffset, kEndStatus);
      WriteU16(out, 0, kRequestSize);
      result = 1;
    }
  }
  if (result == 0 && vdp_.formOpen != 0) vdp_.Remove(vdp_.currentFormKey);
  vdp_.formOpen = 0;
  return result;
}

int16_t GNTPrinterDevice::PlayVdpForm(void* request) {
  if (!IsRequest(request) || vdp_.formOpen != 0) return 0;
  const char* name = static_cast<const char*>(request) + kNameOffset;
  if (strnlen(name, kNameSize) == kNameSize) return 0;
  const uint32_t key = NameKey(NameOf(request));
  if (CheckVdpFormsAvailable() == 0) return 0;
  const GVdpFormEntry* entry = vdp_.Find(key);
  if (entry == nullptr) return 0;
  std::string text = "gsave\n[ ";
  const auto* bytes = static_cast<const uint8_t*>(request);
  for (size_t i = 0; i < 6; ++i) {
    float value = 0;
    std::memcpy(&value, bytes + kMatrixOffset + 4 * i, sizeof value);
    char* number = FormatVdpNumber(RealFromFloat(value));
    if (number == nullptr) return 0;
    text += number;
    text += ' ';
    delete[] number;
  }
  text += " ] concat\n/" + entry->name + " nfexec\ngrestore\n";
  return SendVdpText(text);
}

int16_t GNTPrinterDevice::DeleteVdpForm(void* request) {
  if (!IsRequest(request)) return 0;
  const char* name = static_cast<const char*>(request) + kNameOffset;
  if (strnlen(name, kNameSize) == kNameSize) return 0;
  const uint32_t key = NameKey(NameOf(request));
  if (CheckVdpFormsAvailable() == 0) return 0;
  const GVdpFormEntry* entry = vdp_.Find(key);
  if (entry == nullptr) return 0;
  if (SendVdpText(kDiskPath + entry->name + ".ps) deletefile\n") == 0) return 0;
  vdp_.Remove(key);
  return 1;
}

int16_t GNTPrinterDevice::GetVdpCapability(void* output) {
  if (output == nullptr) return 0;
  CheckVdpFormsAvailable();
  const auto word = static_cast<uint16_t>(vdp_.capabilities == -1 ? 0 : vdp_.capabilities);
  std::memcpy(output, &word, sizeof word);
  return 1;
}
