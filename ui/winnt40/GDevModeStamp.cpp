/*
 * Builds the copy of a DEVMODE that carries two process-local values, the application flags and
 * the UTC offset, at fixed byte positions. StampDevMode works on raw bytes, and FreeStampedDevMode
 * releases its array.
 */
#include "ui/winnt40/GDevModeStamp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "win32/WinTime.h"

namespace {

// dmSize and dmDriverExtra.
constexpr uint32_t kSizeOffset = 68;
constexpr uint32_t kExtraOffset = 70;

uint16_t Read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace

int16_t LocalTimeZoneMinutes() {
  _timeb now{};
  _ftime(&now);
  if (now.time == 0) return 0;
  // _ftime counts minutes west of UTC without daylight saving. Central Europe in summer gives -60,
  // then -120 after the daylight hour, and returns 120.
  int16_t west = now.timezone;
  if (now.dstflag != 0) west = static_cast<int16_t>(west - 60);
  return static_cast<int16_t>(-west);
}

uint8_t* StampDevMode(const void* devMode, uint32_t appFlags) {
  if (devMode == nullptr) return nullptr;
  const auto* record = static_cast<const uint8_t*>(devMode);
  const uint32_t size = Read16(record + kSizeOffset);
  // Below 72 bytes the record would not contain dmDriverExtra, which the next line reads.
  if (size < kExtraOffset + 2) return nullptr;
  const uint32_t total = size + Read16(record + kExtraOffset);
  const uint32_t bufferSize = std::max(total, kStampedMinimumSize);
  auto* stamped = new (std::nothrow) uint8_t[bufferSize]();
  if (stamped == nullptr) return nullptr;
  std::memcpy(stamped, record, total);
  for (int i = 0; i < 4; ++i)
    stamped[kStampAppFlagsOffset + i] = static_cast<uint8_t>(appFlags >> (8 * i));
  // The cast keeps the sign bits: -300 becomes 0xFED4, stored as D4 FE.
  const auto offset = static_cast<uint16_t>(LocalTimeZoneMinutes());
  stamped[kStampTimeZoneOffset] = static_cast<uint8_t>(offset);
  stamped[kStampTimeZoneOffset + 1] = static_cast<uint8_t>(offset >> 8);
  return stamped;
}

void FreeStampedDevMode(void* stamped) { delete[] static_cast<uint8_t*>(stamped); }
