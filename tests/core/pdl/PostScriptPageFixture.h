// PostScript jobs for the back-end tests: a job channel that keeps the
// bytes and a fixture that starts a document and pages on a GPostScript.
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
#include "device/GState.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GJobChannel.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "pdl/postscript/GPostScript.h"
#include "rw/RWWString.h"
#include "tests/support/PsRender.h"

// Keeps every byte written; from write number `failFrom` on (when nonzero)
// every write fails with status 12.
class PsCapturingChannel : public GJobChannel {
 public:
  PsCapturingChannel() : GJobChannel(RWWString(u"capture")) {}
  int16_t Write(const char* data, int32_t length, int32_t& written) override {
    ++writes;
    if (failFrom != 0 && writes >= failFrom) {
      written = 0;
      return 12;
    }
    bytes.append(data, static_cast<size_t>(length));
    written = length;
    return 0;
  }
  int32_t IsUsable() override { return 1; }

  std::string bytes;
  int writes = 0;
  int failFrom = 0;
};

class PostScriptPageTest : public ::testing::Test {
 protected:
  // Job settings (attribute ID, value) first, then the document.
  void StartDocument(const std::vector<std::pair<int32_t, int32_t>>& settings = {},
                     const std::u16string& title = u"doc") {
    for (const auto& [id, value] : settings) {
      backEnd_.GetStateFor(246)->SetAttribute(new GValueAttribute(static_cast<int16_t>(value), id));
    }
    GDocumentStart start(RWWString(title), RWWString(u"out"), nullptr, 1);
    start.SetOwnedObject(&channel_);
    ASSERT_EQ(backEnd_.PlayDocumentStart(&start), 0);
    start.TakeOwnedObject();
  }
  // A page with the identity drawing transform (and, when given, the page
  // settings (attribute ID, value)).
  void StartPage(const std::vector<std::pair<int32_t, int32_t>>& settings = {}) {
    GState* page = backEnd_.GetStateFor(256);
    page->SetAttribute(new GTransformAttribute(0, GPoint16(0, 0), GScalePair()));
    for (const auto& [id, value] : settings) {
      page->SetAttribute(new GValueAttribute(static_cast<int16_t>(value), id));
    }
    GPageStart start(2);
    ASSERT_EQ(backEnd_.PlayPageStart(&start), 0);
  }
  void EndPage() {
    GPageEnd end(3);
    EXPECT_EQ(backEnd_.PlayPageEnd(&end), 0);
  }
  // Ends the document; the whole job.
  std::string EndDocument() {
    GDocumentEnd documentEnd(RWWString(u"doc"), RWWString(u"out"), 4);
    EXPECT_EQ(backEnd_.PlayDocumentEnd(&documentEnd), 0);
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

  GPostScript backEnd_;
  PsCapturingChannel channel_;
};
