// GJobChannel: the byte sink of one print job.
//
// Contract for every channel:
// - Call order: construct, IsUsable, BeginJob, any number of Write and
//   WriteString, EndJob, Close, destroy. States: idle (0) -> in job (1) by
//   BeginJob, back to idle by EndJob; idle or in job -> closed (2) by Close,
//   for good.
// - Write (the derived channel's) delivers `length` bytes, sets `written` to
//   the bytes really delivered and returns 0 only when all went out; callers
//   treat any other result as failure. A channel may refuse writes outside a
//   job.
// - With a nonzero `pjl`, BeginJob and EndJob bracket the job with the
//   universal exit language and PJL JOB / EOJ lines naming the job. The name is
//   the one every JOB line carries (MakePjlJobName): filtered so it cannot end
//   its quotes or its line, and cut to 80 characters.
// - Nothing throws; every failure is a nonzero short result: 1 for a call in
//   the wrong state or a short bracket write.
// - The count word belongs to the derived channel: a counting channel resets it
//   when its job begins and adds every byte it delivered; the base never
//   changes it.
// - The base destructor does not end an open job; a channel holding an open
//   file ends the job in its own destructor.
#pragma once

#include <cstdint>

#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GJobChannel {
 public:
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kInJob = 1;
  static constexpr int32_t kClosed = 2;

  explicit GJobChannel(const RWWString& portName);
  GJobChannel(const GJobChannel&) = delete;
  GJobChannel& operator=(const GJobChannel&) = delete;
  virtual ~GJobChannel();

  // 1 (nothing changed) unless idle. Otherwise stores the filtered name and the
  // flag and enters the job; with `pjl` writes the job-start bracket and
  // returns 1 when it went out short (the job stays begun), else 0.
  virtual int16_t BeginJob(const RWWString& jobName, int32_t pjl);
  // 1 when not in a job, else 0.
  virtual int16_t IsOutsideJob();
  virtual int16_t Write(const char* data, int32_t length, int32_t& written) = 0;
  virtual int16_t WriteString(const RWCString& text, int32_t& written);
  // 1 (nothing changed) unless in a job. Returns to idle; with the job's PJL
  // flag first writes the job-end bracket and returns 1 when it went out short.
  virtual int16_t EndJob();
  // Ends an open job (its result ignored), closes the channel; returns 0.
  virtual int16_t Close();
  // Nonzero while the channel can carry a job; asked once after opening.
  virtual int32_t IsUsable() = 0;

  int32_t IsInJob() const { return state_ == kInJob; }
  int32_t GetState() const { return state_; }
  uint32_t GetCount() const { return count_; }
  const RWWString& GetPortName() const { return portName_; }
  // The current or last job's name, as filtered for the brackets.
  const RWCString& GetJobName() const { return jobName_; }

 protected:
  void SetCount(uint32_t count) { count_ = count; }
  void AddToCount(uint32_t bytes) { count_ += bytes; }

 private:
  int16_t WriteBracket(const RWCString& bracket);

  int32_t pjl_ = 0;
  uint32_t count_ = 0;
  RWCString jobName_;
  RWWString portName_;
  int32_t state_ = kIdle;
};
