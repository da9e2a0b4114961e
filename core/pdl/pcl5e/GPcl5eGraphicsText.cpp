// Graphics text in the PCL 5e back end: the road for fonts that cannot go as
// fonts without the text option (glyphs past code 255, simulated bold or
// italic, TrueType tables too large for a 16-bit segment size). Every
// character becomes a download code (from 0x8004 on) and its glyph bitmap a
// character of a small bitmap font of 256 codes, one PCL font per block of
// codes. A character wholly inside the text area goes in PCL mode with its
// own cursor move; one the area cuts goes as a vector-mode label, which the
// input window clips; one wholly outside goes neither to the printer's memory
// nor onto the page.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "device/GState.h"
#include "fonts/FontDescription.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GDownloadedFontBase.h"
#include "fonts/GScaledFont.h"
#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "foundation/GClassIds.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GClipBase.h"
#include "graphics/GFontBase.h"
#include "graphics/GTextGraphic.h"
#include "pdl/GFontRecords.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/GPcl5eFontCache.h"
#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclStream.h"

namespace {

// The symbol set of the block fonts' headers, and their typeface's low byte.
constexpr uint16_t kBlockSymbolSet = 309;
constexpr uint8_t kBlockTypeface = 254;
// What a block font books besides its header, and the free memory its header
// asks for.
constexpr uint32_t kBlockReserve = 2698;
constexpr int64_t kBlockHeaderRoom = 2706;
// The label origin (the glyph's own origin, left of the baseline).
constexpr int32_t kLabelOrigin = 21;
constexpr uint16_t kLabelTerminator = 3;
// The symbol set the font state records for a block font.
constexpr int32_t kBlockFontSymbolSet = 2;
// The largest advance a block character's delta X (16-bit, quarter dots)
// carries.
constexpr int32_t kMaxAdvance = 0xFFFF / 4;
// The most characters one transparent-print block carries.
constexpr size_t kMaxRun = 4096;

int32_t Trunc(double value) {
  if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

GPcl5e::TextArea GPcl5e::GetTextClipArea(const TextTransform& t, int32_t leftAllowance,
                                         bool rotated) {
  // Text is placed in device dots, which count from the printable area's
  // corner; MoveCursor puts them on the PCL logical page.
  const GMedia* media = CurrentMedia();
  GRect16 imageable(0, 0, 0x7FFF, 0x7FFF);
  if (media != nullptr) {
    imageable = GRect16(
        static_cast<int16_t>(ReachableLeft()), 0,
        static_cast<int16_t>(std::min<int32_t>(media->GetImageableSize().GetX(), ReachableRight())),
        media->GetImageableSize().GetY());
  }
  const int32_t ox = 0;
  const int32_t l0 = imageable.GetLeft();
  const int32_t r0 = imageable.GetRight();
  const int32_t t0 = imageable.GetTop();
  const int32_t b0 = imageable.GetBottom();
  TextArea area{l0, r0, t0, b0, ox};
  GState* graphics = GetStateFor(AttributeId::kGraphicsState);
  const auto* clip = graphics != nullptr
                         ? dynamic_cast<GClipBase*>(graphics->FindByKind(ClassId::GClipBase))
                         : nullptr;
  GRect16 bounds;
  if (clip == nullptr || clip->GetClipRegion() != 0 || !clip->GetBounds(bounds)) return area;
  if (rotated) {
    area.left = bounds.GetLeft();
    area.right = bounds.GetRight();
    area.top = bounds.GetTop();
    area.bottom = bounds.GetBottom();
  } else {
    area.left = std::clamp(Trunc((bounds.GetLeft() - leftAllowance) * t.scaleX - ox + t.offsetX),
                           l0, std::max(l0, r0));
    area.right =
        std::clamp(Trunc(bounds.GetRight() * t.scaleX - ox + t.offsetX), l0, std::max(l0, r0));
    area.top = std::clamp(Trunc(bounds.GetTop() * t.scaleY + t.offsetY), t0, std::max(t0, b0));
    area.bottom =
        std::clamp(Trunc(bounds.GetBottom() * t.scaleY + t.offsetY), t0, std::max(t0, b0));
  }
  return area;
}

int32_t GPcl5e::ClassifyGlyph(GFontBase* font, uint16_t character, const TextTransform& t,
                              int32_t x, int32_t y, const TextArea& area) {
  GGlyphMetrics metrics;
  // A glyph whose metrics cannot be had has no box: it is skipped like one
  // without a bitmap.
  if (!font->IsKindOf(GBitmapFont::kClassId) ||
      static_cast<GBitmapFont*>(font)->GetGlyphMetrics(character, &metrics) == 0) {
    return kGlyphOutside;
  }
  const int32_t gl = Trunc(x + metrics.xOrigin * t.scaleX);
  const int32_t gr = Trunc(x + (metrics.xOrigin + metrics.width) * t.scaleX);
  const int32_t gt = Trunc(y - metrics.yOrigin * t.scaleY);
  const int32_t gb = Trunc(y + (metrics.height - metrics.yOrigin) * t.scaleY);
  if (area.left >= gr || area.right < gl || area.top >= gb || area.bottom < gt) {
    return kGlyphOutside;
  }
  if ((gl <= area.left && area.left < gr) || (gl < area.right && area.right < gr) ||
      (gt <= area.top && area.top < gb) || (gt < area.bottom && area.bottom < gb)) {
    return kGlyphCut;
  }
  return kGlyphInside;
}

std::vector<uint8_t> GPcl5e::FillBlockFontHeader(const FontDescription& description,
                                                 int32_t blockFontId) const {
  // The format-20 header of a bitmap soft font, whatever the text option.
  std::vector<uint8_t> header = FillBitmapHeader(description, blockFontId, false);
  header[14] = static_cast<uint8_t>(kBlockSymbolSet >> 8);
  header[15] = static_cast<uint8_t>(kBlockSymbolSet & 0xFF);
  header[25] = kBlockTypeface;
  return header;
}

void GPcl5e::DownloadBlockFontHeader(GScaledFont& font, GDownloadedFontBase& record,
                                     int32_t blockFontId) {
  MakeRoom(kBlockHeaderRoom);
  FontDescription description;
  font.GetDescription(&description);
  const std::vector<uint8_t> header = FillBlockFontHeader(description, blockFontId);
  LeaveVectorMode(0);
  Reg('A', blockFontId).Write(PclCommand::kSetFontId);
  Reg('A', static_cast<int32_t>(header.size())).Write(PclCommand::kDownloadFontHeader);
  PclStream::PutBytes(stream_, header.data(), static_cast<uint32_t>(header.size()));
  record.AddReservedBytes(static_cast<uint32_t>(header.size()));
  record.AddReservedBytes(kBlockReserve);
  record.SetSequence(NextUseStamp());
}

void GPcl5e::DownloadBlockChar(GScaledFont& font, GPcl5eDownloadedFont& record, uint16_t character,
                               uint16_t code, int32_t blockFontId, int32_t advance) {
  LeaveVectorMode(0);
  Reg('A', blockFontId).Write(PclCommand::kSetFontId);
  record.AddGlyphCount(1);
  GGlyphMetrics metrics;
  GByteBuffer* bitmap = nullptr;
  const int32_t got = font.GetGlyphBitmap(character, 0, &metrics, &bitmap);
  std::unique_ptr<GByteBuffer> owned(bitmap);
  if (bitmap == nullptr || got <= 0 || bitmap->GetLength() < static_cast<uint32_t>(got)) {
    record.AddReservedBytes(0);
    return;
  }
  const auto deltaX = static_cast<uint16_t>(4 * (advance >= 0 ? advance : metrics.width));
  const uint32_t bytes = WriteBitmapChar(static_cast<uint16_t>(code & 0xFF), metrics,
                                         bitmap->GetData(), static_cast<uint32_t>(got), deltaX);
  record.MarkCharDownloaded(code);
  record.SetCharDeltaX(code, deltaX);
  record.AddReservedBytes(bytes);
}

void GPcl5e::SelectBlockFont(GScaledFont& font, int32_t blockFontId) {
  const float height = font.GetHeight();
  if (blockFontId != fontState_.id || height != fontState_.height ||
      fontState_.symbolSet != kBlockFontSymbolSet) {
    fontState_.name = "No Font";
    fontState_.id = blockFontId;
    fontState_.height = height;
    fontState_.symbolSet = kBlockFontSymbolSet;
  }
  SelectFontById(blockFontId);
}

void GPcl5e::WriteBlockChars(const std::vector<uint8_t>& run) {
  if (run.empty()) return;
  if (std::any_of(run.begin(), run.end(), [](uint8_t low) { return low < 32; })) {
    Reg('A', static_cast<int32_t>(run.size())).Write(PclCommand::kPrintNextBytes);
  }
  PclStream::PutBytes(stream_, run.data(), static_cast<uint32_t>(run.size()));
}

void GPcl5e::FollowCursor(int32_t x, int32_t advance, int32_t right) {
  if (advance < 0 || x + advance > right || x + advance > INT16_MAX) {
    cursorXInvalid_ = 1;
    return;
  }
  currentX_ = static_cast<int16_t>(x + advance);
}

void GPcl5e::WriteGlyphLabel(int32_t x, int32_t y, uint16_t code, int32_t blockFontId) {
  EnterVectorMode(kPendingSourceTransparency | kPendingLogicalOperation | kPendingInputWindow);
  SelectPaint(brushColorKind_, 2);
  Run(PclCommand::kClearLabelDirection);
  fontState_.rotation = 0.0f;
  char text[48];
  std::snprintf(text, sizeof text, "PU%d,%d;", x, y);
  Run(text);
  const int16_t former = rotation_;
  std::snprintf(text, sizeof text, "LO%d;", kLabelOrigin);
  Run(text);
  if (rotation_ != 0) {
    Run(PclCommand::kClearRotation);
    rotation_ = 0;
  }
  std::snprintf(text, sizeof text, "SB1FI%d;LB", blockFontId);
  Run(text);
  PclStream::PutByte(stream_, static_cast<uint8_t>(code & 0xFF));
  PclStream::PutByte(stream_, static_cast<uint8_t>(kLabelTerminator));
  PclStream::PutByte(stream_, ';');
  // The rotation goes back to what the drawing set; an unknown one (none
  // written on this page yet) stays at the 0 just written.
  if (former == 0 || former == 90 || former == 180 || former == 270) SetRotation(former);
  Run(PclCommand::kClearBitmapFonts);
  LeaveVectorMode(kPendingLogicalOperation);
  SetSourceTransparency(1);
  SelectPaint(brushColorKind_, 2);
}

int16_t GPcl5e::DrawTextAsGraphics(GTextStringGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status::kFailed;
  GFontBase* font = command->GetFont();
  const GTextString* text = command->GetTextString();
  if (font == nullptr || text == nullptr || fontCache_ == nullptr || codeAllocator_ == nullptr) {
    return Status();
  }
  codeAllocator_->SetHighCodes(1);
  const GTextString codes(*text, GTextString::kEncodingDownloadCode, codeAllocator_.get());

  GDownloadedFontBase* record = font->GetDownloadedFont();
  if (record != nullptr &&
      (record->GetState() == 0 || record->GetKind() != GDownloadedFontImpBase::kKindBitmap ||
       record->GetDownloadId() != GTextString::kEncodingDownloadCode)) {
    // A stale record, or one another road made for this font object.
    delete font->TakeDownloadedFont();
    record = nullptr;
  }
  if (record == nullptr) {
    auto* created = new GPcl5eDownloadedFont(this);
    created->SetKind(GDownloadedFontImpBase::kKindBitmap);
    created->SetDownloadId(GTextString::kEncodingDownloadCode);
    created->SetFlagWord();
    font->SetDownloadedFont(created);
    fontCache_->Add(font->GetDescription(), font->GetRequest(), created->Clone());
    record = created;
  }
  auto& pcl = static_cast<GPcl5eDownloadedFont&>(*record);

  const TextTransform t = GetTextTransform();
  GScaledFont scaled(font, t.scaleX, t.scaleY);
  const uint32_t length = std::min<uint32_t>(text->GetLength(), codes.GetLength());
  const int64_t missing = CharsToDownload(*record, codes, length);
  LeaveVectorMode(kPendingLogicalOperation);
  SetSourceTransparency(1);
  SelectPaint(brushColorKind_, 2);
  const int64_t h = scaled.GetHeight();
  MakeRoom(h * (h / 8 * missing));

  const TextArea area = GetTextClipArea(t);
  const int32_t ox = area.originX;
  const GTextEscapements* escapements = command->GetEscapements();
  const GPoint16& start = command->GetStartPoint();
  int16_t ax = 0;
  int16_t ay = 0;
  // The first character printed is placed afresh; after it, the cursor
  // shadows follow the printer's cursor, which each character's delta X
  // moves, so a character standing where the one before left the cursor
  // (text set at the font's own advances) needs no cursor command, and one
  // elsewhere on the same line only "*p#X".
  bool placed = false;
  std::vector<uint8_t> run;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t code = codes.GetCharAt(i);
    const uint16_t character = text->GetCharAt(i);
    const int32_t blockFontId = pcl.GetBlockFontId(code);
    const int32_t rawX = start.GetX() + ax;
    const int32_t rawY = start.GetY() + ay;
    const int32_t x = Trunc(rawX * t.scaleX - ox + t.offsetX);
    const int32_t y = Trunc(rawY * t.scaleY + t.offsetY);
    if (escapements != nullptr) {
      ax = static_cast<int16_t>(ax + escapements->GetXEscapement(i));
      ay = static_cast<int16_t>(ay + escapements->GetYEscapement(i));
    }
    const int32_t kind = ClassifyGlyph(font, character, t, x, y, area);
    if (kind == kGlyphOutside) continue;
    // The characters gathered so far go before any command this one needs.
    const bool follows = kind == kGlyphInside && placed && cursorXInvalid_ == 0 &&
                         cursorYInvalid_ == 0 && x == currentX_ && y == currentY_ &&
                         blockFontId == fontIdShadow_ && record->IsCharDownloaded(code) != 0;
    if (!follows || run.size() >= kMaxRun) {
      WriteBlockChars(run);
      run.clear();
    }
    if (record->IsCharDownloaded(code) == 0) {
      if (pcl.IsBlockHeaderSent(code) == 0) {
        DownloadBlockFontHeader(scaled, *record, blockFontId);
        pcl.MarkBlockHeaderSent(code);
      }
      // The character's advance is the distance to the next one on its
      // line, as this text sets it; the last of a text, or one followed
      // elsewhere, keeps its width.
      int32_t advance = -1;
      if (i + 1 < length && escapements != nullptr) {
        const int32_t nextX = Trunc((start.GetX() + ax) * t.scaleX - ox + t.offsetX);
        const int32_t nextY = Trunc((start.GetY() + ay) * t.scaleY + t.offsetY);
        if (nextY == y && nextX >= x && nextX - x <= kMaxAdvance) advance = nextX - x;
      }
      DownloadBlockChar(scaled, pcl, character, code, blockFontId, advance);
    }
    if (kind == kGlyphCut) {
      // A label ends at the byte 3: a code with that low byte cannot be one,
      // and its cut glyph is left out rather than printed past the clip.
      if ((code & 0xFF) != kLabelTerminator) WriteGlyphLabel(rawX, rawY, code, blockFontId);
      continue;
    }
    MoveCursor(static_cast<int16_t>(x), static_cast<int16_t>(y), !placed, !placed);
    placed = true;
    SelectBlockFont(scaled, blockFontId);
    run.push_back(static_cast<uint8_t>(code & 0xFF));
    // A character that is not in the font moves the cursor by what the
    // printer chooses: the next one is placed afresh.
    const int32_t deltaX = record->IsCharDownloaded(code) != 0 ? pcl.GetCharDeltaX(code) : -1;
    FollowCursor(x, deltaX >= 0 ? deltaX / 4 : -1, area.right);
  }
  WriteBlockChars(run);
  record->SetSequence(NextUseStamp());
  return Status();
}
