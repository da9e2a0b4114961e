// DrvDeviceCapabilities: what the printer can do, from the DEVMODE record,
// the device configuration and the spooler's forms.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "device/GAttributeBase.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GConfiguration.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GRangeAttribute.h"
#include "device/GResourceMapping.h"
#include "device/GTray.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "ui/GDisplayStringLoader.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIResourceStrings.h"
#include "win32/WinGdi.h"
#include "win32/WinLoader.h"

namespace {

namespace L = DevModeLayout;

// The published capability indexes.
enum Capability : uint16_t {
  kFields = 1,
  kPapers = 2,
  kPaperSize = 3,
  kMinExtent = 4,
  kMaxExtent = 5,
  kBins = 6,
  kDuplex = 7,
  kSize = 8,
  kExtra = 9,
  kVersion = 10,
  kDriver = 11,
  kBinNames = 12,
  kEnumResolutions = 13,
  kFileDependencies = 14,
  kTrueType = 15,
  kPaperNames = 16,
  kOrientation = 17,
  kCopies = 18,
  // Indexes 19 to 21 have no entry here, so the switch in DeviceCapabilities sends them to
  // GetOther, which answers -1.
  kCollate = 22,
};

// Device-configuration attributes read here.

// Field widths of the answers, in characters.
constexpr size_t kPaperNameLength = 64;
constexpr size_t kBinNameLength = 24;
// The single bin of a printer whose forms are assigned to trays.
constexpr uint16_t kFormSourceBin = 15;
constexpr char16_t kFormSourceName[] = u"Form Select";

// The help record: a 16-bit tag, then three narrow strings in 512-byte
// fields.
constexpr uint16_t kHelpInfoTag = 20553;
constexpr size_t kHelpFieldSize = 512;
// Each field starts 512 bytes after the one before, behind the 2-byte tag. The last ends at 1026 +
// 512 = 1538, which must stay equal to kHelpInfoSize.
constexpr size_t kHelpFieldOffsets[] = {2, 514, 1026};
// Paired by position with kHelpFieldOffsets; the loop in GetHelpInfo runs over exactly three of
// each.
constexpr const char* kHelpFields[] = {"KQGDI6", "syshnts.hlp", "hints_system"};

// Form sizes are thousandths of a millimetre, the answers tenths.
constexpr int32_t kMicronsPerTenth = 100;
// Dots to tenths of a millimetre: MulDiv(dots, 254, dpi).
constexpr int32_t kTenthsPerInch = 254;

// The index counts elements of T, not bytes, so a pair n goes to 2 * n and 2 * n + 1. Copying
// bytes makes no demand on the alignment of the caller's buffer. The room is not checked: the
// caller must have sized the buffer from an earlier count.
template <typename T>
void WriteAt(void* output, size_t index, T value) {
  std::memcpy(static_cast<uint8_t*>(output) + index * sizeof(T), &value, sizeof(T));
}

// A checked downcast: null for a null object as well as for one of another class, so callers need
// a single test after a lookup.
template <typename T>
T* As(GObjectBase* object) {
  return object != nullptr && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

GObjectBase* FindIn(GObjectBase* composite, int32_t id) {
  return composite != nullptr ? composite->FindById(id) : nullptr;
}

// Copies `text` into the field at `index` of `output` (fields of `width`
// characters): at most `width` characters, terminated when shorter.
void WriteField(void* output, size_t index, size_t width, const std::u16string& text) {
  auto* field = static_cast<char16_t*>(output) + index * width;
  const size_t count = std::min(text.size(), width);
  std::copy_n(text.data(), count, field);
  // A text that fills the field exactly gets no terminator: a 64-character form name takes all 64
  // places. Readers must stop at the field width.
  if (count < width) field[count] = u'\0';
}

// What the tray walk of GetBins and GetBinNames writes into.
struct GBinWalk {
  void* output = nullptr;
  bool names = false;
  // Read only when names is set; GetBins leaves it null. GetBinNames must keep it loaded until the
  // walk has ended.
  HMODULE module = nullptr;
};

// Called by EnumerateTrays for a tray and its mapping, with the GBinWalk as user. It does no
// counting itself: the total comes back through the count argument of EnumerateTrays, so a null
// output still yields the number of trays.
int32_t WriteBin(GTray* tray, GResourceMapping* mapping, uint32_t index, void* user, int32_t*) {
  const auto* walk = static_cast<const GBinWalk*>(user);
  if (walk->output == nullptr || tray == nullptr || mapping == nullptr) return 1;
  if (!walk->names) {
    WriteAt<uint16_t>(walk->output, index, mapping->GetPublicId());
    return 1;
  }
  RWWString name;
  // The tray's own display name comes first; the mapping's string resource is used only when that
  // gives an empty text.
  GDisplayStringLoader loader(walk->module, &tray->GetDisplayName());
  loader.GetText(&name);
  auto* field = static_cast<char16_t*>(walk->output) + index * kBinNameLength;
  if (name.length() != 0) {
    // Cut to leave room for the terminator.
    WriteField(walk->output, index, kBinNameLength, name.str().substr(0, kBinNameLength - 1));
  } else {
    // Terminated beforehand, so a string resource that is not found leaves an empty name instead
    // of whatever the caller's buffer held. LoadStringW itself cuts to 23 characters and
    // terminates.
    field[0] = u'\0';
    LoadStringW(walk->module, static_cast<uint32_t>(mapping->GetStringId()), field,
                static_cast<int32_t>(kBinNameLength));
  }
  return 1;
}

}  // namespace

// The printer handle and device name are ignored: the answer comes from this object and the
// caller's DEVMODE. The capability methods below read the rebuilt record without a null check, so
// they rely on the rebuild here having succeeded.
int32_t GPrinterUIDriverNT40::DeviceCapabilities(HANDLE, LPWSTR, uint16_t capability, void* output,
                                                 DEVMODEW* devMode) {
  if (RebuildDevMode(devMode) == 0) return -1;
  int32_t result = -1;
  switch (capability) {
    case kFields:
      result = GetFields();
      break;
    case kPapers:
      result = GetPapers(output);
      break;
    case kPaperSize:
      result = GetPaperSizes(output);
      break;
    case kMinExtent:
      result = GetMinExtent();
      break;
    case kMaxExtent:
      result = GetMaxExtent();
      break;
    case kBins:
      result = GetBins(output);
      break;
    case kDuplex:
      result = GetDuplex();
      break;
    case kSize:
      result = GetDevModeSize();
      break;
    case kExtra:
      result = GetDriverExtra();
      break;
    case kVersion:
      result = GetSpecVersion();
      break;
    case kDriver:
      result = GetDriverVersion();
      break;
    case kBinNames:
      result = GetBinNames(output);
      break;
    case kEnumResolutions:
      result = EnumResolutions(output);
      break;
    case kFileDependencies:
      result = GetFileDependencies(output);
      break;
    case kTrueType:
      result = GetTrueType();
      break;
    case kPaperNames:
      result = GetPaperNames(output);
      break;
    case kOrientation:
      result = GetOrientation();
      break;
    case kCopies:
      result = GetCopies();
      break;
    case kCollate:
      result = GetCollate();
      break;
    case kHelpInfoIndex:
      result = GetHelpInfo(output);
      break;
    default:
      result = GetOther();
      break;
  }
  // Every case leaves by break, not return, so that this runs and the record made for one query is
  // not left behind for the next.
  ReplaceDevMode(nullptr);
  return result;
}

// --- The record's own fields ------------------------------------------------

int32_t GPrinterUIDriverNT40::GetFields() {
  return static_cast<int32_t>(L::ReadU32(GetDevMode()->GetBuffer(), L::kFields));
}

// The dmSize field alone, which covers the public part. The overload taking an argument gives the
// size the property-sheet methods report to callers as the room for their output; the two must not
// be swapped.
int32_t GPrinterUIDriverNT40::GetDevModeSize() {
  return L::ReadU16(GetDevMode()->GetBuffer(), L::kSize);
}

int32_t GPrinterUIDriverNT40::GetDriverExtra() {
  // A caller that adds dmSize and dmDriverExtra to size its buffer then arrives at the public part
  // only.
  if ((GetAppFlags() & kPublicOnlyAppFlags) != 0) return 0;
  return L::ReadU16(GetDevMode()->GetBuffer(), L::kDriverExtra);
}

int32_t GPrinterUIDriverNT40::GetSpecVersion() {
  return L::ReadU16(GetDevMode()->GetBuffer(), L::kSpecVersionField);
}

int32_t GPrinterUIDriverNT40::GetDriverVersion() {
  return L::ReadU16(GetDevMode()->GetBuffer(), L::kDriverVersionField);
}

// --- Forms ---------------------------------------------------------------------

int32_t GPrinterUIDriverNT40::GetPapers(void* output) {
  return EnumSupportedForms(nullptr, output, nullptr);
}

int32_t GPrinterUIDriverNT40::GetPaperSizes(void* output) {
  return EnumSupportedForms(nullptr, nullptr, output);
}

int32_t GPrinterUIDriverNT40::GetPaperNames(void* output) {
  return EnumSupportedForms(output, nullptr, nullptr);
}

// Papers, sizes and names are usually asked for in separate calls and matched by position. They
// line up because all three go through this one walk with the same filter; a filter applied to
// only one of them would break the match.
int32_t GPrinterUIDriverNT40::EnumSupportedForms(void* names, void* numbers, void* sizes) {
  int16_t x = 0;
  int16_t y = 0;
  int32_t angle = 0;
  GetCurrentResolution(&x, &y, &angle);
  GNTFormList forms;
  EnumForms(&forms);
  int32_t count = 0;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (IsFormUsable(forms, i, x, y, angle) == 0) continue;
    const auto at = static_cast<size_t>(count);
    if (names != nullptr) WriteField(names, at, kPaperNameLength, forms[i].name.str());
    // The number is the form's place in the whole list, while the slot counts usable forms only.
    // If the first and third forms are usable, slots 0 and 1 receive 1 and 3.
    if (numbers != nullptr) WriteAt<uint16_t>(numbers, at, static_cast<uint16_t>(i + 1));
    if (sizes != nullptr) {
      // Division drops the remainder: a form 215900 wide and 279400 high is answered as 2159 and
      // 2794.
      WriteAt<int32_t>(sizes, 2 * at, forms[i].width / kMicronsPerTenth);
      WriteAt<int32_t>(sizes, 2 * at + 1, forms[i].height / kMicronsPerTenth);
    }
    ++count;
  }
  return count != 0 ? count : -1;
}

