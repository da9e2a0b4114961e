// A quick reader of a script's JSON text for the text scripts are made of:
// it hands a handler the same events, with the same values, as the event
// parser of the script reader (RapidJSON's, numbers as their text) does,
// and stops, unsure, at anything it does not take: text that is not JSON,
// "\u" escapes, exponents and long numbers, strings that are not UTF-8 it
// checks byte by byte, an unreadable block. The script reader then reads the
// text again with the parser, which decides and gives the messages. Private
// to the script reader.
//
// What it takes is a part of what the parser takes, read alike: so the
// events before it stops are the parser's events, whatever follows. Its
// strings and names hold no surrogate (it leaves "\u" escapes to the
// parser, and UTF-8 has none): it hands them to the handler's
// CheckedString and CheckedKey, which need not look for one.
//
// What it buys over the parser: zrprint_bench ReadScript (GScriptReading
// turns it off).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zrprint/GInputFile.h"
#include "zrprint/GScriptPageEvents.h"

// A script's text (a string, or a file read in blocks), a byte order mark at
// the start skipped.
class GScriptBlocks {
 public:
  GScriptBlocks(const std::string* text, const WinInputFile* file) : text_(text), file_(file) {
    if (Fill() && end_ - next_ >= 3 && std::memcmp(next_, "\xEF\xBB\xBF", 3) == 0) next_ += 3;
  }

  // The next block after the current one; false at the end or when the
  // file cannot be read.
  [[gnu::noinline]] bool Fill() {
    if (text_ != nullptr) {
      if (offset_ >= text_->size()) return false;
      next_ = text_->data();
      end_ = next_ + text_->size();
      offset_ = text_->size();
      return true;
    }
    if (buffer_.empty()) buffer_.resize(65536);
    const int64_t got = file_->ReadAt(offset_, buffer_.data(), buffer_.size());
    if (got <= 0) {
      failed_ = failed_ || got < 0;
      drained_ = got == 0;
      return false;
    }
    offset_ += static_cast<uint64_t>(got);
    next_ = buffer_.data();
    end_ = next_ + got;
    return true;
  }

  bool Failed() const { return failed_; }

  // Makes the block hold at least `wanted` bytes from next_ on where the
  // file has them (as many as the largest block holds at most): the bytes
  // not read yet move to the block's start and more are read after them.
  // The block grows, to four times what is wanted so that it moves seldom,
  // only while the file has more than the block holds: a short script keeps
  // its first small block. False when no byte was added (a script given as
  // text is one block already).
  bool Ahead(size_t wanted) {
    const size_t kept = static_cast<size_t>(end_ - next_);
    wanted = std::min(wanted, kMaxBlock);
    if (text_ != nullptr || drained_ || failed_ || kept >= wanted) return false;
    if (kept != 0 && next_ != buffer_.data()) std::memmove(buffer_.data(), next_, kept);
    size_t have = kept;
    bool added = false;
    for (;;) {
      while (have < buffer_.size()) {
        const int64_t got = file_->ReadAt(offset_, buffer_.data() + have, buffer_.size() - have);
        if (got <= 0) {
          failed_ = failed_ || got < 0;
          drained_ = got == 0;
          break;
        }
        offset_ += static_cast<uint64_t>(got);
        have += static_cast<size_t>(got);
        added = true;
      }
      if (drained_ || failed_ || have >= wanted || buffer_.size() >= kMaxBlock) break;
      std::vector<char> grown(std::min(wanted * 4, kMaxBlock));
      if (have != 0) std::memcpy(grown.data(), buffer_.data(), have);
      buffer_.swap(grown);
    }
    next_ = buffer_.data();
    end_ = next_ + have;
    return added;
  }

  // The bytes of the current block not read yet: the lexer moves next_ on
  // itself, a pointer in a register being what makes it quick.
  const char* next_ = nullptr;
  const char* end_ = nullptr;

 private:
  static constexpr size_t kMaxBlock = size_t{4} << 20;

  bool failed_ = false;
  bool drained_ = false;  // the file's end was read
  const std::string* text_;
  const WinInputFile* file_;
  uint64_t offset_ = 0;
  std::vector<char> buffer_;  // a file's block
};

