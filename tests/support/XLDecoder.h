// A PCL XL reader for the tests: splits a job's PCL XL stream into its
// operators with their attributes and embedded data, and checks the
// structure every printer expects (balanced sessions, pages and paths, the
// attributes each operator must carry). Its numbers are the format's
// published values, written out here independently of the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct XLValue {
  uint8_t tag = 0;              // the data-type tag
  std::vector<double> numbers;  // every element, as numbers
  std::vector<uint8_t> bytes;   // ubyte arrays and ubyte values, raw
};

struct XLOperator {
  uint8_t code = 0;
  std::map<uint8_t, XLValue> attributes;
  std::vector<uint8_t> data;  // embedded data that followed the operator
  bool Has(uint8_t attribute) const { return attributes.count(attribute) != 0; }
  double Number(uint8_t attribute, size_t index = 0) const {
    auto found = attributes.find(attribute);
    if (found == attributes.end() || index >= found->second.numbers.size()) return -1e300;
    return found->second.numbers[index];
  }
};

struct XLJob {
  std::string header;  // the stream header line, without its line feed
  std::vector<XLOperator> operators;
  std::string error;  // empty when the stream decoded cleanly
  int pages = 0;
};

namespace xl_decoder {

inline const char* OperatorName(uint8_t code) {
  switch (code) {
    case 0x41:
      return "BeginSession";
    case 0x42:
      return "EndSession";
    case 0x43:
      return "BeginPage";
    case 0x44:
      return "EndPage";
    case 0x46:
      return "VendorUnique";
    case 0x47:
      return "Comment";
    case 0x48:
      return "OpenDataSource";
    case 0x49:
      return "CloseDataSource";
    case 0x4F:
      return "BeginFontHeader";
    case 0x50:
      return "ReadFontHeader";
    case 0x51:
      return "EndFontHeader";
    case 0x52:
      return "BeginChar";
    case 0x53:
      return "ReadChar";
    case 0x54:
      return "EndChar";
    case 0x55:
      return "RemoveFont";
    case 0x60:
      return "PopGS";
    case 0x61:
      return "PushGS";
    case 0x62:
      return "SetClipReplace";
    case 0x63:
      return "SetBrushSource";
    case 0x67:
      return "SetClipIntersect";
    case 0x68:
      return "SetClipRectangle";
    case 0x69:
      return "SetClipToPage";
    case 0x6A:
      return "SetColorSpace";
    case 0x6B:
      return "SetCursor";
    case 0x6C:
      return "SetCursorRel";
    case 0x6D:
      return "SetHalftoneMethod";
    case 0x6E:
      return "SetFillMode";
    case 0x6F:
      return "SetFont";
    case 0x70:
      return "SetLineDash";
    case 0x71:
      return "SetLineCap";
    case 0x72:
      return "SetLineJoin";
    case 0x73:
      return "SetMiterLimit";
    case 0x74:
      return "SetPageDefaultCTM";
    case 0x75:
      return "SetPageOrigin";
    case 0x76:
      return "SetPageRotation";
    case 0x77:
      return "SetPageScale";
    case 0x78:
      return "SetPatternTxMode";
    case 0x79:
      return "SetPenSource";
    case 0x7A:
      return "SetPenWidth";
    case 0x7B:
      return "SetROP";
    case 0x7C:
      return "SetSourceTxMode";
    case 0x7F:
      return "SetClipMode";
    case 0x80:
      return "SetPathToClip";
    case 0x84:
      return "CloseSubPath";
    case 0x85:
      return "NewPath";
    case 0x86:
      return "PaintPath";
    case 0x91:
      return "ArcPath";
    case 0x93:
      return "BezierPath";
    case 0x95:
      return "BezierRelPath";
    case 0x96:
      return "Chord";
    case 0x97:
      return "ChordPath";
    case 0x98:
      return "Ellipse";
    case 0x99:
      return "EllipsePath";
    case 0x9B:
      return "LinePath";
    case 0x9D:
      return "LineRelPath";
    case 0x9E:
      return "Pie";
    case 0x9F:
      return "PiePath";
    case 0xA0:
      return "Rectangle";
    case 0xA1:
      return "RectanglePath";
    case 0xA2:
      return "RoundRectangle";
    case 0xA3:
      return "RoundRectanglePath";
    case 0xA8:
      return "Text";
    case 0xA9:
      return "TextPath";
    case 0xB0:
      return "BeginImage";
    case 0xB1:
      return "ReadImage";
    case 0xB2:
      return "EndImage";
    case 0xB3:
      return "BeginRastPattern";
    case 0xB4:
      return "ReadRastPattern";
    case 0xB5:
      return "EndRastPattern";
    case 0xB6:
      return "BeginScan";
    case 0xB8:
      return "EndScan";
    case 0xB9:
      return "ScanLineRel";
    default:
      return nullptr;
  }
}

// Element size of a data type (low three bits of the tag).
inline int ElementSize(uint8_t tag) {
  switch (tag & 0x07) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 4;
    case 3:
      return 2;
    case 4:
      return 4;
    case 5:
      return 4;
    default:
      return 0;
  }
}