namespace {

// The custom-size limit medium `paperId` at the record's resolution, as
// POINTS in tenths of a millimetre; -1 without the medium.
int32_t ExtentOf(GPrinterUIDriverNT40& driver, int16_t paperId) {
  GMediaPool* pool = driver.GetMediaPool();
  const uint8_t* record = driver.GetDevMode()->GetBuffer();
  const auto x = static_cast<uint16_t>(L::ReadI16(record, L::kPrintQuality));
  const auto y = static_cast<uint16_t>(L::ReadI16(record, L::kYResolution));
  GMedia* medium = pool != nullptr ? pool->FindMedia(paperId, 0, x, y) : nullptr;
  if (medium == nullptr) return -1;
  // MulDiv rounds to nearest and keeps a 64-bit product: 2550 dots at 300 dpi give 2550 * 254 /
  // 300 = 2159. It returns -1 for a zero resolution or an overflow.
  const int width = MulDiv(medium->GetSize().GetX(), kTenthsPerInch, medium->GetXResolution());
  const int height = MulDiv(medium->GetSize().GetY(), kTenthsPerInch, medium->GetYResolution());
  // A medium that was found but cannot be converted answers 0, which keeps it apart from the -1 of
  // a missing medium.
  if (width == -1 || height == -1) return 0;
  // A width of 2159 (0x086F) and a height of 2794 (0x0AEA) pack to 0x0AEA086F. The mask keeps a
  // width above 16 bits from spilling into the height.
  return static_cast<int32_t>((static_cast<uint32_t>(height) << 16) |
                              (static_cast<uint32_t>(width) & 0xFFFF));
}

}  // namespace

