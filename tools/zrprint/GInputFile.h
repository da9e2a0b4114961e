// The files a script brings in (the script itself, its images and fonts):
// read only from regular files of at most kMaxInputFileBytes, so that a
// device, a FIFO or a file that never ends is refused at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/WinHostProcess.h"

inline constexpr uint64_t kMaxInputFileBytes = uint64_t{256} << 20;  // 256 MiB

// The message for a refused file: `what` names its kind ("script",
// "image file", "font file"), the path is quoted with control characters
// escaped: "image file 'x.bmp' is not a regular file".
std::string InputFileProblem(const std::string& what, const std::string& path,
                             WinInputStatus status);

// Reads the whole file; false and InputFileProblem's message when refused.
// `held` (when given) gets the file read, held (WinHeldFile).
bool ReadInputFile(const std::string& what, const std::string& path, std::vector<uint8_t>* bytes,
                   std::string* error, std::shared_ptr<const WinHeldFile>* held = nullptr);
