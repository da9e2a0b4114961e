// A page of a script as the parser's events, recorded as they come, and the
// direct reader that turns a clean page into its operations without
// building values first. Private to the script reader.
//
// The direct reader takes only what the checking reader (values, then the
// operation table's readers, GPrintScript.cpp) would take, and gives the
// same operations bit for bit; anything else, from a wrong type to a field
// given twice or a font that cannot be used, makes it answer false, and the
// events are replayed into values for the checking reader, which finds the
// problem and says it in its words. So the messages have one source, and a
// script of clean pages is read without values. What each direct reader
// buys: zrprint_bench ReadScript (GScriptReading turns them off).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zrprint/GPrintScript.h"

class GImageCache;
class GScriptTape;
class GPageEventWatch;

// Limits on what a script holds. Coordinates and sizes are kept well inside
// what 28.4 fixed-point device coordinates hold at the highest resolution.
constexpr double kMaxScriptCoordinate = 100000;
constexpr size_t kMaxScriptPages = 10000;
constexpr size_t kMaxScriptOperations = 100000;
constexpr size_t kMaxScriptPoints = 100000;
constexpr double kMaxScriptFontSize = 1000;
constexpr size_t kMaxScriptTextUnits = 10000;
// Arrays and objects inside each other (a page's deepest, a point of a
// path's segment, is 11 deep with the root): held to this as they are read,
// so that text nested without end is refused at once.
constexpr size_t kMaxScriptNesting = 100;
// The bytes of one string, name or number as the text writes it, refused as
// they are read: a page's text limit (kMaxScriptValueText) and the title's
// (kMaxScriptTextUnits characters) are counted once a string is whole.
constexpr size_t kMaxScriptTokenBytes = size_t{1} << 20;

// A file named by the script: relative names are taken from the script's
// directory.
std::filesystem::path ScriptFile(const std::filesystem::path& base, const std::string& name);

// Joins each run of segments of one kind into its first: lines after lines
// draw as one list of lines, curves after curves as one list of curves (the
// engine's path joins them alike). A figure of many short segments is then
// held as its points, each segment's list taking a block of its own no
// more. Each joined list is made at its size.
void JoinSegments(std::vector<GScriptSegment>* segments);

// Whether the font file can be used (a TrueType file the engine makes a font
// of): empty when it can, else the reason, to follow the operation's place
// in a message. Each file is opened and made a font of once, whatever the
// number of text operations and of spellings of its path.
std::string FontFileProblem(const std::filesystem::path& path, GCheckedFonts& checked);

// The hatch style a script names ("horizontal", "vertical",
// "forward-diagonal", "backward-diagonal", "cross", "diagonal-cross"); false
// for any other name.
bool HatchStyleNamed(std::string_view name, GHatchStyle* style);

// What reading a page straight from its text came to.
enum class GPageTextRead : uint8_t {
  kRead,      // the page, whole
  kNotTaken,  // the text holds what the events' reading must see to
  kBlockEnd   // the text read ends before the page does
};

class GScriptPageEvents {
 public:
  enum class Type : uint8_t {
    kNull,
    kBoolean,
    kInteger,
    kUnsigned,
    kFloat,
    kString,
    kKey,
    kStartObject,
    kEndObject,
    kStartArray,
    kEndArray
  };
  // The names of the fields a page's objects have, for a member's name to
  // be known by its number: the operations' fields (in the order of the
  // direct reader's field bits), then the others.
  enum Name : uint8_t {
    kFrom,
    kTo,
    kPen,
    kPoints,
    kBrush,
    kFillMode,
    kRect,
    kRadius,
    kStartAngle,
    kSweepAngle,
    kFigures,
    kRectangles,
    kFile,
    kAt,
    kSize,
    kFont,
    kString,
    kColor,
    kAngle,
    kExtra,
    kUnderline,
    kStrikeOut,
    kBold,
    kItalic,
    kBackground,
    kOp,
    kComment,
    kOperations,
    kWidth,
    kStyle,
    kHatch,
    kStart,
    kSegments,
    kClosed,
    kLines,
    kBeziers,
    kNameCount,
    kOtherName = 0xFF
  };
  // The number of a known name, kOtherName for any other.
  static Name NameOf(std::string_view text);
  static std::string_view NameText(Name name);
  // NameOf for a text with at least 16 bytes readable from its start.
  static Name NameOfBefore16(std::string_view text);
  // The same, inline for the known names of up to eight bytes (those a
  // page's objects have most), NameOfBefore16 for any other.
  [[gnu::always_inline]] static Name ShortNameOfBefore16(std::string_view text) {
    const size_t size = text.size();
    if (size - 1 >= 8) return NameOfBefore16(text);
    uint64_t low = 0;
    std::memcpy(&low, text.data(), 8);
    low &= ~uint64_t{0} >> (8 * (8 - size));
    const ShortName& slot = kShortNames[ShortNameSlot(low, size)];
    if (slot.low == low && slot.size == size) return slot.name;
    return NameOfBefore16(text);
  }

