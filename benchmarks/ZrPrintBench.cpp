// zrprint_bench: prints jobs of N pages (the built-in sample pages, repeated)
// through the whole graphics driver, the way zrprint prints a document, and
// reports the speed and the memory of it.
//
// The driver library is loaded and enabled once for the whole run; each job
// goes from DrvEnablePDEV through the pages to DrvEndDoc and DrvDisablePDEV,
// into a job file in a temporary folder. Per page count the report has:
//   items_per_second         pages printed per second;
//   bytes_per_page           bytes of job output (PJL and PCL XL) per page;
//   driver_peak_KiB          the most the driver held in engine memory at once
//                            during the measured jobs (its allocator takes
//                            every block from the engine, which counts them
//                            by pool tag);
//   driver_blocks_peak       the most driver blocks live at the start of a page;
//   driver_growth_B_per_job  driver bytes live after the measured jobs that
//                            were not live before them, per job (0 when
//                            nothing is kept from job to job);
//   rss_peak_MiB             the process's peak resident size so far; it
//                            holds the benchmark's own document too (N
//                            copies of the sample pages, images included).
// driver_peak_KiB staying flat from 2 pages to 256 shows that the driver's
// memory does not grow with the number of pages.
//
// The raster sample jobs print the sample pages in graphics mode 3 (each
// page painted by the engine band by band and sent as raster) and add
//   engine_bitmap_peak_KiB   the most the engine held in bitmap bits at once
//                            (the band bitmap and the engine's temporary
//                            bitmaps);
//   engine_bitmap_growth_B_per_job  bitmap bytes live after the measured
//                            jobs that were not live before them, per job.
//
// Every document is also printed as a PostScript job on the colour model
// (the PrintPostScript... benchmarks), with the same figures.
//
// Three documents of our own stand beside the sample, each one page repeated:
// the path page (about 450 paths: lines of every pen width and style,
// polylines, Béziers, filled circles and stars under both fill rules, grey
// swatches; the second half under a circular clip path) and the image page
// (an 8-bit grey image of 1200 x 1500 pixels at 300 ppi and a 24-bit one of
// 600 x 600 at 200 ppi), and the text page (about 3,000 characters of body
// text in one TrueType face and size, one text call a line; its glyphs go to
// the printer once a job, so bytes_per_page falls as the pages grow). The
// page is handed to the job again for every page,
// so the process holds one page whatever the count. For them the report adds:
//   cpu_ms_per_page          CPU time per page after the first;
//   first_page_ms            wall time from the start of the job (enabling
//                            the device, starting the document) to the end
//                            of the first page;
//   image_sample_bytes       (image page) the bytes of the images' own
//                            samples, to hold bytes_per_page against;
//   file_asks_per_page       the times the job asked the file system which
//                            file a font path names (a stat), per page: once
//                            a page for each spelling, not at every text
//                            operation (the text page: 1, not 60).
//
// StartUpToFirstPage/root:R runs the host program zrprint afresh for each
// iteration, printing a one-page script of one filled rectangle with -m: the
// wall time of the whole process (start, loading the libraries, the model
// and the driver, the page, the job's end), an upper bound of the start-up
// to the first page, as first_page_ms, and the process's CPU time as
// first_page_cpu_ms; each run with a private settings root of its own
// (R = 0), or all under one kept settings root (ZR_SETTINGS_ROOT, R = 1)
// where the model printed before, as a user's jobs run.
//
// SettingsRuns/kind:K runs the host program zrprint as a user does with
// the settings root, on the one-page script of StartUpToFirstPage: an
// install of an installed printer on a kept root (K = 0, `--printer P -m`),
// a print with that printer (K = 1, `--printer P`) and a print with -m
// alone on a private root (K = 2). It reports the system calls of one run
// (system_calls: those its threads and children entered, counted by
// tracing them with ptrace; -1 where the process may not trace) and the CPU
// time of a run untraced (cpu_ms, user and system). ZR_BENCH_ZRPRINT names
// another build's zrprint to measure instead (an earlier commit's, to hold
// the figures against).
//
// ProcessPages/kind:K/language:L/pages:N runs the host program zrprint the
// way a user does, on script files: the vector page (kind 0, the path page
// above), a report page of text (kind 1: about 3,000 characters in four
// TrueType faces with a table's rules), the image page (kind 2, its
// images as BMP files) and a mostly white page in graphics mode 3 (kind 3,
// everything drawn into bands), in PCL XL (0), PCL 5e (1) and PostScript
// (2). Each
// iteration prints a one-page script and one of N pages; the difference is
// the cost of the pages beyond the first, whole process (script reading,
// fonts, driver, engine and output): cpu_ms_per_page, bytes_per_page, and
// the long job's rss_peak_MiB.
//
// LargeScripts/kind:K runs zrprint on a script of about 100 MB: over the
// limit of points in a list (K = 0: one polyline of 6 million points,
// refused), 10,000 pages of 200 rectangles (K = 1), one page as large as
// the limits allow (K = 2: 60 polylines of 100,000 points), and text that
// breaks a limit as it is read, each refused: '[' without end (K = 3),
// '{"a": ' without end (K = 4), a number of 100 million digits (K = 5), a
// title of 100 million characters (K = 6); and a page of 251 MiB, 100,000
// paths of 143 one-point segments (K = 7, the page within the limits that
// took the most memory); and the layouts whose memory grew with what they
// repeat (K = 8 to 12, see LargeScriptText). Its
// job goes to /dev/null: rss_peak_MiB and cpu_s are the process's, the
// time real.
//
// PrintRandomClipFill/N prints one-page jobs filling a rectangle under a
// clip path through N random points over the whole page (the even-odd
// region of 10,000 of them has millions of runs): the time is the whole
// job's.
//
// ReadScript/kind:K/way:W reads a script of 32 pages (the path page, K = 0,
// or the report page, K = 1) from memory into pages, as zrprint reads a
// script before it prints, each way of the script reader's (GScriptReading)
// on the same text: the JSON parser, each page's events read into
// operations (W = 0); the quick reader the same way (W = 1); the quick
// reader with each clean page read from its text straight into operations
// (W = 2, what the programs do); and the quick reader with each page's
// events made values for the checking reader (W = 3). W = 0 against 1 is
// what the quick reader buys, 2 against 1 the page text reader, 1 against
// 3 the page events reader. items_per_second counts pages,
// bytes_per_second the script's bytes.
//
// SingleThreadShortcuts/pages:N/alone:A prints jobs of N (2, 32) copies of
// the path page with the process alone (A = 1) and then with a second
// thread waiting (A = 0): the kernel allocator, the engine's table locks,
// the reference counts and the object serials skip their locks and atomic
// steps while the process has one thread, and the difference is what that
// buys a job. Its counters are PrintPathPages'. These rows run last: a
// process never turns single again.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "BenchSecondThread.h"
#include "ClipBenchPoints.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiMemory.h"
#include "kernel/KernelMemory.h"
#include "rw/RWReference.h"
#include "win32/WinHostProcess.h"
#include "zrprint/GModelCatalog.h"
#include "zrprint/GPrintJob.h"
#include "zrprint/GPrintOptions.h"
#include "zrprint/GPrintScript.h"
#include "zrprint/GSampleDocument.h"

namespace {

// Everything the jobs share: the model, the sample pages, the output folder
// and the enabled driver.
class GBenchSession {
 public:
  bool Open() {
    if (opened_) return error_.empty();
    opened_ = true;
    const GModelCatalog catalog;
    if (!catalog.Find(options_.model, &modelFile_, &error_)) return false;
    sample_ = BuildSampleDocument(FindSampleFont());
    if (sample_.pages.empty()) {
      error_ = "the sample document has no pages";
      return false;
    }
    std::error_code code;
    folder_ =
        std::filesystem::temp_directory_path(code) / ("zrprint-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_, code);
    if (code) {
      error_ = "cannot make the output folder " + folder_.string() + " (" + code.message() + ")";
      return false;
    }
    options_.output = (folder_ / "job.pjl").string();
    options_.quiet = true;
    if (!driver_.Load(&error_)) return false;
    return true;
  }

  // The driver disabled and unloaded, the output folder removed. The driver
  // blocks still live then, or -1 when the driver was never enabled.
  int32_t Close() {
    const bool loaded = driver_.IsLoaded();
    driver_.Unload();
    std::error_code code;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, code);
    folder_.clear();
    return loaded ? DdiLiveAllocations(kKernelPoolTag) : -1;
  }

