/*
 * Implements the part of a font that handles share: a description of the font, the request it was
 * made for, and an owned metrics provider that measures characters. Getters read the two records,
 * while width queries ask the provider and fall back to the font's default character. The object
 * saves itself with its stamp and revision, by which the font database finds it again and decides
 * which of two copies is newer. Handles and the database count their uses here, and whoever
 * removes the last one deletes the object. It also owns the reference to what was downloaded to
 * the printer for it.
 */
#include "fonts/GFontImpBase.h"

#include <optional>
#include <vector>

#include "device/GFontMetricsBase.h"
#include "device/GOSFactory.h"
#include "fonts/GDownloadedFontBase.h"
#include "fonts/GFontDatabase.h"
#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"

namespace {

// Stored sizes of the two records (the face name's bytes come on top).
constexpr RWspace kDescriptionFixedSize =
    5 * 2 + 3 * 4 + 2 + 4 + 2 * 4 + 2 + 2 * 4 + 2 * 2 + 4 * 2 + 4 /* name length */ + 4 + 2;
// 38 bytes, in the order SaveRequest writes them: two angles, the weight, three effects, the
// flags, the third angle and the two words. Both have to change together.
constexpr RWspace kRequestSize = 4 + 4 + 2 + 3 * 4 + 4 + 4 + 4 + 4;

// Angles are kept as whole degrees, truncated toward zero.
int32_t WholeDegrees(const GAngle& angle) { return static_cast<int32_t>(angle.GetDegrees()); }

// The order is the stored format: RestoreDescription reads the same sequence, vertical resolution
// before horizontal. A field added here must be added there and to kDescriptionFixedSize, and
// calls for a new version number.
void SaveDescription(RWvostream& stream, const FontDescription& d) {
  stream << d.resolutionY << d.resolutionX << d.ascent << d.internalLeading << d.externalLeading
         << d.italic << d.underline << d.strikeOut << d.weight << d.charsetCode << d.horizontalScale
         << d.verticalScale << d.height << d.fixedPitch << d.family << d.averageWidth
         << d.maximumWidth << d.firstChar << d.lastChar << d.defaultChar << d.breakChar
         << d.faceName << d.vertical << d.unitsPerEm;
}

void RestoreDescription(RWvistream& stream, FontDescription* d) {
  stream >> d->resolutionY >> d->resolutionX >> d->ascent >> d->internalLeading >>
      d->externalLeading >> d->italic >> d->underline >> d->strikeOut >> d->weight >>
      d->charsetCode >> d->horizontalScale >> d->verticalScale >> d->height >> d->fixedPitch >>
      d->family >> d->averageWidth >> d->maximumWidth >> d->firstChar >> d->lastChar >>
      d->defaultChar >> d->breakChar >> d->faceName >> d->vertical >> d->unitsPerEm;
}

// Angles go out as integers, so an escapement of 12.7 degrees is stored as 12 and one of -0.5 as
// 0.
void SaveRequest(RWvostream& stream, const FontRequest& r) {
  stream << WholeDegrees(r.escapement) << WholeDegrees(r.orientation) << r.effectiveWeight
         << r.effectiveItalic << r.effectiveUnderline << r.effectiveStrikeOut << r.requestFlags
         << WholeDegrees(r.rotation) << r.wordA << r.wordB;
}

// The angles are read into integers first because the stream holds them that way. A failed read is
// not noticed here; restoreGuts tests the stream and discards the record.
void RestoreRequest(RWvistream& stream, FontRequest* r) {
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t rotation = 0;
  stream >> escapement >> orientation >> r->effectiveWeight >> r->effectiveItalic >>
      r->effectiveUnderline >> r->effectiveStrikeOut >> r->requestFlags >> rotation >> r->wordA >>
      r->wordB;
  r->escapement = GAngle(static_cast<float>(escapement));
  r->orientation = GAngle(static_cast<float>(orientation));
  r->rotation = GAngle(static_cast<float>(rotation));
}

// Request fields that make two fonts render alike: the flags and the
// rotation only say how the font reaches the printer.
bool SameRendering(const FontRequest& a, const FontRequest& b) {
  // Angles are compared exactly, without a tolerance.
  return a.escapement.GetDegrees() == b.escapement.GetDegrees() &&
         a.orientation.GetDegrees() == b.orientation.GetDegrees() &&
         a.effectiveWeight == b.effectiveWeight && a.effectiveItalic == b.effectiveItalic &&
         a.effectiveUnderline == b.effectiveUnderline &&
         a.effectiveStrikeOut == b.effectiveStrikeOut && a.wordA == b.wordA && a.wordB == b.wordB;
}

// Each implementation deletes its provider, so a copied font needs a provider of its own; sharing
// the pointer would delete it twice.
GFontMetricsBase* CopyOf(const GFontMetricsBase* metrics) {
  return metrics != nullptr ? static_cast<GFontMetricsBase*>(metrics->copy()) : nullptr;
}

// The width of the font's default character, asked of the provider once,
// when first needed.
class GDefaultWidth {
 public:
  // The provider is borrowed and must outlive this object, which the width queries keep on the
  // stack for one call.
  GDefaultWidth(GFontMetricsBase* metrics, int32_t fontId, uint16_t code)
      : metrics_(metrics), fontId_(fontId), code_(code) {}

