// A standalone driver for a fuzz target when the compiler has no libFuzzer,
// taking the same flags as libFuzzer for what it does: it runs the target on
// every file of the corpus given (files or folders; the target's own seeds
// when none is given), then on `-runs=N` inputs made from them by random byte
// changes, insertions, deletions and splices, or as many as
// `-max_total_time=S` seconds allow (`-seed=S` repeats a run; `-max_len=L`
// bounds an input; other libFuzzer flags are accepted and ignored). An input
// that crashes the target stops the run under the sanitizers; the last input
// is kept in `<-artifact_prefix>input.bin` before each call, so that it can
// be replayed. The number of inputs run is printed as libFuzzer's final
// statistics print it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One random change of `input` (never longer than `maxLength`).
std::string Mutate(std::string input, const std::vector<std::string>& pool, std::mt19937& random,
                   size_t maxLength) {
  const int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes; ++i) {
    const size_t at = input.empty() ? 0 : random() % input.size();
    switch (random() % 6) {
      case 0:  // flip a bit
        if (!input.empty()) input[at] = static_cast<char>(input[at] ^ (1 << (random() % 8)));
        break;
      case 1:  // a random byte
        if (!input.empty()) input[at] = static_cast<char>(random());
        break;
      case 2:  // an interesting byte
        if (!input.empty()) {
          static const unsigned char kBytes[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x20};
          input[at] = static_cast<char>(kBytes[random() % sizeof kBytes]);
        }
        break;
      case 3:  // insert bytes
        input.insert(at, 1 + random() % 8, static_cast<char>(random()));
        break;
      case 4:  // delete bytes
        if (!input.empty()) input.erase(at, 1 + random() % std::min<size_t>(8, input.size() - at));
        break;
      default: {  // splice in a piece of another input
        const std::string& other = pool[random() % pool.size()];
        if (other.empty()) break;
        const size_t from = random() % other.size();
        const size_t length = 1 + random() % std::min<size_t>(64, other.size() - from);
        input.insert(at, other, from, length);
        break;
      }
    }
  }
  if (input.size() > maxLength) input.resize(maxLength);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 0;
  long seconds = 0;
  unsigned seed = 1;
  size_t maxLength = 1 << 16;
  std::string artifact = "fuzz-input.bin";
  std::vector<std::string> pool;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("-runs=", 0) == 0) {
      runs = std::strtol(argument.c_str() + 6, nullptr, 10);
    } else if (argument.rfind("-seed=", 0) == 0) {
      seed = static_cast<unsigned>(std::strtoul(argument.c_str() + 6, nullptr, 10));
    } else if (argument.rfind("-max_len=", 0) == 0) {
      maxLength = std::strtoul(argument.c_str() + 9, nullptr, 10);
    } else if (argument.rfind("-max_total_time=", 0) == 0) {
      seconds = std::strtol(argument.c_str() + 16, nullptr, 10);
    } else if (argument.rfind("-artifact_prefix=", 0) == 0) {
      artifact = argument.substr(17) + "input.bin";
    } else if (argument.rfind("-", 0) == 0) {
      // Another libFuzzer flag.
    } else if (std::filesystem::is_directory(argument)) {
      for (const auto& entry : std::filesystem::directory_iterator(argument))
        if (entry.is_regular_file()) pool.push_back(ReadWhole(entry.path()));
    } else {
      pool.push_back(ReadWhole(argument));
    }
  }
  if (pool.empty()) pool = FuzzSeeds();
  if (pool.empty()) pool.emplace_back();
  auto run = [&](const std::string& input) {
    std::ofstream(artifact, std::ios::binary | std::ios::trunc) << input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  };
  for (const std::string& input : pool) run(input);
  std::mt19937 random(seed);
  const size_t seeds = pool.size();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  if (seconds > 0 && runs == 0) runs = -1;
  long made = 0;
  for (; runs < 0 || made < runs; ++made) {
    if (seconds > 0 && made % 64 == 0 && std::chrono::steady_clock::now() >= end) break;
    std::string input = Mutate(pool[random() % pool.size()], pool, random, maxLength);
    run(input);
    // Keep a few of the made inputs to build on.
    if (pool.size() < seeds + 256 && random() % 64 == 0) pool.push_back(std::move(input));
  }
  std::printf("%zu seed(s), %ld made input(s): no crash\n", seeds, made);
  std::printf("stat::number_of_executed_units: %ld\n", static_cast<long>(seeds) + made);
  std::remove(artifact.c_str());
  return 0;
}