  const std::string& Error() const { return error_; }

  // The sample's pages repeated to `pages` pages.
  GScriptDocument Document(int64_t pages) const {
    GScriptDocument document;
    document.title = sample_.title;
    for (int64_t i = 0; i < pages; ++i)
      document.pages.push_back(sample_.pages[static_cast<size_t>(i) % sample_.pages.size()]);
    return document;
  }

  const GPrintOptions& Options() const { return options_; }
  const std::string& ModelFile() const { return modelFile_; }
  GLoadedDriver* Driver() { return &driver_; }

 private:
  bool opened_ = false;
  std::string error_;
  GPrintOptions options_;
  std::string modelFile_;
  GScriptDocument sample_;
  std::filesystem::path folder_;
  GLoadedDriver driver_;
};

// Jobs that failed; any makes the program's exit status 1.
int gFailedJobs = 0;

GBenchSession& Session() {
  static GBenchSession session;
  return session;
}

double PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
}

// One page handed out `count` times.
class GRepeatedPage : public GPageSource {
 public:
  GRepeatedPage(const GScriptDocument& document, size_t count)
      : title_(document.title), page_(document.pages.front()), count_(count) {}
  const std::string& Title() const override { return title_; }
  size_t PageCount() const override { return count_; }
  bool ReadPages(const PageFunction& page, std::string*) override {
    for (size_t i = 0; i < count_; ++i) {
      if (!page(i, page_)) break;
    }
    return true;
  }

 private:
  std::string title_;
  const GScriptPage& page_;
  size_t count_;
};

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", value);
  return text;
}

std::string PointList(const std::vector<std::pair<double, double>>& points) {
  std::string list = "[";
  for (size_t i = 0; i < points.size(); ++i)
    list +=
        (i == 0 ? "[" : ", [") + Number(points[i].first) + ", " + Number(points[i].second) + "]";
  return list + "]";
}

// The path page's operations as script text: 75 each of six kinds of path
// in a grid of 450 cells of 24 x 19.5 points, the second half under a
// circular clip of radius 200 points at the page's middle.
std::string PathPageOperations() {
  static const char* const kStyles[] = {"solid", "dash", "dot", "dash-dot"};
  std::string operations;
  auto add = [&operations](const std::string& operation) {
    operations += (operations.empty() ? "" : ",\n") + operation;
  };
  for (int i = 0; i < 450; ++i) {
    if (i == 225) {
      // A circle of four Béziers around (298, 368).
      const double k = 0.5523 * 200;
      add(R"({"op": "clip-path", "figures": [{"start": [498, 368], "segments": [{"beziers": )" +
          PointList({{498, 368 + k},
                     {298 + k, 568},
                     {298, 568},
                     {298 - k, 568},
                     {98, 368 + k},
                     {98, 368},
                     {98, 368 - k},
                     {298 - k, 168},
                     {298, 168},
                     {298 + k, 168},
                     {498, 368 - k},
                     {498, 368}}) +
          R"(}], "closed": true}]})");
    }
    const double x = 40 + (i % 21) * 24.5;
    const double y = 40 + (i / 21) * 30.0;
    const std::string grey = std::to_string(40 + (i * 37) % 200);
    const std::string colour = "[" + grey + ", " + grey + ", " + grey + "]";
    const std::string pen = R"({"width": )" + Number(0.25 * (i % 9)) + R"(, "style": ")" +
                            kStyles[i % 4] + R"(", "color": )" + colour + "}";
    switch (i % 6) {
      case 0:
        add(R"({"op": "line", "from": [)" + Number(x) + ", " + Number(y) + "]" + R"(, "to": [)" +
            Number(x + 20) + ", " + Number(y + 15) + R"(], "pen": )" + pen + "}");
        break;
      case 1:
        add(R"({"op": "polyline", "points": )" +
            PointList({{x, y + 15}, {x + 6, y}, {x + 12, y + 15}, {x + 18, y}, {x + 22, y + 8}}) +
            R"(, "pen": )" + pen + "}");
        break;
      case 2:
        add(R"({"op": "bezier", "points": )" +
            PointList({{x, y + 15},
                       {x + 5, y - 10},
                       {x + 15, y + 25},
                       {x + 22, y},
                       {x + 24, y + 5},
                       {x + 20, y + 12},
                       {x + 10, y + 14}}) +
            R"(, "pen": )" + pen + "}");
        break;
      case 3:
        add(R"({"op": "ellipse", "rect": [)" + Number(x) + ", " + Number(y) + ", " +
            Number(x + 18) + ", " + Number(y + 18) + R"(], "brush": {"color": )" + colour + "}}");
        break;
      case 4: {
        std::vector<std::pair<double, double>> star;
        for (int k = 0; k < 5; ++k) {
          const double angle = -M_PI / 2 + k * 4 * M_PI / 5;
          star.emplace_back(x + 10 + 10 * std::cos(angle), y + 10 + 10 * std::sin(angle));
        }
        add(R"({"op": "polygon", "points": )" + PointList(star) + R"(, "pen": {"width": 0.5}, )" +
            R"("brush": {"color": )" + colour + R"(}, "fill-mode": ")" +
            ((i / 6) % 2 == 0 ? "alternate" : "winding") + R"("})");
        break;
      }
      default:
        add(R"({"op": "rectangle", "rect": [)" + Number(x) + ", " + Number(y) + ", " +
            Number(x + 20) + ", " + Number(y + 20) + R"(], "brush": {"color": )" + colour + "}}");
        break;
    }
  }
  add(R"({"op": "reset-clip"})");
  return operations;
}

// A script of `pages` copies of one page's operations.
// A script of one page holding `copies` copies of `operation`.
std::string OnePageOfCopies(const std::string& operation, int copies) {
  std::string text = R"({"pages":[{"operations":[)";
  text.reserve(text.size() + (operation.size() + 1) * static_cast<size_t>(copies) + 4);
  for (int i = 0; i < copies; ++i) {
    if (i != 0) text += ',';
    text += operation;
  }
  return text + "]}]}";
}

std::string RepeatedScript(const std::string& title, const std::string& operations, int64_t pages) {
  std::string text = R"({"title": ")" + title + R"(", "pages": [)";
  for (int64_t i = 0; i < pages; ++i) {
    text.append(i == 0 ? "\n" : ",\n");
    text.append(R"({"operations": [)").append(operations).append("]}");
  }
  return text.append("]}\n");
}

// The path page as a document.
GScriptDocument PathPage() {
  const std::string text = RepeatedScript("path page", PathPageOperations(), 1);
  GScriptDocument document;
  std::string error;
  if (!ParseScript(text, "path page", {}, &document, &error)) {
    std::fprintf(stderr, "zrprint_bench: the path page does not read: %s\n", error.c_str());
    document.pages.clear();
  }
  return document;
}

// The text page: 60 lines of about 50 characters of body text at 10 points
// in the sample's TrueType face, one text operation a line. Empty when this
// machine has no such font.
GScriptDocument TextPage() {
  static const char kWords[] =
      "The quick brown fox jumps over the lazy dog while five boxing wizards "
      "jump quickly, and a sphinx of black quartz judges my vow; pack my box "
      "with five dozen liquor jugs, then 0123456789 (how vexingly quick daft "
      "zebras jump!) as the job goes on to the next line of the page. ";
  GScriptDocument document;
  document.title = "text page";
  const std::string font = FindSampleFont();
  if (font.empty()) return document;
  document.pages.emplace_back();
  const std::string words = kWords;
  size_t next = 0;
  for (int line = 0; line < 60; ++line) {
    std::u16string text;
    while (text.size() < 50) {
      text.push_back(static_cast<char16_t>(words[next]));
      next = (next + 1) % words.size();
    }
    GScriptOperation operation;
    operation.kind = GOperationKind::kText;
    operation.name = "text";
    operation.fontFile = font;
    operation.fontSize = 10;
    operation.at = {54, 60 + line * 12.0};
    operation.text = std::move(text);
    document.pages.back().operations.push_back(std::move(operation));
  }
  return document;
}