  // False when the provider cannot give it.
  bool Get(int16_t* width) {
    // Marked as known before the provider is asked, so a failure is remembered too: a text with
    // 100 unmeasurable characters asks for the default width once, not 100 times.
    if (!known_) {
      known_ = true;
      int16_t value = 0;
      if (metrics_ != nullptr && metrics_->GetWidth(fontId_, code_, &value) != 0) value_ = value;
    }
    if (!value_) return false;
    *width = *value_;
    return true;
  }

 private:
  GFontMetricsBase* metrics_;
  int32_t fontId_;
  uint16_t code_;
  bool known_ = false;
  std::optional<int16_t> value_;
};

// Gives `widths` storage of its own holding at least `count` values.
void PrepareWidths(GEscapementArray& widths, uint32_t count) {
  // Grows but never shrinks: an array of 10 asked to hold 4 keeps its 10 entries. Callers must go
  // by the length of their text or range, as the entries beyond it are not written by the width
  // queries.
  widths.Resize(widths.GetCount() < count ? count : widths.GetCount());
}

}  // namespace

// Draws no stamp and creates no provider; restoreGuts supplies both from the stream.
GFontImpBase::GFontImpBase() = default;

// Each font built this way gets a stamp of its own, even when its records equal those of another.
// Without a services object there is no provider, and width queries then have nothing to measure
// with.
GFontImpBase::GFontImpBase(int32_t fontId, const FontDescription& description,
                           const FontRequest& request)
    : fontId_(fontId), stamp_(NextFontStamp()), description_(description), request_(request) {
  if (GOSFactory* factory = GetOSFactory()) metrics_ = factory->CreateFontMetrics();
}

// The copy keeps stamp and revision, so it counts as the same font to a database. The downloaded
// font reference is left out because the destructor deletes it, and a shared one would be deleted
// twice.
GFontImpBase::GFontImpBase(const GFontImpBase& other)
    : GObjectBase(other),
      fontId_(other.fontId_),
      revision_(other.revision_),
      stamp_(other.stamp_),
      description_(other.description_),
      request_(other.request_),
      metrics_(CopyOf(other.metrics_)) {}

// Deleting the reference gives back one use of the download record; the record itself lives on
// while the printer back end's cache still refers to it.
GFontImpBase::~GFontImpBase() {
  delete metrics_;
  delete downloadedFont_;
}

// Must match saveGuts byte for byte. With a five-letter face name the part added here is 4 + 68 +
// 5 + 38 + 8 = 123 bytes, plus whatever the provider takes.
RWspace GFontImpBase::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + 4 + kDescriptionFixedSize +
         description_.faceName.length() + kRequestSize + rwStoreSizeOf(metrics_) + 4 + 4;
}

