// The command line of zrprint: which document to print, on which printer
// model, in which printer language, and the job settings that go into the
// DEVMODE the host hands the driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Exit codes of zrprint.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUsage = 2;     // a bad command line
inline constexpr int kExitInput = 3;     // an unreadable or invalid script, model, font or image
inline constexpr int kExitPrinting = 4;  // the driver or the engine failed the job

enum class GPrintLanguage { kPclXl, kPcl5e, kPostScript };
enum class GPrintOrientation { kPortrait, kLandscape };
// Two-sided printing: which edge the sheets are bound at.
enum class GPrintDuplex { kNone, kLongEdge, kShortEdge };
// Emulated margins: off, pages scaled into the printer's margins, or the
// printer's medium put in place of the page's.
enum class GEmulateMargins { kOff, kScale, kReplace };

struct GPrintOptions {
  std::string script;  // empty: the built-in sample document
  std::string output;  // empty: out/<script stem or "sample">.pjl
  std::string model = "office-mono";
  bool modelGiven = false;
  // An installed printer to print with (GInstalledPrinter.h): its stored
  // default DEVMODE, or the record in devModeFile, decides the job; with
  // modelGiven the printer is installed with `model` first.
  std::string printer;
  std::string devModeFile;
  // The first option given that sets a job setting the DEVMODE holds (empty:
  // none); such options cannot be combined with `printer`.
  std::string firstJobOption;
  // The job's back end; without languageGiven the model's own.
  GPrintLanguage language = GPrintLanguage::kPclXl;
  bool languageGiven = false;
  int16_t copies = 1;
  GPrintOrientation orientation = GPrintOrientation::kPortrait;
  std::string paper = "letter";
  int16_t paperCode = 1;  // the spooler's public paper code of `paper`
  int16_t resolution = 600;
  int32_t abortAfterPage = 0;  // 0: never abort
  // The watermark text the driver's user interface draws on each page (on
  // the first only with watermarkFirstPage), in the TrueType font of
  // watermarkFont (empty: the sample font of this machine); empty: none.
  std::string watermark;
  bool watermarkFirstPage = false;
  std::string watermarkFont;
  GPrintDuplex duplex = GPrintDuplex::kNone;
  bool reverseOrder = false;     // last page first
  bool manualDuplex = false;     // both sides through the user's hands
  int16_t graphicsMode = 0;      // job attribute 255: 1 to 3; 0 the model's
  int16_t colourSelection = -1;  // job attribute 296: 0 to 3; -1 the model's
  // How PostScript jobs send TrueType text (job attribute 570): 0 Type 42,
  // 1 bitmaps as Type 3, 2 Type 1; -1 the model's.
  int16_t postScriptFonts = -1;
  // Page filters that place pages, set in the job's settings as the driver's
  // user interface sets them.
  int16_t pagesPerSheet = 1;  // N-up: 1, 2, 4, 6, 9 or 16
  int16_t nupOrder = 0;       // 0 to 3, see GNupFilter
  bool nupBorder = false;
  int16_t fitPaperCode = 0;  // fit to size: the public code of the target paper, 0 off
  bool fitProportional = false;
  int16_t scalePercent = 100;  // scale page: 100 off
  GEmulateMargins emulateMargins = GEmulateMargins::kOff;
  // Booklet: 0 off, 1 on, 2 with the pages of every side swapped; the sheet
  // order; the public code of the sheets' paper, 0 the job's paper.
  int16_t bookletMode = 0;
  bool bookletInnerFirst = false;
  int16_t bookletPaperCode = 0;
  // Colour matching: the halftone and colour-map selectors for text,
  // graphics and images, when chosen (else the model's).
  bool chooseHalftone = false;
  std::array<int16_t, 3> halftone{};
  bool chooseColourMap = false;
  std::array<int16_t, 3> colourMap{};
  bool quiet = false;
  bool help = false;
};

// One paper name the host knows, with its public paper code (its position in
// the spooler's list of standard forms).
struct GPaperName {
  const char* name;
  int16_t code;
};
const std::vector<GPaperName>& KnownPapers();

// The name as the options spell it ("pclxl", "pcl5e", "postscript").
const char* LanguageName(GPrintLanguage language);

// Parses the arguments after the program name. False and a one-line message
// (without the "zrprint: " prefix) for an unknown option, a missing or bad
// value, or a second script. `-h` stops parsing with help set.
bool ParsePrintOptions(const std::vector<std::string>& arguments, GPrintOptions* options,
                       std::string* error);

// The usage text printed by --help.
std::string PrintUsage();

// The output file when none was given: out/<script stem>.pjl, or
// out/sample.pjl for the sample document.
std::string DefaultOutputPath(const GPrintOptions& options);
