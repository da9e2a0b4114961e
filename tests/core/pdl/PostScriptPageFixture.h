// PostScript jobs for the back-end tests: a fixture that starts a document
// and pages on a GPostScript.
// Ghostscript renders the jobs (tests/support/PsRender.h).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/GScalePair.h"
#include "device/GTransformAttribute.h"
#include "pdl/postscript/GPostScript.h"
#include "tests/core/pdl/PdlPageFixture.h"
#include "tests/support/PsRender.h"

class PostScriptPageTest : public PdlPageTest<GPostScript> {
 protected:
  // Job settings (attribute ID, value) first, then the document.
  void StartDocument(const std::vector<std::pair<int32_t, int32_t>>& settings = {},
                     const std::u16string& title = u"doc") {
    SetJob(settings);
    ASSERT_EQ(PlayDocumentStart(title), 0);
  }
  // A page with the identity drawing transform (and, when given, the page
  // settings (attribute ID, value)).
  void StartPage(const std::vector<std::pair<int32_t, int32_t>>& settings = {}) {
    Page()->SetAttribute(new GTransformAttribute(0, GPoint16(0, 0), GScalePair()));
    SetPage(settings);
    ASSERT_EQ(PlayPageStart(), 0);
  }
  void EndPage() { EXPECT_EQ(PlayPageEnd(), 0); }
  // Ends the document; the whole job.
  std::string EndDocument() {
    EXPECT_EQ(PlayDocumentEnd(), 0);
    return channel_.bytes;
  }
  // A one-page job around `draw`; the whole job.
  template <class Draw>
  std::string OnePage(Draw draw, const std::vector<std::pair<int32_t, int32_t>>& settings = {}) {
    StartDocument(settings);
    StartPage();
    draw();
    EndPage();
    return EndDocument();
  }
  // What was drawn on the first page: between the page setup and "AS".
  static std::string Drawn(const std::string& job) {
    const std::string setupEnd = "%%EndPageSetup\r\n";
    size_t from = job.find(setupEnd);
    if (from == std::string::npos) return {};
    from += setupEnd.size();
    // The page transform comes first: from "AF" to its scale.
    const size_t scale = job.find(" AC\r\n", from);
    if (job.compare(from, 4, "AF\r\n") == 0 && scale != std::string::npos) {
      // Skip the page transform and the drawing transform (two scales).
      const size_t second = job.find(" AC\r\n", scale + 5);
      if (second != std::string::npos) from = second + 5;
    }
    const size_t to = job.find("AS\r\ngrestore\r\n", from);
    return job.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
};
