// The lookup every back end's downloaded-font cache shares: finds a font the
// back end already put on the printer (or chose from the printer's own fonts)
// that prints a new font object exactly as the object would print itself.
#pragma once

#include <functional>

#include "fonts/GDownloadedFontBase.h"

class GFontBase;

// The wanted kind: 1 for a device font, else 3 when the font can go as
// TrueType, else 2 (bitmaps). A node matches when face name, italic, weight
// and charset code are equal and its record has the wanted kind, and then:
// - kind 1: a scalable device font at once, else equal height, effective
//   italic and weight, vertical flag, orientation and both scales;
// - kind 3: the font can go as TrueType and the vertical flags are equal
//   (and `extraTrueTypeCheck`, when given, agrees);
// - kind 2: the font can go as bitmaps and the seven values of kind 1 agree.
// On a match a clone of the node's reference is stored in the font
// (SetDownloadedFont) and returned; null when nothing matches.
GDownloadedFontBase* LookUpDownloadedFont(
    const GDownloadedFontCacheBase& cache, GFontBase& font,
    const std::function<bool(const GDownloadedFontCacheBase::Node&, const GFontBase&)>&
        extraTrueTypeCheck = nullptr);