// The image page: an 8-bit grey ramp of 1200 x 1500 pixels placed at 300 ppi
// (4 x 5 inches) and a 24-bit pattern of 600 x 600 placed at 200 ppi (3 x 3
// inches).
GScriptDocument ImagePage(size_t* sampleBytes) {
  auto grey = std::make_shared<GBmpImage>();
  grey->width = 1200;
  grey->height = 1500;
  grey->bitsPerPixel = 8;
  grey->stride = GBmpImage::StrideFor(1200, 8);
  for (uint32_t level = 0; level < 256; ++level) grey->palette.push_back(level * 0x010101u);
  grey->bits.resize(static_cast<size_t>(grey->stride) * 1500);
  for (int32_t y = 0; y < 1500; ++y) {
    for (int32_t x = 0; x < 1200; ++x)
      grey->bits[static_cast<size_t>(y) * grey->stride + x] =
          static_cast<uint8_t>((x + y / 3) & 0xFF);
  }
  auto colour = std::make_shared<GBmpImage>();
  colour->width = 600;
  colour->height = 600;
  colour->bitsPerPixel = 24;
  colour->stride = GBmpImage::StrideFor(600, 24);
  colour->bits.resize(static_cast<size_t>(colour->stride) * 600);
  for (int32_t y = 0; y < 600; ++y) {
    for (int32_t x = 0; x < 600; ++x) {
      uint8_t* pixel = &colour->bits[static_cast<size_t>(y) * colour->stride + 3 * x];
      pixel[0] = static_cast<uint8_t>(x * 255 / 599);
      pixel[1] = static_cast<uint8_t>(y * 255 / 599);
      pixel[2] = static_cast<uint8_t>(((x / 50 + y / 50) % 2) * 255);
    }
  }
  *sampleBytes = 1200u * 1500u + 600u * 600u * 3u;
  GScriptDocument document;
  document.title = "image page";
  document.pages.emplace_back();
  auto place = [&document](std::shared_ptr<const GBmpImage> image, GScriptPoint at, double width,
                           double height) {
    GScriptOperation bitmap;
    bitmap.kind = GOperationKind::kBitmap;
    bitmap.name = "bitmap";
    bitmap.image = std::move(image);
    bitmap.at = at;
    bitmap.width = width;
    bitmap.height = height;
    document.pages.back().operations.push_back(std::move(bitmap));
  };
  place(grey, {72, 72}, 1200 * 72.0 / 300, 1500 * 72.0 / 300);
  place(colour, {72, 450}, 600 * 72.0 / 200, 600 * 72.0 / 200);
  return document;
}

// A page filling a rectangle of 6.5 x 9 inches under a clip path through
// `count` random points anywhere on the page (the points of zrclip_bench),
// under the even-odd rule.
GScriptDocument RandomClipPage(int64_t count) {
  GScriptOperation clip;
  clip.kind = GOperationKind::kClipPath;
  clip.name = "clip-path";
  GScriptFigure figure;
  const auto points = RandomClipPoints(count);
  constexpr double kPointsPerPixel = 72.0 / 600.0;
  figure.start = {points[0].first * kPointsPerPixel, points[0].second * kPointsPerPixel};
  GScriptSegment lines;
  for (size_t i = 1; i < points.size(); ++i)
    lines.points.push_back({points[i].first * kPointsPerPixel, points[i].second * kPointsPerPixel});
  figure.segments.push_back(std::move(lines));
  figure.closed = true;
  clip.figures.push_back(std::move(figure));
  GScriptOperation fill;
  fill.kind = GOperationKind::kRectangle;
  fill.name = "rectangle";
  fill.rect = {72, 72, 540, 720};
  fill.brush = GScriptBrush{0x404040};
  GScriptDocument document;
  document.title = "random clip";
  document.pages.emplace_back();
  document.pages.back().operations = {std::move(clip), std::move(fill)};
  return document;
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Stops the benchmark with `why` and counts the failure.
void Fail(benchmark::State& state, const std::string& why) {
  ++gFailedJobs;
  state.SkipWithError(why.c_str());
}

// Prints `source` with `job` once per benchmark iteration, calling
// `beforeEach` before each job and `afterEach` after each one that printed,
// and adds up the bytes written. The number of jobs printed; 0 when a job
// failed (the benchmark is then stopped with its reason).
template <class Source, class Before, class After>
int64_t RunEachIteration(benchmark::State& state, GPrintJob& job, Source& source, uintmax_t* bytes,
                         Before beforeEach, After afterEach) {
  std::string error;
  int64_t jobs = 0;
  for (auto _ : state) {
    beforeEach();
    if (job.Run(source, &error) != kExitSuccess) {
      Fail(state, error);
      return 0;
    }
    afterEach();
    *bytes += job.BytesWritten();
    ++jobs;
  }
  return jobs;
}

template <class Source>
int64_t RunEachIteration(benchmark::State& state, GPrintJob& job, Source& source,
                         uintmax_t* bytes) {
  return RunEachIteration(
      state, job, source, bytes, [] {}, [] {});
}

// Driver bytes live after the measured jobs that were not live before them,
// per job.
double GrowthPerJob(uint64_t liveBefore, uint64_t liveAfter, int64_t jobs) {
  return (static_cast<double>(liveAfter) - static_cast<double>(liveBefore)) /
         static_cast<double>(jobs);
}

// The options and model file of jobs in `language`. PostScript jobs go to
// the colour model, the one whose configuration offers that back end. False
// (with the reason) when the model is not there.
bool LanguageJob(const GPrintOptions& base, GPrintLanguage language, GPrintOptions* options,
                 std::string* modelFile, std::string* error) {
  *options = base;
  options->language = language;
  if (language != GPrintLanguage::kPostScript) return true;
  options->model = "office-colour";
  return GModelCatalog().Find(options->model, modelFile, error);
}

// Prints jobs of `state.range(0)` copies of the document's one page in
// `language`.
void PrintRepeatedPage(benchmark::State& state, const GScriptDocument& document, size_t sampleBytes,
                       GPrintLanguage language = GPrintLanguage::kPclXl) {
  GBenchSession& session = Session();
  if (!session.Open() || document.pages.empty()) {
    Fail(state, document.pages.empty() ? "the page was not made" : session.Error());
    return;
  }
  GPrintOptions options = session.Options();
  std::string modelFile = session.ModelFile();
  std::string modelError;
  if (!LanguageJob(session.Options(), language, &options, &modelFile, &modelError)) {
    Fail(state, modelError);
    return;
  }
  const int64_t pages = state.range(0);
  GRepeatedPage source(document, static_cast<size_t>(pages));
  using Clock = std::chrono::steady_clock;
  Clock::time_point jobStart;
  Clock::time_point firstPageEnd;
  double cpuAfterFirstPage = 0;
  size_t pageIndex = 0;
  // Called at the start of each page: the second one ends the first.
  GPrintJob job(options, modelFile, [&](const std::string&) {
    if (++pageIndex == 2) {
      firstPageEnd = Clock::now();
      cpuAfterFirstPage = ProcessCpuSeconds();
    }
  });
  job.UseLoadedDriver(session.Driver());
  std::string error;
  if (job.Run(source, &error) != kExitSuccess) {
    Fail(state, error);
    return;
  }
  DdiResetAllocationPeak(kKernelPoolTag);
  const uint64_t fileAsksBefore = WinIdentifyFileCalls();
  uintmax_t bytes = 0;
  double cpuBeyondFirst = 0;
  double firstPage = 0;
  const int64_t jobs = RunEachIteration(
      state, job, source, &bytes,
      [&] {
        pageIndex = 0;
        jobStart = Clock::now();
      },
      [&] {
        const double cpuEnd = ProcessCpuSeconds();
        if (pages > 1) {
          cpuBeyondFirst += cpuEnd - cpuAfterFirstPage;
          firstPage += std::chrono::duration<double>(firstPageEnd - jobStart).count();
        }
      });
  if (jobs == 0) return;
  const DdiAllocationTotals after = DdiTaggedAllocations(kKernelPoolTag);
  state.SetItemsProcessed(jobs * pages);
  using benchmark::Counter;
  state.counters["bytes_per_page"] =
      Counter(static_cast<double>(bytes) / static_cast<double>(jobs * pages));
  if (pages > 1) {
    state.counters["cpu_ms_per_page"] =
        Counter(1000.0 * cpuBeyondFirst / static_cast<double>(jobs * (pages - 1)));
    state.counters["first_page_ms"] = Counter(1000.0 * firstPage / static_cast<double>(jobs));
  }
  if (sampleBytes != 0)
    state.counters["image_sample_bytes"] = Counter(static_cast<double>(sampleBytes));
  state.counters["file_asks_per_page"] =
      Counter(static_cast<double>(WinIdentifyFileCalls() - fileAsksBefore) /
              static_cast<double>(jobs * pages));
  state.counters["driver_peak_KiB"] = Counter(static_cast<double>(after.peakBytes) / 1024.0);
  state.counters["rss_peak_MiB"] = Counter(PeakResidentBytes() / (1024.0 * 1024.0));
}

void PrintPathPages(benchmark::State& state) {
  static const GScriptDocument document = PathPage();
  PrintRepeatedPage(state, document, 0);
}

void PrintImagePages(benchmark::State& state) {
  static size_t sampleBytes = 0;
  static const GScriptDocument document = ImagePage(&sampleBytes);
  PrintRepeatedPage(state, document, sampleBytes);
}

void PrintTextPages(benchmark::State& state) {
  static const GScriptDocument document = TextPage();
  PrintRepeatedPage(state, document, 0);
}

// One-page jobs of the random clip page: the whole job's time, with its
// bytes.
void PrintRandomClipFill(benchmark::State& state) {
  GBenchSession& session = Session();
  const GScriptDocument document = RandomClipPage(state.range(0));
  if (!session.Open()) {
    Fail(state, session.Error());
    return;
  }
  GPrintJob job(session.Options(), session.ModelFile(), [](const std::string&) {});
  job.UseLoadedDriver(session.Driver());
  uintmax_t bytes = 0;
  const int64_t jobs = RunEachIteration(state, job, document, &bytes);
  if (jobs == 0) return;
  state.counters["bytes_per_page"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(jobs));
  state.counters["rss_peak_MiB"] = benchmark::Counter(PeakResidentBytes() / (1024.0 * 1024.0));
}

// The host program beside this one.
std::filesystem::path HostProgram() {
  std::error_code code;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::filesystem::path() : self.parent_path() / "zrprint";
}

// Writes the one-page script the whole-program runs print: one grey
// rectangle.
void WriteOnePageScript(const std::string& script) {
  if (FILE* file = std::fopen(script.c_str(), "w")) {
    std::fputs(
        R"({"title": "one page", "pages": [{"operations": [)"
        R"({"op": "rectangle", "rect": [72, 72, 288, 288], "brush": {"color": [64, 64, 64]}}]}]})",
        file);
    std::fclose(file);
  }
}

// The CPU seconds (user and system) of the waited-for child processes so far.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Runs `arguments` (the program first) and waits; its exit status, or -1
// when it could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void StartUpToFirstPage(benchmark::State& state) {
  GBenchSession& session = Session();
  if (!session.Open()) {
    Fail(state, session.Error());
    return;
  }
  const std::filesystem::path program = HostProgram();
  const std::filesystem::path folder =
      std::filesystem::path(session.Options().output).parent_path();
  const std::string script = (folder / "one-page.json").string();
  WriteOnePageScript(script);
  const std::vector<std::string> arguments = {program.string(),
                                              "--quiet",
                                              "-m",
                                              session.Options().model,
                                              "-o",
                                              (folder / "one-page.pjl").string(),
                                              script};
  // A kept root, where the model printed before the timed runs.
  const std::filesystem::path root = folder / "settings";
  const bool keptRoot = state.range(0) == 1;
  if (keptRoot) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(root, ignored);
    setenv("ZR_SETTINGS_ROOT", root.c_str(), 1);
    if (RunProgram(arguments) != 0) {
      unsetenv("ZR_SETTINGS_ROOT");
      Fail(state, "zrprint did not print the page under a kept settings root");
      return;
    }
  }
  const double cpuBefore = ChildrenCpuSeconds();
  double wall = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = RunProgram(arguments);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
      if (keptRoot) unsetenv("ZR_SETTINGS_ROOT");
      Fail(state, "zrprint did not print the page (status " + std::to_string(status) + ")");
      return;
    }
    ++runs;
  }
  if (keptRoot) unsetenv("ZR_SETTINGS_ROOT");
  if (runs == 0) return;
  state.counters["first_page_ms"] = benchmark::Counter(1000.0 * wall / static_cast<double>(runs));
  state.counters["first_page_cpu_ms"] =
      benchmark::Counter(1000.0 * (ChildrenCpuSeconds() - cpuBefore) / static_cast<double>(runs));
}

