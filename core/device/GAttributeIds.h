// Attribute identifiers whose holder and meaning the settings model fixes.
// Every consumer finds what it needs by these numbers (FindById), and the
// printer model files carry the same ones, so they never change. Every
// identifier read in more than one file is named here, once; an identifier
// only one file reads is named in that file. A consumer reads a setting's
// integer value with IntegerValueIn (GAttributeValue.h).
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
inline constexpr int32_t kPrinterLanguageChoices = 2001; // printer's          the back ends the model offers
                                                         // configuration      besides its default one (101);
                                                         //                    a job's selection copies one of
                                                         //                    them into chain 101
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

// Objects of a printer model file, of the device configuration and of a
// printer-language stage's own configuration.
//                                                 ID    held by               meaning
inline constexpr int32_t kTrayMappings           = 84;   // model file         tray mappings: device tray value to
                                                         //                    public source code
inline constexpr int32_t kPaperHandlingDevices   = 90;   // configuration      the paper-handling devices (trays,
                                                         //                    output accessories)
inline constexpr int32_t kCapabilitySets         = 112;  // device configuration  the capability sets (GCapabilities)
inline constexpr int32_t kColorMatchingCapabilities = 137;  // capability sets  the colour-matching capabilities
inline constexpr int32_t kResourceMappings       = 191;  // model file         paper mappings: device paper value to
                                                         //                    public paper code
inline constexpr int32_t kPaperList              = 192;  // configuration      the papers: in the device
                                                         //                    configuration the supported paper
                                                         //                    codes; in a language stage's own a
                                                         //                    table from paper ID to its name in
                                                         //                    that language
inline constexpr int32_t kFormMappings           = 194;  // model file         form mappings
inline constexpr int32_t kNamedSourceList        = 193;  // device configuration  association list: device source
                                                         //                    value to the source's name
inline constexpr int32_t kCopiesRange            = 199;  // device configuration  GRangeAttribute: the copies the
                                                         //                    printer accepts
inline constexpr int32_t kPrinterMemory          = 202;  // configuration      GRangeAttribute: installed printer
                                                         //                    memory
inline constexpr int32_t kBindingRange           = 203;  // device configuration  the duplex bindings offered
inline constexpr int32_t kOrientationList        = 205;  // device configuration  the orientations offered, in
                                                         //                    degrees
inline constexpr int32_t kResolutionList         = 206;  // device configuration  the resolutions; each entry holds
                                                         //                    kHorizontalResolution,
                                                         //                    kVerticalResolution, kBitsPerPixel
inline constexpr int32_t kDeviceTree             = 353;  // model file         the printer's device tree
inline constexpr int32_t kDeviceFontLists        = 414;  // configuration      the device font lists
                                                         //                    (GDeviceFontListComposite)
inline constexpr int32_t kHalftoneMapping        = 533;  // configuration      association list: a ChromaWise
                                                         //                    halftone setting (GValueAttribute)
                                                         //                    to the device's halftone value or
                                                         //                    string
inline constexpr int32_t kColorMapMapping        = 537;  // configuration      association list: a ChromaWise
                                                         //                    colour-map setting to the device's
                                                         //                    colour-map value or string

// The installed options as the device configuration holds them, and what
// the status agent reports of the printer.
//                                                 ID    held by               meaning
inline constexpr int32_t kDeviceOptions          = 228;  // device configuration  the installed options: the job's
                                                         //                    options (kInstalledOptions) are
                                                         //                    copied into them, the status agent
                                                         //                    reads them from the printer
inline constexpr int32_t kDuplexUnit             = 204;  // device options     nonzero: a duplex unit is installed
                                                         //                    (missing: the device duplexes)
inline constexpr int32_t kDiskInstalled          = 226;  // device options     nonzero: a disk is installed
inline constexpr int32_t kHeldJobs               = 441;  // device options,    1: the printer holds jobs
                                                         // installed options
inline constexpr int32_t kMassStorageFonts       = 317;  // configuration,     nonzero: the mass-storage fonts are
                                                         // installed options  on
inline constexpr int32_t kStatusAgent            = 313;  // device configuration  the status agent: 1 present (or
                                                         // and job settings   its last update failed), 2 updated
