// The built-in sample document zrprint prints when no script is given: two
// pages with every kind of drawing operation, of which only the kinds the
// driver draws are kept (all but text).
#pragma once

#include <string>

#include "zrprint/GPrintScript.h"

// The sample's script text: every kind that needs no outside file (the
// bitmap and the text are added by BuildSampleDocument).
const std::string& SampleScriptText();

// An 8-bit grey ramp of `width` x `height` pixels as a BMP file's bytes.
std::vector<uint8_t> SampleBmpBytes(int32_t width, int32_t height);

// The sample document: the script above, two grey-ramp bitmaps (one copied
// at its own size in device pixels at 600 dpi, one stretched), and a line of
// text when `fontFile` names a readable TrueType file (empty: no text);
// operations the driver does not draw are left out.
GScriptDocument BuildSampleDocument(const std::string& fontFile);

// A TrueType font of this machine for the sample's text; empty when none.
std::string FindSampleFont();
