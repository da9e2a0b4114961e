// FreeType, with which the stand-ins read and draw TrueType fonts, loaded
// when a font is first opened. A job that draws no text with a TrueType font
// never opens one; a process that does not load FreeType does not load the
// libraries it needs (PNG, Brotli) either, whose loading and relocation cost
// a short job more than its page.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

// The FreeType functions the stand-ins call, each by its name less "FT_".
#define WIN_FREETYPE_FUNCTIONS(X) \
  X(Init_FreeType)                \
  X(Done_FreeType)                \
  X(New_Library)                  \
  X(Add_Default_Modules)          \
  X(Set_Default_Properties)       \
  X(Done_Library)                 \
  X(Get_Module)                   \
  X(New_Face)                     \
  X(New_Memory_Face)              \
  X(Done_Face)                    \
  X(New_Size)                     \
  X(Done_Size)                    \
  X(Activate_Size)                \
  X(Set_Char_Size)                \
  X(Set_Pixel_Sizes)              \
  X(Select_Charmap)               \
  X(Get_Char_Index)               \
  X(Set_Transform)                \
  X(Load_Glyph)                   \
  X(Render_Glyph)                 \
  X(Outline_Decompose)            \
  X(GlyphSlot_Embolden)           \
  X(Get_Sfnt_Table)               \
  X(Load_Sfnt_Table)              \
  X(Get_Sfnt_Name_Count)          \
  X(Get_Sfnt_Name)

struct WinFreeTypeFunctions {
#define WIN_FREETYPE_MEMBER(name) decltype(&FT_##name) name;
  WIN_FREETYPE_FUNCTIONS(WIN_FREETYPE_MEMBER)
#undef WIN_FREETYPE_MEMBER
};

// FreeType's functions, loaded on the first call (once for the process);
// null when the library or one of them cannot be found.
const WinFreeTypeFunctions* WinFreeType();

// FT_Init_FreeType through the loaded library: FT_Err_Cannot_Open_Resource
// when FreeType cannot be loaded. Every other function is reached through
// WinFreeType() once a library was made this way.
FT_Error WinInitFreeType(FT_Library* library);
