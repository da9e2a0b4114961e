// The PostScript texts the writer puts into every job's prolog: the drawing
// procedure set "KQ_Standard_Proc", the page procedure set "MS_Win35_Proc"
// and the error handler. Each is Level 2 PostScript; the comments inside
// say what each procedure takes and does.
#include "pdl/postscript/PsWriter.h"

namespace {

// Written after "/KQ_Standard_Proc ": a 200-entry dictionary of short
// procedures in device dots (the page transform makes user space the
// driver's coordinates: origin top left, y down). Values the procedures
// keep (ROPCODE, SRCWIDTH, ...) are defined in the dictionary on top of the
// dictionary stack, where the next lookup finds them.
//
// patfit gives a pattern cell of one sample a job dot (the driver's dither
// of a grey) a matrix enlarged by a whole factor where its dots would be
// smaller than the device's pixels. A device of a lower resolution than the
// job's samples one dot in several and can miss every painted dot of the
// dither, so that the grey (the watermark's, say) paints nothing at all.
// Enlarged, the dots keep their share of the cell and so the grey's
// darkness; at the job's resolution or above the factor is 1 and the pattern
// is as sent. Cells the driver grew (hatches) keep their size on paper.
constexpr char kStandardProc[] = R"PS(200 dict dup begin
/bd {bind def} bind def
/AF {initmatrix} bd
/TYPE 0 def /TYPE_NULL 0 def /TYPE_COLOR_GRAY 1 def /TYPE_COLOR_RGB 2 def /TYPE_PATTERN 3 def
/COLOR_GRAY_O 1 def /COLOR_R_O 2 def /COLOR_G_O 3 def /COLOR_B_O 4 def /PATTERN_ID 5 def
/BRUSH_TYPE 10 def /BRUSH_GRAY 11 def /BRUSH_R 12 def /BRUSH_G 13 def /BRUSH_B 14 def /BRUSH_PAT 15 def
/PEN_TYPE 20 def /PEN_GRAY 21 def /PEN_R 22 def /PEN_G 23 def /PEN_B 24 def /PEN_PAT 25 def
/xlattr 64 array def 0 1 63 {xlattr exch 0 put} for
/mappings 10 array def
% state setters
/a {/ARCDIR exch def} bd
/b {/BBOXB exch def /BBOXR exch def /BBOXT exch def /BBOXL exch def} bd
/c {/NUMPTS exch def} bd
/d {/ELLIPSEDY exch def /ELLIPSEDX exch def} bd
/e {/CLIPREGION exch def} bd
/g {/DESTHEIGHT exch def /DESTWIDTH exch def} bd
/h {/COLORMAPPING exch def} bd
/i {/COLORDEPTH exch def} bd
/j {/SRCWIDTH exch def} bd
/k {/SRCHEIGHT exch def} bd
/m {/TRANSPARENTPATTERN exch def} bd
/T {/FILLMODE exch def} bd
/U {/CLIPMODE exch def} bd
/Z {/TRANSPARENCY exch def} bd
/R3 {/ROPCODE exch def} bd
% reads the next token of the job stream; stops at its end
/tokread {currentfile token not {stop} if} bd
% bounding box centre and half sizes (never 0, so the arc scale is defined)
/bboxhc {BBOXL BBOXR add 2 div} bd
/bboxvc {BBOXT BBOXB add 2 div} bd
/bboxhr {BBOXR BBOXL sub 2 div abs dup 0 eq {pop 0.0001} if} bd
/bboxvr {BBOXB BBOXT sub 2 div abs dup 0 eq {pop 0.0001} if} bd
/elrx {ELLIPSEDX 2 div abs BBOXR BBOXL sub 2 div abs 2 copy gt {exch} if pop dup 0 eq {pop 0.0001} if} bd
/elry {ELLIPSEDY 2 div abs BBOXB BBOXT sub 2 div abs 2 copy gt {exch} if pop dup 0 eq {pop 0.0001} if} bd
% dy dx -> angle in degrees (0 for a zero vector)
/angfrvec {2 copy 0 eq exch 0 eq and {pop pop 0} {atan} ifelse} bd
% x y -> angle of the point about the box centre on the unit circle
/ptang {bboxvc sub bboxvr div exch bboxhc sub bboxhr div angfrvec} bd
% sx sy ex ey -> a1 a2 (equal angles make the whole ellipse)
/arcparams {ptang 3 1 roll ptang exch 2 copy eq {ARCDIR 0 eq {360 add} {360 sub} ifelse} if} bd
% a1 a2 dir -> the elliptic arc of the box; dir 0 increasing angles
/EllipticPath {matrix currentmatrix 4 1 roll bboxhc bboxvc translate bboxhr bboxvr scale
 0 0 1 6 -3 roll 0 eq {arc} {arcn} ifelse setmatrix} bd
/A {arcparams ARCDIR EllipticPath} bd
/C {/ARCDIR 1 def arcparams 1 EllipticPath closepath} bd
/AA {/ARCDIR 1 def arcparams bboxhc bboxvc moveto 1 EllipticPath closepath} bd
/D {/ARCDIR 1 def bboxhc bboxhr add bboxvc moveto 0 -360 1 EllipticPath closepath} bd
% cx cy a1 a2 -> a quarter of the corner ellipse
/cornerarc {matrix currentmatrix 5 1 roll 4 2 roll translate elrx elry scale
 0 0 1 5 -2 roll arc setmatrix} bd
/AB {BBOXL elrx add BBOXT moveto
 BBOXR elrx sub BBOXT elry add 270 360 cornerarc
 BBOXR elrx sub BBOXB elry sub 0 90 cornerarc
 BBOXL elrx add BBOXB elry sub 90 180 cornerarc
 BBOXL elrx add BBOXT elry add 180 270 cornerarc closepath} bd
/BP {moveto exch dup 0 rlineto exch 0 exch rlineto neg 0 rlineto closepath} bd
/B {BP P} bd
/BZ {NUMPTS 3 idiv {tokread tokread tokread tokread tokread tokread curveto} repeat} bd
/M {NUMPTS {tokread tokread lineto} repeat} bd
/N {closepath /MOVE 1 def} bd
/O {newpath /MOVE 1 def} bd
/Q {MOVE 1 eq {moveto xlattr PEN_TYPE get TYPE_NULL eq {/MOVE 0 def} if} {lineto} ifelse} bd
% colours and patterns of the brush (10) and pen (20) entries
/setrgbgray {3 copy 2 index eq 3 1 roll eq and {pop pop setgray} {setrgbcolor} ifelse} bd
/pssetfill {/ENT exch def xlattr ENT get
 dup TYPE_COLOR_GRAY eq {pop xlattr ENT COLOR_GRAY_O add get setgray} {
 dup TYPE_COLOR_RGB eq {pop xlattr ENT COLOR_R_O add get xlattr ENT COLOR_G_O add get
  xlattr ENT COLOR_B_O add get setrgbgray} {
 TYPE_PATTERN eq {xlattr ENT PATTERN_ID add get /patbuf exch def
  TRANSPARENCY 1 eq patbuf /TP known and {patbuf /TP get} {patbuf} ifelse setpattern} if}
 ifelse} ifelse} bd
/psisfill {dup xlattr exch get TYPE_NULL ne {pssetfill true} {pop false} ifelse} bd
/dofill {FILLMODE 1 eq {eofill} {fill} ifelse} bd
/P {ROPCODE 170 ne {
  xlattr BRUSH_TYPE get TYPE_NULL ne {
   xlattr PEN_TYPE get TYPE_NULL ne {gsave BRUSH_TYPE pssetfill dofill grestore}
    {BRUSH_TYPE pssetfill dofill} ifelse} if
  xlattr PEN_TYPE get TYPE_NULL ne {PEN_TYPE pssetfill stroke} if} if
 newpath /MOVE 1 def} bd
/PW {BRUSH_TYPE psisfill {gsave dofill grestore} if PEN_TYPE psisfill {stroke} if newpath
 /MOVE 1 def} bd
% scan line: x y n, then n pairs of gap and length, from the job stream
/S {newpath tokread /SX exch def tokread /SY exch def tokread {
  tokread SX add /SX exch def tokread /SL exch def
  SL 1 SX SY BP P /SX SX SL add def} repeat /MOVE 1 def} bd
/E {xlattr BRUSH_TYPE TYPE_NULL put} bd
/I {xlattr PEN_TYPE TYPE_NULL put} bd
/F {255 div xlattr BRUSH_GRAY 3 -1 roll put xlattr BRUSH_TYPE TYPE_COLOR_GRAY put} bd
/J {255 div xlattr PEN_GRAY 3 -1 roll put xlattr PEN_TYPE TYPE_COLOR_GRAY put} bd
/H {255 div xlattr BRUSH_B 3 -1 roll put 255 div xlattr BRUSH_G 3 -1 roll put
 255 div xlattr BRUSH_R 3 -1 roll put xlattr BRUSH_TYPE TYPE_COLOR_RGB put} bd
/L {255 div xlattr PEN_B 3 -1 roll put 255 div xlattr PEN_G 3 -1 roll put
 255 div xlattr PEN_R 3 -1 roll put xlattr PEN_TYPE TYPE_COLOR_RGB put} bd
% the pattern the pattern reader left on the operand stack
/G {xlattr BRUSH_PAT 3 -1 roll put xlattr BRUSH_TYPE TYPE_PATTERN put} bd
/K {pop xlattr PEN_PAT 3 -1 roll put xlattr PEN_TYPE TYPE_PATTERN put} bd
/V {setlinewidth} bd
/W {dup 0 exch {add} forall 0 eq {pop []} if 0 setdash} bd
/AH {setlinecap} bd
/AI {setlinejoin} bd
/AJ {dup 1 lt {pop 1} if setmiterlimit} bd
% clipping; region 1 keeps what lies outside the path
/bigrect {-32768 -32768 moveto 65535 0 rlineto 0 65535 rlineto -65535 0 rlineto closepath} bd
/Y {initclip} bd
/CB {initclip newpath BP CLIPREGION 1 eq {bigrect eoclip} {clip} ifelse newpath /MOVE 1 def}
 bd
/AG {initclip CLIPREGION 1 eq {bigrect eoclip} {CLIPMODE 0 eq {eoclip} {clip} ifelse} ifelse
 newpath /MOVE 1 def} bd
/AC {scale} bd
/AD {rotate} bd
/AE {translate} bd
% image colour spaces
/AK {0 eq {/DeviceGray setcolorspace /IMGDECODE [0 1] def}
 {/DeviceRGB setcolorspace /IMGDECODE [0 1 0 1 0 1] def} ifelse} bd
/AL {/PALDATA exch def /PALDEPTH exch def 0 eq {/DeviceGray 1} {/DeviceRGB 3} ifelse
 PALDATA length exch idiv 1 sub dup /PALMAX exch def
 [/Indexed 4 2 roll PALDATA] setcolorspace /IMGDECODE [0 PALMAX] def} bd
/roplist << 34 [1 0] 184 [0 1] 226 [1 0] >> def
/checkropmask {COLORDEPTH 1 eq roplist ROPCODE known and {roplist ROPCODE get true} {false} ifelse} bd
% the data source of a block: the job stream through its text decoder and
% the run-length filter
/datasource {currentfile DECODER 1 eq {/ASCIIHexDecode filter} if
 DECODER 2 eq {/ASCII85Decode filter} if
 COMPMODE 1 eq {/RunLengthDecode filter} if} bd
/flushsource {DECODER 0 ne COMPMODE 1 eq or {flushfile} {pop} ifelse} bd
/imgread {pop gsave datasource /IMGSRC exch def currentpoint translate DESTWIDTH DESTHEIGHT scale
 /IMGDICT << /ImageType 1 /Width SRCWIDTH /Height BLOCKHEIGHT /BitsPerComponent COLORDEPTH
  /ImageMatrix [SRCWIDTH 0 0 SRCHEIGHT 0 STARTLINE neg] /DataSource IMGSRC /Decode IMGDECODE >> def
 checkropmask {IMGDICT exch /Decode exch put BRUSH_TYPE pssetfill IMGDICT imagemask}
  {IMGDICT image} ifelse
 IMGSRC flushsource grestore} bd
/AP {/ImageVMSave save def /EXECDATA {imgread} def} bd
/AQ {/DECODER exch def /COMPMODE exch def /BLOCKHEIGHT exch def /STARTLINE exch def} bd
/AN {AQ} bd
/l {EXECDATA} bd
/AR {ImageVMSave restore} bd
% pattern reader: collects the blocks, then makes the tiling pattern
/patcell {/ImageType 1 /Width SRCWIDTH /Height SRCHEIGHT /BitsPerComponent COLORDEPTH
 /ImageMatrix [1 0 0 1 0 0] /DataSource patdata /Decode IMGDECODE} bd
% dx dy -> the device pixels a vector of the pattern cell spans
/patdot {patmatrix dtransform dtransform dup mul exch dup mul add sqrt} bd
% -> the pattern matrix, a dither's dots at least a device pixel
/patfit {1 0 patdot 0 1 patdot 2 copy gt {exch} if pop dup 0.99 lt 1 index 0 gt and
 patmatrix 0 get 1 eq and patmatrix 3 get 1 eq and
 {1 exch div 0.01 sub ceiling /PF exch def [PF 0 0 PF 0 0] patmatrix matrix concatmatrix}
 {pop patmatrix} ifelse} bd
% mask transparentCopy-or-null -> pattern
/mkpat {/patdict 12 dict def patdict begin dup null ne {/TP exch def} {pop} ifelse /MASK exch def
 /PatternType 1 def /PaintType 1 def /TilingType 1 def
 /BBox [0 0 SRCWIDTH SRCHEIGHT] def /XStep SRCWIDTH def /YStep SRCHEIGHT def
 /CS currentcolorspace def /IMG << patcell >> def
 /PaintProc {begin CS setcolorspace MASK {0 setcolor IMG imagemask} {IMG image} ifelse end} def
 end patdict patfit makepattern} bd
/patread {/PATLEN exch def datasource dup PATLEN string readstring pop exch flushsource
 STARTLINE 0 eq {/patdata exch def}
  {patdata length 1 index length add string dup 0 patdata putinterval
   dup patdata length 4 -1 roll putinterval /patdata exch def} ifelse
 STARTLINE BLOCKHEIGHT add SRCHEIGHT ge {
  /patmatrix [DESTWIDTH SRCWIDTH div 0 0 DESTHEIGHT SRCHEIGHT div 0 0] def
  COLORDEPTH 1 eq TRANSPARENTPATTERN 1 eq and {true null mkpat} {null} ifelse
  dup /pattrans exch def false exch mkpat dup /patbuf exch def} if} bd
/AM {/EXECDATA {patread} def} bd
/AO {} bd
/AS {showpage} bd
% text: matrix angle name; a downloaded font is the one its making (t3mF,
% t1mF, t42mF) keeps under its name, any other the font directory's
/SF {dup where {exch get} {findfont} ifelse dup /FontType get 3 eq {exch pop exch} {exch matrix rotate 3 -1 roll exch matrix concatmatrix}
 ifelse makefont setfont} bd
/dfdone 64 dict def
/DF {dup type /stringtype eq {dup dfdone exch known not {
  dup dup length 3 sub 3 getinterval cvi /DFN exch def
  dup 0 1 index length 3 sub getinterval cvn findfont
  dup length 1 add dict begin {1 index /FID ne {def} {pop pop} ifelse} forall
  DFN 0 ge DFN 10 lt and {mappings DFN get} {null} ifelse
  dup null ne {dup length 0 gt} {false} ifelse {/Encoding exch def} {pop} ifelse
  dup cvn currentdict end definefont pop dfdone 1 index true put} if cvn} if SF} bd
% proc -> runs it again 0..pseudoBold units to the right of the start
/sB {/SHOWP exch def currentpoint /TY exch def /TX exch def
 0 1 PB {TX add TY moveto SHOWP} for} bd
/SH {/PB exch def /STR exch def {STR show} sB} bd
/XS {/PB exch def /ADV exch def /STR exch def {STR ADV xshow} sB} bd
% string advances pseudoBold -> : XS with the advances as a string, each
% character an advance plus 32
/XT {/PB exch def /ADV exch [exch {32 sub} forall] def /STR exch def {STR ADV xshow} sB} bd
% font slots n: [font advances]
/FSL 64 dict def
% matrix angle name n -> : DF, kept as slot n (its advances kept), in force
/DS {/FSN exch def DF FSL FSN known {FSL FSN get 0 currentfont put}
 {FSL FSN [currentfont [256 {0} repeat]] put} ifelse /FWT FSL FSN get 1 get def} bd
% n -> : slot n in force
/FS {FSL exch get aload pop /FWT exch def setfont} bd
% string -> : pairs of code, advance + 32 into the slot in force
/WD {/WDS exch def 0 2 WDS length 1 sub {dup WDS exch get exch 1 add WDS exch get 32 sub
 FWT 3 1 roll put} for} bd
% string x y -> : O Q, colour, the string with the slot's advances (XW: 0 after the last)
/XV {O Q /STR exch def BRUSH_TYPE psisfill pop /ADV [STR {FWT exch get} forall] def /PB 0 def
 {STR ADV xshow} sB} bd
/XW {O Q /STR exch def BRUSH_TYPE psisfill pop /ADV [STR {FWT exch get} forall] def
 ADV length 1 sub ADV exch 0 put /PB 0 def {STR ADV xshow} sB} bd
/YS {/PB exch def /ADV exch def /STR exch def {STR ADV yshow} sB} bd
/XYS {/PB exch def /ADV exch def /STR exch def {STR ADV xyshow} sB} bd
% initial state
0 0 0 0 b 0 0 d 0 c 8 i 0 j 0 k 0 0 g 1 T 1 U
/DeviceGray setcolorspace /IMGDECODE [0 1] def
0 setlinewidth [] 0 setdash
E 0 0 0 L 0 e 0 h 1 a 0 Z 0 m 204 R3 /MOVE 1 def
/DECODER 1 def /COMPMODE 0 def /STARTLINE 0 def /BLOCKHEIGHT 0 def
end def
)PS";