inline double ReadElement(const uint8_t* p, uint8_t tag) {
  switch (tag & 0x07) {
    case 0:
      return p[0];
    case 1:
      return static_cast<uint16_t>(p[0] | p[1] << 8);
    case 2:
      return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                   static_cast<uint32_t>(p[3]) << 24);
    case 3:
      return static_cast<int16_t>(p[0] | p[1] << 8);
    case 4:
      return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                  static_cast<uint32_t>(p[3]) << 24);
    default: {
      uint32_t bits = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
      float value;
      std::memcpy(&value, &bits, 4);
      return value;
    }
  }
}

}  // namespace xl_decoder

// Decodes the PCL XL stream in `bytes`, which starts with the stream header
// (anything before it, such as a PJL header, is skipped).
inline XLJob DecodeXL(const std::string& bytes) {
  using namespace xl_decoder;
  XLJob job;
  const size_t start = bytes.find(") HP-PCL XL;");
  if (start == std::string::npos) {
    job.error = "no stream header";
    return job;
  }
  const size_t lineEnd = bytes.find('\n', start);
  if (lineEnd == std::string::npos) {
    job.error = "unterminated stream header";
    return job;
  }
  job.header = bytes.substr(start, lineEnd - start);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t i = lineEnd + 1;
  const size_t n = bytes.size();
  std::vector<XLValue> pending;  // values waiting for their attribute
  XLOperator current;
  auto fail = [&](const std::string& why) {
    job.error = why + " at byte " + std::to_string(i);
    return job;
  };
  while (i < n) {
    const uint8_t b = p[i];
    // The end of the job: a universal exit language hands back to PJL.
    if (b == 0x1B) break;
    if (b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20) {
      ++i;
      continue;
    }
    if ((b >= 0xC0 && b <= 0xC5) || (b >= 0xD0 && b <= 0xD5) || (b >= 0xE0 && b <= 0xE5)) {
      const int count = b >= 0xE0 ? 4 : b >= 0xD0 ? 2 : 1;
      const int size = ElementSize(b);
      if (i + 1 + static_cast<size_t>(count * size) > n) return fail("truncated value");
      XLValue value;
      value.tag = b;
      for (int k = 0; k < count; ++k) {
        value.numbers.push_back(ReadElement(p + i + 1 + k * size, b));
        if (size == 1) value.bytes.push_back(p[i + 1 + k]);
      }
      i += 1 + static_cast<size_t>(count * size);
      pending.push_back(value);
      continue;
    }
    if (b >= 0xC8 && b <= 0xCD) {
      if (i + 2 > n) return fail("truncated array");
      size_t count = 0;
      size_t at = i + 1;
      if (p[at] == 0xC1 && at + 3 <= n) {
        count = p[at + 1] | p[at + 2] << 8;
        at += 3;
      } else if (p[at] == 0xC0 && at + 2 <= n) {
        count = p[at + 1];
        at += 2;
      } else {
        return fail("bad array length");
      }
      const int size = ElementSize(b);
      if (at + count * size > n) return fail("truncated array data");
      XLValue value;
      value.tag = b;
      for (size_t k = 0; k < count; ++k) {
        value.numbers.push_back(ReadElement(p + at + k * size, b));
        if (size == 1) value.bytes.push_back(p[at + k]);
      }
      i = at + count * size;
      pending.push_back(value);
      continue;
    }
    if (b == 0xF8) {
      if (i + 2 > n) return fail("truncated attribute");
      if (pending.size() != 1) return fail("attribute without exactly one value");
      current.attributes[p[i + 1]] = pending.front();
      pending.clear();
      i += 2;
      continue;
    }
    if (b == 0xFA || b == 0xFB) {
      size_t length = 0;
      size_t at = i + 1;
      if (b == 0xFB) {
        if (at + 1 > n) return fail("truncated data length");
        length = p[at];
        at += 1;
      } else {
        if (at + 4 > n) return fail("truncated data length");
        length = p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<size_t>(p[at + 3]) << 24;
        at += 4;
      }
      if (at + length > n) return fail("truncated embedded data");
      if (job.operators.empty()) return fail("embedded data before any operator");
      auto& data = job.operators.back().data;
      data.insert(data.end(), p + at, p + at + length);
      i = at + length;
      continue;
    }
    if (OperatorName(b) != nullptr) {
      if (!pending.empty()) return fail("value without attribute before operator");
      current.code = b;
      job.operators.push_back(current);
      current = XLOperator();
      ++i;
      continue;
    }
    return fail("unknown byte " + std::to_string(b));
  }
  if (!pending.empty() || !current.attributes.empty())
    return fail("attributes after last operator");
  return job;
}

