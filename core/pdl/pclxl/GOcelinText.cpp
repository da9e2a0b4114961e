// The PCL XL back end's text: the choice between a font the printer holds
// and a font that is sent, the font selection and character attributes, the
// Text operator, and the font queries the graphics driver puts before it
// realizes a font.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "fonts/FontDescription.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GDownloadedFontBase.h"
#include "fonts/GTTFont.h"
#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GTextGraphic.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pclxl/GOcelinFontCache.h"
#include "pdl/pclxl/XLStream.h"

namespace {

// The size written for a font whose size is not above 0 (the format refuses
// a size of 0).
constexpr float kSmallestCharSize = 0.000001f;
// The primary symbol sets of resident symbol fonts, which print symbol text
// unconverted under their own set.
constexpr int32_t kSymbolFontSets[] = {53, 54, 55};

// Two floats differ only when both are numbers and are not equal.
bool Differ(float a, float b) { return !std::isnan(a) && !std::isnan(b) && a != b; }

bool IsMassStorageSource(int32_t kind) { return kind >= 4 && kind <= 6; }

// The first description of `list` that prints `description`, or null.
const GDeviceFontDescription* FindIn(const GDeviceFontList& list,
                                     const FontDescription& description) {
  // List order decides between several matching descriptions: the first one wins and the rest are
  // never looked at. Null entries are skipped, so a list may have gaps.
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    const GDeviceFontDescription* candidate = list.At(i);
    if (candidate != nullptr && GOcelin::MatchDeviceFont(*candidate, description) != 0) {
      return candidate;
    }
  }
  return nullptr;
}

bool IsSymbolFontSet(int32_t symbolSet) {
  for (int32_t set : kSymbolFontSets) {
    if (set == symbolSet) return true;
  }
  return false;
}

}  // namespace

// Returns 1 for a match and 0 otherwise, testing weight, style, symbol set and face name in turn.
// Size takes part only for fixed-size fonts, so a scalable candidate matches a description of any
// height or scale. FindIn relies on this test for every lookup here, so a change affects the
// support queries and the printed text alike.
int32_t GOcelin::MatchDeviceFont(const GDeviceFontDescription& candidate,
                                 const FontDescription& description) {
  if (candidate.GetWeight() != description.weight) return 0;
  if (candidate.GetStyle() != description.italic) return 0;
  if (candidate.GetSymbolSets().IndexOf(description.charsetCode) < 0) return 0;
  const RWCString& names = candidate.GetFaceNames();
  // Lengths are compared first because memcmp reads names.length() bytes from both strings. The
  // match is byte for byte, so a difference in letter case or a trailing space rejects the
  // candidate.
  if (names.length() != description.faceName.length() ||
      std::memcmp(names.data(), description.faceName.data(), names.length()) != 0) {
    return 0;
  }
  // A fixed-size font cannot be resized by the selection, so the height must be equal and both
  // scales exactly 1. A candidate of height 50 is refused for a description of height 51, and also
  // for height 50 with a horizontal scale of 1.5.
  if (candidate.GetScalability() == GDeviceFontDescription::kFixedSize) {
    if (candidate.GetHeight() != description.height) return 0;
    if (RealToFloat(description.horizontalScale) != 1.0f ||
        RealToFloat(description.verticalScale) != 1.0f) {
      return 0;
    }
  }
  return 1;
}

// Looks through the device font lists in order and, on the first match, builds a device-font
// record for `font`. The font keeps the record itself while the cache is given a clone, so the two
// are separate objects. Null means that the caller has to try a download instead.
GDownloadedFontBase* GOcelin::FindResidentFont(GFontBase* font) {
  // A font that asks for downloaded glyphs never gets a resident one, even if a description would
  // match. QueryFontSupport applies the same test, which keeps its answer in line with what is
  // printed here.
  if ((font->GetRequestFlags() & FontRequest::kDownloadedGlyphs) != 0) return nullptr;
  GDeviceFontListComposite* lists = GetDeviceFontList();
  const FontDescription& description = font->GetDescription();
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    if (list == nullptr) continue;
    const GDeviceFontDescription* found = FindIn(*list, description);
    if (found == nullptr) continue;
    auto* record = new GOcelinDownloadedFont(this);
    record->SetKind(GDownloadedFontImpBase::kKindDeviceFont);
    record->SetDeviceFont(found);
    // The span counts both end characters. Characters 32 to 255 give 224, which is below 256 and
    // reserves 2048 bytes; 0 to 255 give 256, so (511 / 256 + 2) * 1024 = 3072; one character more
    // gives 4096. A last character below the first makes the span zero or negative and takes the
    // small branch, so the cast to unsigned only sees positive values.
    const int32_t span = static_cast<int32_t>(font->GetLastChar()) - font->GetFirstChar() + 1;
    const uint32_t reserved =
        span < 256 ? 2 * 1024 : (static_cast<uint32_t>(span + 255) / 256 + 2) * 1024;
    record->AddReservedBytes(reserved);
    // The clone is made after the kind, device font and reserved bytes are set, so that it is
    // taken from a finished record.
    fontCache_->Add(description, font->GetRequest(), record->Clone());
    font->SetDownloadedFont(record);
    if (font->GetDownloadedFont() != record) {
      // A handle without an implementation keeps nothing; the cache's
      // reference is the only one.
      delete record;
      return nullptr;
    }
    return record;
  }
  return nullptr;
}

