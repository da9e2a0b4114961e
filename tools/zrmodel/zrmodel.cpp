// zrmodel: builds a printer-model file from its JSON source, and shows a
// built model file as the normalised JSON it was built from.
//
//   zrmodel SOURCE.json MODEL.zrm    build (the source's includes are read
//                                    relative to it)
//   zrmodel --normalise SOURCE.json  print the normalised source
//   zrmodel --dump MODEL.zrm         print a built model as normalised JSON
//
// Exit status 0 on success, 1 for a bad source or model file (the message on
// standard error names the file and the place), 2 for a bad command line.
#include <cstdio>
#include <exception>
#include <string>

#include "zrmodel/GModelBuilder.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kModelError = 1;
constexpr int kJsonIndent = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: zrmodel SOURCE.json MODEL.zrm\n"
               "       zrmodel --normalise SOURCE.json\n"
               "       zrmodel --dump MODEL.zrm\n");
  return kUsageError;
}

void Print(const GJson& json) { std::printf("%s\n", json.dump(kJsonIndent).c_str()); }

int Run(const std::string& first, const std::string& second) {
  if (first == "--dump") {
    Print(DumpModel(*ReadModelFile(second), second));
    return 0;
  }
  if (first == "--normalise") {
    GModelSource source(second);
    Print(BuildModel(source).normalised);
    return 0;
  }
  if (!first.empty() && first[0] == '-') return Usage();
  GModelSource source(first);
  const GModelBuild build = BuildModel(source);
  WriteModelFile(*build.root, second);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  try {
    return Run(argv[1], argv[2]);
  } catch (const GModelError& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zrmodel: %s\n", error.what());
  }
  return kModelError;
}
