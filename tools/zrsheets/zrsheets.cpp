// zrsheets: a printer's property sheets in a browser. See GZrSheets.h and
// `zrsheets --help`.
#include <string>
#include <vector>

#include "zrsheets/GZrSheets.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return RunZrSheets(arguments);
}
