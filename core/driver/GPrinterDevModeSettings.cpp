// GDevModeBase and GDevMode: the settings object in the record, converted to
// and from the public fields and packed into the private data area.
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <span>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GCustomMediaSize.h"
#include "device/GDriverContextBase.h"
#include "device/GOSFactory.h"
#include "device/GResourceMapping.h"
#include "driver/DevModePriv.h"
#include "driver/GPrinterDevMode.h"
#include "foundation/GStreamCompressor.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "rw/RWMemoryBuf.h"

using namespace DevModeLayout;
using namespace DevModePriv;

namespace {

// The persisted settings pass through one buffer of this size each way.
constexpr uint32_t kPersistBufferSize = 4096;

// The paper source (kPaperSource) that lets the printer select the tray.
constexpr int16_t kAutomaticSelection = 6;

bool ListHolds(GObjectBase* list, int16_t wanted) {
  for (GObjectBase* entry : ChildrenOf(list)) {
    int16_t value = 0;
    if (ReadValue16(entry, &value) && value == wanted) return true;
  }
  return false;
}

// The device value of a named-source association's key and its name.
bool ReadAssociation(GObjectBase* entry, int16_t* device, RWCString* name) {
  // The kind is checked before the cast. The key may already be in device when the name fails to
  // read, so both outputs count just with a true result.
  if (entry == nullptr || !entry->IsKindOf(MPersistentAssociation::kClassId)) return false;
  const auto* association = static_cast<MPersistentAssociation*>(entry);
  return ReadValue16(association->GetKey(), device) && ReadString(association->GetValue(), name);
}

// The name of a user form entry (a custom size or a plain string).
bool ReadFormName(GObjectBase* entry, RWCString* name) {
  if (entry != nullptr && entry->IsKindOf(GCustomMediaSize::kClassId)) {
    *name = static_cast<GCustomMediaSize*>(entry)->GetName();
    return true;
  }
  return ReadString(entry, name);
}

}  // namespace

// --- Packing ------------------------------------------------------------------

uint32_t GDevModeBase::PackSettings(uint8_t* destination, uint32_t capacity,
                                    const GAttributeBase* settings) {
  // Works in two steps: the settings are streamed into a plain buffer of kPersistBufferSize bytes,
  // then that image is compressed into the destination. The packed length comes back, and 0 stands
  // for failure at whichever step. UnpackSettings undoes both steps in reverse.
  GOSFactory* factory = GetOSFactory();
  if (destination == nullptr || settings == nullptr || factory == nullptr) return 0;
  const std::unique_ptr<uint8_t[]> persisted(new (std::nothrow) uint8_t[kPersistBufferSize]);
  if (!persisted) return 0;
  const std::unique_ptr<GStreamWriterBase> writer(
      factory->CreateStreamFromData(persisted.get(), kPersistBufferSize, kStreamPortable));
  if (!writer) return 0;
  RWvostream* stream = writer->GetStream();
  if (stream == nullptr || !stream->good()) return 0;
  *stream << static_cast<const RWCollectable*>(settings);
  // Flushing first brings waiting bytes into the buffer, so that the state test sees a late write
  // error and the position counts the full image.
  stream->flush();
  if (!stream->good()) return 0;
  const uint64_t written = writer->GetPosition();
  if (written == 0 || written > kPersistBufferSize) return 0;

  // The compressor's input ends at the written bytes; the rest of the buffer is uninitialized.
  RWMemoryBuf inBuffer(static_cast<const void*>(persisted.get()), static_cast<size_t>(written));
  std::istream in(&inBuffer);
  RWMemoryBuf outBuffer(static_cast<void*>(destination), capacity);
  std::ostream out(&outBuffer);
  if (GStreamCompressor::Compress(in, out) != 1) return 0;
  // tellp gives -1 on a failed stream, so the sign is tested before the cast to an unsigned type.
  const std::streamoff packed = static_cast<std::streamoff>(out.tellp());
  if (packed <= 0 || static_cast<uint64_t>(packed) > capacity) return 0;
  return static_cast<uint32_t>(packed);
}

