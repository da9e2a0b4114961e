// The VDP form escapes as applications call them: the escape numbers, the
// layout of their 76-byte request record (little-endian fields), and the
// PostScript that defines the printer's STORE and nfexec procedures ahead of
// the first form of a job. The driver and its tests share these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vdp {

// The escapes.
inline constexpr uint32_t kBeginEscape = 20552;
inline constexpr uint32_t kEndEscape = 20553;
inline constexpr uint32_t kPlayEscape = 20554;
inline constexpr uint32_t kDeleteEscape = 20556;
inline constexpr uint32_t kCapabilityEscape = 20557;

// The request record: its own size (16-bit) first, then the form name (up
// to 32 bytes, ended by a zero inside them), the end status (16-bit), the
// form intent (16-bit), the bounding box (four 16-bit values) and the form
// matrix (six 32-bit floats).
inline constexpr uint16_t kRequestSize = 76;
inline constexpr size_t kNameOffset = 4;
inline constexpr size_t kNameSize = 32;
inline constexpr size_t kStatusOffset = 36;
inline constexpr size_t kIntentOffset = 38;
inline constexpr size_t kBoxOffset = 40;
inline constexpr size_t kMatrixOffset = 52;
// The end status a closed form's reply carries.
inline constexpr uint16_t kEndStatus = 0x0600;

// Reads the STORE procedure's path from the stack, then copies the job
// stream into that file up to the end marker; the form's name follows the
// closing "/".
inline constexpr char kStorePreamble[] =
    "            /STORE % <pathname> store -\n"
    "            {\n"
    "                /tempstr 2024 string def\n"
    "                /tmpfile exch (w)file def\n"
    "                /srcfile currentfile 0 (%%VDP_ENDFORM) /SubFileDecode filter def\n"
    "                {\n"
    "                    srcfile tempstr readstring\n"
    "                    {tmpfile exch writestring}\n"
    "                    {dup length 0 ne\n"
    "                        {tmpfile exch writestring}\n"
    "                        {pop}ifelse\n"
    "                        tmpfile flushfile tmpfile closefile\n"
    "                        srcfile closefile exit\n"
    "                    }ifelse\n"
    "                }loop\n"
    "            } bind def\n"
    "            \n"
    "            /nfexec { /Form findresource /KQ_execform where {pop KQ_execform}\n"
    "                {execform}ifelse } bind def\n"
    "            \n"
    "            /";

}  // namespace vdp
