// The settings the tests give a job, by name. Written down here from what
// each setting means to the printer, not taken from the driver's own table
// (device/GAttributeIds.h): a wrong number there then fails a test instead of
// passing with the same mistake on both sides.
#pragma once

#include <cstdint>

// clang-format off
namespace Setting {

// Groups and states.
inline constexpr int32_t kResolutionList        = 206;  // configuration: the resolutions offered
inline constexpr int32_t kDocumentState         = 246;
inline constexpr int32_t kResolutionGroup       = 249;  // holds the three resolution settings
inline constexpr int32_t kPrinterLanguageName   = 373;

// The job's paper, copies and finishing.
inline constexpr int32_t kManualDuplex          = 245;  // both sides through the user's hands
inline constexpr int32_t kDocumentCopies        = 247;
inline constexpr int32_t kOutputBin             = 248;
inline constexpr int32_t kPageProtection        = 251;
inline constexpr int32_t kDuplex                = 253;  // 0 off, 1 short edge, 2 long edge
inline constexpr int32_t kPaperSource           = 258;
inline constexpr int32_t kMedia                 = 259;
inline constexpr int32_t kPaperSize             = 260;
inline constexpr int32_t kOrientation           = 265;  // degrees
inline constexpr int32_t kStapling              = 278;
inline constexpr int32_t kStapleOption          = 289;
inline constexpr int32_t kCopies                = 291;
inline constexpr int32_t kCollation             = 292;
inline constexpr int32_t kBindingFinisher       = 612;

// Held jobs.
inline constexpr int32_t kRetentionJobName      = 282;
inline constexpr int32_t kJobPin                = 284;
inline constexpr int32_t kRetentionMode         = 287;
inline constexpr int32_t kUserName              = 440;

// Colour and rendering.
inline constexpr int32_t kResolutionEnhancement = 250;
inline constexpr int32_t kEconomyMode           = 252;
inline constexpr int32_t kPatternUpscaling      = 277;
inline constexpr int32_t kColorSelection        = 294;  // nonzero: kColorMode applies
inline constexpr int32_t kColorMode             = 296;  // 0 colour, 1 and 3 monochrome
inline constexpr int32_t kRasterCompression     = 297;
inline constexpr int32_t kColorMatching         = 298;
inline constexpr int32_t kHorizontalResolution  = 323;
inline constexpr int32_t kVerticalResolution    = 324;
inline constexpr int32_t kBitsPerPixel          = 325;
inline constexpr int32_t kColorMatchingMethod   = 350;
inline constexpr int32_t kRenderingIntent       = 351;
inline constexpr int32_t kExtendedPrintArea     = 442;

// The job-control header.
inline constexpr int32_t kPaperNames            = 192;  // configuration: paper ID to its name
inline constexpr int32_t kRawPjl                = 240;  // PJL text sent as it is
inline constexpr int32_t kPjlEnable             = 579;  // 0: no header at all
inline constexpr int32_t kMessageText           = 800;  // shown on the printer's panel
inline constexpr int32_t kMessageKind           = 801;  // nonzero: the operator must answer it
inline constexpr int32_t kSendDateTime          = 596;
inline constexpr int32_t kCleaningPage          = 703;

// The PostScript job.
inline constexpr int32_t kBinaryProtocol        = 574;  // tagged binary communications
inline constexpr int32_t kEndOfJobFirst         = 577;
inline constexpr int32_t kEndOfJobLast          = 578;
inline constexpr int32_t kAscii85               = 580;
inline constexpr int32_t kErrorHandler          = 581;
inline constexpr int32_t kPrinterRendering      = 582;
inline constexpr int32_t kScreenFrequency       = 583;  // tenths of lines per inch
inline constexpr int32_t kScreenAngle           = 584;  // tenths of degrees
inline constexpr int32_t kApplicationPostScript = 600;

}  // namespace Setting
// clang-format on