inline constexpr int32_t kMediaPool              = 189;  // device configuration  the media pool (GMediaPool)
inline constexpr int32_t kTextCapabilities       = 127;  // capability sets    GCapabilities: what the printer does
                                                         //                    to the text of outline fonts
inline constexpr int32_t kBitmapTextCapabilities = 128;  // capability sets    GCapabilities: the same when outline
                                                         //                    fonts go as bitmaps, and the size
                                                         //                    rule of downloads
inline constexpr int32_t kGraphicsCapabilities   = 136;  // capability sets    GCapabilities: what the device's
                                                         //                    graphics can do (the raster modes an
                                                         //                    application may force, the PCL 5e
                                                         //                    text, pixel-placement and logical-
                                                         //                    operation options)
inline constexpr int32_t kPageScalingCapabilities = 135;  // capability sets  GCapabilities: the page scaling the
                                                         //                    printer does itself (bit 1 in
                                                         //                    graphics mode 1, bit 4 in the others)

// The settings object and its groups. The recorder builds a job's document
// state (kDocumentState) from kDocumentTemplate and kJobOptions, and each page
// state (kPageState) from kPageTemplate, kDocumentTemplate and kJobOptions.
//                                                 ID    held by               meaning
inline constexpr int32_t kConfigurationDefaults  = 359;  // configuration      the job settings a new printer starts
                                                         //                    with (copied into kSettings)
inline constexpr int32_t kSettings               = 360;  // settings           the settings object itself (also the
                                                         //                    settings of a named entry)
inline constexpr int32_t kDocumentTemplate       = 362;  // settings           the document state's template
inline constexpr int32_t kPageTemplate           = 363;  // settings           the page state's template
inline constexpr int32_t kJobOptions             = 364;  // settings           the job options
inline constexpr int32_t kInstalledOptions       = 365;  // settings           the installable options (kept in
                                                         //                    printer data)
inline constexpr int32_t kWatermarkSettings      = 366;  // settings           the watermark definitions (kept in
                                                         //                    printer data)
inline constexpr int32_t kCustomMediaSizes       = 276;  // settings           the custom media sizes
                                                         //                    (GCustomMediaSize)
inline constexpr int32_t kFormToTray             = 510;  // settings           the form-to-tray database
inline constexpr int32_t kUserForms              = 701;  // settings           the names of the user's forms

// The watermark: the job's choice inside kJobOptions, and the definitions in
// kWatermarkSettings, one entry of kWatermarkList per watermark.
//                                                 ID    held by               meaning
inline constexpr int32_t kWatermarkChoice        = 379;  // job options        the chosen watermark
inline constexpr int32_t kWatermarkFirstPageOnly = 382;  // choice             0 every page, 1 the first page only
inline constexpr int32_t kWatermarkDisabled      = 381;  // choice             0: the watermark prints
inline constexpr int32_t kWatermarkChoiceName    = 383;  // choice             name of the chosen watermark
inline constexpr int32_t kWatermarkList          = 378;  // definitions        list, one entry per watermark
inline constexpr int32_t kWatermarkName          = 384;  // entry              the watermark's name
inline constexpr int32_t kWatermarkText          = 385;  // entry              the text
inline constexpr int32_t kWatermarkFace          = 386;  // entry              the font's face name
inline constexpr int32_t kWatermarkCharSet       = 387;  // entry              character set
inline constexpr int32_t kWatermarkStyle         = 388;  // entry              bits: 1 bold, 2 italic, 4 underline,
                                                         //                    8 strike-out
inline constexpr int32_t kWatermarkPoints        = 390;  // entry              size in points
inline constexpr int32_t kWatermarkCharWidth     = 392;  // entry              character width, 0 as designed
inline constexpr int32_t kWatermarkAngleMode     = 393;  // entry              0 across, 1 up the diagonal, 2 up,
                                                         //                    3 down the diagonal, 4 kWatermarkAngle
inline constexpr int32_t kWatermarkAngle         = 394;  // entry              degrees, for angle mode 4
inline constexpr int32_t kWatermarkRed           = 398;  // entry              nonzero: the red channel is on
inline constexpr int32_t kWatermarkGreen         = 399;  // entry              nonzero: the green channel is on
inline constexpr int32_t kWatermarkBlue          = 400;  // entry              nonzero: the blue channel is on
inline constexpr int32_t kWatermarkLevel         = 403;  // entry              lightness 0-255 of the channels off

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
inline constexpr int32_t kMediaTypeName          = 261;  // GStringAttribute: media type      default source, with
                                                         // name; with kPaperSource           kPaperSource
                                                         // kNamedPaperSource it names the    kNamedPaperSource
                                                         // source
