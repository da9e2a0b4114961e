// The font families of the stand-in: a fixed set of TrueType files that
// EnumFontFamiliesW lists and that text on pixels is drawn in.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "win32/WinFreeType.h"
#include "win32/WinGdiPriv.h"

namespace {

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/";
constexpr char kLiberation[] = "/usr/share/fonts/truetype/liberation2/";

// The styles in the order EnumFontFamiliesW lists them.
enum Style { kRegular = 0, kBold = 1, kItalic = 2, kBoldItalic = 3 };

struct GFamily {
  const char16_t* name;
  const char* directory;
  const char* files[4];  // by Style
  BYTE pitchAndFamily;
};

// Sorted by name, as the listing comes out. "Arial" is drawn with
// Liberation Sans, whose widths match it.
constexpr GFamily kFamilies[] = {
    {u"Arial",
     kLiberation,
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"},
     VARIABLE_PITCH | FF_SWISS},
    {u"DejaVu Sans",
     kDejaVu,
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
      "DejaVuSans-BoldOblique.ttf"},
     VARIABLE_PITCH | FF_SWISS},
    {u"DejaVu Sans Mono",
     kDejaVu,
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
      "DejaVuSansMono-BoldOblique.ttf"},
     FIXED_PITCH | FF_MODERN},
    {u"DejaVu Serif",
     kDejaVu,
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf",
      "DejaVuSerif-BoldItalic.ttf"},
     VARIABLE_PITCH | FF_ROMAN},
    {u"Liberation Mono",
     kLiberation,
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"},
     FIXED_PITCH | FF_MODERN},
    {u"Liberation Sans",
     kLiberation,
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"},
     VARIABLE_PITCH | FF_SWISS},
    {u"Liberation Serif",
     kLiberation,
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"},
     VARIABLE_PITCH | FF_ROMAN},
};
// Text in a face name not listed is drawn in DejaVu Sans.
constexpr const GFamily& kDefaultFamily = kFamilies[1];

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Whether the face name (at most LF_FACESIZE units, ending at a 0) names
// the family, letter case aside.
bool Names(const WCHAR* faceName, const char16_t* family) {
  int i = 0;
  for (; i < LF_FACESIZE && faceName[i] != 0; ++i)
    if (family[i] == 0 || Lower(faceName[i]) != Lower(family[i])) return false;
  return i < LF_FACESIZE && family[i] == 0;
}

const GFamily* FindFamily(const WCHAR* faceName) {
  for (const GFamily& family : kFamilies)
    if (Names(faceName, family.name)) return &family;
  return nullptr;
}

std::mutex& RootMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& Root() {
  static std::string root;
  return root;
}

