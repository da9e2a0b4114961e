// A command recorder for the tests: answers a chosen device handle and font
// database, and records every pass-through it is sent (copying the bytes, as
// they are the caller's only for the call), answering a chosen status.
#pragma once

#include <cstdint>
#include <vector>

#include "GCommandRecorder.h"

class TestRecorder : public GCommandRecorder {
 public:
  struct PassThrough {
    std::vector<uint8_t> bytes;
    uint16_t kind;
    int32_t withBundle;
    int32_t hold;
    int32_t direct;
  };

  explicit TestRecorder(uint32_t handle = 0x5A17) : handle(handle) {}

  int16_t SendPassThrough(const uint8_t* data, uint16_t length, uint16_t kind, int32_t withBundle,
                          int32_t hold, int32_t direct) override {
    PassThrough sent{{}, kind, withBundle, hold, direct};
    if (data != nullptr) sent.bytes.assign(data, data + length);
    passThroughs.push_back(sent);
    return passThroughStatus;
  }
  uint32_t GetDeviceHandle() override { return handle; }
  GFontDatabase* GetFontDatabase() override { return fontDatabase; }

  uint32_t handle;
  // Not owned; the font classes are not built yet, so tests leave it null or
  // point it at a stand-in of their own.
  GFontDatabase* fontDatabase = nullptr;
  int16_t passThroughStatus = 0;
  std::vector<PassThrough> passThroughs;
};