int32_t GPrinterUIDriverNT40::GetMinExtent() {
  return ExtentOf(*this, AttributeId::kSmallestCustomPaperId);
}

int32_t GPrinterUIDriverNT40::GetMaxExtent() {
  return ExtentOf(*this, AttributeId::kLargestCustomPaperId);
}

// --- Trays ---------------------------------------------------------------------

int32_t GPrinterUIDriverNT40::GetBins(void* output) {
  // The form-to-tray table is looked up in the job settings, so these are built anew before the
  // lookup.
  ReplaceJobSettings(BuildCurrentSettings());
  const auto* database =
      As<GFormToTrayDatabase>(FindIn(GetJobSettings(), AttributeId::kFormToTray));
  // GetBinNames makes the same test and also answers 1. The two must agree, or a program pairing
  // codes with names would get lists of different lengths.
  if (database != nullptr && database->HasAssignments() != 0) {
    if (output != nullptr) WriteAt<uint16_t>(output, 0, kFormSourceBin);
    return 1;
  }
  ApplyInstalledOptions(nullptr);
  GBinWalk walk{output, false, nullptr};
  uint32_t count = 0;
  EnumerateTrays(&WriteBin, &walk, 1, &count);
  return count >= 1 ? static_cast<int32_t>(count) : -1;
}

int32_t GPrinterUIDriverNT40::GetBinNames(void* output) {
  const std::string moduleName = ResourceModuleName(*this);
  const std::u16string wideName = RWUtf8ToUtf16(moduleName);
  // Loaded before anything else, even when only the count is wanted. Without the module the answer
  // is -1, although GetBins may still report trays.
  HMODULE module = moduleName.empty() ? nullptr : LoadLibraryW(wideName.c_str());
  if (module == nullptr) return -1;
  int32_t result = -1;
  ReplaceJobSettings(BuildCurrentSettings());
  const auto* database =
      As<GFormToTrayDatabase>(FindIn(GetJobSettings(), AttributeId::kFormToTray));
  if (database != nullptr && database->HasAssignments() != 0) {
    if (output != nullptr) WriteField(output, 0, kBinNameLength, kFormSourceName);
    result = 1;
  } else {
    ApplyInstalledOptions(nullptr);
    GBinWalk walk{output, true, module};
    uint32_t count = 0;
    EnumerateTrays(&WriteBin, &walk, 1, &count);
    result = count >= 1 ? static_cast<int32_t>(count) : -1;
  }
  // Freed only after the walk, because WriteBin reads its strings from the module. Both branches
  // come through here, so the load is matched by one release.
  FreeLibrary(module);
  return result;
}

