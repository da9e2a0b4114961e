// Text that goes between the double quotes of a PJL value (a job name, a user
// name, a display message).
//
// A PJL quoted value ends at the next double quote and its command line at the
// next line feed, and an escape starts a new printer language, so none of those
// may come through from a document's name. The filter replaces each double
// quote with an apostrophe and each control byte (0x00-0x1F and 0x7F: carriage
// return, line feed, escape, tab, ...) with a blank; every other byte,
// including the bytes of multibyte characters, passes unchanged. Nothing is
// cut short.
#pragma once

#include <cstddef>

#include "rw/RWCString.h"

RWCString FilterPjlQuotedText(const RWCString& text);

// The most characters of a PJL job name: printers refuse or cut longer ones,
// and the name is written twice (JOB and EOJ), so a long document title would
// otherwise grow the job by twice its size.
inline constexpr size_t kMaxPjlJobNameCharacters = 80;

// The job name of the JOB and EOJ lines for a document name (narrow, UTF-8):
// filtered as above, then cut after kMaxPjlJobNameCharacters characters,
// never inside a character's byte sequence. Every writer of a JOB line takes
// its name from here.
RWCString MakePjlJobName(const RWCString& documentName);
