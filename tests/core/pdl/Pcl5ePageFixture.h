// A PCL 5e job for the back-end tests: a job channel that keeps the bytes,
// and a fixture that starts a document and pages on a GPcl5e with a small
// configuration and medium, and reads the job back with the tests' PCL
// tokenizer, checking it on the way.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GJobChannel.h"
#include "foundation/GPoint16.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "rw/RWWString.h"
#include "tests/support/PclTokenizer.h"

// Keeps every byte written; from write number `failFrom` on (when nonzero)
// every write fails with status 12.
class PclCapturingChannel : public GJobChannel {
 public:
  PclCapturingChannel() : GJobChannel(RWWString(u"capture")) {}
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

class Pcl5eJobTest : public ::testing::Test {
 protected:
  GState* Job() { return backEnd_.GetStateFor(246); }
  GState* Page() { return backEnd_.GetStateFor(256); }

  // A Letter-sized medium at 600 dpi (5100 x 6600 dots) with a 100-dot
  // margin, in orientation `degrees`, as the page's medium.
  static GMedia* Letter(int32_t degrees = 0, int16_t paperId = 1, const char* type = nullptr) {
    return new GMedia("Letter", GPoint16(5100, 6600), GPoint16(4900, 6400), GPoint16(100, 100),
                      degrees, paperId, 600, 600, 259, static_cast<uint16_t>(paperId), nullptr,
                      type);
  }
  void SetMedium(GMedia* media) { Page()->SetAttribute(media); }
  void SetPage(int32_t id, int32_t value) {
    Page()->SetAttribute(new GValueAttribute(static_cast<int16_t>(value), id));
  }
  void SetJob(int32_t id, int32_t value) {
    Job()->SetAttribute(new GValueAttribute(static_cast<int16_t>(value), id));
  }

  int16_t StartDocument() {
    GDocumentStart start(RWWString(u"doc"), RWWString(u"out"), nullptr, 1);
    start.SetOwnedObject(&channel_);
    const int16_t status = backEnd_.PlayDocumentStart(&start);
    start.TakeOwnedObject();
    return status;
  }
  void StartPage() {
    GPageStart start(2);
    ASSERT_EQ(backEnd_.PlayPageStart(&start), 0);
  }
  void EndPage() {
    GPageEnd end(3);
    ASSERT_EQ(backEnd_.PlayPageEnd(&end), 0);
  }
  void PlayPages(int pages = 1) {
    for (int i = 0; i < pages; ++i) {
      StartPage();
      EndPage();
    }
  }
  // Ends the document and reads the job; it must pass the job checks.
  PclJob EndDocument() {
    GDocumentEnd end(RWWString(u"doc"), RWWString(u"out"), 4);
    EXPECT_EQ(backEnd_.PlayDocumentEnd(&end), 0);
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

  GPcl5e backEnd_;
  PclCapturingChannel channel_;
};