inline constexpr int32_t kColorSelection         = 294;  // nonzero: kColorMode applies       (colour)
inline constexpr int32_t kColorMode              = 296;  // 0 colour; 1 and 3 monochrome     colour
inline constexpr int32_t kBitsPerPixel           = 325;  // the third value of a resolution   (kept when the
                                                         // entry: 2 asks for two bits       resolution list has it)
                                                         // per pixel
inline constexpr int32_t kResolutionGroup        = 249;  // composite holding                 (print quality and
                                                         // kHorizontalResolution,            Y resolution)
                                                         // kVerticalResolution, kBitsPerPixel

// Job settings the recorder, the filters and the printer-language stages read
// from the groups above and from the document and page states.
//                                                 ID    held by               meaning
inline constexpr int32_t kDocumentCopies         = 247;  // document state     copies of the whole document (the
                                                         //                    printer collates them)
inline constexpr int32_t kPageCopies             = 257;  // page state         copies of each page
inline constexpr int32_t kMedia                  = 259;  // document and page  GMedia: the paper the recorder
                                                         // states             made for kPaperSize
inline constexpr int32_t kBookletMode            = 279;  // document state     booklet mode, 0 off; any nonzero
                                                         //                    value also asks the driver to
                                                         //                    reduce deep bitmaps to monochrome
inline constexpr int32_t kDeviceCollates         = 310;  // installed options  1 when the installed device collates
inline constexpr int32_t kPrinterLanguageName    = 373;  // peripheral state   the printer language the job-control
                                                         //                    header hands the printer over to
inline constexpr int32_t kPrinterLanguageSelection = 2002;  // job options  the class ID of the back end
                                                         //                    the job prints through; absent
                                                         //                    or 0: the model's default
inline constexpr int32_t kExtendedPrintArea      = 442;  // settings           1: print to the device's fixed
                                                         //                    margins (extended print area)

// Job settings of the recorder's job flags.
//                                                 ID    held by               meaning
inline constexpr int32_t kGraphicsMode           = 255;  // job options        1 vector, 2 raster with text as
                                                         //                    commands, 3 raster; absent: from the
                                                         //                    application flags
inline constexpr int32_t kPostScriptFontFormat   = 570;  // job options        how the PostScript back end sends
                                                         //                    outline fonts: 0, 1 or another value
inline constexpr int32_t kUIState                = 283;  // job settings       the UI-state composite: what the
                                                         //                    sheets report back
inline constexpr int32_t kPostScriptFontMatching = 571;  // job options        the PostScript back end's device
                                                         //                    fonts: 1 or 2 a matching mode, other
                                                         //                    values none
inline constexpr int32_t kPostScriptEndOfJob     = 578;  // job options        the PostScript back end's job end:
                                                         //                    1 ends the job with the end-of-job
                                                         //                    byte; applied as a value, nonzero
                                                         //                    turns the coordinate change around
                                                         //                    application PostScript on
inline constexpr int32_t kApplicationPostScript  = 600;  // document state     the job value the device sets:
                                                         //                    nonzero when the application writes
                                                         //                    the PostScript document structure

// Job settings and configuration entries the printer-language stages read.
//                                                 ID    held by               meaning
inline constexpr int32_t kTrayTable              = 85;   // configuration      association list: device tray value
                                                         //                    to the language's source value
inline constexpr int32_t kPaperColorMatching     = 208;  // configuration, job GChromaWiseAttribute: the printer's
                                                         // settings           colour matching for paper
inline constexpr int32_t kTransparencyColorMatching = 227;  // configuration  GChromaWiseAttribute: the printer's
                                                         //                    colour matching for transparencies
                                                         //                    (its defaults are one higher in
                                                         //                    column 0)
inline constexpr int32_t kColorMatchingSource    = 304;  // job options        where the colour matching comes
                                                         //                    from: the user's own, or 7 to 10
                                                         //                    (by the media types; 10 first page
                                                         //                    and 9 later pages: kPaperColorMatching)
