// The PCL 5e back end's command templates, one named row a command, in the
// order of the language: job control, page control, cursor positioning,
// fonts and their download, raster graphics, colour and patterns, the print
// model, the picture frame, then the GL/2 vector mode (configuration, lines
// and fills, figures, labels).
//
// Each row is a template for PclTemplateWriter ("#1B" the escape byte,
// "%fA%A0" register A in decimal; PclTemplateWriter.h has the rest); its
// comment says what the printer does with it and what the registers hold.
// The back end runs the rows by name and sets the registers a row reads
// just before it, so a row and its caller read side by side. Every row
// also stands in kAllCommands, the table the tests run the template checker
// over: add a row there when it is added here.
//
// The rows are the back end's own bytes: changing one changes every job
// that uses it. Texts built at run time (symbol-set values, label positions)
// and texts from printer models (page sizes, resident fonts' selections)
// are not rows; a model's "#HEIGHT", "#WIDTH" and "#PITCH" stand for
// kPointSize and kPitch.
#pragma once

// One row of the table: the name it has in this header and its template.
struct PclCommandRow {
  const char* name;
  const char* text;
};

namespace PclCommand {

// ---------------------------------------------------------------------------
// Job control.

// Printer reset; unit of measure and raster resolution, both A dots an inch.
inline constexpr char kResetJob[] = "#1BE#1B&u%fA%A0D#1B*t%fA%A0R";
// The same with pixel placement 1 (pixels centred on the grid) after the reset.
inline constexpr char kResetJobCentredPixels[] = "#1BE#1B*l1R#1B&u%fA%A0D#1B*t%fA%A0R";
// Print quality A (the job's setting 901).
inline constexpr char kSetPrintQuality[] = "#1B*o%fA%A0M";
// The vendor command with value A (the job's vendor setting).
inline constexpr char kSetVendorValue[] = "#1B&b%fA%A0F";

// ---------------------------------------------------------------------------
// Page control.

// Orientation A: 0 portrait, 1 landscape, 2 and 3 their reverses.
inline constexpr char kSetOrientation[] = "#1B&l%fA%A0O";
// Paper source A, from the model's tray table.
inline constexpr char kSetPaperSource[] = "#1B&l%fA%A0H";
// Media type by the model's code A.
inline constexpr char kSetMediaType[] = "#1B&l%fA%A0M";
// Media type by name: alphanumeric ID operation 'd' of A bytes; the name follows as data.
inline constexpr char kSetMediaTypeByName[] = "#1B&n%fA%A0Wd";
// Page size 101, the custom size, when the model has no text for the paper.
inline constexpr char kSetCustomPageSize[] = "#1B&l101A";
// Custom paper: length B and width A in decipoints, left (C) and top (D) offset registration.
inline constexpr char kSetCustomPaper[] = "#1B&f%fB%A0f%fA%A0G#1B&l%fC%A0u%fD%A0Z";
// Top margin 0 lines.
inline constexpr char kSetTopMarginZero[] = "#1B&l0E";
// Pattern reference point at the cursor, turning with the print direction.
inline constexpr char kSetPatternReferencePoint[] = "#1B*pR";
// Logical page: orientation A, B x C dots at D x E dpi in decipoints; top and left margins 0.
inline constexpr char kDefineLogicalPage[] =
    "#1B&a10W#00#00#00#00%fA%I1#00%fB720*D/%I2%fC720*E/%I2"
    "#1B&l0E#1B&a0L";
// Number of copies A, then the form feed that prints the page.
inline constexpr char kEndPage[] = "#1B&l%fA%A0X#0C";

// ---------------------------------------------------------------------------
// Cursor positioning, in dots.

// Cursor to (A, B), both in one combined command.
inline constexpr char kMoveCursor[] = "#1B*p%fA%A0x%fB%A0Y";
// Cursor to horizontal position A.
inline constexpr char kMoveCursorX[] = "#1B*p%fA%A0X";
// Cursor to vertical position B.
inline constexpr char kMoveCursorY[] = "#1B*p%fB%A0Y";

// ---------------------------------------------------------------------------
// Font selection.

// Height of A hundredths of a point, to the nearest quarter point (a model's "#HEIGHT").
inline constexpr char kPointSize[] = "%f25 2/A+25/i25*100/%F2";
// Pitch of a fixed font of that height, in characters an inch (a model's "#WIDTH", "#PITCH").
inline constexpr char kPitch[] = "%f12000 25 2/A+25/i25*/%F2";
// Primary font: the soft font with ID A.
inline constexpr char kSelectFontById[] = "#1B(%fA%A0X";
// Primary symbol set 16A, before a downloaded TrueType font's characteristics.
inline constexpr char kSelectSymbolSet16A[] = "#1B(16A";
// Fixed spacing, pitch A, height of B hundredths of a point.
inline constexpr char kSelectFixedSize[] = "#1B(s0p%fA%F2h%f25 2/B+25/i25*100/%F2V";
// Proportional spacing, height of A hundredths of a point.
inline constexpr char kSelectProportionalSize[] = "#1B(s1p%f25 2/A+25/i25*100/%F2V";
// Pitch and height of a font on the printer's disk, from A hundredths of a point.
inline constexpr char kSelectDiskFontSize[] =
    "#1B(s%f12000 25 2/A+25/i25*/%F2h%f25 2/A+25/i25*100/%F2V";
// Italic style.
inline constexpr char kSelectItalic[] = "#1B(s1S";
// Stroke weight 3, bold.
inline constexpr char kSelectBold[] = "#1B(s3B";
// Stroke weight 4, extra bold.
inline constexpr char kSelectExtraBold[] = "#1B(s4B";
// Text path A: 0 horizontal, -1 vertical.
inline constexpr char kSetTextPath[] = "#1B&c%fA%A0T";
// Text parsing method 0: one byte a character.
inline constexpr char kSetSingleByteText[] = "#1B&t00P";
// Text parsing method 38: double-byte characters.
inline constexpr char kSetDoubleByteText[] = "#1B&t38P";
// Transparent print data: the next byte prints as a character, even a control code.
inline constexpr char kPrintNextByte[] = "#1B&p1X";
// Transparent print data: the next A bytes print as characters.
inline constexpr char kPrintNextBytes[] = "#1B&p%fA%A0X";

// A font on the printer's disk, selected by its name (the alphanumeric ID
// operations) and, for turned text, copied under font ID 999 for GL/2's labels.

// Font ID 999, the copy that turned text prints in.
inline constexpr char kSetDiskFontCopyId[] = "#1B*c999D";
// Alphanumeric ID operation 0 on the disk font's name (D bytes, following as data).
inline constexpr char kDiskFontNameOperation0[] = "#1B&n%fD1+%A0W%0";
// Alphanumeric ID operation 1 on the disk font's name.
inline constexpr char kDiskFontNameOperation1[] = "#1B&n%fD1+%A0W#01";
// Alphanumeric ID operation 2 on the disk font's name.
inline constexpr char kDiskFontNameOperation2[] = "#1B&n%fD1+%A0W#02";
// Font control 6: the current font copied as a temporary font under the current font ID.
inline constexpr char kCopyCurrentFont[] = "#1B*c6F";

// ---------------------------------------------------------------------------
// Soft-font download.

// Font ID A for the download and font-control commands that follow.
inline constexpr char kSetFontId[] = "#1B*c%fA%A0D";
// Font header of A bytes, which follow.
inline constexpr char kDownloadFontHeader[] = "#1B)s%fA%A0W";
// Character code A for the next character download.
inline constexpr char kSetCharacterCode[] = "#1B*c%fA%A0E";
// A character, or a continuation of one, of A bytes, which follow.
inline constexpr char kDownloadCharacter[] = "#1B(s%fA%A0W";
// Font ID A, then font control 2: that soft font deleted.
inline constexpr char kDeleteFont[] = "#1B*c%fA%A0d2F";

// ---------------------------------------------------------------------------
// Raster graphics.

// Raster presentation 0: images turn with the orientation.
inline constexpr char kSetRasterPresentation[] = "#1B*r0F";
// Source width B dots, start at the cursor (1), compression mode 2 (run-length and literals).
inline constexpr char kStartMonochromeRaster[] = "#1B*r%fB%A0s1A#1B*b2M";
// Scaled raster: D x E dots at A dpi in decipoints from B x C source pixels, mode 5 (adaptive).
inline constexpr char kStartScaledRaster[] =
    "#1B*t%f720D*A/%F1h%f720E*A/%F1V"
    "#1B*r%fB%A0s%fC%A0t3A#1B*b5M";
// Raster data: A bytes follow (a row, or in adaptive compression a block of rows).
inline constexpr char kTransferRasterData[] = "#1B*b%fA%A0W";
// End raster graphics.
inline constexpr char kEndRaster[] = "#1B*rC";

// ---------------------------------------------------------------------------
// Colour and patterns.

// Colour treatment of object type A: direct colour in space B, colour matching C, render D.
inline constexpr char kSetTreatmentDirect[] =
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#03#08#08#08#08"
    "#1B*o3W#06#04%fC%I1#1B*t%fD%A0J";
// The same for images indexed through a palette of 1 bit.
inline constexpr char kSetTreatmentIndexed1[] =
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#01#08#08#08"
    "#1B*o3W#06#04%fC%I1#1B*t%fD%A0J";
// The same for a palette of 4 bits.
inline constexpr char kSetTreatmentIndexed4[] =
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#04#08#08#08"
    "#1B*o3W#06#04%fC%I1#1B*t%fD%A0J";
// The same for a palette of 8 bits.
inline constexpr char kSetTreatmentIndexed8[] =
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#08#08#08#08"
    "#1B*o3W#06#04%fC%I1#1B*t%fD%A0J";
// Object type E (1 text, 2 vector, 3 raster) for what prints next.
inline constexpr char kSelectObjectType[] = "#1B&p%fE%A0S";
// Monochrome print mode 1: colours print as their grey equivalents.
inline constexpr char kSetGreyPrintMode[] = "#1B&b1M";
// Palette entry D: red A, green B, blue C.
inline constexpr char kSetPaletteEntry[] = "#1B*v%fA%A0a%fB%A0b%fC%A0c%fD%A0I";
// Solid pattern, palette entry D set to (A, B, C) and made the foreground colour.
inline constexpr char kSetBrushColor[] =
    "#1B*v0T#1B*v%fA%A0a%fB%A0b%fC%A0c%fD%A0I"
    "#1B*v%fD%A0S";
// Current pattern: solid black.
inline constexpr char kSelectSolidBlack[] = "#1B*v0T";
// Current pattern: solid white.
inline constexpr char kSelectSolidWhite[] = "#1B*v1T";
// Pattern ID A, then the current pattern: that user-defined pattern.
inline constexpr char kSelectUserPattern[] = "#1B*c%fA%A0G#1B*v4T";
// Pattern ID A, then a 1-bit pattern B wide, C high at D dpi (format 20); its rows follow.
inline constexpr char kDownloadMonochromePattern[] =
    "#1B*c%fA%A0G#1B*c%fB7+8/iC*12+%A0W"
    "#14#00#01#00%fC%I2%fB%I2%fD%I2%fD%I2";
// Pattern ID A, then a pattern B wide, C high of E bits a pixel (format 1); its rows follow.
inline constexpr char kDownloadColorPattern[] =
    "#1B*c%fA%A0G#1B*c%fBE*7+8/iC*8+%A0W"
    "#01#00%fE%H1#00%fC%I2%fB%I2";

// ---------------------------------------------------------------------------
// The print model.

// Source transparency from B (1 transparent writes mode 0, 0 opaque writes 1).
inline constexpr char kSetSourceTransparency[] = "#1B*v%f1B-%A0N";
// Source transparency mode 0: white source pixels leave the page as it is.
inline constexpr char kSetSourceTransparent[] = "#1B*v0N";
// Source transparency mode 1: white source pixels print white.
inline constexpr char kSetSourceOpaque[] = "#1B*v1N";
// Pattern transparency from C (1 transparent writes mode 0, 0 opaque writes 1).
inline constexpr char kSetPatternTransparency[] = "#1B*v%f1C-%A0O";
// Pattern transparency mode 0: a pattern's white pixels leave the page as it is.
inline constexpr char kSetPatternTransparent[] = "#1B*v0O";
// Pattern transparency mode 1: a pattern's white pixels print white.
inline constexpr char kSetPatternOpaque[] = "#1B*v1O";
// Logical operation A (a raster operation code) for what prints next.
inline constexpr char kSetLogicalOperation[] = "#1B*l%fA%A0O";

// ---------------------------------------------------------------------------
// The picture frame and the switch between the languages.

// Picture frame A x B dots at C x D dpi, in decipoints rounded up.
inline constexpr char kSetPictureFrameSize[] = "#1B*c%fA720*C+1-C/%A0x%fB720*D+1-D/%A0Y";
// The same frame, the cursor to (F, E) and the frame's anchor there.
inline constexpr char kSetPictureFrame[] =
    "#1B*c%fA720*C+1-C/%A0x%fB720*D+1-D/%A0Y"
    "#1B*p%fF%A0x%fE%A0Y#1B*cT";
// Picture frame anchor at the cursor.
inline constexpr char kAnchorPictureFrame[] = "#1B*c0T";
// Print direction 0.
inline constexpr char kSetPrintDirectionZero[] = "#1B&a0P";
// Print direction A degrees.
inline constexpr char kSetPrintDirection[] = "#1B&a%fA%A0P";
// Enter the vector mode (ESC%0B), the pen where the vector mode last left it.
inline constexpr char kEnterVectorMode[] = "#1B%%B";
// Leave the vector mode (ESC%0A), the cursor where PCL last left it.
inline constexpr char kLeaveVectorMode[] = "#1B%%0A";

// ---------------------------------------------------------------------------
// GL/2: configuration.

// Point-factor scaling: a unit a dot at A x B dpi, x counting from F, y from 0 downwards.
inline constexpr char kScaleToDots[] = "SC%fF%A0,%f1016A/1 10000/+%F6,0,-%f1016B/1 10000/+%F6,2";
// Point-factor scaling of a transformed page: A / 1000 and B / 1000 units an inch, origin (E, F).
inline constexpr char kScaleTransformed[] =
    "SC%fE%A0,%f1016000A/1 10000/+%F6,%fF%A0,-%f1016000B/1 10000/+%F6,2";
// Scaling points at the picture frame's corners.
inline constexpr char kSetScalingPoints[] = "IR0,100,0,100";
// Metric pen widths, fill anchor (C, D), pen 1 at the thinnest, transparent data, whole frame.
inline constexpr char kSetUpVectorMode[] = "WUAC%fC%A0,%fD%A0SP1PW0TD1IW";
// The same with pixel placement 1 (centred on the grid).
inline constexpr char kSetUpVectorModeCentredPixels[] = "WUAC%fC%A0,%fD%A0SP1PP1PW0TD1IW";
// Input window one dot inside (C, D)-(E, F) all round, as the printer inks the edge.
inline constexpr char kSetInputWindow[] = "IW%fC1+%A0,%fD1+%A0,%fE2-%A0,%fF2-%A0";
// Input window: the whole picture frame.
inline constexpr char kClearInputWindow[] = "IW";
// Rotation of the coordinate system by A degrees.
inline constexpr char kSetRotation[] = "RO%fA%A0";
// Rotation 0.
inline constexpr char kClearRotation[] = "RO;";

// ---------------------------------------------------------------------------
// GL/2: lines and fills.

// Pen width of A dots at B dpi, in millimetres a thousandth over.
inline constexpr char kSetPenWidth[] = "PW%fA25.4*B/1 1000/+%F3";
// Solid lines.
inline constexpr char kSetSolidLines[] = "LT";
// User-defined line type 1; its dash lengths follow, one kDashLength each.
inline constexpr char kDefineLineType[] = "UL1";
// One dash length A of the user-defined line type.
inline constexpr char kDashLength[] = ",%fA%A0";
// Line type 1, a pattern A dots long at B dpi as A * 25 / B millimetres (mode 1).
inline constexpr char kSelectLineType[] = "LT1,%fA25*B/%F2,1";
// Line ends A: 1 butt, 2 square, 4 round.
inline constexpr char kSetLineEnd[] = "LA1,%fA%A0";
// Line joins A: 1 mitred, 4 round, 5 bevelled, 6 none.
inline constexpr char kSetLineJoin[] = "LA2,%fA%A0";
// Mitred line joins with a mitre limit of A.
inline constexpr char kSetMitreLimit[] = "LA2,1,3,%fA%A0";
// Pen E.
inline constexpr char kSelectPen[] = "SP%fE%A0";
// Pen A, the one an outline colour goes to.
inline constexpr char kSelectOutlinePen[] = "SP%fA%A0";
// Pen D's colour: red A, green B, blue C.
inline constexpr char kSetPenColor[] = "PC%fD%A0,%fA%A0,%fB%A0,%fC%A0";
// Screened vectors: shading of A percent.
inline constexpr char kSetPenShade[] = "SV1,%fA%A0";
// Screened vectors: user-defined pattern A.
inline constexpr char kSetPenPattern[] = "SV22,%fA%A0";
// Fill type E: 1 solid, 10 shading, 22 user-defined pattern.
inline constexpr char kSetFillType[] = "FT%fE%A0";
// The fill type's second value A (shading percent or pattern ID); characters filled alike.
inline constexpr char kSetFillValue[] = ",%fA%A0CF2";
// Pattern transparency B in the vector mode: 1 transparent, 0 opaque.
inline constexpr char kSetTransparency[] = "TR%fB%A0";
// Pattern transparency on in the vector mode.
inline constexpr char kSetTransparent[] = "TR1";
// Pattern transparency off in the vector mode.
inline constexpr char kSetOpaque[] = "TR0";
// Merge control on with logical operation A.
inline constexpr char kSetMergeControl[] = "MC1,%fA%A0";

// ---------------------------------------------------------------------------
// GL/2: figures, in plotter units (dots once scaled).

// Pen up to (A, B).
inline constexpr char kPenUp[] = "PU%fA%A0,%fB%A0";
// Pen down to (A, B).
inline constexpr char kPenDown[] = "PD%fA%A0,%fB%A0";
// Pen down to (A, B), then a pen down in place that the Bézier after it continues.
inline constexpr char kPenDownThenDown[] = "PD%fA%A0,%fB%A0PD";
// Bézier curves: control and end points follow.
inline constexpr char kBezier[] = "BZ";
// Pen down, then Bézier curves whose points follow.
inline constexpr char kPenDownBezier[] = "PDBZ";
// A point (A, B) of a list that goes on.
inline constexpr char kPoint[] = "%fA%A0,%fB%A0,";
// The last point (A, B) of a list.
inline constexpr char kLastPoint[] = "%fA%A0,%fB%A0";
// Encoded polyline: pen up to the absolute point (A, B).
inline constexpr char kEncodedPenUp[] = "PE=<%fA%G0%fB%G0;";
// Encoded polyline: relative points follow.
inline constexpr char kBeginEncoded[] = "PE";
// An encoded relative point (A, B) of a polyline that goes on.
inline constexpr char kEncodedPoint[] = "%fA%G0%fB%G0";
// The last encoded relative point (A, B), which ends the polyline.
inline constexpr char kEncodedLastPoint[] = "%fA%G0%fB%G0;";
// A rectangle's outline C wide and D high from the pen, as an encoded polyline.
inline constexpr char kEncodedRectangle[] =
    "PE%fC%G0%f0%G0%f0%G0%fD%G0%f0C-%G0%f0%G0%f0%G0%f0D-%G0;";
// Pen up to (A, B), then a filled rectangle C x D from there.
inline constexpr char kFillRectangle[] = "PU%fA%A0,%fB%A0RR%fC%A0,%fD%A0";
// The input window back to the whole frame, then the same filled rectangle.
inline constexpr char kFillRectangleUnclipped[] = "IWPU%fA%A0,%fB%A0RR%fC%A0,%fD%A0";
// Pen up to (A, B), then a scan line: a filled rectangle C long, 190 / D high (D: scale in %).
inline constexpr char kFillScanLine[] = "PU%fA%A0,%fB%A0RR%fC%A0,%f190D/%F1";
// Pen up to the start of a rounded rectangle's top edge: E right of left side A, at top B.
inline constexpr char kRoundedRectangleStart[] = "PU%fAE+%A0,%fB%A0";
// A rounded rectangle (A, B)-(C, D) from its top edge on, corners as 90-degree arcs of E = F.
inline constexpr char kRoundedRectangleArcs[] =
    "PD%fCE-%A0,%fB%A0AA%fCE-%A0,%fBF+%A0,90"
    "PD%fC%A0,%fDF-%A0AA%fCE-%A0,%fDF-%A0,90"
    "PD%fAE+%A0,%fD%A0AA%fAE+%A0,%fDF-%A0,90"
    "PD%fA%A0,%fBF+%A0AA%fAE+%A0,%fBF+%A0,90"
    "PD%fCE-%A0,%fB%A0";
// The same with corners E wide and F high, as Bézier curves.
inline constexpr char kRoundedRectangleBeziers[] =
    "PD%fCE-%A0,%fB%A0BZ%fC%A0,%fB%A0,%fC%A0,%fB%A0,%fC%A0,%fBF+%A0"
    "PD%fC%A0,%fDF-%A0BZ%fC%A0,%fD%A0,%fC%A0,%fD%A0,%fCE-%A0,%fD%A0"
    "PD%fAE+%A0,%fD%A0BZ%fA%A0,%fD%A0,%fA%A0,%fD%A0,%fA%A0,%fDF-%A0"
    "PD%fA%A0,%fBF+%A0BZ%fA%A0,%fB%A0,%fA%A0,%fB%A0,%fAE+%A0,%fB%A0"
    "PD%fCE-%A0,%fB%A0";
// Polygon mode: what is drawn next goes into the polygon buffer.
inline constexpr char kBeginPolygon[] = "PM0";
// Polygon mode: the current subpolygon closed, the next begun.
inline constexpr char kNextSubpolygon[] = "PM1";
// Polygon mode: the polygon closed and the mode left.
inline constexpr char kEndPolygon[] = "PM2";
// The polygon buffer filled with fill rule A: 0 even-odd, 1 non-zero winding.
inline constexpr char kFillPolygon[] = "FP%fA%A0";
// The polygon buffer outlined with the current pen.
inline constexpr char kEdgePolygon[] = "EP";

// ---------------------------------------------------------------------------
// GL/2: labels.

// Label font height of A hundredths of a point.
inline constexpr char kSetLabelHeight[] = "SD4,%f25 2/A+25/i25*100/%F2";
// Label font: the soft font with ID A.
inline constexpr char kSelectLabelFont[] = "FI%fA%A0";
// Label font: the disk font copied under ID 999.
inline constexpr char kSelectDiskFontCopy[] = "FI999;";
// Label direction: run A, rise B.
inline constexpr char kSetLabelDirection[] = "DI%fA%A0,%fB%A0";
// Label direction back to the default, along the x axis.
inline constexpr char kClearLabelDirection[] = "DI;";
// Label: its characters follow, then the label terminator.
inline constexpr char kLabel[] = "LB";
// Label fonts scalable only again (bitmap fonts no longer taken).
inline constexpr char kClearBitmapFonts[] = "SB;";

// ---------------------------------------------------------------------------
// Every row above, for the tests that walk them.

// clang-format off
inline constexpr PclCommandRow kAllCommands[] = {
    {"kResetJob",                     kResetJob},
    {"kResetJobCentredPixels",        kResetJobCentredPixels},
    {"kSetPrintQuality",              kSetPrintQuality},
    {"kSetVendorValue",               kSetVendorValue},
    {"kSetOrientation",               kSetOrientation},
    {"kSetPaperSource",               kSetPaperSource},
    {"kSetMediaType",                 kSetMediaType},
    {"kSetMediaTypeByName",           kSetMediaTypeByName},
    {"kSetCustomPageSize",            kSetCustomPageSize},
    {"kSetCustomPaper",               kSetCustomPaper},
    {"kSetTopMarginZero",             kSetTopMarginZero},
    {"kSetPatternReferencePoint",     kSetPatternReferencePoint},
    {"kDefineLogicalPage",            kDefineLogicalPage},
    {"kEndPage",                      kEndPage},
    {"kMoveCursor",                   kMoveCursor},
    {"kMoveCursorX",                  kMoveCursorX},
    {"kMoveCursorY",                  kMoveCursorY},
    {"kPointSize",                    kPointSize},
    {"kPitch",                        kPitch},
    {"kSelectFontById",               kSelectFontById},
    {"kSelectSymbolSet16A",           kSelectSymbolSet16A},
    {"kSelectFixedSize",              kSelectFixedSize},
    {"kSelectProportionalSize",       kSelectProportionalSize},
    {"kSelectDiskFontSize",           kSelectDiskFontSize},
    {"kSelectItalic",                 kSelectItalic},
    {"kSelectBold",                   kSelectBold},
    {"kSelectExtraBold",              kSelectExtraBold},
    {"kSetTextPath",                  kSetTextPath},
    {"kSetSingleByteText",            kSetSingleByteText},
    {"kSetDoubleByteText",            kSetDoubleByteText},
    {"kPrintNextByte",                kPrintNextByte},
    {"kPrintNextBytes",               kPrintNextBytes},
    {"kSetDiskFontCopyId",            kSetDiskFontCopyId},
    {"kDiskFontNameOperation0",       kDiskFontNameOperation0},
    {"kDiskFontNameOperation1",       kDiskFontNameOperation1},
    {"kDiskFontNameOperation2",       kDiskFontNameOperation2},
    {"kCopyCurrentFont",              kCopyCurrentFont},
    {"kSetFontId",                    kSetFontId},
    {"kDownloadFontHeader",           kDownloadFontHeader},
    {"kSetCharacterCode",             kSetCharacterCode},
    {"kDownloadCharacter",            kDownloadCharacter},
    {"kDeleteFont",                   kDeleteFont},
    {"kSetRasterPresentation",        kSetRasterPresentation},
    {"kStartMonochromeRaster",        kStartMonochromeRaster},
    {"kStartScaledRaster",            kStartScaledRaster},
    {"kTransferRasterData",           kTransferRasterData},
    {"kEndRaster",                    kEndRaster},
    {"kSetTreatmentDirect",           kSetTreatmentDirect},
    {"kSetTreatmentIndexed1",         kSetTreatmentIndexed1},
    {"kSetTreatmentIndexed4",         kSetTreatmentIndexed4},
    {"kSetTreatmentIndexed8",         kSetTreatmentIndexed8},
    {"kSelectObjectType",             kSelectObjectType},
    {"kSetGreyPrintMode",             kSetGreyPrintMode},
    {"kSetPaletteEntry",              kSetPaletteEntry},
    {"kSetBrushColor",                kSetBrushColor},
    {"kSelectSolidBlack",             kSelectSolidBlack},
    {"kSelectSolidWhite",             kSelectSolidWhite},
    {"kSelectUserPattern",            kSelectUserPattern},
    {"kDownloadMonochromePattern",    kDownloadMonochromePattern},
    {"kDownloadColorPattern",         kDownloadColorPattern},
    {"kSetSourceTransparency",        kSetSourceTransparency},
    {"kSetSourceTransparent",         kSetSourceTransparent},
    {"kSetSourceOpaque",              kSetSourceOpaque},
    {"kSetPatternTransparency",       kSetPatternTransparency},
    {"kSetPatternTransparent",        kSetPatternTransparent},
    {"kSetPatternOpaque",             kSetPatternOpaque},
    {"kSetLogicalOperation",          kSetLogicalOperation},
    {"kSetPictureFrameSize",          kSetPictureFrameSize},
    {"kSetPictureFrame",              kSetPictureFrame},
    {"kAnchorPictureFrame",           kAnchorPictureFrame},
    {"kSetPrintDirectionZero",        kSetPrintDirectionZero},
    {"kSetPrintDirection",            kSetPrintDirection},
    {"kEnterVectorMode",              kEnterVectorMode},
    {"kLeaveVectorMode",              kLeaveVectorMode},
    {"kScaleToDots",                  kScaleToDots},
    {"kScaleTransformed",             kScaleTransformed},
    {"kSetScalingPoints",             kSetScalingPoints},
    {"kSetUpVectorMode",              kSetUpVectorMode},
    {"kSetUpVectorModeCentredPixels", kSetUpVectorModeCentredPixels},
    {"kSetInputWindow",               kSetInputWindow},
    {"kClearInputWindow",             kClearInputWindow},
    {"kSetRotation",                  kSetRotation},
    {"kClearRotation",                kClearRotation},
    {"kSetPenWidth",                  kSetPenWidth},
    {"kSetSolidLines",                kSetSolidLines},
    {"kDefineLineType",               kDefineLineType},
    {"kDashLength",                   kDashLength},
    {"kSelectLineType",               kSelectLineType},
    {"kSetLineEnd",                   kSetLineEnd},
    {"kSetLineJoin",                  kSetLineJoin},
    {"kSetMitreLimit",                kSetMitreLimit},
    {"kSelectPen",                    kSelectPen},
    {"kSelectOutlinePen",             kSelectOutlinePen},
    {"kSetPenColor",                  kSetPenColor},
    {"kSetPenShade",                  kSetPenShade},
    {"kSetPenPattern",                kSetPenPattern},
    {"kSetFillType",                  kSetFillType},
    {"kSetFillValue",                 kSetFillValue},
    {"kSetTransparency",              kSetTransparency},
    {"kSetTransparent",               kSetTransparent},
    {"kSetOpaque",                    kSetOpaque},
    {"kSetMergeControl",              kSetMergeControl},
    {"kPenUp",                        kPenUp},
    {"kPenDown",                      kPenDown},
    {"kPenDownThenDown",              kPenDownThenDown},
    {"kBezier",                       kBezier},
    {"kPenDownBezier",                kPenDownBezier},
    {"kPoint",                        kPoint},
    {"kLastPoint",                    kLastPoint},
    {"kEncodedPenUp",                 kEncodedPenUp},
    {"kBeginEncoded",                 kBeginEncoded},
    {"kEncodedPoint",                 kEncodedPoint},
    {"kEncodedLastPoint",             kEncodedLastPoint},
    {"kEncodedRectangle",             kEncodedRectangle},
    {"kFillRectangle",                kFillRectangle},
    {"kFillRectangleUnclipped",       kFillRectangleUnclipped},
    {"kFillScanLine",                 kFillScanLine},
    {"kRoundedRectangleStart",        kRoundedRectangleStart},
    {"kRoundedRectangleArcs",         kRoundedRectangleArcs},
    {"kRoundedRectangleBeziers",      kRoundedRectangleBeziers},
    {"kBeginPolygon",                 kBeginPolygon},
    {"kNextSubpolygon",               kNextSubpolygon},
    {"kEndPolygon",                   kEndPolygon},
    {"kFillPolygon",                  kFillPolygon},
    {"kEdgePolygon",                  kEdgePolygon},
    {"kSetLabelHeight",               kSetLabelHeight},
    {"kSelectLabelFont",              kSelectLabelFont},
    {"kSelectDiskFontCopy",           kSelectDiskFontCopy},
    {"kSetLabelDirection",            kSetLabelDirection},
    {"kClearLabelDirection",          kClearLabelDirection},
    {"kLabel",                        kLabel},
    {"kClearBitmapFonts",             kClearBitmapFonts},
};
// clang-format on

}  // namespace PclCommand
