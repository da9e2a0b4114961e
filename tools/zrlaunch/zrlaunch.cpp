// zrlaunch: the helper program a configuration update starts. It asks the
// printer nothing; it appends how it was started to a log and ends.
//
//     zrlaunch [ARGUMENT...]
//
// The log is zrlaunch.log under the settings root (WinSettingsRoot.h). Each
// start appends one line: the arguments (argv[1] on) separated by a tab,
// each with backslash, tab, carriage return and line feed written as \\,
// \t, \r and \n, so that an argument holding blanks or switches reads back
// as one. The log is reached through the root as its check accepts it and
// appended to only when it is a regular file of root or of this user
// (never through a link, never waiting on a FIFO); a log that is refused is
// named on standard error and nothing is written (exit status 1), as is a
// log that cannot be written. Otherwise exit status 0: the starter waits
// for nothing and reads no result.
#include <cstdio>
#include <string>

#include "win32/WinSettingsRoot.h"

namespace {

std::string Escaped(const char* argument) {
  std::string out;
  for (const char* c = argument; *c != '\0'; ++c) {
    switch (*c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += *c;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += '\t';
    line += Escaped(argv[i]);
  }
  line += '\n';
  std::string failure;
  if (WinAppendToSettingsFile("zrlaunch.log", line, &failure)) return 0;
  std::fprintf(stderr, "zrlaunch: %s\n", failure.c_str());
  return 1;
}
