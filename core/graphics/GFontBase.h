// GFontBase: a font handle, a persistable reference to a font implementation
// that several handles and the recorder's font database share.
//
// Only the part the download-face command needs is here: the kind test, the
// deep copy, the font's technology kind, the preparation of all glyphs for a
// download and the typed restore. The fonts subsystem completes the class
// (the implementation and its use count, the owning recorder, metrics, the
// other glyph preparations) and supplies the concrete handles that register
// with the factory; until then the two queries below answer "nothing".
#pragma once

#include <cstdint>

#include "GObjectBase.h"

class RWFile;

class GFontBase : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GFontBase;

  // Technology kinds answered by GetFontKind.
  static constexpr int16_t kBitmapFont = 1;
  static constexpr int16_t kTrueTypeFont = 3;

  GFontBase() = default;
  explicit GFontBase(const int32_t& id) : GObjectBase(id) {}
  GFontBase(const GFontBase& other) = default;
  GFontBase& operator=(const GFontBase& other) = default;
  ~GFontBase() override;

  // Every handle supplies its deep copy: a new handle on the same font
  // implementation, owned by the caller.
  RWCollectable* copy() const override = 0;

  // True for 851 and 751.
  int IsKindOf(RWClassID classId) const override;

  // The font's technology kind (kBitmapFont, kTrueTypeFont). Without an
  // implementation: 0.
  virtual int16_t GetFontKind() const;
  // Prepares every glyph of the font (codes 32 to 255) for download under
  // `downloadId`, in glyph-preparation mode `mode` (1 for bitmap fonts, 2
  // otherwise); a font the printer holds needs nothing and answers 1.
  // Without an implementation nothing can be prepared: 0.
  virtual int32_t RealizeAllGlyphs(int32_t mode, int32_t downloadId);
};

// Restores a nullable font handle written in the pointer form. The caller owns
// what it receives. A stored nil gives null; so does an object that is not a
// font handle (it is deleted; the stream stays good). Bad input fails the
// stream and gives null.
RWvistream& operator>>(RWvistream& stream, GFontBase*& font);
RWFile& operator>>(RWFile& file, GFontBase*& font);
