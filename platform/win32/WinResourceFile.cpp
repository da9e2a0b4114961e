/*
 * Turns a line-based text source into a table of binary resource records, and moves such a table
 * to and from one flat file. WinParseResourceSource picks a branch by each line's leading keyword
 * and stores encoded records under a key of type and ID. WinWriteResourceFile lays the records out
 * behind a fixed head; WinReadResourceFile takes them back and runs dialogs, bitmaps and cursors
 * through their decoders first. The dialog encoder and decoder must mirror each other, because the
 * parser adds a control by decoding the stored dialog, appending the control and encoding it
 * again. A failed parse or read leaves the table empty.
 */
#include "win32/WinResourceFile.h"

#include <algorithm>
#include <cstring>

#include "rw/RWWString.h"
#include "win32/WinBytesPriv.h"
#include "win32/WinDib.h"
#include "win32/WinVersion.h"

namespace {

// Four separate characters, so sizeof gives 4 and no terminating zero is written or compared.
constexpr char kMagic[4] = {'Z', 'R', 'R', 'S'};
constexpr uint16_t kVersion = 1;
// 4 bytes of magic, 2 of version, 2 that must be zero and 4 of record count; WinWriteResourceFile
// writes them in this order.
constexpr size_t kHeadSize = 12;
// 2 bytes of type, 2 of ID and 4 of length, ahead of the record's own bytes.
constexpr size_t kRecordHeadSize = 8;

// The carriage return counts as a blank so that lines ending in CR LF parse like lines ending in
// LF; the line feed is already cut off by then.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The quoted text starting at `line[*at]` (the opening quote) with its
// escapes resolved; false when it is not closed or an escape is unknown.
bool ReadQuoted(std::string_view line, size_t* at, std::string* text) {
  if (*at >= line.size() || line[*at] != '"') return false;
  // `*at` moves past the closing quote only on success; on failure `text` may already hold the
  // characters read so far.
  for (size_t i = *at + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      *at = i + 1;
      return true;
    }
    if (c != '\\') {
      text->push_back(c);
      continue;
    }
    // Steps to the escaped character; a backslash that ends the line has none, so the text counts
    // as not closed.
    if (++i == line.size()) return false;
    switch (line[i]) {
      case '"':
      case '\\':
        text->push_back(line[i]);
        break;
      case 'n':
        text->push_back('\n');
        break;
      case 't':
        text->push_back('\t');
        break;
      default:
        return false;
    }
  }
  return false;
}

// One "string ID "text"" line into (ID, text); a message when it is not one.
bool ParseStringEntry(std::string_view line, uint16_t* id, std::string* text, std::string* why) {
  size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < line.size() && IsBlank(line[at])) ++at;
  };
  skipBlanks();
  constexpr std::string_view kKeyword = "string";
  if (line.substr(at, kKeyword.size()) != kKeyword) {
    *why = "expected 'string'";
    return false;
  }
  at += kKeyword.size();
  // Without this test "string5" would be read as the keyword followed by the ID 5.
  if (at >= line.size() || !IsBlank(line[at])) {
    *why = "expected a blank after 'string'";
    return false;
  }
  skipBlanks();
  uint32_t value = 0;
  size_t digits = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
    value = value * 10 + static_cast<uint32_t>(line[at] - '0');
    // Stopping at the first value over 65535 keeps a long run of digits from wrapping round to a
    // valid ID: the largest value reached is 65535 * 10 + 9 = 655359.
    if (value > 0xFFFF) break;
  }
  if (digits == 0 || value == 0 || value > 0xFFFF) {
    *why = "the ID must be a number from 1 to 65535";
    return false;
  }
  skipBlanks();
  if (!ReadQuoted(line, &at, text)) {
    *why = "expected a quoted text with \\\" \\\\ \\n or \\t escapes";
    return false;
  }
  skipBlanks();
  if (at != line.size()) {
    *why = "unexpected characters after the text";
    return false;
  }
  *id = static_cast<uint16_t>(value);
  return true;
}

// The blank-separated words of a line; a quoted word keeps its quotes off
// and is marked quoted. False when a quote is not closed.
struct Word {
  std::string text;
  bool quoted = false;
};

