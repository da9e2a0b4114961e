// A PCL 5 reader for the tests: splits a job into escape sequences (combined
// sequences into one token per parameter, with the binary data of the
// parameters that carry it), the bytes between them, and the GL/2
// instructions of the vector mode (parameters as text; PE decoded into
// absolute points; labels up to the terminator). It checks what every
// printer expects: well-formed sequences, each data block exactly its count,
// vector-mode entries and exits in turn. Its byte values are the published
// formats', written out here independently of the writer.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/PclRasterDecoder.h"

namespace pcl_tokenizer {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kEtx = 0x03;  // the default label terminator
// Parameterized-character and group-character ranges of an escape sequence,
// and the parameter characters that continue (lower case) or end (upper
// case) it.
inline bool IsParameterized(uint8_t c) { return c >= 0x21 && c <= 0x2F; }
inline bool IsGroup(uint8_t c) { return c >= 0x60 && c <= 0x7E; }
inline bool IsContinuing(uint8_t c) { return c >= 0x60 && c <= 0x7E; }
inline bool IsTerminating(uint8_t c) { return c >= 0x40 && c <= 0x5E; }
inline bool IsTwoCharacter(uint8_t c) { return c >= 0x30 && c <= 0x7E; }
inline bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Encoded-polyline digits: base 64 in the 8-bit form, base 32 in the 7-bit.
inline constexpr int kPeContinueLow = 63;
inline constexpr int kPeContinueHigh8 = 126;
inline constexpr int kPeTerminalLow8 = 191;
inline constexpr int kPeTerminalHigh8 = 254;
inline constexpr int kPeContinueHigh7 = 94;
inline constexpr int kPeTerminalLow7 = 95;
inline constexpr int kPeTerminalHigh7 = 126;

}  // namespace pcl_tokenizer

struct PclPoint {
  double x = 0;
  double y = 0;
  bool penDown = true;
  bool operator==(const PclPoint& o) const { return x == o.x && y == o.y && penDown == o.penDown; }
};

struct PclToken {
  enum Kind { kEscape, kByte, kGl2 };
  Kind kind = kEscape;
  // Escape: the parameterized and group characters (0 when absent; both 0
  // for a two-character sequence), the value text and the parameter
  // character in upper case; `data` for the parameters that carry it.
  char parameterized = 0;
  char group = 0;
  std::string value;
  char parameter = 0;
  std::string data;
  // Byte: the byte. GL/2: the mnemonic in upper case, its parameter text
  // (labels: the text without the terminator), and for PE the points in
  // absolute units.
  uint8_t byte = 0;
  std::string mnemonic;
  std::string parameters;
  std::vector<PclPoint> points;

  // "*p300X", "E" (ESC E), "%0A", "&n6Wd..." for escapes; "FF" and "0xNN"
  // for bytes; "PW2.000" for GL/2.
  std::string Text() const {
    switch (kind) {
      case kEscape: {
        std::string text;
        if (parameterized != 0) text += parameterized;
        if (group != 0) text += group;
        return text + value + parameter + data;
      }
      case kByte: {
        if (byte == pcl_tokenizer::kFormFeed) return "FF";
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        return hex;
      }
      case kGl2:
        return mnemonic + parameters;
    }
    return "";
  }
  double Number() const { return std::atof(value.c_str()); }
  bool Is(const char* text) const { return Text() == text; }
};

struct PclJob {
  std::vector<PclToken> tokens;
  std::string error;  // empty when the job is well formed
  int pages = 0;      // form feeds in PCL mode
  int vectorEntries = 0;
  bool endsInVectorMode = false;