// Written after "/MS_Win35_Proc ": page procedures under the short names
// applications' own PostScript calls (bind def, inches, colour by 0-255
// components, save and restore, copies, glyph-name encodings, the page
// mapping, justification).
constexpr char kWin35Proc[] = R"PS(94 dict dup begin
/bd {bind def} bind def /in {72 mul} bd /ed {exch def} bd /ld {load def} bd
/tr /translate ld /gs /gsave ld /gr /grestore ld /rmt /rmoveto ld /rlt /rlineto ld
/rct /rcurveto ld /st /stroke ld /n /newpath ld /sm /setmatrix ld /cm /currentmatrix ld
/cp /closepath ld /ARC /arcn ld /lj /setlinejoin ld /lc /setlinecap ld
/ml /setmiterlimit ld /sl /setlinewidth ld
/TR {65536 div} bd
/scignore false def
/sc {scignore {pop pop pop} {0 255 3 {div 3 1 roll} repeat
 3 copy 2 index eq 3 1 roll eq and {pop pop setgray} {setrgbcolor} ifelse} ifelse} bd
/FC {bR bG bB sc} bd /fC {/bB ed /bG ed /bR ed} bd
/HC {hR hG hB sc} bd /hC {/hB ed /hG ed /hR ed} bd
/PC {pR pG pB sc} bd /pC {/pB ed /pG ed /pR ed} bd
0 0 0 fC 0 0 0 hC 0 0 0 pC
/sM matrix def /PenW 1 def /iPen 5 def /mxF matrix def /mxE matrix def
/mxUE matrix def /mxUF matrix def /fBE false def
/iDevRes 72 0 matrix defaultmatrix dtransform dup mul exch dup mul add sqrt def
/fPP false def
/SS {/fPP where {pop fPP} {false} ifelse {gsave} {save} ifelse} bd
/RS {/fPP where {pop fPP} {false} ifelse {pop grestore} {restore} ifelse} bd
/EJ {gsave showpage grestore} bd
/#C {userdict begin /#copies ed end} bd
/FEbuf 2 string def /FEglyph 3 string def
/FE {0 1 255 {dup FEglyph 0 (G00) putinterval 16 FEbuf cvrs dup length 1 eq {2} {1} ifelse
 FEglyph exch 3 -1 roll putinterval FEglyph cvn 2 index 3 1 roll put} for pop} bd
