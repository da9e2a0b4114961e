// The class library's tests in its kernel variant (zrcore_kernel_tests): the
// library's files go through the kernel file functions there, as in the
// driver, so the kernel runtime runs for the whole program. The tests name
// their files by host paths under their own temporary directories; with the
// engine's sandbox root at "/", the NT reading of such a name ("/tmp/x/f" as
// "\tmp\x\f") maps back onto the same host file, so the tests check the very
// files the kernel layer wrote. Tests that need a sandbox of their own set
// ZR_ENGINE_ROOT themselves for their lifetime. The user-mode build compiles
// nothing of this.
#if ZR_KERNEL_BUILD

#include <gtest/gtest.h>

#include <memory>

#include "kernel/KernelRuntime.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

class KernelFileEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<ScopedEnvironmentVariable>("ZR_ENGINE_ROOT", "/");
    ASSERT_EQ(KernelRuntimeStart(), 0);
  }
  void TearDown() override {
    KernelRuntimeEnd();
    root_.reset();
  }

 private:
  std::unique_ptr<ScopedEnvironmentVariable> root_;
};

[[maybe_unused]] ::testing::Environment* const gKernelFileEnvironment =
    ::testing::AddGlobalTestEnvironment(new KernelFileEnvironment);

}  // namespace

#endif
