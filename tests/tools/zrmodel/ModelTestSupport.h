// Helpers shared by the model-builder tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "zrmodel/GModelSource.h"

// The JSON patch that turns `expected` into `actual` (key order ignored), or
// an empty string when they are equal: a failure names the differing places
// instead of printing two whole models.
inline std::string JsonDifference(const GJson& expected, const GJson& actual) {
  const nlohmann::json a = nlohmann::json::parse(expected.dump());
  const nlohmann::json b = nlohmann::json::parse(actual.dump());
  if (a == b) return {};
  return nlohmann::json::diff(a, b).dump(1);
}

inline void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