// Expands the packed bytes and reads one settings object back from them. The result is new and
// belongs to the caller; null means there was nothing to unpack or a step failed.
GAttributeComposite* GDevModeBase::UnpackSettings(const uint8_t* source, uint32_t length) {
  GOSFactory* factory = GetOSFactory();
  if (source == nullptr || length == 0 || factory == nullptr) return nullptr;
  const std::unique_ptr<uint8_t[]> expanded(new (std::nothrow) uint8_t[kPersistBufferSize]);
  if (!expanded) return nullptr;
  // One byte stays free for the terminating NUL: an expansion that does not
  // fit the rest fails and writes nothing past it.
  RWMemoryBuf inBuffer(static_cast<const void*>(source), length);
  std::istream in(&inBuffer);
  RWMemoryBuf outBuffer(static_cast<void*>(expanded.get()), kPersistBufferSize - 1);
  std::ostream out(&outBuffer);
  if (GStreamCompressor::Expand(in, out) != 1) return nullptr;
  const size_t used = outBuffer.written();
  expanded[used] = 0;

  // The reader gets the length without the NUL, which stands behind the data and is no part of it.
  const std::unique_ptr<GStreamReaderBase> reader(
      factory->OpenInputFromData(expanded.get(), static_cast<uint32_t>(used), kStreamPortable));
  if (!reader) return nullptr;
  RWvistream* stream = reader->GetStream();
  if (stream == nullptr || !stream->good()) return nullptr;
  // Settings are attributes: a command never comes out of a DEVMODE.
  const GRefusedKindScope noCommands(ClassId::GCommandBase);
  // Starts as null, and the guard above lives until the return, so it covers the extraction below.
  GAttributeComposite* settings = nullptr;
  *stream >> settings;
  return settings;
}

// Updates the public fields, then the private copy of the full settings. The public part comes
// first and is not undone, so when packing fails the public fields are new while the packed data
// is still the old.
int32_t GDevModeBase::StoreSettings(GAttributeBase* settings) {
  const int32_t result = SettingsToPublic(settings);
  if (result != 1 || GetSize() != kTotalSize) return result;
  SetU16(kLayoutVersion, kPrivateLayoutVersion);
  SetU16(kFormatVersion, kSettingsFormatVersion);
  // Packed into a scratch area first, so that a failure leaves the old data.
  uint8_t packed[kDataCapacity];
  const uint32_t length = PackSettings(packed, kDataCapacity, settings);
  if (length == 0) return 0;
  CopyBytes(GetBuffer() + kData, packed, length);
  SetU16(kUsedLength, static_cast<uint16_t>(length));
  return result;
}

// Unpacks the private settings and lays the public fields over them, so a public field changed
// after packing wins. Null comes back when no settings are stored or they cannot be read;
// otherwise the caller owns the object.
GAttributeComposite* GDevModeBase::RestoreSettings() {
  const uint32_t capacity = GetU16(kCapacity);
  const uint32_t used = GetU16(kUsedLength);
  // A zero in the first data byte marks an area with nothing packed. Capacity is tested first,
  // since without it there is no such byte to read.
  if (capacity == 0 || GetBuffer()[kData] == 0) return nullptr;
  // Both lengths come from the record. Holding used to capacity and capacity to kDataCapacity
  // keeps the unpacking inside the data area.
  if (capacity > kDataCapacity || used > capacity) return nullptr;
  GAttributeComposite* settings = UnpackSettings(GetBuffer() + kData, used);
  if (settings == nullptr) return nullptr;
  PublicToSettings(settings);
  return settings;
}

// --- Named paper sources ------------------------------------------------------

int32_t GDevMode::SourceToName(GObjectBase* configuration, uint16_t code, RWCString* name) {
  GDriverContextBase* context = GetContext();
  if (context == nullptr || name == nullptr) return 0;
  // Two places can know the code. A form mapping leads to a device value whose name is in the
  // configuration's source list; without such a mapping the user forms are searched. A mapping
  // found without a name ends with 0 and does not go on to the user forms.
  GResourceMappingList* forms = context->GetFormMappings();
  if (GResourceMapping* mapping = forms != nullptr ? forms->FindByPublicId(code) : nullptr) {
    for (GObjectBase* entry : ChildrenOf(FindIn(configuration, AttributeId::kNamedSourceList))) {
      int16_t device = 0;
      RWCString text;
      if (ReadAssociation(entry, &device, &text) && device == mapping->GetDeviceId()) {
        *name = text;
        return 1;
      }
    }
    return 0;
  }
  GResourceMappingList userForms;
  context->BuildFormMappings(&userForms);
  const std::vector<GObjectBase*> mappings = ChildrenOf(&userForms);
  const std::vector<GObjectBase*> names =
      ChildrenOf(FindIn(context->GetJobSettings(), AttributeId::kUserForms));
  // Mappings and names are paired by position, so both lists have to run in the same order; the
  // shorter one ends the search.
  for (size_t i = 0; i < mappings.size() && i < names.size(); ++i) {
    if (!mappings[i]->IsKindOf(GResourceMapping::kClassId) ||
        static_cast<GResourceMapping*>(mappings[i])->GetPublicId() != code)
      continue;
    return ReadFormName(names[i], name) ? 1 : 0;
  }
  return 0;
}