// Tells the driver how `font` can be supplied. The download bits are worked out first and are the
// fallback; a resident match replaces them rather than being added to them.
int32_t GOcelin::QueryFontSupport(GFontBase* font) {
  if (font == nullptr) return kFontNoResident;
  const int32_t kinds = font->GetDownloadKinds();
  // Bit 2 of the kinds stands for a TrueType download and bit 1 for a bitmap one. Kinds 3 gives
  // both download answers, while kinds 2 gives TrueType together with kFontNoResident, and the
  // test below then returns without searching the lists.
  int32_t answer = (kinds & 2) != 0 ? kFontTrueTypeDownload : 0;
  answer |= (kinds & 1) != 0 ? kFontBitmapDownload : kFontNoResident;
  if ((answer & kFontNoResident) != 0) return answer;
  if ((font->GetRequestFlags() & FontRequest::kDownloadedGlyphs) != 0) return answer;
  GDeviceFontListComposite* lists = GetDeviceFontList();
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    if (list == nullptr) continue;
    if (const GDeviceFontDescription* found = FindIn(*list, font->GetDescription())) {
      return IsMassStorageSource(found->GetSourceKind()) ? kFontResidentMatch | kFontFromMassStorage
                                                         : kFontResidentMatch;
    }
  }
  return answer;
}

// The counterpart of QueryFontSupport for a bare description, before any font object exists.
// `mode` only chooses the answer given when nothing matches; a match returns the same values
// whatever the mode. Both output pointers are optional, and the two unnamed parameters have no
// effect.
int32_t GOcelin::FindDeviceFont(const FontDescription& description, int32_t mode,
                                int32_t coverageKind, const RWCString** coverage, int32_t, int32_t,
                                const GDeviceFontDescription** match) {
  // Cleared before anything can return, so a caller reads null and not an old pointer after an
  // unknown mode or a failed search.
  if (coverage != nullptr) *coverage = nullptr;
  if (match != nullptr) *match = nullptr;
  int32_t answer = 0;
  switch (mode) {
    case 0:
      answer = kFontBitmapDownload;
      break;
    case 1:
    case 2:
      answer = kFontQueriedInMode1Or2;
      break;
    default:
      return kFontNoResident;
  }
  GDeviceFontListComposite* lists = GetDeviceFontList();
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    if (list == nullptr) continue;
    const GDeviceFontDescription* found = FindIn(*list, description);
    if (found == nullptr) continue;
    if (coverage != nullptr) {
      // Coverage stays null for a font number of 0 or for a `coverageKind` other than 0 and 1. The
      // match itself is still reported, so callers must test the coverage pointer separately.
      if (coverageKind == 0 && found->GetFontNumber() != 0) {
        *coverage = list->FindByFontNumber(found->GetFontNumber());
      } else if (coverageKind == 1) {
        *coverage = list->FindByAlternateKey(static_cast<uint32_t>(description.charsetCode));
      }
    }
    if (match != nullptr) *match = found;
    return IsMassStorageSource(found->GetSourceKind()) ? kFontResidentMatch | kFontFromMassStorage
                                                       : kFontResidentMatch;
  }
  return answer;
}

