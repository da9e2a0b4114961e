// GDriverServer: the process-wide registry of per-printer driver objects and
// graphics devices, which callers hold by 32-bit handle.
//
// Stub: only the device lookup is declared so far, and it never finds
// anything; the tables, acquisition and release, model loading and the
// caches come with the driver server itself. Callers must already treat "not
// found" as the normal answer for a handle that is not listed.
#pragma once

#include <cstdint>

class GCommandRecorder;

class GDriverServer {
 public:
  GDriverServer() = default;
  GDriverServer(const GDriverServer&) = delete;
  GDriverServer& operator=(const GDriverServer&) = delete;
  virtual ~GDriverServer();

  // The graphics device (a recorder) listed under `handle`, or null. Stub:
  // always null.
  GCommandRecorder* FindDevice(uint32_t handle) const;
};

// The current server. Stub: one process-wide server that lists nothing.
GDriverServer* GetDriverServer();
