// The re-encoding tables the back end writes into the procedure set's
// "mappings" array: 256 glyph names each, in the standard glyph naming, for
// the Windows code pages of the symbol sets resident fonts are shown in.
#include "pdl/postscript/PsEncodings.h"

#include <string>

namespace {

// Codes 0 to 127 of the four Windows code pages: ASCII, control codes
// without a glyph.
constexpr char kAscii[] =
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/space /exclam /quotedbl /numbersign /dollar /percent /ampersand /quotesingle\r\n"
    "/parenleft /parenright /asterisk /plus /comma /hyphen /period /slash\r\n"
    "/zero /one /two /three /four /five /six /seven\r\n"
    "/eight /nine /colon /semicolon /less /equal /greater /question\r\n"
    "/at /A /B /C /D /E /F /G\r\n"
    "/H /I /J /K /L /M /N /O\r\n"
    "/P /Q /R /S /T /U /V /W\r\n"
    "/X /Y /Z /bracketleft /backslash /bracketright /asciicircum /underscore\r\n"
    "/grave /a /b /c /d /e /f /g\r\n"
    "/h /i /j /k /l /m /n /o\r\n"
    "/p /q /r /s /t /u /v /w\r\n"
    "/x /y /z /braceleft /bar /braceright /asciitilde /.notdef\r\n";

// Codes 128 to 255 of each Windows code page.
constexpr const char* kUpperHalves[4] = {
    // Windows Latin 1 (code page 1252)
    "/Euro /.notdef /quotesinglbase /florin /quotedblbase /ellipsis /dagger /daggerdbl\r\n"
    "/circumflex /perthousand /Scaron /guilsinglleft /OE /.notdef /Zcaron /.notdef\r\n"
    "/.notdef /quoteleft /quoteright /quotedblleft /quotedblright /bullet /endash /emdash\r\n"
    "/tilde /trademark /scaron /guilsinglright /oe /.notdef /zcaron /Ydieresis\r\n"
    "/space /exclamdown /cent /sterling /currency /yen /brokenbar /section\r\n"
    "/dieresis /copyright /ordfeminine /guillemotleft /logicalnot /hyphen /registered /macron\r\n"
    "/degree /plusminus /twosuperior /threesuperior /acute /mu /paragraph /periodcentered\r\n"
    "/cedilla /onesuperior /ordmasculine /guillemotright /onequarter /onehalf /threequarters "
    "/questiondown\r\n"
    "/Agrave /Aacute /Acircumflex /Atilde /Adieresis /Aring /AE /Ccedilla\r\n"
    "/Egrave /Eacute /Ecircumflex /Edieresis /Igrave /Iacute /Icircumflex /Idieresis\r\n"
    "/Eth /Ntilde /Ograve /Oacute /Ocircumflex /Otilde /Odieresis /multiply\r\n"
    "/Oslash /Ugrave /Uacute /Ucircumflex /Udieresis /Yacute /Thorn /germandbls\r\n"
    "/agrave /aacute /acircumflex /atilde /adieresis /aring /ae /ccedilla\r\n"
    "/egrave /eacute /ecircumflex /edieresis /igrave /iacute /icircumflex /idieresis\r\n"
    "/eth /ntilde /ograve /oacute /ocircumflex /otilde /odieresis /divide\r\n"
    "/oslash /ugrave /uacute /ucircumflex /udieresis /yacute /thorn /ydieresis\r\n",
    // Windows Central European (code page 1250)
    "/Euro /.notdef /quotesinglbase /.notdef /quotedblbase /ellipsis /dagger /daggerdbl\r\n"
    "/.notdef /perthousand /Scaron /guilsinglleft /Sacute /Tcaron /Zcaron /Zacute\r\n"
    "/.notdef /quoteleft /quoteright /quotedblleft /quotedblright /bullet /endash /emdash\r\n"
    "/.notdef /trademark /scaron /guilsinglright /sacute /tcaron /zcaron /zacute\r\n"
    "/space /caron /breve /Lslash /currency /Aogonek /brokenbar /section\r\n"
    "/dieresis /copyright /Scedilla /guillemotleft /logicalnot /hyphen /registered /Zdotaccent\r\n"
    "/degree /plusminus /ogonek /lslash /acute /mu /paragraph /periodcentered\r\n"
    "/cedilla /aogonek /scedilla /guillemotright /Lcaron /hungarumlaut /lcaron /zdotaccent\r\n"
    "/Racute /Aacute /Acircumflex /Abreve /Adieresis /Lacute /Cacute /Ccedilla\r\n"
    "/Ccaron /Eacute /Eogonek /Edieresis /Ecaron /Iacute /Icircumflex /Dcaron\r\n"
    "/Dcroat /Nacute /Ncaron /Oacute /Ocircumflex /Ohungarumlaut /Odieresis /multiply\r\n"
    "/Rcaron /Uring /Uacute /Uhungarumlaut /Udieresis /Yacute /Tcommaaccent /germandbls\r\n"
    "/racute /aacute /acircumflex /abreve /adieresis /lacute /cacute /ccedilla\r\n"
    "/ccaron /eacute /eogonek /edieresis /ecaron /iacute /icircumflex /dcaron\r\n"
    "/dcroat /nacute /ncaron /oacute /ocircumflex /ohungarumlaut /odieresis /divide\r\n"
    "/rcaron /uring /uacute /uhungarumlaut /udieresis /yacute /tcommaaccent /dotaccent\r\n",
    // Windows Turkish (code page 1254)
    "/Euro /.notdef /quotesinglbase /florin /quotedblbase /ellipsis /dagger /daggerdbl\r\n"
    "/circumflex /perthousand /Scaron /guilsinglleft /OE /.notdef /.notdef /.notdef\r\n"
    "/.notdef /quoteleft /quoteright /quotedblleft /quotedblright /bullet /endash /emdash\r\n"
    "/tilde /trademark /scaron /guilsinglright /oe /.notdef /.notdef /Ydieresis\r\n"
    "/space /exclamdown /cent /sterling /currency /yen /brokenbar /section\r\n"
    "/dieresis /copyright /ordfeminine /guillemotleft /logicalnot /hyphen /registered /macron\r\n"
    "/degree /plusminus /twosuperior /threesuperior /acute /mu /paragraph /periodcentered\r\n"
    "/cedilla /onesuperior /ordmasculine /guillemotright /onequarter /onehalf /threequarters "
    "/questiondown\r\n"
    "/Agrave /Aacute /Acircumflex /Atilde /Adieresis /Aring /AE /Ccedilla\r\n"
    "/Egrave /Eacute /Ecircumflex /Edieresis /Igrave /Iacute /Icircumflex /Idieresis\r\n"
    "/Gbreve /Ntilde /Ograve /Oacute /Ocircumflex /Otilde /Odieresis /multiply\r\n"
    "/Oslash /Ugrave /Uacute /Ucircumflex /Udieresis /Idotaccent /Scedilla /germandbls\r\n"
    "/agrave /aacute /acircumflex /atilde /adieresis /aring /ae /ccedilla\r\n"
    "/egrave /eacute /ecircumflex /edieresis /igrave /iacute /icircumflex /idieresis\r\n"
    "/gbreve /ntilde /ograve /oacute /ocircumflex /otilde /odieresis /divide\r\n"
    "/oslash /ugrave /uacute /ucircumflex /udieresis /dotlessi /scedilla /ydieresis\r\n",
    // Windows Baltic (code page 1257)
    "/Euro /.notdef /quotesinglbase /.notdef /quotedblbase /ellipsis /dagger /daggerdbl\r\n"
    "/.notdef /perthousand /.notdef /guilsinglleft /.notdef /dieresis /caron /cedilla\r\n"
    "/.notdef /quoteleft /quoteright /quotedblleft /quotedblright /bullet /endash /emdash\r\n"
    "/.notdef /trademark /.notdef /guilsinglright /.notdef /macron /ogonek /.notdef\r\n"
    "/space /.notdef /cent /sterling /currency /.notdef /brokenbar /section\r\n"
    "/Oslash /copyright /Rcommaaccent /guillemotleft /logicalnot /hyphen /registered /AE\r\n"
    "/degree /plusminus /twosuperior /threesuperior /acute /mu /paragraph /periodcentered\r\n"
    "/oslash /onesuperior /rcommaaccent /guillemotright /onequarter /onehalf /threequarters /ae\r\n"
    "/Aogonek /Iogonek /Amacron /Cacute /Adieresis /Aring /Eogonek /Emacron\r\n"
    "/Ccaron /Eacute /Zacute /Edotaccent /Gcommaaccent /Kcommaaccent /Imacron /Lcommaaccent\r\n"
    "/Scaron /Nacute /Ncommaaccent /Oacute /Omacron /Otilde /Odieresis /multiply\r\n"
    "/Uogonek /Lslash /Sacute /Umacron /Udieresis /Zdotaccent /Zcaron /germandbls\r\n"
    "/aogonek /iogonek /amacron /cacute /adieresis /aring /eogonek /emacron\r\n"
    "/ccaron /eacute /zacute /edotaccent /gcommaaccent /kcommaaccent /imacron /lcommaaccent\r\n"
    "/scaron /nacute /ncommaaccent /oacute /omacron /otilde /odieresis /divide\r\n"
    "/uogonek /lslash /sacute /umacron /udieresis /zdotaccent /zcaron /dotaccent\r\n",
};

// The symbol character set: the Symbol font's own order, so that symbol
// text shows the same glyphs in any resident font that has them.
constexpr char kSymbol[] =
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/space /exclam /universal /numbersign /existential /percent /ampersand /suchthat\r\n"
    "/parenleft /parenright /asteriskmath /plus /comma /minus /period /slash\r\n"
    "/zero /one /two /three /four /five /six /seven\r\n"
    "/eight /nine /colon /semicolon /less /equal /greater /question\r\n"
    "/congruent /Alpha /Beta /Chi /Delta /Epsilon /Phi /Gamma\r\n"
    "/Eta /Iota /theta1 /Kappa /Lambda /Mu /Nu /Omicron\r\n"
    "/Pi /Theta /Rho /Sigma /Tau /Upsilon /sigma1 /Omega\r\n"
    "/Xi /Psi /Zeta /bracketleft /therefore /bracketright /perpendicular /underscore\r\n"
    "/radicalex /alpha /beta /chi /delta /epsilon /phi /gamma\r\n"
    "/eta /iota /phi1 /kappa /lambda /mu /nu /omicron\r\n"
    "/pi /theta /rho /sigma /tau /upsilon /omega1 /omega\r\n"
    "/xi /psi /zeta /braceleft /bar /braceright /similar /.notdef\r\n"
    "/apple /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef /.notdef\r\n"
    "/Euro /Upsilon1 /minute /lessequal /fraction /infinity /florin /club\r\n"
    "/diamond /heart /spade /arrowboth /arrowleft /arrowup /arrowright /arrowdown\r\n"
    "/degree /plusminus /second /greaterequal /multiply /proportional /partialdiff /bullet\r\n"
    "/divide /notequal /equivalence /approxequal /ellipsis /arrowvertex /arrowhorizex "
    "/carriagereturn\r\n"
    "/aleph /Ifraktur /Rfraktur /weierstrass /circlemultiply /circleplus /emptyset "
    "/intersection\r\n"
    "/union /propersuperset /reflexsuperset /notsubset /propersubset /reflexsubset /element "
    "/notelement\r\n"
    "/angle /gradient /registerserif /copyrightserif /trademarkserif /product /radical /dotmath\r\n"
    "/logicalnot /logicaland /logicalor /arrowdblboth /arrowdblleft /arrowdblup /arrowdblright "
    "/arrowdbldown\r\n"
    "/lozenge /angleleft /registersans /copyrightsans /trademarksans /summation /parenlefttp "
    "/parenleftex\r\n"
    "/parenleftbt /bracketlefttp /bracketleftex /bracketleftbt /bracelefttp /braceleftmid "
    "/braceleftbt /braceex\r\n"
    "/.notdef /angleright /integral /integraltp /integralex /integralbt /parenrighttp "
    "/parenrightex\r\n"
    "/parenrightbt /bracketrighttp /bracketrightex /bracketrightbt /bracerighttp /bracerightmid "
    "/bracerightbt /.notdef\r\n";

}  // namespace

