// Printer font metrics (PFM) and cartridge metrics (PCM) files built by code
// in the published PFM layout: the 117-byte header, the width table of a
// variable-pitch font, the 30-byte extension table, the device and face
// names, the driver information and its selection string. The tests and the
// fuzz targets' seeds use them; no outside font file is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pfmbuild {

using Bytes = std::vector<uint8_t>;

inline void Set16(Bytes& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void Set32(Bytes& bytes, size_t at, uint32_t value) {
  Set16(bytes, at, value);
  Set16(bytes, at + 2, value >> 16);
}
inline void Append(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

struct PfmSpec {
  std::string face = "Courier";
  std::string device = "PCL / LaserJet";
  // The selection string; after it, when not empty, "~XL~" and this string.
  std::string selection = "\x1B(19U\x1B(s0p10h12v0s0b3T";
  std::string xlSelection;
  uint8_t pitchAndFamily = 0x30;  // fixed pitch, modern family
  uint8_t firstChar = 32;
  uint8_t lastChar = 255;
  uint8_t charSet = 0;
  uint8_t italic = 0;
  uint16_t weight = 400;
  uint16_t pixelHeight = 50;
  uint16_t points = 12;
  // Zero bytes appended up to this size (0: none).
  size_t padTo = 0;
};

// Where the parts of a built PFM lie.
struct PfmLayout {
  size_t extensionTable = 0;
  size_t device = 0;
  size_t face = 0;
  size_t driverInfo = 0;
  size_t selection = 0;
};

inline Bytes BuildPfm(const PfmSpec& spec, PfmLayout* layout = nullptr) {
  PfmLayout where;
  Bytes bytes(117, 0);
  Set16(bytes, 0, 0x0100);   // dfVersion
  Set16(bytes, 66, 0x0080);  // dfType: a device font
  Set16(bytes, 68, spec.points);
  Set16(bytes, 70, 300);
  Set16(bytes, 72, 300);
  bytes[80] = spec.italic;
  Set16(bytes, 83, spec.weight);
  bytes[85] = spec.charSet;
  Set16(bytes, 88, spec.pixelHeight);
  bytes[90] = spec.pitchAndFamily;
  bytes[95] = spec.firstChar;
  bytes[96] = spec.lastChar;
  if ((spec.pitchAndFamily & 1) != 0 && spec.device != "PostScript") {
    // One width per character and one more.
    const size_t widths = static_cast<size_t>(spec.lastChar - spec.firstChar + 2);
    for (size_t i = 0; i < widths; ++i) {
      bytes.push_back(30);
      bytes.push_back(0);
    }
  }
  where.extensionTable = bytes.size();
  bytes.resize(bytes.size() + 30, 0);
  Set16(bytes, where.extensionTable, 30);  // dfSizeFields
  where.device = bytes.size();
  Append(bytes, spec.device);
  where.face = bytes.size();
  Append(bytes, spec.face);
  // The driver information: epSize, epVersion, epMemUsage, epEscape, ...
  where.driverInfo = bytes.size();
  bytes.resize(bytes.size() + 28, 0);
  Set16(bytes, where.driverInfo, 28);
  Set16(bytes, where.driverInfo + 2, 0x0200);
  where.selection = bytes.size();
  Append(bytes, spec.selection);
  if (!spec.xlSelection.empty()) {
    bytes.insert(bytes.end(), {'~', 'X', 'L', '~'});
    Append(bytes, spec.xlSelection);
  }
  Set32(bytes, 101, static_cast<uint32_t>(where.device));
  Set32(bytes, 105, static_cast<uint32_t>(where.face));
  Set32(bytes, where.extensionTable + 22, static_cast<uint32_t>(where.driverInfo));
  Set32(bytes, where.driverInfo + 8, static_cast<uint32_t>(where.selection));
  if (bytes.size() < spec.padTo) bytes.resize(spec.padTo, 0);
  Set32(bytes, 2, static_cast<uint32_t>(bytes.size()));  // dfSize
  if (layout != nullptr) *layout = where;
  return bytes;
}

// A PCM: 16-byte header (a tag, the end of the font data, the title's
// offset, the first font's offset), the title, then the PFMs back to back.
inline Bytes BuildPcm(const std::string& title, const std::vector<Bytes>& fonts) {
  Bytes bytes(16, 0);
  Set32(bytes, 0, 0x4D43502E);  // not examined
  Set32(bytes, 8, 16);
  Append(bytes, title);
  Set32(bytes, 12, static_cast<uint32_t>(bytes.size()));
  for (const Bytes& font : fonts) bytes.insert(bytes.end(), font.begin(), font.end());
  Set32(bytes, 4, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

}  // namespace pfmbuild
