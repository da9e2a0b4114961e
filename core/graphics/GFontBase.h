// GFontBase: a font handle, the object text commands, the back ends and the
// graphics driver hold and copy. It refers to a shared implementation
// (GFontImpBase, which carries the font's description, metrics and glyph
// stores) and to the recorder that owns the font; the handle holds one unit of
// the implementation's use count, and the last handle to let go deletes the
// implementation.
//
// Persistence writes a key, never the implementation: after the root level,
// uint32 version 1, the owner's device handle, the implementation's stamp and
// its revision (all uint32; 0 for what the handle lacks). Saving marks the
// implementation for saving and registers it with the owner's font database,
// which writes it once into the font spool file. Restoring finds the device
// under the stored handle through the driver server and takes the
// implementation from its font database when one with that stamp and at least
// that revision is there; otherwise the handle holds no implementation. Such a
// handle must not be asked for font data: its queries answer 0 (and an empty
// description), and deleting it is safe.
//
// The graphics folder does not see the fonts headers, so the operations that
// reach the implementation, text strings or the font database are defined in
// core/fonts/GFontBaseOperations.cpp.
#pragma once

#include <cstdint>

#include "foundation/GAngle.h"
#include "foundation/GObjectBase.h"
#include "foundation/GReal.h"

class GCommandRecorder;
class GDownloadedFontBase;
class GEscapementArray;
class GFontImpBase;
class GTextString;
class RWCString;
class RWFile;
struct FontDescription;
struct FontRequest;

class GFontBase : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GFontBase;

  // Technology kinds answered by GetFontKind (the download kinds: bitmap
  // glyphs only, or bitmap glyphs and TrueType data).
  static constexpr int16_t kBitmapFont = 1;
  static constexpr int16_t kTrueTypeFont = 3;

  // No implementation, no owner.
  GFontBase();
  explicit GFontBase(const int32_t& id);
  // Takes one use of `implementation` (null: none).
  GFontBase(GFontImpBase* implementation, GCommandRecorder* owner);
  // Shares the other's implementation and owner, taking one use.
  GFontBase(const GFontBase& other);
  GFontBase& operator=(const GFontBase& other) = delete;
  // Gives its use back; deletes the implementation when it was the last.
  ~GFontBase() override;

  // Every handle supplies its copy: a new handle on the same implementation,
  // owned by the caller.
  RWCollectable* copy() const override = 0;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  // True for 851 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same class and root part, and implementations that are the same
  // object or the same by their IsSame. Two handles without implementations
  // rest on the root parts; a handle without one is never the same as a
  // handle with one.
  int IsSame(const GObjectBase& other) const override;

  // The implementation's download kinds; 0 without one.
  virtual int32_t GetDownloadKinds() const;
  virtual int32_t IsDownloadable() const;
  // The font's technology kind (kBitmapFont, kTrueTypeFont): its download
  // kinds. Without an implementation: 0.
  virtual int16_t GetFontKind() const;

  // Forwarded to the implementation.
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
  virtual GAngle GetRotation() const;
  virtual GAngle GetOrientation() const;
  virtual int32_t IsEffectiveItalic() const;
  virtual int32_t IsEffectiveUnderlined() const;
  virtual int32_t IsEffectiveStrikeOut() const;
  virtual uint16_t GetEffectiveWeight() const;
  virtual uint32_t GetRequestFlags() const;
  virtual int32_t GetTextWidths(const GTextString& text, GEscapementArray& widths);
  virtual int32_t GetRangeWidths(uint16_t first, uint16_t last, GEscapementArray& widths);
  virtual int32_t QueryMetricsA(uint16_t* a, uint16_t* b);
  virtual int32_t QueryMetricsB(uint16_t* a, uint16_t* b);
  virtual int16_t GetUseWord() const;
  virtual int16_t SetUseWord(int16_t value);
  virtual int32_t GetUserValue() const;
  virtual int32_t SetUserValue(int32_t value);

  // Prepares every glyph of codes 32..255 for the download kinds in `kinds`
  // (1 bitmap glyphs, 2 TrueType data) in `charsetCode`. A printer-resident
  // font needs nothing: 1. 0 when the font cannot be realized (or there is
  // no implementation).
  virtual int32_t RealizeAllGlyphs(int32_t kinds, int32_t charsetCode);
  // The same for the characters of `text`.
  int32_t RealizeTextGlyphs(const GTextString& text, int32_t kinds);
  // Adds every character code of `text` to the implementation's used
  // characters; the text's length.
  int32_t MarkUsedChars(const GTextString& text);
  // Realizes every used character, in ascending order, in the font's
  // charset. Every code is tried; the result is IsRealizable when all of them
  // succeeded, else 0 (0 also for an empty set).
  int32_t RealizeUsedChars();

  GFontImpBase* GetImplementation() const { return implementation_; }
  GCommandRecorder* GetOwner() const { return owner_; }
  // Returns the previous owner.
  GCommandRecorder* SetOwner(GCommandRecorder* owner);
  void SetFontId(int32_t fontId);
  void ClearFontId() { SetFontId(0); }
  // The implementation's download record, kept by the implementation.
  GDownloadedFontBase* GetDownloadedFont() const;
  // Attaches `record` (taken over; one already there is not deleted);
  // returns it. A handle without an implementation takes nothing and
  // answers null.
  GDownloadedFontBase* SetDownloadedFont(GDownloadedFontBase* record);
  // Hands the record to the caller and leaves none.
  GDownloadedFontBase* TakeDownloadedFont();
  int16_t GetUnitsPerEm() const;
  void SetUnitsPerEm(int16_t unitsPerEm);

 protected:
  // Drops the handle's use of its implementation (deleting it when it was
  // the last) and takes one of `implementation` instead.
  void ReplaceImplementation(GFontImpBase* implementation);

 private:
  GFontImpBase* implementation_ = nullptr;
  GCommandRecorder* owner_ = nullptr;
};

// Restores a nullable font handle written in the pointer form. The caller owns
// what it receives. A stored nil gives null; so does an object that is not a
// font handle (it is deleted; the stream stays good). Bad input fails the
// stream and gives null.
RWvistream& operator>>(RWvistream& stream, GFontBase*& font);
RWFile& operator>>(RWFile& file, GFontBase*& font);