std::string FileOf(const GFamily& family, Style style) {
  std::lock_guard<std::mutex> guard(RootMutex());
  return Root() + family.directory + family.files[style];
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The file of the style, or of the nearest style that has one (bold italic,
// then bold or italic, then regular); empty when even the regular file is
// missing.
std::string StyleFile(const GFamily& family, Style style) {
  for (const Style tried : {style, static_cast<Style>(style & kBold), kRegular}) {
    const std::string path = FileOf(family, tried);
    if (Exists(path)) return path;
  }
  return {};
}

// The file WinSetScreenFaceFile put in the default face's place.
std::mutex& DefaultFileMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& DefaultFile() {
  static std::string path;
  return path;
}

void CopyName(const std::u16string& name, WCHAR* to, size_t size) {
  const size_t length = std::min(name.size(), size - 1);
  std::copy_n(name.data(), length, to);
  to[length] = 0;
}

std::u16string Widened(const char* text) {
  std::u16string wide;
  for (const char* c = text; c != nullptr && *c != 0; ++c)
    if (static_cast<unsigned char>(*c) < 0x80) wide.push_back(static_cast<char16_t>(*c));
  return wide;
}

// What EnumFontFamiliesW hands on for one file.
struct GListing {
  ENUMLOGFONTW font{};
  NEWTEXTMETRICW metrics{};
};

// Fills the listing from the file's face, in the face's own units an em;
// false when FreeType cannot open it.
bool Describe(const GFamily& family, Style style, const std::string& path, GListing* listing) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> guard(mutex);
  FT_Library library = nullptr;
  if (WinInitFreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool described = false;
  if (WinFreeType()->New_Face(library, path.c_str(), 0, &face) == 0) {
    const bool bold = (style & kBold) != 0, italic = (style & kItalic) != 0;
    const bool fixed = (family.pitchAndFamily & FIXED_PITCH) != 0;
    NEWTEXTMETRICW& metrics = listing->metrics;
    metrics.tmAscent = face->ascender;
    metrics.tmDescent = -face->descender;
    metrics.tmHeight = metrics.tmAscent + metrics.tmDescent;
    metrics.tmInternalLeading = metrics.tmHeight - face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(WinFreeType()->Get_Sfnt_Table(face, FT_SFNT_OS2));
    metrics.tmAveCharWidth = os2 != nullptr ? os2->xAvgCharWidth : face->max_advance_width / 2;
    metrics.tmMaxCharWidth = face->max_advance_width;
    metrics.tmWeight = bold ? FW_BOLD : FW_NORMAL;
    metrics.tmDigitizedAspectX = 96;
    metrics.tmDigitizedAspectY = 96;
    metrics.tmFirstChar = u' ';
    metrics.tmLastChar = u'\xFFFC';
    metrics.tmDefaultChar = u'\x1F';
    metrics.tmBreakChar = u' ';
    metrics.tmItalic = italic ? 0xFF : 0;
    // TMPF_FIXED_PITCH set means a variable pitch.
    metrics.tmPitchAndFamily = static_cast<BYTE>((family.pitchAndFamily & 0xF0) | TMPF_VECTOR |
                                                 TMPF_TRUETYPE | (fixed ? 0 : TMPF_FIXED_PITCH));
    metrics.tmCharSet = ANSI_CHARSET;
    metrics.ntmFlags =
        (bold ? NTM_BOLD : 0) | (italic ? NTM_ITALIC : 0) | (!bold && !italic ? NTM_REGULAR : 0);
    metrics.ntmSizeEM = face->units_per_EM;
    metrics.ntmCellHeight = static_cast<UINT>(metrics.tmHeight);
    metrics.ntmAvgWidth = static_cast<UINT>(metrics.tmAveCharWidth);

    LOGFONTW& font = listing->font.elfLogFont;
    font.lfHeight = metrics.tmHeight;
    font.lfWidth = metrics.tmAveCharWidth;
    font.lfWeight = metrics.tmWeight;
    font.lfItalic = italic ? 1 : 0;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = 3;   // stroke precision: an outline face
    font.lfClipPrecision = 2;  // stroke clipping
    font.lfQuality = 1;        // draft
    font.lfPitchAndFamily = family.pitchAndFamily;
    const std::u16string name(family.name);
    CopyName(name, font.lfFaceName, LF_FACESIZE);
    std::u16string styleName = Widened(face->style_name);
    if (styleName.empty()) styleName = u"Regular";
    CopyName(styleName, listing->font.elfStyle, LF_FACESIZE);
    CopyName(styleName == u"Regular" || styleName == u"Book" ? name : name + u" " + styleName,
             listing->font.elfFullName, LF_FULLFACESIZE);
    WinFreeType()->Done_Face(face);
    described = true;
  }
  WinFreeType()->Done_FreeType(library);
  return described;
}

}  // namespace

void WinSetFontFileRoot(const std::string& root) {
  std::lock_guard<std::mutex> guard(RootMutex());
  Root() = root;
}

void WinSetScreenFaceFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(DefaultFileMutex());
  DefaultFile() = path;
}

std::string WinScreenFontFile(const LOGFONTW& font) {
  const Style style =
      static_cast<Style>((font.lfWeight >= 600 ? kBold : 0) | (font.lfItalic != 0 ? kItalic : 0));
  if (const GFamily* family = FindFamily(font.lfFaceName)) {
    std::string path = StyleFile(*family, style);
    if (!path.empty()) return path;
  }
  {
    std::lock_guard<std::mutex> guard(DefaultFileMutex());
    if (!DefaultFile().empty()) return DefaultFile();
  }
  return StyleFile(kDefaultFamily, style);
}

int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
  if (dc == nullptr || proc == nullptr) return 0;
  int answer = 1;
  for (const GFamily& listed : kFamilies) {
    if (family != nullptr && !Names(family, listed.name)) continue;
    for (const Style style : {kRegular, kBold, kItalic, kBoldItalic}) {
      // Without a family name only the families, each by its regular style.
      if (family == nullptr && style != kRegular) break;
      const std::string path = FileOf(listed, style);
      GListing listing;
      if (!Exists(path) || !Describe(listed, style, path, &listing)) {
        if (style == kRegular) break;  // no family without its regular file
        continue;
      }
      answer =
          proc(&listing.font.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&listing.metrics),
               TRUETYPE_FONTTYPE, data);
      if (answer == 0) return 0;
    }
  }
  return answer;
}