// The reverse of SourceToName: the name gives a device value, and that gives the public code, from
// the printer's form mappings if they know it, else from the user forms. The first entry with
// exactly this name decides, even if it has no mapping.
int32_t GDevMode::NameToSource(GObjectBase* configuration, const RWCString& name, uint16_t* code) {
  GDriverContextBase* context = GetContext();
  if (context == nullptr || code == nullptr) return 0;
  for (GObjectBase* entry : ChildrenOf(FindIn(configuration, AttributeId::kNamedSourceList))) {
    int16_t device = 0;
    RWCString text;
    if (!ReadAssociation(entry, &device, &text) || text != name) continue;
    GResourceMappingList* forms = context->GetFormMappings();
    GResourceMapping* mapping = forms != nullptr ? forms->FindByDeviceId(device) : nullptr;
    // Declared out here because mapping may point into this list and is read after the inner block
    // ends.
    GResourceMappingList userForms;
    if (mapping == nullptr) {
      context->BuildFormMappings(&userForms);
      mapping = userForms.FindByDeviceId(device);
    }
    if (mapping == nullptr) return 0;
    *code = mapping->GetPublicId();
    return 1;
  }
  return 0;
}

// --- Public fields and settings -------------------------------------------

// The conversions of the public-field rows. Each `...ToPublic` sets its
// fields and their bits from the settings, or clears the bits when the
// settings do not say; each `...ToSettings` writes the settings from fields
// whose bits are set.
struct GDevModeFieldConversions {
  using Scope = GDevMode::FieldScope;

  // Both portrait angles, 0 and 180, give the same public value, so the half turn is lost here;
  // OrientationToSettings recovers it from the settings.
  static void OrientationToPublic(GDevMode& record, const Scope& scope) {
    int16_t value = 0;
    if (!ReadValueIn(scope.settings, AttributeId::kOrientation, &value)) {
      record.ClearFieldBits(kOrientationBit);
      return;
    }
    if (value == 0 || value == 180) record.Set16(kOrientation, kPortrait);
    if (value == 90 || value == 270) record.Set16(kOrientation, kLandscape);
    record.SetFieldBits(kOrientationBit);
  }

  static void OrientationToSettings(GDevMode& record, const Scope& scope) {
    const int16_t orientation = record.Get16(kOrientation);
    int16_t current = 0;
    if (!record.HasFieldBits(kOrientationBit) ||
        !ReadValueIn(scope.settings, AttributeId::kOrientation, &current) ||
        (orientation != kPortrait && orientation != kLandscape))
      return;
    // Keep a rotated orientation (180, 270) rotated when the printer has it.
    const bool rotated = current == 180 || current == 270;
    // With 270 in the settings and portrait asked, fallback is 0 and asked is 180. If the printer
    // has no 180 the setting becomes 0, and with neither in the list it stays 270.
    const int16_t fallback = orientation == kPortrait ? 0 : 90;
    const int16_t asked = static_cast<int16_t>(rotated ? fallback + 180 : fallback);
    GObjectBase* allowed = FindIn(scope.configuration, AttributeId::kOrientationList);
    if (ListHolds(allowed, asked)) {
      WriteValueIn(scope.settings, AttributeId::kOrientation, asked);
    } else if (ListHolds(allowed, fallback)) {
      WriteValueIn(scope.settings, AttributeId::kOrientation, fallback);
    }
  }

