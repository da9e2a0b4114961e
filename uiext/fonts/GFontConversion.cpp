/*
 * Turns a printer font metrics file (PFM) into the driver's font description record, and finds the
 * PFMs packed inside a PCM file. Convert leads the way: it loads the file, ReadPfm follows the
 * offsets into a GPfmFont, and BuildRecord lays that out as bytes. Only then may an outside
 * library supply another face name, which FindScreenFont looks up among the screen's fonts.
 * Offsets taken from a file are checked against its real size before they are followed. Results
 * stay in the converter's members, and a failed conversion still leaves a text to display.
 */
#include "uiext/fonts/GFontConversion.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>

#include "device/FontDescriptionLayout.h"
#include "device/GUIDriverContext.h"
#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinCopyFile.h"
#include "win32/WinGdi.h"
#include "win32/WinLoader.h"
#include "win32/WinProfile.h"
#include "winui/WinWindows.h"

namespace {

// Offsets of the published PFM header.
constexpr size_t kItalicOffset = 80;          // dfItalic, byte
constexpr size_t kWeightOffset = 83;          // dfWeight, 16 bits
constexpr size_t kCharSetOffset = 85;         // dfCharSet, byte
constexpr size_t kPixelHeightOffset = 88;     // dfPixHeight, 16 bits
constexpr size_t kPitchAndFamilyOffset = 90;  // dfPitchAndFamily, byte
constexpr size_t kFirstCharOffset = 95;       // dfFirstChar, byte
constexpr size_t kLastCharOffset = 96;        // dfLastChar, byte
constexpr size_t kDeviceOffset = 101;         // dfDevice, 32-bit file offset
constexpr size_t kFaceOffset = 105;           // dfFace, 32-bit file offset
// In the extension table: dfDriverInfo; in the driver information: the
// offset of the selection string.
constexpr size_t kDriverInfoField = 22;
constexpr size_t kSelectionField = 8;
constexpr char kXLMarker[] = "~XL~";
constexpr uint16_t kSecondCode = 207;

constexpr uint16_t kStringNotice = 13111;
constexpr uint16_t kStringNoticeCaption = 13112;
constexpr uint16_t kStringConverterFile = 13110;

// One flag for the whole process, not one per converter, so a batch of fonts reports the missing
// library once. ResetConverterNotice arms the message again.
bool gConverterNoticeShown = false;

struct CodeEntry {
  uint16_t key;
  uint16_t code;
};

// PCL symbol-set value (number x 32 + letter - 64) -> code.
constexpr std::array<CodeEntry, 20> kSymbolSetCodes{{
    {180, 212},  // 5T
    {293, 208},  // 9E
    {295, 211},  // 9G
    {296, 213},  // 9H
    {306, 209},  // 9R
    {310, 214},  // 9V
    {460, 7},    // 14L
    {579, 203},  // 18C
    {584, 216},  // 18H
    {590, 207},  // 18N
    {596, 206},  // 18T
    {616, 205},  // 19H
    {619, 202},  // 19K
    {620, 215},  // 19L
    {621, 5},    // 19M
    {628, 201},  // 19T
    {629, 210},  // 19U
    {643, 204},  // 20C
    {18540, 6},  // 579L
    {18604, 8},  // 581L
}};

// dfCharSet -> code.
constexpr std::array<CodeEntry, 14> kCharSetCodes{{
    {2, 5},
    {128, 202},
    {129, 205},
    {130, 216},
    {134, 204},
    {136, 206},
    {161, 211},
    {162, 212},
    {177, 213},
    {178, 214},
    {186, 215},
    {204, 209},
    {222, 201},
    {238, 208},
}};

// Takes a table of any length. `otherwise` tells the callers apart: an unknown symbol set gives 0,
// meaning no code, while an unknown character set falls back to 210.
uint16_t Lookup(const auto& table, uint16_t key, uint16_t otherwise) {
  for (const CodeEntry& entry : table) {
    if (entry.key == key) return entry.code;
  }
  return otherwise;
}

// Range-checked reads over a file's bytes.
class ByteView {
 public:
  // Borrows the bytes, which must outlive the view.
  ByteView(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  size_t Size() const { return size_; }
  bool Has(uint64_t offset, uint64_t count) const {
    // Subtracts instead of adding, so that a huge offset or count from the file cannot wrap round
    // and pass.
    return offset <= size_ && count <= size_ - offset;
  }
  // This read and the two below check nothing themselves: the caller must have tested the range
  // with Has or against the size. Words are put together low byte first, as PFM files store them.
  uint8_t Byte(size_t offset) const { return bytes_[offset]; }
  uint16_t Word16(size_t offset) const {
    return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }
  uint32_t Word32(size_t offset) const {
    return Word16(offset) | static_cast<uint32_t>(Word16(offset + 2)) << 16;
  }
  // The string at `offset` up to its NUL; false when the offset or the NUL
  // lies outside the bytes.
  bool String(uint64_t offset, RWCString* text) const {
    if (offset >= size_) return false;
    const auto* start = bytes_ + offset;
    const auto* end = std::find(start, bytes_ + size_, uint8_t{0});
    if (end == bytes_ + size_) return false;
    *text = RWCString(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
    return true;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
};

// Writes the low byte first on any machine. The vector must already be long enough, as nothing
// here makes it grow.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value);
  Put16(bytes, at + 2, value >> 16);
}

RWWString Widen(const RWCString& narrow) {
  RWWString wide;
  NarrowToWide(narrow, wide);
  return wide;
}

// Accepts the selection string at `offset`, or the "!" string behind it that
// "~XL~" announces, when the printer's language takes it.
bool AcceptSelection(const ByteView& file, uint64_t offset,
                     const GPfmFontConverter::SelectionCheck& accepts, RWCString* selection) {
  RWCString text;
  if (!file.String(offset, &text)) return false;
  // An empty check accepts nothing, here and for the XL string below.
  if (accepts && accepts(text) != 0) {
    *selection = text;
    return true;
  }
  // The XL string follows the NUL and the four marker bytes, and at least
  // one more byte of the file.
  const uint64_t marker = offset + text.length() + 1;
  // With the selection string at 200 and 10 characters long, its NUL is at 210, the marker at 211
  // to 214 and the XL string starts at 215.
  if (!file.Has(marker, 5)) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (file.Byte(marker + i) != static_cast<uint8_t>(kXLMarker[i])) return false;
  }
  if (!file.String(marker + 4, &text)) return false;
  if (!accepts || accepts(text) == 0) return false;
  *selection = text;
  return true;
}

// The device name within an accepted selection string; false when the
// string is no selection string of its kind.
bool ParseSelection(const RWCString& selection, int32_t* kind, RWCString* deviceName) {
  const std::string text(selection.data(), selection.length());
  const size_t bang = text.find('!');
  if (bang == std::string::npos) {
    // A string without "!" must start with ESC and "(" and go on for at least two characters; the
    // whole of it then serves as the device name.
    if (text.size() < 4 || text[0] != '\x1B' || text[1] != '(') return false;
    *kind = GPfmFont::kSelectionEscape;
    *deviceName = selection;
    return true;
  }
  // "!A!B!C" selects by B.
  *kind = GPfmFont::kSelectionXL;
  // For "!A!B!C" the rest is "A!B!C"; cutting through the next "!" leaves "B!C", and cutting from
  // the one after leaves "B". With a single "!", all that follows it is the name.
  std::string rest = text.substr(bang + 1);
  const size_t second = rest.find('!');
  if (second != std::string::npos) {
    rest.erase(0, second + 1);
    const size_t third = rest.find('!');
    if (third != std::string::npos) rest.erase(third);
  }
  *deviceName = RWCString(rest.c_str());
  return true;
}

// Case-sensitive search of the screen's font families.
int StopAtFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  const auto* face = reinterpret_cast<const RWWString*>(data);
  const std::u16string_view listed(font->lfFaceName);
  // Returning 0 ends the enumeration, and EnumFontFamiliesW hands that 0 back, which is how
  // FindScreenFont knows of a match.
  return listed == std::u16string_view(face->data(), face->length()) ? 0 : 1;
}

}  // namespace