// Runs `arguments` (the program first) traced with ptrace, its threads and
// children followed, and counts the system calls they entered. The count,
// or -1 when the run could not be traced or did not exit with 0.
int64_t CountSystemCalls(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 && raise(SIGSTOP) == 0)
      execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  if (!WIFSTOPPED(status)) return -1;
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                       PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(options)) != 0 ||
      ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  int64_t calls = 0;
  int exitCode = -1;
  // The traced threads and processes not yet gone, and those seen to start
  // (the benchmark's own children, such as the launcher, are not waited for).
  std::set<pid_t> live{child};
  std::set<pid_t> started{child};
  while (!live.empty()) {
    const pid_t stopped = waitpid(-1, &status, __WALL);
    if (stopped < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (stopped == child) exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      live.erase(stopped);
      continue;
    }
    live.insert(stopped);
    if (!WIFSTOPPED(status)) continue;
    const int signal = WSTOPSIG(status);
    int deliver = 0;
    if (signal == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, stopped, reinterpret_cast<void*>(sizeof info), &info) >
              0 &&
          info.op == PTRACE_SYSCALL_INFO_ENTRY)
        ++calls;
    } else if (signal == SIGSTOP && started.insert(stopped).second) {
      // A new thread's or child's first stop: nothing to deliver.
    } else if (signal != SIGTRAP) {
      deliver = signal;
    }
    ptrace(PTRACE_SYSCALL, stopped, nullptr,
           reinterpret_cast<void*>(static_cast<intptr_t>(deliver)));
  }
  return exitCode == 0 ? calls : -1;
}

void SettingsRuns(benchmark::State& state) {
  GBenchSession& session = Session();
  if (!session.Open()) {
    Fail(state, session.Error());
    return;
  }
  const char* other = std::getenv("ZR_BENCH_ZRPRINT");
  const std::string program =
      other != nullptr && other[0] != '\0' ? std::string(other) : HostProgram().string();
  const std::filesystem::path folder =
      std::filesystem::path(session.Options().output).parent_path() / "settings-runs";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  const std::string script = (folder / "one-page.json").string();
  WriteOnePageScript(script);
  const std::string model = session.Options().model;
  const std::string job = (folder / "one-page.pjl").string();
  const std::vector<std::string> install = {program, "--quiet", "--printer", "P",   "-m",
                                            model,   "-o",      job,         script};
  const std::vector<std::string> print = {program, "--quiet", "--printer", "P", "-o", job, script};
  const std::vector<std::string> alone = {program, "--quiet", "-m", model, "-o", job, script};
  const int64_t kind = state.range(0);
  const std::vector<std::string>& arguments = kind == 0 ? install : kind == 1 ? print : alone;
  // A kept root where the printer was installed and printed with before,
  // or (-m alone) none: each run makes a private one.
  const std::filesystem::path root = folder / "settings";
  if (kind == 2) unsetenv("ZR_SETTINGS_ROOT");
  if (kind != 2) {
    setenv("ZR_SETTINGS_ROOT", root.c_str(), 1);
    if (RunProgram(install) != 0 || RunProgram(print) != 0) {
      unsetenv("ZR_SETTINGS_ROOT");
      Fail(state, "zrprint did not install and print under a kept settings root");
      return;
    }
  }
  const int64_t calls = CountSystemCalls(arguments);
  const double cpuBefore = ChildrenCpuSeconds();
  int64_t runs = 0;
  for (auto _ : state) {
    if (const int status = RunProgram(arguments); status != 0) {
      if (kind != 2) unsetenv("ZR_SETTINGS_ROOT");
      Fail(state, "zrprint failed (status " + std::to_string(status) + ")");
      return;
    }
    ++runs;
  }
  if (kind != 2) unsetenv("ZR_SETTINGS_ROOT");
  if (runs == 0) return;
  state.counters["system_calls"] = benchmark::Counter(static_cast<double>(calls));
  state.counters["cpu_ms"] =
      benchmark::Counter(1000.0 * (ChildrenCpuSeconds() - cpuBefore) / static_cast<double>(runs));
}