// How the quick reader reads numbers and plain strings, for the reading of a
// page's text straight into operations too.
struct GScriptNumbers {
  // Whether a byte after a number's digits ends it (the parser takes no
  // exponent, sign or second point there).
  static bool EndsNumber(char c) {
    static constexpr auto kEnds = [] {
      std::array<bool, 256> made{};
      for (bool& ends : made) ends = true;
      for (const char other : {'.', 'e', 'E', '-', '+'})
        made[static_cast<unsigned char>(other)] = false;
      return made;
    }();
    return kEnds[static_cast<unsigned char>(c)];
  }

  // Where a string whose text starts at `at` (past its opening quote) ends:
  // its closing quote; null at a backslash, a control character or a byte
  // past ASCII before it; `end` when the text ends first.
  [[gnu::always_inline]] static const char* PlainStringEnd(const char* at, const char* end) {
    // Eight bytes at a time while the text holds them: the first that is a
    // quote, a backslash, a control character or past ASCII stops.
    while (end - at >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, at, 8);
      constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
      const uint64_t quote = word ^ (kOnes * '"');
      const uint64_t backslash = word ^ (kOnes * '\\');
      // A byte is flagged where it is zero after the exclusive or, below
      // 0x20, or has its high bit (exact up to the first flagged byte).
      const uint64_t stops = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                             ((word - kOnes * 0x20) & ~word) | word;
      const uint64_t flagged = stops & kHighs;
      if (flagged == 0) {
        at += 8;
        continue;
      }
      at += std::countr_zero(flagged) / 8;
      return *at == '"' ? at : nullptr;
    }
    for (; at != end; ++at) {
      const auto c = static_cast<unsigned char>(*at);
      if (c == '"') return at;
      if (c == '\\' || c < 0x20 || c >= 0x80) return nullptr;
    }
    return end;
  }

  // Exact powers of ten: a decimal of at most 15 digits divided by one of
  // them is the correctly rounded double the parser computes.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

  // A number's text read from `start` up to `end` as -?(0|[0-9]*)(.[0-9]*)?:
  // its digits as one integer (the low 64 bits of it), how many there are
  // and how many stand before the point. `at` is past what was read, `end`
  // when the number may go on in the next block.
  struct ScannedNumber {
    const char* start = nullptr;
    const char* first = nullptr;  // after the sign
    const char* at = nullptr;
    uint64_t value = 0;
    int count = 0;
    int whole = 0;
    bool negative = false;
    bool point = false;

    // Whether the text is a number the handler takes as read here: not
    // followed by an exponent, a second sign or point or a digit after a
    // leading zero, with a digit where one must be, at most 32 bytes.
    bool Plain() const {
      const char next = *at;
      return !((next >= '0' && next <= '9') || next == '-' || next == '+' || next == '.' ||
               next == 'e' || next == 'E' || at == first || (point && count == whole) ||
               at - start > 32);
    }
    double Double() const {
      const double number = static_cast<double>(value) / kPowers[count - whole];
      return negative ? -number : number;
    }
  };

  static ScannedNumber ScanNumber(const char* start, const char* end) {
    ScannedNumber number;
    number.start = start;
    const char* at = start;
    number.negative = *at == '-';
    if (number.negative) ++at;
    number.first = at;
    if (at != end && *at == '0') {
      ++at;
      ++number.count;
    } else {
      for (; at != end && *at >= '0' && *at <= '9'; ++at, ++number.count)
        number.value = number.value * 10 + static_cast<uint64_t>(*at - '0');
    }
    number.whole = number.count;
    if (at != end && *at == '.') {
      number.point = true;
      ++at;
      for (; at != end && *at >= '0' && *at <= '9'; ++at, ++number.count)
        number.value = number.value * 10 + static_cast<uint64_t>(*at - '0');
    }
    number.at = at;
    return number;
  }

  // The value of the first `count` (1 to 8) digits of a word whose bytes
  // less '0' are `nibbles`.
  static uint64_t DigitsValue(uint64_t nibbles, int count) {
    // The digits to the high bytes, zeros before them, then added up in
    // pairs, fours and eights.
    uint64_t digits = (nibbles << (8 * (8 - count))) & 0x0F0F0F0F0F0F0F0F;
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
    return (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
  }

  // How many of the bytes at the start of a word whose bytes less '0' are
  // `nibbles` are digits (8 when all are).
  static int DigitCount(uint64_t nibbles) {
    // A byte is a digit when it and it plus 6 both stay below 16: a carry
    // only reaches the bytes after one that is not.
    const uint64_t other = (nibbles | (nibbles + 0x0606060606060606)) & 0xF0F0F0F0F0F0F0F0;
    return other == 0 ? 8 : std::countr_zero(other) / 8;
  }

  // A number at `*from` that ends inside the block and that the handler
  // gets as a value (as the lexer's NumberInBlock reads it), added to `out`
  // (AddInteger, AddUnsigned or AddFloat), `*from` set past it; false,
  // nothing read, for any other.
  template <class Out>
  [[gnu::always_inline]] static bool PlainNumber(const char** from, const char* end, Out& out) {
    const char* at = *from;
    const char* const start = at;
    const bool negative = *at == '-';
    if (negative) ++at;
    // Most numbers are at most seven digits with or without a point in
    // between ("40.00", "-7", "153.88"): read from one word where the block
    // holds the bytes, the point taken out so that all the digits are
    // added up at once. Any other form is left to the scan below.
    if (end - at >= 24) {
      static_assert(std::endian::native == std::endian::little);
      uint64_t word = 0;
      std::memcpy(&word, at, 8);
      const int whole = DigitCount(word ^ 0x3030303030303030);
      if (whole >= 1 && whole < 8 && (whole == 1 || *at != '0')) {
        const char after = at[whole];
        if (after != '.') {
          if (EndsNumber(after)) {
            const uint64_t value = DigitsValue(word ^ 0x3030303030303030, whole);
            if (negative) {
              out.AddInteger(-static_cast<int64_t>(value));
            } else {
              out.AddUnsigned(value);
            }
            *from = at + whole;
            return true;
          }
        } else {
          // The bytes after the point one place down over it, a zero byte
          // (no digit) coming in at the top.
          const uint64_t below = (uint64_t{1} << (8 * whole)) - 1;
          const uint64_t merged = ((word & below) | ((word >> 8) & ~below)) ^ 0x3030303030303030;
          const int count = DigitCount(merged);
          const char* const next = at + count + 1;  // past the last digit read
          // A digit where the word ends means the number goes on.
          if (count > whole && EndsNumber(*next) && !(*next >= '0' && *next <= '9')) {
            const double number =
                static_cast<double>(DigitsValue(merged, count)) / kPowers[count - whole];
            out.AddFloat(negative ? -number : number);
            *from = next;
            return true;
          }
        }
      }
    }
    const ScannedNumber number = ScanNumber(start, end);
    if (number.at == end || !number.Plain()) return false;
    if (!number.point && number.count <= 18) {
      if (number.negative) {
        out.AddInteger(-static_cast<int64_t>(number.value));
      } else {
        out.AddUnsigned(number.value);
      }
    } else if (number.point && number.count <= 15) {
      out.AddFloat(number.Double());
    } else {
      return false;
    }
    *from = number.at;
    return true;
  }
};

