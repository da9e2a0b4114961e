// Attribute identifiers whose holder and meaning the settings model fixes.
// Every consumer finds what it needs by these numbers (FindById), and the
// printer model files carry the same ones, so they never change. Readers of
// further identifiers (back ends, filters, user interface) name them where
// they read them.
#pragma once

#include <cstdint>

// clang-format off
namespace AttributeId {

// Structural objects and states.
//                                                 ID    held by               meaning
inline constexpr int32_t kPrinter                = 76;   // peripheral         the printer object in a device tree;
                                                         //                    its printer-language back end is its
                                                         //                    child of class 765
inline constexpr int32_t kPrinterLanguageChain   = 101;  // peripheral         the printer object's printer-language
                                                         //                    chain: the back end
inline constexpr int32_t kJobControlChain        = 106;  // peripheral         the printer object's job-control
                                                         //                    chain: the PJL peripheral
inline constexpr int32_t kConfiguration          = 198;  // GConfiguration     a peripheral's configuration
inline constexpr int32_t kPeripheralState        = 243;  // GState             a peripheral's current state and its
                                                         //                    default state
inline constexpr int32_t kGraphicsState          = 244;  // GState             drawing-attribute state; the graphic
                                                         //                    bundle's own ID
inline constexpr int32_t kDocumentState          = 246;  // GState             document (job) state carried by
                                                         //                    document commands
inline constexpr int32_t kPageState              = 256;  // GState             page state carried by page commands
inline constexpr int32_t kChromaWise             = 295;  // GChromaWiseAttribute  the ChromaWise colour-matching
                                                         //                    settings

// Job settings converted to and from the public DEVMODE fields (all
// GValueAttribute).
//                                                 ID    meaning                              DEVMODE field
inline constexpr int32_t kOrientation            = 265;  // degrees: 0 and 180 portrait,      orientation
                                                         // 90 and 270 landscape
inline constexpr int32_t kPaperSize              = 260;  // the driver's device value         paper size, through the
                                                         //                                   paper-size mapping
inline constexpr int32_t kPaperSource            = 258;  // the driver's device value         default source: the public
                                                         //                                   code of the tray mapping
                                                         //                                   with this device value
inline constexpr int32_t kCopies                 = 291;  // number of copies                  copies
inline constexpr int32_t kHorizontalResolution   = 323;  // dots per inch                     print quality
inline constexpr int32_t kVerticalResolution     = 324;  // dots per inch                     Y resolution
inline constexpr int32_t kDuplex                 = 253;  // kDuplexOff, kDuplexShortEdge,     duplex (see below)
                                                         // kDuplexLongEdge
inline constexpr int32_t kCollation              = 292;  // 1 on                              collate
inline constexpr int32_t kCanCollate             = 231;  // in the printer's configuration:   (whether the collate
                                                         // nonzero when it can collate       field is offered)
inline constexpr int32_t kColorMatching          = 298;  // 1 when the method and intent      ICM method and intent
                                                         // below apply
inline constexpr int32_t kColorMatchingMethod    = 350;  // 0 none, 1 to 3 on                 ICM method
inline constexpr int32_t kRenderingIntent        = 351;  // intent 0 to 3                     ICM intent

// Values of kDuplex, the same everywhere. The DEVMODE duplex field names the
// binding edge relative to the paper, so it depends on the orientation:
//                                                value  binding      DEVMODE portrait  landscape
inline constexpr int16_t kDuplexOff              = 0;    // one-sided   1                 1
inline constexpr int16_t kDuplexShortEdge        = 1;    // short edge  3                 2
inline constexpr int16_t kDuplexLongEdge         = 2;    // long edge   2                 3

}  // namespace AttributeId
// clang-format on
