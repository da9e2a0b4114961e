// The operations of the font handle (GFontBase, declared in core/graphics)
// that reach its implementation, text strings or the font database.
#include "device/GDriverServer.h"
#include "fonts/GFontDatabase.h"
#include "fonts/GFontImpBase.h"
#include "fonts/GTextString.h"
#include "foundation/GSparseBitSet.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GFontBase.h"

namespace {

// What a handle without an implementation answers for its records.
const FontDescription& EmptyDescription() {
  // Built on first use and kept until the program ends, so the reference handed out stays valid
  // however briefly the asking handle lives. Handles without an implementation share this one
  // object.
  static const FontDescription description;
  return description;
}

// The counterpart for the request record, with the same lifetime as the empty description.
const FontRequest& EmptyRequest() {
  static const FontRequest request;
  return request;
}

// Accepts null, so the constructors and ReplaceImplementation need no test of their own for an
// empty handle.
void TakeUse(GFontImpBase* implementation) {
  if (implementation != nullptr) implementation->AddUse();
}

// RemoveUse answers the uses that remain; whoever takes the last one away deletes the
// implementation. After this call the pointer may dangle, so callers overwrite it or are being
// destroyed.
void DropUse(GFontImpBase* implementation) {
  if (implementation != nullptr && implementation->RemoveUse() == 0) delete implementation;
}

// Carries the arguments of RealizeGlyph through the untyped `user` pointer of the set's walk and
// collects the failures on the way back.
struct RealizeContext {
  GFontImpBase* implementation;
  int32_t charsetCode;
  int32_t failures;
};

// Failures are counted here so that RealizeUsedChars learns of a glyph that failed in the middle
// of the walk even when a later one succeeded. The code is cut to 16 bits because RealizeGlyph
// takes no more.
int RealizeOne(uint32_t code, void* user) {
  auto* context = static_cast<RealizeContext*>(user);
  const int32_t done =
      context->implementation->RealizeGlyph(static_cast<uint16_t>(code), context->charsetCode);
  if (done == 0) ++context->failures;
  return done;
}

}  // namespace

// The handle adds a use of its own and leaves those the caller holds alone. `owner` is only
// remembered: it is neither counted nor deleted here.
GFontBase::GFontBase(GFontImpBase* implementation, GCommandRecorder* owner)
    : implementation_(implementation), owner_(owner) {
  TakeUse(implementation_);
}

// Copies share one implementation, so a change made through one handle, such as SetFontId, shows
// in the other.
GFontBase::GFontBase(const GFontBase& other)
    : GObjectBase(other), implementation_(other.implementation_), owner_(other.owner_) {
  TakeUse(implementation_);
}

GFontBase::~GFontBase() { DropUse(implementation_); }

// Setting the implementation already held returns early and leaves the count alone. Otherwise the
// new one is counted before the old one is dropped, since that drop may delete the old one and
// whatever it alone kept alive.
void GFontBase::ReplaceImplementation(GFontImpBase* implementation) {
  if (implementation == implementation_) return;
  TakeUse(implementation);
  DropUse(implementation_);
  implementation_ = implementation;
}

// The 16 bytes are version, device, stamp and revision at four bytes each; saveGuts writes all
// four even for an empty handle, so the size is the same for every handle.
RWspace GFontBase::binaryStoreSize() const { return GObjectBase::binaryStoreSize() + 16; }

// Writes only a key to the implementation, not its data. The data travels in the font spool file,
// which is why the implementation is marked and registered here: the mark makes the database's
// next save write it, and the registration puts it where that save looks.
void GFontBase::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  const uint32_t device = owner_ != nullptr ? owner_->GetDeviceHandle() : 0;
  stream << kVersion << device;
  if (implementation_ == nullptr) {
    // Zeros stand in for stamp and revision so that restoreGuts can read the same layout. Stamp 0
    // is also the first real stamp, so it does not by itself mean an empty handle.
    stream << uint32_t{0} << uint32_t{0};
    return;
  }
  implementation_->MarkForSaving(device);
  stream << implementation_->GetStamp() << implementation_->GetRevision();
  GFontDatabase* database = owner_ != nullptr ? owner_->GetFontDatabase() : nullptr;
  if (database != nullptr) database->Register(implementation_);
}

