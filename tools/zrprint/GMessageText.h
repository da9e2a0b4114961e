// Outside text and numbers as the host's messages show them: a message is
// one line, whatever a script, a file name or an option holds.
#pragma once

#include <string>

// `text` with every control character (C0, DEL and the C1 range) and every
// byte that is not UTF-8 written as an escape ("\n", "\t", "\x1b", "\u009b"),
// so that it can neither end the message's line nor reach the terminal as a
// control sequence. The backslash itself is kept, so escaping twice changes
// nothing: a message may be escaped where it is made and again where it is
// printed.
std::string Escaped(const std::string& text);

// A number with as many digits as tell it apart from its neighbours
// (100000.0001 is not shown as 100000), without trailing zeros.
std::string FormatNumber(double value);
