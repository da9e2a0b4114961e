// A PCL 5e job for the back-end tests: starts a document and pages on a
// GPcl5e with a small configuration and medium, and reads the job back with
// the tests' PCL tokenizer, checking it on the way.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "foundation/GPoint16.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "tests/core/pdl/PdlPageFixture.h"
#include "tests/support/PclTokenizer.h"

class Pcl5eJobTest : public PdlPageTest<GPcl5e> {
 protected:
  // A Letter-sized medium at 600 dpi (5100 x 6600 dots) with a 100-dot
  // margin, in orientation `degrees`, as the page's medium.
  static GMedia* Letter(int32_t degrees = 0, int16_t paperId = 1, const char* type = nullptr) {
    return new GMedia("Letter", GPoint16(5100, 6600), GPoint16(4900, 6400), GPoint16(100, 100),
                      degrees, paperId, 600, 600, 259, static_cast<uint16_t>(paperId), nullptr,
                      type);
  }
  void SetMedium(GMedia* media) { Page()->SetAttribute(media); }

  int16_t StartDocument() { return PlayDocumentStart(); }
  void StartPage() { ASSERT_EQ(PlayPageStart(), 0); }
  void EndPage() { ASSERT_EQ(PlayPageEnd(), 0); }
  void PlayPages(int pages = 1) {
    for (int i = 0; i < pages; ++i) {
      StartPage();
      EndPage();
    }
  }
  // Ends the document and reads the job; it must pass the job checks.
  PclJob EndDocument() {
    EXPECT_EQ(PlayDocumentEnd(), 0);
    PclJob job = TokenizePcl(channel_.bytes);
    EXPECT_EQ(CheckPclJob(job), "") << job.Listing();
    return job;
  }
  // The tokens' texts from `first` (inclusive) to `last` (exclusive).
  static std::vector<std::string> Texts(const PclJob& job, int first, int last) {
    std::vector<std::string> texts;
    for (int i = first; i >= 0 && i < last && i < static_cast<int>(job.tokens.size()); ++i) {
      texts.push_back(job.tokens[static_cast<size_t>(i)].Text());
    }
    return texts;
  }
};