inline constexpr int32_t kResolutionEnhancement  = 250;  // job options        negative off; 0 to 4 the level
inline constexpr int32_t kEconomyMode            = 252;  // job options        0 off, 1 on
inline constexpr int32_t kPatternUpscaling       = 277;  // job options        1: patterns are scaled up to the
                                                         //                    device resolution
inline constexpr int32_t kRasterCompression      = 297;  // job options        the raster compression method
inline constexpr int32_t kDitherMatrices         = 330;  // configuration      the dither matrices (GDitherMatrix),
                                                         //                    one per resolution
inline constexpr int32_t kOutputBin              = 248;  // document state     the output bin
inline constexpr int32_t kMessageText            = 800;  // document state     the message the job-control header
                                                         //                    shows on the printer's panel
inline constexpr int32_t kMessageKind            = 801;  // document state     1: kMessageText is an operator
                                                         //                    message the user answers
inline constexpr int32_t kVendorSetting          = 900;  // job options        a value passed to the printer as
                                                         //                    the language's vendor command

// Settings of the page filters that place pages, in the document state (the
// host and the user interface set them in the document template, 362).
//                                                 ID    held by               meaning
inline constexpr int32_t kNupSettings            = 329;  // document state     composite: the N-up settings below
inline constexpr int32_t kNupPagesPerSheet       = 266;  // N-up settings      1, 2, 4, 6, 9 or 16 logical pages
inline constexpr int32_t kNupBorder              = 267;  // N-up settings      nonzero: a frame round every cell
inline constexpr int32_t kNupPageOrder           = 268;  // N-up settings      0 rows left to right, 1 columns top
                                                         //                    to bottom, 2 rows right to left,
                                                         //                    3 columns from the right
inline constexpr int32_t kBookletSheetOrder      = 288;  // document state     booklet: 1 innermost sheet first,
                                                         //                    any other value outermost first
inline constexpr int32_t kBookletPaperSize       = 280;  // document template  the paper value (as kPaperSize) the
                                                         //                    recorder turns into kBookletMedia
inline constexpr int32_t kBookletMedia           = 281;  // document state     GMedia: the booklet's sheet paper
inline constexpr int32_t kReverseOrder           = 710;  // document state     1: the job prints last page first
inline constexpr int32_t kManualDuplex           = 245;  // document state     nonzero: both sides through the
                                                         //                    user's hands, even on a duplexer
inline constexpr int32_t kScalePercent           = 269;  // document state     scale page: percent, 100 off
inline constexpr int32_t kFitToSize              = 270;  // document state     1: fit every page to kFitMedia
inline constexpr int32_t kFitProportional        = 271;  // document state     nonzero: fit scales, 0 only moves
inline constexpr int32_t kFitPaperSize           = 272;  // document template  the paper value (as kPaperSize) the
                                                         //                    recorder turns into kFitMedia
inline constexpr int32_t kFitMedia               = 273;  // document state     GMedia: the paper fit to size
                                                         //                    prints on
inline constexpr int32_t kEmulateMarginsScale    = 711;  // document state     1: scale pages into the device's
                                                         //                    margins (the media pool is then the
                                                         //                    configuration's alternative list)
inline constexpr int32_t kEmulateMarginsEqual    = 712;  // document state     (read with 711; no effect)
inline constexpr int32_t kEmulateMarginsReplace  = 713;  // document state     1: put the device's medium in place
                                                         //                    of the page's (the media pool's
                                                         //                    margins then equal on opposite sides)
inline constexpr int32_t kColorClass             = 339;  // device configuration  0 monochrome, 1 colour; any
                                                         //                    other value turns colour matching
                                                         //                    off

// The pages after the first: a job may give them a paper source and media
// type of their own (all in the job options).
//                                                 ID    held by               meaning
inline constexpr int32_t kOtherPagesOwnPaper     = 264;  // job options        1: the pages after the first take
                                                         //                    the two settings below, any other
                                                         //                    value the first page's
inline constexpr int32_t kOtherPagesPaperSource  = 263;  // job options        their paper source (as kPaperSource)
inline constexpr int32_t kOtherPagesMediaTypeName = 262;  // job options       GStringAttribute: their media type
                                                         //                    name (as kMediaTypeName)

