// Text in the PCL 5e back end: the font record a text's font takes
// (resident, bitmap or TrueType soft font), the font selection, and the
// characters placed one by one with their own cursor moves, or, for rotated
// text, as GL/2 labels.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GState.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GDownloadedFontBase.h"
#include "fonts/GScaledFont.h"
#include "fonts/GTTFont.h"
#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GFontBase.h"
#include "graphics/GTextGraphic.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/GPcl5eFontCache.h"
#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclStream.h"

namespace {

constexpr int32_t kSourceDisk = 2;
constexpr const char* kDownloadedFontName = "No Font";

// Converts toward zero and saturates, since casting a double outside the int32_t range is
// undefined. The first test is written as a negated comparison so that NaN falls into it too and
// comes back as 0; 3e9 gives INT32_MAX.
int32_t Trunc(double value) {
  if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// `text` with the first `placeholder` replaced by `replacement`.
std::string ReplaceFirst(std::string text, const char* placeholder, const char* replacement) {
  const size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, std::strlen(placeholder), replacement);
  return text;
}

}  // namespace

// Puts the recorded font state back to its defaults. The id shadow of -1 means no known selection,
// so the next SelectFontById writes its command whatever id it gets.
void GPcl5e::ResetFontState() {
  fontState_ = FontState();
  fontIdShadow_ = -1;
  textPathShadow_ = 0;
}

void GPcl5e::SelectFontById(int32_t id) {
  // The second half of the test keeps a shadow of -1 from ever counting as a match, even for an id
  // of -1.
  if (id == fontIdShadow_ && fontIdShadow_ >= 0) return;
  LeaveVectorMode(0);
  Reg('A', id).Write(PclCommand::kSelectFontById);
  fontIdShadow_ = static_cast<int16_t>(id);
}

void GPcl5e::SetTextPath(int32_t value) {
  if (value == textPathShadow_) return;
  LeaveVectorMode(0);
  Reg('A', value).Write(PclCommand::kSetTextPath);
  textPathShadow_ = static_cast<int8_t>(value);
}

// Records the label direction and sends it only when it changes. Going back to 0 writes nothing,
// because upright text is placed by cursor moves and not by labels.
void GPcl5e::SetTextDirection(float rotation) {
  if (rotation == fontState_.rotation) return;
  if (rotation != 0.0f) {
    EnterVectorMode(0);
    // The angle goes to Cosine and Sine in tenths of a degree: 45 degrees becomes 450.
    const int32_t angle = Trunc(10.0 * rotation);
    Reg('A', Cosine(angle) / 4);
    Reg('B', Sine(angle) / 4).Write(PclCommand::kSetLabelDirection);
  }
  fontState_.rotation = rotation;
}

