// Rendering printer jobs in the interpreter a printer would use: PCL 5 and
// PCL XL jobs in a real PCL interpreter, PostScript jobs in Ghostscript,
// chosen by the job's PJL language. Pages come back as PsRaster pixel arrays.
//
// The PCL interpreter is ZR_PCL_INTERPRETER when set, else the one that
// ../shared/tools/pcl-render names (`pcl-render --path`, from the project
// root). Where neither exists the PCL renders are empty, and tests skip their
// interpreter checks with a visible message (PclInterpreterOrSkip), or fail
// them under CI (RenderChecks.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/PsRender.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/TestPrograms.h"

#ifndef ZR_SOURCE_ROOT
#error "tests that render PCL need ZR_SOURCE_ROOT, the project's root folder"
#endif

// The PCL interpreter's path, looked up once; none when there is none.
inline const std::optional<std::filesystem::path>& PclInterpreter() {
  static const std::optional<std::filesystem::path> found = []() {
    std::optional<std::filesystem::path> path;
    std::error_code error;
    if (const char* named = std::getenv("ZR_PCL_INTERPRETER"); named != nullptr && *named != 0) {
      if (std::filesystem::is_regular_file(named, error)) path = named;
      return path;
    }
    const std::filesystem::path script =
        std::filesystem::path(ZR_SOURCE_ROOT) / ".." / "shared" / "tools" / "pcl-render";
    if (!std::filesystem::is_regular_file(script, error)) return path;
    const std::filesystem::path answer = ProcessTempPath("zr_pcl_interpreter_path.txt");
    if (RunProgramCapturingOutput(script, {"pcl-render", "--path"}, answer) != 0) return path;
    std::ifstream in(answer);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && std::filesystem::is_regular_file(line, error)) path = line;
    return path;
  }();
  return found;
}

// Skips the calling test, with a message saying why, when no PCL
// interpreter can be found; under CI (CI=true) fails it instead.
#define PclInterpreterOrSkip() \
  ZR_RENDERER_OR_SKIP(PclInterpreter().has_value(), kPclInterpreterName)

inline constexpr char kPclInterpreterName[] =
    "the PCL interpreter (ZR_PCL_INTERPRETER or ../shared/tools/pcl-render)";

// RendererAvailable for the PCL interpreter.
inline bool PclInterpreterAvailable() {
  return RendererAvailable(PclInterpreter().has_value(), kPclInterpreterName);
}

// The job's pages rendered by the PCL interpreter at `dpi` in grey; empty
// when there is no interpreter. Any complaint of the interpreter fails the
// calling test. `name` keeps concurrent renders apart.
inline std::vector<PsRaster> RenderPcl(const std::string& job, int dpi, const std::string& name) {
  const auto& interpreter = PclInterpreter();
  if (!interpreter) return {};
  const std::filesystem::path dir = ProcessTempPath("zr_pcl_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path input = dir / "job.pcl";
  std::ofstream(input, std::ios::binary) << job;
  const std::filesystem::path log = dir / "log.txt";
  const int status = RunProgramCapturingOutput(
      *interpreter,
      {"gpcl6", "-dNOPAUSE", "-dBATCH", "-dQUIET", "-dSAFER", "-sDEVICE=pgmraw",
       "-r" + std::to_string(dpi), "-sOutputFile=" + (dir / "page-%03d.pgm").string(),
       input.string()},
      log);
  std::ifstream text(log);
  const std::string messages((std::istreambuf_iterator<char>(text)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << messages;
  EXPECT_EQ(messages, "") << "the PCL interpreter complained about job " << name;
  std::vector<PsRaster> pages = ReadPnmPages(dir, "page-", ".pgm", 3);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return pages;
}

// The language a job's PJL header enters: "PCL", "PCLXL", "POSTSCRIPT", or
// empty without one.
inline std::string PjlLanguage(const std::string& job) {
  const std::string key = "@PJL ENTER LANGUAGE=";
  const size_t at = job.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  size_t to = from;
  while (to < job.size() && job[to] != '\r' && job[to] != '\n' && job[to] != ' ') ++to;
  return job.substr(from, to - from);
}

// The job's pages in grey at `dpi`, rendered by the interpreter its PJL
// language calls for.
inline std::vector<PsRaster> RenderJob(const std::string& job, int dpi, const std::string& name) {
  if (PjlLanguage(job) == "POSTSCRIPT") {
    return RenderPostScript(PostScriptOfJob(job), dpi, false, name);
  }
  return RenderPcl(job, dpi, name);
}
