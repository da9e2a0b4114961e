// Driver contexts for the driver-server and driver-context tests: a printer
// identifier, a UI driver object and a graphics device that log what is done
// to them, a services object that makes them, and a scope that installs it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "assembly/GOSFactoryUser.h"
#include "device/GDriverContextBase.h"
#include "device/GUIDriverContext.h"
#include "foundation/GLocaleInfo.h"
#include "foundation/GPrinterQueueBase.h"
#include "rw/RWWString.h"
#include "tests/support/TestRecorder.h"

// What happened to the contexts of one test.
struct ContextLog {
  int created = 0;
  int destroyed = 0;
  int resets = 0;
  int jobReleases = 0;
  int identifiersDeleted = 0;
  // Nonzero: the contexts' ReleaseMemory answer.
  int32_t memoryAnswer = 0;
  int memoryAsks = 0;
  // Runs inside ReleaseMemory (with the asked context).
  std::function<void(GDriverContextBase*)> duringReleaseMemory;
  // Writes "context deleted" to standard error from each destructor.
  bool announceDeletion = false;
};

class TestIdentifier : public GPrinterQueueBase {
 public:
  TestIdentifier(uint32_t handle, RWWString printer, RWWString model, RWWString port,
                 ContextLog* log = nullptr)
      : handle(handle), printer(printer), model(model), port(port), log_(log) {}
  TestIdentifier(const TestIdentifier& other)
      : GPrinterQueueBase(other),
        handle(other.handle),
        printer(other.printer),
        model(other.model),
        port(other.port) {}
  ~TestIdentifier() override {
    if (log_ != nullptr) ++log_->identifiersDeleted;
  }

  int IsEqual(const GPrinterQueueBase& other) const override {
    const auto* same = dynamic_cast<const TestIdentifier*>(&other);
    return same != nullptr && same->handle == handle && same->printer == printer &&
           same->model == model && same->port == port;
  }
  int IsSameModel(const GPrinterQueueBase& other) const override {
    const auto* same = dynamic_cast<const TestIdentifier*>(&other);
    return same != nullptr && same->model == model;
  }

  uint32_t handle;
  RWWString printer;
  RWWString model;
  RWWString port;

 private:
  ContextLog* log_ = nullptr;
};

// The parts both test contexts share.
class LoggedContext : public virtual GDriverContextBase {
 public:
  LoggedContext(const TestIdentifier& identifier, ContextLog* log)
      : handle_(identifier.handle), log_(log) {
    SetNames(identifier.printer, identifier.model, identifier.port);
    if (log_ != nullptr) ++log_->created;
  }
  ~LoggedContext() override {
    if (log_ == nullptr) return;
    ++log_->destroyed;
    if (log_->announceDeletion) std::fputs("context deleted\n", stderr);
  }

  GPrinterQueueBase* CreateIdentifier() override {
    return new TestIdentifier(handle_, GetPrinterName(), GetModelName(), GetPortName());
  }
  void ReleaseJobResources() override {
    if (log_ != nullptr) ++log_->jobReleases;
  }
  void ResetCachedState(const GPrinterQueueBase& identifier) override {
    GDriverContextBase::ResetCachedState(identifier);
    if (log_ != nullptr) ++log_->resets;
  }
  int32_t ReleaseMemory() override {
    if (log_ == nullptr) return 0;
    ++log_->memoryAsks;
    if (log_->duringReleaseMemory) log_->duringReleaseMemory(this);
    return log_->memoryAnswer;
  }

 private:
  uint32_t handle_;
  ContextLog* log_;
};

class TestUIContext : public GUIDriverContext, public LoggedContext {
 public:
  explicit TestUIContext(const TestIdentifier& identifier, ContextLog* log = nullptr)
      : LoggedContext(identifier, log) {}

  void ReleaseJobResources() override { LoggedContext::ReleaseJobResources(); }
  void ResetCachedState(const GPrinterQueueBase& identifier) override {
    LoggedContext::ResetCachedState(identifier);
  }
};

class TestDevice : public TestRecorder, public LoggedContext {
 public:
  explicit TestDevice(const TestIdentifier& identifier, ContextLog* log = nullptr)
      : LoggedContext(identifier, log) {}

  GCommandRecorder* GetDevice() override { return this; }
  // Both the recorder and the logging part free and reset.
  void ReleaseJobResources() override {
    TestRecorder::ReleaseJobResources();
    LoggedContext::ReleaseJobResources();
  }
  void ResetCachedState(const GPrinterQueueBase& identifier) override {
    TestRecorder::ResetCachedState(identifier);
    LoggedContext::ResetCachedState(identifier);
  }
};

// Makes the test contexts; answers a chosen country (none: no locale).
class TestServices : public GOSFactoryUser {
 public:
  explicit TestServices(ContextLog* log) : log_(log) {}

  GDriverContextBase* CreateUIDriver(const GPrinterQueueBase& identifier) override {
    const auto* known = dynamic_cast<const TestIdentifier*>(&identifier);
    return known != nullptr && !refuseCreation ? new TestUIContext(*known, log_) : nullptr;
  }
  GDriverContextBase* CreateGraphicsDevice(const GPrinterQueueBase& identifier) override {
    const auto* known = dynamic_cast<const TestIdentifier*>(&identifier);
    return known != nullptr && !refuseCreation ? new TestDevice(*known, log_) : nullptr;
  }
  GLocaleInfo* CreateLocaleInfo() override {
    if (!country) return nullptr;
    auto* locale = new GLocaleInfo;
    locale->SetCountryCode(*country);
    return locale;
  }

  bool refuseCreation = false;
  std::optional<int32_t> country;

 private:
  ContextLog* log_;
};

// Installs a TestServices for one scope and puts the services object that was
// installed before back.
class ScopedTestServices {
 public:
  explicit ScopedTestServices(ContextLog* log)
      : previous_(GetOSFactory()), services_(new TestServices(log)) {
    SetOSFactory(services_);
  }
  ~ScopedTestServices() {
    SetOSFactory(previous_);
    delete services_;
  }
  ScopedTestServices(const ScopedTestServices&) = delete;
  ScopedTestServices& operator=(const ScopedTestServices&) = delete;

  TestServices& operator*() const { return *services_; }
  TestServices* operator->() const { return services_; }

 private:
  GOSFactory* previous_;
  TestServices* services_;
};
