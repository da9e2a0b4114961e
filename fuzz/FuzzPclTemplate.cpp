// PCL 5e command templates from outside text: a printer model's page-size
// texts and resident fonts' selection strings reach the template writer as
// the model gives them. The input's first 32 bytes set the registers A-H
// (four bytes each, low byte first; a shorter input leaves the rest 0) and
// the rest, up to a zero byte, is the template. It goes through the check
// the model builder runs, then is expanded into a capture buffer and into a
// stream whose sink drops every block; both expansions must count the same
// bytes. Seeds: the back end's own rows (PclCommands.h) and the PCL texts of
// the models of the tree, with register values a page would give them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "device/GOutputSink.h"
#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclStream.h"
#include "pdl/pcl5e/PclTemplateWriter.h"

namespace {

constexpr size_t kRegisterBytes = 4 * PclTemplateWriter::kRegisterCount;

// Drops every block it is handed.
class GDiscardingSink : public GOutputSink {
 public:
  void WriteBlock(GOutputBuffer* stream, uint32_t, const uint8_t*, int32_t) override {
    stream->Empty();
  }

 protected:
  GJobChannel* GetSinkChannel() override { return nullptr; }
};

// The register bytes of A-H set to `values` (the rest 0).
std::string RegisterBytes(const std::vector<int32_t>& values) {
  std::string bytes(kRegisterBytes, '\0');
  for (size_t r = 0; r < values.size() && r < PclTemplateWriter::kRegisterCount; ++r) {
    const auto value = static_cast<uint32_t>(values[r]);
    for (size_t k = 0; k < 4; ++k) bytes[4 * r + k] = static_cast<char>(value >> (8 * k));
  }
  return bytes;
}

// The PCL texts of the model sources under `folder`: page-size texts
// ("text") and resident fonts' selections ("deviceName").
std::vector<std::string> ModelTexts(const std::filesystem::path& folder) {
  std::vector<std::string> texts;
  const std::regex field(R"re("(?:text|deviceName)"\s*:\s*"([^"\\]*#1B[^"\\]*)")re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
    for (std::sregex_iterator it(source.begin(), source.end(), field), end; it != end; ++it) {
      texts.push_back((*it)[1].str());
    }
  }
  return texts;
}

// `text` with the first `placeholder` replaced by `replacement`, as the back
// end fills a resident font's selection.
std::string ReplaceFirst(std::string text, const char* placeholder, const char* replacement) {
  const size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, std::strlen(placeholder), replacement);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PclTemplateWriter writer;
  for (size_t r = 0; r < PclTemplateWriter::kRegisterCount; ++r) {
    uint32_t value = 0;
    for (size_t k = 0; k < 4 && 4 * r + k < size; ++k) {
      value |= static_cast<uint32_t>(data[4 * r + k]) << (8 * k);
    }
    writer.Set(static_cast<char>('A' + r), static_cast<int32_t>(value));
  }
  const size_t skip = size < kRegisterBytes ? size : kRegisterBytes;
  const std::string text(reinterpret_cast<const char*>(data) + skip, size - skip);

  PclTemplateWriter::Check(text.c_str());

  uint8_t captured[256];
  writer.SetTemplate(text.c_str());
  const int32_t capturedCount = writer.CaptureTemplate(captured, sizeof captured);

  GDiscardingSink sink;
  PclStream* stream = PclStream::Create(64, &sink, 0);
  if (stream == nullptr) std::abort();
  writer.SetStream(stream);
  const int32_t writtenCount = writer.Write(text.c_str());
  PclStream::Flush(stream);
  const int32_t total = PclStream::Destroy(stream);
  if (capturedCount != writtenCount || total != writtenCount) std::abort();
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // A page at 600 dpi: a position, a size, resolutions, a count.
  const std::string registers = RegisterBytes({1200, 900, 600, 600, 2, 48, 0, 0});
  std::vector<std::string> seeds{std::string(), registers};
  for (const PclCommandRow& row : PclCommand::kAllCommands) seeds.push_back(registers + row.text);
  for (const std::string& text : ModelTexts(ZR_MODELS_DIR)) {
    seeds.push_back(registers + text);
    std::string filled = ReplaceFirst(text, "#HEIGHT", PclCommand::kPointSize);
    filled = ReplaceFirst(filled, "#WIDTH", PclCommand::kPitch);
    filled = ReplaceFirst(filled, "#PITCH", PclCommand::kPitch);
    if (filled != text) seeds.push_back(RegisterBytes({1200}) + filled);
  }
  return seeds;
}
