// GFontImpBase: the shared implementation behind font handles (GFontBase).
//
// It carries everything about one font: its FontDescription, the FontRequest
// that produced it, the metrics provider that measures glyph widths, the
// record of its download to the printer and the characters used so far. Many
// handles share one implementation; it counts them (and the font-database
// entry that refers to it) in its use count, and the last handle deletes it.
//
// The stamp, drawn from the font database's counter when an implementation is
// built from a request, is its key in every font database; the revision grows
// whenever realizing a glyph added data, so that a spooled handle finds an
// implementation at least as complete as the one it was saved with.
//
// Persisted form after the root level: uint32 version 1; the description
// (five int16, three int32, uint16, int32, two 4-byte reals, int16, two
// int32, two int16, four uint16, the face name as a stored narrow string,
// int32, int16); the request (two int32 whole degrees truncated toward zero,
// uint16, three int32, uint32, int32 whole degrees, int32, uint32); the
// metrics provider in the pointer form; uint32 stamp; uint32 revision. The
// font ID, save mark, use count, download record, used characters, use word
// and user value are not persisted: a restored implementation has font ID 0
// until SetFontId. A version other than 1, or input that ends early, leaves
// the object as it was.
#pragma once

#include <cstdint>

#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "foundation/GObjectBase.h"
#include "foundation/GSparseBitSet.h"

class GDownloadedFontBase;
class GEscapementArray;
class GFontMetricsBase;
class GTextString;

