// GOSVersion: platform, version and build of the running Windows, as a plain
// value.
//
// Platform codes: 4 Win32s, 5 the Windows 95/98 family, 6 Windows NT
// workstation, 7 Windows NT server, 0 never queried. The version holds the
// major number in its high 16 bits and the minor number in its low 16 bits.
#pragma once

#include <compare>
#include <cstdint>

class GOSVersion {
 public:
  static constexpr int32_t kWin32s = 4;
  static constexpr int32_t kWindows = 5;
  static constexpr int32_t kNTWorkstation = 6;
  static constexpr int32_t kNTServer = 7;

  GOSVersion() = default;
  GOSVersion(int32_t platform, uint32_t version, uint32_t build)
      : platform_(platform), version_(version), build_(build) {}
  GOSVersion(int32_t platform, uint16_t major, uint16_t minor, uint16_t buildHigh,
             uint16_t buildLow)
      : platform_(platform),
        version_(static_cast<uint32_t>(major) << 16 | minor),
        build_(static_cast<uint32_t>(buildHigh) << 16 | buildLow) {}

  int32_t GetPlatform() const { return platform_; }
  uint32_t GetVersion() const { return version_; }
  uint16_t GetMajor() const { return static_cast<uint16_t>(version_ >> 16); }
  uint16_t GetMinor() const { return static_cast<uint16_t>(version_); }
  uint32_t GetBuild() const { return build_; }
  uint16_t GetBuildHigh() const { return static_cast<uint16_t>(build_ >> 16); }
  uint16_t GetBuildLow() const { return static_cast<uint16_t>(build_); }

  // 1 for code 1; 2 for codes 2-4; 3 for 5; 4 for 6-8; 5 for 9; else 0.
  int32_t GetFamily() const;
  int32_t IsPlatform(int32_t platform) const { return platform_ == platform; }
  int32_t IsSameFamily(const GOSVersion& other) const { return GetFamily() == other.GetFamily(); }

  // Fills this value from the running system and returns 1; returns 0 and
  // leaves it unchanged when the system cannot be identified (including an NT
  // system whose product type cannot be read).
  int32_t QuerySystem();

  friend bool operator==(const GOSVersion& a, const GOSVersion& b) = default;
  // Ordered by platform (signed), then version, then build (unsigned).
  friend auto operator<=>(const GOSVersion& a, const GOSVersion& b) = default;

 private:
  int32_t platform_ = 0;
  uint32_t version_ = 0;
  uint32_t build_ = 0;
};
