/*
 * Brings a printer configuration in line with what an agent reports, using the printer's data in
 * the spooler as the exchange area. UpdateDeviceConfiguration sends the installed options through
 * Dispatch twice. The request pass overwrites the values to be answered with an empty string,
 * empty bytes or kNoAnswer; RequestAnswers then raises the update flag and notifies the agent
 * through the provider; the answer pass reads the values back into the attributes. The order
 * matters, because a placeholder still in place is how a handler recognises a question nobody
 * answered. Handlers serve both passes, told apart by Mode, and share configuration_, checkModel_
 * and reason_.
 */
#include "ui/winnt40/GTVXConfigurationReader.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GBin.h"
#include "device/GConfiguration.h"
#include "device/GDriverContextBase.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GRangeAttribute.h"
#include "device/GStringAttribute.h"
#include "device/GTray.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GStringConversion.h"
#include "ui/winnt40/GTVXProvider.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"

namespace {

// Attributes of the configuration.
constexpr int32_t kModelNameId = 229;
// Holds the model names UpdateOptions accepts, as string children compared with the agent's
// answer.
constexpr int32_t kAcceptedModelsId = 230;
// This id and those below it down to 700 are looked up as range attributes. RangeIndexes turns a
// range's minimum to maximum into the numbers inside the value names, so 1 to 3 here gives
// PHD1-MODEL to PHD3-MODEL.
constexpr int32_t kDevicePositionsId = 232;
constexpr int32_t kInputTraysId = 233;
constexpr int32_t kOutputBinsId = 234;
constexpr int32_t kDisksId = 236;
constexpr int32_t kMediaNamesRangeId = 700;
// Attributes with a handler.
constexpr int32_t kDiskMemoryId = 201;

// 313 after the answer pass.
constexpr int16_t kUpdateSucceeded = 2;
constexpr int16_t kUpdateFailed = 1;
// Bytes of available memory per unit of the memory range.
constexpr DWORD kMemoryUnit = 10486;
// An answered disk of this kind counts as an installed disk.
constexpr DWORD kFixedDisk = 3;

constexpr char16_t kAgentNameValue[] = u"RegistryAgentName";
constexpr char16_t kAgentName[] = u"KQTVX";
// Written as 0 at construction, raised to 1 just before the agent is notified, and put back to 0
// when a notification fails.
constexpr char16_t kUpdateRequestValue[] = u"KQrdbUpdateRequest";
constexpr char16_t kModelValue[] = u"MODEL_NAME";

// Checked downcast: a null object or one of another class gives null, so the result of a failed
// FindById can be passed straight in. IsKindOf also accepts derived classes, unlike the exact
// comparison in Dispatch.
template <typename T>
T* As(GObjectBase* object) {
  return object != nullptr && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

// Calls the function for the direct children only, without descending further. A null parent
// counts as having no children, which lets callers pass an unchecked lookup result. The iterator
// belongs to this function, and Advance has to come before the first Current.
template <typename Function>
void ForEachChild(GObjectBase* parent, Function function) {
  if (parent == nullptr) return;
  std::unique_ptr<GIteratorBase> iterator(parent->CreateIterator());
  while (iterator != nullptr && iterator->Advance()) {
    if (GObjectBase* child = iterator->Current()) function(child);
  }
}

// "<prefix><index><suffix>".
std::u16string Numbered(std::u16string_view prefix, int index, std::u16string_view suffix = u"") {
  std::u16string name(prefix);
  for (const char digit : std::to_string(index)) name += static_cast<char16_t>(digit);
  name += suffix;
  return name;
}

std::string Narrow(const std::u16string& text) {
  RWCString narrow;
  WideToNarrow(RWWString(text), narrow);
  return narrow.str();
}

// Text for a one-line reason: control characters become '?'.
std::string OneLine(std::string text) {
  for (char& c : text) {
    // The cast keeps bytes from 0x80 up out of the test; with a signed char they would be negative
    // and be replaced too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// Folds only A to Z, so comparisons of model and device names do not depend on the locale.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Tries each start position in turn. An empty part is found in any text, and a part longer than
// the text is refused first, before substr is used.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (EqualIgnoringCase(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

// The input index the agent reports a tray under; -1 for a tray it does not
// report.
int InputIndexOf(int16_t trayId) {
  // The mapping is not one to one: trays 1 and 2 share input 2, and trays 4 and 13 share input 5.
  // Trays 21 to 26 become inputs 7 to 12, for example 23 - 14 = 9.
  switch (trayId) {
    case 1:
    case 2:
      return 2;
    case 3:
      return 3;
    case 4:
    case 13:
      return 5;
    case 5:
      return 4;
    case 6:
      return 1;
    case 20:
      return 6;
    default:
      return trayId >= 21 && trayId <= 26 ? trayId - 14 : -1;
  }
}

// A member passes when it has trays and each tray's capacity agrees with the
// reported capacity of its input (an input not reported agrees).
bool MemberPasses(GObjectBase* member, const std::map<int, int32_t>& capacities) {
  // Counted so that a member without trays fails instead of passing for lack of a mismatch.
  int trays = 0;
  bool passes = true;
  ForEachChild(member, [&](GObjectBase* child) {
    const GTray* tray = As<GTray>(child);
    if (tray == nullptr) return;
    ++trays;
    const int index = InputIndexOf(tray->GetTrayID());
    // A tray with no matching input rules the member out, whereas a known input absent from the
    // map does not.
    if (index < 0) {
      passes = false;
      return;
    }
    const auto reported = capacities.find(index);
    if (reported != capacities.end() && reported->second != tray->GetCapacity()) passes = false;
  });
  return trays > 0 && passes;
}

// The member a device's memory bytes name: 1, n with n = 1..4 names members
// 4, 3, 5 and 2; anything else member 0.
uint16_t MemberFromMemory(const std::vector<BYTE>& memory) {
  // At least three bytes are required although only the first two are examined. Bytes 1, 2, 0 give
  // member 3; an empty vector, used when the memory value can't be read, gives 0.
  if (memory.size() < 3 || memory[0] != 1) return 0;
  switch (memory[1]) {
    case 1:
      return 4;
    case 2:
      return 3;
    case 3:
      return 5;
    case 4:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

// Opens the printer and resets the exchange values before a first update. A null context or an
// empty printer name skips the open, and the write and read methods report failure when there is
// no handle.
GTVXConfigurationReader::GTVXConfigurationReader(GTVXProvider* provider,
                                                 GDriverContextBase* context,
                                                 const RWWString& portName)
    : GPrinterDataBase(0, 0, portName),
      provider_(provider),
      context_(context),
      portName_(portName) {
  if (context_ != nullptr) printerName_ = context_->GetPrinterName();
  if (!printerName_.isNull()) {
    // Full access is requested because writing printer data needs administrative rights on the
    // printer, which a default open may not grant.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (OpenPrinterW(printerName_.data(), &printer, &defaults) == TRUE) printer_ = printer;
  }
  WriteString(kAgentNameValue, kAgentName);
  WriteDword(kUpdateRequestValue, 0);
  // Picks up the name left in the printer's data by an earlier exchange; no request is sent here.
  // If there is none, modelName_ is left as it was.
  if (const std::optional<std::u16string> model = ReadString(kModelValue))
    WideToNarrow(RWWString(*model), modelName_);
}

GTVXConfigurationReader::~GTVXConfigurationReader() {
  if (printer_ != nullptr) ClosePrinter(printer_);
}

// Reflects the name read at construction. UpdateOptions writes a newly reported name to the
// configuration, not to modelName_.
int GTVXConfigurationReader::HasModelName() const { return modelName_.isNull() ? 0 : 1; }

// Runs request pass, notification and answer pass in that order, stopping at the first stage that
// fails. A zero checkModel makes UpdateOptions accept any non-empty model name. On failure reason_
// holds the explanation, which lasts until the next call clears it.
int GTVXConfigurationReader::UpdateDeviceConfiguration(GConfiguration* configuration,
                                                       int32_t checkModel) {
  reason_.clear();
  configuration_ = configuration;
  checkModel_ = checkModel;
  GObjectBase* options =
      configuration != nullptr ? configuration->FindById(AttributeId::kDeviceOptions) : nullptr;
  int status = kSuccess;
  if (options == nullptr) {
    status = Fail(kFailed, "the device configuration has no installed options (228)");
  } else {
    status = Dispatch(options, Mode::kRequest);
    // kNoHandler is not a failure here: it means the options object has no handler of its own, and
    // the agent is still asked.
    if (status == kSuccess || status == kNoHandler) {
      status = RequestAnswers();
      if (status == kSuccess) status = Dispatch(options, Mode::kAnswer);
    }
  }
  // The configuration is borrowed for this call only; clearing the pointer keeps later code from
  // using one the caller may have destroyed.
  configuration_ = nullptr;
  return status;
}

// --- Printer data -----------------------------------------------------------

bool GTVXConfigurationReader::WriteDword(const std::u16string& name, DWORD value) {
  // Bytes are laid out lowest first, the order ReadDword reassembles: 10000 is stored as 10 27 00
  // 00 in hexadecimal.
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return printer_ != nullptr &&
         SetPrinterDataW(printer_, name.c_str(), REG_DWORD, bytes, 4) == ERROR_SUCCESS;
}

// Stores each UTF-16 unit low byte first and adds no terminator, so the byte count is twice the
// number of units. ReadString copes with values stored with or without a terminator.
bool GTVXConfigurationReader::WriteString(const std::u16string& name, const std::u16string& text) {
  std::vector<BYTE> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  // An empty vector may return a null data pointer, so a real byte is pointed to while the length
  // stays 0.
  const BYTE none = 0;
  return printer_ != nullptr &&
         SetPrinterDataW(printer_, name.c_str(), REG_SZ, bytes.empty() ? &none : bytes.data(),
                         static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool GTVXConfigurationReader::WriteBinary(const std::u16string& name,
                                          const std::vector<BYTE>& bytes) {
  const BYTE none = 0;
  return printer_ != nullptr &&
         SetPrinterDataW(printer_, name.c_str(), REG_BINARY, bytes.empty() ? &none : bytes.data(),
                         static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

// Fetches a value in one call with a fixed buffer. A missing value, a different stored type, a
// spooler error or data beyond kAnswerLimit all give nullopt, so callers can't tell these cases
// apart.
std::optional<std::vector<BYTE>> GTVXConfigurationReader::ReadValue(const std::u16string& name,
                                                                    DWORD type) {
  if (printer_ == nullptr) return std::nullopt;
  std::vector<BYTE> bytes(kAnswerLimit);
  DWORD storedType = REG_NONE;
  DWORD needed = 0;
  if (GetPrinterDataW(printer_, name.c_str(), &storedType, bytes.data(), kAnswerLimit, &needed) !=
          static_cast<DWORD>(ERROR_SUCCESS) ||
      storedType != type || needed > kAnswerLimit)
    return std::nullopt;
  // Cuts the buffer to the bytes really stored; ReadDword depends on this size to insist on
  // exactly four.
  bytes.resize(needed);
  return bytes;
}

std::optional<DWORD> GTVXConfigurationReader::ReadDword(const std::u16string& name) {
  const std::optional<std::vector<BYTE>> bytes = ReadValue(name, REG_DWORD);
  if (!bytes || bytes->size() != 4) return std::nullopt;
  // The top byte is widened to DWORD before its shift, so a value of 0x80 or more does not shift
  // into the sign bit of an int.
  return static_cast<DWORD>((*bytes)[0] | (*bytes)[1] << 8 | (*bytes)[2] << 16 |
                            static_cast<DWORD>((*bytes)[3]) << 24);
}

std::optional<std::u16string> GTVXConfigurationReader::ReadString(const std::u16string& name) {
  const std::optional<std::vector<BYTE>> bytes = ReadValue(name, REG_SZ);
  if (!bytes) return std::nullopt;
  std::u16string text;
  // Stops at the first null unit or at the end of the data, and an odd last byte is ignored. A
  // stored empty string yields an empty text, which differs from nullopt for an unreadable value.
  for (size_t at = 0; at + 1 < bytes->size(); at += 2) {
    const auto unit = static_cast<char16_t>((*bytes)[at] | (*bytes)[at + 1] << 8);
    if (unit == u'\0') break;
    text += unit;
  }
  return text;
}

std::optional<std::vector<BYTE>> GTVXConfigurationReader::ReadBinary(const std::u16string& name) {
  return ReadValue(name, REG_BINARY);
}

// --- The request cycle --------------------------------------------------------

int GTVXConfigurationReader::RequestAnswers() {
  if (!WriteDword(kUpdateRequestValue, 1))
    return Fail(kAgentFailed, "the update request flag could not be written to the printer's data");
  const char* refused = nullptr;
  // Cleared before each message so that the code read afterwards comes from that message and not
  // from an earlier call.
  SetLastError(0);
  if (provider_ == nullptr || provider_->NotifyAgentUpdate() == 0) {
    refused = "update message";
  } else {
    SetLastError(0);
    if (provider_->NotifyAgentRequest() == 0) refused = "request message";
  }
  if (refused == nullptr) return kSuccess;
  // Saved before the flag is lowered, because writing printer data can itself change the last
  // error.
  const DWORD error = GetLastError();
  WriteDword(kUpdateRequestValue, 0);
  if (provider_ == nullptr || !provider_->IsAgentKnown())
    return Fail(kAgentFailed, "no agent window of class \"kqtvx\" was found");
  if (error == static_cast<DWORD>(ERROR_TIMEOUT))
    return Fail(kAgentFailed,
                std::string("the agent gave no valid answer to the ") + refused + " in time");
  return Fail(kAgentFailed, std::string("the agent refused the ") + refused);
}

// Lists the numbers from minimum to maximum, both included; a range of 1 to 4 gives 1, 2, 3, 4. A
// missing attribute, one of another class or a minimum above the maximum gives an empty list, and
// the callers' loops then do nothing.
std::vector<int> GTVXConfigurationReader::RangeIndexes(int32_t rangeId) const {
  std::vector<int> indexes;
  const GRangeAttribute* range =
      configuration_ != nullptr ? As<GRangeAttribute>(configuration_->FindById(rangeId)) : nullptr;
  if (range == nullptr) return indexes;
  for (int index = range->GetMinimum(); index <= range->GetMaximum(); ++index)
    indexes.push_back(index);
  return indexes;
}

// Keeps the first reason and ignores later ones, while handing back the status it was given. A
// chain of failures is thus explained by the one that occurred first.
int GTVXConfigurationReader::Fail(int status, const std::string& reason) {
  if (reason_.empty()) reason_ = OneLine(reason);
  return status;
}

int GTVXConfigurationReader::Unreadable(const std::u16string& name) {
  return Fail(kFailed, "the agent's answer \"" + Narrow(name) + "\" is missing, of the wrong " +
                           "type or longer than 4096 bytes");
}

// --- Handlers -----------------------------------------------------------------

int GTVXConfigurationReader::Dispatch(GObjectBase* attribute, Mode mode) {
  const int32_t id = attribute->GetId();
  const RWClassID classId = attribute->isA();
  if (classId == GAttributeComposite::kClassId) {
    switch (id) {
      case AttributeId::kDeviceOptions:
        return UpdateOptions(attribute, mode);
      case AttributeId::kPaperHandlingDevices:
        return UpdatePaperHandling(attribute, mode);
      case AttributeId::kUserForms:
        return UpdateMediaNames(attribute, mode);
      default:
        return kNoHandler;
    }
  }
  if (classId == GRangeAttribute::kClassId && id == AttributeId::kPrinterMemory)
    return UpdateAvailableMemory(attribute, mode);
  if (classId == GValueAttribute::kClassId) {
    switch (id) {
      case AttributeId::kDuplexUnit:
        return UpdateNumber(attribute, u"prtMediaPathType2", mode);
      case kDiskMemoryId:
        return UpdateNumber(attribute, u"hrMemorySize", mode);
      case AttributeId::kCanCollate:
        return UpdateNumber(attribute, u"MOPY_MODE", mode);
      case AttributeId::kHeldJobs:
        return UpdateNumber(attribute, u"HELD-JOB-ENABLE", mode);
      case AttributeId::kDiskInstalled:
        return UpdateDiskCount(attribute, mode);
      default:
        return kNoHandler;
    }
  }
  return kNoHandler;
}

// Visits all children even after a failure, so one bad answer does not stop the others from being
// applied. Any failure outranks kNoHandler, which outranks success; among several failures the
// last status is returned, though reason_ describes the first.
int GTVXConfigurationReader::Walk(GObjectBase* composite, Mode mode) {
  int status = kSuccess;
  bool unhandled = false;
  ForEachChild(composite, [&](GObjectBase* child) {
    const int result = Dispatch(child, mode);
    if (result == kNoHandler)
      unhandled = true;
    else if (result != kSuccess)
      status = result;
  });
  if (status != kSuccess) return status;
  return unhandled ? kNoHandler : kSuccess;
}

// Handles the options as a whole. In the answer pass the model name is checked before any child is
// updated, so a missing or unaccepted model leaves the options' values untouched and only the
// status attribute is written.
int GTVXConfigurationReader::UpdateOptions(GObjectBase* options, Mode mode) {
  if (mode == Mode::kRequest) {
    // Blanks the stored name so that one from an earlier exchange can't be taken for a fresh
    // answer.
    WriteString(kModelValue, u"");
    const int status = Walk(options, mode);
    // Options without a handler are expected among the children, so they do not make the pass
    // fail.
    return status == kNoHandler ? kSuccess : status;
  }
  int status = kSuccess;
  const std::optional<std::u16string> model = ReadString(kModelValue);
  if (!model) {
    status = Unreadable(kModelValue);
  } else if (model->empty()) {
    status = Fail(kFailed, "the agent reported no model name");
  } else {
    const std::string name = Narrow(*model);
    // Starts true when checking is off; otherwise one exact, case-sensitive match in the accepted
    // list is needed, and a missing list accepts nothing.
    bool accepted = checkModel_ == 0;
    ForEachChild(configuration_->FindById(kAcceptedModelsId), [&](GObjectBase* child) {
      if (const GStringAttribute* known = As<GStringAttribute>(child))
        accepted = accepted || known->GetValue().str() == name;
    });
    if (!accepted) {
      status = Fail(kWrongModel,
                    "the agent reports the model \"" + name + "\", which this printer is not");
    } else {
      if (GStringAttribute* target = As<GStringAttribute>(configuration_->FindById(kModelNameId)))
        target->SetValue(RWCString(name));
      status = Walk(options, mode);
      if (status == kNoHandler) status = kSuccess;
    }
  }
  // Reached on success and failure alike, but only in the answer pass. An update that stops
  // earlier does not touch this attribute.
  if (GValueAttribute* result =
          As<GValueAttribute>(configuration_->FindById(AttributeId::kStatusAgent)))
    result->SetValue(status == kSuccess ? kUpdateSucceeded : kUpdateFailed);
  return status;
}

int GTVXConfigurationReader::UpdateAvailableMemory(GObjectBase* attribute, Mode mode) {
  const std::u16string name = u"HOST-APPLICATION-AVAILABLE-MEMORY";
  if (mode == Mode::kRequest) {
    WriteDword(name, kNoAnswer);
    return kSuccess;
  }
  const std::optional<DWORD> answer = ReadDword(name);
  if (!answer) return Unreadable(name);
  // The placeholder is still there, so the agent gave no figure and the current setting is kept.
  if (*answer == kNoAnswer) return kSuccess;
  auto* range = static_cast<GRangeAttribute*>(attribute);
  // Whole units only, the remainder is dropped: 33554432 / 10486 gives 3199.
  const DWORD units = *answer / kMemoryUnit;
  // A quotient beyond the range's 16 bits is more memory than any maximum.
  range->SetValue(units > 32767 ? range->GetMaximum() : static_cast<int16_t>(units));
  return kSuccess;
}

// Shared by the four numeric options: the request is the same for each, but the meaning of an
// answer depends on the attribute's id. An unreadable value is an error, while kNoAnswer is a
// normal outcome judged case by case.
int GTVXConfigurationReader::UpdateNumber(GObjectBase* attribute, const char16_t* name, Mode mode) {
  if (mode == Mode::kRequest) {
    WriteDword(name, kNoAnswer);
    return kSuccess;
  }
  const std::optional<DWORD> answer = ReadDword(name);
  if (!answer) return Unreadable(name);
  auto* value = static_cast<GValueAttribute*>(attribute);
  switch (attribute->GetId()) {
    case AttributeId::kDuplexUnit:
      // Any answer at all means the unit is present, whatever its number; only silence gives 0.
      value->SetValue(*answer != kNoAnswer ? 1 : 0);
      break;
    case kDiskMemoryId:
      // Kilobytes; a size beyond the value's 16 bits keeps its largest value.
      if (*answer != kNoAnswer)
        value->SetValue(static_cast<int16_t>(std::min<DWORD>(*answer >> 10, 32767)));
      break;
    case AttributeId::kCanCollate:
      // Answers 3, 4 and 5 turn collating on; others turn it off.
      value->SetValue(*answer >= 3 && *answer <= 5 ? 1 : 0);
      break;
    case AttributeId::kHeldJobs:
      // 1 maps to 0 and 2 maps to 1. Any other answer, kNoAnswer included, keeps the present
      // value.
      if (*answer == 1) value->SetValue(0);
      if (*answer == 2) value->SetValue(1);
      break;
    default:
      break;
  }
  return kSuccess;
}

int GTVXConfigurationReader::UpdateMediaNames(GObjectBase* list, Mode mode) {
  const std::vector<int> indexes = RangeIndexes(kMediaNamesRangeId);
  if (mode == Mode::kRequest) {
    bool written = true;
    for (const int index : indexes)
      written &= WriteString(Numbered(u"MEDIA", index, u"-NAME"), u"");
    return written ? kSuccess : Fail(kFailed, "the media-name requests could not be written");
  }
  // The old names go before the answers are read, and new ones are added only once all of them
  // could be read. One unreadable answer therefore leaves the list empty, not half filled.
  list->Clear();
  std::vector<std::u16string> names;
  for (const int index : indexes) {
    const std::u16string name = Numbered(u"MEDIA", index, u"-NAME");
    const std::optional<std::u16string> answer = ReadString(name);
    if (!answer) return Unreadable(name);
    names.push_back(*answer);
  }
  for (const std::u16string& name : names) {
    // An empty name is an unanswered or unused position and gets no entry, so list positions need
    // not match the MEDIA numbers.
    if (!name.empty()) list->AddChild(new GStringAttribute(RWCString(Narrow(name)), 0));
  }
  return kSuccess;
}

int GTVXConfigurationReader::UpdateDiskCount(GObjectBase* attribute, Mode mode) {
  const std::vector<int> indexes = RangeIndexes(kDisksId);
  if (mode == Mode::kRequest) {
    bool written = true;
    for (const int index : indexes)
      written &= WriteDword(Numbered(u"hrDiskStorageMedia", index), kNoAnswer);
    return written ? kSuccess : Fail(kFailed, "the disk requests could not be written");
  }
  auto* value = static_cast<GValueAttribute*>(attribute);
  // Set to 0 first, so an early return on an unreadable answer leaves no disks and not an outdated
  // count.
  value->SetValue(0);
  int16_t disks = 0;
  for (const int index : indexes) {
    const std::u16string name = Numbered(u"hrDiskStorageMedia", index);
    const std::optional<DWORD> answer = ReadDword(name);
    if (!answer) return Unreadable(name);
    // Other kinds and kNoAnswer are passed over: answers 3, 2, 3 give a count of 2.
    if (*answer == kFixedDisk) ++disks;
  }
  value->SetValue(disks);
  return kSuccess;
}

int GTVXConfigurationReader::UpdatePaperHandling(GObjectBase* devices, Mode mode) {
  return mode == Mode::kRequest ? RequestPaperHandling() : ReadPaperHandling(devices);
}

// Lays out the placeholders for bins, inputs and device positions, which ReadPaperHandling and
// NameOutputBins look for under the same names.
int GTVXConfigurationReader::RequestPaperHandling() {
  for (const int index : RangeIndexes(kOutputBinsId))
    WriteString(Numbered(u"prtOutputName", index), u"");
  bool written = true;
  for (const int index : RangeIndexes(kInputTraysId)) {
    written &= WriteString(Numbered(u"prtInputModel", index), u"");
    written &= WriteDword(Numbered(u"prtInputMaxCapacity", index), kNoAnswer);
  }
  for (const int index : RangeIndexes(kDevicePositionsId)) {
    written &= WriteString(Numbered(u"PHD", index, u"-MODEL"), u"");
    written &= WriteBinary(Numbered(u"PHD", index, u"-DEVICE-MEMORY"), {});
  }
  return written ? kSuccess : Fail(kFailed, "the paper-handling requests could not be written");
}

// Works in three steps: collect the reported models and input capacities, match each device
// against them, then name the bins. An unreadable model is recorded in the status but does not
// stop the rest.
int GTVXConfigurationReader::ReadPaperHandling(GObjectBase* devices) {
  int status = kSuccess;
  struct GReportedModel {
    std::string name;
    std::vector<BYTE> memory;
  };
  std::vector<GReportedModel> models;
  for (const int index : RangeIndexes(kDevicePositionsId)) {
    const std::u16string name = Numbered(u"PHD", index, u"-MODEL");
    const std::optional<std::u16string> model = ReadString(name);
    if (!model) {
      status = Unreadable(name);
      continue;
    }
    if (model->empty()) continue;
    models.push_back(
        {Narrow(*model),
         ReadBinary(Numbered(u"PHD", index, u"-DEVICE-MEMORY")).value_or(std::vector<BYTE>())});
  }

  std::map<int, int32_t> capacities;
  bool haveCapacities = true;
  for (const int index : RangeIndexes(kInputTraysId)) {
    const std::u16string name = Numbered(u"prtInputMaxCapacity", index);
    const std::optional<DWORD> capacity = ReadDword(name);
    if (!capacity) {
      status = Unreadable(name);
      haveCapacities = false;
      break;
    }
    // An input that was asked about but not answered counts as capacity 0, so a tray with a real
    // capacity on that input does not match.
    capacities[index] = *capacity == kNoAnswer ? 0 : static_cast<int32_t>(*capacity);
  }

  // Without a full set of capacities no device is changed, not even those matched by name.
  if (haveCapacities) {
    ForEachChild(devices, [&](GObjectBase* child) {
      GPaperHandlingDevice* device = As<GPaperHandlingDevice>(child);
      // A fixed device with at most one member has neither an installed state nor a member to
      // decide.
      if (device == nullptr || (!device->IsOptional() && device->GetMemberCount() <= 1)) return;
      bool found = false;
      const int32_t method = device->GetDetectionMethod();
      // Detects by capacity: each member is selected in turn and its trays compared, and the first
      // that passes stays selected. If none does, the earlier selection is restored.
      if (method == 3 && device->GetParent() == 0) {
        const uint16_t previous = device->GetSelectedMemberId();
        std::vector<uint16_t> members;
        device->ListMemberIds(members);
        for (const uint16_t member : members) {
          device->SelectMember(member);
          if (MemberPasses(device->FindMember(member), capacities)) {
            found = true;
            break;
          }
        }
        if (!found) device->SelectMember(previous);
      } else if (method == 1 || method == 2) {
        const std::string name = device->GetName().str();
        for (const GReportedModel& model : models) {
          // Method 1 needs the device's name somewhere inside the reported model, method 2 needs
          // the whole name to be equal, both ignoring case. The first matching model decides.
          if (method == 1 ? !ContainsIgnoringCase(model.name, name)
                          : !EqualIgnoringCase(model.name, name))
            continue;
          found = true;
          if (device->GetReplySelectionMode() == 1) {
            const uint16_t member = MemberFromMemory(model.memory);
            // Member 0 is the fallback both when the memory bytes name no member and when the
            // device refuses the one they name.
            if (member == 0 || !device->SelectMember(member)) device->SelectMember(0);
          }
          break;
        }
      }
      // Optional devices follow the outcome directly, so one with no match, or with a detection
      // method not handled above, is marked as not installed.
      if (device->IsOptional()) device->SetInstalled(found ? 1 : 0);
    });
  }

  // Has to come after the matching loop, because it counts bins only in installed devices and
  // their selected members. Its failure takes precedence over an earlier status.
  const int binStatus = NameOutputBins(devices);
  return binStatus != kSuccess ? binStatus : status;
}

// Reads all names before changing a bin, so an unreadable one leaves every bin name as it was.
int GTVXConfigurationReader::NameOutputBins(GObjectBase* devices) {
  const std::vector<int> indexes = RangeIndexes(kOutputBinsId);
  std::vector<std::u16string> names;
  for (const int index : indexes) {
    const std::u16string name = Numbered(u"prtOutputName", index);
    const std::optional<std::u16string> answer = ReadString(name);
    if (!answer) return Unreadable(name);
    names.push_back(*answer);
  }
  // The bins of the installed output devices, numbered from 1 in order.
  std::vector<GBin*> bins;
  ForEachChild(devices, [&](GObjectBase* child) {
    GPaperHandlingDevice* device = As<GPaperHandlingDevice>(child);
    if (device == nullptr || !device->IsInstalled() || device->GetParent() != 1) return;
    ForEachChild(device->FindMember(device->GetSelectedMemberId()), [&](GObjectBase* item) {
      if (GBin* bin = As<GBin>(item)) bins.push_back(bin);
    });
  });
  for (size_t i = 0; i < indexes.size(); ++i) {
    const int number = indexes[i];
    // Bin numbers start at 1 and the vector at 0: number 3 names bins[2]. Numbers beyond the bins
    // present are skipped, since the range can cover more outputs than are installed.
    if (number >= 1 && static_cast<size_t>(number) <= bins.size())
      bins[number - 1]->SetName(Narrow(names[i]).c_str());
  }
  return kSuccess;
}
