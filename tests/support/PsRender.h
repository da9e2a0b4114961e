// Rendering PostScript jobs with Ghostscript (started with an argument
// vector) and reading the pages back as grey or RGB rasters to probe.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestPrograms.h"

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
  // The first and last inked column and row inside the half-open box; all
  // -1 when nothing is inked there.
  struct Bounds {
    int left = -1, top = -1, right = -1, bottom = -1;
  };
  Bounds InkBounds(int left, int top, int right, int bottom) const {
    Bounds box;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
      for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
        if (!Inked(x, y)) continue;
        if (box.left < 0 || x < box.left) box.left = x;
        if (box.top < 0) box.top = y;
        box.right = std::max(box.right, x);
        box.bottom = y;
      }
    }
    return box;
  }
};

// The pages `dir`/`prefix`1`suffix`, `prefix`2`suffix`, ... of a rendering
// in PNM (P5 grey or P6 RGB, 8 bits), in order until the first missing one.
// `digits` pads the page number with zeros to that many digits.
inline std::vector<PsRaster> ReadPnmPages(const std::filesystem::path& dir,
                                          const std::string& prefix, const std::string& suffix,
                                          int digits = 0) {
  std::vector<PsRaster> pages;
  for (int n = 1;; ++n) {
    std::string page = std::to_string(n);
    if (static_cast<int>(page.size()) < digits) {
      page.insert(0, static_cast<size_t>(digits) - page.size(), '0');
    }
    std::ifstream in(dir / (prefix + page + suffix), std::ios::binary);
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
    PsRaster raster;
    raster.width = numbers[0];
    raster.height = numbers[1];
    raster.channels = magic == "P6" ? 3 : 1;
    raster.pixels.resize(static_cast<size_t>(raster.width) * raster.height * raster.channels);
    in.read(reinterpret_cast<char*>(raster.pixels.data()),
            static_cast<std::streamsize>(raster.pixels.size()));
    pages.push_back(std::move(raster));
  }
  return pages;
}

// The job's pages rendered by Ghostscript at `dpi` (grey, or RGB with
// `color`); empty when Ghostscript failed. TBCP quoting is undone first.
inline std::vector<PsRaster> RenderPostScript(std::string job, int dpi, bool color,
                                              const std::string& name) {
  const auto gs = FindOnPath("gs");
  if (!gs) return {};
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
  const std::filesystem::path dir = ProcessTempPath("zr_ps_" + name);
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
  std::vector<PsRaster> pages = ReadPnmPages(dir, "page-", ".pnm");
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return pages;
}

// The PostScript part of a printer job: from "%!PS" to the universal exit
// language that ends it (the PJL lines around it dropped); empty when there
// is none.
inline std::string PostScriptOfJob(const std::string& job) {
  const size_t from = job.find("%!PS");
  if (from == std::string::npos) return {};
  size_t to = job.rfind("\x1B%-12345X");
  if (to == std::string::npos || to < from) to = job.size();
  return job.substr(from, to - from);
}
