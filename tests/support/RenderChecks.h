// What a test does when an interpreter that judges its job by rendering it
// (Ghostscript for PostScript, the PCL interpreter for PCL 5e and PCL XL) is
// missing. On a developer's machine the test skips, saying which interpreter
// is missing; under CI (the environment variable CI is "true") it fails, so
// that a green CI run means every render was judged.
//
// Both macros return from the calling function (GTEST_SKIP or FAIL), so they
// go where the render checks start, after the checks that need no
// interpreter. A render in the middle of a test whose other checks must
// still run (a loop over models) asks RendererAvailable instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/TestPrograms.h"

// True when the run must judge every render: CI is "true".
inline bool RenderChecksRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Skips the calling function with a message (fails it under CI) when
// `available` is false; `what` names the interpreter that is missing.
#define ZR_RENDERER_OR_SKIP(available, what)                                             \
  do {                                                                                   \
    if (!(available)) {                                                                  \
      if (RenderChecksRequired()) {                                                      \
        FAIL() << what << " is missing and CI is \"true\": every render must be judged"; \
      } else {                                                                           \
        GTEST_SKIP() << what << " is missing: the render checks are skipped";            \
      }                                                                                  \
    }                                                                                    \
  } while (false)

// Ghostscript, for the calling function's PostScript render checks.
#define GhostscriptOrSkip() ZR_RENDERER_OR_SKIP(FindOnPath("gs").has_value(), "Ghostscript (gs)")

// For a render in the middle of a test: true when `available`; otherwise
// says on standard output that `what` is missing and this render is not
// judged (under CI adds a failure instead), and the test goes on.
inline bool RendererAvailable(bool available, const std::string& what) {
  if (available) return true;
  if (RenderChecksRequired()) {
    ADD_FAILURE() << what << " is missing and CI is \"true\": every render must be judged";
  } else {
    std::printf("%s is missing: this render is not judged\n", what.c_str());
  }
  return false;
}

inline bool GhostscriptAvailable() {
  return RendererAvailable(FindOnPath("gs").has_value(), "Ghostscript (gs)");
}