// Appends to `words`, and keeps an empty quoted text as a word of its own, so callers can count
// words to check a line's shape. A line of blanks gives no words and succeeds.
bool SplitWords(std::string_view line, std::vector<Word>* words) {
  size_t at = 0;
  while (true) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) return true;
    Word word;
    // Only a quote at the start of a word opens a quoted one, and that word ends at its closing
    // quote: "a""b" gives two words, while a quote inside an unquoted word is an ordinary
    // character.
    if (line[at] == '"') {
      word.quoted = true;
      if (!ReadQuoted(line, &at, &word.text)) return false;
    } else {
      while (at < line.size() && !IsBlank(line[at])) word.text.push_back(line[at++]);
    }
    words->push_back(std::move(word));
  }
}

// A decimal or 0x hexadecimal number, possibly negative, within [low, high].
bool ParseNumber(const Word& word, int64_t low, int64_t high, int64_t* value) {
  // A quoted word is text even when it holds digits, so "12" in quotes is refused where a number
  // is due.
  if (word.quoted || word.text.empty()) return false;
  std::string_view text = word.text;
  const bool negative = text[0] == '-';
  if (negative) text.remove_prefix(1);
  int base = 10;
  // The prefix is looked for after the sign is removed, so -0x10 gives -16. A bare 0x keeps base
  // 10 and then fails on its x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Ten digits, leading zeros included, stay far inside int64_t even in base 16 (below 2^40), so
  // the loop cannot overflow and the range test below sees the true value.
  if (text.empty() || text.size() > 10) return false;
  int64_t result = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    result = result * base + digit;
  }
  if (negative) result = -result;
  if (result < low || result > high) return false;
  *value = result;
  return true;
}

// Reads four words from `first` on without checking that they exist, so the caller must test the
// word count beforehand. Outputs before the bad word are already written when it fails.
bool ParseRect(const std::vector<Word>& words, size_t first, int16_t* x, int16_t* y, int16_t* cx,
               int16_t* cy) {
  int16_t* out[4] = {x, y, cx, cy};
  for (size_t i = 0; i < 4; ++i) {
    int64_t value = 0;
    if (!ParseNumber(words[first + i], -32768, 32767, &value)) return false;
    *out[i] = static_cast<int16_t>(value);
  }
  return true;
}

// A count of 16-bit units, then the units, with no terminating zero: "Hi" takes 2 + 4 = 6 bytes.
void PutText(std::vector<uint8_t>* out, const std::u16string& text) {
  WinPut16(out, static_cast<uint16_t>(text.size()));
  for (const char16_t unit : text) WinPut16(out, static_cast<uint16_t>(unit));
}

// Negative coordinates go out as their 16-bit pattern, -1 as 0xFFFF, and the cast in
// WinDecodeDialog turns them back.
void PutRect(std::vector<uint8_t>* out, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  for (const int16_t v : {x, y, cx, cy}) WinPut16(out, static_cast<uint16_t>(v));
}

// "A.B.C.D": four numbers from 0 to 65535.
bool ParseVersionNumber(const Word& word, uint16_t parts[4]) {
  if (word.quoted) return false;
  std::string_view text = word.text;
  for (size_t i = 0; i < 4; ++i) {
    const size_t dot = text.find('.');
    // The first three parts must be followed by a dot and the fourth must not: 1.2.3 fails at its
    // third part, 1.2.3.4.5 at its fourth, where "4.5" still holds a dot.
    if ((i < 3) == (dot == std::string_view::npos)) return false;
    Word part;
    part.text = std::string(text.substr(0, dot));
    int64_t value = 0;
    // The sign is refused here because ParseNumber would take "-0" as 0, which is within the
    // range.
    if (part.text.empty() || part.text[0] == '-' || !ParseNumber(part, 0, 0xFFFF, &value))
      return false;
    parts[i] = static_cast<uint16_t>(value);
    text = i < 3 ? text.substr(dot + 1) : std::string_view();
  }
  return true;
}

}  // namespace