  struct Event {
    Type type;
    Name name;        // a member's name, when it is known (its text is not kept)
    uint32_t length;  // a string's or an unknown name's bytes
    union {
      int64_t integer;  // booleans and integers
      uint64_t unsignedValue;
      double number;
      uint32_t first;  // a string's or a name's first byte in the text
    };
  };

  // The events recorded.
  size_t Count() const { return count_; }

  // Drops the events before.
  void Clear() {
    count_ = 0;
    text_.clear();
  }
  [[gnu::always_inline]] void AddNull() { Push(Type::kNull).integer = 0; }
  [[gnu::always_inline]] void AddBoolean(bool value) {
    Push(Type::kBoolean).integer = value ? 1 : 0;
  }
  [[gnu::always_inline]] void AddInteger(int64_t value) { Push(Type::kInteger).integer = value; }
  [[gnu::always_inline]] void AddUnsigned(uint64_t value) {
    Push(Type::kUnsigned).unsignedValue = value;
  }
  [[gnu::always_inline]] void AddFloat(double value) { Push(Type::kFloat).number = value; }
  [[gnu::always_inline]] void AddString(std::string_view text) { AddText(Type::kString, text); }
  void AddKey(std::string_view text) {
    const Name name = NameOf(text);
    if (name == kOtherName) {
      AddText(Type::kKey, text);
    } else {
      Push(Type::kKey).name = name;
    }
  }
  // The same as AddKey, for a name with at least 16 bytes readable from
  // its start (the text after it): the known names are found by whole
  // words then.
  void AddKeyBefore16(std::string_view text) {
    const Name name = NameOfBefore16(text);
    if (name == kOtherName) {
      AddText(Type::kKey, text);
    } else {
      Push(Type::kKey).name = name;
    }
  }
  [[gnu::always_inline]] void AddStart(bool array) {
    Push(array ? Type::kStartArray : Type::kStartObject).integer = 0;
  }
  [[gnu::always_inline]] void AddEnd(bool array) {
    Push(array ? Type::kEndArray : Type::kEndObject).integer = 0;
  }