// --- Whole processes ---------------------------------------------------------------------

// The report page's operations as script text: a title, 24 lines of body
// text and a table of 30 rows of three cells with its rules, about 3,000
// characters in four TrueType faces (sans, bold sans, italic serif, mono)
// from the sample font's folder. Empty when a face is missing.
// A mostly white page for the raster row: a line of text, a rule under it
// and a small grey box, all drawn by the engine into bands in graphics mode 3.
std::string RasterPageOperations() {
  const std::string font = FindSampleFont();
  if (font.empty()) return {};
  return R"({"op": "text", "font": ")" + font +
         R"(", "size": 24, "at": [72, 100], "string": "A mostly white page"},
    {"op": "rectangle", "rect": [72, 110, 400, 112], "brush": {"color": "#000000"}},
    {"op": "rectangle", "rect": [400, 500, 460, 560], "brush": {"color": "#404040"}})";
}

std::string ReportPageOperations() {
  const std::filesystem::path folder = std::filesystem::path(FindSampleFont()).parent_path();
  const std::string sans = (folder / "DejaVuSans.ttf").string();
  const std::string bold = (folder / "DejaVuSans-Bold.ttf").string();
  const std::string italic = (folder / "DejaVuSerif-Italic.ttf").string();
  const std::string mono = (folder / "DejaVuSansMono.ttf").string();
  for (const std::string& face : {sans, bold, italic, mono}) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(face, code)) return {};
  }
  static const char kWords[] =
      "The quick brown fox jumps over the lazy dog while five boxing wizards "
      "jump quickly, and a sphinx of black quartz judges my vow; pack my box "
      "with five dozen liquor jugs, then 0123456789 (how vexingly quick daft "
      "zebras jump!) as the job goes on to the next line of the page. ";
  const std::string words = kWords;
  size_t next = 0;
  auto take = [&](size_t count) {
    std::string text;
    while (text.size() < count) {
      text.push_back(words[next]);
      next = (next + 1) % words.size();
    }
    return text;
  };
  std::string operations;
  auto add = [&operations](const std::string& operation) {
    operations += (operations.empty() ? "" : ",\n") + operation;
  };
  auto text = [&](const std::string& font, double size, double x, double y, size_t count) {
    add(R"({"op": "text", "font": ")" + font + R"(", "size": )" + Number(size) + R"(, "at": [)" +
        Number(x) + ", " + Number(y) + R"(], "string": ")" + take(count) + R"("})");
  };
  auto rule = [&](double x1, double y1, double x2, double y2) {
    add(R"({"op": "line", "from": [)" + Number(x1) + ", " + Number(y1) + R"(], "to": [)" +
        Number(x2) + ", " + Number(y2) + R"(], "pen": {"width": 0.5}})");
  };
  text(bold, 16, 54, 60, 40);
  for (int line = 0; line < 24; ++line) text(sans, 10, 54, 90 + line * 12.0, 50);
  const double top = 390, rowHeight = 12, left = 54, right = 558;
  const double columns[] = {left, 222, 390, right};
  for (int row = 0; row < 30; ++row) {
    const double y = top + row * rowHeight;
    rule(left, y, right, y);
    text(italic, 9, columns[0] + 3, y + 9, 20);
    text(mono, 9, columns[1] + 3, y + 9, 20);
    text(sans, 9, columns[2] + 3, y + 9, 20);
  }
  rule(left, top + 30 * rowHeight, right, top + 30 * rowHeight);
  for (const double x : columns) rule(x, top, x, top + 30 * rowHeight);
  return operations;
}

// Writes an uncompressed BMP of `image` (8-bit with its palette, or 24-bit).
bool WriteBmp(const std::string& path, const GBmpImage& image) {
  const uint32_t paletteBytes = static_cast<uint32_t>(image.palette.size()) * 4;
  const uint32_t offset = 14 + 40 + paletteBytes;
  const uint32_t dataBytes = image.stride * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> file;
  auto put = [&file](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  file.push_back('B');
  file.push_back('M');
  put(offset + dataBytes, 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<uint32_t>(image.width), 4);
  put(static_cast<uint32_t>(-image.height), 4);  // top-down rows
  put(1, 2);
  put(static_cast<uint32_t>(image.bitsPerPixel), 2);
  put(0, 4);
  put(dataBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(static_cast<uint32_t>(image.palette.size()), 4);
  put(0, 4);
  for (const uint32_t colour : image.palette) put(colour, 4);
  file.insert(file.end(), image.bits.begin(), image.bits.end());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

// The image page's operations as script text, its two images written as
// BMP files into `folder`; the bytes of the images' samples in
// `*sampleBytes`. Empty when a file cannot be written.
std::string ImagePageOperations(const std::filesystem::path& folder, size_t* sampleBytes) {
  const GScriptDocument document = ImagePage(sampleBytes);
  std::string operations;
  int index = 0;
  for (const GScriptOperation& bitmap : document.pages.front().operations) {
    const std::string file = (folder / ("image" + std::to_string(++index) + ".bmp")).string();
    if (!WriteBmp(file, *bitmap.image)) return {};
    operations += (operations.empty() ? "" : ",\n") +
                  (R"({"op": "bitmap", "file": ")" + file + R"(", "at": [)" + Number(bitmap.at.x) +
                   ", " + Number(bitmap.at.y) + R"(], "size": [)" + Number(bitmap.width) + ", " +
                   Number(bitmap.height) + "]}");
  }
  return operations;
}

// What one run of the host took.
struct GProcessRun {
  double cpuSeconds = 0;  // user and system
  double peakMiB = 0;     // peak resident size
  uintmax_t bytes = 0;    // of the job file
};

// Starts the host for the whole-process rows from a small process forked at
// the very start of main(): a child's peak resident size counts the address
// space it was started from, and this process grows with the benchmarks.
class GLauncher {
 public:
  // Forks the launcher; false when it cannot.
  bool Start() {
    int requests[2], replies[2];
    // Close-on-exec: the programs started must not hold the pipes open.
    if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // Nothing this process had open stays open in the launcher: a lock
      // file's descriptor kept here would keep the lock from the host.
      const int last = static_cast<int>(sysconf(_SC_OPEN_MAX));
      for (int fd = 3; fd < last && fd < 65536; ++fd) {
        if (fd != requests[0] && fd != replies[1]) close(fd);
      }
      Serve(requests[0], replies[1]);
      _exit(0);
    }
    close(requests[0]);
    close(replies[1]);
    requests_ = requests[1];
    replies_ = replies[0];
    return true;
  }

  // Ends the launcher and waits for it.
  void Stop() {
    if (pid_ <= 0) return;
    close(requests_);
    close(replies_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Runs `arguments` (the program first) through the launcher and waits:
  // false when it could not be started or did not exit with `exitCode`.
  bool Run(const std::vector<std::string>& arguments, GProcessRun* run, int exitCode = 0) {
    if (pid_ <= 0) return false;
    std::string request;
    for (const std::string& argument : arguments) request += argument + '\0';
    const uint32_t length = static_cast<uint32_t>(request.size());
    Reply reply{};
    if (!WriteAll(requests_, &length, sizeof length) ||
        !WriteAll(requests_, request.data(), request.size()) ||
        !ReadAll(replies_, &reply, sizeof reply) || reply.ok == 0 || reply.exitCode != exitCode)
      return false;
    run->cpuSeconds = reply.cpuSeconds;
    run->peakMiB = reply.peakMiB;
    return true;
  }

 private:
  struct Reply {
    int ok;
    int exitCode;
    double cpuSeconds;
    double peakMiB;
  };

  static bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t done = write(fd, bytes, size);
      if (done <= 0) return false;
      bytes += done;
      size -= static_cast<size_t>(done);
    }
    return true;
  }
  static bool ReadAll(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t done = read(fd, bytes, size);
      if (done <= 0) return false;
      bytes += done;
      size -= static_cast<size_t>(done);
    }
    return true;
  }

  // The launcher's loop: a request is a length and the arguments, each
  // ended by a zero byte.
  static void Serve(int requests, int replies) {
    uint32_t length = 0;
    while (ReadAll(requests, &length, sizeof length)) {
      std::string request(length, '\0');
      if (!ReadAll(requests, request.data(), length)) return;
      std::vector<char*> argv;
      for (size_t at = 0; at < request.size(); at = request.find('\0', at) + 1)
        argv.push_back(&request[at]);
      argv.push_back(nullptr);
      Reply reply{};
      pid_t child = 0;
      int status = 0;
      rusage usage{};
      if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
          wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        reply.ok = 1;
        reply.exitCode = WEXITSTATUS(status);
        reply.cpuSeconds =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        reply.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
      }
      if (!WriteAll(replies, &reply, sizeof reply)) return;
    }
  }

  pid_t pid_ = -1;
  int requests_ = -1;
  int replies_ = -1;
};

