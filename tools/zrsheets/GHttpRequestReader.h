// The framing of HTTP/1.1 requests out of the bytes a connection receives,
// one request at a time and within fixed limits, before anything else of the
// request is looked at.
//
// Bytes go in as they arrive (Take); the reader says when a request is
// whole, when it needs more, or that it is refused with a status to answer,
// after which the connection is to be closed: nothing after a refused
// request can be framed reliably. Refused are a head past its limits (431),
// a body declared or sent past its limit (413, as soon as that is known:
// for chunks, once the chunk sizes add up past it), a head that breaks the
// message syntax or is ambiguous about where the request ends (400: bare CR
// or LF, folded or malformed header lines, a control character such as NUL
// in a value, no Host or more than one, Content-Length values that differ,
// Content-Length with Transfer-Encoding, a malformed chunk), an HTTP
// version other than 1.0 and 1.1 (505), transfer codings other than
// "chunked" (501), a content coding (415) and an expectation other than
// "100-continue" (417).
//
// A whole request is handed on in one form whatever its framing: the request
// line and header lines as they came, less Transfer-Encoding, Content-Length
// and Expect, then "Content-Length: N" and the N bytes of the body (decoded
// from its chunks when it came in chunks; trailers are dropped). So whoever
// reads it never decodes chunks, and never reads past it.
//
// What the reader holds is bounded: the head limit, the body limit and the
// bytes of one Take beyond them.
#pragma once

#include <cstddef>
#include <string>

class GHttpRequestReader {
 public:
  struct Limits {
    // The request line and header lines, the blank line included.
    size_t head = 8192;
    size_t headerLines = 48;
    size_t body = 4096;
  };
  enum class Progress { kNeedMore, kComplete, kRefused };

  explicit GHttpRequestReader(const Limits& limits) : limits_(limits) {}

  // Takes the next `size` received bytes and frames as far as they go.
  // Bytes past a whole request are kept for the next one; after kComplete,
  // TakeRequest must come before more bytes, and after kRefused nothing more
  // is taken.
  Progress Take(const char* bytes, size_t size);

  // After kComplete: the request (in the form above). Starts the next
  // request, framed from the bytes kept so far by the next Take (which may
  // pass no bytes).
  std::string TakeRequest();

  // Whether any byte of the next request (a leading blank line included)
  // has come.
  bool Started() const { return started_; }

  // Once per request: true when its head asked to be told to go on
  // ("Expect: 100-continue") before sending a body that has not begun.
  bool TakeContinue();

  // After kRefused: the status to answer and why, in a few words.
  int Status() const { return status_; }
  const std::string& Reason() const { return reason_; }

 private:
  enum class State { kHead, kBody, kChunkSize, kChunkData, kChunkEnd, kTrailers, kDone, kRefused };

  Progress Frame();
  Progress ParseHead(const std::string& head);
  Progress ParseChunkSize(const std::string& line);
  Progress ParseTrailer(const std::string& line);
  Progress Refuse(int status, std::string reason);

  Limits limits_;
  State state_ = State::kHead;
  // Received bytes not framed yet.
  std::string pending_;
  bool started_ = false;
  // The head as handed on, without its blank line, and the body so far.
  std::string head_;
  std::string body_;
  // Body bytes (or bytes of the current chunk) still to come.
  size_t left_ = 0;
  size_t trailerBytes_ = 0;
  size_t trailerLines_ = 0;
  bool expectsContinue_ = false;
  int status_ = 0;
  std::string reason_;
};

// The reason phrase of a status this system answers with.
const char* HttpReasonPhrase(int status);
