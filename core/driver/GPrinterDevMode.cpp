/*
 * Reads callers' DEVMODEs within bounds and keeps the driver's own record: creation, copying,
 * merging, defaults and fix-ups. A caller's record is wrapped in a GDevModeInput, passes through
 * MergeFrom to MergePublic for the public groups, and gives up its packed settings only after its
 * private header and model name match the held ones. The methods of the record classes share one
 * heap buffer, addressed by fixed offsets. A newly built record has data capacity 0, so
 * SetDefaults or a copy has to come before a merge can take packed settings.
 */
#include "driver/GPrinterDevMode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDriverContextBase.h"
#include "driver/DevModePriv.h"
#include "foundation/GObjectBase.h"

using namespace DevModeLayout;
using namespace DevModePriv;

// --- GDevModeInput ----------------------------------------------------------

GDevModeInput::GDevModeInput(const void* record, size_t length)
    : record_(static_cast<const uint8_t*>(record)), length_(record != nullptr ? length : 0) {}

// The length comes from the record's own size words, so the pointer must really lead to that many
// bytes; nothing here can verify it.
GDevModeInput GDevModeInput::FromApplication(const void* record) {
  if (record == nullptr) return GDevModeInput(nullptr, 0);
  const auto* bytes = static_cast<const uint8_t*>(record);
  // Both words are widened before the addition, so two large values cannot wrap at 16 bits. With
  // dmSize 220 and dmDriverExtra 952 the length is 1172; with both 0 the maximum below still gives
  // 72.
  const size_t claimed = static_cast<size_t>(ReadU16(bytes, kSize)) +
                         static_cast<size_t>(ReadU16(bytes, kDriverExtra));
  return GDevModeInput(record, std::max<size_t>(kHeaderBytes, claimed));
}

uint16_t GDevModeInput::Header(size_t offset) const {
  // All or nothing: with fewer than 72 readable bytes even the first header words count as 0,
  // which also makes Size() 0 and so closes every field to HasField.
  if (record_ == nullptr || length_ < kHeaderBytes) return 0;
  return ReadU16(record_, offset);
}

bool GDevModeInput::HasField(size_t offset, size_t width) const {
  // The smaller limit wins. With dmSize 220 but 100 readable bytes, a 2-byte field at 98 is
  // accepted and a 4-byte field at 98 is refused.
  const size_t limit = std::min<size_t>(length_, Size());
  return record_ != nullptr && offset + width <= limit;
}

int16_t GDevModeInput::Get16(size_t offset) const {
  return HasField(offset, 2) ? ReadI16(record_, offset) : 0;
}

uint32_t GDevModeInput::Get32(size_t offset) const {
  return HasField(offset, 4) ? ReadU32(record_, offset) : 0;
}

RWWString GDevModeInput::GetName(size_t offset) const {
  std::u16string name;
  // Stops one unit short of the field, so a name that fills all 32 units without a 0 loses its
  // last one. A record that ends inside the name yields the units before the cut.
  for (uint32_t unit = 0; unit + 1 < kNameUnits; ++unit) {
    const size_t at = offset + 2 * unit;
    if (!HasField(at, 2)) break;
    const char16_t c = static_cast<char16_t>(ReadU16(record_, at));
    if (c == 0) break;
    name += c;
  }
  return RWWString(name);
}

bool GDevModeInput::HasPrivatePart() const {
  // dmSize must match exactly because the private fields are read at fixed offsets from the
  // record's start; a different public size would shift them. Extra bytes after the private part
  // do no harm.
  return record_ != nullptr && Size() == kPublicSize && length_ >= kTotalSize;
}

// --- GDevModeBase -----------------------------------------------------------

GDevModeBase::GDevModeBase(GDriverContextBase* context)
    : context_(context), buffer_(new uint8_t[kTotalSize]()) {
  // The buffer starts zero-filled and kCapacity is left at 0, so MergeFrom finds no match with a
  // record that states a real capacity.
  SetU16(kTotalSizeField, static_cast<uint16_t>(kTotalSize));
  SetU16(kHeaderSizeField, static_cast<uint16_t>(kPrivateHeaderSize));
  Set32(kAppFlags, 0);
  Set16(kTimeZoneBias, 0);
  SetU16(kLayoutVersion, kPrivateLayoutVersion);
  SetU16(kFormatVersion, kSettingsFormatVersion);
  SetU16(kUsedLength, 0);
}

