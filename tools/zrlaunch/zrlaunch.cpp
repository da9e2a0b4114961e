// zrlaunch: the helper program a configuration update starts. It asks the
// printer nothing; it appends how it was started to a log and ends.
//
//     zrlaunch [ARGUMENT...]
//
// The log is zrlaunch.log under the settings root (WinSettingsRoot.h). Each
// start appends one line: the arguments (argv[1] on) separated by a tab,
// each with backslash, tab, carriage return and line feed written as \\,
// \t, \r and \n, so that an argument holding blanks or switches reads back
// as one. Exit status 0 always: the starter waits for nothing and reads no
// result.
#include <string>

#include "win32/WinFiles.h"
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
  const std::string root = WinSettingsRoot();
  if (!root.empty()) WinAppendToFile(root + "/zrlaunch.log", line);
  return 0;
}
