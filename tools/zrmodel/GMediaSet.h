// Media sets: a media pool item {"$mediaSet": {...}} that stands for one
// GMedia per resolution, orientation and paper, computed from paper sizes
// given in millimetres or inches. It keeps a model source readable where a
// pool holds every paper at every resolution and orientation.
//
//   "$mediaSet": {
//     "resolutions": [600, [1200, 1200]],   dpi, or [x, y]
//     "orientations": [0, 90],              default [0, 90]
//     "margin": "4.2mm",                    unprintable margin on every side
//     "id": 190,                            attribute ID of each medium
//     "papers": [ { "name": "A4", "paperId": 23, "width": "210mm",
//                   "height": "297mm", "mediaId": 23, "secondaryName": "",
//                   "mediaTypeName": "" } ]
//   }
//
// The media come out resolution by resolution, within each orientation by
// orientation, within each in paper order. At 90 and 270 degrees the paper's
// height runs horizontally. Dots are length x dpi / 25.4 mm, rounded half up;
// the imageable area starts at the margin and leaves the margin on the far
// sides too. mediaId defaults to the paper ID; the names default to empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zrmodel/GModelSource.h"

// Micrometres of a length written "<decimal>mm" or "<decimal>in" (at most six
// decimals, at most 10 m); nullopt for any other text.
std::optional<uint64_t> ParseLength(std::string_view text);

// Dots covering `micrometres` at `dpi`, rounded half up.
uint64_t LengthToDots(uint64_t micrometres, uint32_t dpi);

// One generated medium: its normalised GMedia object and the paper entry it
// came from.
struct GGeneratedMedia {
  GJson json;
  GModelLocation location;
};

// Expands the value of a "$mediaSet" item. Throws GModelError.
std::vector<GGeneratedMedia> ExpandMediaSet(GModelSource& source, const GSourceValue& set);