// Selects a font the printer already has. The selection string, height, symbol set, vertical flag
// and whole-degree rotation are compared with fontState_; if they all agree, only the direction
// can still be sent. Otherwise the symbol set goes first, then the selection string, then the
// direction.
void GPcl5e::SelectDeviceFont(GFontBase* font, const GDeviceFontDescription& device,
                              int32_t symbolSetEncoding) {
  // Selecting by characteristics replaces a font chosen by id, so the next soft font has to send
  // its id again even if it is the one used before.
  fontIdShadow_ = -1;
  const bool disk = device.GetSourceKind() == kSourceDisk;
  std::string selection;
  if (disk) {
    selection = PclCommand::kSelectDiskFontSize;
  } else {
    // For these fonts the device name is itself the selection command, with placeholders for the
    // size fields. They are swapped for command fragments here, and Run expands the result after
    // the registers are set.
    selection = device.GetDeviceName().data();
    selection = ReplaceFirst(selection, "#HEIGHT", PclCommand::kPointSize);
    selection = ReplaceFirst(selection, "#WIDTH", PclCommand::kPitch);
    selection = ReplaceFirst(selection, "#PITCH", PclCommand::kPitch);
  }
  const float height = font->GetHeight();
  const int32_t symbolSet = SymbolSetFor(symbolSetEncoding == 16 ? 4 : symbolSetEncoding);
  float rotation = 0.0f;
  int32_t vertical = 0;
  // Only a font with scalability 1 takes the requested rotation and vertical flag; others are
  // selected upright.
  if (device.GetScalability() == 1) {
    rotation = font->GetOrientation().GetDegrees();
    vertical = font->IsVertical() != 0 ? -1 : 0;
  }
  const RWCString name(selection.c_str());
  // Rotation is compared in whole degrees, so 90.2 and 90.4 need no new selection.
  // SetTextDirection compares the exact values and still sends the small difference.
  if (name == fontState_.name && height == fontState_.height && symbolSet == fontState_.symbolSet &&
      vertical == fontState_.vertical && Trunc(rotation) == Trunc(fontState_.rotation)) {
    SetTextDirection(rotation);
    return;
  }
  // Rotation is deliberately not stored with the other fields: SetTextDirection at the end needs
  // the old value to see that the direction changed.
  fontState_.name = name;
  // An id of 0 says that no soft font is current, so a later soft font with a nonzero id differs
  // from the record.
  fontState_.id = 0;
  fontState_.height = height;
  fontState_.symbolSet = symbolSet;
  fontState_.vertical = vertical;
  if (rotation != 0.0f && disk) {
    LeaveVectorMode(0);
    Run(PclCommand::kSetDiskFontCopyId);
  } else if (rotation != 0.0f) {
    EnterVectorMode(0);
    char text[24];
    std::snprintf(text, sizeof text, "SD1,%d", symbolSet);
    Run(text);
  } else {
    LeaveVectorMode(0);
    char text[24];
    // A PCL symbol set value is its number times 32 plus its letter's distance from 64. For 277,
    // 277 / 32 is 8 and 277 % 32 is 21, which gives character 85, so the command ends in 8U.
    std::snprintf(text, sizeof text, "#1B(%d%c", symbolSet / 32, 64 + symbolSet % 32);
    Run(text);
  }
  const TextTransform t = GetTextTransform();
  const double y = yResolution_ > 0 ? yResolution_ : 600;
  // The average width is a divisor below, so a font that reports 0 is taken as 50 dots wide.
  const int32_t average = font->GetAverageWidth() != 0 ? font->GetAverageWidth() : 50;
  // Dots over dots per inch give inches, and 7200 turns them into hundredths of a point: a height
  // of 75 at 600 dpi and scale 1 gives 900, or 9 points. The next register holds characters per
  // inch: 600 / 50 is 12.
  Reg('A', Trunc(height / y * t.scaleY * 7200));
  Reg('B', Trunc(y / average / t.scaleY));
  Reg('C', rotation != 0.0f ? 1 : 0);
  Reg('D', static_cast<int32_t>(device.GetDeviceName().length()));
  if (rotation != 0.0f) {
    EnterVectorMode(0);
  } else {
    LeaveVectorMode(0);
  }
  Run(selection.c_str());
  if (disk) {
    // The device name is data: it follows each alphanumeric-ID operation
    // byte for byte.
    const RWCString& deviceName = device.GetDeviceName();
    // The same shortened length is announced in D and used for the bytes that follow. If the two
    // differed, the printer would read name bytes as commands or commands as name bytes.
    const size_t length = std::min<size_t>(deviceName.length(), kMaxDataCount - 1);
    Reg('D', static_cast<int32_t>(length));
    for (const char* operation :
         {PclCommand::kDiskFontNameOperation0, PclCommand::kDiskFontNameOperation1,
          PclCommand::kDiskFontNameOperation2}) {
      Run(operation);
      PclStream::PutBytes(stream_, reinterpret_cast<const uint8_t*>(deviceName.data()),
                          static_cast<uint32_t>(length));
    }
  }
  // A rotated disk font is printed through a copy: the copy's id was set before the selection, the
  // font just selected is copied in PCL mode, and GL/2 then selects the copy for its labels.
  if (rotation != 0.0f && disk) {
    LeaveVectorMode(0);
    Run(PclCommand::kCopyCurrentFont);
    EnterVectorMode(0);
    Run(PclCommand::kSelectDiskFontCopy);
  }
  SetTextDirection(rotation);
}