  // An unmapped paper clears the bit but leaves the old code in the field, so readers must test
  // the bit.
  static void PaperSizeToPublic(GDevMode& record, const Scope& scope) {
    int16_t value = 0;
    uint16_t code = 0;
    if (ReadValueIn(scope.settings, AttributeId::kPaperSize, &value) && scope.context != nullptr &&
        scope.context->DeviceToPublicCode(value, &code) != 0) {
      record.Set16(kPaperSize, static_cast<int16_t>(code));
      record.SetFieldBits(kPaperSizeBit);
    } else {
      record.ClearFieldBits(kPaperSizeBit);
    }
  }

  static void PaperSizeToSettings(GDevMode& record, const Scope& scope) {
    if (!record.HasFieldBits(kPaperSizeBit) || scope.context == nullptr) return;
    int16_t device = 0;
    // A public code with no device paper gives the country's default medium instead of leaving the
    // old paper in place.
    if (scope.context->PublicToDeviceCode(static_cast<uint16_t>(record.Get16(kPaperSize)),
                                          &device) == 0)
      device = scope.context->GetDefaultMediaForCountry();
    WriteValueIn(scope.settings, AttributeId::kPaperSize, device);
  }

  static void CopiesToPublic(GDevMode& record, const Scope& scope) {
    int16_t value = 0;
    if (ReadValueIn(scope.settings, AttributeId::kCopies, &value)) {
      record.Set16(kCopies, value);
      record.SetFieldBits(kCopiesBit);
    } else {
      record.ClearFieldBits(kCopiesBit);
    }
  }

  static void CopiesToSettings(GDevMode& record, const Scope& scope) {
    if (record.HasFieldBits(kCopiesBit))
      WriteValueIn(scope.settings, AttributeId::kCopies, record.Get16(kCopies));
  }

  // A tray the settings name without a tray mapping leaves the field and its
  // bit as they were; a named source (kMediaTypeName) wins over the tray. The
  // source that asks for no particular tray (kNamedPaperSource, which the
  // sheets choose while papers are assigned to trays) is automatic
  // selection's code unless a name below resolves: left as it was, the field
  // would keep a tray the record no longer asks for, and that tray would
  // come back when the record is read.
  static void DefaultSourceToPublic(GDevMode& record, const Scope& scope) {
    int16_t value = 0;
    if (ReadValueIn(scope.settings, AttributeId::kPaperSource, &value)) {
      GResourceMappingList* trays =
          scope.context != nullptr ? scope.context->GetTrayMappings() : nullptr;
      // The replacement precedes the lookup, so a source that asks for no particular tray is
      // looked up as 6.
      if (value == AttributeId::kNamedPaperSource) value = kAutomaticSelection;
      if (GResourceMapping* tray = trays != nullptr ? trays->FindByDeviceId(value) : nullptr) {
        record.Set16(kDefaultSource, static_cast<int16_t>(tray->GetPublicId()));
        record.SetFieldBits(kDefaultSourceBit);
      }
    } else {
      record.ClearFieldBits(kDefaultSourceBit);
    }
    // Runs whatever the tray gave, so a name that resolves sets the bit again even after it was
    // cleared above.
    RWCString sourceName;
    uint16_t code = 0;
    if (ReadString(FindIn(scope.settings, AttributeId::kMediaTypeName), &sourceName) &&
        record.NameToSource(scope.configuration, sourceName, &code) != 0) {
      record.Set16(kDefaultSource, static_cast<int16_t>(code));
      record.SetFieldBits(kDefaultSourceBit);
    }
  }

  static void DefaultSourceToSettings(GDevMode& record, const Scope& scope) {
    if (!record.HasFieldBits(kDefaultSourceBit) || scope.context == nullptr) return;
    const auto code = static_cast<uint16_t>(record.Get16(kDefaultSource));
    GResourceMappingList* trays = scope.context->GetTrayMappings();
    RWCString name;
    if (GResourceMapping* tray = trays != nullptr ? trays->FindByPublicId(code) : nullptr) {
      WriteValueIn(scope.settings, AttributeId::kPaperSource, tray->GetDeviceId());
    } else if (record.SourceToName(scope.configuration, code, &name) != 0) {
      // The marker and the text belong together: without the text DefaultSourceToPublic would take
      // the marker for automatic selection.
      WriteValueIn(scope.settings, AttributeId::kPaperSource, AttributeId::kNamedPaperSource);
      WriteString(FindIn(scope.settings, AttributeId::kMediaTypeName), name);
    }
  }