// Brings the printer's character state to `selection` by writing only what differs from
// textState_, the copy of what was last written. Anything else that changes these attributes on
// the printer must update textState_ too, or a needed operator would be left out. In the stream
// each value comes before its attribute, and the attributes before their operator.
void GOcelin::SetTextState(const TextState& selection) {
  TextState& state = textState_;
  // A NaN in the selection counts as no difference, so the printer and the stored copy both keep
  // their earlier bold value.
  if (Differ(selection.boldValue, state.boldValue)) {
    state.boldValue = selection.boldValue;
    XLStream::PutReal32(stream_, state.boldValue);
    XLStream::PutAttribute(stream_, XLAttr::kCharBoldValue);
    XLStream::PutOperator(stream_, XLOp::kSetCharBoldValue);
  }
  // Shear, scale and angle are handled as one group: a change in any of the five numbers rewrites
  // all three operators. Going from upright to slanted text therefore also repeats the scale and
  // the angle.
  if (Differ(selection.shearX, state.shearX) || Differ(selection.shearY, state.shearY) ||
      Differ(selection.scaleX, state.scaleX) || Differ(selection.scaleY, state.scaleY) ||
      Differ(selection.angle, state.angle)) {
    state.shearX = selection.shearX;
    state.shearY = selection.shearY;
    state.scaleX = selection.scaleX;
    state.scaleY = selection.scaleY;
    state.angle = selection.angle;
    XLStream::PutReal32XY(stream_, state.shearX, state.shearY);
    XLStream::PutAttribute(stream_, XLAttr::kCharShear);
    XLStream::PutOperator(stream_, XLOp::kSetCharShear);
    XLStream::PutReal32XY(stream_, state.scaleX, state.scaleY);
    XLStream::PutAttribute(stream_, XLAttr::kCharScale);
    XLStream::PutOperator(stream_, XLOp::kSetCharScale);
    XLStream::PutReal32(stream_, state.angle);
    XLStream::PutAttribute(stream_, XLAttr::kCharAngle);
    XLStream::PutOperator(stream_, XLOp::kSetCharAngle);
  }
  // The stored copy is updated first because the array written is that very byte, sent as an array
  // of one element.
  if (selection.subMode != state.subMode) {
    state.subMode = selection.subMode;
    XLStream::PutUByteArray(stream_, &state.subMode, 1);
    XLStream::PutAttribute(stream_, XLAttr::kCharSubModeArray);
    XLStream::PutOperator(stream_, XLOp::kSetCharSubMode);
  }
  if (selection.writingMode != state.writingMode) {
    state.writingMode = selection.writingMode;
    XLStream::SetUByteOperator(stream_, XLAttr::kWritingMode, state.writingMode,
                               XLOp::kSetCharAttributes);
  }
  // Name, size and symbol set travel in a single SetFont, so it is skipped only if all three are
  // unchanged.
  if (selection.fontName == state.fontName && !Differ(selection.charSize, state.charSize) &&
      selection.symbolSet == state.symbolSet) {
    return;
  }
  state.fontName = selection.fontName;
  state.charSize = selection.charSize;
  state.symbolSet = selection.symbolSet;
  // The length is cut to 65535 so that it fits the 16-bit argument. The stored size stays as
  // requested even when kSmallestCharSize is written in its place, so a second selection with size
  // 0 compares equal and writes nothing.
  const size_t length = std::min<size_t>(state.fontName.length(), 0xFFFF);
  XLStream::SetFont(stream_, reinterpret_cast<const uint8_t*>(state.fontName.data()),
                    static_cast<uint16_t>(length),
                    state.charSize > 0 ? state.charSize : kSmallestCharSize, state.symbolSet);
}

// Writes one string at `start` with the font selected at that moment, so SetTextState must have
// run before. The codes must already be in the selected symbol set, as nothing is converted here.
void GOcelin::WriteText(const GPoint16& start, const GTextString& text,
                        const GTextEscapements* escapements) {
  XLStream::SetCursor(stream_, XLCoord::kSInt16, start.GetX(), start.GetY());
  const int32_t size = text.GetCharSize();
  // Only one-byte and two-byte characters can be written. Other sizes leave the cursor moved but
  // print nothing.
  if (size != 1 && size != 2) return;
  const uint16_t count = text.GetLength();
  std::vector<uint16_t> codes(count);
  for (uint16_t i = 0; i < count; ++i) codes[i] = text.GetCharAt(i);
  // The spacing arrays hold one value per character: advances the
  // escapements lack count as 0.
  std::vector<int16_t> x;
  std::vector<int16_t> y;
  // The two directions are independent: a string may have x advances, y advances, both or neither.
  // A missing array goes out as null rather than as a row of zeros.
  if (escapements != nullptr && escapements->GetXEscapements() != nullptr) {
    x.resize(count);
    for (uint16_t i = 0; i < count; ++i) x[i] = escapements->GetXEscapement(i);
  }
  if (escapements != nullptr && escapements->GetYEscapements() != nullptr) {
    y.resize(count);
    for (uint16_t i = 0; i < count; ++i) y[i] = escapements->GetYEscapement(i);
  }
  XLStream::Text(stream_, XLOp::kText, codes.data(), count, size == 2,
                 x.empty() ? nullptr : x.data(), y.empty() ? nullptr : y.data());
}