// --- GFontSourceFile -----------------------------------------------------------

GFontSourceFile::GFontSourceFile(const RWWString& path) : path_(path) {}

GFontSourceFile::~GFontSourceFile() = default;

const std::vector<uint8_t>& GFontSourceFile::GetRecord() const { return record_; }
const RWWString& GFontSourceFile::GetPath() const { return path_; }
const RWWString& GFontSourceFile::GetFaceName() const { return faceName_; }
const RWWString& GFontSourceFile::GetDeviceName() const { return deviceName_; }

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
void GFontSourceFile::FreeRecord() { std::vector<uint8_t>().swap(record_); }

int32_t GFontSourceFile::AllocateRecord(size_t size) {
  // The old record goes first, so when memory runs out the result is an empty record and not a
  // stale one.
  FreeRecord();
  try {
    record_.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

// --- GPfmFontConverter ---------------------------------------------------------

GPfmFontConverter::GPfmFontConverter(const RWWString& path, GUIDriverContext* context)
    : GFontSourceFile(path), context_(context) {}

GPfmFontConverter::~GPfmFontConverter() = default;

uint16_t GPfmFontConverter::SymbolSetValueCode(uint16_t value) {
  return Lookup(kSymbolSetCodes, value, 0);
}

uint16_t GPfmFontConverter::CharacterSetCode(uint8_t charSet) {
  return Lookup(kCharSetCodes, charSet, 210);
}

uint16_t GPfmFontConverter::DesignationCode(const RWCString& selection, int32_t kind) {
  std::string text(selection.data(), selection.length());
  if (text.empty()) return 0;
  // Skips the leading "!" of an XL string, or the ESC and "(" of an escape sequence. What remains
  // up to the next "!" or ESC is the designation, such as "19U".
  const size_t skip = kind == GPfmFont::kSelectionXL ? 1 : 2;
  text.erase(0, std::min(skip, text.size()));
  const size_t end = text.find(kind == GPfmFont::kSelectionXL ? '!' : '\x1B');
  if (end != std::string::npos) text.erase(end);
  if (text.empty()) return 0;
  uint32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Cutting to 16 bits keeps a long run of digits from overflowing and does not alter the
    // result, which is cut to 16 bits as well.
    number = (number * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
  }
  const auto letter = static_cast<uint8_t>(text.back());
  // The last character counts as the letter: "19U" gives 19 * 32 + 85 - 64 = 629, which the table
  // maps to 210.
  const auto value = static_cast<uint16_t>(number * 32 + letter - 64);
  return SymbolSetValueCode(value);
}

bool GPfmFontConverter::ReadPfm(const uint8_t* bytes, size_t size, const SelectionCheck& accepts,
                                GPfmFont* font) {
  *font = GPfmFont();
  const ByteView file(bytes, size);
  // Must come before the header reads below, which are not checked one by one. The furthest of
  // them ends at byte 109, so kHeaderSize may not drop below that.
  if (size < kHeaderSize || size >= kMaxFileSize) return false;
  const uint32_t face = file.Word32(kFaceOffset);
  if (face >= size) return false;
  // The face runs to its NUL, or to the end of a file that has none.
  if (!file.String(face, &font->faceName)) {
    font->faceName = RWCString(reinterpret_cast<const char*>(bytes + face), size - face);
  }
  // Set before the checks that can still fail, so that Convert can show the face name of a font it
  // has to turn down.
  font->faceRead = true;
  font->italic = file.Byte(kItalicOffset);
  font->weight = file.Word16(kWeightOffset);
  font->pixelHeight = file.Word16(kPixelHeightOffset);
  font->pitchAndFamily = file.Byte(kPitchAndFamilyOffset);

  RWCString device;
  font->postScript = file.String(file.Word32(kDeviceOffset), &device) && device == "PostScript";

  // A variable-pitch printer font has its width table (one entry per
  // character and one more) before the extension table.
  int64_t extension = kHeaderSize;
  // The low bit marks variable pitch. For characters 32 to 255 the width table has 225 entries of
  // 2 bytes, so the extension table starts at 117 + 450 = 567, the same as 121 + 2 * 223. The sum
  // is signed because a first character above the last can take it below zero, which the next
  // check refuses.
  if ((font->pitchAndFamily & 1) != 0 && !font->postScript) {
    extension =
        121 + 2 * (static_cast<int64_t>(file.Byte(kLastCharOffset)) - file.Byte(kFirstCharOffset));
  }
  if (extension < 0 || !file.Has(static_cast<uint64_t>(extension) + kDriverInfoField, 4)) {
    return false;
  }
  font->extensionTable = static_cast<uint32_t>(extension);
  const uint32_t driverInfo = file.Word32(font->extensionTable + kDriverInfoField);
  if (driverInfo >= size || !file.Has(uint64_t{driverInfo} + kSelectionField, 4)) return false;
  const uint32_t selectionOffset = file.Word32(driverInfo + kSelectionField);
  if (selectionOffset >= size) return false;

  if (!AcceptSelection(file, selectionOffset, accepts, &font->selection) ||
      !ParseSelection(font->selection, &font->selectionKind, &font->deviceName)) {
    // Parsing may already have set a kind, so it is put back. The refused flag lets Convert tell
    // this case from a damaged file and add the path to the text.
    font->selectionKind = GPfmFont::kSelectionNone;
    font->selectionRefused = true;
    return false;
  }
  const uint16_t designated = DesignationCode(font->selection, font->selectionKind);
  const uint16_t charSet = CharacterSetCode(file.Byte(kCharSetOffset));
  // The font's own designation goes first when it adds something. "9E" gives 208: with character
  // set 0, which maps to 210, the pair is 208 and 210; with character set 238, which also maps to
  // 208, it is 208 and 207.
  if (designated != 0 && designated != charSet) {
    font->symbolSets[0] = designated;
    font->symbolSets[1] = charSet;
  } else {
    font->symbolSets[0] = charSet;
    font->symbolSets[1] = kSecondCode;
  }
  return true;
}

std::vector<uint8_t> GPfmFontConverter::BuildRecord(const GPfmFont& font) {
  namespace layout = FontDescriptionLayout;
  constexpr size_t kCodes = 2;
  constexpr size_t kFixed = layout::kRecordFixedSize + 2 * kCodes;
  const size_t nameLength = font.faceName.length() + 1;
  const size_t deviceLength = font.deviceName.length() + 1;
  // The zero fill supplies the NUL behind each name, which is why both lengths count one more than
  // the text and the copies below leave the NUL out.
  std::vector<uint8_t> record(kFixed + nameLength + deviceLength, 0);
  Put32(record, layout::kRecordSize, static_cast<uint32_t>(record.size()));
  Put16(record, layout::kNameLength, static_cast<uint32_t>(nameLength));
  Put32(record, layout::kNameOffset, kFixed);
  Put16(record, layout::kDeviceNameLength, static_cast<uint32_t>(deviceLength));
  // Both offsets count from the start of the record. A face name "Arial" takes 6 bytes, so the
  // device name starts at kFixed + 6.
  Put32(record, layout::kDeviceNameOffset, static_cast<uint32_t>(kFixed + nameLength));
  Put16(record, layout::kWeight, font.weight);
  Put16(record, layout::kStyle, font.italic);
  record[layout::kPitchAndFamily] = font.pitchAndFamily;
  record[layout::kTechnology] = kTechnology;
  Put16(record, layout::kHeight, font.pixelHeight);
  Put16(record, layout::kSymbolSetCount, kCodes);
  Put16(record, layout::kSymbolSets, font.symbolSets[0]);
  Put16(record, layout::kSymbolSets + 2, font.symbolSets[1]);
  std::copy_n(font.faceName.data(), font.faceName.length(), record.begin() + kFixed);
  std::copy_n(font.deviceName.data(), font.deviceName.length(),
              record.begin() + static_cast<std::ptrdiff_t>(kFixed + nameLength));
  return record;
}

int32_t GPfmFontConverter::Convert() {
  const RWWString& shown = shownPath_.isNull() ? path_ : shownPath_;
  // Set before anything can fail, so a file that cannot be read is listed by its path.
  displayText_ = shown;
  faceRead_ = false;
  screenFont_ = false;
  FreeRecord();

  std::vector<uint8_t> bytes;
  {
    // The inner block closes the file before the outside library opens it by name.
    RWFile file(WinFilePathOf(path_.data()).c_str(), "rb");
    if (!file.isValid()) return 0;
    const uint64_t size = file.Size();
    // Tested before the buffer is sized, so an oversized file is never loaded. An empty file gets
    // past here and is turned down by ReadPfm.
    if (size >= kMaxFileSize) return 0;
    bytes.resize(static_cast<size_t>(size));
    if (size != 0 && (!file.SeekTo(0) || !file.Read(bytes.data(), bytes.size()))) return 0;
  }

  GUIDriverContext* context = context_;
  // Without a driver context no selection string is accepted, so a font that gets as far as that
  // check is refused.
  const SelectionCheck accepts = [context](const RWCString& text) {
    return context != nullptr ? context->HasReservedCharacter(text) : 0;
  };
  GPfmFont font;
  const bool read = ReadPfm(bytes.data(), bytes.size(), accepts, &font);
  faceRead_ = font.faceRead;
  if (!faceRead_) return 0;
  faceName_ = Widen(font.faceName);
  displayText_ = faceName_;
  if (!read) {
    if (font.selectionRefused) {
      displayText_ += RWWString(u"  (");
      displayText_ += shown;
      displayText_ += RWWString(u")");
    }
    return 0;
  }
  selectionKind_ = font.selectionKind;
  selection_ = Widen(font.selection);
  deviceName_ = Widen(font.deviceName);
  std::vector<uint8_t> record = BuildRecord(font);
  if (AllocateRecord(record.size()) == 0) return 0;
  record_ = std::move(record);

  // The record is already built, so a name from the library changes faceName_ and displayText_ but
  // not the face name in the record. The screen search must come second, as it looks for the name
  // the library may have set.
  RunOutsideConverter();
  FindScreenFont();
  return 1;
}

void GPfmFontConverter::RunOutsideConverter() {
  RWWString library(kConverterLibrary);
  RWWString named;
  // The resource string, when there is one, replaces the built-in library name.
  if (LoadDisplayString(kStringConverterFile, named) > 0) library = named;
  HMODULE module = LoadLibraryW(library.data());
  using Converter = int32_t (*)(const char* path, char* name, int32_t nameSize, uint32_t* detail,
                                int32_t appendPointSize);
  Converter convert = nullptr;
  if (module != nullptr) {
    convert = reinterpret_cast<Converter>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "PFMToFont")));
  }
  if (convert != nullptr) {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // Any value but 0 asks for the point size.
    const int32_t append = GetProfileIntA("KQFonts", "AddPtSizeToName", 1) != 0 ? 1 : 0;
    std::array<char, kConverterNameSize> name{};
    uint32_t detail = 0;
    // The library opens the file itself: it gets this machine's path, as the
    // read above does, not the name in the form the installer builds it.
    const std::string path = WinFilePathOf(path_.data());
    const int32_t result = convert(path.c_str(), name.data(), kConverterNameSize, &detail, append);
    // Ends the name even if the library filled the whole buffer.
    name.back() = '\0';
    // A result of 0 with an empty name changes nothing. A failure is only added to the text:
    // result 5 and detail 12 append " ( 5 , 12 ) " and the path, and Convert still returns 1.
    if (result == 0 && name[0] != '\0') {
      faceName_ = Widen(RWCString(name.data()));
      displayText_ = faceName_;
    } else if (result != 0) {
      const std::string detailText =
          " ( " + std::to_string(result) + " , " + std::to_string(detail) + " ) ";
      displayText_ += Widen(RWCString(detailText));
      displayText_ += shownPath_.isNull() ? path_ : shownPath_;
    }
    SetCursor(previous);
  }
  // The library may go now, as its name has been copied. `convert` dangles from here on and is
  // only compared with null.
  if (module != nullptr) FreeLibrary(module);
  if (convert == nullptr && !gConverterNoticeShown) {
    gConverterNoticeShown = true;
    RWWString text;
    RWWString caption;
    LoadDisplayString(kStringNotice, text);
    LoadDisplayString(kStringNoticeCaption, caption);
    ShowMessage(nullptr, text.data(), caption.data(), MB_OK | MB_ICONERROR);
  }
}