GDevModeBase::GDevModeBase(const GDevModeBase& other)
    : context_(other.context_),
      buffer_(new uint8_t[kTotalSize]()),
      fromPrinter_(other.fromPrinter_) {
  // Copies the bytes as they are, without the clamping of CopyPrivateFrom, and the new record
  // inherits the from-printer mark.
  std::memcpy(buffer_.get(), other.buffer_.get(), std::min(other.size_, kTotalSize));
}

GDevModeBase& GDevModeBase::operator=(const GDevModeBase& other) {
  // Only the record's contents move: this object keeps its own context and from-printer mark,
  // unlike with the copy constructor.
  if (this != &other) CopyFrom(other);
  return *this;
}

GDevModeBase::~GDevModeBase() = default;

int32_t GDevModeBase::Attach(GDriverContextBase* context) {
  context_ = context;
  // Detaching leaves the held model name as it was.
  if (context_ == nullptr) return 1;
  const RWWString& model = context_->GetModelName();
  bool same = true;
  for (uint32_t i = 0; i < kModelNameBytes; ++i) {
    const uint8_t held = buffer_[kModelName + i];
    // Compares in the stored form, each unit narrowed to its low byte, so U+0141 matches a held
    // 0x41. A comparison of the wide names would see a difference that storing cannot remove.
    const uint8_t wanted = i < model.length() ? static_cast<uint8_t>(model[i]) : 0;
    if (held != wanted) {
      same = false;
      break;
    }
    // Both names ended here; bytes behind the terminator do not count.
    if (held == 0) break;
  }
  if (!same) SetModelName(model);
  return 1;
}

int32_t GDevModeBase::CopyTo(void* buffer) {
  if (buffer == nullptr) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  std::memcpy(out, buffer_.get(), kPublicSize);
  // The private part field by field: the fields are fixed, and the copy of
  // the model name is always terminated.
  std::memcpy(out + kPublicSize, buffer_.get() + kPublicSize, kData - kPublicSize);
  out[kModelName + kModelNameBytes - 1] = 0;
  // The held capacity bounds the copy, so bytes of the caller's data area beyond it are left
  // untouched.
  const uint32_t capacity = std::min<uint32_t>(GetU16(kCapacity), kDataCapacity);
  std::memcpy(out + kData, buffer_.get() + kData, capacity);
  return 1;
}

int32_t GDevModeBase::MergeFrom(const GDevModeInput& devMode) {
  if (devMode.IsNull()) return 0;
  uint32_t totalSize = 0;
  // MergePublic has the first say: any answer but 1 keeps the private part out, though public
  // groups may already have been merged.
  if (MergePublic(devMode, &totalSize) != 1) return 1;
  if (!devMode.HasPrivatePart()) return 1;
  const uint8_t* in = devMode.Bytes();
  // Taken before the header and model comparison, so these two values arrive even when the packed
  // settings are refused below.
  Set32(kAppFlags, ReadU32(in, kAppFlags));
  Set16(kTimeZoneBias, ReadI16(in, kTimeZoneBias));

  // The yardstick is the held record and not the constants, so the outcome depends on what this
  // object was filled with.
  const bool sameHeader = ReadU16(in, kTotalSizeField) == GetU16(kTotalSizeField) &&
                          ReadU16(in, kHeaderSizeField) == GetU16(kHeaderSizeField) &&
                          ReadU16(in, kLayoutVersion) == GetU16(kLayoutVersion) &&
                          ReadU16(in, kFormatVersion) == GetU16(kFormatVersion) &&
                          ReadU16(in, kCapacity) == GetU16(kCapacity);
  bool sameModel = true;
  for (uint32_t i = 0; i < kModelNameBytes; ++i) {
    if (in[kModelName + i] != buffer_[kModelName + i]) {
      sameModel = false;
      break;
    }
    if (in[kModelName + i] == 0) break;
  }
  const uint32_t capacity = GetU16(kCapacity);
  // The used length is checked before anything is taken: a record whose
  // length word points past its capacity is damaged.
  if (!sameHeader || !sameModel ||
      totalSize < kPrivateHeaderSize + kPublicSize + kPrivateDataSize || capacity > kDataCapacity ||
      ReadU16(in, kUsedLength) > capacity)
    return 1;
  // Nothing after this point can fail, so used length and data change together. The whole capacity
  // is copied, not just the used bytes.
  SetU16(kUsedLength, ReadU16(in, kUsedLength));
  return CopyBytes(buffer_.get() + kData, in + kData, capacity);
}