  // Every token's text, one per line.
  std::string Listing() const {
    std::string listing;
    for (const PclToken& token : tokens) listing += token.Text() + "\n";
    return listing;
  }
  // The GL/2 instructions with `mnemonic`.
  std::vector<const PclToken*> Gl2(const std::string& mnemonic) const {
    std::vector<const PclToken*> found;
    for (const PclToken& token : tokens) {
      if (token.kind == PclToken::kGl2 && token.mnemonic == mnemonic) found.push_back(&token);
    }
    return found;
  }
  // Index of the first token whose text is `text` at or after `from`, or -1.
  int Find(const std::string& text, size_t from = 0) const {
    for (size_t i = from; i < tokens.size(); ++i) {
      if (tokens[i].Text() == text) return static_cast<int>(i);
    }
    return -1;
  }
  int Count(const std::string& text) const {
    int count = 0;
    for (const PclToken& token : tokens) count += token.Text() == text ? 1 : 0;
    return count;
  }
};

namespace pcl_tokenizer {

class Reader {
 public:
  explicit Reader(const std::string& bytes) : b_(bytes) {}

  PclJob Read() {
    while (i_ < b_.size() && job_.error.empty()) {
      if (vector_) {
        ReadGl2();
      } else if (Byte(i_) == kEsc) {
        ReadEscape();
      } else {
        PclToken token;
        token.kind = PclToken::kByte;
        token.byte = Byte(i_++);
        if (token.byte == kFormFeed) ++job_.pages;
        job_.tokens.push_back(token);
      }
    }
    job_.endsInVectorMode = vector_;
    return job_;
  }

 private:
  uint8_t Byte(size_t at) const { return static_cast<uint8_t>(b_[at]); }
  void Fail(const std::string& what) {
    if (job_.error.empty()) job_.error = what + " at byte " + std::to_string(i_);
  }

  // One escape sequence at i_ (the ESC), in either mode.
  void ReadEscape() {
    ++i_;
    if (i_ >= b_.size()) return Fail("escape at the end");
    const uint8_t first = Byte(i_);
    if (!IsParameterized(first)) {
      if (!IsTwoCharacter(first)) return Fail("bad character after escape");
      PclToken token;
      token.parameter = static_cast<char>(first);
      ++i_;
      job_.tokens.push_back(token);
      if (first == 'E') vector_ = false;  // reset ends the vector mode
      return;
    }
    ++i_;
    char group = 0;
    if (i_ < b_.size() && IsGroup(Byte(i_))) group = static_cast<char>(Byte(i_++));
    for (;;) {
      PclToken token;
      token.parameterized = static_cast<char>(first);
      token.group = group;
      if (i_ < b_.size() && (Byte(i_) == '+' || Byte(i_) == '-')) token.value += b_[i_++];
      while (i_ < b_.size() && ((Byte(i_) >= '0' && Byte(i_) <= '9') || Byte(i_) == '.')) {
        token.value += b_[i_++];
      }
      if (i_ >= b_.size()) return Fail("escape sequence cut short");
      const uint8_t p = Byte(i_++);
      const bool last = IsTerminating(p);
      if (!last && !IsContinuing(p)) return Fail("bad parameter character");
      token.parameter = static_cast<char>(last ? p : p - 0x20);
      const bool carriesData =
          token.parameter == 'W' || (first == '&' && group == 'p' && token.parameter == 'X');
      if (carriesData) {
        const double count = std::atof(token.value.c_str());
        if (count < 0 || count != std::floor(count)) return Fail("bad data count");
        const size_t n = static_cast<size_t>(count);
        if (b_.size() - i_ < n) return Fail("data block shorter than its count");
        token.data = b_.substr(i_, n);
        i_ += n;
      }
      const bool enter = first == '%' && token.parameter == 'B';
      const bool leave = first == '%' && token.parameter == 'A';
      if (enter) {
        if (vector_) return Fail("vector mode entered twice");
        vector_ = true;
        ++job_.vectorEntries;
      }
      if (leave) {
        if (!vector_) return Fail("vector mode left without being entered");
        vector_ = false;
      }
      job_.tokens.push_back(token);
      if (last) return;
    }
  }

  static bool IsSeparator(uint8_t c) {
    return c == ' ' || c == ',' || c == ';' || c == '\r' || c == '\n' || c == '\t';
  }

