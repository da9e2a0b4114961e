/*
 * Turns a command line into a GPrintOptions record and supplies the help text and fallback output
 * path that go with it. A constant table pairs each option's spellings with a small setter; the
 * parser looks an argument up there, finds its value and lets the setter check and store it in a
 * working copy. Rules that span several options are checked after the last argument, so the order
 * of options does not matter to them. The caller's record is written only when parsing succeeds,
 * and the one paper table feeds the setters, their error messages and the usage text.
 */
#include "zrprint/GPrintOptions.h"

#include <array>
#include <charconv>
#include <filesystem>

#include "rw/RWWString.h"
#include "zrprint/GMessageText.h"

namespace {

// Accepts a whole decimal number and nothing else. std::from_chars ignores the locale, takes a
// leading minus but no plus sign or blanks, and reports overflow through `ec`. `*value` is written
// only on success, so callers keep their initial value on failure.
bool ParseInteger(const std::string& text, int64_t minimum, int64_t maximum, int64_t* value) {
  int64_t parsed = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, parsed);
  // The pointer test refuses trailing text: "12x" parses as 12 but stops one character before
  // `end`.
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return false;
  if (parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

// Lower-case ASCII copy, so option values compare without regard to case.
std::string Lower(std::string text) {
  // Only the bytes A to Z change. The bytes of multi-byte UTF-8 characters lie outside that range
  // and pass through, and the locale plays no part.
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Joins the names in table order, "letter, legal, executive" and so on, so that messages and usage
// text follow KnownPapers() without a second list to maintain.
std::string PaperList() {
  std::string list;
  for (const auto& paper : KnownPapers()) {
    if (!list.empty()) list += ", ";
    list += paper.name;
  }
  return list;
}

// One option of the command line: its short and long spelling (the short one
// may be absent), whether it takes a value (the next argument, or after '='
// in the long spelling), and what it does with it. `set` answers false with a
// message for a value it refuses; `option` is the spelling that was used.
struct GOptionSpec {
  // Null when the option has only a long spelling. Code that compares it must test for null first,
  // because comparing a std::string with a null pointer is undefined.
  const char* shortName;
  // Must not be null: FindOption and IsJobOption use it without a test.
  const char* longName;
  bool takesValue;
  // An option without a value gets an empty `value`, or the text after '=' if there was one, which
  // the parser refuses after the call. The flag setters therefore ignore it. On false, the parser
  // drops the whole working copy, so a setter may store before it checks.
  bool (*set)(const std::string& option, const std::string& value, GPrintOptions* parsed,
              std::string* error);
};

// The parser looks at this flag right after the call and returns at once. Arguments before --help
// have already been checked by then: "--copies 0 --help" fails, while "--help --copies 0"
// succeeds.
bool SetHelp(const std::string&, const std::string&, GPrintOptions* parsed, std::string*) {
  parsed->help = true;
  return true;
}

bool SetQuiet(const std::string&, const std::string&, GPrintOptions* parsed, std::string*) {
  parsed->quiet = true;
  return true;
}

// An empty name can arrive as "--output=" or as an empty argument. It is stored before the test,
// which does no harm because a false answer discards `parsed`.
bool SetOutput(const std::string& option, const std::string& value, GPrintOptions* parsed,
               std::string* error) {
  parsed->output = value;
  if (!value.empty()) return true;
  *error = "option '" + option + "' needs a file name";
  return false;
}

bool SetModel(const std::string& option, const std::string& value, GPrintOptions* parsed,
              std::string* error) {
  parsed->model = value;
  if (!value.empty()) return true;
  *error = "option '" + option + "' needs a model name";
  return false;
}

// Matches against LanguageName(), so the names have one source. A new language must be added to
// the loop's list and to the message here as well as to that function.
bool SetLanguage(const std::string&, const std::string& value, GPrintOptions* parsed,
                 std::string* error) {
  const std::string name = Lower(value);
  for (GPrintLanguage language :
       {GPrintLanguage::kPclXl, GPrintLanguage::kPcl5e, GPrintLanguage::kPostScript}) {
    if (name == LanguageName(language)) {
      parsed->language = language;
      // Records that the user chose the language, which the value alone cannot show when it equals
      // the default.
      parsed->languageGiven = true;
      return true;
    }
  }
  *error = "unknown printer language '" + value + "' (known: pclxl, pcl5e, postscript)";
  return false;
}

bool SetCopies(const std::string&, const std::string& value, GPrintOptions* parsed,
               std::string* error) {
  int64_t copies = 0;
  if (!ParseInteger(value, 1, 999, &copies)) {
    *error = "copies must be a number from 1 to 999, not '" + value + "'";
    return false;
  }
  // The range check above makes the narrowing lossless: 999 fits in 16 bits.
  parsed->copies = static_cast<int16_t>(copies);
  return true;
}

bool SetOrientation(const std::string&, const std::string& value, GPrintOptions* parsed,
                    std::string* error) {
  const std::string name = Lower(value);
  if (name == "portrait") {
    parsed->orientation = GPrintOrientation::kPortrait;
  } else if (name == "landscape") {
    parsed->orientation = GPrintOrientation::kLandscape;
  } else {
    *error = "orientation must be portrait or landscape, not '" + value + "'";
    return false;
  }
  return true;
}

// Stores the name in the table's lower-case spelling along with its code, so "A4" is kept as "a4"
// with code 9. The two fields must be set together to stay in step.
bool SetPaper(const std::string&, const std::string& value, GPrintOptions* parsed,
              std::string* error) {
  const std::string name = Lower(value);
  for (const auto& paper : KnownPapers()) {
    if (name == paper.name) {
      parsed->paper = paper.name;
      parsed->paperCode = paper.code;
      return true;
    }
  }
  *error = "unknown paper '" + value + "' (known: " + PaperList() + ")";
  return false;
}

bool SetResolution(const std::string&, const std::string& value, GPrintOptions* parsed,
                   std::string* error) {
  int64_t dpi = 0;
  // The range passed to ParseInteger is only a coarse limit; the three listed values decide.
  // Because the largest is 1200, the cast to 16 bits below cannot lose anything.
  if (!ParseInteger(value, 0, 100000, &dpi) || (dpi != 300 && dpi != 600 && dpi != 1200)) {
    *error = "resolution must be 300, 600 or 1200, not '" + value + "'";
    return false;
  }
  parsed->resolution = static_cast<int16_t>(dpi);
  return true;
}

bool SetAbortAfterPage(const std::string&, const std::string& value, GPrintOptions* parsed,
                       std::string* error) {
  int64_t page = 0;
  if (!ParseInteger(value, 1, 1000000, &page)) {
    *error = "--abort-after-page needs a page number of at least 1, not '" + value + "'";
    return false;
  }
  // Needs 32 bits, since the upper limit of 1000000 is beyond what int16_t holds.
  parsed->abortAfterPage = static_cast<int32_t>(page);
  return true;
}

// The watermark is drawn as one text run, which carries at most 65535
// characters (UTF-16 units): a longer text is refused here, before the job,
// instead of falling to the engine glyph by glyph.
constexpr size_t kMaxWatermarkLength = 65535;

bool SetWatermark(const std::string& option, const std::string& value, GPrintOptions* parsed,
                  std::string* error) {
  // An empty text must be refused, because the parser's closing check reads an empty `watermark`
  // as "no watermark given".
  if (value.empty()) {
    *error = "option '" + option + "' needs a text";
    return false;
  }
  // The limit counts UTF-16 units, not bytes or visible characters. A character outside the Basic
  // Multilingual Plane takes two units, so 40000 of them count as 80000 and are refused. The
  // conversion serves only for counting; the UTF-8 text is what gets stored.
  const size_t length = RWUtf8ToUtf16(value).size();
  if (length > kMaxWatermarkLength) {
    *error = "option '" + option + "' takes at most " + std::to_string(kMaxWatermarkLength) +
             " characters, not " + std::to_string(length);
    return false;
  }
  parsed->watermark = value;
  return true;
}

bool SetWatermarkFirstPage(const std::string&, const std::string&, GPrintOptions* parsed,
                           std::string*) {
  parsed->watermarkFirstPage = true;
  return true;
}

// Only the presence of a name is checked here. Whether a watermark was also given is left to the
// end of parsing, since --watermark may come later on the command line.
bool SetWatermarkFont(const std::string& option, const std::string& value, GPrintOptions* parsed,
                      std::string* error) {
  parsed->watermarkFont = value;
  if (!value.empty()) return true;
  *error = "option '" + option + "' needs a font file";
  return false;
}

// Even "none" counts as a setting of the job: the parser notes that the option was used, not what
// it chose, so "--duplex none" is refused together with --printer.
bool SetDuplex(const std::string&, const std::string& value, GPrintOptions* parsed,
               std::string* error) {
  const std::string name = Lower(value);
  if (name == "none") {
    parsed->duplex = GPrintDuplex::kNone;
  } else if (name == "long") {
    parsed->duplex = GPrintDuplex::kLongEdge;
  } else if (name == "short") {
    parsed->duplex = GPrintDuplex::kShortEdge;
  } else {
    *error = "duplex must be none, long or short, not '" + value + "'";
    return false;
  }
  return true;
}

bool SetReverse(const std::string&, const std::string&, GPrintOptions* parsed, std::string*) {
  parsed->reverseOrder = true;
  return true;
}

bool SetManualDuplex(const std::string&, const std::string&, GPrintOptions* parsed, std::string*) {
  parsed->manualDuplex = true;
  return true;
}

bool SetGraphicsMode(const std::string&, const std::string& value, GPrintOptions* parsed,
                     std::string* error) {
  int64_t mode = 0;
  if (!ParseInteger(value, 1, 3, &mode)) {
    *error = "graphics mode must be 1 (commands), 2 or 3 (raster), not '" + value + "'";
    return false;
  }
  parsed->graphicsMode = static_cast<int16_t>(mode);
  return true;
}

// The stored numbers do not follow the order of the names in the message: bitmap is 1 and type1 is
// 2.
bool SetPostScriptFonts(const std::string&, const std::string& value, GPrintOptions* parsed,
                        std::string* error) {
  if (value == "type42") {
    parsed->postScriptFonts = 0;
  } else if (value == "bitmap") {
    parsed->postScriptFonts = 1;
  } else if (value == "type1") {
    parsed->postScriptFonts = 2;
  } else {
    *error = "PostScript fonts must be type42, type1 or bitmap, not '" + value + "'";
    return false;
  }
  return true;
}

bool SetColourSelection(const std::string&, const std::string& value, GPrintOptions* parsed,
                        std::string* error) {
  int64_t selection = 0;
  if (!ParseInteger(value, 0, 3, &selection)) {
    *error = "colour selection must be 0 (colour) or 1 to 3 (monochrome), not '" + value + "'";
    return false;
  }
  parsed->colourSelection = static_cast<int16_t>(selection);
  return true;
}

// Works like SetResolution, with a coarse range followed by the exact list. A value such as 3 or 8
// passes ParseInteger and is then refused by the list.
bool SetPagesPerSheet(const std::string&, const std::string& value, GPrintOptions* parsed,
                      std::string* error) {
  int64_t pages = 0;
  if (!ParseInteger(value, 0, 100000, &pages) ||
      (pages != 1 && pages != 2 && pages != 4 && pages != 6 && pages != 9 && pages != 16)) {
    *error = "--nup must be 1, 2, 4, 6, 9 or 16 pages per sheet, not '" + value + "'";
    return false;
  }
  parsed->pagesPerSheet = static_cast<int16_t>(pages);
  return true;
}

bool SetNupOrder(const std::string&, const std::string& value, GPrintOptions* parsed,
                 std::string* error) {
  int64_t order = 0;
  if (!ParseInteger(value, 0, 3, &order)) {
    *error =
        "--nup-order must be 0 (rows), 1 (columns), 2 (rows from the right) or 3 "
        "(columns from the right), not '" +
        value + "'";
    return false;
  }
  parsed->nupOrder = static_cast<int16_t>(order);
  return true;
}

bool SetNupBorder(const std::string&, const std::string&, GPrintOptions* parsed, std::string*) {
  parsed->nupBorder = true;
  return true;
}

// Keeps only the paper's code, unlike SetPaper, which also keeps the name. The job's own paper is
// left as it is.
bool SetFitTo(const std::string&, const std::string& value, GPrintOptions* parsed,
              std::string* error) {
  const std::string name = Lower(value);
  for (const auto& paper : KnownPapers()) {
    if (name == paper.name) {
      parsed->fitPaperCode = paper.code;
      return true;
    }
  }
  *error = "unknown paper '" + value + "' for --fit-to (known: " + PaperList() + ")";
  return false;
}

// Three selectors for text, graphics and images, each from 0 to `maximum`.
bool ParseSelectors(const std::string& option, const std::string& value, int64_t maximum,
                    std::array<int16_t, 3>* selectors, std::string* error) {
  // Collected in a local array so that a bad third number does not leave the caller with the first
  // two already changed.
  std::array<int16_t, 3> parsed{};
  size_t start = 0;
  // Traced with "1,2,0": the first comma is at 1, giving "1" and a start of 2; the next is at 3,
  // giving "2" and a start of 4; the last item is the rest, "0". Too few items, as in "1,2", fail
  // when a comma is missing. An empty item, as in "1,,2", fails in ParseInteger.
  for (size_t kind = 0; kind < parsed.size(); ++kind) {
    const size_t comma = value.find(',', start);
    const bool last = kind + 1 == parsed.size();
    // The last item runs to the end of the text instead of stopping at a comma. A fourth number
    // therefore stays inside it: "1,2,0,1" yields "0,1", which ParseInteger refuses.
    const std::string item = value.substr(
        start, (last || comma == std::string::npos) ? std::string::npos : comma - start);
    int64_t selector = 0;
    if ((!last && comma == std::string::npos) || !ParseInteger(item, 0, maximum, &selector)) {
      *error = option + " must be three numbers from 0 to " + std::to_string(maximum) +
               " for text, graphics and images (T,G,I), not '" + value + "'";
      return false;
    }
    parsed[kind] = static_cast<int16_t>(selector);
    // For the last item `comma` may be npos and the sum wraps to 0, but the loop ends there and
    // `start` is not read again. Otherwise it is at most value.size(), which substr accepts and
    // answers with an empty string.
    start = comma + 1;
  }
  *selectors = parsed;
  return true;
}

// The flag tells a deliberate "0,0,0" from an option that was not given, and it is true only when
// three valid selectors were stored.
bool SetHalftone(const std::string& option, const std::string& value, GPrintOptions* parsed,
                 std::string* error) {
  parsed->chooseHalftone = ParseSelectors(option, value, 2, &parsed->halftone, error);
  return parsed->chooseHalftone;
}

bool SetColourMap(const std::string& option, const std::string& value, GPrintOptions* parsed,
                  std::string* error) {
  parsed->chooseColourMap = ParseSelectors(option, value, 3, &parsed->colourMap, error);
  return parsed->chooseColourMap;
}

bool SetBooklet(const std::string&, const std::string&, GPrintOptions* parsed, std::string*) {
  // Leaves a mode of 2 alone, so that --booklet and --booklet-swap give the swapped booklet in
  // either order.
  if (parsed->bookletMode == 0) parsed->bookletMode = 1;
  return true;
}

bool SetBookletSwap(const std::string&, const std::string&, GPrintOptions* parsed, std::string*) {
  parsed->bookletMode = 2;
  return true;
}

bool SetBookletOrder(const std::string&, const std::string& value, GPrintOptions* parsed,
                     std::string* error) {
  const std::string order = Lower(value);
  if (order == "inner") {
    parsed->bookletInnerFirst = true;
  } else if (order == "outer") {
    parsed->bookletInnerFirst = false;
  } else {
    *error = "--booklet-order must be inner or outer, not '" + value + "'";
    return false;
  }
  return true;
}

// A stored code other than 0 also tells the parser that this option was used, which works because
// the codes in KnownPapers() start at 1.
bool SetBookletPaper(const std::string&, const std::string& value, GPrintOptions* parsed,
                     std::string* error) {
  const std::string name = Lower(value);
  for (const auto& paper : KnownPapers()) {
    if (name == paper.name) {
      parsed->bookletPaperCode = paper.code;
      return true;
    }
  }
  *error = "unknown paper '" + value + "' for --booklet-paper (known: " + PaperList() + ")";
  return false;
}

bool SetFitProportional(const std::string&, const std::string&, GPrintOptions* parsed,
                        std::string*) {
  parsed->fitProportional = true;
  return true;
}

// A plain whole number without a percent sign: "150" is accepted, "150%" is refused for the
// character left over.
bool SetScale(const std::string&, const std::string& value, GPrintOptions* parsed,
              std::string* error) {
  int64_t percent = 0;
  if (!ParseInteger(value, 10, 400, &percent)) {
    *error = "--scale must be a percentage from 10 to 400, not '" + value + "'";
    return false;
  }
  parsed->scalePercent = static_cast<int16_t>(percent);
  return true;
}

bool SetEmulateMargins(const std::string&, const std::string& value, GPrintOptions* parsed,
                       std::string* error) {
  const std::string mode = Lower(value);
  if (mode == "scale") {
    parsed->emulateMargins = GEmulateMargins::kScale;
  } else if (mode == "replace") {
    parsed->emulateMargins = GEmulateMargins::kReplace;
  } else {
    *error = "--emulate-margins must be scale or replace, not '" + value + "'";
    return false;
  }
  return true;
}

// The parser treats an empty `printer` as "no printer given" in its closing checks, so an empty
// name has to be stopped here.
bool SetPrinter(const std::string& option, const std::string& value, GPrintOptions* parsed,
                std::string* error) {
  if (value.empty()) {
    *error = "option '" + option + "' needs a printer name";
    return false;
  }
  parsed->printer = value;
  return true;
}

// An empty name is refused for the same reason as in SetPrinter: the check that --devmode comes
// with --printer looks only at whether this field is empty.
bool SetDevModeFile(const std::string& option, const std::string& value, GPrintOptions* parsed,
                    std::string* error) {
  if (value.empty()) {
    *error = "option '" + option + "' needs a file name";
    return false;
  }
  parsed->devModeFile = value;
  return true;
}

// To add an option, write a setter and a row here, then a line in PrintUsage(). If it does not
// belong to the job's settings, name it in IsJobOption() too.
constexpr GOptionSpec kOptionTable[] = {
    {"-h", "--help", false, &SetHelp},
    {"-q", "--quiet", false, &SetQuiet},
    {"-o", "--output", true, &SetOutput},
    {"-m", "--model", true, &SetModel},
    {nullptr, "--printer", true, &SetPrinter},
    {nullptr, "--devmode", true, &SetDevModeFile},
    {"-l", "--language", true, &SetLanguage},
    {"-c", "--copies", true, &SetCopies},
    {nullptr, "--orientation", true, &SetOrientation},
    {nullptr, "--paper", true, &SetPaper},
    {nullptr, "--resolution", true, &SetResolution},
    {nullptr, "--abort-after-page", true, &SetAbortAfterPage},
    {nullptr, "--watermark", true, &SetWatermark},
    {nullptr, "--watermark-first-page", false, &SetWatermarkFirstPage},
    {nullptr, "--watermark-font", true, &SetWatermarkFont},
    {nullptr, "--duplex", true, &SetDuplex},
    {nullptr, "--reverse", false, &SetReverse},
    {nullptr, "--manual-duplex", false, &SetManualDuplex},
    {nullptr, "--graphics-mode", true, &SetGraphicsMode},
    {nullptr, "--colour", true, &SetColourSelection},
    {nullptr, "--ps-fonts", true, &SetPostScriptFonts},
    {nullptr, "--nup", true, &SetPagesPerSheet},
    {nullptr, "--nup-order", true, &SetNupOrder},
    {nullptr, "--nup-border", false, &SetNupBorder},
    {nullptr, "--fit-to", true, &SetFitTo},
    {nullptr, "--fit-proportional", false, &SetFitProportional},
    {nullptr, "--scale", true, &SetScale},
    {nullptr, "--emulate-margins", true, &SetEmulateMargins},
    {nullptr, "--halftone", true, &SetHalftone},
    {nullptr, "--colour-map", true, &SetColourMap},
    {nullptr, "--booklet", false, &SetBooklet},
    {nullptr, "--booklet-swap", false, &SetBookletSwap},
    {nullptr, "--booklet-order", true, &SetBookletOrder},
    {nullptr, "--booklet-paper", true, &SetBookletPaper},
};

// Options that choose the program's input, output or printer rather than a
// setting the job's DEVMODE holds.
bool IsJobOption(const GOptionSpec& spec) {
  // This is a list of exceptions, so an option not named here counts as a job setting and is
  // refused together with --printer. The long spelling is compared, which covers the short one of
  // the same row.
  for (const char* name : {"--help", "--quiet", "--output", "--model", "--printer", "--devmode",
                           "--abort-after-page"}) {
    if (std::string(spec.longName) == name) return false;
  }
  return true;
}

// The option spelled `name`, or null when there is none (a script, or an
// unknown option).
const GOptionSpec* FindOption(const std::string& name) {
  // Compares whole spellings exactly: no abbreviations, no joined short options, and case matters.
  // The pointer returned refers to the constant table and stays valid for the program's life.
  for (const GOptionSpec& spec : kOptionTable) {
    if ((spec.shortName != nullptr && name == spec.shortName) || name == spec.longName)
      return &spec;
  }
  return nullptr;
}

}  // namespace

// The list is built on the first call and shared afterwards, so the reference stays valid. Names
// must be lower case, because the setters compare them with input already passed through Lower(),
// and codes must not be 0, which stands for "no booklet paper given".
const std::vector<GPaperName>& KnownPapers() {
  // Codes are 1-based positions in the spooler's standard form list.
  static const std::vector<GPaperName> papers = {
      {"letter", 1}, {"legal", 5},  {"executive", 7}, {"a4", 9},     {"a5", 11},
      {"b5", 13},    {"env10", 20}, {"envdl", 27},    {"envc5", 28}, {"envmonarch", 37},
  };
  return papers;
}

// SetLanguage compares these spellings with lower-cased input, so they must be lower case
// themselves. The final "?" is reached only by a value that is none of the enumerators.
const char* LanguageName(GPrintLanguage language) {
  switch (language) {
    case GPrintLanguage::kPclXl:
      return "pclxl";
    case GPrintLanguage::kPcl5e:
      return "pcl5e";
    case GPrintLanguage::kPostScript:
      return "postscript";
  }
  return "?";
}

// `arguments` must not include the program's name, since the first element is already treated as
// an option or script. On false, `*error` holds the message and `*options` is unchanged. On true,
// `*error` is not touched. A repeated option with a value takes the last one, whereas a second
// script is an error.
bool ParsePrintOptions(const std::vector<std::string>& arguments, GPrintOptions* options,
                       std::string* error) {
  GPrintOptions parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    std::string value;
    bool hasInlineValue = false;
    // --name=value is the same as --name value.
    if (option.rfind("--", 0) == 0) {
      // Splits at the first '=', so "--watermark=a=b" gives the value "a=b". Short spellings are
      // not split: "-o=x" is looked up whole and ends as an unknown option.
      const size_t equals = option.find('=');
      if (equals != std::string::npos) {
        value = option.substr(equals + 1);
        option = option.substr(0, equals);
        // Kept apart from `value` because an inline value may be empty. With "--output=" the
        // setter then sees the empty text, instead of the next argument being taken as the file
        // name.
        hasInlineValue = true;
      }
    }

    const GOptionSpec* spec = FindOption(option);
    if (spec == nullptr) {
      // A lone "-" is too short to count as an option and is taken as the script's name.
      if (option.size() > 1 && option[0] == '-') {
        *error = "unknown option '" + Escaped(option) + "' (try --help)";
        return false;
      }
      if (!parsed.script.empty()) {
        *error = "only one script can be printed at a time ('" + Escaped(parsed.script) +
                 "' and '" + Escaped(option) + "')";
        return false;
      }
      parsed.script = option;
      continue;
    }
    if (spec->takesValue && !hasInlineValue) {
      if (i + 1 >= arguments.size()) {
        *error = "option '" + option + "' needs a value";
        return false;
      }
      // Steps over the argument so the loop does not read it again. It is taken whatever it looks
      // like: in "-o -q" the output file is named "-q".
      value = arguments[++i];
    }
    // Setters put the raw value into their messages; the one call to Escaped below covers them, so
    // they need not call it themselves.
    if (!spec->set(option, value, &parsed, error)) {
      *error = Escaped(*error);
      return false;
    }
    // Compares the setter, not the spelling, so -m and --model are both noticed.
    if (spec->set == &SetModel) parsed.modelGiven = true;
    // Only the first such option is kept, in the spelling the user typed, for the message about
    // --printer at the end. It cannot be refused here because --printer may still follow.
    if (parsed.firstJobOption.empty() && IsJobOption(*spec)) parsed.firstJobOption = option;
    // Help ends the parsing, whatever follows it.
    if (parsed.help) {
      *options = parsed;
      return true;
    }
    // Comes after the setter and the help test, so "--reverse=1" is refused while "--help=x" still
    // shows the help. The flag already set is dropped with `parsed`.
    if (!spec->takesValue && hasInlineValue) {
      *error = "option '" + option + "' takes no value";
      return false;
    }
  }
  // When both dependent options were given without a text, the message names
  // --watermark-first-page.
  if (parsed.watermark.empty() && (parsed.watermarkFirstPage || !parsed.watermarkFont.empty())) {
    *error = std::string("option '") +
             (parsed.watermarkFirstPage ? "--watermark-first-page" : "--watermark-font") +
             "' needs --watermark";
    return false;
  }
  // Asks for the number of pages, not whether --nup was used, so "--booklet --nup 1" is accepted.
  if (parsed.bookletMode != 0 && parsed.pagesPerSheet != 1) {
    *error = "--booklet places two pages on each side itself and cannot be combined with --nup";
    return false;
  }
  if (parsed.bookletMode == 0 && (parsed.bookletInnerFirst || parsed.bookletPaperCode != 0)) {
    *error = std::string("option '") +
             (parsed.bookletInnerFirst ? "--booklet-order" : "--booklet-paper") +
             "' needs --booklet";
    return false;
  }
  if (!parsed.devModeFile.empty() && parsed.printer.empty()) {
    *error = "option '--devmode' needs --printer";
    return false;
  }
  // --model, --output, --quiet, --devmode and --abort-after-page remain usable with --printer,
  // because IsJobOption() keeps them out of `firstJobOption`.
  if (!parsed.printer.empty() && !parsed.firstJobOption.empty()) {
    *error = "option '" + parsed.firstJobOption +
             "' cannot be combined with --printer: the printer's DEVMODE holds the job's settings";
    return false;
  }
  *options = parsed;
  return true;
}

// Only the paper names are generated. The ranges, defaults and value names are plain text and must
// be changed by hand along with the setters.
std::string PrintUsage() {
  return "usage: zrprint [options] [SCRIPT.json]\n"
         "\n"
         "Prints a page-description script (or, without one, the built-in sample\n"
         "document) through the graphics driver and writes the print job to a file.\n"
         "\n"
         "  -o, --output FILE        the job file (default out/<script name>.pjl,\n"
         "                           out/sample.pjl for the sample document)\n"
         "  -m, --model NAME         the printer model (default office-mono); with\n"
         "                           --printer: install that printer with model NAME\n"
         "                           (a model name or a built .zrm file) first\n"
         "      --printer NAME       print with printer NAME installed under the\n"
         "                           settings root (ZR_SETTINGS_ROOT) and its stored\n"
         "                           default DEVMODE; the job options below that\n"
         "                           the DEVMODE holds are refused with it\n"
         "      --devmode FILE       with --printer: the job's DEVMODE from FILE (a\n"
         "                           record the printer's sheets saved)\n"
         "  -l, --language LANG      pclxl, pcl5e or postscript (default: the model's own)\n"
         "  -c, --copies N           copies, 1 to 999 (default 1)\n"
         "      --orientation O      portrait or landscape (default portrait)\n"
         "      --paper NAME         " +
         PaperList() +
         "\n"
         "                           (default letter)\n"
         "      --resolution DPI     300, 600 or 1200 (default 600)\n"
         "      --abort-after-page N end the document with an abort after page N\n"
         "      --watermark TEXT     TEXT across every page, drawn by the driver's\n"
         "                           user interface (libzrui.so)\n"
         "      --watermark-first-page  the watermark on the first page only\n"
         "      --watermark-font FILE   the watermark's TrueType font (default: a\n"
         "                           font of this machine)\n"
         "      --duplex EDGE        none, long or short: the binding edge of\n"
         "                           two-sided printing (default none)\n"
         "      --reverse            print the last page first\n"
         "      --manual-duplex      two-sided printing by hand: odd pages, then\n"
         "                           the even pages as a second job\n"
         "      --graphics-mode N    1 the page as commands, 2 raster graphics with\n"
         "                           text as commands, 3 all raster (default: the\n"
         "                           model's)\n"
         "      --colour N           0 colour, 1 or 3 monochrome (default: the model's)\n"
         "      --ps-fonts KIND      TrueType text in PostScript jobs as type42, type1\n"
         "                           or bitmap (Type 3) fonts (default: the model's)\n"
         "      --nup N              N pages on each sheet: 1, 2, 4, 6, 9 or 16\n"
         "      --nup-order K        0 rows left to right (default), 1 columns top to\n"
         "                           bottom, 2 rows right to left, 3 columns from the right\n"
         "      --nup-border         a frame round every page on the sheet\n"
         "      --fit-to NAME        print every page on paper NAME, centred\n"
         "      --fit-proportional   with --fit-to: also scale each page to the paper\n"
         "      --scale PERCENT      scale every page, 10 to 400 (100: as drawn)\n"
         "      --emulate-margins M  keep pages inside the printer's margins: scale\n"
         "                           them into them, or replace the paper only\n"
         "      --booklet            a booklet: two pages on each side of sheets folded\n"
         "                           in the middle, printed on both sides\n"
         "      --booklet-swap       a booklet with the two pages of every side swapped\n"
         "      --booklet-order O    inner: the innermost sheet first; outer (default)\n"
         "      --booklet-paper NAME the booklet's sheets (default: the job's paper)\n"
         "      --halftone T,G,I     halftone for text, graphics and images: 0 the\n"
         "                           printer's, 1 detail, 2 smooth\n"
         "      --colour-map T,G,I   colour map for text, graphics and images: 0 the\n"
         "                           printer's, 1 vivid, 2 screen match, 3 none\n"
         "  -q, --quiet              no progress messages\n"
         "  -h, --help               this text\n"
         "\n"
         "The job file is written beside FILE under a hidden name and renamed to\n"
         "FILE when the job is complete; folders missing on the way to FILE are\n"
         "made. A symbolic link is followed to its target, which must be a regular\n"
         "file; a character device (/dev/null, a printer port) is written through.\n"
         "A directory, a FIFO or any other kind of file is refused.\n"
         "\n"
         "Exit status: 0 printed, 2 bad command line, 3 bad input (script, model,\n"
         "font or image file, or an output that cannot be written), 4 the driver\n"
         "or the engine failed the job, or SIGTERM, SIGINT or SIGHUP ended it. On\n"
         "any failure no job file is left behind.\n";
}

// The script's folder and last extension are dropped: "jobs/report.json" gives "out/report.pjl".
// This function does not look at `options.output`; choosing between the two is up to the caller.
std::string DefaultOutputPath(const GPrintOptions& options) {
  const std::string stem =
      options.script.empty() ? "sample" : std::filesystem::path(options.script).stem().string();
  // The stem is empty for a path that ends in a slash, such as "jobs/", and "job" then takes its
  // place. The ending is appended as text because replace_extension would cut a dotted stem:
  // "a.b.json" gives "out/a.b.pjl", not "out/a.pjl".
  return (std::filesystem::path("out") / (stem.empty() ? "job" : stem)).string() + ".pjl";
}