// Looks the implementation up in the database of the device named in the stream. The spool file
// holding that font must therefore have been loaded, or the font still be registered, before the
// handle is restored; otherwise the handle ends up empty.
void GFontBase::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint32_t device = 0;
  uint32_t stamp = 0;
  uint32_t revision = 0;
  stream >> device >> stamp >> revision;
  // The old implementation is given up only after all three values were read, so a short stream
  // leaves the handle's implementation and owner as they were.
  if (!stream.good()) return;
  DropUse(implementation_);
  implementation_ = nullptr;
  owner_ = nullptr;
  // Device 0 was written by a handle without an owner. It comes back empty even when a stamp was
  // saved with it, as there is no database to ask.
  if (device == 0) return;
  GDriverServer* server = GetDriverServer();
  owner_ = server != nullptr ? server->FindDevice(device) : nullptr;
  GFontDatabase* database = owner_ != nullptr ? owner_->GetFontDatabase() : nullptr;
  // The lookup adds the use this handle holds.
  if (database != nullptr) implementation_ = database->Lookup(stamp, revision);
}

// Two handles match when they share an implementation or when their implementations compare equal
// by content. The owners are not compared here, and an empty handle matches only another empty
// one.
int GFontBase::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The class ids must be equal before the cast below; a handle of another class never gets that
  // far.
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const GFontImpBase* theirs = static_cast<const GFontBase&>(other).implementation_;
  if (implementation_ == theirs) return 1;
  return implementation_ != nullptr && theirs != nullptr && implementation_->IsSame(*theirs);
}

int32_t GFontBase::GetDownloadKinds() const {
  return implementation_ != nullptr ? implementation_->GetDownloadKinds() : 0;
}

int32_t GFontBase::IsDownloadable() const {
  return implementation_ != nullptr ? implementation_->IsDownloadable() : 0;
}

// The download kinds under a narrower type: only the low 16 bits survive the cast.
int16_t GFontBase::GetFontKind() const { return static_cast<int16_t>(GetDownloadKinds()); }

const FontDescription& GFontBase::GetDescription() const {
  return implementation_ != nullptr ? implementation_->GetDescription() : EmptyDescription();
}

const FontRequest& GFontBase::GetRequest() const {
  return implementation_ != nullptr ? implementation_->GetRequest() : EmptyRequest();
}

// The reference points into the implementation's description, or into the shared empty one, so it
// must not be kept beyond the implementation.
const RWCString& GFontBase::GetFaceName() const { return GetDescription().faceName; }

// Forwards a query to the implementation; 0 without one.
#define G_FORWARD_FONT_QUERY(Type, Name)                                  \
  Type GFontBase::Name() const {                                          \
    return implementation_ != nullptr ? implementation_->Name() : Type{}; \
  }

// The implementation must offer a query of the same name. Type{} lets one macro serve numbers and
// class types alike: an empty handle answers a default-constructed GAngle for its angles.
G_FORWARD_FONT_QUERY(int32_t, GetFontId)
G_FORWARD_FONT_QUERY(int16_t, GetResolutionX)
G_FORWARD_FONT_QUERY(int16_t, GetResolutionY)
G_FORWARD_FONT_QUERY(int16_t, GetAscent)
G_FORWARD_FONT_QUERY(int16_t, GetInternalLeading)
G_FORWARD_FONT_QUERY(int16_t, GetExternalLeading)
G_FORWARD_FONT_QUERY(int32_t, IsItalic)
G_FORWARD_FONT_QUERY(int32_t, IsUnderlined)
G_FORWARD_FONT_QUERY(int32_t, IsStrikeOut)
G_FORWARD_FONT_QUERY(uint16_t, GetWeight)
G_FORWARD_FONT_QUERY(int32_t, GetCharsetCode)
G_FORWARD_FONT_QUERY(GReal, GetHorizontalScale)
G_FORWARD_FONT_QUERY(GReal, GetVerticalScale)
G_FORWARD_FONT_QUERY(int16_t, GetHeight)
G_FORWARD_FONT_QUERY(int32_t, IsFixedPitch)
G_FORWARD_FONT_QUERY(int32_t, GetFamily)
G_FORWARD_FONT_QUERY(int16_t, GetAverageWidth)
G_FORWARD_FONT_QUERY(int16_t, GetMaximumWidth)
G_FORWARD_FONT_QUERY(uint16_t, GetFirstChar)
G_FORWARD_FONT_QUERY(uint16_t, GetLastChar)
G_FORWARD_FONT_QUERY(uint16_t, GetDefaultChar)
G_FORWARD_FONT_QUERY(uint16_t, GetBreakChar)
G_FORWARD_FONT_QUERY(int32_t, IsVertical)
G_FORWARD_FONT_QUERY(GAngle, GetEscapement)
G_FORWARD_FONT_QUERY(GAngle, GetRotation)
G_FORWARD_FONT_QUERY(GAngle, GetOrientation)
G_FORWARD_FONT_QUERY(int32_t, IsEffectiveItalic)
G_FORWARD_FONT_QUERY(int32_t, IsEffectiveUnderlined)
G_FORWARD_FONT_QUERY(int32_t, IsEffectiveStrikeOut)
G_FORWARD_FONT_QUERY(uint16_t, GetEffectiveWeight)
G_FORWARD_FONT_QUERY(uint32_t, GetRequestFlags)
G_FORWARD_FONT_QUERY(int16_t, GetUseWord)
G_FORWARD_FONT_QUERY(int32_t, GetUserValue)

