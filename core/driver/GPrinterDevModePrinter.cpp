// GPrinterDevMode: the record bound to a printer's driver object: the stored
// default record, the public-only copy for some applications, and the form
// name, which needs the spooler's form list.
#include <memory>

#include "device/GAttributeBase.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "driver/DevModePriv.h"
#include "driver/GNTDriverBase.h"
#include "driver/GPrinterDevMode.h"
#include "driver/GPrinterInfo.h"
#include "win32/WinSpooler.h"

using namespace DevModeLayout;
using namespace DevModePriv;

namespace {

// Folds A to Z alone, so names that differ in the case of an accented letter stay different.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// Form names compare with letter case ignored, as the spooler compares them.
bool SameFormName(const RWWString& a, const RWWString& b) {
  if (a.length() != b.length()) return false;
  for (size_t i = 0; i < a.length(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The header and private fields that make a record the driver's own. A
// record that passes may be taken whole: its private part is all there.
bool HasOwnLayout(const GDevModeInput& record) {
  // HasPrivatePart is asked before the private fields below are read, since a shorter record does
  // not hold them. The used length is not checked here; LoadFromPrinter does that itself.
  if (record.SpecVersion() != kSpecVersion || record.DriverVersion() != kDriverVersion ||
      record.Size() != kPublicSize ||
      record.DriverExtra() != kPrivateHeaderSize + kPrivateDataSize || !record.HasPrivatePart())
    return false;
  const uint8_t* bytes = record.Bytes();
  return ReadU16(bytes, kTotalSizeField) == kTotalSize &&
         ReadU16(bytes, kHeaderSizeField) == kPrivateHeaderSize &&
         ReadU16(bytes, kLayoutVersion) == kPrivateLayoutVersion &&
         ReadU16(bytes, kFormatVersion) == kSettingsFormatVersion &&
         ReadU16(bytes, kCapacity) == kDataCapacity;
}

}  // namespace

void GPrinterDevMode::SetDriver(GNTDriverBase* driver) {
  driver_ = driver;
  SetContext(driver);
}

// The printer's stored record comes first, and defaults fill in when it was not taken. After a
// load the fixups run a second time, so they must bear repeating.
GPrinterDevMode::GPrinterDevMode(GNTDriverBase* driver, void* printer)
    : GDevMode(driver), driver_(driver) {
  if (printer != nullptr) LoadFromPrinter(printer);
  if (IsFromPrinter() == 0) SetDefaults();
  ApplyAppFlagFixups();
}

GPrinterDevMode::~GPrinterDevMode() = default;

// The held record stays whole: driver extra 0 and the public size are written into the caller's
// buffer, after the copy that would overwrite them.
int32_t GPrinterDevMode::CopyTo(void* buffer) {
  GDriverContextBase* context = GetContext();
  const uint32_t flags = context != nullptr ? context->GetAppFlags() : 0;
  if ((flags & kPublicOnlyAppFlags) == 0) return GDevMode::CopyTo(buffer);
  if (CopyPublicTo(buffer) == 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  WriteU16(out, kDriverExtra, 0);
  WriteU16(out, kSize, static_cast<uint16_t>(kPublicSize));
  return 1;
}

int32_t GPrinterDevMode::LoadFromPrinter(void* printer) {
  DWORD needed = 0;
  // The info and record pointers below lead into this answer, which is freed on return.
  const std::unique_ptr<BYTE[]> answer = ReadPrinterInfo2(printer, &needed);
  if (!answer) return 0;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(answer.get());
  const auto* record = reinterpret_cast<const uint8_t*>(info->pDevMode);
  // The stored record is read only inside the answer: a value cut short in
  // the spooler's store is not the driver's own.
  const uint8_t* begin = answer.get();
  const uint8_t* end = begin + needed;
  if (record == nullptr || record < begin || record >= end) return 0;
  // The length given is what remains of the answer after the record's start: a record at 200 in an
  // answer of 1000 gets 800, so HasOwnLayout can see a cut.
  const GDevModeInput stored(record, static_cast<size_t>(end - record));
  if (!HasOwnLayout(stored) || stored.DriverVersion() != GetDriverVersion() ||
      stored.SpecVersion() != GetSpecVersion() || ReadU16(record, kUsedLength) > kDataCapacity)
    return 0;
  ReplaceRecord(record);
  SetFromPrinter();
  ApplyAppFlagFixups();
  return 1;
}

int32_t GPrinterDevMode::IsOwnDevMode(const GDevModeInput& devMode) {
  return !devMode.IsNull() && HasOwnLayout(devMode) ? 1 : 0;
}

// Codes are places in the spooler's list counted from 1: 1 gives forms[0], while 0 and size + 1
// fail. FindForm hands out the same numbers.
bool GPrinterDevMode::FormNameAt(uint16_t code, RWWString* name) {
  GNTFormList forms;
  if (driver_ == nullptr || !driver_->EnumForms(&forms)) return false;
  if (code == 0 || code > forms.size()) return false;
  *name = forms[code - 1u].name;
  return true;
}

int32_t GPrinterDevMode::SettingsToPublic(GAttributeBase* settings) {
  const int32_t result = GDevMode::SettingsToPublic(settings);
  GDriverContextBase* context = GetContext();
  int16_t paper = 0;
  uint16_t code = 0;
  RWWString name;
  if (ReadValueIn(settings, AttributeId::kPaperSize, &paper) && context != nullptr &&
      context->DeviceToPublicCode(paper, &code) != 0 && FormNameAt(code, &name)) {
    SetName(kFormName, name);
    SetFieldBits(kFormNameBit);
  } else {
    ClearFieldBits(kFormNameBit);
  }
  return result;
}

// The form name outranks the paper code: the base conversion has already written the paper from
// the code, and this overwrites it. A form that is unknown, or unusable at the held resolution and
// angle, gives the country's default paper.
int32_t GPrinterDevMode::PublicToSettings(GAttributeBase* settings) {
  const int32_t result = GDevMode::PublicToSettings(settings);
  GDriverContextBase* context = GetContext();
  if (settings == nullptr || context == nullptr || !HasFieldBits(kFormNameBit)) return result;
  uint16_t index = 0;
  int16_t paper = 0;
  if (FindFormIndex(GetName(kFormName), &index) != 1 ||
      context->PublicToDeviceCode(index, &paper) == 0)
    paper = context->GetDefaultMediaForCountry();
  WriteValueIn(settings, AttributeId::kPaperSize, paper);
  return result;
}

// Settles the form name against the paper size and counts on MergePaperSize having run. An
// accepted input paper is by then the held one, and that equality decides which of the two wins.
int32_t GPrinterDevMode::MergeFormName(const GDevModeInput& input, GObjectBase*) {
  const uint32_t inputFields = input.Fields();
  const bool inputHasPaper = (inputFields & kPaperSizeBit) != 0;
  const bool inputPaperIsHeld = inputHasPaper && input.Get16(kPaperSize) == Get16(kPaperSize);
  uint16_t index = 0;
  if ((inputFields & kFormNameBit) != 0) {
    const RWWString name = input.GetName(kFormName);
    if (FindFormIndex(name, &index) != 1) return 0;
    if (!HasFieldBits(kPaperSizeBit) || Get16(kPaperSize) == static_cast<int16_t>(index)) {
      SetName(kFormName, name);
    } else if (inputPaperIsHeld) {
      // The paper size was just taken from the input: it names the form.
      RWWString held;
      if (FormNameAt(static_cast<uint16_t>(Get16(kPaperSize)), &held)) SetName(kFormName, held);
    } else {
      // Reached in a merge when the input's paper was refused: the form decides, the paper code
      // follows it (form 11 gives paper 11), and the cleared bit leaves the name in charge.
      Set16(kPaperSize, static_cast<int16_t>(index));
      SetName(kFormName, name);
      ClearFieldBits(kPaperSizeBit);
    }
    SetFieldBits(kFormNameBit);
    return 1;
  }
  if (!HasFieldBits(kOrientationBit)) return 1;
  // The held name may no longer be usable at the merged resolution or angle; then its bit is
  // dropped.
  if (FindFormIndex(GetName(kFormName), &index) != 1) {
    ClearFieldBits(kFormNameBit);
  } else if (static_cast<int16_t>(index) == Get16(kPaperSize)) {
    // The held form and paper agree.
  } else if (inputPaperIsHeld) {
    // The paper came from the input, so the older held name no longer describes it.
    ClearFieldBits(kFormNameBit);
  } else {
    Set16(kPaperSize, static_cast<int16_t>(index));
    ClearFieldBits(kPaperSizeBit);
  }
  return 1;
}

// The first name match settles the answer: later forms of the same name are not tried, and the
// index, counted from 1, is written just when the driver reports 1.
int32_t GPrinterDevMode::FindForm(const RWWString& name, uint16_t* index, int16_t xResolution,
                                  int16_t yResolution, int32_t angle) {
  GNTFormList forms;
  if (driver_ == nullptr || !driver_->EnumForms(&forms)) return 0;
  for (size_t position = 0; position < forms.size(); ++position) {
    if (!SameFormName(forms[position].name, name)) continue;
    const int32_t usable = driver_->IsFormUsable(forms, position, xResolution, yResolution, angle);
    if (usable == 1 && index != nullptr) *index = static_cast<uint16_t>(position + 1);
    return usable;
  }
  return 0;
}

int32_t GPrinterDevMode::FindFormIndex(const RWWString& name, uint16_t* index) {
  return FindForm(name, index, Get16(kPrintQuality), Get16(kYResolution), HeldAngle());
}

int32_t GPrinterDevMode::ApplyTo(GDriverContextBase* context) {
  if (context == nullptr) return 0;
  // The restored object belongs to this function and is deleted on return, so the job settings
  // must not keep pointers into it.
  const std::unique_ptr<GAttributeComposite> settings(RestoreSettings());
  if (!settings) return 0;
  GAttributeBase* job = context->GetJobSettings();
  if (job == nullptr) return 0;
  job->Assign(settings.get());
  return 1;
}
