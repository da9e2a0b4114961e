// Reading a file whole in the tests: a job the driver wrote, a log, a
// program's standard error, a font or a fixture.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

// The bytes of the file at `path` as they are, in a string (the default) or
// any container of bytes built from a range of chars, such as
// std::vector<uint8_t>; empty when the file cannot be read.
template <typename Bytes = std::string>
Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Waits until a file made now gets a later status-change time than the file
// at `path` has (the file system's clock moves in steps of a few
// milliseconds), at most a second: a file made next under its name, even
// with its inode and its size, is then told from it by its times, as a file
// made later than a tick after another always is.
inline void WaitForTheFileClockPast(const std::filesystem::path& path) {
  struct stat old {};
  if (stat(path.c_str(), &old) != 0) return;
  const std::filesystem::path probe = path.string() + ".clock";
  for (int i = 0; i < 1000; ++i) {
    std::ofstream(probe) << i;
    struct stat now {};
    const bool later =
        stat(probe.c_str(), &now) == 0 &&
        (now.st_ctim.tv_sec != old.st_ctim.tv_sec || now.st_ctim.tv_nsec != old.st_ctim.tv_nsec);
    std::filesystem::remove(probe);
    if (later) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