// --- The device configuration ------------------------------------------------

int32_t GPrinterUIDriverNT40::GetDuplex() {
  const auto* range =
      As<GRangeAttribute>(FindIn(GetDeviceConfiguration(), AttributeId::kBindingRange));
  // A range holding only 0 means no duplex; a missing range, or an attribute of another class,
  // gives 0 as well.
  return range != nullptr && (range->IsInRange(2) != 0 || range->IsInRange(1) != 0) ? 1 : 0;
}

int32_t GPrinterUIDriverNT40::GetCopies() {
  const auto* range =
      As<GRangeAttribute>(FindIn(GetDeviceConfiguration(), AttributeId::kCopiesRange));
  return range != nullptr ? range->GetMaximum() : -1;
}

int32_t GPrinterUIDriverNT40::GetCollate() {
  // A configuration without the value yields an empty optional, which is not equal to 1, so the
  // answer is 0.
  return IntegerValueIn(GetDeviceConfiguration(), AttributeId::kDeviceCollates) == 1 ? 1 : 0;
}

int32_t GPrinterUIDriverNT40::EnumResolutions(void* output) {
  GObjectBase* list = FindIn(GetDeviceConfiguration(), AttributeId::kResolutionList);
  std::unique_ptr<GIteratorBase> entries(list != nullptr ? list->CreateIterator() : nullptr);
  if (entries == nullptr) return -1;
  // Starting from 0 by 0 means that leading entries with neither resolution, which read as 0 and
  // 0, are skipped as repeats.
  int16_t lastX = 0;
  int16_t lastY = 0;
  int32_t count = 0;
  while (entries->Advance()) {
    GObjectBase* entry = entries->Current();
    const auto x =
        static_cast<int16_t>(IntegerValueIn(entry, AttributeId::kHorizontalResolution, 0));
    const auto y = static_cast<int16_t>(IntegerValueIn(entry, AttributeId::kVerticalResolution, 0));
    // Only a repeat of the pair last written is dropped. The entries 600x600, 600x600, 1200x1200,
    // 600x600 give three pairs, so equal pairs must stand together in the list to be merged.
    if (x == lastX && y == lastY) continue;
    if (output != nullptr) {
      WriteAt<int32_t>(output, 2 * static_cast<size_t>(count), x);
      WriteAt<int32_t>(output, 2 * static_cast<size_t>(count) + 1, y);
    }
    ++count;
    lastX = x;
    lastY = y;
  }
  // An existing but empty list answers 0, unlike a missing one, which answers -1.
  return count;
}

// --- The rest ----------------------------------------------------------------

int32_t GPrinterUIDriverNT40::GetOrientation() {
  // RestoreSettings hands over a new composite, which is released when this method returns.
  std::unique_ptr<GAttributeComposite> settings(GetDevMode()->RestoreSettings());
  const std::optional<int32_t> orientation =
      IntegerValueIn(settings.get(), AttributeId::kOrientation);
  if (!orientation) return 0;
  const auto degrees = static_cast<int16_t>(*orientation);
  // Stored values of 180 and 270 answer 270; 0, 90 and anything else answer 90.
  return degrees == 270 || degrees == 180 ? 270 : 90;
}

int32_t GPrinterUIDriverNT40::GetFileDependencies(void* output) {
  if (output != nullptr) WriteAt<char16_t>(output, 0, u'\0');
  return 0;
}

int32_t GPrinterUIDriverNT40::GetTrueType() { return 0; }

int32_t GPrinterUIDriverNT40::GetHelpInfo(void* output) {
  if (output != nullptr) {
    auto* record = static_cast<uint8_t*>(output);
    // Clears all 1538 bytes, so the last byte of each field stays zero: the copies below write at
    // most 511 bytes, which keeps every string terminated.
    std::memset(record, 0, static_cast<size_t>(kHelpInfoSize));
    WriteAt<uint16_t>(record, 0, kHelpInfoTag);
    for (size_t i = 0; i < 3; ++i)
      std::strncpy(reinterpret_cast<char*>(record + kHelpFieldOffsets[i]), kHelpFields[i],
                   kHelpFieldSize - 1);
  }
  return kHelpInfoSize;
}

int32_t GPrinterUIDriverNT40::GetOther() { return -1; }