template <class Handler>
class GScriptLexer : private GScriptNumbers {
 public:
  enum class Result {
    kRead,     // the whole text, as the parser reads it
    kStopped,  // the handler asked to stop
    kUnsure    // the parser must read the text
  };

  GScriptLexer(GScriptBlocks& blocks, Handler& handler) : in_(blocks), handler_(handler) {}

  Result Run() {
    SkipSpace();
    if (!Value()) return result_;
    // Containers are read in a loop, with their nesting on a stack. While
    // the handler records a page, the page's tokens go straight into its
    // events, the loop taking over at the page's end and at any token the
    // recording leaves to it.
    while (!open_.empty()) {
      if constexpr (requires { handler_.RecordingPage(); }) {
        if (GScriptPageEvents* page = handler_.RecordingPage()) {
          // A page just opened is read from its text straight into
          // operations where the handler can; its events are recorded
          // otherwise.
          bool read = false;
          if (page->Count() == 1 && next_ == Next::kFirst && open_.back() == Open::kObject &&
              !PageText(&read))
            return result_;
          if (!read) Record(*page);
        }
      }
      if (!Continue()) return result_;
    }
    SkipSpace();
    // The parser takes a zero byte, as the end of the text, for the end.
    return Peek() == '\0' ? Result::kRead : Result::kUnsure;
  }