  // Adds events through a cursor of its own, which a reader adding many in
  // a row keeps in registers (stores through the page could otherwise
  // reach its count). The page holds them once Done is called; nothing else
  // adds to the page meanwhile.
  class Writer {
   public:
    explicit Writer(GScriptPageEvents& events) : events_(events) { Load(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Done() { events_.count_ = static_cast<size_t>(next_ - events_.events_.data()); }

    [[gnu::always_inline]] void AddNull() { Push(Type::kNull, kOtherName, 0).integer = 0; }
    [[gnu::always_inline]] void AddBoolean(bool value) {
      Push(Type::kBoolean, kOtherName, 0).integer = value ? 1 : 0;
    }
    [[gnu::always_inline]] void AddInteger(int64_t value) {
      Push(Type::kInteger, kOtherName, 0).integer = value;
    }
    [[gnu::always_inline]] void AddUnsigned(uint64_t value) {
      Push(Type::kUnsigned, kOtherName, 0).unsignedValue = value;
    }
    [[gnu::always_inline]] void AddFloat(double value) {
      Push(Type::kFloat, kOtherName, 0).number = value;
    }
    [[gnu::always_inline]] void AddString(std::string_view text) { AddText(Type::kString, text); }
    // A member's name with at least 16 bytes readable from its start.
    [[gnu::always_inline]] void AddKeyBefore16(std::string_view text) {
      const Name name = ShortNameOfBefore16(text);
      if (name == kOtherName) {
        AddText(Type::kKey, text);
      } else {
        Push(Type::kKey, name, 0).integer = 0;
      }
    }
    [[gnu::always_inline]] void AddKey(std::string_view text) {
      const Name name = NameOf(text);
      if (name == kOtherName) {
        AddText(Type::kKey, text);
      } else {
        Push(Type::kKey, name, 0).integer = 0;
      }
    }
    [[gnu::always_inline]] void AddStart(bool array) {
      Push(array ? Type::kStartArray : Type::kStartObject, kOtherName, 0).integer = 0;
    }
    [[gnu::always_inline]] void AddEnd(bool array) {
      Push(array ? Type::kEndArray : Type::kEndObject, kOtherName, 0).integer = 0;
    }

   private:
    [[gnu::always_inline]] Event& Push(Type type, Name name, uint32_t length) {
      if (next_ == limit_) Grow();
      Event& event = *next_++;
      // The type, name and length as one store.
      static_assert(offsetof(Event, type) == 0 && offsetof(Event, name) == 1 &&
                    offsetof(Event, length) == 4 && std::endian::native == std::endian::little);
      const uint64_t head = uint64_t{static_cast<uint8_t>(type)} |
                            uint64_t{static_cast<uint8_t>(name)} << 8 | uint64_t{length} << 32;
      std::memcpy(&event, &head, sizeof head);
      return event;
    }
    [[gnu::always_inline]] void AddText(Type type, std::string_view text) {
      Push(type, kOtherName, static_cast<uint32_t>(text.size())).first =
          static_cast<uint32_t>(events_.text_.size());
      events_.text_.append(text);
    }
    [[gnu::noinline]] void Grow() {
      Done();
      events_.Grow();
      Load();
    }
    void Load() {
      next_ = events_.events_.data() + events_.count_;
      limit_ = events_.events_.data() + events_.capacity_;
    }

    GScriptPageEvents& events_;
    Event* next_ = nullptr;
    Event* limit_ = nullptr;
  };

  // The events again into `tape`, as one value (the tape is begun first).
  void Replay(GScriptTape& tape) const { ReplayRange(tape, 0, count_); }
  // Events [first, last), one whole value, into `tape` (begun first).
  void ReplayRange(GScriptTape& tape, size_t first, size_t last) const;

  // What reading a page's operations uses besides its events: the script's
  // directory (relative file names) and the images and fonts met so far.
  //
  // `fontFiles` keeps, for the reading of one script, the font names met
  // and the files they name once checked: the same few faces are named
  // again and again.
  struct FontFile {
    std::string name;  // as the script gives it
    std::string path;  // the file, checked
  };
  struct Context {
    const std::filesystem::path& base;
    GImageCache& images;
    GCheckedFonts& fonts;
    std::vector<FontFile>& fontFiles;
  };
  // The page the events hold, into `*page` (whose operations' storage is
  // reused), when the checking reader takes it; false otherwise, with
  // `*page` in no particular state.
  bool ReadPage(const Context& context, GScriptPage* page) const;
  // Events [first, last), one operation's object, read into `*op` (whose
  // storage is reused) as ReadPage reads each operation: false for one the
  // checking reader must read, `*op` then in no particular state.
  bool ReadOperation(const Context& context, size_t first, size_t last, GScriptOperation* op) const;
  // Whether the events are those of a page of "operations" alone, an empty
  // array: what the page holds besides its operations, once a watch
  // (GPageEventWatch) has handed them on, is then fine.
  bool PlainPage() const;

  // The page whose object starts before `*at`, read from its text up to
  // `end` straight into `*page` (whose operations' storage is reused) with
  // no events between: kRead, `*at` then past the object's end, for a page
  // that ReadPage would read from the events of the same text, giving the
  // same operations. It takes only plain text (no escape, no byte past
  // ASCII, the usual forms of numbers, "op" first, no "comment"); for
  // anything else, or a page that goes past `end`, its answer says so and
  // `*page` is in no particular state.
  static GPageTextRead ReadPageText(const Context& context, const char** at, const char* end,
                                    GScriptPage* page);

 private:
  // A known name of up to eight bytes in the slot its bytes (zeros after
  // it) and length hash to: a slot holds one name, the others are found by
  // NameOfBefore16.
  struct ShortName {
    uint64_t low = 0;
    size_t size = 0;  // 0: no name
    Name name = kOtherName;
  };
  static constexpr size_t ShortNameSlot(uint64_t low, size_t size) {
    return static_cast<size_t>(((low + size) * 0x9E3779B97F4A7C15ull) >> 57);
  }
  static const std::array<ShortName, 128> kShortNames;

  [[gnu::always_inline]] Event& Push(Type type) {
    // The storage grows by doubling and is kept: no call per event.
    if (count_ == capacity_) Grow();
    Event& event = events_[count_++];
    event.type = type;
    event.name = kOtherName;
    event.length = 0;
    return event;
  }
  [[gnu::always_inline]] void AddText(Type type, std::string_view text) {
    Event& event = Push(type);
    event.first = static_cast<uint32_t>(text_.size());
    event.length = static_cast<uint32_t>(text.size());
    text_.append(text);
  }

  friend class GPageEventReader;
  friend class GPageEventWatch;
  [[gnu::noinline]] void Grow() {
    events_.resize(std::max<size_t>(1024, events_.size() * 2));
    capacity_ = events_.size();
  }

  std::vector<Event> events_;
  size_t count_ = 0;     // the events recorded; those after them are spare
  size_t capacity_ = 0;  // events_.size(), kept at hand
  std::string text_;
};

// Watches a page's events while they are recorded, so that a page is never
// held whole as events and a script that breaks a limit is refused where
// it does, while it is read:
//   - each element of the page's "operations" is handed on as soon as it
//     is complete, and its events are dropped;
//   - the value of every "comment" is dropped for a null (no reader looks
//     at it);
//   - the limits are counted as the elements come: the operations of the
//     page, the points of a list and of a path's figures, the rectangles of
//     a clip; any other array is held to the same count, and an operation
//     (or what the page holds besides its operations) to kMaxScriptValues
//     events and kMaxScriptValueText bytes of text, more than any the
//     readers take.
// So the events held are those of one operation and of the page's other
// members, whatever the page's length.
constexpr size_t kMaxScriptValues = 4000000;
constexpr size_t kMaxScriptValueText = size_t{1} << 20;

class GPageEventWatch {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // Element `index` of the page's "operations" is complete as events
    // [first, last) of `events`; they are dropped when this returns.
    virtual void OperationDone(const GScriptPageEvents& events, size_t index, size_t first,
                               size_t last) = 0;
    // Another "operations" member began: the last one counts, so the
    // operations handed on before are void.
    virtual void OperationsAgain() = 0;
  };