  static void ResolutionToPublic(GDevMode& record, const Scope& scope) {
    int16_t x = 0;
    int16_t y = 0;
    if (ReadValueIn(scope.settings, AttributeId::kHorizontalResolution, &x) &&
        ReadValueIn(scope.settings, AttributeId::kVerticalResolution, &y)) {
      record.Set16(kPrintQuality, x);
      record.Set16(kYResolution, y);
      record.SetFieldBits(kPrintQualityBit | kYResolutionBit);
    } else {
      record.ClearFieldBits(kPrintQualityBit | kYResolutionBit);
    }
  }

  // The pair goes into the resolution group; the group's third value stays
  // when the printer has it for the pair, else it becomes the pair's last.
  static void ResolutionToSettings(GDevMode& record, const Scope& scope) {
    if (!record.HasFieldBits(kPrintQualityBit | kYResolutionBit)) return;
    GObjectBase* group = FindIn(scope.settings, AttributeId::kResolutionGroup);
    const int16_t x = record.Get16(kPrintQuality);
    const int16_t y = record.Get16(kYResolution);
    WriteValueIn(group, AttributeId::kHorizontalResolution, x);
    WriteValueIn(group, AttributeId::kVerticalResolution, y);
    int16_t variant = 0;
    if (!ReadValueIn(group, AttributeId::kBitsPerPixel, &variant)) return;
    bool kept = false;
    int16_t last = 1;
    // Suppose the list has the pair with third values 1 and 2. A held 2 is kept, and a held 4
    // becomes 2, the last one seen. If the pair is not listed, last keeps its initial 1.
    for (GObjectBase* entry :
         ChildrenOf(FindIn(scope.configuration, AttributeId::kResolutionList))) {
      int16_t entryX = 0;
      int16_t entryY = 0;
      int16_t entryVariant = 0;
      if (!ReadValueIn(entry, AttributeId::kHorizontalResolution, &entryX) ||
          !ReadValueIn(entry, AttributeId::kVerticalResolution, &entryY) || entryX != x ||
          entryY != y)
        continue;
      if (!ReadValueIn(entry, AttributeId::kBitsPerPixel, &entryVariant)) continue;
      if (entryVariant == variant) kept = true;
      last = entryVariant;
    }
    if (!kept) WriteValueIn(group, AttributeId::kBitsPerPixel, last);
  }

  // Without a colour selection the record says colour, whatever the printer.
  static void ColorToPublic(GDevMode& record, const Scope& scope) {
    int16_t selection = 0;
    if (!ReadValueIn(scope.settings, AttributeId::kColorSelection, &selection) || selection == 0) {
      record.Set16(kColor, kColour);
      record.SetFieldBits(kColorBit);
      return;
    }
    int16_t mode = 0;
    if (!ReadValueIn(scope.settings, AttributeId::kColorMode, &mode)) {
      record.ClearFieldBits(kColorBit);
      return;
    }
    // Modes 1 and 3 read as monochrome and the others as colour. The value is written whatever the
    // colour class, but the bit is set for classes 0 and 1 alone; with no context the class counts
    // as 0.
    record.Set16(kColor, mode == 1 || mode == 3 ? kMonochrome : kColour);
    const int16_t colorClass = scope.context != nullptr ? scope.context->GetColorClass() : 0;
    if (colorClass == 0 || colorClass == 1) {
      record.SetFieldBits(kColorBit);
    } else {
      record.ClearFieldBits(kColorBit);
    }
  }

  static void ColorToSettings(GDevMode& record, const Scope& scope) {
    int16_t selection = 0;
    int16_t mode = 0;
    if (!record.HasFieldBits(kColorBit) ||
        !ReadValueIn(scope.settings, AttributeId::kColorSelection, &selection) || selection != 1 ||
        !ReadValueIn(scope.settings, AttributeId::kColorMode, &mode))
      return;
    const int16_t colorClass = scope.context != nullptr ? scope.context->GetColorClass() : 0;
    const int16_t color = record.Get16(kColor);
    if (color == kMonochrome)
      WriteValueIn(scope.settings, AttributeId::kColorMode, colorClass == 2 ? 3 : 1);
    // Class 1 gets the colour mode 0. Class 0 gets 1 and the rest 3, modes that ColorToPublic
    // reports as monochrome, so a colour request turns into a colour mode on class 1 alone.
    if (color == kColour)
      WriteValueIn(scope.settings, AttributeId::kColorMode,
                   colorClass == 1   ? 0
                   : colorClass == 0 ? 1
                                     : 3);
  }

