// A started kernel runtime over an engine root of the test's own, with the
// runtime's trace collected. The runtime ends with the test, and its leak
// report is then available to the test's own TearDown checks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/KernelRuntime.h"
#include "tests/support/ScopedEnvironment.h"

class KernelRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace().clear();
    previousSink_ = SetKernelTraceSink(&Collect);
    ASSERT_EQ(KernelRuntimeStart(), 0);
  }
  void TearDown() override {
    if (running_) KernelRuntimeEnd();
    SetKernelTraceSink(previousSink_);
  }
  // Ends the runtime now; TearDown then does nothing more.
  void EndRuntime() {
    KernelRuntimeEnd();
    running_ = false;
  }
  void StartRuntime() {
    ASSERT_EQ(KernelRuntimeStart(), 0);
    running_ = true;
  }

  static std::string& Trace() {
    static std::string text;
    return text;
  }
  static void Collect(const char* text) { Trace() += text; }

  ScopedTemporaryDirectory root_;
  ScopedEnvironmentVariable variable_{"ZR_ENGINE_ROOT", root_.Path().c_str()};

 private:
  KernelTraceSink previousSink_ = nullptr;
  bool running_ = true;
};