  // A page begins: its events were cleared, and the first taken will be
  // its own start.
  void Start();
  // Takes the events recorded since the last call. False at the first
  // limit broken, with what was broken in `*broken`, after the page's own
  // place (", operation 3 (\"polyline\"): 'points' holds more than 100000
  // points"). Events are left out, but the order of those kept is theirs.
  bool Take(GScriptPageEvents& events, Listener& listener, std::string* broken);
  // The elements of the page's (last) "operations" so far.
  size_t Operations() const { return operations_; }

 private:
  enum class Role : uint8_t {
    kOther,         // a container no limit is counted in but the general one
    kPage,          // the page's object
    kOperations,    // the page's "operations"
    kOperation,     // an operation's object
    kPoints,        // "points" of an operation
    kRectangles,    // "rectangles" of an operation
    kFigures,       // "figures" of an operation
    kFigure,        // one of its objects
    kSegments,      // a figure's "segments"
    kSegment,       // one of its objects
    kSegmentPoints  // a segment's "lines" or "beziers"
  };
  struct Frame {
    Role role;
    bool array;
    size_t count;  // the elements read
  };

  // The place of the operation being read, after the page's.
  std::string OperationPlace() const;

  std::vector<Frame> frames_;
  size_t scanned_ = 0;                                           // the events taken, as kept
  size_t textScanned_ = 0;                                       // their text
  GScriptPageEvents::Name key_ = GScriptPageEvents::kOtherName;  // the member's name just read
  size_t skipping_ = 0;  // the nesting of a comment's value being dropped
  bool sawOperations_ = false;
  size_t operations_ = 0;
  // The operation being read: where its events and text start, the text of
  // its "op" (its place in messages names a known kind), and the points of
  // its figures.
  bool inOperation_ = false;
  size_t operationFirst_ = 0;
  size_t operationText_ = 0;
  size_t operationDepth_ = 0;
  std::string kind_;
  size_t figurePoints_ = 0;
};
