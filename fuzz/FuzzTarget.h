// What every fuzz target gives: the entry point libFuzzer calls for each
// input, and the seeds the target makes from the tests' own sample objects
// (nothing is checked in as bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The target's seeds; the standalone driver starts from them when it is
// given no corpus, and zrfuzz-seeds writes them out for libFuzzer.
std::vector<std::string> FuzzSeeds();
