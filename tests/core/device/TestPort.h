// A port for the tests that open job channels through the process-wide port
// registry: registered for the life of the TestPort object, it opens a
// LoggedChannel for each request (or declines, or hands out one that is not
// usable or cannot begin a job, as the test chooses). Every open and every
// channel call goes into the test's event log, so a test can check the order
// in which the port, the channels and the peripherals were used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/GJobChannel.h"
#include "foundation/GPortHandler.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GStringConversion.h"

using EventLog = std::vector<std::string>;

inline std::string Narrow(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow.str();
}

class LoggedChannel : public GJobChannel {
 public:
  LoggedChannel(const RWWString& portName, EventLog* log, int32_t usable = 1,
                int16_t beginStatus = 0)
      : GJobChannel(portName), log_(log), usable_(usable), beginStatus_(beginStatus) {}
  ~LoggedChannel() override { log_->push_back("channel:deleted"); }

  int16_t BeginJob(const RWWString& jobName, int32_t pjl) override {
    log_->push_back("channel:BeginJob " + Narrow(jobName) + " pjl " + std::to_string(pjl));
    return beginStatus_ != 0 ? beginStatus_ : GJobChannel::BeginJob(jobName, pjl);
  }
  int16_t Write(const char*, int32_t length, int32_t& written) override {
    written = length;
    return 0;
  }
  int16_t EndJob() override {
    log_->push_back("channel:EndJob");
    return GJobChannel::EndJob();
  }
  int16_t Close() override {
    log_->push_back("channel:Close");
    return GJobChannel::Close();
  }
  int32_t IsUsable() override { return usable_; }

 private:
  EventLog* log_;
  int32_t usable_;
  int16_t beginStatus_;
};

class TestPort : public GPortHandler {
 public:
  enum class Mode { kOpens, kDeclines, kUnusable, kBeginFails };
  static constexpr const char* kName = "Test Port";
  static constexpr int16_t kBeginStatus = 7;

  explicit TestPort(EventLog* log) : log_(log) { GetPortRegistry().Register(this, kName); }
  ~TestPort() override { GetPortRegistry().Unregister(kName); }

  GJobChannel* OpenChannel(void* context, const RWCString&, uint32_t,
                           const RWWString& portName) override {
    log_->push_back("port:open " + Narrow(portName));
    lastContext = context;
    switch (mode) {
      case Mode::kOpens:
        return new LoggedChannel(portName, log_);
      case Mode::kDeclines:
        return nullptr;
      case Mode::kUnusable:
        return new LoggedChannel(portName, log_, 0);
      case Mode::kBeginFails:
        return new LoggedChannel(portName, log_, 1, kBeginStatus);
    }
    return nullptr;
  }
  uint32_t GetCapabilityMask() const override { return 1; }

  Mode mode = Mode::kOpens;
  void* lastContext = nullptr;

 private:
  EventLog* log_;
};