// Gives the 256 names of one table as bare text, in code order, without the brackets of an array,
// so that a caller can set them inside its own PostScript. PsEncodingTable puts an array's
// brackets and a put round them, while Type3Definitions takes table 0 and closes it between
// "/StdWinLatin1Encoding [" and "] def". Position is the only link between a code and its name: a
// name added or dropped in a table moves every later code by one, and a table of fewer than 256
// names makes the get in T3DdlChStd fail for the last codes.
std::string PsEncodingNames(int32_t table) {
  // The symbol table is whole in itself and shares nothing with kAscii, because its lower half
  // differs as well: code 34 is /universal here and /quotedbl there, and code 65 is /Alpha instead
  // of /A. This test has to stand before the range check below, which would turn 4 into 0 and give
  // the Latin 1 names.
  if (table == 4) return kSymbol;
  // Any number outside 0 to 3 falls back to table 0, Windows Latin 1, so the index into the four
  // entries of kUpperHalves stays in bounds and a caller gets a full set of names for any number.
  // Negative numbers are caught as well: -1 and 5 both become 0. A further code page needs a
  // larger kUpperHalves and a higher limit here, and a number other than 4, which the symbol table
  // holds.
  if (table < 1 || table > 3) table = 0;
  // The order of kUpperHalves is what the table number means: 0 is code page 1252, 1 is 1250, 2 is
  // 1254 and 3 is 1257. Each half has 16 rows of eight names, so code 208 is entry 208 - 128 = 80
  // of the upper half, the first name of its eleventh row: /Eth in table 0, /Dcroat in 1, /Gbreve
  // in 2 and /Scaron in 3. The first operand is made a std::string because two character pointers
  // cannot be joined with +.
  return std::string(kAscii) + kUpperHalves[table];
}

