// For tests of the driver's build, whose files go only through the kernel
// file functions: those functions exist while the kernel runtime runs.
//
// ScopedKernelRuntime runs the kernel runtime for the life of the object.
// ScopedKernelHostFiles does so as well, for tests that name files by host
// paths (the user-mode services object's model folder, temporary
// directories), with the engine's sandbox root at "/": the NT reading of a
// host path ("/tmp/x/f" as "\tmp\x\f") then names that same host file.
#pragma once

#include "kernel/KernelRuntime.h"
#include "tests/support/ScopedEnvironment.h"

class ScopedKernelRuntime {
 public:
  ScopedKernelRuntime() : started_(KernelRuntimeStart() == 0) {}
  ~ScopedKernelRuntime() {
    if (started_) KernelRuntimeEnd();
  }
  ScopedKernelRuntime(const ScopedKernelRuntime&) = delete;
  ScopedKernelRuntime& operator=(const ScopedKernelRuntime&) = delete;

 private:
  bool started_;
};

class ScopedKernelHostFiles {
 private:
  ScopedEnvironmentVariable root_{"ZR_ENGINE_ROOT", "/"};
  ScopedKernelRuntime runtime_;
};
