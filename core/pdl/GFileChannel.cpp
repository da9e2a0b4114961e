/*
 * Writes a print job to a file whose name is the channel's port name. BeginJob opens the file,
 * Write needs a job in progress and an open file, and EndJob or Close shuts it. Failures come back
 * as 1, except from Close, which answers 0 whatever happens.
 */
#include "GFileChannel.h"

#include <ios>

#include "GStringConversion.h"
#include "RWCString.h"

GFileChannel::GFileChannel(const RWWString& portName) : GJobChannel(portName) {}

GFileChannel::~GFileChannel() {
  if (GetState() == kInJob) EndJob();
}

int16_t GFileChannel::BeginJob(const RWWString& jobName, int32_t pjl) {
  if (GetState() != kIdle) return 1;
  SetCount(0);
  RWCString fileName;
  WideToNarrow(GetPortName(), fileName);
  file_.open(fileName.data(), std::ios::out | std::ios::trunc | std::ios::binary);
  if (file_.fail()) return 1;
  return GJobChannel::BeginJob(jobName, pjl);
}

int16_t GFileChannel::Write(const char* data, int32_t length, int32_t& written) {
  written = 0;
  if (GetState() != kInJob || !file_.is_open()) return 1;
  if (length < 0 || (data == nullptr && length > 0)) return 1;
  // The count comes from the stream's position, not from `length`: 100 before and 150 after gives
  // 50.
  const std::streamoff before = file_.tellp();
  file_.write(data, length);
  const std::streamoff after = file_.tellp();
  // A failed stream reports position -1; what it took before then is lost to
  // the count.
  if (before >= 0 && after > before) written = static_cast<int32_t>(after - before);
  AddToCount(static_cast<uint32_t>(written));
  return file_.fail() ? 1 : 0;
}

int16_t GFileChannel::EndJob() {
  if (GJobChannel::EndJob() != 0) return 1;
  if (!file_.is_open()) return 0;
  file_.close();
  // Closing flushes, so a write error may first show here; a fail bit left by an earlier Write is
  // reported too.
  return file_.fail() ? 1 : 0;
}

int16_t GFileChannel::Close() {
  if (file_.is_open()) {
    file_.flush();
    file_.close();
  }
  GJobChannel::Close();
  return 0;
}

int32_t GFileChannel::IsUsable() { return file_.fail() ? 0 : 1; }