int32_t GDevModeBase::CopyFrom(const GDevModeBase& other) {
  if (&other == this) return 1;
  const int32_t result = CopyPublicFrom(other.buffer_.get());
  CopyPrivateFrom(other.buffer_.get());
  return result;
}

// Takes the private fields first and then repairs them in place, so a copied record cannot bring
// in an unterminated model name or lengths beyond the data area.
void GDevModeBase::CopyPrivateFrom(const uint8_t* record) {
  std::memcpy(buffer_.get() + kPublicSize, record + kPublicSize, kData - kPublicSize);
  buffer_[kModelName + kModelNameBytes - 1] = 0;
  // Reads the capacity that was just copied in, not the former one; it must therefore follow the
  // copy above.
  const uint32_t capacity = std::min<uint32_t>(GetU16(kCapacity), kDataCapacity);
  SetU16(kCapacity, static_cast<uint16_t>(capacity));
  if (GetU16(kUsedLength) > capacity) SetU16(kUsedLength, static_cast<uint16_t>(capacity));
  std::memcpy(buffer_.get() + kData, record + kData, capacity);
}

void GDevModeBase::ReplaceRecord(const uint8_t* record) {
  // No clamping or termination here: the caller must have checked sizes, capacity and used length
  // beforehand.
  std::memcpy(buffer_.get(), record, kTotalSize);
}

RWWString GDevModeBase::GetDeviceName() const { return GetName(kDeviceName); }

RWWString GDevModeBase::GetModelName() const {
  std::u16string name;
  // The length bound ends the loop even if the field has no terminator.
  for (uint32_t i = 0; i < kModelNameBytes && buffer_[kModelName + i] != 0; ++i)
    name += static_cast<char16_t>(buffer_[kModelName + i]);
  return RWWString(name);
}

int32_t GDevModeBase::CopyBytes(void* destination, const void* source, size_t length) {
  // memmove allows the two ranges to overlap, and a zero length never touches the pointers.
  if (length != 0) std::memmove(destination, source, length);
  return 1;
}

int32_t GDevModeBase::CopyPublicTo(void* buffer) const {
  if (buffer == nullptr) return 0;
  std::memcpy(buffer, buffer_.get(), kPublicSize);
  return 1;
}

int32_t GDevModeBase::CopyPublicFrom(const void* buffer) {
  if (buffer == nullptr) return 0;
  // Brings the other record's dmSize, versions and dmFields along unexamined, so the source has to
  // be a record of the driver's own layout.
  std::memcpy(buffer_.get(), buffer, kPublicSize);
  return 1;
}

uint32_t GDevModeBase::GetCallerAppFlags() const { return Get32(kAppFlags); }
void GDevModeBase::SetCallerAppFlags(uint32_t flags) { Set32(kAppFlags, flags); }
int16_t GDevModeBase::GetTimeZoneBias() const { return Get16(kTimeZoneBias); }
void GDevModeBase::SetTimeZoneBias(int16_t minutes) { Set16(kTimeZoneBias, minutes); }

void GDevModeBase::SetName(size_t offset, const RWWString& name) {
  for (uint32_t unit = 0; unit < kNameUnits; ++unit) {
    // Writes all 32 units: a 40-unit name keeps its first 31, and a short one wipes the tail of a
    // longer predecessor.
    const char16_t c = unit + 1 < kNameUnits && unit < name.length() ? name[unit] : 0;
    SetU16(offset + 2 * unit, static_cast<uint16_t>(c));
  }
}