// Selects a downloaded TrueType font, by GL/2 label commands when rotated and by PCL commands when
// upright. The size is sent on each call; only the text path, the font id and the direction are
// skipped when unchanged.
void GPcl5e::SelectTrueTypeFont(GFontBase* font, GPcl5eDownloadedFont& record, int32_t downloadId) {
  const int32_t id = record.GetPclFontId();
  const float height = font->GetHeight();
  const int32_t symbolSet = SymbolSetFor(downloadId);
  const int32_t vertical = font->IsVertical() != 0 ? -1 : 0;
  if (id != fontState_.id || height != fontState_.height || symbolSet != fontState_.symbolSet ||
      vertical != fontState_.vertical) {
    fontState_.name = kDownloadedFontName;
    fontState_.id = id;
    fontState_.height = height;
    fontState_.symbolSet = symbolSet;
    fontState_.vertical = vertical;
  }
  // True when the requested weight exceeds the font's own, so the printer has to embolden it.
  // PlayTextString brings such fonts here only when textOption_ is nonzero; otherwise
  // NeedsGraphicsText has sent them to be drawn.
  const bool bold = font->GetEffectiveWeight() > font->GetWeight();
  const bool italic = font->IsEffectiveItalic() != 0 && font->IsItalic() == 0;
  const float rotation = font->GetOrientation().GetDegrees();
  const double y = yResolution_ > 0 ? yResolution_ : 600;
  const int32_t points = Trunc(height / y * GetTextTransform().scaleY * 7200);
  if (rotation != 0.0f) {
    EnterVectorMode(0);
    Reg('A', points).Write(PclCommand::kSetLabelHeight);
    Reg('A', id).Write(PclCommand::kSelectLabelFont);
  } else {
    LeaveVectorMode(0);
    Run(PclCommand::kSelectSymbolSet16A);
    // A fixed-pitch font is sized by characters per inch together with points, a proportional one
    // by points alone.
    if (font->GetDescription().fixedPitch == 1) {
      const int32_t average = font->GetAverageWidth() != 0 ? font->GetAverageWidth() : 50;
      Reg('A', Trunc(y / average));
      Reg('B', points).Write(PclCommand::kSelectFixedSize);
    } else {
      Reg('A', points).Write(PclCommand::kSelectProportionalSize);
    }
    if (italic) Run(PclCommand::kSelectItalic);
    if (bold)
      Run(font->GetEffectiveWeight() > 700 ? PclCommand::kSelectExtraBold
                                           : PclCommand::kSelectBold);
    SetTextPath(vertical);
    SelectFontById(id);
  }
  SetTextDirection(rotation);
}

// Selects a downloaded bitmap font by id alone, as its glyphs were already made at the page's
// scale. fontState_.rotation is left as the previous font set it, which is why WriteText ignores
// it for bitmap records.
void GPcl5e::SelectBitmapFont(GScaledFont& font, GPcl5eDownloadedFont& record, int32_t downloadId) {
  const int32_t id = record.GetPclFontId();
  const float height = font.GetHeight();
  const int32_t symbolSet = SymbolSetFor(downloadId);
  if (id != fontState_.id || height != fontState_.height || symbolSet != fontState_.symbolSet) {
    fontState_.name = kDownloadedFontName;
    fontState_.id = id;
    fontState_.height = height;
    fontState_.symbolSet = symbolSet;
  }
  LeaveVectorMode(0);
  SelectFontById(id);
}