GLauncher& Launcher() {
  static GLauncher launcher;
  return launcher;
}

enum class GPageKind { kVector, kReport, kImages, kRaster };

// zrprint printing a script of the page kind range(0) in the language
// range(1) (0 PCL XL, 1 PCL 5e, 2 PostScript), the whole process as a user
// runs it: each iteration prints a one-page script and one of range(2)
// pages. The difference of the two is the cost of the pages beyond the
// first:
//   cpu_ms_per_page      the process's CPU time per page beyond the first;
//   bytes_per_page       job bytes per page beyond the first;
//   rss_peak_MiB         the long job's peak resident size (flat from 10 to
//                        1,000 pages when nothing grows with the pages);
//   image_sample_bytes   (image page) the images' own samples.
void ProcessPages(benchmark::State& state) {
  GBenchSession& session = Session();
  if (!session.Open()) {
    Fail(state, session.Error());
    return;
  }
  const auto kind = static_cast<GPageKind>(state.range(0));
  static const char* const kLanguages[] = {"pclxl", "pcl5e", "postscript"};
  const std::string language = kLanguages[state.range(1)];
  const int64_t pages = state.range(2);
  const std::filesystem::path folder =
      std::filesystem::path(session.Options().output).parent_path();
  size_t sampleBytes = 0;
  std::string operations;
  switch (kind) {
    case GPageKind::kVector:
      operations = PathPageOperations();
      break;
    case GPageKind::kReport:
      operations = ReportPageOperations();
      break;
    case GPageKind::kImages:
      operations = ImagePageOperations(folder, &sampleBytes);
      break;
    case GPageKind::kRaster:
      operations = RasterPageOperations();
      break;
  }
  if (operations.empty()) {
    Fail(state, "the page was not made");
    return;
  }
  const std::string shortScript = (folder / "process-1.json").string();
  const std::string longScript = (folder / "process-n.json").string();
  for (const auto& [path, count] :
       {std::pair{shortScript, int64_t{1}}, std::pair{longScript, pages}}) {
    FILE* file = std::fopen(path.c_str(), "wb");
    const std::string text = RepeatedScript("pages", operations, count);
    const bool written =
        file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      Fail(state, "cannot write " + path);
      return;
    }
  }
  const std::string job = (folder / "process.job").string();
  auto print = [&](const std::string& script, GProcessRun* run) {
    std::vector<std::string> arguments = {
        HostProgram().string(),
        "--quiet",
        "-m",
        language == "postscript" ? "office-colour" : session.Options().model,
        "-l",
        language,
        "-o",
        job,
        script};
    if (kind == GPageKind::kRaster)
      arguments.insert(arguments.begin() + 1, {"--graphics-mode", "3"});
    if (!Launcher().Run(arguments, run)) return false;
    std::error_code code;
    run->bytes = std::filesystem::file_size(job, code);
    std::filesystem::remove(job, code);
    return !code;
  };
  double cpu = 0, bytes = 0, peak = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    GProcessRun one, many;
    if (!print(shortScript, &one) || !print(longScript, &many)) {
      Fail(state, "zrprint did not print the " + language + " job");
      return;
    }
    cpu += many.cpuSeconds - one.cpuSeconds;
    bytes += static_cast<double>(many.bytes) - static_cast<double>(one.bytes);
    peak = std::max(peak, many.peakMiB);
    ++runs;
  }
  if (runs == 0) return;
  const double perPage = static_cast<double>(runs * (pages - 1));
  using benchmark::Counter;
  state.counters["cpu_ms_per_page"] = Counter(1000.0 * cpu / perPage);
  state.counters["bytes_per_page"] = Counter(bytes / perPage);
  state.counters["rss_peak_MiB"] = Counter(peak);
  if (sampleBytes != 0)
    state.counters["image_sample_bytes"] = Counter(static_cast<double>(sampleBytes));
}

// Rows named kind/language/pages: 21 pages in every language, 1,000 of
// the vector and report pages in PCL XL and PostScript for the memory.
void ProcessRows(benchmark::internal::Benchmark* rows) {
  rows->ArgNames({"kind", "language", "pages"});
  for (int64_t kind = 0; kind < 4; ++kind) {
    for (int64_t language = 0; language < 3; ++language) rows->Args({kind, language, 21});
  }
  for (int64_t kind = 0; kind < 2; ++kind) {
    for (const int64_t language : {0, 2}) rows->Args({kind, language, 1000});
  }
}

enum class GLargeScript {
  kOverThePointLimit,
  kPagesOfRectangles,
  kLargestPage,
  kBracketsWithoutEnd,
  kObjectsWithoutEnd,
  kLongNumber,
  kLongTitle,
  kPageOfSegments,
  kPageOfClipRectangles,
  kPageOfAlternatingSegments,
  kBitmapsOfOneFile,
  kSpellingsOfOneFont,
  kSizesOfOneFace
};

// The BMP file the bitmap rows place: 24 bits, 5,780 x 5,780 pixels, about
// 100 MB.
constexpr int32_t kLargeBitmapSide = 5780;
constexpr const char* kLargeBitmapName = "large.bmp";