RWWString GDevModeBase::GetName(size_t offset) const {
  std::u16string name;
  for (uint32_t unit = 0; unit < kNameUnits; ++unit) {
    const char16_t c = static_cast<char16_t>(GetU16(offset + 2 * unit));
    if (c == 0) break;
    name += c;
  }
  return RWWString(name);
}

void GDevModeBase::SetModelName(const RWWString& model) {
  for (uint32_t i = 0; i < kModelNameBytes; ++i) {
    // Narrowing drops the high byte of each unit, and the last byte stays 0 whatever the name's
    // length.
    buffer_[kModelName + i] =
        i + 1 < kModelNameBytes && i < model.length() ? static_cast<uint8_t>(model[i]) : 0;
  }
}

// --- GDevMode: construction, defaults and fix-ups -----------------------------

GDevMode::GDevMode(GDriverContextBase* context) : GDevModeBase(context) {}

GDevMode::~GDevMode() = default;

int32_t GDevMode::Attach(GDriverContextBase* context) {
  GDevModeBase::Attach(context);
  if (context == nullptr) return 1;
  const RWWString& printer = context->GetPrinterName();
  // Cut to the 31 units SetName can store; otherwise a longer printer name would never equal the
  // held one and would be rewritten on each call.
  const RWWString wanted(printer.str().substr(0, kNameUnits - 1));
  if (GetDeviceName() != wanted) SetName(kDeviceName, wanted);
  return 1;
}

GObjectBase* GDevMode::GetConfiguration() const {
  GDriverContextBase* context = GetContext();
  return context != nullptr ? context->GetDeviceConfiguration() : nullptr;
}

// Any held value other than kPortrait, an unset 0 included, counts as 90.
int32_t GDevMode::HeldAngle() const { return Get16(kOrientation) == kPortrait ? 0 : 90; }

namespace {

// Configuration ICM values (350 on/method, 351 intent) to the public codes.
uint32_t DefaultIcmMethod(int16_t value) {
  // Configuration values 1 to 3 move up by one, because public code 1 means no colour management.
  // Anything else, such as the -1 of a failed read, becomes 1.
  switch (value) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 4;
    default:
      return 1;
  }
}

uint32_t DefaultIcmIntent(int16_t value) {
  // The order differs from the public codes: 2 becomes 3 and 3 becomes 4, while public code 2
  // serves as the fallback.
  switch (value) {
    case 1:
      return 1;
    case 2:
      return 3;
    case 3:
      return 4;
    default:
      return 2;
  }
}

}  // namespace

