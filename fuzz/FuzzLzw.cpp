// LZW expansion of untrusted codes, into an output that holds at most 1 MiB
// (a longer expansion fails the stream, as a fixed-size output does).
// Seeds: sample rows compressed by the codec itself.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "foundation/GLZWCodec.h"

namespace {

class GBoundedBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (written_ >= kLimit) return traits_type::eof();
    ++written_;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    const std::streamsize taken =
        std::min<std::streamsize>(count, static_cast<std::streamsize>(kLimit - written_));
    written_ += static_cast<size_t>(taken);
    return taken;
  }

 private:
  static constexpr size_t kLimit = 1 << 20;
  size_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  GBoundedBuffer buffer;
  std::ostream out(&buffer);
  GLZWCodec codec;
  codec.Expand(in, out);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> plain{std::string(), std::string(1000, 'a'), "abababababcabcabcd"};
  std::string ramp;
  for (int i = 0; i < 4096; ++i) ramp.push_back(static_cast<char>((i * 7) & 0xFF));
  plain.push_back(ramp);
  std::vector<std::string> seeds;
  for (const std::string& text : plain) {
    std::istringstream in(text);
    std::ostringstream out;
    GLZWCodec codec;
    if (codec.Compress(in, out) == 1) seeds.push_back(out.str());
  }
  return seeds;
}