// Checks the structure of a decoded job; the empty string when it holds.
inline std::string CheckXLStructure(XLJob& job) {
  using namespace xl_decoder;
  if (!job.error.empty()) return job.error;
  bool inSession = false;
  bool inPage = false;
  bool dataSource = false;
  int pages = 0;
  auto need = [](const XLOperator& op, std::initializer_list<uint8_t> attributes) {
    for (uint8_t attribute : attributes) {
      if (!op.Has(attribute)) {
        return std::string(OperatorName(op.code)) + " lacks attribute " + std::to_string(attribute);
      }
    }
    return std::string();
  };
  for (const XLOperator& op : job.operators) {
    std::string problem;
    switch (op.code) {
      case 0x41:
        if (inSession) return "nested BeginSession";
        inSession = true;
        problem = need(op, {0x89, 0x86});
        break;
      case 0x42:
        if (!inSession || inPage) return "EndSession out of place";
        inSession = false;
        break;
      case 0x48:
        if (!inSession || dataSource) return "OpenDataSource out of place";
        dataSource = true;
        problem = need(op, {0x88, 0x82});
        break;
      case 0x49:
        if (!dataSource || inPage) return "CloseDataSource out of place";
        dataSource = false;
        break;
      case 0x43:
        if (!inSession || inPage) return "BeginPage out of place";
        inPage = true;
        problem = need(op, {0x28});
        if (problem.empty() && !op.Has(0x25) && !op.Has(0x2F) && pages == 0) {
          // The first page may rely on the printer's default size.
        }
        break;
      case 0x44:
        if (!inPage) return "EndPage outside a page";
        inPage = false;
        ++pages;
        break;
      case 0x68:
        problem = need(op, {0x42, 0x53});
        break;
      case 0x62:
      case 0x67:
        problem = need(op, {0x53});
        break;
      case 0x6B:
        problem = need(op, {0x4C});
        break;
      case 0x9B:
      case 0x9D:
      case 0x93:
      case 0x95:
        if (!op.Has(0x45) && !(op.Has(0x4D) && op.Has(0x50))) {
          problem = std::string(OperatorName(op.code)) + " has neither end point nor point data";
        }
        break;
      case 0xA0:
      case 0xA1:
      case 0x98:
      case 0x99:
        problem = need(op, {0x42});
        break;
      case 0xA2:
      case 0xA3:
        problem = need(op, {0x42, 0x44});
        break;
      case 0x96:
      case 0x97:
      case 0x9E:
      case 0x9F:
        problem = need(op, {0x42, 0x4F, 0x45});
        break;
      case 0x91:
        problem = need(op, {0x42, 0x4F, 0x45});
        break;
      case 0xB0:
        problem = need(op, {0x64, 0x62, 0x6C, 0x6B, 0x67});
        break;
      case 0xB1:
      case 0xB4:
        problem = need(op, {0x6D, 0x63, 0x65});
        break;
      case 0x6A:
        problem = need(op, {0x03});
        break;
      case 0x7A:
        problem = need(op, {0x4B});
        break;
      default:
        break;
    }
    if (!problem.empty()) return problem;
    const bool pageOnly = op.code >= 0x60 && op.code != 0x41 && op.code != 0x42 &&
                          op.code != 0x48 && op.code != 0x49 && op.code != 0x46 && op.code != 0x55;
    if (pageOnly && !inPage) return std::string(OperatorName(op.code)) + " outside a page";
  }
  if (inPage) return "unterminated page";
  if (inSession) return "unterminated session";
  job.pages = pages;
  return std::string();
}
