// The script reader's event parser: RapidJSON's reader over a script's text
// (a string, or a file read in blocks), with the flags the reader parses
// with, numbers handed on as their text. Private to the script reader and its
// fuzz target, which holds the quick reader (GScriptLexer.h) against it.
#pragma once

#include <rapidjson/reader.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "zrprint/GInputFile.h"
#include "zrprint/GScriptPageEvents.h"

// A script's text (a string or a file) as the parser's input stream, a
// block at a time. A byte order mark at the start is skipped, as JSON
// readers do. A zero byte ends the text, for the parser as for JSON
// readers.
class GScriptStream {
 public:
  using Ch = char;

  GScriptStream(const std::string* text, const WinInputFile* file) : text_(text), file_(file) {
    if (Fill() && end_ - next_ >= 3 && std::memcmp(next_, "\xEF\xBB\xBF", 3) == 0) next_ += 3;
  }

  [[gnu::always_inline]] Ch Peek() const {
    if (next_ == end_ && !Fill()) return '\0';
    return *next_;
  }
  [[gnu::always_inline]] Ch Take() {
    if (next_ == end_ && !Fill()) return '\0';
    return *next_++;
  }
  // Past spaces, tabs and line ends, a block at a time.
  void SkipWhitespace() {
    for (;;) {
      while (next_ != end_) {
        const char c = *next_;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
        ++next_;
      }
      if (!Fill()) return;
    }
  }
  size_t Tell() const { return static_cast<size_t>(offset_ - static_cast<uint64_t>(end_ - next_)); }

  bool Failed() const { return failed_; }

  // Not used: the parser copies strings out.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

 private:
  // The next block; false at the end or when the file cannot be read.
  [[gnu::noinline]] bool Fill() const {
    if (text_ != nullptr) {
      if (offset_ >= text_->size()) return false;
      next_ = text_->data();
      end_ = next_ + text_->size();
      offset_ = text_->size();
      return true;
    }
    const int64_t got = file_->ReadAt(offset_, buffer_, sizeof(buffer_));
    if (got <= 0) {
      failed_ = failed_ || got < 0;
      return false;
    }
    offset_ += static_cast<uint64_t>(got);
    next_ = buffer_;
    end_ = buffer_ + got;
    return true;
  }

  const std::string* text_;
  const WinInputFile* file_;
  mutable const char* next_ = nullptr;
  mutable const char* end_ = nullptr;
  mutable uint64_t offset_ = 0;  // bytes read so far
  mutable bool failed_ = false;
  mutable char buffer_[65536];
};

// The parser's whitespace skip over a script's blocks, without a test of
// the block's end for every character through Peek and Take.
template <>
inline void rapidjson::SkipWhitespace(GScriptStream& stream) {
  stream.SkipWhitespace();
}

// A string, name or number longer than kMaxScriptTokenBytes, thrown out of
// the parser where its bytes pass the limit (`offset` into the text), so
// that a token without end is refused as it is read.
struct GScriptTokenTooLong {
  size_t offset = 0;
};

// The parser's stack (the nesting of containers, a string being decoded),
// through a type of our own: RapidJSON's own stack starts without a block
// and works out whether its first push fits from a null pointer, which is
// undefined and which the undefined-behaviour checker stops at. This one
// holds its block from the start, and counts the characters of the token
// being read (a string, a name or a number's text, pushed a character at a
// time with nothing else between): past kMaxScriptTokenBytes (and its
// terminating zero) it throws GScriptTokenTooLong. The parser is handed the
// tag of its stream, for the offset.
struct GScriptParserStackTag {
  const GScriptStream* stream = nullptr;
};

template <>
class rapidjson::internal::Stack<GScriptParserStackTag> {
 public:
  Stack(GScriptParserStackTag* tag, size_t capacity)
      : stream_(tag != nullptr ? tag->stream : nullptr), bytes_(std::max<size_t>(capacity, 64)) {}
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  void Clear() {
    size_ = 0;
    token_ = 0;
  }

  // Room for `count` T on top; valid until the next push.
  template <typename T>
  T* Push(size_t count = 1) {
    if constexpr (std::is_same_v<T, char>) {
      token_ += count;
      if (token_ > kMaxScriptTokenBytes + 1)
        throw GScriptTokenTooLong{stream_ != nullptr ? stream_->Tell() : 0};
    } else {
      token_ = 0;
    }
    const size_t at = size_;
    size_ += sizeof(T) * count;
    if (size_ > bytes_.size()) bytes_.resize(std::max(size_, bytes_.size() * 2));
    return reinterpret_cast<T*>(bytes_.data() + at);
  }
  template <typename T>
  T* Pop(size_t count) {
    assert(size_ >= sizeof(T) * count && "popped more than was pushed");
    token_ = 0;
    size_ -= sizeof(T) * count;
    return reinterpret_cast<T*>(bytes_.data() + size_);
  }
  template <typename T>
  T* Top() {
    assert(size_ >= sizeof(T) && "the top of an empty stack");
    return reinterpret_cast<T*>(bytes_.data() + size_ - sizeof(T));
  }

 private:
  const GScriptStream* stream_;
  std::vector<char> bytes_;
  size_t size_ = 0;
  size_t token_ = 0;  // the characters pushed since anything else was
};

using GScriptParser =
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, GScriptParserStackTag>;

// Iterative (deep nesting takes no depth of calls), UTF-8 checked, numbers
// as their text (the events convert them as a JSON value tree would).
inline constexpr unsigned kScriptParseFlags = rapidjson::kParseIterativeFlag |
                                              rapidjson::kParseValidateEncodingFlag |
                                              rapidjson::kParseNumbersAsStringsFlag;