#undef G_FORWARD_FONT_QUERY

int32_t GFontBase::GetTextWidths(const GTextString& text, GEscapementArray& widths) {
  return implementation_ != nullptr ? implementation_->GetTextWidths(text, widths) : 0;
}

int32_t GFontBase::GetRangeWidths(uint16_t first, uint16_t last, GEscapementArray& widths) {
  return implementation_ != nullptr ? implementation_->GetRangeWidths(first, last, widths) : 0;
}

int32_t GFontBase::QueryMetricsA(uint16_t* a, uint16_t* b) {
  return implementation_ != nullptr ? implementation_->QueryMetricsA(a, b) : 0;
}

int32_t GFontBase::QueryMetricsB(uint16_t* a, uint16_t* b) {
  return implementation_ != nullptr ? implementation_->QueryMetricsB(a, b) : 0;
}

int16_t GFontBase::SetUseWord(int16_t value) {
  return implementation_ != nullptr ? implementation_->SetUseWord(value) : 0;
}

int32_t GFontBase::SetUserValue(int32_t value) {
  return implementation_ != nullptr ? implementation_->SetUserValue(value) : 0;
}

// The device font test comes first, so such a font answers 1 without any glyph being built and
// without IsRealizable being asked. For the others only an IsRealizable of exactly 1 lets the work
// begin.
int32_t GFontBase::RealizeAllGlyphs(int32_t kinds, int32_t charsetCode) {
  if (implementation_ == nullptr) return 0;
  if ((implementation_->GetRequestFlags() & FontRequest::kDeviceFont) != 0) return 1;
  if (implementation_->IsRealizable() != 1) return 0;
  return implementation_->RealizeRange(kinds, charsetCode);
}

int32_t GFontBase::RealizeTextGlyphs(const GTextString& text, int32_t kinds) {
  if (implementation_ == nullptr) return 0;
  if ((implementation_->GetRequestFlags() & FontRequest::kDeviceFont) != 0) return 1;
  if (implementation_->IsRealizable() != 1) return 0;
  return implementation_->RealizeText(text, kinds);
}

// Collects codes for a later RealizeUsedChars. The set belongs to the implementation, so all
// handles sharing it add to the same one, and a repeated character changes nothing. The answer is
// the text length, not the number of new codes.
int32_t GFontBase::MarkUsedChars(const GTextString& text) {
  const uint32_t length = text.GetLength();
  if (implementation_ == nullptr) return static_cast<int32_t>(length);
  GSparseBitSet& used = implementation_->GetUsedChars();
  for (uint32_t i = 0; i < length; ++i) used.Set(static_cast<uint32_t>(text.GetCharAt(i)));
  return static_cast<int32_t>(length);
}

// Realizes what MarkUsedChars gathered, in the font's own charset. With codes 65, 66 and 67 marked
// and 66 failing, failures is at least 1 and the answer is 0 even if 67 succeeded.
int32_t GFontBase::RealizeUsedChars() {
  if (implementation_ == nullptr) return 0;
  RealizeContext context{implementation_, implementation_->GetCharsetCode(), 0};
  if (implementation_->GetUsedChars().ForEach(&RealizeOne, &context) == 0 ||
      context.failures != 0) {
    return 0;
  }
  return implementation_->IsRealizable();
}

void GFontBase::SetFontId(int32_t fontId) {
  if (implementation_ != nullptr) implementation_->SetFontId(fontId);
}

GDownloadedFontBase* GFontBase::GetDownloadedFont() const {
  return implementation_ != nullptr ? implementation_->GetDownloadedFont() : nullptr;
}

// An empty handle stores nothing and answers null, which tells the caller that the record was not
// taken over. With an implementation, the implementation owns the record from here on.
GDownloadedFontBase* GFontBase::SetDownloadedFont(GDownloadedFontBase* record) {
  return implementation_ != nullptr ? implementation_->SetDownloadedFont(record) : nullptr;
}

GDownloadedFontBase* GFontBase::TakeDownloadedFont() {
  return implementation_ != nullptr ? implementation_->TakeDownloadedFont() : nullptr;
}

int16_t GFontBase::GetUnitsPerEm() const { return GetDescription().unitsPerEm; }

void GFontBase::SetUnitsPerEm(int16_t unitsPerEm) {
  if (implementation_ != nullptr) implementation_->SetUnitsPerEm(unitsPerEm);
}
