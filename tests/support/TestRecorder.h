// A command recorder for the tests: answers a chosen device handle and font
// database, and records every pass-through it is sent (copying the bytes, as
// they are the caller's only for the call), answering a chosen status. The
// recorder's job checks pass, paths are dropped when finished.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/GCommandRecorder.h"

class TestRecorder : public GCommandRecorder {
 public:
  struct PassThrough {
    std::vector<uint8_t> bytes;
    uint16_t kind;
    int32_t withBundle;
    int32_t hold;
    int32_t direct;
  };

  explicit TestRecorder(uint32_t handle = 0x5A17)
      : GCommandRecorder(GWithoutFontDatabase{}), handle(handle) {}

  int16_t SendPassThrough(const uint8_t* data, uint16_t length, uint16_t kind, int32_t withBundle,
                          int32_t hold, int32_t direct) override {
    PassThrough sent{{}, kind, withBundle, hold, direct};
    if (data != nullptr) sent.bytes.assign(data, data + length);
    passThroughs.push_back(sent);
    return passThroughStatus;
  }
  uint32_t GetDeviceHandle() override { return handle; }
  GFontDatabase* GetFontDatabase() override { return fontDatabase; }
  int16_t CheckJobState() override { return 0; }
  int16_t PlayPath(int32_t) override { return 0; }
  int32_t IsNestedPathClosed(int32_t) override { return 0; }
  int32_t GetPathDepth() override { return GetRecordedPathDepth(); }
  int32_t IsClosedRenderMode(const int16_t* mode) override { return mode != nullptr && *mode == 2; }

  uint32_t handle;
  // Not owned; what GetFontDatabase answers in place of the recorder's own
  // (tests leave it null or point it at a database of their own).
  GFontDatabase* fontDatabase = nullptr;
  int16_t passThroughStatus = 0;
  std::vector<PassThrough> passThroughs;
};
