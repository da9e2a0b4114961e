// A one-page PCL XL job for the back-end tests: starts a document and a page
// on a GOcelin, lets the test draw, ends both and hands back the operators
// drawn on the page, read with the tests' PCL XL decoder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pdl/pclxl/GOcelin.h"
#include "tests/core/pdl/PdlPageFixture.h"
#include "tests/support/XLDecoder.h"

class OcelinPageTest : public PdlPageTest<GOcelin> {
 protected:
  // Job settings (attribute ID, value) first, then the document and page.
  void StartPage(const std::vector<std::pair<int32_t, int32_t>>& settings = {}) {
    SetJob(settings);
    ASSERT_EQ(PlayDocumentStart(), 0);
    ASSERT_EQ(PlayPageStart(), 0);
  }

  // Ends the page and the document; the operators drawn on the page
  // (between the clip mode and EndPage).
  std::vector<XLOperator> Drawn() {
    EXPECT_EQ(PlayPageEnd(), 0);
    EXPECT_EQ(PlayDocumentEnd(), 0);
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
};