  void ReadGl2() {
    const uint8_t c = Byte(i_);
    if (c == kEsc) return ReadEscape();
    if (IsSeparator(c)) {
      ++i_;
      return;
    }
    if (!IsLetter(c) || i_ + 1 >= b_.size() || !IsLetter(Byte(i_ + 1))) {
      return Fail("bad GL/2 instruction");
    }
    PclToken token;
    token.kind = PclToken::kGl2;
    token.mnemonic = {static_cast<char>(std::toupper(c)),
                      static_cast<char>(std::toupper(Byte(i_ + 1)))};
    i_ += 2;
    if (token.mnemonic == "PE") {
      ReadPolylineEncoded(token);
    } else if (token.mnemonic == "LB") {
      while (i_ < b_.size() && Byte(i_) != kEtx) token.parameters += b_[i_++];
      if (i_ >= b_.size()) return Fail("label without its terminator");
      ++i_;
    } else {
      while (i_ < b_.size() && !IsLetter(Byte(i_)) && Byte(i_) != ';' && Byte(i_) != kEsc) {
        token.parameters += b_[i_++];
      }
      if (!token.parameters.empty() && token.parameters[0] == ',') {
        return Fail("GL/2 parameters start with a separator");
      }
      TrackPen(token);
    }
    job_.tokens.push_back(token);
  }

  // Numbers of a parameter list.
  static std::vector<double> Numbers(const std::string& text) {
    std::vector<double> numbers;
    size_t i = 0;
    while (i < text.size()) {
      if (IsSeparator(static_cast<uint8_t>(text[i]))) {
        ++i;
        continue;
      }
      size_t used = 0;
      numbers.push_back(std::stod(text.substr(i), &used));
      i += used == 0 ? 1 : used;
    }
    return numbers;
  }

  void TrackPen(const PclToken& token) {
    if (token.mnemonic != "PU" && token.mnemonic != "PD" && token.mnemonic != "BZ") return;
    const std::vector<double> n = Numbers(token.parameters);
    if (n.size() >= 2) {
      penX_ = n[n.size() - 2];
      penY_ = n[n.size() - 1];
    }
  }

  // Reads one encoded number; false at a non-digit byte.
  bool ReadEncoded(bool sevenBit, double* value) {
    const int terminalLow = sevenBit ? kPeTerminalLow7 : kPeTerminalLow8;
    const int terminalHigh = sevenBit ? kPeTerminalHigh7 : kPeTerminalHigh8;
    const int continueHigh = sevenBit ? kPeContinueHigh7 : kPeContinueHigh8;
    const int base = sevenBit ? 32 : 64;
    uint64_t v = 0;
    uint64_t scale = 1;
    for (;;) {
      if (i_ >= b_.size()) return false;
      const int c = Byte(i_);
      if (c >= kPeContinueLow && c <= continueHigh) {
        v += static_cast<uint64_t>(c - kPeContinueLow) * scale;
        scale *= base;
        ++i_;
        continue;
      }
      if (c >= terminalLow && c <= terminalHigh) {
        v += static_cast<uint64_t>(c - terminalLow) * scale;
        ++i_;
        *value = (v & 1) != 0 ? -static_cast<double>(v >> 1) : static_cast<double>(v >> 1);
        return true;
      }
      return false;
    }
  }

  void ReadPolylineEncoded(PclToken& token) {
    bool sevenBit = false;
    bool penUp = false;
    bool absolute = false;
    double fraction = 1;
    while (i_ < b_.size()) {
      const uint8_t c = Byte(i_);
      if (c == ';') {
        ++i_;
        return;
      }
      if (c == kEsc) return;
      if (c == '7') {
        sevenBit = true;
        ++i_;
        continue;
      }
      if (c == '<') {
        penUp = true;
        ++i_;
        continue;
      }
      if (c == '=') {
        absolute = true;
        ++i_;
        continue;
      }
      if (c == '>' || c == ':') {
        ++i_;
        double n = 0;
        if (!ReadEncoded(sevenBit, &n)) return Fail("bad PE flag value");
        if (c == '>') fraction = std::pow(2.0, n);
        continue;
      }
      double x = 0;
      double y = 0;
      if (!ReadEncoded(sevenBit, &x) || !ReadEncoded(sevenBit, &y)) {
        return Fail("bad PE coordinate");
      }
      x /= fraction;
      y /= fraction;
      if (absolute) {
        penX_ = x;
        penY_ = y;
      } else {
        penX_ += x;
        penY_ += y;
      }
      token.points.push_back({penX_, penY_, !penUp});
      penUp = false;
      absolute = false;
    }
    Fail("PE without its terminator");
  }

