/*
 * Reads an input file under the size limit and words a refusal for the user: ReadInputFile hands
 * the status of WinReadInputFile to InputFileProblem, which builds the message.
 */
#include "zrprint/GInputFile.h"

#include "zrprint/GMessageText.h"

std::string InputFileProblem(const std::string& what, const std::string& path,
                             WinInputStatus status) {
  const std::string name = what + " '" + Escaped(path) + "'";
  switch (status) {
    case WinInputStatus::kOpen:
      return std::string();
    case WinInputStatus::kMissing:
      return name + " does not exist";
    case WinInputStatus::kNotRegular:
      return name + " is not a regular file";
    case WinInputStatus::kTooLarge:
      // The shift turns bytes into MiB: 268435456 >> 20 gives 256.
      return name + " is larger than " + std::to_string(kMaxInputFileBytes >> 20) + " MiB";
    case WinInputStatus::kUnreadable:
      return name + " cannot be read";
    case WinInputStatus::kNoDescriptor:
      return name + " cannot be opened: " + WinDescriptorLimitText();
  }
  // Reached only by a status value that no case above names.
  return name + " cannot be read";
}

bool ReadInputFile(const std::string& what, const std::string& path, std::vector<uint8_t>* bytes,
                   std::string* error, std::shared_ptr<const WinHeldFile>* held) {
  const WinInputStatus status = WinReadInputFile(path, kMaxInputFileBytes, bytes, held);
  // On success `error` is left untouched, so callers must go by the result.
  if (status == WinInputStatus::kOpen) return true;
  *error = InputFileProblem(what, path, status);
  return false;
}
