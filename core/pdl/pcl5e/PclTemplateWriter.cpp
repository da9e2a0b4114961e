/*
 * Expands a small template language into output bytes: text is copied, '#' gives one byte in
 * hexadecimal, and '%' starts a formatted value or a conditional. Run walks the template once,
 * takes values from registers, literals or postfix expressions, and passes them to Format, whose
 * bytes leave through Emit. Emit puts them into the stream or into a caller's buffer, depending on
 * the mode the entry point has set. Evaluate and Skip advance Run's own position, so they must
 * leave it where Run can go on. Check walks the same grammar without output and reports the first
 * mistake; Run does not call it, so templates have to be checked beforehand.
 */
#include "pdl/pcl5e/PclTemplateWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pdl/pcl5e/PclStream.h"

namespace {

// Seven digits stay below 2^24, so a whole number in an expression is exact as a float.
constexpr int32_t kMaxNumberDigits = 7;
// Eleven digits cover the 32-bit range and cannot overflow the int64_t they are gathered in.
constexpr int32_t kMaxLiteralDigits = 11;

// Any other character counts as 0, so a bad digit goes unnoticed here; Check tests the digits
// itself.
int32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Truncation toward zero that saturates instead of overflowing.
int32_t Truncate(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

// With no template set, Run returns 0 and emits nothing. The stream is left as it is.
void PclTemplateWriter::Clear() {
  template_ = nullptr;
  for (int32_t& value : registers_) value = 0;
}

void PclTemplateWriter::Set(char name, int32_t value) {
  if (name >= 'A' && name <= 'H') registers_[name - 'A'] = value;
}

// Run relies on the 0 for names outside A to H: an unknown directive becomes a value of 0 instead
// of a read outside the array.
int32_t PclTemplateWriter::Get(char name) const {
  return name >= 'A' && name <= 'H' ? registers_[name - 'A'] : 0;
}

int32_t PclTemplateWriter::WriteTemplate() {
  streamMode_ = 1;
  return Run();
}

// Returns the full length of the output even when the buffer is too small, so a result above
// `capacity` means the bytes were cut off. A null buffer stores nothing and just measures. No
// terminating zero is added.
int32_t PclTemplateWriter::CaptureTemplate(uint8_t* buffer, int32_t capacity) {
  streamMode_ = 0;
  capture_ = buffer;
  captureCapacity_ = buffer != nullptr && capacity > 0 ? capacity : 0;
  const int32_t count = Run();
  // The buffer belongs to the caller and is forgotten here; stream mode is restored along with it.
  capture_ = nullptr;
  captureCapacity_ = 0;
  streamMode_ = 1;
  return count;
}

void PclTemplateWriter::Emit(uint8_t byte) {
  if (streamMode_ != 0) {
    PclStream::PutByte(stream_, byte);
  } else if (count_ < captureCapacity_) {
    capture_[count_] = byte;
  }
  // Counts bytes that found no room as well, which is how a capture learns the size it needs. The
  // count stops at the maximum instead of overflowing.
  if (count_ < std::numeric_limits<int32_t>::max()) ++count_;
}

void PclTemplateWriter::EmitText(const char* text) {
  for (; *text != '\0'; ++text) Emit(static_cast<uint8_t>(*text));
}

// A value pushed onto a full stack is dropped and an empty stack pops 0, so a malformed expression
// cannot index outside the array.
void PclTemplateWriter::Push(float value) {
  if (stackIndex_ < kStackSize) stack_[stackIndex_++] = value;
}

float PclTemplateWriter::Pop() { return stackIndex_ > 0 ? stack_[--stackIndex_] : 0.0f; }

int32_t PclTemplateWriter::Run() {
  count_ = 0;
  stackIndex_ = 0;
  if (template_ == nullptr) return 0;
  const size_t length = std::strlen(template_);
  length_ = length > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                ? std::numeric_limits<int32_t>::max()
                : static_cast<int32_t>(length);
  const char* t = template_;
  int32_t i = 0;
  while (i < length_) {
    const char c = t[i];
    if (c == '#') {
      // A '#' without two characters after it ends the run; what was emitted before it stands.
      // "#1B" gives 1 * 16 + 11 = 27.
      if (i + 2 >= length_) break;
      Emit(static_cast<uint8_t>(HexValue(t[i + 1]) << 4 | HexValue(t[i + 2])));
      i += 3;
      continue;
    }
    if (c != '%') {
      Emit(static_cast<uint8_t>(c));
      ++i;
      continue;
    }
    if (i + 1 >= length_) break;
    const char directive = t[i + 1];
    i += 2;
    switch (directive) {
      case '%':
        Emit('%');
        continue;
      case '0':
        // A template ends at its first zero byte, so that byte needs an escape to be output.
        Emit(0);
        continue;
      case 'e':
        // Reached by running into "%e" after the true branch, so the else branch is passed over. A
        // false condition has already jumped beyond the "%e".
        Skip(i, 'E');
        continue;
      case 'E':
        continue;
      default:
        break;
    }
    float real = 0.0f;
    if (directive == 'f' || directive == 'i') {
      real = Evaluate(i);
    } else if (directive >= '1' && directive <= '9') {
      int64_t literal = directive - '0';
      int32_t digits = 1;
      for (; i < length_ && t[i] != '%'; ++i) {
        // Digits past the limit are passed over, not multiplied in, which keeps `literal` in
        // range.
        if (IsDigit(t[i]) && digits < kMaxLiteralDigits) {
          literal = literal * 10 + (t[i] - '0');
          ++digits;
        }
      }
      real = static_cast<float>(literal);
    } else {
      real = static_cast<float>(Get(directive));
      // The source is one register letter; anything up to the '%' is
      // passed over.
      while (i < length_ && t[i] != '%') ++i;
    }
    // Now at the '%' before the format letter, or at the end.
    if (i + 1 >= length_) break;
    const char letter = t[i + 1];
    i += 2;
    char width = '0';
    // 's' is the one format without a width character; reading one would swallow the next byte of
    // the template.
    if (letter != 's') {
      if (i >= length_) break;
      width = t[i++];
    }
    Format(letter, width, Truncate(real), real);
    // The condition is tested after its value has been formatted, so a conditional that should
    // print nothing uses 's'. The test is on the truncated value: 0.5 counts as false.
    if (directive == 'i' && Truncate(real) == 0) Skip(i, 'e');
  }
  template_ = t;
  return count_;
}

// Evaluates postfix notation up to the next '%', which is left for Run to read as the start of the
// format. "AB+2*" with A = 3 and B = 4 pushes 3 and 4, adds to 7, pushes 2 and returns 14. An
// empty expression gives 0.
float PclTemplateWriter::Evaluate(int32_t& i) {
  const char* t = template_;
  while (i < length_ && t[i] != '%') {
    const char c = t[i];
    if (c >= 'A' && c <= 'H') {
      Push(static_cast<float>(registers_[c - 'A']));
      ++i;
      continue;
    }
    if (IsDigit(c) || c == '.') {
      int64_t n = 0;
      int32_t digits = 0;
      int32_t fraction = 0;
      bool point = false;
      // Digits are gathered as one integer and scaled once at the end: "2.50" gives n = 250 with
      // fraction = 2, hence 2.5. Adjacent numbers need a separator, or they are read as one.
      for (; i < length_ && (IsDigit(t[i]) || t[i] == '.'); ++i) {
        if (t[i] == '.') {
          point = true;
        } else if (digits < kMaxNumberDigits) {
          n = n * 10 + (t[i] - '0');
          ++digits;
          if (point) ++fraction;
        }
      }
      Push(static_cast<float>(static_cast<double>(n) / std::pow(10.0, fraction)));
      continue;
    }
    ++i;
    switch (c) {
      case '+':
      case '-':
      case '*':
      case '/':
      case '<':
      case '=':
      case '>': {
        // The right operand was pushed last and comes off first; swapping these two pops would
        // reverse '-', '/', '<' and '>'.
        const float b = Pop();
        const float a = Pop();
        float r = 0.0f;
        switch (c) {
          case '+':
            r = a + b;
            break;
          case '-':
            r = a - b;
            break;
          case '*':
            r = a * b;
            break;
          case '/':
            r = b != 0.0f ? a / b : 0.0f;
            break;
          case '<':
            r = a < b ? 1.0f : 0.0f;
            break;
          case '=':
            r = a == b ? 1.0f : 0.0f;
            break;
          default:
            r = a > b ? 1.0f : 0.0f;
            break;
        }
        // Keeps the stack finite, so an overflowing product becomes 0 and later steps do not meet
        // infinity or NaN.
        if (!std::isfinite(r)) r = 0.0f;
        Push(r);
        break;
      }
      case '!':
        Push(Pop() == 0.0f ? 1.0f : 0.0f);
        break;
      case 'i':
        Push(std::trunc(Pop()));
        break;
      default:
        break;
    }
  }
  return Pop();
}

void PclTemplateWriter::Format(char letter, char width, int32_t integer, float real) {
  switch (letter) {
    case 's':
      return;
    case 'A': {
      if (width < '0' || width > '7') return;
      const std::string text = std::to_string(integer);
      // The width is a minimum: 7 with width 3 gives "007", while 1234 with width 2 is written
      // whole.
      for (size_t n = text.size(); n < static_cast<size_t>(width - '0'); ++n) Emit('0');
      EmitText(text.c_str());
      return;
    }
    case 'F': {
      const double value = real;
      // Between -1 and 0 the integer part is 0 and its text carries no sign, so -0.5 needs the '-'
      // written here.
      if (integer == 0 && value < 0.0 && value > -1.0) Emit('-');
      EmitText(std::to_string(integer).c_str());
      Emit('.');
      int32_t digits = width - '0';
      if (digits <= 0) return;
      if (digits > 4) digits = 4;
      // Digits are cut, not rounded: 2.75 with width 1 gives 7500, of which the first digit is
      // written, so "2.7". The cap at 9999 also covers values beyond the int32_t range, where the
      // difference from the saturated integer is large.
      double fraction = std::fabs(value - static_cast<double>(integer)) * 10000.0;
      int32_t scaled = fraction >= 9999.0 ? 9999 : static_cast<int32_t>(fraction);
      if (std::isnan(fraction)) scaled = 0;
      char text[5];
      for (int32_t k = 3; k >= 0; --k) {
        text[k] = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
      }
      for (int32_t k = 0; k < digits; ++k) Emit(static_cast<uint8_t>(text[k]));
      return;
    }
    case 'G': {
      const int32_t bits = width - '0';
      // The width is the number of fraction bits: 1.5 with width 2 is scaled to 6. Above 30 the
      // shift would no longer fit an int.
      const double scaled = bits > 0 && bits <= 30 ? static_cast<double>(real) * (1 << bits) : real;
      const int64_t v = Truncate(scaled);
      // The sign moves into the lowest bit, then base-64 digits go out lowest first. For 100 this
      // is 200 = 3 * 64 + 8, giving bytes 71 and 194; -100 gives 201 and bytes 72 and 194. The
      // last byte lies in 191 to 254 and the earlier ones in 63 to 126, so a reader can tell where
      // the number ends.
      uint64_t folded = v >= 0 ? static_cast<uint64_t>(v) * 2 : static_cast<uint64_t>(-v) * 2 + 1;
      while (folded >= 64) {
        Emit(static_cast<uint8_t>(folded % 64 + 63));
        folded /= 64;
      }
      Emit(static_cast<uint8_t>(folded + 191));
      return;
    }
    default: {
      int32_t bytes = 0;
      if (width >= '1' && width <= '3') {
        bytes = width - '0';
      } else if (width == '0' || width == '4') {
        bytes = 4;
      } else {
        return;
      }
      const auto value = static_cast<uint32_t>(integer);
      for (int32_t k = 0; k < bytes; ++k) {
        // 'I' writes the high byte first and the rest the low byte first: 258 in two bytes is 1, 2
        // or 2, 1. Higher bytes that do not fit the width are dropped.
        const int32_t shift = letter == 'I' ? 8 * (bytes - 1 - k) : 8 * k;
        Emit(static_cast<uint8_t>(value >> shift));
      }
      return;
    }
  }
}

// Moves `i` just past the "%e" or "%E" that belongs to the current conditional, or to the end when
// there is none. Each nested "%i" raises the depth and its "%E" lowers it, so the inner "%e" is
// not mistaken for the target.
void PclTemplateWriter::Skip(int32_t& i, char target) {
  const char* t = template_;
  int32_t depth = 0;
  while (i < length_) {
    if (t[i] != '%' || i + 1 >= length_) {
      ++i;
      continue;
    }
    const char next = t[i + 1];
    if (next == '%') {
      // Both characters are passed together; otherwise the second '%' of "%%e" would pair with the
      // 'e' and look like a directive.
      i += 2;
    } else if (next == 'i') {
      ++depth;
      i += 2;
    } else if (depth == 0 && next == target) {
      i += 2;
      return;
    } else if (next == 'E' && depth > 0) {
      --depth;
      i += 2;
    } else {
      ++i;
    }
  }
}

// Returns an empty string for a well-formed template, else the first mistake, with its offset
// where one applies. A change to the grammar in Run, Evaluate or Format has to be made here too.
std::string PclTemplateWriter::Check(const char* text) {
  if (text == nullptr) return "no template";
  const std::string t(text);
  const size_t n = t.size();
  auto at = [](const std::string& what, size_t i) {
    return what + " at offset " + std::to_string(i);
  };
  auto isHex = [](char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  };
  // Open conditionals: 'i' until its "%e", then 'e' until its "%E".
  std::vector<char> open;
  size_t i = 0;
  while (i < n) {
    const char c = t[i];
    if (c == '#') {
      if (i + 2 >= n || !isHex(t[i + 1]) || !isHex(t[i + 2])) {
        return at("'#' without two hexadecimal digits", i);
      }
      i += 3;
      continue;
    }
    if (c != '%') {
      ++i;
      continue;
    }
    const size_t start = i;
    if (i + 1 >= n) return at("'%' at the end", i);
    const char directive = t[i + 1];
    i += 2;
    if (directive == '%' || directive == '0') continue;
    if (directive == 'e') {
      if (open.empty() || open.back() != 'i') return at("'%e' without its '%i'", start);
      // Marking the entry makes a second "%e" in the same conditional an error and lets "%E" close
      // it.
      open.back() = 'e';
      continue;
    }
    if (directive == 'E') {
      if (open.empty() || open.back() != 'e') return at("'%E' without its '%e'", start);
      open.pop_back();
      continue;
    }
    if (directive == 'f' || directive == 'i') {
      // Follows the stack's height without computing: a value adds one, a binary operator takes
      // two and leaves one, '!' and 'i' leave it unchanged. "AB+" goes 1, 2, 1.
      int32_t depth = 0;
      while (i < n && t[i] != '%') {
        const char e = t[i];
        if ((e >= 'A' && e <= 'H')) {
          if (++depth > kStackSize) return at("expression deeper than the stack", i);
          ++i;
        } else if (IsDigit(e) || e == '.') {
          const size_t number = i;
          int32_t digits = 0;
          for (; i < n && (IsDigit(t[i]) || t[i] == '.'); ++i) digits += IsDigit(t[i]) ? 1 : 0;
          if (digits > kMaxNumberDigits) return at("number with too many digits", number);
          if (++depth > kStackSize) return at("expression deeper than the stack", number);
        } else if (e == ' ' || e == ',') {
          ++i;
        } else if (e == '+' || e == '-' || e == '*' || e == '/' || e == '<' || e == '=' ||
                   e == '>') {
          if (depth < 2) return at("operator without two values", i);
          --depth;
          ++i;
        } else if (e == '!' || e == 'i') {
          if (depth < 1) return at("operator without a value", i);
          ++i;
        } else {
          return at(std::string("unknown character '") + e + "' in an expression", i);
        }
      }
      if (depth < 1) return at("expression without a value", start);
      if (directive == 'i') open.push_back('i');
    } else if (directive >= '1' && directive <= '9') {
      int32_t digits = 1;
      for (; i < n && t[i] != '%'; ++i) {
        if (!IsDigit(t[i])) return at("literal with a character that is not a digit", i);
        if (++digits > kMaxLiteralDigits) return at("literal with too many digits", i);
      }
    } else if (directive >= 'A' && directive <= 'H') {
      if (i < n && t[i] != '%') return at("register followed by more than its letter", i);
    } else {
      return at(std::string("unknown directive '%") + directive + "'", start);
    }
    // The format: '%', its letter and, but for 's', a width.
    if (i + 1 >= n || t[i] != '%') return at("value without a format", start);
    const char letter = t[i + 1];
    i += 2;
    if (letter == 's') continue;
    if (i >= n) return at("format without a width", start);
    const char width = t[i++];
    bool fits = false;
    switch (letter) {
      case 'A':
        fits = width >= '0' && width <= '7';
        break;
      case 'F':
      case 'G':
        // A fixed-point width past 4 gives four digits, as it does in the
        // back end's own scaling templates.
        fits = IsDigit(width);
        break;
      case 'I':
      case 'H':
        fits = width >= '0' && width <= '4';
        break;
      default:
        return at(std::string("unknown format '") + letter + "'", start);
    }
    if (!fits) return at(std::string("format '") + letter + "' with width '" + width + "'", start);
  }
  if (!open.empty()) return "'%i' not closed by '%e' and '%E'";
  return {};
}