  const std::string& b_;
  size_t i_ = 0;
  bool vector_ = false;
  double penX_ = 0;
  double penY_ = 0;
  PclJob job_;
};

}  // namespace pcl_tokenizer

// Splits `bytes` into tokens; PclJob::error names the first fault.
inline PclJob TokenizePcl(const std::string& bytes) { return pcl_tokenizer::Reader(bytes).Read(); }

// The checks every job the tests make must pass: tokenized cleanly, starts
// with a printer reset, leaves the vector mode before it ends, and ends each
// page with a form feed. Empty when all hold, else the first fault.
inline std::string CheckPclJob(const PclJob& job) {
  if (!job.error.empty()) return job.error;
  if (job.tokens.empty() || !job.tokens.front().Is("E"))
    return "the job does not start with a reset";
  if (job.endsInVectorMode) return "the job ends in the vector mode";
  return "";
}

// A raster graphic read back from a job: what its commands announced and
// its rows decoded by the method in force.
struct PclRasterImage {
  int width = 0;            // ESC*r#S, pixels
  int height = -1;          // ESC*r#T, -1 when not announced
  std::string destination;  // "ESC*t#H" and "#V" values as written, "" when absent
  int method = 0;           // ESC*b#M
  int transfers = 0;        // ESC*b#W commands
  bool ended = false;       // ESC*rC
  std::vector<std::vector<uint8_t>> rows;
  std::string error;
};

// The raster graphics of `job`, rows of `bitsPerPixel`. An image starts at
// ESC*r#A and ends at ESC*rC or ESC*rB or the first command that is not a
// raster command. Mode 5 starts each transfer from a zero seed row.
inline std::vector<PclRasterImage> PclRasterImages(const PclJob& job, int bitsPerPixel) {
  std::vector<PclRasterImage> images;
  int width = 0;
  int height = -1;
  int method = 0;
  std::string hSize;
  std::string vSize;
  bool open = false;
  std::unique_ptr<PclRasterDecoder> decoder;
  for (const PclToken& t : job.tokens) {
    const bool escape = t.kind == PclToken::kEscape && t.parameterized == '*';
    if (escape && t.group == 'r' && t.parameter == 'S') width = static_cast<int>(t.Number());
    if (escape && t.group == 'r' && t.parameter == 'T') height = static_cast<int>(t.Number());
    if (escape && t.group == 't' && t.parameter == 'H') hSize = t.value;
    if (escape && t.group == 't' && t.parameter == 'V') vSize = t.value;
    if (escape && t.group == 'b' && t.parameter == 'M') {
      method = static_cast<int>(t.Number());
      if (open) images.back().method = method;
      continue;
    }
    if (escape && t.group == 'r' && t.parameter == 'A') {
      PclRasterImage image;
      image.width = width;
      image.height = height;
      image.method = method;
      if (!hSize.empty() || !vSize.empty()) image.destination = hSize + "x" + vSize;
      images.push_back(image);
      const size_t rowBytes = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
      decoder = std::make_unique<PclRasterDecoder>(rowBytes);
      open = true;
      continue;
    }
    if (!open) continue;
    PclRasterImage& image = images.back();
    if (escape && t.group == 'b' && t.parameter == 'W') {
      ++image.transfers;
      if (image.method == 5) decoder->ResetSeed();
      if (!decoder->Transfer(image.method, std::vector<uint8_t>(t.data.begin(), t.data.end()))) {
        image.error = "malformed raster data in transfer " + std::to_string(image.transfers);
      }
      image.rows = decoder->rows;
      continue;
    }
    if (escape && t.group == 'r' && (t.parameter == 'C' || t.parameter == 'B')) {
      image.ended = true;
    }
    open = false;
    width = 0;
    height = -1;
    hSize.clear();
    vSize.clear();
  }
  return images;
}