// The order is caption, rectangle, item count, then for each item its ID, class name length and
// bytes, style, text and rectangle. A dialog with no caption and no items takes 2 + 8 + 2 = 12
// bytes. Any change of order or width must be made in WinDecodeDialog too.
std::vector<uint8_t> WinEncodeDialog(const WinDialogTemplate& dialog) {
  std::vector<uint8_t> out;
  PutText(&out, dialog.caption);
  PutRect(&out, dialog.x, dialog.y, dialog.cx, dialog.cy);
  WinPut16(&out, static_cast<uint16_t>(dialog.items.size()));
  for (const WinDialogItem& item : dialog.items) {
    WinPut16(&out, item.id);
    WinPut16(&out, static_cast<uint16_t>(item.className.size()));
    out.insert(out.end(), item.className.begin(), item.className.end());
    WinPut32(&out, item.style);
    PutText(&out, item.text);
    PutRect(&out, item.x, item.y, item.cx, item.cy);
  }
  return out;
}

// Every read is preceded by a length check, so bytes cut short at any point give false. `dialog`
// may then be partly filled, and callers must not use it.
bool WinDecodeDialog(const std::vector<uint8_t>& bytes, WinDialogTemplate* dialog) {
  *dialog = WinDialogTemplate();
  size_t at = 0;
  // `at` never passes the end, so the subtraction cannot wrap; comparing what is left also avoids
  // adding to `at`. get16 does not check for itself and relies on a call of this.
  const auto have = [&](size_t count) { return bytes.size() - at >= count; };
  const auto get16 = [&] {
    const uint16_t value = WinGet16(bytes.data() + at);
    at += 2;
    return value;
  };
  const auto getText = [&](std::u16string* text) {
    if (!have(2)) return false;
    const uint16_t units = get16();
    // Checks the whole text at once, so the loop below can read its units without further tests.
    if (!have(2u * units)) return false;
    for (uint16_t i = 0; i < units; ++i) text->push_back(static_cast<char16_t>(get16()));
    return true;
  };
  const auto getRect = [&](int16_t* x, int16_t* y, int16_t* cx, int16_t* cy) {
    if (!have(8)) return false;
    *x = static_cast<int16_t>(get16());
    *y = static_cast<int16_t>(get16());
    *cx = static_cast<int16_t>(get16());
    *cy = static_cast<int16_t>(get16());
    return true;
  };
  if (!getText(&dialog->caption) || !getRect(&dialog->x, &dialog->y, &dialog->cx, &dialog->cy) ||
      !have(2))
    return false;
  const uint16_t count = get16();
  for (uint16_t i = 0; i < count; ++i) {
    WinDialogItem item;
    if (!have(4)) return false;
    item.id = get16();
    const uint16_t classLength = get16();
    // Covers the class name and the 4 bytes of style behind it, which are both read before the
    // next check.
    if (!have(classLength + 4u)) return false;
    item.className.assign(reinterpret_cast<const char*>(bytes.data() + at), classLength);
    at += classLength;
    item.style = WinGet32(bytes.data() + at);
    at += 4;
    if (!getText(&item.text) || !getRect(&item.x, &item.y, &item.cx, &item.cy)) return false;
    dialog->items.push_back(std::move(item));
  }
  // Bytes left over after the last item make the record invalid as well.
  return at == bytes.size();
}

// The record is two 16-bit hot spot coordinates followed by the picture. The output is reset first
// and filled only after all checks, so a failure leaves it empty.
bool WinDecodeCursor(const std::vector<uint8_t>& bytes, WinCursorResource* cursor) {
  *cursor = WinCursorResource();
  if (bytes.size() < 4) return false;
  const uint16_t hotX = WinGet16(bytes.data());
  const uint16_t hotY = WinGet16(bytes.data() + 2);
  WinDibImage image;
  std::string why;
  // The picture is decoded just for its size and to prove it readable; the undecoded bytes are
  // what is kept. Coordinates count from 0, so in a picture 32 wide 31 is the last valid hotX.
  if (!WinDecodeDib(bytes.data() + 4, bytes.size() - 4, &image, &why) || hotX >= image.width ||
      hotY >= image.height)
    return false;
  cursor->hotX = hotX;
  cursor->hotY = hotY;
  cursor->dib.assign(bytes.begin() + 4, bytes.end());
  return true;
}

