// The command line of zrprint: what each option sets and the one-line
// message for each kind of mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zrprint/GPrintOptions.h"

namespace {

// Repeats a whole string, as std::string's count constructor repeats only a single char and a
// UTF-8 character may take several.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// An empty argument list is valid and leaves the script empty, for which the output is named after
// the sample.
TEST(PrintOptions, DefaultsWithoutArguments) {
  GPrintOptions options;
  std::string error;
  ASSERT_TRUE(ParsePrintOptions({}, &options, &error)) << error;
  EXPECT_TRUE(options.script.empty());
  EXPECT_EQ(options.model, "office-mono");
  EXPECT_EQ(options.language, GPrintLanguage::kPclXl);
  EXPECT_EQ(options.copies, 1);
  EXPECT_EQ(options.paperCode, 1);
  EXPECT_EQ(options.resolution, 600);
  // 0 stands for no abort. It can only come from the default, since the parser refuses a given 0.
  EXPECT_EQ(options.abortAfterPage, 0);
  EXPECT_EQ(DefaultOutputPath(options), "out/sample.pjl");
}

// Values follow their option as the next argument or after '='. Names of languages, papers and
// duplex edges are taken in any case, and an argument that is neither an option nor a value is the
// script.
TEST(PrintOptions, EveryOptionInBothSpellings) {
  GPrintOptions options;
  std::string error;
  ASSERT_TRUE(ParsePrintOptions({"-o",
                                 "job.pjl",
                                 "-m",
                                 "office-colour",
                                 "-l",
                                 "PCLXL",
                                 "-c",
                                 "3",
                                 "--orientation",
                                 "landscape",
                                 "--paper",
                                 "A4",
                                 "--resolution=1200",
                                 "--abort-after-page",
                                 "1",
                                 "-q",
                                 "--duplex",
                                 "SHORT",
                                 "--reverse",
                                 "--manual-duplex",
                                 "docs/report.json"},
                                &options, &error))
      << error;
  EXPECT_EQ(options.output, "job.pjl");
  EXPECT_EQ(options.model, "office-colour");
  EXPECT_EQ(options.language, GPrintLanguage::kPclXl);
  EXPECT_EQ(options.copies, 3);
  EXPECT_EQ(options.orientation, GPrintOrientation::kLandscape);
  // The name is kept in lower case however it was typed, and paperCode is the matching Windows
  // paper number, 9 for A4.
  EXPECT_EQ(options.paper, "a4");
  EXPECT_EQ(options.paperCode, 9);
  EXPECT_EQ(options.resolution, 1200);
  EXPECT_EQ(options.abortAfterPage, 1);
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.duplex, GPrintDuplex::kShortEdge);
  EXPECT_TRUE(options.reverseOrder);
  EXPECT_TRUE(options.manualDuplex);
  EXPECT_EQ(options.script, "docs/report.json");

  // Parsed into the options already filled above, so each value checked here must replace the
  // earlier one: paper code 9 becomes 5, for legal.
  ASSERT_TRUE(ParsePrintOptions({"--output=a.pjl", "--model", "m", "--language", "postscript",
                                 "--copies=2", "--paper", "legal"},
                                &options, &error));
  EXPECT_EQ(options.output, "a.pjl");
  EXPECT_EQ(options.language, GPrintLanguage::kPostScript);
  EXPECT_EQ(options.paperCode, 5);
  GPrintOptions withScript;
  withScript.script = "dir/report.json";
  // Only the script's bare name is used: its folder is dropped, and "out/" and ".pjl" take the
  // place of folder and extension.
  EXPECT_EQ(DefaultOutputPath(withScript), "out/report.pjl");
}