// Job settings the recorder and the graphics driver read from the job options
// and the document state.
//                                                 ID    held by               meaning
inline constexpr int32_t kOutlineFontsAsBitmaps  = 293;  // job options        1: outline fonts go to the printer as
                                                         //                    bitmaps (the recorder then takes
                                                         //                    kBitmapTextCapabilities)
inline constexpr int32_t kTextInBlack            = 585;  // job options        1: text of any colour but white
                                                         //                    prints black
inline constexpr int32_t kDiskForms              = 702;  // document state     nonzero: a job may use forms kept on
                                                         //                    the printer's disk (the sheets grey
                                                         //                    it without kDiskOption)
inline constexpr int32_t kCleaningPage           = 703;  // document state     nonzero: the job-control header asks
                                                         //                    for a cleaning page; the sheets grey
                                                         //                    it while kJobHeader is 0

// Settings of the job-control header (PJL), in the document state; the
// sheets' rules set them and the job-control stage writes their lines.
//                                                 ID    held by               meaning
inline constexpr int32_t kJobHeader              = 579;  // document state     0: the job goes without the job-
                                                         //                    control header (the options that
                                                         //                    need it are then off)
inline constexpr int32_t kJobHeaderRules         = 611;  // configuration      nonzero: the sheets tie the options
                                                         //                    that need the header to kJobHeader
                                                         //                    (one-sided printing without it)
inline constexpr int32_t kPjlText                = 240;  // document state     GStringAttribute: PJL lines of the
                                                         //                    sheets' own, which the header
                                                         //                    carries as they are
inline constexpr int32_t kPageProtection         = 251;  // document state     the page protection
inline constexpr int32_t kStapling               = 278;  // document state     the finishing (staple) option of the
                                                         //                    finishing accessory (AX201, AX205
                                                         //                    or MBX-12)
inline constexpr int32_t kStaplePosition         = 289;  // document state     where the stapler staples; 7 none
inline constexpr int32_t kBindingFinishing       = 612;  // document state     the binding finisher's option
                                                         //                    (stitching along the fold, AX207)
inline constexpr int32_t kFinisherInstalled      = 311;  // document state     1: a finishing accessory (AX201,
                                                         //                    AX205 or MBX-12) is installed; the
                                                         //                    sheets' finishing rule sets it
inline constexpr int32_t kBinderInstalled        = 613;  // document state     1: the binding finisher (AX207) is
                                                         //                    installed
inline constexpr int32_t kRetentionMode          = 287;  // document state     job retention: 0 off, 1 proof and
                                                         //                    hold, 2 quick copy, 3 stored job,
                                                         //                    4 private job
inline constexpr int32_t kRetentionPinInUse      = 290;  // document state     1: kRetentionPin goes with the job
inline constexpr int32_t kRetentionJobName       = 282;  // document state     GStringAttribute: the held job's name
inline constexpr int32_t kRetentionPin           = 284;  // document state     GStringAttribute: the private held
                                                         //                    job's PIN, four decimal digits
inline constexpr int32_t kRetentionUserName      = 440;  // document state     GStringAttribute: the user name of
                                                         //                    the held job

// Settings of the PostScript back end, in the document state (the sheets'
// PostScript pages edit them).
//                                                 ID    held by               meaning
inline constexpr int32_t kPostScriptBinaryProtocol = 574;  // document state  the tagged binary communication
                                                         //                    protocol (TBCP)
inline constexpr int32_t kPostScriptMirror       = 575;  // document state     1: every page is mirrored
inline constexpr int32_t kPostScriptNegative     = 576;  // document state     1: every page prints as a negative
inline constexpr int32_t kPostScriptEndOfJobFirst = 577;  // document state    1: the document header begins with
                                                         //                    the end-of-job byte
inline constexpr int32_t kPostScriptAscii85      = 580;  // document state     1: images go ASCII85-encoded
inline constexpr int32_t kPostScriptErrorHandler = 581;  // document state     1: the job sends an error handler
inline constexpr int32_t kPostScriptPrinterRendering = 582;  // document state  the printer's own screening, with
                                                         //                    the two below
inline constexpr int32_t kPostScriptScreenFrequency = 583;  // document state  the screen frequency
inline constexpr int32_t kPostScriptScreenAngle  = 584;  // document state     the screen angle
inline constexpr int32_t kPostScriptColorMethod  = 605;  // document state     the printer's colour-matching
                                                         //                    method: the back end writes its
                                                         //                    setup line (configuration 607)