  static void ColorMatchingToPublic(GDevMode& record, const Scope& scope) {
    int16_t icm = 0;
    if (!ReadValueIn(scope.settings, AttributeId::kColorMatching, &icm)) {
      record.ClearFieldBits(kICMMethodBit);
      return;
    }
    // Without matching the method says 1, and the intent field and its bit stay as they were.
    if (icm != 1) {
      record.SetFieldBits(kICMMethodBit);
      record.Set32(kICMMethod, 1);
      return;
    }
    record.SetFieldBits(kICMMethodBit);
    // The start value -1 is in no accepted range: if it is still there after the read, the method
    // bit is cleared.
    int16_t on = -1;
    ReadValueIn(scope.settings, AttributeId::kColorMatchingMethod, &on);
    if (on == 0) {
      record.Set32(kICMMethod, 1);
    } else if (on >= 1 && on <= 3) {
      // The settings' methods 1 to 3 become one public method. The intent set here gives way to
      // the table's value below when the rendering intent is in range.
      record.Set32(kICMMethod, 2);
      record.Set32(kICMIntent, 2);
    } else {
      record.ClearFieldBits(kICMMethodBit);
    }
    record.SetFieldBits(kICMIntentBit);
    int16_t intent = -1;
    ReadValueIn(scope.settings, AttributeId::kRenderingIntent, &intent);
    // Settings count intents from 0 and the public field from 1, with the first two swapped: 0
    // gives 2, 1 gives 1, 2 gives 3 and 3 gives 4.
    static constexpr uint32_t kIntents[] = {2, 1, 3, 4};
    if (intent >= 0 && intent <= 3) {
      record.Set32(kICMIntent, kIntents[intent]);
    } else {
      record.ClearFieldBits(kICMIntentBit);
    }
  }

  static void ColorMatchingToSettings(GDevMode& record, const Scope& scope) {
    int16_t icm = 0;
    if (!ReadValueIn(scope.settings, AttributeId::kColorMatching, &icm) || icm != 1) return;
    if (record.HasFieldBits(kICMMethodBit)) {
      const uint32_t method = record.Get32(kICMMethod);
      // Public methods 2 to 4 all become 1 in the settings, so a held 4 comes back as 2 on the
      // next conversion to public.
      WriteValueIn(scope.settings, AttributeId::kColorMatchingMethod,
                   method >= 2 && method <= 4 ? 1 : 0);
    }
    if (record.HasFieldBits(kICMIntentBit)) {
      // The inverse of the table in ColorMatchingToPublic: 1 gives 1, 2 gives 0, 3 gives 2 and 4
      // gives 3. The two must change together. An intent outside 1 to 4 becomes 0.
      static constexpr int16_t kIntents[] = {1, 0, 2, 3};
      const uint32_t intent = record.Get32(kICMIntent);
      WriteValueIn(scope.settings, AttributeId::kRenderingIntent,
                   intent >= 1 && intent <= 4 ? kIntents[intent - 1] : 0);
    }
  }

  // The binding edge becomes the public duplex of the record's orientation,
  // so the orientation row runs first.
  static void DuplexToPublic(GDevMode& record, const Scope& scope) {
    int16_t binding = 0;
    if (!ReadValueIn(scope.settings, AttributeId::kDuplex, &binding) ||
        !record.HasFieldBits(kOrientationBit)) {
      record.ClearFieldBits(kDuplexBit);
      return;
    }
    // Vertical and horizontal are seen from the page, the binding from the sheet: a long edge is
    // vertical in portrait and horizontal in landscape. A binding that is neither edge leaves
    // simplex.
    const bool portrait = record.Get16(kOrientation) == kPortrait;
    int16_t duplex = kSimplex;
    if (binding == AttributeId::kDuplexShortEdge)
      duplex = portrait ? kDuplexHorizontal : kDuplexVertical;
    if (binding == AttributeId::kDuplexLongEdge)
      duplex = portrait ? kDuplexVertical : kDuplexHorizontal;
    record.Set16(kDuplex, duplex);
    record.SetFieldBits(kDuplexBit);
  }

