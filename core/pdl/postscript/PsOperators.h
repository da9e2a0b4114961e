// The procedures of the "KQ_Standard_Proc" procedure set, as the writer calls
// them. A name of one to four characters travels as a 32-bit code whose bytes,
// low byte first, are its characters ("AS" is 0x5341); the writer writes the
// code's nonzero bytes up to the highest one. The codes are built from the
// names here, so a name and its code cannot disagree.
#pragma once

#include <cstdint>

constexpr uint32_t PsOperatorCode(const char* name) {
  uint32_t code = 0;
  for (int i = 0; i < 4 && name[i] != '\0'; ++i) {
    code |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  }
  return code;
}

namespace PsOp {
// clang-format off
//                                  name        operands        effect
inline constexpr uint32_t kArcDir      = PsOperatorCode("a");   // dir            arc direction
inline constexpr uint32_t kBox         = PsOperatorCode("b");   // l t r b        bounding box
inline constexpr uint32_t kCount       = PsOperatorCode("c");   // n              point count
inline constexpr uint32_t kCorner      = PsOperatorCode("d");   // dx dy          rounded corner size
inline constexpr uint32_t kClipRegion  = PsOperatorCode("e");   // r              clip region
inline constexpr uint32_t kDestSize    = PsOperatorCode("g");   // w h            image destination
inline constexpr uint32_t kColorMap    = PsOperatorCode("h");   // v              colour mapping
inline constexpr uint32_t kColorDepth  = PsOperatorCode("i");   // v              bits per component
inline constexpr uint32_t kSrcWidth    = PsOperatorCode("j");   // v              source width
inline constexpr uint32_t kSrcHeight   = PsOperatorCode("k");   // v              source height
inline constexpr uint32_t kDataLength  = PsOperatorCode("l");   // length         run the data reader
inline constexpr uint32_t kTransPat    = PsOperatorCode("m");   // v              transparent pattern
inline constexpr uint32_t kFillMode    = PsOperatorCode("T");   // v              fill mode
inline constexpr uint32_t kClipMode    = PsOperatorCode("U");   // v              clip mode
inline constexpr uint32_t kTransparent = PsOperatorCode("Z");   // v              transparency
inline constexpr uint32_t kRop         = PsOperatorCode("R3");  // rop            raster operation
inline constexpr uint32_t kArc         = PsOperatorCode("A");   // sx sy ex ey    arc
inline constexpr uint32_t kPie         = PsOperatorCode("AA");  // sx sy ex ey    pie
inline constexpr uint32_t kChord       = PsOperatorCode("C");   // sx sy ex ey    chord
inline constexpr uint32_t kEllipse     = PsOperatorCode("D");   //                ellipse
inline constexpr uint32_t kRoundRect   = PsOperatorCode("AB");  //                rounded rectangle
inline constexpr uint32_t kRect        = PsOperatorCode("B");   // w h x y        rectangle, painted
inline constexpr uint32_t kRectPath    = PsOperatorCode("BP");  // w h x y        rectangle path
inline constexpr uint32_t kBezier      = PsOperatorCode("BZ");  //                curves from the stream
inline constexpr uint32_t kLines       = PsOperatorCode("M");   //                lines from the stream
inline constexpr uint32_t kClosePath   = PsOperatorCode("N");   //                closepath
inline constexpr uint32_t kNewPath     = PsOperatorCode("O");   //                newpath
inline constexpr uint32_t kMoveLine    = PsOperatorCode("Q");   // x y            moveto or lineto
inline constexpr uint32_t kPaint       = PsOperatorCode("P");   //                fill and stroke
inline constexpr uint32_t kScanLine    = PsOperatorCode("S");   //                runs from the stream
inline constexpr uint32_t kNullBrush   = PsOperatorCode("E");   //                no brush
inline constexpr uint32_t kNullPen     = PsOperatorCode("I");   //                no pen
inline constexpr uint32_t kGrayBrush   = PsOperatorCode("F");   // g              grey brush
inline constexpr uint32_t kGrayPen     = PsOperatorCode("J");   // g              grey pen
inline constexpr uint32_t kRgbBrush    = PsOperatorCode("H");   // r g b          RGB brush
inline constexpr uint32_t kRgbPen      = PsOperatorCode("L");   // r g b          RGB pen
inline constexpr uint32_t kPatBrush    = PsOperatorCode("G");   // (pattern)      pattern brush
inline constexpr uint32_t kPatPen      = PsOperatorCode("K");   // (pattern) id   pattern pen
inline constexpr uint32_t kLineWidth   = PsOperatorCode("V");   // w              setlinewidth
inline constexpr uint32_t kDash        = PsOperatorCode("W");   // array          setdash
inline constexpr uint32_t kCap         = PsOperatorCode("AH");  // v              setlinecap
inline constexpr uint32_t kJoin        = PsOperatorCode("AI");  // v              setlinejoin
inline constexpr uint32_t kMiterLimit  = PsOperatorCode("AJ");  // v              setmiterlimit
inline constexpr uint32_t kInitClip    = PsOperatorCode("Y");   //                initclip
inline constexpr uint32_t kClipRect    = PsOperatorCode("CB");  // w h x y        clip to a rectangle
inline constexpr uint32_t kClipPath    = PsOperatorCode("AG");  //                clip to the path
inline constexpr uint32_t kScale       = PsOperatorCode("AC");  // sx sy          scale
inline constexpr uint32_t kRotate      = PsOperatorCode("AD");  // angle          rotate
inline constexpr uint32_t kTranslate   = PsOperatorCode("AE");  // tx ty          translate
inline constexpr uint32_t kInitMatrix  = PsOperatorCode("AF");  //                initmatrix
inline constexpr uint32_t kColorSpace  = PsOperatorCode("AK");  // 0 or 1         grey or RGB
inline constexpr uint32_t kPalette     = PsOperatorCode("AL");  // cs depth pal   indexed colour
inline constexpr uint32_t kImage       = PsOperatorCode("AP");  //                begin an image
inline constexpr uint32_t kImageData   = PsOperatorCode("AQ");  // st rows c d    image block
inline constexpr uint32_t kImageEnd    = PsOperatorCode("AR");  //                end an image
inline constexpr uint32_t kPattern     = PsOperatorCode("AM");  //                begin a pattern
inline constexpr uint32_t kPatternData = PsOperatorCode("AN");  // st rows c d    pattern block
inline constexpr uint32_t kPatternEnd  = PsOperatorCode("AO");  //                end a pattern
inline constexpr uint32_t kShowPage    = PsOperatorCode("AS");  //                showpage
// clang-format on
}  // namespace PsOp