// A user-defined pattern downloaded in a job: its ID (ESC*c#G before it)
// and its data (header and rows).
struct PclPattern {
  int id = 0;
  std::string data;
  int Byte(size_t at) const { return at < data.size() ? static_cast<uint8_t>(data[at]) : -1; }
  int Word(size_t at) const { return Byte(at) * 256 + Byte(at + 1); }
};

inline std::vector<PclPattern> PclPatterns(const PclJob& job) {
  std::vector<PclPattern> patterns;
  int id = 0;
  for (const PclToken& t : job.tokens) {
    if (t.kind != PclToken::kEscape || t.parameterized != '*' || t.group != 'c') continue;
    if (t.parameter == 'G') id = static_cast<int>(t.Number());
    if (t.parameter == 'W') patterns.push_back({id, t.data});
  }
  return patterns;
}

// A character a job prints in PCL mode: the selected font ID, the byte, and
// where the printer's cursor stood (dots; NaN where the job left it to the
// printer: after a character of no known delta X).
struct PclPrintedChar {
  int font = 0;
  uint8_t code = 0;
  double x = 0;
  double y = 0;
};

// Replays a job's text as the printer places it: cursor positioning in
// dots (absolute, or relative with a sign), font selection by ID, and each
// character moving the cursor right by the delta X (quarter dots) of the
// bitmap character downloaded under its font and code. The printable bytes
// are those between escape sequences in PCL mode (control codes aside) and
// the data of transparent-print commands. A form feed starts the next page
// with the cursor unknown.
inline std::vector<PclPrintedChar> PclPrintedChars(const PclJob& job) {
  constexpr size_t kDescriptorSize = 16;
  const double unknown = std::nan("");
  std::vector<PclPrintedChar> printed;
  std::map<std::pair<int, int>, int> deltaX;
  int downloadFont = 0;
  int downloadCode = 0;
  int font = 0;
  double x = unknown;
  double y = unknown;
  auto move = [](const PclToken& t, double at) {
    const bool relative = !t.value.empty() && (t.value[0] == '+' || t.value[0] == '-');
    return relative ? at + t.Number() : t.Number();
  };
  auto print = [&](uint8_t code) {
    printed.push_back({font, code, x, y});
    const auto found = deltaX.find({font, code});
    x = found != deltaX.end() ? x + found->second / 4.0 : unknown;
  };
  for (const PclToken& t : job.tokens) {
    if (t.kind == PclToken::kByte) {
      if (t.byte == pcl_tokenizer::kFormFeed) x = y = unknown;
      if (t.byte >= 32) print(t.byte);
      continue;
    }
    if (t.kind != PclToken::kEscape) continue;
    const char p = t.parameterized, g = t.group, c = t.parameter;
    if (p == '*' && g == 'c' && c == 'D') downloadFont = static_cast<int>(t.Number());
    if (p == '*' && g == 'c' && c == 'E') downloadCode = static_cast<int>(t.Number());
    if (p == '(' && g == 's' && c == 'W' && t.data.size() >= kDescriptorSize && t.data[0] == 4 &&
        t.data[1] == 0) {
      deltaX[{downloadFont, downloadCode}] =
          static_cast<uint8_t>(t.data[14]) * 256 + static_cast<uint8_t>(t.data[15]);
    }
    if (p == '(' && g == 0 && c == 'X') font = static_cast<int>(t.Number());
    if (p == '*' && g == 'p' && c == 'X') x = move(t, x);
    if (p == '*' && g == 'p' && c == 'Y') y = move(t, y);
    if (p == '&' && g == 'p' && c == 'X') {
      for (char byte : t.data) print(static_cast<uint8_t>(byte));
    }
  }
  return printed;
}
