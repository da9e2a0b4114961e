// PostScript jobs for the back-end tests: a job channel that keeps the
// bytes, a fixture that starts a document and pages on a GPostScript, and a
// renderer that hands a job to Ghostscript (started with an argument vector)
// and reads the pages back as grey or RGB rasters to probe.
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
#include "tests/support/TestPrograms.h"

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

// One page of a rendering: 1 (grey) or 3 (RGB) bytes per pixel.
struct PsRaster {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<uint8_t> pixels;

  // The grey level (or, for RGB, the channel `c`) at (x, y); 255 outside.
  int At(int x, int y, int c = 0) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return pixels[(static_cast<size_t>(y) * width + x) * channels + c];
  }
  bool Inked(int x, int y) const {
    for (int c = 0; c < channels; ++c) {
      if (At(x, y, c) < 128) return true;
    }
    return false;
  }
  // Inked pixels in the half-open box.
  int InkIn(int left, int top, int right, int bottom) const {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) count += Inked(x, y) ? 1 : 0;
    }
    return count;
  }
  int InkOutside(int left, int top, int right, int bottom) const {
    return InkIn(0, 0, width, height) - InkIn(left, top, right, bottom);
  }
};

// The job's pages rendered by Ghostscript at `dpi` (grey, or RGB with
// `color`); empty when Ghostscript failed. TBCP quoting is undone first.
inline std::vector<PsRaster> RenderPostScript(std::string job, int dpi, bool color,
                                              const std::string& name) {
  std::vector<PsRaster> pages;
  const auto gs = FindOnPath("gs");
  if (!gs) return pages;
  if (job.rfind("\x01M", 0) == 0) {
    std::string plain;
    for (size_t i = 2; i < job.size(); ++i) {
      if (job[i] == '\x01' && i + 1 < job.size()) {
        plain += static_cast<char>(job[++i] ^ 0x40);
      } else {
        plain += job[i];
      }
    }
    job = plain;
  }
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("zr_ps_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path input = dir / "job.ps";
  std::ofstream(input, std::ios::binary) << job;
  const std::filesystem::path errors = dir / "errors.txt";
  const int status = RunProgramCapturingErrors(
      *gs,
      {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r" + std::to_string(dpi),
       color ? "-sDEVICE=ppmraw" : "-sDEVICE=pgmraw",
       "-sOutputFile=" + (dir / "page-%d.pnm").string(), input.string()},
      errors);
  std::ifstream errorText(errors);
  const std::string messages((std::istreambuf_iterator<char>(errorText)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << messages;
  EXPECT_EQ(messages, "");
  for (int n = 1;; ++n) {
    std::ifstream in(dir / ("page-" + std::to_string(n) + ".pnm"), std::ios::binary);
    if (!in) break;
    // "P5" or "P6", comment lines, width, height, maximum value.
    std::vector<int> numbers;
    std::string magic;
    in >> magic;
    while (numbers.size() < 3 && in) {
      in >> std::ws;
      if (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
        continue;
      }
      int number = 0;
      in >> number;
      numbers.push_back(number);
    }
    in.get();
    if (numbers.size() < 3) break;
    PsRaster page;
    page.width = numbers[0];
    page.height = numbers[1];
    page.channels = magic == "P6" ? 3 : 1;
    page.pixels.resize(static_cast<size_t>(page.width) * page.height * page.channels);
    in.read(reinterpret_cast<char*>(page.pixels.data()),
            static_cast<std::streamsize>(page.pixels.size()));
    pages.push_back(std::move(page));
  }
  return pages;
}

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