TEST(PrintOptions, WatermarkTextFontAndFirstPage) {
  GPrintOptions options;
  std::string error;
  ASSERT_TRUE(ParsePrintOptions(
      {"--watermark", "DRAFT COPY", "--watermark-font=/f/serif.ttf", "--watermark-first-page"},
      &options, &error))
      << error;
  EXPECT_EQ(options.watermark, "DRAFT COPY");
  EXPECT_EQ(options.watermarkFont, "/f/serif.ttf");
  EXPECT_TRUE(options.watermarkFirstPage);
  // The longest text that is taken; one character more is among the mistakes below.
  ASSERT_TRUE(ParsePrintOptions({"--watermark", std::string(65535, 'W')}, &options, &error))
      << error;
  EXPECT_EQ(options.watermark.size(), 65535u);
  // Each parse starts from the defaults, not from what the options held: the font and the
  // first-page flag of the first call are gone, though the same object is passed.
  ASSERT_TRUE(ParsePrintOptions({"--watermark=x"}, &options, &error)) << error;
  EXPECT_FALSE(options.watermarkFirstPage);
  EXPECT_TRUE(options.watermarkFont.empty());
}

TEST(PrintOptions, HelpStopsParsing) {
  GPrintOptions options;
  std::string error;
  // "--bogus" would be refused as an unknown option if it were reached, so success shows that
  // nothing after --help is looked at.
  ASSERT_TRUE(ParsePrintOptions({"--help", "--bogus"}, &options, &error));
  EXPECT_TRUE(options.help);
  EXPECT_NE(PrintUsage().find("--abort-after-page"), std::string::npos);
}

// Messages are compared whole, so changing a wording, a range or a list of known names means
// changing its row here. An option is named without its value, as '--output' for "--output=". The
// UTF-16 row repeats a four-byte UTF-8 character, which takes two units: 32768 of them make 65536,
// one past the limit, though they are far fewer characters than that.
TEST(PrintOptions, MistakesGiveOneLineMessages) {
  const struct {
    const char* edge;
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {"unknown option", {"--sparkle"}, "unknown option '--sparkle' (try --help)"},
      {"graphics mode out of range",
       {"--graphics-mode", "4"},
       "graphics mode must be 1 (commands), 2 or 3 (raster), not '4'"},
      {"colour selection out of range",
       {"--colour", "9"},
       "colour selection must be 0 (colour) or 1 to 3 (monochrome), not '9'"},
      {"value missing at the end", {"-o"}, "option '-o' needs a value"},
      {"empty output name", {"--output="}, "option '--output' needs a file name"},
      {"unknown language",
       {"-l", "pcl6"},
       "unknown printer language 'pcl6' (known: pclxl, pcl5e, postscript)"},
      {"copies zero", {"-c", "0"}, "copies must be a number from 1 to 999, not '0'"},
      {"copies not a number",
       {"--copies", "2x"},
       "copies must be a number from 1 to 999, not '2x'"},
      {"copies too many", {"-c", "1000"}, "copies must be a number from 1 to 999, not '1000'"},
      {"orientation",
       {"--orientation", "sideways"},
       "orientation must be portrait or landscape, not 'sideways'"},
      {"paper",
       {"--paper", "a0"},
       "unknown paper 'a0' (known: letter, legal, executive, a4, a5, b5, env10, envdl, envc5, "
       "envmonarch)"},
      {"resolution not offered",
       {"--resolution", "720"},
       "resolution must be 300, 600 or 1200, not '720'"},
      {"abort page zero",
       {"--abort-after-page", "0"},
       "--abort-after-page needs a page number of at least 1, not '0'"},
      {"duplex edge", {"--duplex", "top"}, "duplex must be none, long or short, not 'top'"},
      {"value on the reverse flag", {"--reverse=1"}, "option '--reverse' takes no value"},
      {"two scripts",
       {"a.json", "b.json"},
       "only one script can be printed at a time ('a.json' and 'b.json')"},
      {"value on a flag", {"--quiet=yes"}, "option '--quiet' takes no value"},
      {"empty watermark", {"--watermark="}, "option '--watermark' needs a text"},
      {"watermark longer than a text run",
       {"--watermark", std::string(65536, 'W')},
       "option '--watermark' takes at most 65535 characters, not 65536"},
      {"watermark counted in UTF-16 units",
       {"--watermark", Repeated("\xF0\x9F\x96\xA8", 32768)},
       "option '--watermark' takes at most 65535 characters, not 65536"},
      {"watermark font without a watermark",
       {"--watermark-font", "f.ttf"},
       "option '--watermark-font' needs --watermark"},
      {"first page only without a watermark",
       {"--watermark-first-page"},
       "option '--watermark-first-page' needs --watermark"},
      {"a DEVMODE file without a printer",
       {"--devmode", "a.devmode"},
       "option '--devmode' needs --printer"},
      {"a job setting with a printer",
       {"--printer", "Office", "-m", "office-mono", "--paper", "a4", "-c", "2"},
       "option '--paper' cannot be combined with --printer: the printer's DEVMODE holds the "
       "job's settings"},
  };
  for (const auto& c : cases) {
    GPrintOptions options;
    // A value no case gives, so a failed parse that wrote to the caller's options would show. The
    // last case tests it most: its "-m office-mono" is read before the parse fails, and must still
    // not reach options.model.
    options.model = "kept";
    std::string error;
    EXPECT_FALSE(ParsePrintOptions(c.arguments, &options, &error)) << c.edge;
    // With a printer, the message names the first job setting given: '--paper', although "-c"
    // follows it. "-m" comes earlier still but is allowed beside --printer.
    EXPECT_EQ(error, c.message) << c.edge;
    EXPECT_EQ(options.model, "kept") << c.edge << ": options changed on failure";
  }
}

}  // namespace

