/*
 * Expands a media set from a printer model into single media entries, one for each combination of
 * resolution, orientation and paper. Lengths are parsed from text into whole micrometres and
 * turned into dots only when a medium is made, so each resolution rounds from the same exact size.
 * The readers check their fields and write normalised values as they go, and each paper's
 * normalised entry later supplies the names and media id of its media. Input that breaks a rule is
 * reported at its place in the model source.
 */
#include "zrmodel/GMediaSet.h"

#include <string>

#include "device/GMedia.h"
#include "zrmodel/GModelFields.h"

namespace {

// Exact, as an inch is 25.4 mm, so conversion needs integers only.
constexpr uint64_t kMicrometresPerInch = 25400;
// Ten metres, the longest length accepted.
constexpr uint64_t kMaxMicrometres = 10'000'000;
constexpr uint32_t kMaxDecimals = 6;

struct Resolution {
  int64_t x;
  int64_t y;
};

// Width and height are kept as the model gives them; turning for landscape happens in MakeMedia.
struct Paper {
  GJson json;  // normalised paper entry
  GModelLocation location;
  int64_t paperId;
  uint64_t width;   // micrometres
  uint64_t height;  // micrometres
};

// The fallback goes through the same parser as a written value, so it must itself be a length with
// a unit, such as "0mm".
uint64_t ReadLength(GModelFields& fields, const char* key, bool required, const char* fallback) {
  if (!fields.Has(key) && required) fields.Missing(key);
  const std::string text = fields.Has(key) ? fields.String(key) : fields.String(key, fallback);
  const std::optional<uint64_t> length = ParseLength(text);
  if (!length) {
    ThrowModelError(fields.Where(key),
                    "expected a length such as \"210mm\" or \"8.5in\", not \"" + text + "\"");
  }
  return *length;
}

// Starting at 1 keeps out a zero dpi, which would make every size 0 dots; the upper end lets Dots
// narrow the value to 32 bits without loss.
constexpr GIntRange kDpiRange{1, 65535};

// A plain 600 means 600 both ways and stays a plain number in the normalised output, while [1200,
// 600] stays a pair. Order and duplicates are kept, so a repeated entry yields repeated media.
std::vector<Resolution> ReadResolutions(GModelFields& fields) {
  if (!fields.Has("resolutions")) fields.Missing("resolutions");
  std::vector<Resolution> resolutions;
  GJson normalised = GJson::array();
  for (const GSourceValue& item : fields.Items("resolutions")) {
    const GJson& value = *item.value;
    if (value.is_array()) {
      if (value.size() != 2) ThrowModelError(item.location, "expected a dpi or a pair [x, y]");
      const Resolution pair{CheckInteger(value[0], item.location.Index(0), kDpiRange),
                            CheckInteger(value[1], item.location.Index(1), kDpiRange)};
      resolutions.push_back(pair);
      normalised.push_back(GJson::array({pair.x, pair.y}));
    } else {
      const int64_t dpi = CheckInteger(value, item.location, kDpiRange);
      resolutions.push_back({dpi, dpi});
      normalised.push_back(dpi);
    }
  }
  if (resolutions.empty()) ThrowModelError(fields.Where("resolutions"), "expected at least one");
  fields.Out()["resolutions"] = normalised;
  return resolutions;
}

std::vector<int64_t> ReadOrientations(GModelFields& fields) {
  std::vector<int64_t> orientations;
  if (!fields.Has("orientations")) {
    orientations = {0, 90};
  } else {
    for (const GSourceValue& item : fields.Items("orientations")) {
      // Checked before the conversion, so that 90.5 is refused and not cut down to 90.
      if (!item.value->is_number_integer()) ThrowModelError(item.location, "expected an integer");
      const int64_t angle = item.value->get<int64_t>();
      if (angle != 0 && angle != 90 && angle != 180 && angle != 270) {
        ThrowModelError(item.location,
                        "orientation " + item.value->dump() + " is not one of 0, 90, 180, 270");
      }
      orientations.push_back(angle);
    }
    if (orientations.empty())
      ThrowModelError(fields.Where("orientations"), "expected at least one");
  }
  fields.Out()["orientations"] = orientations;
  return orientations;
}

Paper ReadPaper(GModelSource& source, const GSourceValue& item) {
  Paper paper;
  paper.location = item.location;
  GModelFields fields(
      source, item,
      {"name", "paperId", "width", "height", "mediaId", "secondaryName", "mediaTypeName"},
      "a paper", &paper.json);
  // The result is not needed here: MakeMedia takes the name from the paper's normalised entry, as
  // it does the other strings and the media id.
  fields.String("name");
  paper.paperId = fields.Integer("paperId", kInt16Range);
  paper.width = ReadLength(fields, "width", true, "");
  paper.height = ReadLength(fields, "height", true, "");
  // Without a mediaId the paperId stands in, but a negative one does not fit the unsigned range: 9
  // gives 9, -1 gives 0.
  fields.Integer("mediaId", kUInt16Range, paper.paperId >= 0 ? paper.paperId : 0);
  fields.String("secondaryName", "");
  fields.String("mediaTypeName", "");
  return paper;
}

// Dots at `dpi` for a length, refused when it does not fit a 16-bit size.
int64_t Dots(const Paper& paper, uint64_t micrometres, int64_t dpi, const char* what) {
  const uint64_t dots = LengthToDots(micrometres, static_cast<uint32_t>(dpi));
  if (dots > static_cast<uint64_t>(kInt16Range.maximum)) {
    ThrowModelError(paper.location, std::string(what) + " is " + std::to_string(dots) +
                                        " dots at " + std::to_string(dpi) +
                                        " dpi, more than a 16-bit size holds");
  }
  return static_cast<int64_t>(dots);
}

// At 90 and 270 degrees the sides swap but the resolutions do not: 8.5 x 11 in at 600 dpi is 5100
// x 6600 dots upright and 6600 x 5100 turned. The one margin applies to all four edges.
GJson MakeMedia(const Paper& paper, int32_t attributeId, Resolution resolution, int64_t angle,
                uint64_t margin) {
  const bool landscape = angle == 90 || angle == 270;
  const uint64_t across = landscape ? paper.height : paper.width;
  const uint64_t down = landscape ? paper.width : paper.height;
  const int64_t width = Dots(paper, across, resolution.x, "the width");
  const int64_t height = Dots(paper, down, resolution.y, "the height");
  const int64_t marginX = Dots(paper, margin, resolution.x, "the margin");
  const int64_t marginY = Dots(paper, margin, resolution.y, "the margin");
  // Also catches a side that rounds to 0 dots, even with no margin, since 0 >= 0.
  if (2 * marginX >= width || 2 * marginY >= height) {
    ThrowModelError(paper.location, "the margins leave no imageable area at " +
                                        std::to_string(resolution.x) + " x " +
                                        std::to_string(resolution.y) + " dpi");
  }
  GJson media;
  media["class"] = "GMedia";
  media["id"] = attributeId;
  media["name"] = paper.json["name"];
  media["size"] = GJson::array({width, height});
  media["imageableSize"] = GJson::array({width - 2 * marginX, height - 2 * marginY});
  media["imageableOrigin"] = GJson::array({marginX, marginY});
  media["orientation"] = angle;
  media["xResolution"] = resolution.x;
  media["yResolution"] = resolution.y;
  media["mediaId"] = paper.json["mediaId"];
  media["secondaryName"] = paper.json["secondaryName"];
  media["mediaTypeName"] = paper.json["mediaTypeName"];
  media["paperId"] = paper.paperId;
  return media;
}

}  // namespace