 private:
  enum class Open : uint8_t { kObject, kArray };
  // What comes next in the innermost container.
  enum class Next : uint8_t {
    kFirst,       // just opened: its end or its first element or member
    kComma,       // its end or a comma
    kAfterComma,  // an element or member (a comma was read)
    kValue        // a member's value (its name and colon were read)
  };

  [[gnu::always_inline]] char Peek() {
    if (in_.next_ == in_.end_ && !in_.Fill()) return '\0';
    return *in_.next_;
  }

  // (Every space is at most ' ': the one comparison settles the usual
  // byte, which is none.)
  static bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ' &&
           (c == ' ' || c == '\n' || c == '\r' || c == '\t');
  }

  // Past spaces, tabs and line ends: in the block where it is called, the
  // blocks after in a call of its own.
  [[gnu::always_inline]] void SkipSpace() {
    const char* at = in_.next_;
    const char* const end = in_.end_;
    while (at != end && IsSpace(*at)) ++at;
    in_.next_ = at;
    if (at == end) SkipSpaceOn();
  }
  [[gnu::noinline]] void SkipSpaceOn() {
    while (in_.Fill()) {
      while (in_.next_ != in_.end_) {
        if (!IsSpace(*in_.next_)) return;
        ++in_.next_;
      }
    }
  }

  bool Unsure() {
    result_ = Result::kUnsure;
    return false;
  }
  // The handler's answer: false stops the reading (a stop it asked for, or
  // text it found is not JSON, which the parser must then read).
  bool Handled(bool going) {
    if (going) return true;
    result_ = handler_.NotJsonSeen() ? Result::kUnsure : Result::kStopped;
    return false;
  }

  // One value: a scalar, or the start of a container (read on by Continue,
  // so that deep nesting takes no depth of calls).
  bool Value() {
    const char c = Peek();
    switch (c) {
      case '{':
      case '[':
        ++in_.next_;
        open_.push_back(c == '{' ? Open::kObject : Open::kArray);
        next_ = Next::kFirst;
        return Handled(c == '{' ? handler_.StartObject() : handler_.StartArray());
      case '"': {
        std::string_view text;
        if (!String(&text)) return false;
        return Handled(handler_.CheckedString(text));
      }
      case 't':
        return Literal("true") && Handled(handler_.Bool(true));
      case 'f':
        return Literal("false") && Handled(handler_.Bool(false));
      case 'n':
        return Literal("null") && Handled(handler_.Null());
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return Number();
        return Unsure();
    }
  }

  // A member's name and the colon, then its value.
  bool Key() {
    if (Peek() != '"') return Unsure();
    std::string_view text;
    if (!String(&text)) return false;
    if (!Handled(handler_.CheckedKey(text))) return false;
    SkipSpace();
    if (Peek() != ':') return Unsure();
    ++in_.next_;
    SkipSpace();
    return Value();
  }

  // After a value inside the innermost container: the next element or
  // member, or the container's end.
  bool Continue() {
    SkipSpace();
    const char c = Peek();
    const Open open = open_.back();
    if (next_ == Next::kValue) {
      next_ = Next::kComma;
      return Value();
    }
    if (c == (open == Open::kObject ? '}' : ']')) {
      if (next_ == Next::kAfterComma) return Unsure();
      ++in_.next_;
      open_.pop_back();
      next_ = Next::kComma;
      return Handled(open == Open::kObject ? handler_.EndObject(0) : handler_.EndArray(0));
    }
    if (next_ == Next::kComma) {
      if (c != ',') return Unsure();
      ++in_.next_;
      SkipSpace();
    }
    next_ = Next::kComma;
    return open == Open::kObject ? Key() : Value();
  }

  // The page whose object was just opened, read by the handler from its
  // text, the block made to hold the whole page first where it can:
  // `*read` set when it was (its object then closed), false when the
  // handler stops the reading.
  bool PageText(bool* read) {
    // Most pages are far shorter: one that is not is read again after the
    // block has grown.
    constexpr size_t kPageAhead = size_t{256} << 10;
    in_.Ahead(kPageAhead);
    for (;;) {
      const char* at = in_.next_;
      bool going = true;
      const GPageTextRead got = handler_.PageText(&at, in_.end_, &going);
      if (got == GPageTextRead::kRead) {
        in_.next_ = at;
        open_.pop_back();
        next_ = Next::kComma;
        *read = true;
        return Handled(going);
      }
      if (got == GPageTextRead::kNotTaken ||
          !in_.Ahead(2 * static_cast<size_t>(in_.end_ - in_.next_)))
        return true;
    }
  }

  // The tokens of a page being recorded, read inside the current block and
  // added to its events as the handler would add them: it returns, with
  // the state of the containers kept for Continue, before the page's own
  // end, at a block's end, and before any token it does not take (one that
  // needs the parser, a string with escapes or bytes past ASCII, a number
  // the handler gets as its text), which Continue then reads.
  void Record(GScriptPageEvents& page) {
    // The state in locals while the loop runs (stores through `page` could
    // otherwise reach the members), put back when it stops.
    size_t depth = handler_.RecordingDepth();
    const size_t deepest = handler_.RecordingDepthLimit();
    Next next = next_;
    const char* resume = in_.next_;  // where Continue takes over
    const char* at = resume;
    const char* const end = in_.end_;
    GScriptPageEvents::Writer out(page);
    // Past spaces: most tokens have none or one before them.
    const auto space = [&]() {
      if (at == end) return false;
      if (static_cast<unsigned char>(*at) > ' ') return true;
      if (*at == ' ' && at + 1 != end && static_cast<unsigned char>(at[1]) > ' ') {
        ++at;
        return true;
      }
      while (at != end && IsSpace(*at)) ++at;
      return at != end;
    };
    for (;;) {
      resume = at;
      if (!space()) break;
      const Open open = open_.back();
      if (next != Next::kValue) {
        const char c = *at;
        if (c == '}' || c == ']') {
          if (c != (open == Open::kObject ? '}' : ']') || next == Next::kAfterComma || depth == 1)
            break;
          ++at;
          open_.pop_back();
          next = Next::kComma;
          out.AddEnd(open == Open::kArray);
          --depth;
          continue;
        }
        if (next == Next::kComma) {
          if (c != ',') break;
          ++at;
          next = Next::kAfterComma;
          resume = at;
          if (!space()) break;
        }
        if (open == Open::kObject) {
          // The member's name and the colon.
          std::string_view name;
          if (!PlainString(at, end, &name)) break;
          const char* after = at + name.size() + 2;
          if (after != end && *after != ':') {
            while (after != end && IsSpace(*after)) ++after;
          }
          if (after == end || *after != ':') break;
          if (end - at >= 17) {
            out.AddKeyBefore16(name);
          } else {
            out.AddKey(name);
          }
          at = after + 1;
          next = Next::kValue;
          resume = at;
          if (!space()) break;
        }
      }
      // A value.
      const char c = *at;
      if (c == '{' || c == '[') {
        if (depth == deepest) break;
        ++at;
        open_.push_back(c == '{' ? Open::kObject : Open::kArray);
        next = Next::kFirst;
        out.AddStart(c == '[');
        ++depth;
        continue;
      }
      if (c == '-' || (c >= '0' && c <= '9')) {
        if (!PlainNumber(&at, end, out)) break;
        if (open == Open::kArray && !NumberList(&at, end, out)) {
          // A comma was read; Continue reads what follows it.
          resume = at;
          next = Next::kAfterComma;
          break;
        }
      } else if (c == '"') {
        std::string_view text;
        if (!PlainString(at, end, &text)) break;
        out.AddString(text);
        at += text.size() + 2;
      } else if (c == 't' && end - at >= 4 && std::memcmp(at, "true", 4) == 0) {
        out.AddBoolean(true);
        at += 4;
      } else if (c == 'f' && end - at >= 5 && std::memcmp(at, "false", 5) == 0) {
        out.AddBoolean(false);
        at += 5;
      } else if (c == 'n' && end - at >= 4 && std::memcmp(at, "null", 4) == 0) {
        out.AddNull();
        at += 4;
      } else {
        break;
      }
      next = Next::kComma;
      // A comma and at most one space: the next element or member follows.
      if (end - at >= 3 && at[0] == ',') {
        const char* const after = at + (at[1] == ' ' ? 2 : 1);
        if (static_cast<unsigned char>(*after) > ' ') {
          at = after;
          next = Next::kAfterComma;
        }
      }
    }
    out.Done();
    in_.next_ = resume;
    next_ = next;
    handler_.SetRecordingDepth(depth);
  }

  // The numbers that follow the one read in a list, each after a comma and
  // one space, as PlainNumber reads them, `*from` set past them; false when
  // a comma was read but the number after it is not one PlainNumber takes,
  // `*from` then past the comma and its space.
  bool NumberList(const char** from, const char* end, GScriptPageEvents::Writer& out) {
    const char* at = *from;
    while (end - at >= 3 && at[0] == ',' && at[1] == ' ' &&
           (at[2] == '-' || (at[2] >= '0' && at[2] <= '9'))) {
      at += 2;
      if (!PlainNumber(&at, end, out)) {
        *from = at;
        return false;
      }
    }
    *from = at;
    return true;
  }

  // A string at `at` of ASCII without escapes or control characters that
  // ends inside the block, of at most kMaxScriptTokenBytes: its text
  // (between the quotes) into `*text`.
  static bool PlainString(const char* at, const char* end, std::string_view* text) {
    if (*at != '"') return false;
    const char* const start = at + 1;
    const char* const close = PlainStringEnd(start, end);
    if (close == nullptr || close == end ||
        static_cast<size_t>(close - start) > kMaxScriptTokenBytes)
      return false;
    *text = std::string_view(start, static_cast<size_t>(close - start));
    return true;
  }

  bool Literal(std::string_view word) {
    for (const char c : word) {
      if (Peek() != c) return Unsure();
      ++in_.next_;
    }
    return true;
  }

  // A number of the form -?(0|[1-9][0-9]*)(.[0-9]+)? of at most 32 bytes,
  // which the parser takes as it stands. The handler gets its value where
  // its own conversion of the text is sure to give the same: a whole number
  // of at most 18 digits as an integer (signed when negative, as the
  // handler keeps them), a decimal of at most 15 digits with at most 22
  // after the point as its digits divided by the power of ten (both exact
  // doubles, so the one division is correctly rounded, as the handler
  // computes it); its text otherwise.
  bool Number() {
    // Most numbers end inside the block: read there without a look at its
    // end for every digit.
    if (const int read = NumberInBlock(); read >= 0) return read != 0;
    char text[32];
    size_t length = 0;
    uint64_t value = 0;
    int count = 0;  // digits
    const auto digits = [&]() {
      for (;;) {
        const char c = Peek();
        if (c < '0' || c > '9') return true;
        if (length == sizeof(text)) return false;
        text[length++] = c;
        ++in_.next_;
        if (++count <= 19) value = value * 10 + static_cast<uint64_t>(c - '0');
      }
    };
    const bool negative = Peek() == '-';
    if (negative) {
      text[length++] = '-';
      ++in_.next_;
    }
    const char first = Peek();
    if (first < '0' || first > '9') return Unsure();
    if (first == '0') {
      text[length++] = '0';
      ++in_.next_;
      ++count;
    } else if (!digits()) {
      return Unsure();
    }
    const int whole = count;
    const bool point = Peek() == '.';
    if (point) {
      if (length == sizeof(text)) return Unsure();
      text[length++] = '.';
      ++in_.next_;
      const char c = Peek();
      if (c < '0' || c > '9' || !digits()) return Unsure();
    }
    const char next = Peek();
    if (next == 'e' || next == 'E' || (next >= '0' && next <= '9')) return Unsure();
    if (!point && count <= 18) {
      return Handled(negative ? handler_.Int64(-static_cast<int64_t>(value))
                              : handler_.Uint64(value));
    }
    if (point && count <= 15 && count - whole <= 22) {
      const double number = static_cast<double>(value) / kPowers[count - whole];
      return Handled(handler_.Double(negative ? -number : number));
    }
    return Handled(handler_.RawNumber(text, static_cast<unsigned>(length), true));
  }

  // The number when its bytes end inside the block, read as Number reads
  // it: 1 when the handler took it, 0 when the reading stops, -1 (and
  // nothing read) when the bytes reach the block's end.
  int NumberInBlock() {
    const char* const start = in_.next_;
    const ScannedNumber number = ScanNumber(start, in_.end_);
    if (number.at == in_.end_) return -1;
    // An exponent, a second sign or point, a digit after a leading zero, no
    // digit where one must be, or a long number: for the parser.
    if (!number.Plain()) return Unsure() ? 1 : 0;
    in_.next_ = number.at;
    if (!number.point && number.count <= 18) {
      return Handled(number.negative ? handler_.Int64(-static_cast<int64_t>(number.value))
                                     : handler_.Uint64(number.value));
    }
    if (number.point && number.count <= 15 && number.count - number.whole <= 22)
      return Handled(handler_.Double(number.Double()));
    return Handled(handler_.RawNumber(start, static_cast<unsigned>(number.at - start), true));
  }

  // A string's text, the short escapes decoded; unsure at a "\u" escape, a
  // control character or bytes that are not UTF-8.
  bool String(std::string_view* text) {
    ++in_.next_;  // the opening quote
    scratch_.clear();
    bool copied = false;
    for (;;) {
      const char* start = in_.next_;
      const char* at = start;
      const char* const end = in_.end_;
      while (at != end) {
        const auto c = static_cast<unsigned char>(*at);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++at;
      }
      // A string longer than the parser takes is left to it, which
      // refuses it.
      if (at != end && *at == '"' && !copied) {
        if (static_cast<size_t>(at - start) > kMaxScriptTokenBytes) return Unsure();
        *text = std::string_view(start, static_cast<size_t>(at - start));
        in_.next_ = at + 1;
        return true;
      }
      scratch_.append(start, at);
      if (scratch_.size() > kMaxScriptTokenBytes) return Unsure();
      copied = true;
      in_.next_ = at;
      if (at == end) {
        if (!in_.Fill()) return Unsure();
        continue;
      }
      const auto c = static_cast<unsigned char>(*at);
      if (c == '"') {
        ++in_.next_;
        *text = scratch_;
        return true;
      }
      if (c < 0x20) return Unsure();
      if (c == '\\') {
        ++in_.next_;
        const char escaped = Peek();
        static constexpr char kFrom[] = "\"\\/bfnrt";
        static constexpr char kTo[] = "\"\\/\b\f\n\r\t";
        const char* found = escaped == '\0' ? nullptr : std::strchr(kFrom, escaped);
        if (found == nullptr) return Unsure();
        scratch_.push_back(kTo[found - kFrom]);
        ++in_.next_;
        continue;
      }
      if (!Utf8()) return false;
    }
  }

  // One character of two to four bytes, checked as the parser checks
  // UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
  bool Utf8() {
    const auto lead = static_cast<unsigned char>(Peek());
    int tail = 0;
    unsigned char low = 0x80, high = 0xBF;  // the first tail byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
      tail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      tail = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      tail = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return Unsure();
    }
    scratch_.push_back(static_cast<char>(lead));
    ++in_.next_;
    for (int i = 0; i < tail; ++i) {
      const auto c = static_cast<unsigned char>(Peek());
      if (c < low || c > high) return Unsure();
      scratch_.push_back(static_cast<char>(c));
      ++in_.next_;
      low = 0x80;
      high = 0xBF;
    }
    return true;
  }

  GScriptBlocks& in_;
  Handler& handler_;
  std::vector<Open> open_;
  Next next_ = Next::kComma;
  std::string scratch_;
  Result result_ = Result::kUnsure;
};