// A script of about 100 MB of the kind: one polyline of some 6 million
// points (over the limit of 100,000 a list); 10,000 pages (the most a
// script may have) of 200 rectangles each; one page of 60 polylines of
// 100,000 points each (as large as the limits on a list allow, 6 million
// points in all); '[' without end; '{"a": ' without end; a title that is
// one number of 100 million digits; a title of 100 million characters.
// And one page of 100,000 paths (the most a page holds) of 143 one-point
// segments each, 251 MiB (the most a script file may hold is 256 MiB): the
// page that took the most memory per byte of script. Then the layouts of
// pages whose memory grew with what they repeat: 100,000 clip-rectangles
// operations of 260 rectangles (251 MB); 2,000 paths of 100,000 points in
// line and Bézier segments by turns (250 MB); 20 bitmap operations naming
// one BMP of 100 MB by two spellings; 2,000 spellings of one TrueType
// file's path on one page; and one face at 1,100 sizes, 11 a page (printed
// in PostScript with Type 42 fonts).
std::string LargeScriptText(GLargeScript kind) {
  constexpr size_t kSize = size_t{100} << 20;
  std::string text;
  // The pages of copies of one operation reserve their own room.
  text.reserve(size_t{105} << 20);
  const auto point = [&text](int64_t i) {
    text += '[';
    text += std::to_string(36 + i % 500) + '.' + std::to_string(i % 4 * 25);
    text += ", ";
    text += std::to_string(36 + i / 500 % 700) + ".5], ";
  };
  const auto polyline = [&](int64_t points, int64_t from) {
    text += R"({"op": "polyline", "points": [)";
    for (int64_t i = 0; i < points; ++i) point(from + i);
    text.resize(text.size() - 2);
    text += R"(], "pen": {"width": 0}})";
  };
  switch (kind) {
    case GLargeScript::kOverThePointLimit:
      text += R"({"pages": [{"operations": [)";
      polyline(6000000, 0);
      text += "]}]}";
      break;
    case GLargeScript::kPagesOfRectangles:
      text += R"({"pages": [)";
      for (int page = 0; page < 10000; ++page) {
        text += page == 0 ? R"({"operations": [)" : R"(, {"operations": [)";
        for (int i = 0; i < 200; ++i) {
          if (i != 0) text += ", ";
          const int x = 36 + i % 20 * 25, y = 36 + i / 20 * 60;
          text += R"({"op": "rectangle", "rect": [)" + std::to_string(x) + ", " +
                  std::to_string(y) + ", " + std::to_string(x + 20) + ", " +
                  std::to_string(y + 50) + "]}";
        }
        text += "]}";
      }
      text += "]}";
      break;
    case GLargeScript::kLargestPage:
      text += R"({"pages": [{"operations": [)";
      for (int i = 0; i < 60; ++i) {
        if (i != 0) text += ", ";
        polyline(100000, int64_t{i} * 100000);
      }
      text += "]}]}";
      break;
    case GLargeScript::kBracketsWithoutEnd:
      text.assign(kSize, '[');
      break;
    case GLargeScript::kObjectsWithoutEnd:
      while (text.size() < kSize) text += R"({"a": )";
      break;
    case GLargeScript::kLongNumber:
      text = R"({"title": 1)" + std::string(kSize, '2') + R"(, "pages": []})";
      break;
    case GLargeScript::kLongTitle:
      text = R"({"title": ")" + std::string(kSize, 'x') +
             R"(", "pages": [{"operations": [{"op": "reset-clip"}]}]})";
      break;
    case GLargeScript::kPageOfSegments: {
      std::string path = R"({"op":"path","figures":[{"start":[0,0],"segments":[)";
      for (int i = 0; i < 143; ++i)
        path += i == 0 ? R"({"lines":[[1,2]]})" : R"(,{"lines":[[1,2]]})";
      path += "]}]}";
      text = OnePageOfCopies(path, 100000);  // the most operations a page may hold
      break;
    }
    case GLargeScript::kPageOfClipRectangles: {
      std::string clip = R"({"op":"clip-rectangles","rectangles":[)";
      for (int i = 0; i < 260; ++i) {
        if (i != 0) clip += ',';
        const int x = i % 4, y = i / 4 % 4;
        clip += '[' + std::to_string(x) + ',' + std::to_string(y) + ',' + std::to_string(x + 5) +
                ',' + std::to_string(y + 5) + ']';
      }
      clip += "]}";
      text = OnePageOfCopies(clip, 100000);
      break;
    }
    case GLargeScript::kPageOfAlternatingSegments: {
      // 25,000 pairs of a line and a curve: 100,000 points, a path's most.
      std::string path = R"({"op":"path","figures":[{"start":[0,0],"segments":[)";
      for (int i = 0; i < 25000; ++i) {
        if (i != 0) path += ',';
        path += R"({"lines":[[1,2]]},{"beziers":[[1,2],[3,4],[5,6]]})";
      }
      path += "]}]}";
      text = OnePageOfCopies(path, 200);
      break;
    }
    case GLargeScript::kBitmapsOfOneFile:
      text += R"({"pages":[{"operations":[)";
      for (int i = 0; i < 20; ++i) {
        if (i != 0) text += ',';
        text += R"({"op":"bitmap","file":")" + std::string(i % 2 == 0 ? "" : "./") +
                kLargeBitmapName + R"(","at":[36,36],"size":[500,500]})";
      }
      text += "]}]}";
      break;
    case GLargeScript::kSpellingsOfOneFont: {
      const std::filesystem::path font(FindSampleFont());
      std::string folder = font.parent_path().string() + "/";
      text += R"({"pages":[{"operations":[)";
      for (int i = 0; i < 2000; ++i) {
        if (i != 0) text += ',';
        text += R"({"op":"text","font":")" + folder + font.filename().string() +
                R"(","size":10,"at":[36,)" + std::to_string(36 + i % 60 * 11) +
                R"(],"string":"Spelling"})";
        folder += "./";
      }
      text += "]}]}";
      break;
    }
    case GLargeScript::kSizesOfOneFace: {
      const std::string font = FindSampleFont();
      text += R"({"pages":[)";
      for (int page = 0; page < 100; ++page) {
        text += page == 0 ? R"({"operations":[)" : R"(,{"operations":[)";
        for (int i = 0; i < 11; ++i) {
          if (i != 0) text += ',';
          const int size = 4 + (page * 11 + i) % 1100;
          text += R"({"op":"text","font":")" + font + R"(","size":)" +
                  std::to_string(size / 20.0 + 6) + R"(,"at":[36,)" + std::to_string(60 + i * 60) +
                  R"(],"string":"Sizes"})";
        }
        text += "]}";
      }
      text += "]}";
      break;
    }
  }
  return text;
}

// A 24-bit BMP of `side` x `side` grey pixels; false when it cannot be
// written.
bool WriteLargeBitmap(const std::string& path, int32_t side) {
  const uint32_t stride = (static_cast<uint32_t>(side) * 3 + 3) / 4 * 4;
  const uint32_t data = stride * static_cast<uint32_t>(side);
  std::vector<uint8_t> header(54, 0);
  const auto put = [&header](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put(2, 54 + data);
  put(10, 54);
  put(14, 40);
  put(18, static_cast<uint32_t>(side));
  put(22, static_cast<uint32_t>(side));
  header[26] = 1;
  header[28] = 24;
  put(34, data);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  const std::vector<uint8_t> row(stride, 0x80);
  for (int32_t y = 0; written && y < side; ++y)
    written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  return std::fclose(file) == 0 && written;
}

// zrprint reading (and, within the limits, printing) a script of about
// 100 MB of the kind range(0) (GLargeScript), the whole process as a user
// runs it, its job sent to /dev/null:
//   rss_peak_MiB   the process's peak resident size;
//   cpu_s          its CPU time (user and system);
//   script_MiB     the script's size.
// The script over the limit is refused (exit 3) where it breaks it; the
// others print.
void LargeScripts(benchmark::State& state) {
  GBenchSession& session = Session();
  if (!session.Open()) {
    Fail(state, session.Error());
    return;
  }
  const auto kind = static_cast<GLargeScript>(state.range(0));
  const std::filesystem::path folder =
      std::filesystem::path(session.Options().output).parent_path();
  const std::string script = (folder / "large.json").string();
  size_t size = 0;
  {
    const std::string text = LargeScriptText(kind);
    size = text.size();
    FILE* file = std::fopen(script.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      Fail(state, "cannot write " + script);
      return;
    }
  }
  const std::string bitmap = (folder / kLargeBitmapName).string();
  if (kind == GLargeScript::kBitmapsOfOneFile && !WriteLargeBitmap(bitmap, kLargeBitmapSide)) {
    Fail(state, "cannot write " + bitmap);
    return;
  }
  std::vector<std::string> arguments = {
      HostProgram().string(), "--quiet", "-m", session.Options().model, "-o", "/dev/null", script};
  if (kind == GLargeScript::kSizesOfOneFace) {
    arguments = {HostProgram().string(), "--quiet", "-m", "office-colour", "-l",  "postscript",
                 "--ps-fonts",           "type42",  "-o", "/dev/null",     script};
  }
  const bool refused = kind <= GLargeScript::kLongTitle &&
                       kind != GLargeScript::kPagesOfRectangles &&
                       kind != GLargeScript::kLargestPage;
  const int expected = refused ? 3 : 0;
  double cpu = 0, peak = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    GProcessRun run;
    if (!Launcher().Run(arguments, &run, expected)) {
      Fail(state, "zrprint did not end with " + std::to_string(expected));
      break;
    }
    cpu += run.cpuSeconds;
    peak = std::max(peak, run.peakMiB);
    ++runs;
  }
  std::error_code code;
  std::filesystem::remove(script, code);
  std::filesystem::remove(bitmap, code);
  if (runs == 0) return;
  using benchmark::Counter;
  state.counters["rss_peak_MiB"] = Counter(peak);
  state.counters["cpu_s"] = Counter(cpu / static_cast<double>(runs));
  state.counters["script_MiB"] = Counter(static_cast<double>(size) / (1024.0 * 1024.0));
}