// Finds or creates the font record for the text, then by the record's kind converts the codes,
// downloads the characters used, selects the font and writes the text. Codes must be converted
// before the download and the selection made before WriteText, which reads fontState_.
int16_t GPcl5e::PlayTextString(GTextStringGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status::kFailed;
  GFontBase* font = command->GetFont();
  const GTextString* text = command->GetTextString();
  if (font == nullptr || text == nullptr || fontCache_ == nullptr) return Status();
  if (NeedsGraphicsText(font)) return DrawTextAsGraphics(command);
  int32_t encoding = text->GetEncoding();

  GDownloadedFontBase* record = font->GetDownloadedFont();
  // A record in state 0 is no longer usable. Taking it from the font passes ownership here, so it
  // is deleted and the search below starts afresh.
  if (record != nullptr && record->GetState() == 0) {
    delete font->TakeDownloadedFont();
    record = nullptr;
  }
  if (record == nullptr) record = fontCache_->Lookup(*font);
  // Glyph indices mean something only within the font they come from, so such text is never
  // matched to a resident font.
  if (record == nullptr && encoding != GTextString::kEncodingGlyphIndex) {
    record = FindResidentFont(font);
  }
  if (record == nullptr) record = CreateDownloadedFont(font, DownloadEncodingFor(encoding));
  // A font with neither download kind and no resident match prints nothing.
  if (record == nullptr) return Status();

  // This has to come before the conversions below, which draw their codes from the same allocator.
  if (codeAllocator_ != nullptr) codeAllocator_->SetHighCodes(textOption_);
  const GTextEscapements* escapements = command->GetEscapements();
  const GPoint16& start = command->GetStartPoint();
  auto& pcl = static_cast<GPcl5eDownloadedFont&>(*record);
  switch (record->GetKind()) {
    case GDownloadedFontImpBase::kKindDeviceFont: {
      const GDeviceFontDescription* device = record->GetDeviceFont();
      if (device == nullptr) break;
      int32_t symbolSet = encoding;
      // When the device does not list the text's encoding, the font's own charset is used and the
      // text converted to it. Encoding 16 is exempt if the device's own symbol set is 16.
      if (device->GetSymbolSets().IndexOf(encoding) < 0 &&
          !(encoding == 16 && device->GetSymbolSet() == 16)) {
        symbolSet = font->GetCharsetCode();
      } else if (encoding == 3 && device->GetSymbolSet() >= 53 && device->GetSymbolSet() <= 55) {
        // Both values change together, so the comparison below finds them equal and the text goes
        // out unconverted: with device set 54, encoding 3 becomes 54 on both sides.
        encoding = symbolSet = device->GetSymbolSet();
      }
      SelectDeviceFont(font, *device, symbolSet);
      if (symbolSet == encoding) {
        WriteText(*record, start, *text, escapements, font->GetDescription(), 1);
      } else {
        const GTextString converted(*text, symbolSet, codeAllocator_.get());
        WriteText(*record, start, converted, escapements, font->GetDescription(), 0);
      }
      break;
    }
    case GDownloadedFontImpBase::kKindTrueType: {
      if (!font->IsKindOf(ClassId::GTTFont)) break;
      auto* trueType = static_cast<GTTFont*>(font);
      const int32_t id = record->GetDownloadId();
      std::unique_ptr<GTextString> converted;
      if (id != encoding) {
        converted = std::make_unique<GTextString>(*text, id, codeAllocator_.get());
      }
      const GTextString& codes = converted ? *converted : *text;
      DownloadTrueTypeChars(trueType, *text, codes);
      // A font whose header could not go has nothing on the printer to
      // select: its text prints nothing rather than in the printer's font.
      if (record->GetFontNumber() == 0) break;
      SelectTrueTypeFont(font, pcl, id);
      WriteText(*record, start, codes, escapements, font->GetDescription(), converted ? 0 : 1);
      // The use stamp comes after the exit above, so a font that printed nothing is not marked as
      // used.
      record->SetSequence(NextUseStamp());
      break;
    }
    case GDownloadedFontImpBase::kKindBitmap: {
      const TextTransform t = GetTextTransform();
      // The printer does not scale bitmap glyphs, so the page's scale is worked into the font
      // before its characters are made. The metrics passed to WriteText come from this scaled font
      // as well.
      GScaledFont scaled(font, t.scaleX, t.scaleY);
      FontDescription metrics;
      scaled.GetDescription(&metrics);
      const int32_t id = record->GetDownloadId();
      std::unique_ptr<GTextString> converted;
      if (id != encoding) {
        converted = std::make_unique<GTextString>(*text, id, codeAllocator_.get());
      }
      const GTextString& codes = converted ? *converted : *text;
      DownloadBitmapChars(scaled, *text, codes);
      SelectBitmapFont(scaled, pcl, id);
      WriteText(*record, start, codes, escapements, metrics, converted ? 0 : 1);
      record->SetSequence(NextUseStamp());
      break;
    }
    default:
      break;
  }
  return Status();
}