void GOcelin::SelectDeviceFont(GFontBase* font, const GDeviceFontDescription& device,
                               int32_t symbolSetEncoding) {
  TextState selection;
  selection.fontName = device.GetDeviceName();
  selection.charSize = font->GetHeight();
  selection.symbolSet = SymbolSetFor(symbolSetEncoding);
  // Only a scalable resident font of technology 1 takes the character
  // attributes; the others print as they are.
  if (device.GetScalability() == 1) {
    // Bold is simulated only when the weight wanted exceeds that of the resident font. A 400 font
    // asked for 700 gets kSimulatedBold; a 700 font asked for 700 gets 0 and is not thickened
    // twice. The shear below follows the same idea for italics.
    selection.boldValue = font->GetEffectiveWeight() > device.GetWeight() ? kSimulatedBold : 0;
    selection.shearX =
        device.GetStyle() == 0 && font->IsEffectiveItalic() != 0 ? kSimulatedItalicShear : 0;
    selection.scaleX = RealToFloat(font->GetHorizontalScale());
    selection.scaleY = RealToFloat(font->GetVerticalScale());
    selection.angle = font->GetOrientation().GetDegrees();
    selection.subMode = font->IsVertical() != 0 ? 1 : 0;
    selection.writingMode = font->IsVertical() != 0 ? 1 : 0;
  }
  SetTextState(selection);
}

// Here the weight and slant wanted are compared with the font's own, since its outlines are what
// was sent. The name is read through the font's record, which must therefore be attached before
// the call. The sub mode keeps its TextState default, unlike in SelectDeviceFont.
void GOcelin::SelectTrueTypeFont(GFontBase* font, int32_t encoding) {
  TextState selection;
  selection.fontName = font->GetDownloadedFont()->GetName();
  selection.charSize = font->GetHeight();
  selection.symbolSet = SymbolSetFor(encoding);
  selection.boldValue = font->GetEffectiveWeight() > font->GetWeight() ? kSimulatedBold : 0;
  selection.shearX =
      font->IsItalic() == 0 && font->IsEffectiveItalic() != 0 ? kSimulatedItalicShear : 0;
  selection.scaleX = RealToFloat(font->GetHorizontalScale());
  selection.scaleY = RealToFloat(font->GetVerticalScale());
  selection.angle = font->GetOrientation().GetDegrees();
  selection.writingMode = font->IsVertical() != 0 ? 1 : 0;
  SetTextState(selection);
}

// Sets only name, size and symbol set; the character attributes keep their TextState defaults, so
// bold, slant or scale from an earlier font is not requested again here.
void GOcelin::SelectBitmapFont(GFontBase* font, int32_t encoding) {
  TextState selection;
  selection.fontName = font->GetDownloadedFont()->GetName();
  selection.charSize = font->GetHeight();
  selection.symbolSet = SymbolSetFor(encoding);
  SetTextState(selection);
}

// Returns the font's record only while its state is not 0. A record in state 0 is detached and
// deleted, so pointers to it taken earlier must not be used after this call.
GDownloadedFontBase* GOcelin::LiveRecordOf(GFontBase* font) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  if (record == nullptr) return nullptr;
  if (record->GetState() != 0) return record;
  delete font->TakeDownloadedFont();
  return nullptr;
}