bool WinParseResourceSource(std::string_view source, WinResourceTable* table, std::string* error,
                            const WinResourceFileReader& readFile) {
  table->clear();
  size_t lineNumber = 0;
  // 0 means no dialog yet, which is unambiguous because dialog IDs start at 1.
  uint16_t currentDialog = 0;
  bool hasVersion = false;
  // Collected across lines and encoded into the table only after the last one, since version
  // strings may follow anywhere below the version line.
  WinVersionResource version;
  while (!source.empty()) {
    ++lineNumber;
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    // The last line may lack a line feed: find then gives npos, the line is all that remains, and
    // the empty source ends the loop.
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    const std::string_view rest = line.substr(first);
    if (rest.substr(0, 7) == "bitmap ") {
      const auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        table->clear();
        return false;
      };
      std::vector<Word> words;
      int64_t id = 0;
      if (!SplitWords(rest, &words) || words.size() != 3 ||
          !ParseNumber(words[1], 1, 0xFFFF, &id) || !words[2].quoted || words[2].text.empty())
        return fail("expected bitmap ID \"file\"");
      std::vector<uint8_t> file, dib;
      std::string why;
      // A reader is needed only by lines that name a file; a source without bitmap or cursor lines
      // parses with none.
      if (!readFile || !readFile(words[2].text, &file))
        return fail("cannot read the bitmap file \"" + words[2].text + "\"");
      if (!WinDibFromBmpFile(file, &dib, &why)) return fail(words[2].text + ": " + why);
      // emplace leaves an existing entry alone and reports it, which is how a repeated ID is
      // caught. IDs compare as numbers, so 16 and 0x10 collide.
      if (!table
               ->emplace(std::make_pair(kWinResourceBitmap, static_cast<uint16_t>(id)),
                         std::move(dib))
               .second)
        return fail("bitmap " + std::to_string(id) + " is given twice");
      continue;
    }
    if (rest.substr(0, 7) == "cursor ") {
      const auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        table->clear();
        return false;
      };
      std::vector<Word> words;
      int64_t id = 0, hotX = 0, hotY = 0;
      if (!SplitWords(rest, &words) || words.size() != 5 ||
          !ParseNumber(words[1], 1, 0xFFFF, &id) || !words[2].quoted || words[2].text.empty() ||
          !ParseNumber(words[3], 0, 0xFFFF, &hotX) || !ParseNumber(words[4], 0, 0xFFFF, &hotY))
        return fail("expected cursor ID \"file\" HOTX HOTY");
      std::vector<uint8_t> file, dib;
      std::string why;
      if (!readFile || !readFile(words[2].text, &file))
        return fail("cannot read the cursor file \"" + words[2].text + "\"");
      if (!WinDibFromBmpFile(file, &dib, &why)) return fail(words[2].text + ": " + why);
      // The hot spot, then the picture.
      std::vector<uint8_t> record(4 + dib.size());
      // Written low byte first, as WinDecodeCursor reads them back: 258 becomes the bytes 2 and 1.
      const uint16_t hot[2] = {static_cast<uint16_t>(hotX), static_cast<uint16_t>(hotY)};
      for (size_t i = 0; i < 2; ++i) {
        record[2 * i] = static_cast<uint8_t>(hot[i] & 0xFF);
        record[2 * i + 1] = static_cast<uint8_t>(hot[i] >> 8);
      }
      std::copy(dib.begin(), dib.end(), record.begin() + 4);
      WinCursorResource decoded;
      // Uses the same decoder as WinReadResourceFile, so a cursor that the file reader would
      // refuse is reported here with its line number.
      if (!WinDecodeCursor(record, &decoded))
        return fail("cursor " + std::to_string(id) + ": the hot spot (" + std::to_string(hotX) +
                    ", " + std::to_string(hotY) + ") lies outside the picture");
      if (!table
               ->emplace(std::make_pair(kWinResourceCursor, static_cast<uint16_t>(id)),
                         std::move(record))
               .second)
        return fail("cursor " + std::to_string(id) + " is given twice");
      continue;
    }
    // The space belongs to each keyword, otherwise "version" would also match the start of
    // "versionstring".
    if (rest.substr(0, 8) == "version " || rest.substr(0, 14) == "versionstring ") {
      const auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        table->clear();
        return false;
      };
      std::vector<Word> words;
      if (!SplitWords(rest, &words)) return fail("a quoted text is not closed");
      // words[0] exists, because `rest` starts with one of the two keywords.
      if (words[0].text == "version") {
        int64_t language = 0, codePage = 0;
        if (words.size() != 5 || !ParseVersionNumber(words[1], version.fileVersion) ||
            !ParseVersionNumber(words[2], version.productVersion) ||
            !ParseNumber(words[3], 0, 0xFFFF, &language) ||
            !ParseNumber(words[4], 0, 0xFFFF, &codePage))
          return fail("expected version A.B.C.D A.B.C.D LANGUAGE CODEPAGE");
        if (hasVersion) return fail("the version is given twice");
        hasVersion = true;
        version.language = static_cast<uint16_t>(language);
        version.codePage = static_cast<uint16_t>(codePage);
        continue;
      }
      if (words.size() != 3 || !words[1].quoted || words[1].text.empty() || !words[2].quoted)
        return fail("expected versionstring \"name\" \"text\"");
      // The version line must come first, and each string is added to the block it began.
      if (!hasVersion) return fail("a version string before the version line");
      const std::u16string name = RWUtf8ToUtf16(words[1].text);
      for (const auto& entry : version.strings) {
        if (entry.first == name)
          return fail("version string \"" + words[1].text + "\" is given twice");
      }
      version.strings.emplace_back(name, RWUtf8ToUtf16(words[2].text));
      // The block is encoded after each string only to test its size, so the error names the line
      // that made it too large; the result is thrown away.
      if (WinEncodeVersionBlock(version).empty())
        return fail("the version block grows past 65535 bytes");
      continue;
    }
    if (rest.substr(0, 7) == "dialog " || rest.substr(0, 8) == "control ") {
      const auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        table->clear();
        return false;
      };
      std::vector<Word> words;
      if (!SplitWords(rest, &words)) return fail("a quoted text is not closed");
      int64_t id = 0;
      if (words[0].text == "dialog") {
        WinDialogTemplate dialog;
        if (words.size() != 7 || !ParseNumber(words[1], 1, 0xFFFF, &id) || !words[2].quoted ||
            !ParseRect(words, 3, &dialog.x, &dialog.y, &dialog.cx, &dialog.cy))
          return fail("expected dialog ID \"caption\" X Y WIDTH HEIGHT");
        dialog.caption = RWUtf8ToUtf16(words[2].text);
        const auto key = std::make_pair(kWinResourceDialog, static_cast<uint16_t>(id));
        // Stored at once with no items, so a dialog without controls is complete; control lines
        // extend this record.
        if (!table->emplace(key, WinEncodeDialog(dialog)).second)
          return fail("dialog " + std::to_string(id) + " is given twice");
        // Stays set until the next dialog line, so string, bitmap or other lines may stand between
        // a dialog and its controls.
        currentDialog = key.second;
        continue;
      }
      WinDialogItem item;
      int64_t style = 0;
      if (words.size() != 9 || !ParseNumber(words[1], 0, 0xFFFF, &id) || !words[2].quoted ||
          !ParseNumber(words[3], 0, 0xFFFFFFFF, &style) || !words[4].quoted ||
          !ParseRect(words, 5, &item.x, &item.y, &item.cx, &item.cy))
        return fail("expected control ID \"class\" STYLE \"text\" X Y WIDTH HEIGHT");
      if (currentDialog == 0) return fail("a control outside a dialog");
      item.id = static_cast<uint16_t>(id);
      item.className = words[2].text;
      item.style = static_cast<uint32_t>(style);
      item.text = RWUtf8ToUtf16(words[4].text);
      // The entry exists, since `currentDialog` is set only after a dialog was stored; the
      // reference lets the grown record replace the old one in place.
      std::vector<uint8_t>& bytes = (*table)[{kWinResourceDialog, currentDialog}];
      WinDialogTemplate dialog;
      WinDecodeDialog(bytes, &dialog);
      dialog.items.push_back(std::move(item));
      bytes = WinEncodeDialog(dialog);
      continue;
    }
    uint16_t id = 0;
    std::string text;
    std::string why;
    // Any line that no branch above took ends up here, so an unknown keyword is reported as
    // "expected 'string'".
    if (!ParseStringEntry(line, &id, &text, &why)) {
      *error = "line " + std::to_string(lineNumber) + ": " + why;
      table->clear();
      return false;
    }
    const std::u16string wide = RWUtf8ToUtf16(text);
    std::vector<uint8_t> bytes;
    // A string record is bare UTF-16 units with neither count nor terminating zero; its length
    // comes from the record head. "Hi" gives 4 bytes, an empty text an empty record.
    for (const char16_t unit : wide) WinPut16(&bytes, static_cast<uint16_t>(unit));
    if (!table->emplace(std::make_pair(kWinResourceString, id), std::move(bytes)).second) {
      *error = "line " + std::to_string(lineNumber) + ": string " + std::to_string(id) +
               " is given twice";
      table->clear();
      return false;
    }
  }
  if (hasVersion)
    table->emplace(std::make_pair(kWinResourceVersion, kWinVersionResourceId),
                   WinEncodeVersionBlock(version));
  return true;
}