// Collects the digits as one integer and the decimals as a power of ten. "8.5in" gives mantissa 85
// and scale 10, so (85 * 25400 + 5) / 10 = 215900 micrometres. Signs, blanks and exponents are
// refused, and so is a number without a unit.
std::optional<uint64_t> ParseLength(std::string_view text) {
  uint64_t factor = 0;
  if (text.size() > 2 && text.substr(text.size() - 2) == "mm") {
    factor = 1000;
  } else if (text.size() > 2 && text.substr(text.size() - 2) == "in") {
    factor = kMicrometresPerInch;
  } else {
    return std::nullopt;
  }
  const std::string_view number = text.substr(0, text.size() - 2);
  uint64_t mantissa = 0;
  uint64_t scale = 1;
  uint32_t decimals = 0;
  bool seenPoint = false;
  bool seenDigit = false;
  for (char c : number) {
    // A second point falls through to the digit test and is refused there; "5.mm" and ".5mm" both
    // pass.
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    seenDigit = true;
    // Trailing zeros count too, so a seventh decimal is refused even when it is 0.
    if (seenPoint && ++decimals > kMaxDecimals) return std::nullopt;
    // Tested before multiplying, so the mantissa stays below about 10^14, and its product with
    // 25400 still fits 64 bits.
    if (mantissa > kMaxMicrometres * 1'000'000) return std::nullopt;
    mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    if (seenPoint) scale *= 10;
  }
  if (!seenDigit) return std::nullopt;
  // Rounded half up to whole micrometres.
  const uint64_t micrometres = (mantissa * factor + scale / 2) / scale;
  if (micrometres > kMaxMicrometres) return std::nullopt;
  return micrometres;
}

// Rounds half up: 210 mm at 600 dpi is 4960.6 dots and becomes 4961.
uint64_t LengthToDots(uint64_t micrometres, uint32_t dpi) {
  return (micrometres * dpi + kMicrometresPerInch / 2) / kMicrometresPerInch;
}

// Papers vary fastest, then orientations, then resolutions: two resolutions, two angles and three
// papers give 12 media, the first three being the papers at the first resolution and angle. All of
// them share one attribute id.
std::vector<GGeneratedMedia> ExpandMediaSet(GModelSource& source, const GSourceValue& set) {
  GJson normalised;
  GModelFields fields(source, set, {"resolutions", "orientations", "margin", "id", "papers"},
                      "a media set", &normalised);
  const std::vector<Resolution> resolutions = ReadResolutions(fields);
  const std::vector<int64_t> orientations = ReadOrientations(fields);
  const uint64_t margin = ReadLength(fields, "margin", false, "0mm");
  const auto attributeId =
      static_cast<int32_t>(fields.Integer("id", kInt32Range, GMedia::kDefaultAttributeId));
  if (!fields.Has("papers")) fields.Missing("papers");
  std::vector<Paper> papers;
  for (const GSourceValue& item : fields.Items("papers")) papers.push_back(ReadPaper(source, item));

  std::vector<GGeneratedMedia> media;
  for (const Resolution& resolution : resolutions) {
    for (int64_t angle : orientations) {
      for (const Paper& paper : papers) {
        // The paper's location travels with each medium, so it can be traced back to the entry it
        // came from.
        media.push_back({MakeMedia(paper, attributeId, resolution, angle, margin), paper.location});
      }
    }
  }
  return media;
}
