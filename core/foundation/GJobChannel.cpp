/*
 * Keeps the state of a job channel, idle to in job and back, with closed as the end, and frames a
 * job with PJL text when asked to. The brackets go out through the derived class's Write, so the
 * state must be kInJob whenever one is written.
 */
#include "foundation/GJobChannel.h"

#include <cassert>
#include <limits>

#include "foundation/GPjlText.h"
#include "foundation/GStatusCodes.h"
#include "foundation/GStringConversion.h"

namespace {

// Universal exit language: leave whatever printer language is active.
constexpr char kUel[] = "\x1B%-12345X";

}  // namespace

GJobChannel::GJobChannel(const RWWString& portName) : portName_(portName) {}

GJobChannel::~GJobChannel() = default;

int16_t GJobChannel::BeginJob(const RWWString& jobName, int32_t pjl) {
  if (state_ != kIdle) return Status::kFailed;
  RWCString narrow;
  WideToNarrow(jobName, narrow);
  jobName_ = MakePjlJobName(narrow);
  pjl_ = pjl;
  // Set before the bracket is written, since a Write such as GFileChannel's refuses data outside a
  // job. If the bracket goes out short the answer is 1, but the job stays open and still needs
  // EndJob.
  state_ = kInJob;
  if (pjl == 0) return Status::kSuccess;
  RWCString bracket(kUel);
  bracket += "@PJL JOB NAME=\"";
  bracket += jobName_;
  bracket += "\"\r\n";
  return WriteBracket(bracket);
}

int16_t GJobChannel::IsOutsideJob() { return state_ != kInJob ? 1 : 0; }

int16_t GJobChannel::WriteString(const RWCString& text, int32_t& written) {
  assert(text.length() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()) &&
         "a channel write is limited to 2 GiB");
  return Write(text.data(), static_cast<int32_t>(text.length()), written);
}

int16_t GJobChannel::EndJob() {
  if (state_ != kInJob) return Status::kFailed;
  if (pjl_ == 0) {
    state_ = kIdle;
    return Status::kSuccess;
  }
  RWCString bracket(kUel);
  bracket += "@PJL EOJ NAME=\"";
  bracket += jobName_;
  bracket += "\"\r\n";
  bracket += kUel;
  const int16_t status = WriteBracket(bracket);
  // Only now, because the bracket needs the open job; a short bracket ends the job all the same.
  state_ = kIdle;
  return status;
}

int16_t GJobChannel::Close() {
  if (state_ == kInJob) EndJob();
  state_ = kClosed;
  return Status::kSuccess;
}

int16_t GJobChannel::WriteBracket(const RWCString& bracket) {
  int32_t written = 0;
  WriteString(bracket, written);
  // Judged by the count alone: 20 bytes written of a longer bracket give 1, whatever Write
  // answered.
  return written == static_cast<int32_t>(bracket.length()) ? 0 : 1;
}
