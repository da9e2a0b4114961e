// GPortFileChannel: the job channel of the user-mode services object. It
// stands in for the spooler: each job's bytes go into one file per port,
// <settings root>/ports/<port name>, replaced by every job. In the file name
// each byte of the port name (UTF-8) other than a letter, a digit, '-', '_'
// or a '.' that is not the first is written as %XX, so "LPT1:" becomes
// "LPT1%3A" and no port name can leave the folder. The folder is private to
// the user (mode 0700).
//
// Not to be confused with GFileChannel, which writes to the file that the port
// name itself names.
//
// Call order as for every GJobChannel. BeginJob resets the count, creates or
// truncates the file (1 when it cannot be opened) and then begins the job;
// Write outside a job answers 1 with nothing written; EndJob ends the job and
// closes the file; the destructor ends a job still open.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "GJobChannel.h"

class GPortFileChannel : public GJobChannel {
 public:
  explicit GPortFileChannel(const RWWString& portName);
  ~GPortFileChannel() override;

  int16_t BeginJob(const RWWString& jobName, int32_t pjl) override;
  int16_t Write(const char* data, int32_t length, int32_t& written) override;
  int16_t EndJob() override;
  int16_t Close() override;
  // Nonzero when the port has a file: a non-empty port name and a settings
  // root.
  int32_t IsUsable() override;

  // The file that jobs for `portName` go to; empty for an empty port name or
  // when there is no settings root.
  static std::string FilePathFor(const RWWString& portName);

 private:
  std::string path_;
  std::ofstream file_;
};
