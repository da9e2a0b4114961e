// Stand-ins for the font handle tests: a metrics provider that answers from a
// script and logs every query, a glyph renderer that draws a scripted bitmap
// and logs every call, and a services object that hands both out (and makes
// the test devices of the driver-server tests).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/GFontMetricsBase.h"
#include "fonts/GBitmapGlyphCache.h"
#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "tests/core/device/TestDriverContexts.h"

namespace fonttest {

// Class IDs of the stand-ins, registered with the factory only by the tests
// that persist them.
inline constexpr RWClassID kScriptedMetricsId = 0x7E61;

struct MetricsScript {
  std::map<uint16_t, int16_t> widths;
  bool rangeWorks = true;
  std::vector<std::string> log;  // "range a-b", "one c"
  int destroyed = 0;
};

class ScriptedMetrics : public GFontMetricsBase {
 public:
  explicit ScriptedMetrics(MetricsScript* script = nullptr) : script_(script) {}
  ~ScriptedMetrics() override {
    if (script_ != nullptr) ++script_->destroyed;
  }
  RWCollectable* newSpecies() const override { return new ScriptedMetrics; }
  RWCollectable* copy() const override { return new ScriptedMetrics(*this); }
  RWClassID isA() const override { return kScriptedMetricsId; }

  int32_t GetWidths(const int32_t&, const uint16_t& first, const uint16_t& last,
                    int16_t* widths) override {
    script_->log.push_back("range " + std::to_string(first) + "-" + std::to_string(last));
    if (!script_->rangeWorks) return 0;
    for (uint32_t code = first; code <= last; ++code) {
      const auto found = script_->widths.find(static_cast<uint16_t>(code));
      if (found == script_->widths.end()) return 0;
      widths[code - first] = found->second;
    }
    return 1;
  }
  int32_t GetWidth(const int32_t&, const uint16_t& code, int16_t* width) override {
    script_->log.push_back("one " + std::to_string(code));
    const auto found = script_->widths.find(code);
    if (found == script_->widths.end()) return 0;
    *width = found->second;
    return 1;
  }
  int32_t GetMetricsValue(const int32_t&, const uint16_t& size, const uint32_t& first,
                          const uint32_t& second) override {
    script_->log.push_back("A " + std::to_string(size) + " " + std::to_string(first) + " " +
                           std::to_string(second));
    return 1;
  }
  int32_t GetMetricsValueEx(const int32_t&, const uint16_t& size, const uint32_t& first,
                            const uint32_t& second) override {
    script_->log.push_back("B " + std::to_string(size) + " " + std::to_string(first) + " " +
                           std::to_string(second));
    return 2;
  }

 private:
  MetricsScript* script_;
};

struct RenderCall {
  uint16_t code;
  int32_t mode;
  float orientation;
  int16_t height;
  int32_t bold;
};

struct RendererScript {
  // The glyph every code gets: `width` x `height` pixels, rows padded to 32
  // bits; all pixels set unless `bits` is given.
  int16_t width = 32;
  int16_t height = 8;
  std::vector<uint8_t> bits;
  std::vector<RenderCall> calls;
};

class ScriptedRenderer : public GBitmapGlyphCache {
 public:
  explicit ScriptedRenderer(RendererScript* script = nullptr) : script_(script) {}
  RWCollectable* newSpecies() const override { return new ScriptedRenderer; }
  RWCollectable* copy() const override { return new ScriptedRenderer(*this); }

  int32_t RenderGlyph(int32_t, uint16_t code, int32_t mode, GReal orientation, int16_t height,
                      GReal, GReal, GGlyphMetrics* metrics, GByteBuffer** bitmap,
                      int32_t bold) override {
    script_->calls.push_back({code, mode, RealToFloat(orientation), height, bold});
    const uint32_t rowBytes = ((static_cast<uint32_t>(script_->width) + 31u) / 32u) * 4u;
    const uint32_t size = rowBytes * static_cast<uint32_t>(script_->height);
    auto* bits = new uint8_t[size];
    for (uint32_t i = 0; i < size; ++i) {
      bits[i] = script_->bits.empty() ? 0xFF : script_->bits[i];
    }
    *metrics =
        GGlyphMetrics{1, script_->height, static_cast<int16_t>(rowBytes * 8), script_->height};
    *bitmap = new GByteBuffer(bits, size, 1);
    if (mode == 1 && GetGlyph(code, nullptr, nullptr) == 0) {
      AddGlyph(code, (*bitmap)->Clone(), *metrics);
    }
    return static_cast<int32_t>(size);
  }
  int32_t GetGlyphMetricsFor(int32_t, uint16_t code, GReal, GGlyphMetrics* metrics) override {
    return GetGlyphMetrics(code, metrics);
  }

 private:
  RendererScript* script_;
};

// Hands out the scripted provider and renderer (none while a script is
// null).
class FontServices : public TestServices {
 public:
  explicit FontServices(ContextLog* log) : TestServices(log) {}
  GFontMetricsBase* CreateFontMetrics() override {
    return metrics != nullptr ? new ScriptedMetrics(metrics) : nullptr;
  }
  GBitmapGlyphCache* CreateBitmapFontManager() override {
    return renderer != nullptr ? new ScriptedRenderer(renderer) : nullptr;
  }

  MetricsScript* metrics = nullptr;
  RendererScript* renderer = nullptr;
};

// Installs a FontServices for one scope and puts back what was installed.
class ScopedFontServices {
 public:
  explicit ScopedFontServices(ContextLog* log)
      : previous_(GetOSFactory()), services_(new FontServices(log)) {
    SetOSFactory(services_);
  }
  ~ScopedFontServices() {
    SetOSFactory(previous_);
    delete services_;
  }
  ScopedFontServices(const ScopedFontServices&) = delete;
  ScopedFontServices& operator=(const ScopedFontServices&) = delete;

  FontServices* operator->() const { return services_; }

 private:
  GOSFactory* previous_;
  FontServices* services_;
};

// A Unicode text over `codes`, which must outlive it.
inline GTextString UnicodeText(const std::u16string& codes) {
  const auto length = static_cast<uint16_t>(codes.size());
  return GTextString(new GCharArray(reinterpret_cast<const uint16_t*>(codes.data()), length),
                     length, 2, 16);
}

}  // namespace fonttest