class GFontImpBase : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GFontImpBase;
  // Download kinds (bit values).
  static constexpr int32_t kBitmapGlyphs = 1;
  static constexpr int32_t kTrueTypeData = 2;
  // A revision that no longer grows.
  static constexpr uint32_t kFrozenRevision = 0xFFFFFFFFu;

  // No provider, stamp 0: the state a restore starts from.
  GFontImpBase();
  // Draws the next font stamp and asks the installed services object for a
  // metrics provider (none when there is no services object or it has none).
  GFontImpBase(int32_t fontId, const FontDescription& description, const FontRequest& request);
  // A copy of the font: font ID, records, stamp, revision and a copy of the
  // provider. Its use count, save mark, download record, used characters,
  // use word and user value start afresh.
  GFontImpBase(const GFontImpBase& other);
  GFontImpBase& operator=(const GFontImpBase&) = delete;
  // Deletes the metrics provider and the download record.
  ~GFontImpBase() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same root part, every description field, request fields other than the
  // flags and the rotation (angles in degrees), and metrics providers that
  // are the same object or the same by their IsSame.
  int IsSame(const GObjectBase& other) const override;

  // kBitmapGlyphs and/or kTrueTypeData.
  virtual int32_t GetDownloadKinds() const = 0;
  // 1 when the data needed for a download is complete.
  virtual int32_t IsDownloadable() = 0;

  virtual const FontDescription& GetDescription() const;
  virtual const FontRequest& GetRequest() const;
  virtual int32_t GetFontId() const;
  virtual int16_t GetResolutionX() const;
  virtual int16_t GetResolutionY() const;
  virtual int16_t GetAscent() const;
  virtual int16_t GetInternalLeading() const;
  virtual int16_t GetExternalLeading() const;
  virtual int32_t IsItalic() const;
  virtual int32_t IsUnderlined() const;
  virtual int32_t IsStrikeOut() const;
  virtual uint16_t GetWeight() const;
  virtual int32_t GetCharsetCode() const;
  virtual GReal GetHorizontalScale() const;
  virtual GReal GetVerticalScale() const;
  virtual int16_t GetHeight() const;
  virtual int32_t IsFixedPitch() const;
  virtual int32_t GetFamily() const;
  virtual int16_t GetAverageWidth() const;
  virtual int16_t GetMaximumWidth() const;
  virtual uint16_t GetFirstChar() const;
  virtual uint16_t GetLastChar() const;
  virtual uint16_t GetDefaultChar() const;
  virtual uint16_t GetBreakChar() const;
  virtual const RWCString& GetFaceName() const;
  virtual int32_t IsVertical() const;
  virtual GAngle GetEscapement() const;
  virtual GAngle GetOrientation() const;
  virtual GAngle GetRotation() const;
  virtual int32_t IsEffectiveItalic() const;
  virtual int32_t IsEffectiveUnderlined() const;
  virtual int32_t IsEffectiveStrikeOut() const;
  virtual uint16_t GetEffectiveWeight() const;
  virtual uint32_t GetRequestFlags() const;

  // Sets the save mark: the next save of the font database writes this
  // implementation. `deviceHandle` names the device that saves.
  virtual void MarkForSaving(uint32_t deviceHandle);
  // Takes over the glyph store of `other` (here: nothing to take).
  virtual void AdoptGlyphStore(GFontImpBase& other);
  // Revision + 1 unless it is kFrozenRevision; returns the revision.
  virtual uint32_t BumpRevision();

  // Widths of the characters of `text`, position by position, into `widths`
  // (resized to the text's length when shorter). A character the provider
  // cannot measure gets the default character's width. 1, or 0 when even
  // that width cannot be had.
  virtual int32_t GetTextWidths(const GTextString& text, GEscapementArray& widths);
  // Width of code c at position c - first, for c = first .. last (`widths` is
  // resized to last - first + 1 when shorter). Codes outside the face's range
  // and codes the provider cannot measure get the default character's width.
  // 1, or 0 when that width is needed and cannot be had; 0 also when
  // last < first.
  virtual int32_t GetRangeWidths(uint16_t first, uint16_t last, GEscapementArray& widths);
  // The provider's two platform metric queries for this font at its height
  // plus internal leading, given the values in *a and *b (0 when null);
  // their result, 0 without a provider.
  virtual int32_t QueryMetricsA(uint16_t* a, uint16_t* b);
  virtual int32_t QueryMetricsB(uint16_t* a, uint16_t* b);

  // 1 when glyphs can be prepared for download.
  virtual int32_t IsRealizable();
  // Prepares one glyph for download; nonzero on success.
  virtual int32_t RealizeGlyph(uint16_t code, int32_t charsetCode) = 0;
  // Prepares codes 32..255 for the download kinds in `kinds`.
  virtual int32_t RealizeRange(int32_t kinds, int32_t charsetCode) = 0;
  // Prepares the characters of `text` for the download kinds in `kinds`.
  virtual int32_t RealizeText(const GTextString& text, int32_t kinds) = 0;

  virtual int16_t GetUseWord() const;
  virtual int16_t SetUseWord(int16_t value);
  virtual int32_t GetUserValue() const;
  virtual int32_t SetUserValue(int32_t value);

  // Bookkeeping for handles and the font database.
  void SetFontId(int32_t fontId) { fontId_ = fontId; }
  uint32_t GetStamp() const { return stamp_; }
  uint32_t GetRevision() const { return revision_; }
  void SetRevision(uint32_t revision) { revision_ = revision; }
  int32_t GetSaveMark() const { return saveMark_; }
  void SetSaveMark(int32_t mark) { saveMark_ = mark; }
  int16_t GetUseCount() const { return useCount_; }
  void SetUseCount(int16_t count) { useCount_ = count; }
  void AddUse() { ++useCount_; }
  // Takes one use away and answers the uses left (never below 0).
  int16_t RemoveUse();
  void SetUnitsPerEm(int16_t unitsPerEm) { description_.unitsPerEm = unitsPerEm; }

  // The download record a back end attached (kept by this object), or null.
  GDownloadedFontBase* GetDownloadedFont() const { return downloadedFont_; }
  // Attaches `record` (taken over; a record already there is not deleted)
  // and returns it.
  GDownloadedFontBase* SetDownloadedFont(GDownloadedFontBase* record);
  // Hands the record to the caller and leaves none.
  GDownloadedFontBase* TakeDownloadedFont();

  GSparseBitSet& GetUsedChars() { return usedChars_; }
  const GSparseBitSet& GetUsedChars() const { return usedChars_; }
  GFontMetricsBase* GetMetricsProvider() const { return metrics_; }

 private:
  int32_t saveMark_ = 0;
  int32_t fontId_ = 0;
  uint32_t revision_ = 0;
  uint32_t stamp_ = 0;
  int16_t useCount_ = 0;
  FontDescription description_;
  FontRequest request_;
  GFontMetricsBase* metrics_ = nullptr;
  GDownloadedFontBase* downloadedFont_ = nullptr;
  GSparseBitSet usedChars_;
  int16_t useWord_ = 0;
  int32_t userValue_ = 0;
};
