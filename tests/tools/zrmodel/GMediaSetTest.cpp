/*
 * Checks how a media set, a short JSON description of resolutions, orientations and papers,
 * becomes a list of single media. The first tests cover the two steps of the arithmetic: text to
 * whole micrometres with ParseLength, then micrometres to dots with LengthToDots. The others run
 * ExpandMediaSet on sources held in memory and check the finished JSON, the order of the media and
 * the errors. An error has to name the JSON path of the value at fault.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "zrmodel/GMediaSet.h"
#include "zrmodel/GModelSource.h"

namespace {

TEST(MediaSetLength, ParsesMillimetresAndInchesToMicrometres) {
  struct Case {
    const char* text;
    std::optional<uint64_t> micrometres;
  };
  // An inch is 25400 micrometres, so 8.5in gives 215900. Fractions round to the nearest: 2.54
  // becomes 3 and 5.08 becomes 5. 10000mm is still accepted while one micrometre more is refused,
  // and nullopt stands for any refusal, such as a sign, a space or a missing digit.
  const Case cases[] = {
      {"210mm", 210000},      {"4.2mm", 4200},
      {"8.5in", 215900},      {"3.875in", 98425},
      {"0.0001in", 3},        {"0.0002in", 5},  // 2.54 and 5.08
      {"10000mm", 10000000},  {"10000.001mm", std::nullopt},
      {"210", std::nullopt},  {"mm", std::nullopt},
      {".mm", std::nullopt},  {"1.2.3mm", std::nullopt},
      {"-1mm", std::nullopt}, {"210 mm", std::nullopt},
      {"21cm", std::nullopt}, {"1.0000001in", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLength(c.text), c.micrometres) << c.text;
}

TEST(MediaSetLength, DotsRoundHalfUp) {
  // Dots are micrometres times dpi divided by 25400. The case 12700 at 1 dpi gives 0.5 and must
  // become 1, which tells half up from truncation and from rounding half to even.
  EXPECT_EQ(LengthToDots(215900, 600), 5100u);    // 8.5 in exactly
  EXPECT_EQ(LengthToDots(210000, 600), 4961u);    // 4960.63
  EXPECT_EQ(LengthToDots(297000, 1200), 14031u);  // 14031.496
  EXPECT_EQ(LengthToDots(12700, 1), 1u);          // exactly one half
  EXPECT_EQ(LengthToDots(4200, 600), 99u);        // 99.21
  EXPECT_EQ(LengthToDots(4200, 300), 50u);        // 49.6
  EXPECT_EQ(LengthToDots(0, 1200), 0u);
}

// A landscape medium at an unequal resolution: the paper's height runs
// across at the x resolution, its width down at the y resolution, and each
// margin is converted with its own axis.
TEST(MediaSet, LandscapeSwapsTheSidesAndKeepsTheResolutionPair) {
  // The source gives no mediaId and no secondaryName, so the expected values below also pin their
  // defaults: the paperId, 23, and an empty name.
  GModelSource source("set.json", R"({
    "resolutions": [[600, 300]], "orientations": [90], "margin": "4.2mm", "id": 259,
    "papers": [{"name": "A4", "paperId": 23, "width": "210mm", "height": "297mm",
                "mediaTypeName": "Plain"}]})");
  const std::vector<GGeneratedMedia> media = ExpandMediaSet(source, source.Root());
  // Stops the test here on a wrong count, because media[0] is read below.
  ASSERT_EQ(media.size(), 1u);
  // Across, 297 mm at 600 dpi is 7015.7, so 7016; down, 210 mm at 300 dpi is 2480.3, so 2480. The
  // 4.2 mm margin is 99 dots across and 50 down, taken off twice.
  const GJson expected = {{"class", "GMedia"},
                          {"id", 259},
                          {"name", "A4"},
                          {"size", {7016, 2480}},
                          {"imageableSize", {7016 - 2 * 99, 2480 - 2 * 50}},
                          {"imageableOrigin", {99, 50}},
                          {"orientation", 90},
                          {"xResolution", 600},
                          {"yResolution", 300},
                          {"mediaId", 23},
                          {"secondaryName", ""},
                          {"mediaTypeName", "Plain"},
                          {"paperId", 23}};
  EXPECT_EQ(media[0].json, expected);
  // The medium remembers the paper it came from, so a later error can point into the set.
  EXPECT_EQ(media[0].location.Describe(), "set.json: /papers/0");
}

TEST(MediaSet, OrderIsResolutionThenOrientationThenPaper) {
  // Orientations are left out, which yields 0 and 90, and a plain number serves as a resolution.
  // Two resolutions, two orientations and two papers make eight media.
  GModelSource source("set.json", R"({
    "resolutions": [600, 1200],
    "papers": [{"name": "A", "paperId": 1, "width": "1in", "height": "2in"},
               {"name": "B", "paperId": 2, "width": "1in", "height": "2in"}]})");
  std::string order;
  for (const GGeneratedMedia& media : ExpandMediaSet(source, source.Root())) {
    order += media.json["name"].get<std::string>() +
             std::to_string(media.json["orientation"].get<int>()) + "@" +
             std::to_string(media.json["xResolution"].get<int>()) + " ";
  }
  EXPECT_EQ(order, "A0@600 B0@600 A90@600 B90@600 A0@1200 B0@1200 A90@1200 B90@1200 ");
}

TEST(MediaSet, RefusesWhatNoMediumCanHold) {
  struct Case {
    const char* name;
    const char* set;
    const char* message;
  };
  // 30 inches at 1200 dpi is 36000, past 32767, the top of a signed 16-bit value. A 1 inch margin
  // on both sides of a 2 inch width leaves exactly zero, which is refused too. The orientation and
  // dpi cases have no papers, so those lists are checked even when nothing would be expanded.
  const Case cases[] = {
      {"size past 16 bits", R"({"resolutions": [1200], "papers": [
         {"name": "Banner", "paperId": 9, "width": "8.5in", "height": "30in"}]})",
       "set.json: /papers/0: the height is 36000 dots at 1200 dpi"},
      {"margins eat the paper", R"({"resolutions": [600], "margin": "1in", "papers": [
         {"name": "Card", "paperId": 9, "width": "2in", "height": "3in"}]})",
       "set.json: /papers/0: the margins leave no imageable area"},
      {"bad length", R"({"resolutions": [600], "papers": [
         {"name": "A4", "paperId": 9, "width": "21cm", "height": "297mm"}]})",
       "set.json: /papers/0/width: expected a length such as"},
      {"bad orientation", R"({"resolutions": [600], "orientations": [45], "papers": []})",
       "set.json: /orientations/0: orientation 45 is not one of"},
      {"zero dpi", R"({"resolutions": [[600, 0]], "papers": []})",
       "set.json: /resolutions/0/1: value 0 out of range 1..65535"},
      {"no resolutions", R"({"papers": []})", "missing required field \"resolutions\""},
      {"unknown paper field", R"({"resolutions": [600], "papers": [
         {"name": "A4", "paperId": 9, "width": "210mm", "height": "297mm", "weight": 80}]})",
       "set.json: /papers/0: unknown field \"weight\" for a paper"},
  };
  for (const Case& c : cases) {
    GModelSource source("set.json", c.set);
    try {
      ExpandMediaSet(source, source.Root());
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const GModelError& error) {
      // Looks for a part of the message, which lets a case leave out the wording that follows.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

}  // namespace