void GFontImpBase::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion;
  SaveDescription(stream, description_);
  SaveRequest(stream, request_);
  // Written after the records and read back in this order. The font id is not saved.
  stream << metrics_ << stamp_ << revision_;
}

// Reads everything into locals and assigns only when the whole stream was good, so a damaged one
// leaves this class's fields untouched.
void GFontImpBase::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  FontDescription description;
  FontRequest request;
  RestoreDescription(stream, &description);
  RestoreRequest(stream, &request);
  if (!stream.good()) return;
  GFontMetricsBase* metrics = nullptr;
  GRestoreOwned(stream, metrics);
  uint32_t stamp = 0;
  uint32_t revision = 0;
  stream >> stamp >> revision;
  // The provider has already been created by now, so this exit must delete it; the earlier one had
  // nothing to free.
  if (!stream.good()) {
    delete metrics;
    return;
  }
  description_ = description;
  request_ = request;
  delete metrics_;
  metrics_ = metrics;
  stamp_ = stamp;
  revision_ = revision;
  // The id was not in the stream, and the old one belonged to the description just replaced.
  // SetFontId has to supply a new one before the provider is asked for widths by id.
  fontId_ = 0;
}

int GFontImpBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

// Compares what the font looks like, not which object it is: id, stamp and revision play no part,
// so two fonts created separately can be the same.
int GFontImpBase::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!other.IsKindOf(kClassId) || !GObjectBase::IsSame(other)) return 0;
  const auto& font = static_cast<const GFontImpBase&>(other);
  if (!(description_ == font.description_) || !SameRendering(request_, font.request_)) return 0;
  // Covers a shared provider and the case where both are null; one null and one present makes the
  // fonts differ.
  if (metrics_ == font.metrics_) return 1;
  return metrics_ != nullptr && font.metrics_ != nullptr && metrics_->IsSame(*font.metrics_);
}

// The getters down to GetRequestFlags only read the stored records. The angles and the "effective"
// values come from the request, the rest from the description, so IsItalic and IsEffectiveItalic
// can differ for one font.
const FontDescription& GFontImpBase::GetDescription() const { return description_; }
const FontRequest& GFontImpBase::GetRequest() const { return request_; }
int32_t GFontImpBase::GetFontId() const { return fontId_; }
int16_t GFontImpBase::GetResolutionX() const { return description_.resolutionX; }
int16_t GFontImpBase::GetResolutionY() const { return description_.resolutionY; }
int16_t GFontImpBase::GetAscent() const { return description_.ascent; }
int16_t GFontImpBase::GetInternalLeading() const { return description_.internalLeading; }
int16_t GFontImpBase::GetExternalLeading() const { return description_.externalLeading; }
int32_t GFontImpBase::IsItalic() const { return description_.italic; }
int32_t GFontImpBase::IsUnderlined() const { return description_.underline; }
int32_t GFontImpBase::IsStrikeOut() const { return description_.strikeOut; }
uint16_t GFontImpBase::GetWeight() const { return description_.weight; }
int32_t GFontImpBase::GetCharsetCode() const { return description_.charsetCode; }
GReal GFontImpBase::GetHorizontalScale() const { return description_.horizontalScale; }
GReal GFontImpBase::GetVerticalScale() const { return description_.verticalScale; }
int16_t GFontImpBase::GetHeight() const { return description_.height; }
int32_t GFontImpBase::IsFixedPitch() const { return description_.fixedPitch; }
int32_t GFontImpBase::GetFamily() const { return description_.family; }
int16_t GFontImpBase::GetAverageWidth() const { return description_.averageWidth; }
int16_t GFontImpBase::GetMaximumWidth() const { return description_.maximumWidth; }
uint16_t GFontImpBase::GetFirstChar() const { return description_.firstChar; }
uint16_t GFontImpBase::GetLastChar() const { return description_.lastChar; }
uint16_t GFontImpBase::GetDefaultChar() const { return description_.defaultChar; }
uint16_t GFontImpBase::GetBreakChar() const { return description_.breakChar; }
const RWCString& GFontImpBase::GetFaceName() const { return description_.faceName; }
int32_t GFontImpBase::IsVertical() const { return description_.vertical; }
GAngle GFontImpBase::GetEscapement() const { return request_.escapement; }
GAngle GFontImpBase::GetOrientation() const { return request_.orientation; }
GAngle GFontImpBase::GetRotation() const { return request_.rotation; }
int32_t GFontImpBase::IsEffectiveItalic() const { return request_.effectiveItalic; }
int32_t GFontImpBase::IsEffectiveUnderlined() const { return request_.effectiveUnderline; }
int32_t GFontImpBase::IsEffectiveStrikeOut() const { return request_.effectiveStrikeOut; }
uint16_t GFontImpBase::GetEffectiveWeight() const { return request_.effectiveWeight; }
uint32_t GFontImpBase::GetRequestFlags() const { return request_.requestFlags; }

