// Class IDs of the persistable classes: the number each class registers with
// the factory and answers in its kind test. One registry for the whole library,
// so two classes can never share a number.
#pragma once

#include "rw/RWDefs.h"

namespace ClassId {
// Environment: locale, dynamic libraries, port handlers, version records
// (GPortHandler is abstract and answers its ID only in kind tests).
inline constexpr RWClassID GLocaleInfo = 3;
inline constexpr RWClassID GDynamicLibrary = 780;
inline constexpr RWClassID GPortHandler = 952;
// The device-configuration agent's provider (the user interface registers it).
inline constexpr RWClassID GTVXProvider = 957;
inline constexpr RWClassID GPMLDescriptor = 956;
inline constexpr RWClassID GPMDVersionInfo = 1051;

// Byte blocks.
inline constexpr RWClassID GBinaryData = 4;

// Colours (GColorBase is abstract and answers its ID only in kind tests).
inline constexpr RWClassID GColorBase = 51;
inline constexpr RWClassID GXYZColor = 52;
inline constexpr RWClassID GRGBColor = 53;
inline constexpr RWClassID GGrayColor = 54;

// Bitmaps and palettes: the bitmap handle and its shared pixel store (the
// hatch pattern bitmap's number is with the paints below).
inline constexpr RWClassID GBitmap = 551;
inline constexpr RWClassID GBitmapImp = 552;
inline constexpr RWClassID GPaletteTable = 553;

// Object model and persistence.
inline constexpr RWClassID GObjectBase = 751;
inline constexpr RWClassID MPersistentComposite = 752;
inline constexpr RWClassID MPersistentAssociation = 771;
inline constexpr RWClassID MAssociationList = 772;
inline constexpr RWClassID GCountedPtr = 773;
inline constexpr RWClassID GDitherMatrix = 774;
inline constexpr RWClassID GPersistableLong = 777;
inline constexpr RWClassID GPersistableULong = 778;
inline constexpr RWClassID MPersistentCompositeOnDisk = 781;
inline constexpr RWClassID MPersistentCompositeOnDiskImp = 782;
// Record index entries of the on-disk stores (collectables, not GObjectBase).
inline constexpr RWClassID GRecord = 783;
inline constexpr RWClassID GRecordProxy = 784;
inline constexpr RWClassID GRecordComposite = 785;

// Attributes and device model (GAttributeBase and GPeripheralBase are abstract
// and answer their IDs only in kind tests).
inline constexpr RWClassID GAttributeBase = 753;
inline constexpr RWClassID GAttributeComposite = 757;
inline constexpr RWClassID GState = 758;
inline constexpr RWClassID GConfiguration = 759;
inline constexpr RWClassID GPeripheralBase = 760;
inline constexpr RWClassID GPeripheralComposite = 770;
inline constexpr RWClassID GPeripheralProxy = 779;
inline constexpr RWClassID GRangeAttribute = 762;
inline constexpr RWClassID GValueAttribute = 763;
inline constexpr RWClassID GEnumAttribute = 764;
inline constexpr RWClassID GStringAttribute = 776;
inline constexpr RWClassID GDisplayString = 786;
inline constexpr RWClassID GDisplayStringAttribute = 787;
inline constexpr RWClassID GValue32Attribute = 789;
inline constexpr RWClassID GCapabilities = 1003;
// The printer object, the printer-language device base (abstract: answers its
// ID only in kind tests), the back ends and the job-control layer (these four
// are not registered until the back-end subsystem gives them their stored
// form).
inline constexpr RWClassID GPrinter = 761;
inline constexpr RWClassID GPdlDeviceBase = 765;
inline constexpr RWClassID GOcelin = 767;
inline constexpr RWClassID GPostScript = 768;
inline constexpr RWClassID GPJL = 769;
inline constexpr RWClassID GPcl5e = 788;
// Values carried by settings: page transform, custom sizes, colour matching,
// resource mappings and selection strings.
inline constexpr RWClassID GTransformAttribute = 103;
inline constexpr RWClassID GCustomMediaSize = 775;
inline constexpr RWClassID GChromaWiseAttribute = 792;
inline constexpr RWClassID GResourceMapping = 1004;
inline constexpr RWClassID GResourceMappingList = 1005;
inline constexpr RWClassID GSelectionString = 1008;
// Font metrics provider (abstract: answers its ID only in kind tests).
inline constexpr RWClassID GFontMetricsBase = 866;

// Paper handling: media, trays, bins, paper-handling devices, form-to-tray
// assignments.
inline constexpr RWClassID GTray = 1001;
inline constexpr RWClassID GMedia = 1002;
inline constexpr RWClassID GMediaPool = 1006;
inline constexpr RWClassID GBin = 1009;
inline constexpr RWClassID GPaperHandlingDevice = 1010;
inline constexpr RWClassID GFormToTrayDatabase = 1012;
inline constexpr RWClassID GFormToTrayAssociation = 1013;

// Graphics model: drawing attributes (GGraphicAttributeBase is abstract and
// answers its ID only in kind tests).
inline constexpr RWClassID GGraphicBundle = 101;
inline constexpr RWClassID GGraphicAttributeBase = 754;

// Graphics model: commands (GCommandBase and GPageCommandBase are abstract and
// answer their IDs only in kind tests; GCommandCompositeOnDisk's number is
// here because the peripherals walk such composites in their own way).
inline constexpr RWClassID GCommandBase = 601;
inline constexpr RWClassID GCommandCompositeOnDisk = 606;
inline constexpr RWClassID GPassThroughCommand = 608;
inline constexpr RWClassID GPageCommandBase = 708;
inline constexpr RWClassID GPageStart = 709;
inline constexpr RWClassID GPageEnd = 710;
inline constexpr RWClassID GPageComposite = 711;
inline constexpr RWClassID GNullCommand = 712;
inline constexpr RWClassID GJobAbort = 713;
inline constexpr RWClassID GErrorCommand = 714;
inline constexpr RWClassID GNoCommand = 715;
// Document, download and drawing commands (GDocumentCommandBase and
// GGraphicBase are abstract and answer their IDs only in kind tests).
inline constexpr RWClassID GGraphicBase = 602;
inline constexpr RWClassID GGraphicComposite = 607;
inline constexpr RWClassID GDownloadHeaderCommand = 610;
inline constexpr RWClassID GDocumentCommandBase = 704;
inline constexpr RWClassID GDocumentStart = 705;
inline constexpr RWClassID GDocumentEnd = 706;
inline constexpr RWClassID GDocumentComposite = 707;
inline constexpr RWClassID GDownloadFace = 806;
// The in-memory command composite (its on-disk sibling is listed above).
inline constexpr RWClassID GCommandComposite = 605;

// Fonts: the font handle (abstract here; the concrete handles register with
// the fonts subsystem, and GFontBase answers its ID only in kind tests).
inline constexpr RWClassID GFontBase = 851;
// Printer-resident fonts: one font's description, the list of one font source
// and the composite of a printer's lists.
inline constexpr RWClassID GDeviceFontDescription = 855;
inline constexpr RWClassID GDeviceFontList = 856;
inline constexpr RWClassID GDeviceFontListComposite = 873;
// The table cache of a TrueType font-file reader.
inline constexpr RWClassID GTTTableCache = 872;
// A counted handle on a pooled TrueType font-file reader.
inline constexpr RWClassID GTTFontFile = 859;
// The graphics driver's TrueType reader over the engine's file view.
inline constexpr RWClassID GTTFontFileNT = 862;
// Glyph caches (GBitmapGlyphCache is the abstract base of the glyph renderer:
// not registered, it answers its ID only in kind tests) and text escapements.
inline constexpr RWClassID GBitmapGlyphCache = 863;
inline constexpr RWClassID GGlyphCache = 869;
inline constexpr RWClassID GGlyphCacheNode = 870;
inline constexpr RWClassID GBitmapGlyphCacheNode = 871;
inline constexpr RWClassID GTextEscapements = 803;
// Drawing attributes, paints and text graphics: pens, brushes, caps, joins,
// clips, fill modes, raster operations, rendering selectors, paints, the hatch
// pattern bitmap and the text commands (GPaintBase and GClipBase are abstract
// and answer their IDs only in kind tests).
inline constexpr RWClassID GFillMode = 102;
inline constexpr RWClassID GPaintBase = 151;
inline constexpr RWClassID GColorPaint = 152;
inline constexpr RWClassID GRasterPaint = 153;
inline constexpr RWClassID GRasterPaintImp = 154;
inline constexpr RWClassID GPen = 201;
inline constexpr RWClassID GNoPen = 202;
inline constexpr RWClassID GDashedPen = 203;
inline constexpr RWClassID GBrush = 251;
inline constexpr RWClassID GNoBrush = 252;
inline constexpr RWClassID GCap = 301;
inline constexpr RWClassID GJoint = 351;
inline constexpr RWClassID GMiterJoint = 352;
inline constexpr RWClassID GRasterOperation = 401;
inline constexpr RWClassID GClipToRectangle = 501;
inline constexpr RWClassID GClipToPath = 502;
inline constexpr RWClassID GClipToPage = 503;
inline constexpr RWClassID GClipToSingleRectangle = 504;
inline constexpr RWClassID GHatchPattern = 554;
inline constexpr RWClassID GClipBase = 756;
inline constexpr RWClassID GHalftone = 790;
inline constexpr RWClassID GColorMap = 791;
inline constexpr RWClassID GTextGraphic = 801;
inline constexpr RWClassID GTextStringGraphic = 804;
// Drawing primitives: point-list primitives, paths, raster graphics and the
// scan-line commands (GPointListGraphicBase is abstract and answers its ID
// only in kind tests).
inline constexpr RWClassID GPathGraphic = 603;
inline constexpr RWClassID GRasterGraphic = 604;
inline constexpr RWClassID GPreScaledRasterGraphic = 609;
inline constexpr RWClassID GPointListGraphicBase = 651;
inline constexpr RWClassID GArcGraphic = 652;
inline constexpr RWClassID GPolyBezierGraphic = 653;
inline constexpr RWClassID GChordGraphic = 654;
inline constexpr RWClassID GEllipseGraphic = 655;
inline constexpr RWClassID GPieGraphic = 656;
inline constexpr RWClassID GPolygonGraphic = 657;
inline constexpr RWClassID GPolyLineGraphic = 658;
inline constexpr RWClassID GRectangleGraphic = 659;
inline constexpr RWClassID GRoundedRectangleGraphic = 660;
inline constexpr RWClassID GScanLineGraphic = 661;
inline constexpr RWClassID GPolyBezierToGraphic = 662;
inline constexpr RWClassID GPolyLineToGraphic = 663;
inline constexpr RWClassID GStartScanLine = 702;
inline constexpr RWClassID GEndScanLine = 703;
// Font handles and their shared implementations (GFontImpBase is abstract
// and answers its ID only in kind tests).
inline constexpr RWClassID GFontImpBase = 852;
inline constexpr RWClassID GTTFont = 853;
inline constexpr RWClassID GTTFontImp = 854;
inline constexpr RWClassID GBitmapFont = 857;
inline constexpr RWClassID GBitmapFontImp = 858;

// Text strings, and the user-mode glyph renderer and font-metrics provider
// the services object hands to the fonts.
inline constexpr RWClassID GTextString = 802;
inline constexpr RWClassID GGlyphRendererUser = 864;
inline constexpr RWClassID GFontMetricsUser = 867;

// The spooler's port handler (the "Basic Spooler" provider).
inline constexpr RWClassID GSpoolerProvider = 953;
// The page filters that place pages on the sheet and change their colours.
inline constexpr RWClassID GNupFilter = 1101;
inline constexpr RWClassID GWatermarkFilter = 1102;
inline constexpr RWClassID GFitToSizeFilter = 1103;
inline constexpr RWClassID GScalePageFilter = 1104;
inline constexpr RWClassID GBookletFilter = 1105;
inline constexpr RWClassID GChromaWiseFilter = 1107;
inline constexpr RWClassID GEmulateMarginsFilter = 1108;
inline constexpr RWClassID GReverseFilter = 1109;
inline constexpr RWClassID GManualDuplexFilter = 1110;
}  // namespace ClassId