void PrintSamplePagesIn(benchmark::State& state, GPrintLanguage language) {
  GBenchSession& session = Session();
  if (!session.Open()) {
    Fail(state, session.Error());
    return;
  }
  GPrintOptions options = session.Options();
  std::string modelFile = session.ModelFile();
  std::string modelError;
  if (!LanguageJob(session.Options(), language, &options, &modelFile, &modelError)) {
    Fail(state, modelError);
    return;
  }
  const int64_t pages = state.range(0);
  const GScriptDocument document = session.Document(pages);
  int32_t blocksPeak = 0;
  // Called at the start of each page.
  GPrintJob job(options, modelFile, [&blocksPeak](const std::string&) {
    blocksPeak = std::max(blocksPeak, DdiTaggedAllocations(kKernelPoolTag).liveBlocks);
  });
  job.UseLoadedDriver(session.Driver());
  std::string error;

  // One job first, so what the driver keeps from its first job (caches, the
  // font pool) is in place before memory is measured.
  if (job.Run(document, &error) != kExitSuccess) {
    Fail(state, error);
    return;
  }
  const DdiAllocationTotals before = DdiTaggedAllocations(kKernelPoolTag);
  DdiResetAllocationPeak(kKernelPoolTag);
  blocksPeak = 0;

  uintmax_t bytes = 0;
  const int64_t jobs = RunEachIteration(state, job, document, &bytes);
  if (jobs == 0) return;

  const DdiAllocationTotals after = DdiTaggedAllocations(kKernelPoolTag);
  state.SetItemsProcessed(jobs * pages);
  using benchmark::Counter;
  state.counters["bytes_per_page"] =
      Counter(static_cast<double>(bytes) / static_cast<double>(jobs * pages));
  state.counters["driver_peak_KiB"] = Counter(static_cast<double>(after.peakBytes) / 1024.0);
  state.counters["driver_blocks_peak"] = Counter(blocksPeak);
  state.counters["driver_growth_B_per_job"] =
      Counter(GrowthPerJob(before.liveBytes, after.liveBytes, jobs));
  state.counters["rss_peak_MiB"] = Counter(PeakResidentBytes() / (1024.0 * 1024.0));
}

void PrintSamplePages(benchmark::State& state) {
  PrintSamplePagesIn(state, GPrintLanguage::kPclXl);
}

// The same pages in PCL 5e.
void PrintPcl5eSamplePages(benchmark::State& state) {
  PrintSamplePagesIn(state, GPrintLanguage::kPcl5e);
}

void PrintPcl5ePathPages(benchmark::State& state) {
  static const GScriptDocument document = PathPage();
  PrintRepeatedPage(state, document, 0, GPrintLanguage::kPcl5e);
}

void PrintPcl5eTextPages(benchmark::State& state) {
  static const GScriptDocument document = TextPage();
  PrintRepeatedPage(state, document, 0, GPrintLanguage::kPcl5e);
}

// The same documents as PostScript jobs on the colour model.
void PrintPostScriptSamplePages(benchmark::State& state) {
  PrintSamplePagesIn(state, GPrintLanguage::kPostScript);
}

void PrintPostScriptPathPages(benchmark::State& state) {
  static const GScriptDocument document = PathPage();
  PrintRepeatedPage(state, document, 0, GPrintLanguage::kPostScript);
}

void PrintPostScriptImagePages(benchmark::State& state) {
  static size_t sampleBytes = 0;
  static const GScriptDocument document = ImagePage(&sampleBytes);
  PrintRepeatedPage(state, document, sampleBytes, GPrintLanguage::kPostScript);
}

void PrintPostScriptTextPages(benchmark::State& state) {
  static const GScriptDocument document = TextPage();
  PrintRepeatedPage(state, document, 0, GPrintLanguage::kPostScript);
}

// The sample pages in graphics mode 3: the engine paints each page band by
// band into the driver's band bitmap, which goes out as raster.
void PrintRasterSamplePages(benchmark::State& state) {
  GBenchSession& session = Session();
  if (!session.Open()) {
    Fail(state, session.Error());
    return;
  }
  const int64_t pages = state.range(0);
  const GScriptDocument document = session.Document(pages);
  GPrintOptions options = session.Options();
  options.graphicsMode = 3;
  GPrintJob job(options, session.ModelFile(), [](const std::string&) {});
  job.UseLoadedDriver(session.Driver());
  std::string error;
  if (job.Run(document, &error) != kExitSuccess) {
    Fail(state, error);
    return;
  }
  const DdiAllocationTotals before = DdiTaggedAllocations(kKernelPoolTag);
  const DdiBitmapTotals bitmapsBefore = DdiBitmapMemory();
  DdiResetAllocationPeak(kKernelPoolTag);
  DdiResetBitmapPeak();

  uintmax_t bytes = 0;
  const int64_t jobs = RunEachIteration(state, job, document, &bytes);
  if (jobs == 0) return;

  const DdiAllocationTotals after = DdiTaggedAllocations(kKernelPoolTag);
  const DdiBitmapTotals bitmapsAfter = DdiBitmapMemory();
  state.SetItemsProcessed(jobs * pages);
  using benchmark::Counter;
  state.counters["bytes_per_page"] =
      Counter(static_cast<double>(bytes) / static_cast<double>(jobs * pages));
  state.counters["driver_peak_KiB"] = Counter(static_cast<double>(after.peakBytes) / 1024.0);
  state.counters["engine_bitmap_peak_KiB"] =
      Counter(static_cast<double>(bitmapsAfter.peakBytes) / 1024.0);
  state.counters["driver_growth_B_per_job"] =
      Counter(GrowthPerJob(before.liveBytes, after.liveBytes, jobs));
  state.counters["engine_bitmap_growth_B_per_job"] =
      Counter(GrowthPerJob(bitmapsBefore.liveBytes, bitmapsAfter.liveBytes, jobs));
  state.counters["rss_peak_MiB"] = Counter(PeakResidentBytes() / (1024.0 * 1024.0));
}

// --- The quicker ways and what they buy ---------------------------------------------------

// The ways ReadScript compares, by state.range(1).
constexpr GScriptReading kReadingWays[] = {
    {.quick = false, .pageText = false, .pageEvents = true},
    {.quick = true, .pageText = false, .pageEvents = true},
    {.quick = true, .pageText = true, .pageEvents = true},
    {.quick = true, .pageText = false, .pageEvents = false},
};
constexpr int64_t kReadScriptPages = 32;

void ReadScript(benchmark::State& state) {
  const bool report = state.range(0) != 0;
  const GScriptReading& reading = kReadingWays[state.range(1)];
  static const std::string pathText =
      RepeatedScript("path page", PathPageOperations(), kReadScriptPages);
  static const std::string reportOperations = ReportPageOperations();
  static const std::string reportText =
      RepeatedScript("report page", reportOperations, kReadScriptPages);
  if (report && reportOperations.empty()) {
    Fail(state, "the report page's fonts are missing");
    return;
  }
  const std::string& text = report ? reportText : pathText;
  GScriptDocument document;
  std::string error;
  for (auto _ : state) {
    if (!ParseScript(text, "bench.json", {}, &document, &error, reading)) {
      Fail(state, error);
      return;
    }
    benchmark::DoNotOptimize(document.pages.data());
  }
  state.SetItemsProcessed(state.iterations() * kReadScriptPages);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void SingleThreadShortcuts(benchmark::State& state) {
  const bool alone = state.range(1) != 0;
  if (!alone) StartSecondThread();
  if (RWSingleThreaded() != alone) {
    Fail(state, "another thread ran already: the alone row must run first");
    return;
  }
  static const GScriptDocument document = PathPage();
  PrintRepeatedPage(state, document, 0);
}

BENCHMARK(PrintSamplePages)->Arg(2)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintRasterSamplePages)->Arg(2)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPathPages)->Arg(2)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintImagePages)->Arg(2)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintTextPages)->Arg(2)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPcl5eSamplePages)->Arg(2)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPcl5ePathPages)->Arg(2)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPcl5eTextPages)->Arg(2)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPostScriptSamplePages)->Arg(2)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPostScriptPathPages)->Arg(2)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPostScriptImagePages)->Arg(2)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPostScriptTextPages)->Arg(2)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(ProcessPages)
    ->Apply(ProcessRows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(LargeScripts)
    ->ArgName("kind")
    ->DenseRange(0, 12)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(SettingsRuns)
    ->ArgName("kind")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(StartUpToFirstPage)
    ->ArgName("root")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(PrintRandomClipFill)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadScript)
    ->ArgNames({"kind", "way"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);
// Last: the second row leaves the process with two threads.
BENCHMARK(SingleThreadShortcuts)
    ->ArgNames({"pages", "alone"})
    ->Args({2, 1})
    ->Args({32, 1})
    ->Args({2, 0})
    ->Args({32, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!Launcher().Start()) std::fprintf(stderr, "zrprint_bench: cannot start the launcher\n");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  Launcher().Stop();
  const int32_t left = Session().Close();
  if (left > 0) {
    std::fprintf(stderr,
                 "zrprint_bench: %d driver block(s) live after DrvDisableDriver and unloading\n",
                 left);
  }
  benchmark::Shutdown();
  if (gFailedJobs > 0) std::fprintf(stderr, "zrprint_bench: %d job(s) failed\n", gFailedJobs);
  return gFailedJobs > 0 ? 1 : 0;
}