// Decides whether text is drawn as graphics instead of printed with a font. The cheap tests come
// first; the search through the device's font lists runs only for TrueType fonts whose tables are
// too large.
bool GPcl5e::NeedsGraphicsText(GFontBase* font) const {
  if (textOption_ != 0) return false;
  if (font->GetLastChar() > 255 && (font->GetRequestFlags() & FontRequest::kDeviceFont) == 0) {
    return true;
  }
  if (font->GetEffectiveWeight() > font->GetWeight()) return true;
  if (font->IsEffectiveItalic() == 1 && font->IsItalic() == 0) return true;
  // A TrueType font whose "GT" segment a 16-bit size cannot carry goes as
  // bitmap glyphs, unless the printer has it.
  if ((font->GetDownloadKinds() & 2) == 0 || !font->IsKindOf(ClassId::GTTFont)) return false;
  // 65535 bytes is the last size that fits; 65536 goes on to the tests below.
  if (TrueTypeTablesSize(static_cast<GTTFont*>(font)) <= 0xFFFF) return false;
  const GDownloadedFontBase* record = font->GetDownloadedFont();
  if (record != nullptr && record->GetState() != 0 &&
      record->GetKind() == GDownloadedFontImpBase::kKindDeviceFont) {
    return false;
  }
  if ((font->GetRequestFlags() & FontRequest::kDownloadedGlyphs) != 0) return true;
  GDeviceFontListComposite* lists = const_cast<GPcl5e*>(this)->GetDeviceFontList();
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    for (uint32_t j = 0; list != nullptr && j < list->GetCount(); ++j) {
      const GDeviceFontDescription* device = list->At(j);
      if (device != nullptr && MatchDeviceFont(*device, font->GetDescription()) != 0) return false;
    }
  }
  return true;
}