// A table holding just the string "Hi" gives 12 + 8 + 4 = 24 bytes.
std::vector<uint8_t> WinWriteResourceFile(const WinResourceTable& table) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  WinPut16(&out, kVersion);
  WinPut16(&out, 0);
  WinPut32(&out, static_cast<uint32_t>(table.size()));
  // The table must iterate in ascending key order, because WinReadResourceFile refuses a file
  // whose keys do not rise.
  for (const auto& [key, bytes] : table) {
    WinPut16(&out, key.first);
    WinPut16(&out, key.second);
    WinPut32(&out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// Looks at the magic alone, so a true answer does not mean that the file can be read. Null or
// fewer than 4 bytes give false.
bool WinIsResourceFile(const uint8_t* bytes, size_t size) {
  return bytes != nullptr && size >= sizeof kMagic &&
         std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

bool WinReadResourceFile(const uint8_t* bytes, size_t size, WinResourceTable* table) {
  table->clear();
  // The size is tested before the version, the zero field and the count are read, since the magic
  // test vouches for 4 bytes only.
  if (!WinIsResourceFile(bytes, size) || size < kHeadSize || WinGet16(bytes + 4) != kVersion ||
      WinGet16(bytes + 6) != 0)
    return false;
  const uint32_t count = WinGet32(bytes + 8);
  size_t at = kHeadSize;
  std::pair<uint16_t, uint16_t> last{0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    // Every break in this loop leaves fewer records in the table than `count`, and the test after
    // the loop turns that into a failure. A huge count costs nothing, as the loop stops when the
    // bytes run out.
    if (size - at < kRecordHeadSize) break;
    const std::pair<uint16_t, uint16_t> key{WinGet16(bytes + at), WinGet16(bytes + at + 2)};
    const uint32_t length = WinGet32(bytes + at + 4);
    at += kRecordHeadSize;
    // Keys compare by type, then by ID, and must rise strictly, which also rules out duplicates.
    // The first record has no predecessor and is exempt.
    const bool ordered = i == 0 || key > last;
    // Strings are made of 2-byte units, so an odd length would cut the last one in half.
    const bool oddString = key.first == kWinResourceString && length % 2 != 0;
    // Comparing with what is left, not adding `length` to `at`, keeps a length near 4 GB from
    // wrapping where size_t has 32 bits. It must precede the copy below.
    if (length > size - at || !ordered || oddString) break;
    std::vector<uint8_t> record(bytes + at, bytes + at + length);
    WinDialogTemplate dialog;
    // Decoded only as a check; the table keeps the raw bytes, and whoever uses the record decodes
    // it again.
    if (key.first == kWinResourceDialog && !WinDecodeDialog(record, &dialog)) break;
    WinDibImage image;
    std::string why;
    if (key.first == kWinResourceBitmap &&
        !WinDecodeDib(record.data(), record.size(), &image, &why))
      break;
    WinCursorResource cursor;
    if (key.first == kWinResourceCursor && !WinDecodeCursor(record, &cursor)) break;
    table->emplace(key, std::move(record));
    at += length;
    last = key;
  }
  // Both tests are needed: the first catches a loop that ended early, the second bytes after the
  // last record. A 12-byte file with count 0 passes and gives an empty table.
  if (table->size() != count || at != size) {
    table->clear();
    return false;
  }
  return true;
}