// The device handle is ignored here: there is a single mark, which the database clears once it has
// written the font.
void GFontImpBase::MarkForSaving(uint32_t) { saveMark_ = 1; }

// There is no glyph data at this level to take over. The database calls it when a newer copy
// arrives for a font that handles still use, then raises the revision itself.
void GFontImpBase::AdoptGlyphStore(GFontImpBase&) {}

uint32_t GFontImpBase::BumpRevision() {
  // A frozen revision stays as it is; any other goes up by one, which makes this copy win over
  // those saved before.
  if (revision_ != kFrozenRevision) ++revision_;
  return revision_;
}

// Measures one character at a time and puts the default character's width where the provider has
// none. When that is missing too, the answer is 0 and the entries before the failing character are
// already filled in. An empty text answers 1 even without a provider.
int32_t GFontImpBase::GetTextWidths(const GTextString& text, GEscapementArray& widths) {
  const uint32_t length = text.GetLength();
  PrepareWidths(widths, length);
  GDefaultWidth defaultWidth(metrics_, fontId_, description_.defaultChar);
  for (uint32_t i = 0; i < length; ++i) {
    const auto code = static_cast<uint16_t>(text.GetCharAt(i));
    int16_t width = 0;
    if (metrics_ == nullptr || metrics_->GetWidth(fontId_, code, &width) == 0) {
      if (!defaultWidth.Get(&width)) return 0;
    }
    widths.Set(i, width);
  }
  return 1;
}