// Places each character at its own position and drops those outside the clip area. Upright
// characters follow PCL cursor moves, rotated ones become one GL/2 label each.
void GPcl5e::WriteText(GDownloadedFontBase& record, const GPoint16& start, const GTextString& text,
                       const GTextEscapements* escapements, const FontDescription& metrics,
                       int32_t unconverted) {
  const int32_t size = text.GetCharSize();
  if (size != 1 && size != 2) return;
  const bool rotated =
      fontState_.rotation != 0.0f && record.GetKind() != GDownloadedFontImpBase::kKindBitmap;
  const TextTransform t = GetTextTransform();
  const TextArea area = GetTextClipArea(t, metrics.averageWidth / 4, rotated);
  const int32_t left = area.left;
  const int32_t right = area.right;
  const int32_t top = area.top;
  const int32_t bottom = area.bottom;
  const int32_t ox = area.originX;
  // Rotated text keeps its own coordinates, while upright text is moved to the page here. A start
  // of 100 with scale 2, offset 30 and origin 10 lands at 100 * 2 - 10 + 30 = 220.
  const int32_t x0 = rotated ? start.GetX() : Trunc(start.GetX() * t.scaleX - ox + t.offsetX);
  const int32_t y0 = rotated ? start.GetY() : Trunc(start.GetY() * t.scaleY + t.offsetY);
  const bool hasX = escapements != nullptr && escapements->GetXEscapements() != nullptr;
  const bool hasY = escapements != nullptr && escapements->GetYEscapements() != nullptr;

  if (textOption_ != 0) {
    LeaveVectorMode(0);
    const bool plain = size == 1 || record.GetKind() == GDownloadedFontImpBase::kKindDeviceFont ||
                       unconverted != 0;
    Run(plain ? PclCommand::kSetSingleByteText : PclCommand::kSetDoubleByteText);
  }
  int16_t ax = 0;
  int16_t ay = 0;
  bool first = true;
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const uint16_t code = text.GetCharAt(i);
    // The running advance stays unscaled and is scaled as a sum, so truncation does not build up
    // along the line. From x0 220 at scale 2, advances of 10 and 12 put three characters at 220,
    // 240 and 264.
    const int32_t x = rotated ? x0 + ax : Trunc(ax * t.scaleX + x0);
    const int32_t y = rotated ? y0 + ay : Trunc(ay * t.scaleY + y0);
    // Advances are added before the clip test, so a dropped character still moves the ones after
    // it.
    if (hasX) ax = static_cast<int16_t>(ax + escapements->GetXEscapement(i));
    if (hasY) ay = static_cast<int16_t>(ay + escapements->GetYEscapement(i));
    const bool inX = rotated ? left <= x && x <= right : left <= x && x < right;
    if (!inX || y < top || y > bottom + 2) continue;
    if (rotated) {
      // Code 3 ends a GL/2 label, so it cannot be printed inside one; single-byte codes 0 to 3 are
      // skipped.
      if (size == 1 && code <= 3) continue;
      EnterVectorMode(kPendingSourceTransparency | kPendingLogicalOperation | kPendingInputWindow);
      SelectPaint(brushColorKind_, 2);
      Reg('A', x);
      Reg('B', y).Write(PclCommand::kPenUp);
      Run(PclCommand::kLabel);
      if (code > 255) {
        PclStream::PutByte(stream_, static_cast<uint8_t>(code >> 8));
        PclStream::PutByte(stream_, static_cast<uint8_t>(code));
      } else if (code > 3) {
        PclStream::PutByte(stream_, static_cast<uint8_t>(code));
      }
      // Without this terminator the printer would take the commands that follow as label text.
      PclStream::PutByte(stream_, 3);
      continue;
    }
    // The paint is set up at the first character that passes the clip test, so fully clipped text
    // leaves it alone.
    if (first) {
      LeaveVectorMode(kPendingLogicalOperation);
      SetSourceTransparency(1);
      SelectPaint(brushColorKind_, 2);
    }
    // Printing a character moves the printer's cursor along the text path, so that coordinate is
    // forced each time: x for path 0, y otherwise. The first character forces both.
    const bool forceX = first || textPathShadow_ == 0;
    const bool forceY = first || textPathShadow_ != 0;
    MoveCursor(static_cast<int16_t>(x), static_cast<int16_t>(y), forceX, forceY);
    first = false;
    if (code > 255) {
      PclStream::PutByte(stream_, static_cast<uint8_t>(code >> 8));
      PclStream::PutByte(stream_, static_cast<uint8_t>(code));
      continue;
    }
    // Codes below 32 would act as control codes, 13 as a carriage return for instance, so the
    // printer is first told to print the next byte as a character.
    if (code < 32) Run(PclCommand::kPrintNextByte);
    PclStream::PutByte(stream_, static_cast<uint8_t>(code));
  }
}

void GPcl5e::RemoveDownloadedFont(const RWCString&) {}

void GPcl5e::DeleteFont(int32_t fontId) {
  if (stream_ == nullptr) return;
  LeaveVectorMode(0);
  Reg('A', fontId).Write(PclCommand::kDeleteFont);
  // The record must not go on naming a font the printer no longer holds. An id of 0 is also what
  // SelectDeviceFont stores when no soft font is current.
  if (fontState_.id == fontId) {
    fontState_.name = kDownloadedFontName;
    fontState_.id = 0;
  }
}
