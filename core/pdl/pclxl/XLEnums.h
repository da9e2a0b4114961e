// The PCL XL enumerated attribute values the back end writes, one namespace
// per enumeration, in the order of the format's own tables (enumerations by
// name, values ascending). The values are the format's; an attribute whose
// value is one of these takes it as a ubyte.
#pragma once

#include <cstdint>

// clang-format off
namespace XLEnum {

// ArcDirection (ArcPath, Chord, Pie and their path forms).
namespace ArcDirection {
inline constexpr uint8_t kClockWise            = 0;
inline constexpr uint8_t kCounterClockWise     = 1;
}  // namespace ArcDirection

// ClipMode (SetClipMode): the rule that makes a path's inside a clip.
namespace ClipMode {
inline constexpr uint8_t kNonZeroWinding       = 0;
inline constexpr uint8_t kEvenOdd              = 1;
}  // namespace ClipMode

// ClipRegion (SetClipReplace, SetClipIntersect, SetClipRectangle).
namespace ClipRegion {
inline constexpr uint8_t kInterior             = 0;
inline constexpr uint8_t kExterior             = 1;
}  // namespace ClipRegion

// ColorDepth (BeginImage, BeginRastPattern) and DitherMatrixDepth.
namespace ColorDepth {
inline constexpr uint8_t k1Bit                 = 0;
inline constexpr uint8_t k4Bit                 = 1;
inline constexpr uint8_t k8Bit                 = 2;
}  // namespace ColorDepth

// ColorMapping (BeginImage, BeginRastPattern).
namespace ColorMapping {
inline constexpr uint8_t kDirectPixel          = 0;
inline constexpr uint8_t kIndexedPixel         = 1;
}  // namespace ColorMapping

// ColorSpace (SetColorSpace).
namespace ColorSpace {
inline constexpr uint8_t kGray                 = 1;
inline constexpr uint8_t kRGB                  = 2;
}  // namespace ColorSpace

// CompressMode (ReadImage, ReadRastPattern).
namespace CompressMode {
inline constexpr uint8_t kNoCompression        = 0;
inline constexpr uint8_t kRLECompression       = 1;
}  // namespace CompressMode

// DataOrg (OpenDataSource): the byte order of multi-byte values.
namespace DataOrg {
inline constexpr uint8_t kBinaryHighByteFirst  = 0;
inline constexpr uint8_t kBinaryLowByteFirst   = 1;
}  // namespace DataOrg

// DataType: PointType of embedded point lists, DitherMatrixDataType, and the
// start-value and x-pair types inside ScanLineRel data.
namespace DataType {
inline constexpr uint8_t kUByte                = 0;
inline constexpr uint8_t kSByte                = 1;
inline constexpr uint8_t kUInt16               = 2;
inline constexpr uint8_t kSInt16               = 3;
}  // namespace DataType

// DeviceMatrix (SetHalftoneMethod).
namespace DitherMatrix {
inline constexpr uint8_t kDeviceBest           = 0;
}  // namespace DitherMatrix

// ErrorReport (BeginSession).
namespace ErrorReport {
inline constexpr uint8_t kNoReporting          = 0;
inline constexpr uint8_t kBackChannel          = 1;
inline constexpr uint8_t kErrorPage            = 2;
inline constexpr uint8_t kBackChAndErrPage     = 3;
}  // namespace ErrorReport

// FillMode (SetFillMode).
namespace FillMode {
inline constexpr uint8_t kNonZeroWinding       = 0;
inline constexpr uint8_t kEvenOdd              = 1;
}  // namespace FillMode

// LineCapStyle (SetLineCap).
namespace LineCap {
inline constexpr uint8_t kButtCap              = 0;
inline constexpr uint8_t kRoundCap             = 1;
inline constexpr uint8_t kSquareCap            = 2;
inline constexpr uint8_t kTriangleCap          = 3;
}  // namespace LineCap

// LineJoinStyle (SetLineJoin).
namespace LineJoin {
inline constexpr uint8_t kMiterJoin            = 0;
inline constexpr uint8_t kRoundJoin            = 1;
inline constexpr uint8_t kBevelJoin            = 2;
inline constexpr uint8_t kNoJoin               = 3;
}  // namespace LineJoin

// Measure (BeginSession) and CustomMediaSizeUnits (BeginPage).
namespace Measure {
inline constexpr uint8_t kInch                 = 0;
inline constexpr uint8_t kMillimeter           = 1;
inline constexpr uint8_t kTenthsOfAMillimeter  = 2;
}  // namespace Measure

// Orientation (BeginPage).
namespace Orientation {
inline constexpr uint8_t kPortrait             = 0;
inline constexpr uint8_t kLandscape            = 1;
inline constexpr uint8_t kReversePortrait      = 2;
inline constexpr uint8_t kReverseLandscape     = 3;
}  // namespace Orientation

// PatternPersistence (BeginRastPattern).
namespace PatternPersistence {
inline constexpr uint8_t kTempPattern          = 0;
inline constexpr uint8_t kPagePattern          = 1;
inline constexpr uint8_t kSessionPattern       = 2;
}  // namespace PatternPersistence

// SourceType (OpenDataSource).
namespace SourceType {
inline constexpr uint8_t kDefaultDataSource    = 0;
}  // namespace SourceType

// TxMode (SetPatternTxMode, SetSourceTxMode).
namespace TxMode {
inline constexpr uint8_t kOpaque               = 0;
inline constexpr uint8_t kTransparent          = 1;
}  // namespace TxMode

}  // namespace XLEnum
// clang-format on
