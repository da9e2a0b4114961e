// A script's image and font file deleted after the first page has printed
// and another file made under each name (the file system may give it the
// freed inode): the pages after print the new files, as a job that named
// the two files apart prints them. The real driver, in a child process of
// its own; with the page spool and with the script read a second time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/DriverLibraryScope.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "zrprint/GPrintJob.h"
#include "zrprint/GPrintScript.h"

namespace {

namespace fs = std::filesystem;

constexpr char kReplacedSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kReplacedSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// An uncompressed 24-bit BMP of 4 x 4 pixels of one colour: files of two
// colours have the same size, as the old and the new file of one name may.
void WriteSolidBmp(const fs::path& path, uint8_t red, uint8_t green, uint8_t blue) {
  std::vector<uint8_t> file(54);
  const auto put = [&file](size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, 54 + 4 * 12);
  put(10, 54);
  put(14, 40);
  put(18, 4);
  put(22, 4);
  file[26] = 1;
  file[28] = 24;
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 4; ++x) file.insert(file.end(), {blue, green, red});
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

std::string PageOfImageAndText(const std::string& image, const std::string& font) {
  return R"({"operations": [{"op": "bitmap", "file": ")" + image +
         R"(", "at": [72, 72], "size": [144, 144]}, {"op": "text", "font": ")" + font +
         R"(", "size": 30, "at": [72, 300], "string": "Hamburgefonstiv"}]})";
}

// The pages of a source, with `afterFirst` called once the first page has
// printed and before the second is read.
class GAfterFirstPage : public GPageSource {
 public:
  GAfterFirstPage(GPageSource& pages, std::function<void()> afterFirst)
      : pages_(pages), afterFirst_(std::move(afterFirst)) {}
  const std::string& Title() const override { return pages_.Title(); }
  size_t PageCount() const override { return pages_.PageCount(); }
  bool ReadPages(const PageFunction& page, std::string* error) override {
    return pages_.ReadPages(
        [&](size_t index, const GScriptPage& read) {
          const bool going = page(index, read);
          if (index == 0) afterFirst_();
          return going;
        },
        error);
  }

 private:
  GPageSource& pages_;
  std::function<void()> afterFirst_;
};

// The printer-language stream of a job file (the PJL header may carry the
// time).
std::string JobLanguageStream(const fs::path& job) {
  const std::string bytes = ReadWholeFile(job);
  return bytes.substr(std::min(bytes.find("ENTER LANGUAGE"), bytes.size()));
}

// Prints `script` read as zrprint reads it, with `afterFirst` between the
// first and the second page; exits with `failure` when it does not print.
void PrintWithPageHook(const std::string& model, const fs::path& script, bool spool,
                       const fs::path& output, const std::function<void()>& afterFirst,
                       int failure) {
  GScriptReader reader(4, spool);
  std::string error;
  if (!reader.Open(script.string(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(failure);
  }
  GAfterFirstPage pages(reader, afterFirst);
  GPrintOptions options;
  options.output = output.string();
  options.quiet = true;
  GPrintJob job(options, model, {});
  if (job.Run(pages, &error) != kExitSuccess) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(failure + 1);
  }
}

// Runs in a child process of its own: exits 0 when the replaced files are
// printed on the second page, else with the step that failed.
[[noreturn]] void PrintWithFilesReplaced(const std::string& model, bool spool) {
  ScopedTemporaryDirectory folder;
  const fs::path dir = folder.Path();
  WriteSolidBmp(dir / "red.bmp", 255, 0, 0);
  WriteSolidBmp(dir / "blue.bmp", 0, 0, 255);
  fs::copy_file(kReplacedSans, dir / "sans.ttf");
  fs::copy_file(kReplacedSerif, dir / "serif.ttf");
  std::ofstream(dir / "apart.json") << R"({"pages": [)" << PageOfImageAndText("red.bmp", "sans.ttf")
                                    << ", " << PageOfImageAndText("blue.bmp", "serif.ttf") << "]}";
  std::ofstream(dir / "one-name.json")
      << R"({"pages": [)" << PageOfImageAndText("picture.bmp", "face.ttf") << ", "
      << PageOfImageAndText("picture.bmp", "face.ttf") << "]}";
  const auto firstFiles = [&dir] {
    fs::remove(dir / "picture.bmp");
    fs::remove(dir / "face.ttf");
    WriteSolidBmp(dir / "picture.bmp", 255, 0, 0);
    fs::copy_file(dir / "sans.ttf", dir / "face.ttf");
  };
  // Each deleted, then made again at once, within a tick of the file
  // system's clock: the freed inode would be the likeliest number for the
  // new file, and its times may be the old file's.
  const auto secondFiles = [&dir] {
    fs::remove(dir / "picture.bmp");
    WriteSolidBmp(dir / "picture.bmp", 0, 0, 255);
    fs::remove(dir / "face.ttf");
    fs::copy_file(dir / "serif.ttf", dir / "face.ttf");
  };
  PrintWithPageHook(
      model, dir / "apart.json", spool, dir / "apart.pjl", [] {}, 10);
  firstFiles();
  PrintWithPageHook(
      model, dir / "one-name.json", spool, dir / "unchanged.pjl", [] {}, 20);
  PrintWithPageHook(model, dir / "one-name.json", spool, dir / "replaced.pjl", secondFiles, 30);
  const std::string apart = JobLanguageStream(dir / "apart.pjl");
  if (apart.empty()) std::_Exit(40);
  // The job of the files unchanged tells the two pages apart from it.
  if (JobLanguageStream(dir / "unchanged.pjl") == apart) std::_Exit(41);
  if (JobLanguageStream(dir / "replaced.pjl") != apart) {
    std::fprintf(stderr, "the second page did not print the new files\n");
    std::_Exit(42);
  }
  std::_Exit(0);
}

TEST(ReplacedInputFiles, AFileMadeUnderADeletedFilesNameIsPrintedFromTheNextPage) {
  if (!fs::is_regular_file(kReplacedSans) || !fs::is_regular_file(kReplacedSerif))
    GTEST_SKIP() << "needs " << kReplacedSans << " and " << kReplacedSerif;
  const fs::path library(ZR_GFX_LIBRARY);
  ASSERT_TRUE(fs::exists(library)) << library;
  ScopedDriverLibraryRun run(library);
  const std::string model = std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm";
  for (const bool spool : {true, false}) {
    SCOPED_TRACE(spool ? "pages from the spool" : "the script read again");
    EXPECT_EXIT(PrintWithFilesReplaced(model, spool), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
