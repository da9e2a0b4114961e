// PclTemplateWriter: expands the PCL 5e back end's command templates.
//
// A template is a short text in which "#hh" stands for one byte in
// hexadecimal, "%%" for '%', "%0" for a zero byte, and "%f expr %Xw" for the
// value of a reverse-Polish expression over the eight registers A-H written
// in format X with width w:
//   A decimal (w '0' as needed, '1'-'7' zero-padded to w characters),
//   F fixed point with w-'0' fraction digits (at most four: '5'-'9' give
//     four),
//   G a GL/2 encoded-polyline number with w-'0' fraction bits,
//   I big-endian and H little-endian bytes (w '1'-'3' low bytes, '0'/'4'
//   all four), s nothing (and no width character).
// "%i expr %Xw" evaluates the same way and, when the integer part is 0,
// skips to the matching "%e"; "%e" met while running skips to the matching
// "%E". "%R%Xw" writes register R, "%123%Xw" the literal 123. Any other
// character is copied. Expressions: registers, numbers ("1016", "0.5"),
// + - * / < = > (a missing left operand is 0), '!' (logical not), 'i'
// (truncate); blanks and commas separate.
//
// Templates come from the back end and also from printer models (page-size
// texts, resident fonts' selection strings), so the writer is safe on any
// text: it never reads past the terminating NUL (a '#' or '%' cut short by
// the end writes nothing more), the stack holds at most kStackSize values
// (pushes beyond it are dropped, pops from an empty stack give 0), number
// literals are bounded, a division by 0 gives 0 and every real becomes an
// integer by saturating truncation.
#pragma once

#include <cstdint>
#include <string>

struct PclStream;

class PclTemplateWriter {
 public:
  static constexpr int32_t kStackSize = 100;
  static constexpr int32_t kRegisterCount = 8;

  PclTemplateWriter() { Clear(); }

  // No template, every register 0.
  void Clear();
  void SetStream(PclStream* stream) { stream_ = stream; }
  PclStream* GetStream() const { return stream_; }
  // The template the next run expands (NUL-terminated; null: nothing).
  void SetTemplate(const char* text) { template_ = text; }
  const char* GetTemplate() const { return template_; }

  // Register `name` ('A'-'H'; others are ignored, or read as 0).
  void Set(char name, int32_t value);
  int32_t Get(char name) const;

  // Expands the template into the stream; the bytes produced, also those a
  // stream in error drops.
  int32_t WriteTemplate();
  // Sets the template and expands it into the stream.
  int32_t Write(const char* text) {
    SetTemplate(text);
    return WriteTemplate();
  }
  // Expands the template into `buffer` from its first byte; bytes past
  // `capacity` are counted but not stored. The bytes produced.
  int32_t CaptureTemplate(uint8_t* buffer, int32_t capacity);

  // Whether `text` expands cleanly, for templates read from printer models:
  // every "#" followed by two hexadecimal digits, every "%" by a known
  // directive, expressions of known tokens that never pop an empty stack nor
  // push past kStackSize and leave a value, number literals within their
  // digits, a format letter with a width it takes after every value, and
  // each "%i" closed by "%e" and "%E". Empty when it does, else what is
  // wrong and at which offset.
  static std::string Check(const char* text);

 private:
  int32_t Run();
  void Emit(uint8_t byte);
  void EmitText(const char* text);
  // Evaluates from `position` to the next '%' (or the end); the position
  // is left on that '%'.
  float Evaluate(int32_t& position);
  // Writes `integer` / `real` in format `letter` with width `width`.
  void Format(char letter, char width, int32_t integer, float real);
  // From `position`, skips to just after the matching "%e" (`target` 'e')
  // or "%E" (`target` 'E'), or to the end.
  void Skip(int32_t& position, char target);
  void Push(float value);
  float Pop();

  const char* template_ = nullptr;
  int32_t length_ = 0;
  PclStream* stream_ = nullptr;
  uint8_t* capture_ = nullptr;
  int32_t captureCapacity_ = 0;
  int32_t count_ = 0;
  int32_t streamMode_ = 1;
  int32_t registers_[kRegisterCount] = {};
  float stack_[kStackSize] = {};
  int32_t stackIndex_ = 0;
};