void GPfmFontConverter::FindScreenFont() {
  HDC screen = CreateCompatibleDC(nullptr);
  if (screen == nullptr) return;
  // With no family given, the callback sees one font of each family on the screen.
  const int stopped =
      EnumFontFamiliesW(screen, nullptr, StopAtFace, reinterpret_cast<LPARAM>(&faceName_));
  screenFont_ = stopped == 0;
  DeleteDC(screen);
}

void GPfmFontConverter::ResetConverterNotice() { gConverterNoticeShown = false; }

// --- GPcmFontImporter: the layout of a PCM's bytes -----------------------------

bool GPcmFontImporter::ReadLayout(const uint8_t* bytes, size_t size, Layout* layout) {
  *layout = Layout();
  const ByteView file(bytes, size);
  // The three offsets read below lie in the first 16 bytes. This is the only failure; a file
  // without usable fonts returns true with an empty list.
  if (!file.Has(0, 16)) return false;
  const uint64_t end = file.Word32(4);
  const uint64_t title = file.Word32(8);
  if (title < size) {
    // The title ends at its NUL, after kTitleBytes or at the end of the file, whichever comes
    // first, so it needs no NUL.
    const size_t available = std::min<size_t>(kTitleBytes, size - static_cast<size_t>(title));
    const auto* start = bytes + title;
    const auto* stop = std::find(start, start + available, uint8_t{0});
    layout->title =
        RWCString(reinterpret_cast<const char*>(start), static_cast<size_t>(stop - start));
  }
  // Each embedded PFM gives its own size in the low half of its dfSize.
  uint64_t position = file.Word32(12);
  // `end` is the file's own claim, so each piece is also checked against the real size. A first
  // PFM at 300 with size 700 puts the next at 1000.
  while (position + GPfmFontConverter::kHeaderSize < end) {
    if (!file.Has(position, 4)) break;
    // dfSize starts at byte 2 of the PFM, behind the 16-bit version. Reading only its low half
    // limits a piece to 65535 bytes.
    const uint32_t length = file.Word16(static_cast<size_t>(position) + 2);
    if (!file.Has(position, length)) break;
    layout->fonts.emplace_back(static_cast<uint32_t>(position), length);
    // A piece shorter than a PFM header cannot convert, so the import ends
    // with it (and a zero size would never move on).
    if (length < GPfmFontConverter::kHeaderSize) break;
    position += length;
  }
  return true;
}