// Asks the provider for the codes the font covers and fills the rest with the default width. For a
// font covering 32 to 126 and a request for 30 to 130, entries 0 and 1 and entries 97 to 100 get
// the default, and codes 32 to 126 land in entries 2 to 96.
int32_t GFontImpBase::GetRangeWidths(uint16_t first, uint16_t last, GEscapementArray& widths) {
  if (last < first) return 0;
  // Both ends are included, so 0 to 65535 needs 65536 entries; the sum is made in 32 bits to hold
  // that.
  PrepareWidths(widths, static_cast<uint32_t>(last - first) + 1);
  const uint16_t firstChar = description_.firstChar;
  const uint16_t lastChar = description_.lastChar;
  // Asks the provider for codes from .. to, each written at code - first.
  auto askRange = [&](uint16_t from, uint16_t to) {
    if (metrics_ == nullptr) return false;
    // The provider writes into a buffer first, so a failed range query leaves `widths` as it was.
    std::vector<int16_t> values(static_cast<size_t>(to - from) + 1);
    if (metrics_->GetWidths(fontId_, from, to, values.data()) == 0) return false;
    for (size_t i = 0; i < values.size(); ++i) {
      widths.Set(static_cast<uint32_t>(from - first + i), values[i]);
    }
    return true;
  };
  GDefaultWidth defaultWidth(metrics_, fontId_, description_.defaultChar);
  int16_t fallback = 0;
  uint16_t from = first;
  uint16_t to = last;
  if (first >= firstChar && last <= lastChar) {
    if (askRange(first, last)) return 1;
    // Inside the font's range the default width is needed only once the range query has failed, so
    // it is not asked for earlier.
    if (!defaultWidth.Get(&fallback)) return 0;
  } else {
    // Part of the request lies outside the font, so the default width is needed in any case;
    // without it the answer is 0 before anything is written.
    if (!defaultWidth.Get(&fallback)) return 0;
    auto fill = [&](uint32_t low, uint32_t high) {
      // The counter is 32 bits wide because a 16-bit one could never pass a `high` of 65535 and
      // the loop would not end.
      for (uint32_t code = low; code <= high; ++code) widths.Set(code - first, fallback);
    };
    // No overlap with the font: the provider need not be asked for the range at all.
    if (last < firstChar || first > lastChar) {
      fill(first, last);
      return 1;
    }
    if (from < firstChar) {
      // firstChar is above `from` here, hence at least 1, and subtracting 1 cannot wrap below
      // zero.
      fill(from, firstChar - 1u);
      from = firstChar;
    }
    if (to > lastChar) {
      fill(lastChar + 1u, to);
      to = lastChar;
    }
    if (askRange(from, to)) return 1;
  }
  // The range query failed: code by code.
  for (uint32_t code = from; code <= to; ++code) {
    // A code the provider cannot measure gets the default width, so from here on the answer is 1.
    // The width is set back after a failure because the provider had its address and may have
    // changed it.
    int16_t width = fallback;
    if (metrics_ == nullptr ||
        metrics_->GetWidth(fontId_, static_cast<uint16_t>(code), &width) == 0) {
      width = fallback;
    }
    widths.Set(code - first, width);
  }
  return 1;
}

// Asks for a value at a size of height plus internal leading, for example 40 + 8 = 48. A null `a`
// or `b` is passed on as 0.
int32_t GFontImpBase::QueryMetricsA(uint16_t* a, uint16_t* b) {
  if (metrics_ == nullptr) return 0;
  const auto size = static_cast<uint16_t>(description_.height + description_.internalLeading);
  return metrics_->GetMetricsValue(fontId_, size, a != nullptr ? *a : 0u, b != nullptr ? *b : 0u);
}

// Prepares the same arguments as QueryMetricsA and differs only in the provider call it makes.
int32_t GFontImpBase::QueryMetricsB(uint16_t* a, uint16_t* b) {
  if (metrics_ == nullptr) return 0;
  const auto size = static_cast<uint16_t>(description_.height + description_.internalLeading);
  return metrics_->GetMetricsValueEx(fontId_, size, a != nullptr ? *a : 0u, b != nullptr ? *b : 0u);
}

// Exactly 1, the value the font handle tests for before it realizes glyphs.
int32_t GFontImpBase::IsRealizable() { return 1; }

// This word and the user value are neither saved nor copied with the font. Their setters answer
// the value just stored.
int16_t GFontImpBase::GetUseWord() const { return useWord_; }
int16_t GFontImpBase::SetUseWord(int16_t value) { return useWord_ = value; }
int32_t GFontImpBase::GetUserValue() const { return userValue_; }
int32_t GFontImpBase::SetUserValue(int32_t value) { return userValue_ = value; }

// Stops at 0 instead of going negative. It never deletes the object itself: an answer of 0 tells
// the caller to do so.
int16_t GFontImpBase::RemoveUse() {
  if (useCount_ > 0) --useCount_;
  return useCount_;
}

// From here on the font owns the record, and the destructor deletes whichever is stored at that
// time.
GDownloadedFontBase* GFontImpBase::SetDownloadedFont(GDownloadedFontBase* record) {
  downloadedFont_ = record;
  return record;
}

// Hands the record to the caller, who must delete it; the field is cleared so that the destructor
// does not do so as well. Answers null when nothing was stored.
GDownloadedFontBase* GFontImpBase::TakeDownloadedFont() {
  GDownloadedFontBase* record = downloadedFont_;
  downloadedFont_ = nullptr;
  return record;
}
