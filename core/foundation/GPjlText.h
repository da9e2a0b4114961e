// Text that goes between the double quotes of a PJL value (a job name, a user
// name, a display message).
//
// A PJL quoted value ends at the next double quote and its command line at the
// next line feed, and an escape starts a new printer language, so none of those
// may come through from a document's name. The filter replaces each double
// quote with an apostrophe and each control byte (0x00-0x1F and 0x7F: carriage
// return, line feed, escape, ...) with a blank; every other byte, including
// the bytes of multibyte characters, passes unchanged. Nothing is cut short.
#pragma once

#include "rw/RWCString.h"

RWCString FilterPjlQuotedText(const RWCString& text);