inline constexpr int32_t kPostScriptPrinterMatching = 608;  // document state  colour matching in the printer: the
                                                         //                    back end writes its setup line
                                                         //                    (configuration 609)

// The watermark entry's values that only travel: created as 0 by the sheets
// and carried into the driver's watermark description, which nothing reads.
//                                                 ID    held by               meaning
inline constexpr int32_t kWatermarkSpareFirst    = 396;  // entry              (carried, unused)
inline constexpr int32_t kWatermarkSpareSecond   = 397;  // entry              (carried, unused)

// The installable options (kInstalledOptions) as the device sheet edits them;
// the driver applies them to the device configuration (kDeviceOptions and
// the paper-handling devices).
//                                                 ID    held by               meaning
inline constexpr int32_t kMemoryOption           = 307;  // installable options  installed memory, as
                                                         //                    kPrinterMemory's value
inline constexpr int32_t kDuplexUnitOption       = 308;  // installable options  1: the duplex unit is installed
inline constexpr int32_t kDiskOption             = 239;  // installable options  1: a disk is installed
inline constexpr int32_t kJobStorageOption       = 520;  // installable options  1: the printer stores jobs (job
                                                         //                    retention is offered)
inline constexpr int32_t kStorageWaitsForDisk    = 519;  // installable options  1: job storage waits for the disk
                                                         //                    (read in the default settings)
inline constexpr int32_t kCollationFollowsDisk   = 855;  // settings           1: kDeviceCollates and kCollation
                                                         //                    follow kDiskOption
inline constexpr int32_t kAlwaysCollate          = 451;  // installable options  1: the printer collates every job's
                                                         //                    copies (with kDeviceCollates)
inline constexpr int32_t kEnvelopeFeederOption   = 275;  // installable options  1: the envelope feeder is installed
inline constexpr int32_t kInputAccessory         = 315;  // installable options  GStringAttribute: the input
                                                         //                    accessory's model name
inline constexpr int32_t kOutputAccessory        = 316;  // installable options  GStringAttribute: the output
                                                         //                    accessory's model name
inline constexpr int32_t kOutputBinNames         = 314;  // installable options  the names of the output
                                                         //                    accessory's bins (a composite of
                                                         //                    GStringAttribute) the agent reported
inline constexpr int32_t kOutputAccessoryMode    = 213;  // installable options  the output accessory's mode (its
                                                         //                    member): 2 mailbox, 3 stacker,
                                                         //                    4 sorter, 5 job separator; 0 none
inline constexpr int32_t kInputMember            = 274;  // installable options  the input accessory's member: 7 the
                                                         //                    additional drawer, 8 none
inline constexpr int32_t kInputDrawerOption      = 320;  // installable options  1: the additional input drawer
                                                         //                    (AX211) is installed (kInputMember 7)

// The print-quality presets: each (326, 327, and the job's own 328) holds
// copies of the job settings it sets.
//                                                 ID    held by               meaning
inline constexpr int32_t kPresetOutlineFontsAsBitmaps = 220;  // preset        its kOutlineFontsAsBitmaps

// Values of kDuplex, the same everywhere. The DEVMODE duplex field names the
// binding edge relative to the paper, so it depends on the orientation:
//                                                value  binding      DEVMODE portrait  landscape
inline constexpr int16_t kDuplexOff              = 0;    // one-sided   1                 1
inline constexpr int16_t kDuplexShortEdge        = 1;    // short edge  3                 2
inline constexpr int16_t kDuplexLongEdge         = 2;    // long edge   2                 3

// The kPaperSource value that names its source by kMediaTypeName.
inline constexpr int16_t kNamedPaperSource       = 19;

// Paper IDs of custom sizes: every custom size has one of its own in this
// range, and the media pool's entry of the largest custom size follows it.
inline constexpr int16_t kFirstCustomPaperId     = 0x4000;
inline constexpr int16_t kLastCustomPaperId      = 17383;
inline constexpr int16_t kLargestCustomPaperId   = 17384;  // its margins serve every custom page
inline constexpr int16_t kSmallestCustomPaperId  = 17385;  // the smallest custom size the printer takes

}  // namespace AttributeId
// clang-format on