// Prints a string in three steps: find or create the font's record, send any characters still
// needed, then select the font and write the text. A missing stream is a failure, but a command
// without font or text, or a font with no usable record, prints nothing and still reports success.
int16_t GOcelin::PlayTextString(GTextStringGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status::kFailed;
  GFontBase* font = command->GetFont();
  const GTextString* text = command->GetTextString();
  if (font == nullptr || text == nullptr) return Status();
  if (IsInsidePath() == 0) XLStream::PutOperator(stream_, XLOp::kNewPath);
  const bool wrap = WrapsTransparency(false);
  // The matching switch back to transparent stands after the switch statement. Cases must leave
  // with `break`, because a return from inside one would leave the printer in opaque mode.
  if (wrap) WriteTransferModes(XLEnum::TxMode::kOpaque);

  const GTextEscapements* escapements = command->GetEscapements();
  const GPoint16& start = command->GetStartPoint();
  int32_t encoding = text->GetEncoding();
  // The sources are tried in a fixed order: the font's own live record, the cache, a resident
  // font, and last a new download. Glyph-index text skips the resident search, since glyph indices
  // are numbers within one particular font.
  GDownloadedFontBase* record = LiveRecordOf(font);
  if (record == nullptr) record = fontCache_->Lookup(*font);
  if (record == nullptr && encoding != GTextString::kEncodingGlyphIndex) {
    record = FindResidentFont(font);
  }
  if (record == nullptr) record = CreateDownloadedFont(font, DownloadIdFor(encoding), encoding);

  switch (record == nullptr ? GDownloadedFontImpBase::kKindNone : record->GetKind()) {
    case GDownloadedFontImpBase::kKindDeviceFont: {
      const GDeviceFontDescription* device = record->GetDeviceFont();
      if (device == nullptr) break;
      // Without a better choice the text is converted to the font's own charset. If the device
      // font lists the text's encoding, or takes Unicode through its set 16, the text can go out
      // as it is.
      int32_t symbolSet = font->GetCharsetCode();
      if (device->GetSymbolSets().IndexOf(encoding) >= 0 ||
          (encoding == GTextString::kEncodingUnicode && device->GetSymbolSet() == 16)) {
        symbolSet = encoding;
        if (encoding == GTextString::kEncodingSymbol && IsSymbolFontSet(device->GetSymbolSet())) {
          // Setting both variables makes the comparison below equal, so the conversion is skipped.
          // Symbol text on a font whose set is 54 is sent with its codes untouched and selected
          // under set 54.
          encoding = symbolSet = device->GetSymbolSet();
        }
      }
      SelectDeviceFont(font, *device, symbolSet);
      if (symbolSet == encoding) {
        WriteText(start, *text, escapements);
      } else {
        const GTextString converted(*text, symbolSet, codeAllocator_.get());
        WriteText(start, converted, escapements);
      }
      break;
    }
    case GDownloadedFontImpBase::kKindTrueType: {
      // A font whose header could not be built has nothing on the printer
      // to select: its text is left out rather than naming a font the
      // printer does not know.
      if (!font->IsKindOf(ClassId::GTTFont) || record->GetFontNumber() == 0) break;
      auto* trueType = static_cast<GTTFont*>(font);
      const int32_t id = record->GetDownloadId();
      std::unique_ptr<GTextString> converted;
      // The codes must be in the encoding the font was downloaded under, which can differ from
      // that of this string. The converted copy is owned outside the `if` because `sent` refers to
      // it until the text is written.
      if (id != encoding)
        converted = std::make_unique<GTextString>(*text, id, codeAllocator_.get());
      const GTextString& sent = converted ? *converted : *text;
      // Glyphs go out before the selection and the text that uses them. Both strings are passed,
      // the original and the one whose codes will be printed.
      DownloadTrueTypeChars(trueType, *text, sent);
      // Checked a second time because the font number may have become 0 during the download, and
      // then there is no font to select.
      if (record->GetFontNumber() == 0) break;
      SelectTrueTypeFont(font, id);
      WriteText(start, sent, escapements);
      // The stamp is renewed only once the text has been written; strings dropped by an earlier
      // `break` leave the record's old stamp in place.
      record->SetSequence(NextUseStamp());
      break;
    }
    case GDownloadedFontImpBase::kKindBitmap: {
      if (!font->IsKindOf(ClassId::GBitmapFont)) break;
      auto* bitmap = static_cast<GBitmapFont*>(font);
      const int32_t id = record->GetDownloadId();
      std::unique_ptr<GTextString> converted;
      if (id != encoding)
        converted = std::make_unique<GTextString>(*text, id, codeAllocator_.get());
      const GTextString& sent = converted ? *converted : *text;
      // The same order as for TrueType: characters first, then selection, then text.
      DownloadBitmapChars(bitmap, *text, sent);
      SelectBitmapFont(font, id);
      WriteText(start, sent, escapements);
      record->SetSequence(NextUseStamp());
      break;
    }
    default:
      break;
  }
  if (wrap) WriteTransferModes(XLEnum::TxMode::kTransparent);
  return Status();
}
