// A one-page PCL XL job for the back-end tests: a job channel that keeps the
// bytes, and a fixture that starts a document and a page on a GOcelin, lets
// the test draw, ends both and hands back the operators drawn on the page,
// read with the tests' PCL XL decoder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GJobChannel.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "pdl/pclxl/GOcelin.h"
#include "rw/RWWString.h"
#include "tests/support/XLDecoder.h"

// Keeps every byte written; from write number `failFrom` on (when nonzero)
// every write fails with status 12.
class CapturingChannel : public GJobChannel {
 public:
  CapturingChannel() : GJobChannel(RWWString(u"capture")) {}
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

class OcelinPageTest : public ::testing::Test {
 protected:
  // Job settings (attribute ID, value) first, then the document and page.
  void StartPage(const std::vector<std::pair<int32_t, int32_t>>& settings = {}) {
    for (const auto& [id, value] : settings) {
      backEnd_.GetStateFor(246)->SetAttribute(new GValueAttribute(static_cast<int16_t>(value), id));
    }
    GDocumentStart start(RWWString(u"doc"), RWWString(u"out"), nullptr, 1);
    start.SetOwnedObject(&channel_);
    ASSERT_EQ(backEnd_.PlayDocumentStart(&start), 0);
    start.TakeOwnedObject();
    GPageStart page(2);
    ASSERT_EQ(backEnd_.PlayPageStart(&page), 0);
  }

  // Ends the page and the document; the operators drawn on the page
  // (between the clip mode and EndPage).
  std::vector<XLOperator> Drawn() {
    GPageEnd end(3);
    EXPECT_EQ(backEnd_.PlayPageEnd(&end), 0);
    GDocumentEnd documentEnd(RWWString(u"doc"), RWWString(u"out"), 4);
    EXPECT_EQ(backEnd_.PlayDocumentEnd(&documentEnd), 0);
    XLJob job = DecodeXL(channel_.bytes);
    EXPECT_EQ(CheckXLStructure(job), "");
    std::vector<XLOperator> drawn;
    bool inPage = false;
    for (const XLOperator& op : job.operators) {
      if (op.code == 0x44) break;
      if (inPage) drawn.push_back(op);
      if (op.code == 0x7F && !inPage) inPage = true;
    }
    return drawn;
  }

  // The operators' names, blank-separated.
  static std::string Codes(const std::vector<XLOperator>& ops) {
    std::string names;
    for (const XLOperator& op : ops) {
      if (!names.empty()) names += " ";
      names += xl_decoder::OperatorName(op.code);
    }
    return names;
  }

  GOcelin backEnd_;
  CapturingChannel channel_;
};