// Works without a context too: the names become empty and colour is chosen unless the
// configuration says otherwise.
int32_t GDevMode::SetDefaults() {
  GDriverContextBase* context = GetContext();
  GObjectBase* configuration = GetConfiguration();

  SetName(kDeviceName, context != nullptr ? context->GetPrinterName() : RWWString());
  SetU16(kSpecVersionField, GetSpecVersion());
  SetU16(kDriverVersionField, GetDriverVersion());
  SetU16(kSize, static_cast<uint16_t>(kPublicSize));
  SetU16(kDriverExtra, static_cast<uint16_t>(GetPrivateDataSize() + GetPrivateHeaderSize()));

  // Cleared first because the steps below only add or remove single bits. Paper size, length and
  // width get values but no bits, so the form name alone announces the paper.
  SetFields(0);
  Set16(kPaperSize, 1);
  Set16(kPaperLength, 0);
  Set16(kPaperWidth, 0);
  SetName(kFormName, RWWString(u"Letter"));
  SetFieldBits(kFormNameBit);
  Set16(kCollate, 0);

  uint32_t icmMethod = 0;
  uint32_t icmIntent = 0;
  int16_t icm = 0;
  // With colour matching off or unreadable, both codes stay 0 and their bits stay clear.
  if (ReadValueIn(configuration, AttributeId::kColorMatching, &icm) && icm == 1) {
    int16_t value = -1;
    icmMethod = DefaultIcmMethod(
        ReadValueIn(configuration, AttributeId::kColorMatchingMethod, &value) ? value : -1);
    value = -1;
    icmIntent = DefaultIcmIntent(
        ReadValueIn(configuration, AttributeId::kRenderingIntent, &value) ? value : -1);
    SetFieldBits(kICMMethodBit | kICMIntentBit);
  }

  Set16(kScale, 100);
  Set16(kTTOption, 0);
  SetU16(kLogPixels, 0);
  // This sweep to the end of the public part also covers the two ICM fields, which is why their
  // values wait in locals and are written afterwards.
  for (size_t offset = kBitsPerPel; offset < kPublicSize; offset += 4) Set32(offset, 0);
  Set32(kICMMethod, icmMethod);
  Set32(kICMIntent, icmIntent);

  int16_t colorSelection = 0;
  const int16_t colorClass = context != nullptr ? context->GetColorClass() : 0;
  // Monochrome needs a readable nonzero selection and a colour class other than 1; a class 1
  // printer gets colour even with selection 1. The monochrome default leaves the colour bit clear.
  if (ReadValueIn(configuration, AttributeId::kColorSelection, &colorSelection) &&
      colorSelection != 0 && colorClass != 1) {
    ClearFieldBits(kColorBit);
    Set16(kColor, kMonochrome);
  } else {
    SetFieldBits(kColorBit);
    Set16(kColor, kColour);
  }

  SetFieldBits(kDuplexBit);
  Set16(kDuplex, kSimplex);

  SetU16(kTotalSizeField, static_cast<uint16_t>(GetTotalSize()));
  SetU16(kHeaderSizeField, static_cast<uint16_t>(GetPrivateHeaderSize()));
  Set32(kAppFlags, 0);
  Set16(kTimeZoneBias, 0);
  SetModelName(context != nullptr ? context->GetModelName() : RWWString());
  SetU16(kLayoutVersion, kPrivateLayoutVersion);
  SetU16(kFormatVersion, kSettingsFormatVersion);
  // From here on the record can match in MergeFrom and accept packed settings.
  SetU16(kCapacity, static_cast<uint16_t>(kDataCapacity));
  GetBuffer()[kData] = 0;
  // The used length stays; a record that never held settings has 0, and the
  // first data byte 0 says there are none.
  if (GetU16(kUsedLength) > kDataCapacity) SetU16(kUsedLength, 0);

  // Has to come last, since it may override the colour chosen above.
  return ApplyAppFlagFixups();
}

int32_t GDevMode::ApplyAppFlagFixups() {
  GDriverContextBase* context = GetContext();
  if (context == nullptr || (context->GetAppFlags() & kMonochromeAppFlag) == 0) return 1;
  const int16_t colorClass = context->GetColorClass();
  // Also sets the bit, so the forced value is announced. For example, a class 0 printer defaulted
  // to colour ends as monochrome with the colour bit set; a record already monochrome is left
  // alone, bit included.
  if (Get16(kColor) == kColour && (colorClass == 0 || colorClass == 2)) {
    Set16(kColor, kMonochrome);
    SetFieldBits(kColorBit);
  }
  return 1;
}

int32_t GDevMode::FixCollate() {
  const uint16_t spec = GetU16(kSpecVersionField);
  // Records with another spec version or a shorter public part keep their collation untouched.
  if ((spec != 0x400 && spec != 0x401) || GetU16(kSize) < kPublicSize) return 1;
  int16_t collation = 0;
  if (ReadValueIn(GetConfiguration(), AttributeId::kCanCollate, &collation) && collation != 0) {
    // An absent bit turns collation on, while an explicit 0 or 1 is respected. An out-of-range
    // value such as 7 becomes 1.
    if (!HasFieldBits(kCollateBit)) {
      SetFieldBits(kCollateBit);
      Set16(kCollate, 1);
    } else if (Get16(kCollate) != 0 && Get16(kCollate) != 1) {
      Set16(kCollate, 1);
    }
  } else {
    // An unreadable attribute is treated like a printer that cannot collate.
    ClearFieldBits(kCollateBit);
    Set16(kCollate, 0);
  }
  return 1;
}
