// zrprint: prints a page-description script, or the built-in sample
// document, through the graphics driver into a job file. See GZrPrint.h and
// `zrprint --help`.
#include "zrprint/GZrPrint.h"

// Leak checking in sanitized builds: the driver library is unloaded at the
// end of each job, and the thread-local blocks it used go with it; the leak
// checker cannot walk the thread-local blocks of an unloaded library and
// crashes on them, so it is told not to scan thread-local storage (the
// program keeps nothing there that owns memory) nor to list the
// thread-local blocks it then finds unreachable. Never called otherwise.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "use_tls=0:print_suppressions=0";
}

int main(int argc, char** argv) { return RunZrPrint(argc, argv); }