  static void DuplexToSettings(GDevMode& record, const Scope& scope) {
    if (record.HasFieldBits(kDuplexBit | kOrientationBit))
      WriteValueIn(scope.settings, AttributeId::kDuplex,
                   BindingOf(record.Get16(kDuplex), record.Get16(kOrientation)));
  }

  // Collation shows only on a printer that collates.
  static void CollateToPublic(GDevMode& record, const Scope& scope) {
    int16_t collation = 0;
    int16_t collate = 0;
    if (ReadValueIn(scope.configuration, AttributeId::kCanCollate, &collation) && collation != 0 &&
        ReadValueIn(scope.settings, AttributeId::kCollation, &collate)) {
      record.SetFieldBits(kCollateBit);
      record.Set16(kCollate, collate == 1 ? 1 : 0);
    } else {
      // The value is zeroed along with the bit, so a reader that looks at the field alone does not
      // find collation either.
      record.ClearFieldBits(kCollateBit);
      record.Set16(kCollate, 0);
    }
  }

  static void CollateToSettings(GDevMode& record, const Scope& scope) {
    int16_t collation = 0;
    const bool collates =
        ReadValueIn(scope.configuration, AttributeId::kCanCollate, &collation) && collation != 0;
    const bool collateBit = record.HasFieldBits(kCollateBit);
    const int16_t collate = record.Get16(kCollate);
    // Setting 1 needs the bit, the value and a printer that collates. A set bit with a value such
    // as 2 on a collating printer matches neither branch and leaves the setting as it was.
    if (collateBit && collate == 1 && collates) {
      WriteValueIn(scope.settings, AttributeId::kCollation, 1);
    } else if (!collateBit || collate == 0 || !collates) {
      WriteValueIn(scope.settings, AttributeId::kCollation, 0);
    }
  }
};

// The rows run in table order in both directions, and orientation stands ahead of duplex because
// DuplexToPublic reads the orientation just written. The array is static, so the returned span
// stays valid after the call. A new field needs its bits and both conversions here.
std::span<const GDevMode::PublicFieldRow> GDevMode::PublicFieldRows() {
  using C = GDevModeFieldConversions;
  // clang-format off
  static constexpr PublicFieldRow kRows[] = {
  //  field bits                          setting                              to the public fields      to the settings
    {kOrientationBit,                     AttributeId::kOrientation,           &C::OrientationToPublic,   &C::OrientationToSettings},
    {kPaperSizeBit,                       AttributeId::kPaperSize,             &C::PaperSizeToPublic,     &C::PaperSizeToSettings},
    {kCopiesBit,                          AttributeId::kCopies,                &C::CopiesToPublic,        &C::CopiesToSettings},
    {kDefaultSourceBit,                   AttributeId::kPaperSource,           &C::DefaultSourceToPublic, &C::DefaultSourceToSettings},
    {kPrintQualityBit | kYResolutionBit,  AttributeId::kHorizontalResolution,  &C::ResolutionToPublic,    &C::ResolutionToSettings},
    {kColorBit,                           AttributeId::kColorMode,             &C::ColorToPublic,         &C::ColorToSettings},
    {kICMMethodBit | kICMIntentBit,       AttributeId::kColorMatching,         &C::ColorMatchingToPublic, &C::ColorMatchingToSettings},
    {kDuplexBit,                          AttributeId::kDuplex,                &C::DuplexToPublic,        &C::DuplexToSettings},
    {kCollateBit,                         AttributeId::kCollation,             &C::CollateToPublic,       &C::CollateToSettings},
  };
  // clang-format on
  return kRows;
}

// Each row sees the same settings, context and configuration. The result is 1 even when rows clear
// their bits, and StoreSettings needs that 1 to go on to packing.
int32_t GDevMode::SettingsToPublic(GAttributeBase* settings) {
  const FieldScope scope{settings, GetContext(), GetConfiguration()};
  for (const PublicFieldRow& row : PublicFieldRows()) row.toPublic(*this, scope);
  return 1;
}

// Missing settings count as success with nothing done, so a caller that uses the settings
// afterwards has to test the pointer itself, as GPrinterDevMode does.
int32_t GDevMode::PublicToSettings(GAttributeBase* settings) {
  if (settings == nullptr) return 1;
  const FieldScope scope{settings, GetContext(), GetConfiguration()};
  for (const PublicFieldRow& row : PublicFieldRows()) row.toSettings(*this, scope);
  return 1;
}