/SM {/iRes ed /cyP ed /cxPg ed /cyM ed /cxM ed
 72 100 div dup scale cxM cyM translate 72 iRes div 100 mul dup scale} bd
/SJ {1 index 0 eq {pop pop /fBE false def} {1 index /Break ed div /dxBreak ed /fBE true def}
 ifelse} bd
end def
)PS";

// The error handler: prints the error, the offending command, the memory
// in use and the three stacks on a page of its own (except on a timeout).
constexpr char kErrorHandler[] = R"PS(userdict /$xioerr 30 dict dup begin
/cvsbuf 256 string def /LM 72 def /TM 700 def /LH 12 def /MaxLevel 3 def /Level 0 def
/nl {currentpoint exch pop LH sub dup LM lt {pop showpage LM TM} {LM exch} ifelse moveto} bind def
/prt {dup type /stringtype ne {cvsbuf cvs} if show} bind def
/label {(-) prt type cvsbuf cvs prt (-) prt} bind def
/prtobj {dup type dup /arraytype eq exch /packedarraytype eq or Level MaxLevel lt and
 {/Level Level 1 add def ([) prt {( ) prt prtobj} forall ( ]) prt /Level Level 1 sub def}
 {dup type dup /integertype eq 1 index /realtype eq or 1 index /booleantype eq or
  1 index /nametype eq or exch /stringtype eq or {prt} {label} ifelse} ifelse} bind def