TEST(PrintOptions, AnInstalledPrinterWithItsModelAndRecord) {
  GPrintOptions options;
  std::string error;
  // Every option here may accompany --printer: output, abort, quiet and model are not settings
  // that the printer's DEVMODE holds.
  ASSERT_TRUE(ParsePrintOptions({"--printer=Office", "--devmode", "office.devmode", "-o", "a.pjl",
                                 "--abort-after-page", "1", "-q", "-m", "office-colour"},
                                &options, &error))
      << error;
  EXPECT_EQ(options.printer, "Office");
  EXPECT_EQ(options.devModeFile, "office.devmode");
  EXPECT_TRUE(options.modelGiven) << "the printer is installed with the model first";
  // Stays empty as long as no option that sets the job itself is given; "--paper" or "-c" would be
  // recorded here and refused.
  EXPECT_EQ(options.firstJobOption, "");
  ASSERT_TRUE(ParsePrintOptions({}, &options, &error));
  // Tells a model that was asked for from the default one, which options.model alone cannot do:
  // both may read "office-mono".
  EXPECT_FALSE(options.modelGiven);
}

// The three selectors are given as one value, separated by commas, and are kept in the order
// typed. The choose flags record that they were given at all, since a selector of 0 is a valid
// choice.
TEST(PrintOptions, BookletAndColourMatching) {
  GPrintOptions options;
  std::string error;
  ASSERT_TRUE(
      ParsePrintOptions({"--booklet-swap", "--booklet", "--booklet-order", "INNER",
                         "--booklet-paper", "A4", "--halftone", "2,0,1", "--colour-map=3,2,1"},
                        &options, &error))
      << error;
  EXPECT_EQ(options.bookletMode, 2);  // --booklet keeps the swap
  EXPECT_TRUE(options.bookletInnerFirst);
  EXPECT_EQ(options.bookletPaperCode, 9);
  EXPECT_TRUE(options.chooseHalftone);
  EXPECT_EQ(options.halftone, (std::array<int16_t, 3>{2, 0, 1}));
  EXPECT_TRUE(options.chooseColourMap);
  EXPECT_EQ(options.colourMap, (std::array<int16_t, 3>{3, 2, 1}));

  // In turn: the third selector empty, the first empty, one too many, the wrong separator, and a
  // negative number. A list is taken only with exactly three numbers.
  for (const char* selectors : {"1,2,", ",1,2", "1,2,3,4", "1;2;3", "-1,0,0"}) {
    EXPECT_FALSE(ParsePrintOptions({"--halftone", selectors}, &options, &error)) << selectors;
  }
}
