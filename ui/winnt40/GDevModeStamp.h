// The DEVMODE a printer device context hands the graphics driver: the
// application's record copied and stamped with what only the application's
// process knows, the calling program's application flags and the local time
// zone.
//
// Stamp, little-endian: the application flags as a 32-bit value at byte 256,
// the offset of local time from UTC in minutes east as a signed 16-bit value
// at byte 260. A record shorter than 262 bytes (an application's public part
// alone) is copied into a buffer of 262 bytes, the bytes after it zero.
#pragma once

#include <cstdint>

inline constexpr uint32_t kStampAppFlagsOffset = 256;
inline constexpr uint32_t kStampTimeZoneOffset = 260;
inline constexpr uint32_t kStampedMinimumSize = 262;

// Minutes east of UTC of local time now (daylight saving time included; the
// zone of TZ); 0 when the time cannot be read.
int16_t LocalTimeZoneMinutes();

// A new buffer holding the record `devMode` (dmSize + dmDriverExtra bytes)
// with the stamp; free it with FreeStampedDevMode. Null for a null record or
// one whose sizes are not readable (dmSize below 68).
uint8_t* StampDevMode(const void* devMode, uint32_t appFlags);
void FreeStampedDevMode(void* stamped);