/prtstack {dup length prt ( elements) prt nl {prtobj nl} forall} bind def
end put
mark {errordict /handleerror {
 $error /errorname get /timeout ne {
  $xioerr begin initgraphics /Times-Roman 10 selectfont LM TM moveto
  (ERROR: ) prt $error /errorname get prt nl
  (OFFENDING COMMAND: ) prt $error /command get prtobj nl
  (VIRTUAL MEMORY:  ) prt currentglobal {(global )} {(local )} ifelse prt
  vmstatus 3 {prt ( ) prt} repeat nl
  (OPERAND STACK: ) prt $error /ostack known {$error /ostack get prtstack} if
  (EXECUTION STACK: ) prt $error /estack known {$error /estack get prtstack} if
  (DICTIONARY STACK: ) prt $error /dstack known {$error /dstack get prtstack} if
  showpage end} if} put} stopped cleartomark
)PS";

}  // namespace

// The number picks one of two constant arrays and the result is a view of it, so nothing is copied
// or freed and the view stays valid for the whole run. Its length runs to the first zero byte, so
// a text must not contain one. Each body opens with "dict dup begin" and closes with "end def", so
// the procedure set's literal name has to be written in front of it. The dup leaves one reference
// on the operand stack and one on the dictionary stack; end drops the second, and def binds the
// name to the first.
std::string_view PsProcsetBody(int32_t number) {
  // In the drawing set, brush and pen share one layout in xlattr: the type sits at 10 or 20, grey
  // one further, red, green and blue at plus 2 to 4, the pattern at plus 5. So "128 F" stores
  // 0.502 at 11 and type 1 at 10, and pssetfill, given 10, finds the grey at 10 + 1. The constants
  // must move together. P fills inside gsave and grestore when a pen is set, because fill clears
  // the path that stroke still needs. With raster operation 170 it paints nothing but still clears
  // the path and resets MOVE.
  switch (number) {
    // Images run in a fixed order: AP, then for each block AQ with its start line, rows,
    // compression and decoder, then l, and AR last. A current point must be set, since imgread
    // translates to it. The start line goes negated into the image matrix: with 100 source rows
    // and a block starting at 40, y = 0.4 maps to 0.4 * 100 - 40 = 0, the block's first row, so
    // blocks join. AR restores the save AP took, which also undoes graphics state set in between.
    // flushsource drains filters only; flushing the bare job stream would swallow the rest of the
    // job.
    case PsWriter::kStandardProcset:
      return kStandardProc;
    // The page set mostly gives short names to operators through ld, which stores the operator's
    // value at definition time, so a later redefinition of the long name does not reach them. TR
    // turns 16.16 fixed point into a real: 98304 becomes 1.5. iDevRes is worked out once, while
    // the prolog runs, as the device length of a 72-unit vector under the default matrix, so it
    // gives 600 on a 600 dpi device. EJ wraps showpage in gsave and grestore because showpage
    // resets the graphics state, which the caller expects to keep.
    case PsWriter::kWin35Procset:
      // FE fills a 256-entry array with names made from the code in hexadecimal: 10 gives G0A and
      // 200 gives GC8. It puts G00 back into its buffer on each round, since a one-digit number
      // overwrites only the last place and would otherwise keep a digit of an earlier name. SJ
      // with operands 30 and 6 sets Break to 30, dxBreak to 5 and fBE to true; a first operand of
      // 0 drops both and clears fBE, and otherwise the second must not be 0, as it is the divisor.
      // #C defines #copies in userdict, not in this dictionary.
      return kWin35Proc;
    // A number that matches neither constant is not an error here. A new procedure set needs its
    // own case, with a body that keeps the same "dict dup begin" and "end def" frame; until then
    // its number falls through to this branch.
    default:
      // The empty view has length 0 and a null data pointer, so a caller can tell an unknown
      // number by testing for emptiness and must not treat the pointer as a C string.
      return {};
  }
}

// Unlike the procedure sets, this text is complete and takes no name in front. It stores its
// helpers as $xioerr in userdict and then replaces handleerror in errordict. The replacement runs
// under stopped between mark and cleartomark, so if the interpreter refuses the change, the job
// goes on with a clean operand stack. nl moves down 12 units from 700 and starts a new page before
// going below 72: the last line is at 700 - 52 * 12 = 76, which makes 53 lines a page. Level stops
// prtobj from opening arrays nested deeper than three, so an array that contains itself still
// ends.
std::string_view PsErrorHandlerBody() { return kErrorHandler; }