// Gives a complete PostScript statement that stores one table in the array "mappings" under the
// table's number. The put takes all its operands and leaves nothing on the stack, so statements
// for several tables can follow one another in any order. The array must already be defined when
// the printer runs the statement, with room for the highest number used: six elements if 5 is
// among them, since put does not make an array longer.
std::string PsEncodingTable(int32_t table) {
  // Entry 5 is an empty array, not 256 names, so PostScript that reads the entry has to check its
  // length before it looks up a code: a get on an empty array is a range error. The case is
  // settled before the range check, which would otherwise turn 5 into 0 and write the Latin 1
  // names over entry 0. The text ends in a space instead of a line break, which is enough to keep
  // the next token apart.
  if (table == 5) return "mappings 5 [] put ";
  // PsEncodingNames has a fallback of its own, but the number is also written as the index, so it
  // must be brought into range here first. With 9, the names alone would fall back to Latin 1 and
  // still be stored at index 9; as it is, the statement fills entry 0 again with the names that
  // belong there. The limit is 4 here and 3 in PsEncodingNames, which has dealt with the symbol
  // table before its own check.
  if (table < 1 || table > 4) table = 0;
  // The slash before each name makes it a literal, so the printer pushes the names instead of
  // running them, and the closing bracket gathers them into the array. Until then the array
  // "mappings", the index, the mark and 256 names, 259 operands in all, lie on the operand stack
  // together. The names end with a line break, so the bracket starts a line of its own.
  return "mappings " + std::to_string(table) + " [\r\n" + PsEncodingNames(table) + "] put\r\n";
}
