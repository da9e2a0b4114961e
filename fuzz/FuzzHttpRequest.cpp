// The sheets server's framing of requests (GHttpRequestReader) over the bytes
// of one connection: the first byte sets the size of the pieces they arrive
// in (1 to 256), the rest are the bytes. Every request framed must be
// framed again into itself, within the limits (a request's body never
// passes its limit).
// Seeds: requests of each framing, good and refused.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "zrsheets/GHttpRequestReader.h"

namespace {

constexpr GHttpRequestReader::Limits kLimits{8192, 48, 4096};

// The body of a framed request: what follows its head.
size_t BodySize(const std::string& request) {
  return request.size() - request.find("\r\n\r\n") - 4;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  const char* bytes = reinterpret_cast<const char*>(data) + 1;
  const size_t total = size - 1;
  GHttpRequestReader reader(kLimits);
  size_t at = 0;
  for (;;) {
    const size_t n = std::min(piece, total - at);
    GHttpRequestReader::Progress progress = reader.Take(bytes + at, n);
    at += n;
    while (progress == GHttpRequestReader::Progress::kComplete) {
      const std::string request = reader.TakeRequest();
      Check(BodySize(request) <= kLimits.body);
      // The form handed on is framed into itself (its head may have grown
      // by the Content-Length line).
      GHttpRequestReader again({kLimits.head + 64, kLimits.headerLines + 1, kLimits.body});
      Check(again.Take(request.data(), request.size()) == GHttpRequestReader::Progress::kComplete);
      Check(again.TakeRequest() == request);
      progress = reader.Take(nullptr, 0);
    }
    if (progress == GHttpRequestReader::Progress::kRefused) {
      Check(reader.Status() >= 400 && reader.Status() < 600);
      return 0;
    }
    if (at == total) return 0;
  }
}

std::vector<std::string> FuzzSeeds() {
  const std::string host = "Host: 127.0.0.1:8\r\n";
  const std::string post = "POST /action HTTP/1.1\r\n" + host;
  const std::string bodies[] = {
      "GET /state HTTP/1.1\r\n" + host + "X-Zr-Token: 0123\r\n\r\n",
      post + "Content-Length: 5\r\n\r\nhello" + "GET / HTTP/1.1\r\n" + host + "\r\n",
      post + "Transfer-Encoding: chunked\r\n\r\n5;a=b\r\nhello\r\n0\r\nX-T: 1\r\n\r\n",
      post + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\nhi",
      "\r\nGET / HTTP/1.0\r\n\r\n",
      post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nhi!",
      "GET / HTTP/1.1\r\n" + host + "Host: sheets.example\r\n\r\n",
      post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n",
      post + "Transfer-Encoding: gzip, chunked\r\n\r\n",
      "GET / HTTP/1.1\r\n" + host + std::string("X-A: a\0b\r\n\r\n", 12),
  };
  std::vector<std::string> seeds;
  for (const std::string& body : bodies) {
    seeds.push_back(std::string(1, '\xFF') + body);
    seeds.push_back(std::string(1, '\x02') + body);
  }
  return seeds;
}
