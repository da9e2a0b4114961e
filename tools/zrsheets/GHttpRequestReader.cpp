/*
 * Turns a connection's byte stream into whole requests with a state machine that can stop at any
 * byte and resume when more arrive. Take appends to pending_, and Frame moves bytes from there
 * into head_ and body_, going from state to state until it runs dry, finishes or refuses. The
 * Parse methods check one piece each and set the state that Frame goes on with. TakeRequest then
 * joins head and body under a fresh Content-Length and resets the machine, leaving in pending_
 * what came early for the next request. A refusal is final: no state leads out of it.
 */
#include "zrsheets/GHttpRequestReader.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A chunk's size line (size and extensions); a browser's is a few bytes.
constexpr size_t kChunkLineLimit = 256;

bool IsTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // strchr also matches the string's terminating NUL, so without the first test a NUL byte would
  // pass as a token character.
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(const std::string& text) {
  // Empty text is no token, so a header line that starts with its colon is refused.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// A field value's characters: visible ones, bytes past ASCII, space and tab;
// never a control character such as NUL, CR or LF.
bool IsFieldValue(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes past ASCII are negative and would fail the 0x80 comparison
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || byte >= 0x80 || (byte >= 0x20 && byte != 0x7F);
  });
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text that is empty or all blanks ends here, so the search from the end below is sure to find a
  // character.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string text) {
  // ASCII letters alone are changed, whatever the locale; other bytes stay as they came.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The comma-separated elements of a list value, trimmed, empty ones left out.
std::vector<std::string> ListElements(const std::string& value) {
  std::vector<std::string> elements;
  size_t at = 0;
  for (;;) {
    const size_t comma = value.find(',', at);
    const std::string element =
        Trimmed(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (!element.empty()) elements.push_back(element);
    if (comma == std::string::npos) return elements;
    // After a trailing comma this equals the value's size, which substr accepts: it gives an empty
    // element, which is left out. So "5,,5," yields "5" and "5".
    at = comma + 1;
  }
}

// The lines of `text` split at CRLF; false when a CR or LF stands alone.
bool SplitLines(const std::string& text, std::vector<std::string>* lines) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    const std::string line =
        text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The split took out the CRLF pairs, so a CR or LF still in the line stood alone. Letting it
    // through would leave room for a later reader to see a line break where this one saw none.
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    lines->push_back(line);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return true;
}

// A header line split into its lower-case name and trimmed value; false when
// it is no "name: value" line (a folded line, a space before the colon).
bool SplitField(const std::string& line, std::string* name, std::string* value) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  *name = line.substr(0, colon);
  *value = Trimmed(line.substr(colon + 1));
  // Blanks are not token characters, so this one test refuses both "Host : x" and a folded line
  // such as " more: x". Both outputs have been written by then, so they mean nothing after false.
  if (!IsToken(*name)) return false;
  *name = Lower(*name);
  return true;
}

}  // namespace

const char* HttpReasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 417:
      return "Expectation Failed";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
  }
  // A status without a case above is still answered, with this general phrase; a new status given
  // to Refuse needs its own case to read better.
  return "Error";
}

GHttpRequestReader::Progress GHttpRequestReader::Take(const char* bytes, size_t size) {
  assert(state_ != State::kDone && "TakeRequest must come between two requests");
  if (state_ == State::kRefused) return Progress::kRefused;
  // The bytes are copied behind those still waiting, so a line or a CRLF cut in two by the network
  // is whole again when Frame searches for it.
  pending_.append(bytes, size);
  return Frame();
}

std::string GHttpRequestReader::TakeRequest() {
  assert(state_ == State::kDone && "only a whole request is taken");
  std::string request = std::move(head_);
  // The lines in head_ each end in CRLF, so this header follows directly and its double CRLF
  // closes the head. The length is counted from the body held, not copied from what the client
  // declared.
  request += "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n";
  request += body_;
  // A moved-from string has an unspecified value, so head_ must be cleared before the next request
  // builds on it.
  head_.clear();
  body_.clear();
  state_ = State::kHead;
  // Bytes of a following request may have come along with this one; that request then counts as
  // started although no Take has framed it yet.
  started_ = !pending_.empty();
  expectsContinue_ = false;
  trailerBytes_ = 0;
  trailerLines_ = 0;
  return request;
}

bool GHttpRequestReader::TakeContinue() {
  // A request with no body is already kDone after Take, so it is not told to go on. Bytes in
  // pending_ or body_ show that the client did not wait, which makes the interim answer pointless.
  const bool bodyPending = state_ == State::kBody || state_ == State::kChunkSize;
  if (!expectsContinue_ || !bodyPending || !pending_.empty() || !body_.empty()) return false;
  expectsContinue_ = false;
  return true;
}

GHttpRequestReader::Progress GHttpRequestReader::Refuse(int status, std::string reason) {
  state_ = State::kRefused;
  status_ = status;
  reason_ = std::move(reason);
  pending_.clear();
  // clear alone may keep the buffer's capacity; this asks for it to be given back while the
  // refused connection lingers.
  pending_.shrink_to_fit();
  head_.clear();
  body_.clear();
  return Progress::kRefused;
}

GHttpRequestReader::Progress GHttpRequestReader::Frame() {
  for (;;) {
    switch (state_) {
      case State::kHead: {
        // Blank lines before a request line are passed over.
        while (pending_.rfind("\r\n", 0) == 0) {
          // Set before the erase, since pending_ may be empty afterwards and the blank line would
          // go unnoticed.
          started_ = true;
          pending_.erase(0, 2);
        }
        if (!pending_.empty()) started_ = true;
        const size_t end = pending_.find("\r\n\r\n");
        // With the head's end in sight, only bytes up to it count, so a body arriving in the same
        // read is not charged to the head limit. Without it, all that is pending counts, which
        // refuses an endless head before its end comes.
        const size_t headSize = end == std::string::npos ? pending_.size() : end + 4;
        // Header lines so far: line ends past the request line's, less the blank line's.
        const size_t lineEnds = static_cast<size_t>(std::count(
            pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(headSize), '\n'));
        // A whole head with 3 header lines has 5 line ends: the request line's, three, and the
        // blank line's, so 5 - 2 = 3. Still unfinished, it has 4, and 4 - 1 = 3. The min keeps a
        // request line with no line end yet from wrapping below zero.
        const size_t headerLines =
            lineEnds - std::min<size_t>(lineEnds, end == std::string::npos ? 1 : 2);
        if (headSize > limits_.head || headerLines > limits_.headerLines)
          return Refuse(431, "the request's headers are too many or too large (" +
                                 std::to_string(limits_.headerLines) + " lines, " +
                                 std::to_string(limits_.head / 1024) + " KiB)");
        if (end == std::string::npos) return Progress::kNeedMore;
        const std::string head = pending_.substr(0, end);
        pending_.erase(0, end + 4);
        // The parsers return kNeedMore for "not refused": the loop goes on in the state they set,
        // with the bytes already here.
        if (ParseHead(head) == Progress::kRefused) return Progress::kRefused;
        break;
      }
      case State::kBody: {
        const size_t n = std::min(left_, pending_.size());
        body_.append(pending_, 0, n);
        pending_.erase(0, n);
        left_ -= n;
        // A body of length 0 passes straight through to kDone, without waiting for another read.
        if (left_ > 0) return Progress::kNeedMore;
        state_ = State::kDone;
        break;
      }
      case State::kChunkSize:
      case State::kTrailers: {
        const size_t end = pending_.find("\r\n");
        if (end == std::string::npos) {
          if (state_ == State::kChunkSize && pending_.size() > kChunkLineLimit)
            return Refuse(400, "a chunk's size line is longer than " +
                                   std::to_string(kChunkLineLimit) + " bytes");
          // The unfinished line is added to the trailer lines already counted, so neither many
          // short lines nor one endless line gets past the head limit.
          if (state_ == State::kTrailers && trailerBytes_ + pending_.size() > limits_.head)
            return Refuse(431, "the request's trailers are too large");
          return Progress::kNeedMore;
        }
        if (state_ == State::kChunkSize && end > kChunkLineLimit)
          return Refuse(400, "a chunk's size line is longer than " +
                                 std::to_string(kChunkLineLimit) + " bytes");
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        const Progress progress =
            state_ == State::kChunkSize ? ParseChunkSize(line) : ParseTrailer(line);
        // The blank line that ends the trailers gives kComplete here; it is the kDone state on the
        // next turn that returns it to the caller.
        if (progress == Progress::kRefused) return progress;
        break;
      }
      case State::kChunkData: {
        const size_t n = std::min(left_, pending_.size());
        body_.append(pending_, 0, n);
        pending_.erase(0, n);
        left_ -= n;
        if (left_ > 0) return Progress::kNeedMore;
        state_ = State::kChunkEnd;
        break;
      }
      case State::kChunkEnd:
        if (pending_.size() < 2) return Progress::kNeedMore;
        // Data longer than the declared size shows up here: "3", CRLF, "abcd" leaves "d" where the
        // CR should be. Going on would read data as the next size line.
        if (pending_.compare(0, 2, "\r\n") != 0)
          return Refuse(400, "a chunk does not end where its size says");
        pending_.erase(0, 2);
        state_ = State::kChunkSize;
        break;
      case State::kDone:
        return Progress::kComplete;
      case State::kRefused:
        return Progress::kRefused;
    }
  }
}

GHttpRequestReader::Progress GHttpRequestReader::ParseHead(const std::string& head) {
  std::vector<std::string> lines;
  if (!SplitLines(head, &lines) || lines.empty())
    return Refuse(400, "the request's head has a line that does not end in CR LF");
  // The request line: method, target and version, one space apart.
  const std::string& requestLine = lines[0];
  const size_t space1 = requestLine.find(' ');
  // A missing first space is carried on as npos, so the one test below covers too few spaces, and
  // its second half a third space.
  const size_t space2 = space1 == std::string::npos ? space1 : requestLine.find(' ', space1 + 1);
  if (space2 == std::string::npos || requestLine.find(' ', space2 + 1) != std::string::npos)
    return Refuse(400, "the request line is not a method, a target and a version");
  const std::string method = requestLine.substr(0, space1);
  const std::string target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  const std::string version = requestLine.substr(space2 + 1);
  // Bytes past ASCII fail whether char is signed (negative, so below 0x20) or unsigned (above
  // 0x7F).
  const bool visibleTarget =
      !target.empty() &&
      std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  if (!IsToken(method) || !visibleTarget)
    return Refuse(400, "the request line is not a method, a target and a version");
  // The shape is checked before the number, so "HTTP/2.0" gets 505 while "HTTP/2" or "http/1.1"
  // gets 400.
  const bool isVersion = version.size() == 8 && version.rfind("HTTP/", 0) == 0 &&
                         version[5] >= '0' && version[5] <= '9' && version[6] == '.' &&
                         version[7] >= '0' && version[7] <= '9';
  if (!isVersion) return Refuse(400, "the request line is not a method, a target and a version");
  if (version != "HTTP/1.1" && version != "HTTP/1.0")
    return Refuse(505, "only HTTP/1.0 and HTTP/1.1 are understood");

  // head_ collects what is handed on. Header lines that reach the end of the loop below are added
  // as they came; those that `continue` are left out, because framing is settled here and
  // TakeRequest writes its own length.
  head_ = requestLine + "\r\n";
  size_t hosts = 0;
  std::string contentLength;
  bool hasContentLength = false;
  std::vector<std::string> codings;
  bool hasTransferEncoding = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string name, value;
    if (!SplitField(lines[i], &name, &value))
      return Refuse(400,
                    "header line " + std::to_string(i) + " is not a name, a colon and a value");
    if (!IsFieldValue(value)) return Refuse(400, "header '" + name + "' holds a control character");
    if (name == "host") {
      ++hosts;
    } else if (name == "content-length") {
      // Repeated (in one line or several), it must say the same each time.
      const std::vector<std::string> values = ListElements(value);
      if (values.empty()) return Refuse(400, "Content-Length is empty");
      for (const std::string& each : values) {
        if (!std::all_of(each.begin(), each.end(), [](char c) { return c >= '0' && c <= '9'; }))
          return Refuse(400, "Content-Length '" + each + "' is not a number");
        // Values are compared as text: "5, 5" passes, while "5, 05" is refused although the
        // numbers are equal.
        if (hasContentLength && each != contentLength)
          return Refuse(400, "the request has two different Content-Length values");
        contentLength = each;
        hasContentLength = true;
      }
      continue;
    } else if (name == "transfer-encoding") {
      hasTransferEncoding = true;
      // Codings from repeated lines are gathered in order, as if one list, because the checks
      // below depend on which comes last.
      for (const std::string& coding : ListElements(value)) codings.push_back(Lower(coding));
      continue;
    } else if (name == "expect") {
      if (Lower(value) != "100-continue")
        return Refuse(417, "the only expectation understood is 100-continue");
      expectsContinue_ = true;
      continue;
    } else if (name == "content-encoding" && Lower(value) != "identity") {
      return Refuse(415, "a body with a content coding ('" + value + "') is not taken");
    }
    head_ += lines[i] + "\r\n";
  }
  if (hosts > 1) return Refuse(400, "the request names more than one host");
  if (hosts == 0 && version == "HTTP/1.1") return Refuse(400, "the request names no host");

  if (hasTransferEncoding) {
    // With both headers, two readers could disagree on where the body ends, so neither is
    // preferred.
    if (hasContentLength)
      return Refuse(400, "the request has both Content-Length and Transfer-Encoding");
    if (version == "HTTP/1.0") return Refuse(400, "an HTTP/1.0 request has Transfer-Encoding");
    // Unless chunked comes last, the end of the body cannot be found: "chunked, gzip" gets 400.
    // "gzip, chunked" could be framed but not decoded, and gets 501 below.
    if (codings.empty() || codings.back() != "chunked")
      return Refuse(400, "the request's last transfer coding is not chunked");
    if (codings.size() > 1) return Refuse(501, "only the chunked transfer coding is understood");
    state_ = State::kChunkSize;
    return Progress::kNeedMore;
  }
  // Leading zeros are dropped so that the digit count reflects the size: "0042" becomes "42", and
  // "000" or no header at all becomes empty, meaning no body.
  const std::string digits =
      contentLength.substr(std::min(contentLength.size(), contentLength.find_first_not_of('0')));
  // The digit count is tested first because stoull throws on a number too large for it; nine
  // digits fit. A declared body is thus at most 999999999 bytes, whatever the limit.
  if (digits.size() > 9 || (!digits.empty() && std::stoull(digits) > limits_.body))
    return Refuse(413, "the body is larger than " + std::to_string(limits_.body / 1024) + " KiB");
  left_ = digits.empty() ? 0 : static_cast<size_t>(std::stoull(digits));
  state_ = State::kBody;
  return Progress::kNeedMore;
}

GHttpRequestReader::Progress GHttpRequestReader::ParseChunkSize(const std::string& line) {
  size_t digits = 0;
  uint64_t size = 0;
  bool tooLarge = false;
  for (; digits < line.size(); ++digits) {
    const char c = line[digits];
    int value = 0;
    if (c >= '0' && c <= '9') {
      value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value = c - 'A' + 10;
    } else {
      break;
    }
    size = size * 16 + static_cast<uint64_t>(value);
    if (size > limits_.body) tooLarge = true;
    // Holding the size just past the limit keeps a long run of digits from wrapping round to a
    // small number. With a limit of 4096, "FFFF" reaches 65535 at its fourth digit and is set to
    // 4097. Parsing goes on so that a malformed line still gets 400 rather than 413.
    if (tooLarge) size = limits_.body + 1;
  }
  // Extensions (";name=value") may follow the size; they are passed over.
  const std::string rest = Trimmed(line.substr(digits));
  // "1a;x" stops after two digits with size 1 * 16 + 10 = 26 and the rest ";x", which passes. An
  // empty line or a leading blank has no digits and is refused.
  if (digits == 0 || (!rest.empty() && rest[0] != ';') || !IsFieldValue(rest))
    return Refuse(400, "a chunk's size is not a hexadecimal number");
  // The subtraction cannot wrap, since every earlier chunk passed this test before its data was
  // stored. With 4000 of 4096 bytes held, a chunk of "60" (96) fits and "61" (97) is refused
  // before its data is read.
  if (tooLarge || size > limits_.body - body_.size())
    return Refuse(413, "the body is larger than " + std::to_string(limits_.body / 1024) + " KiB");
  left_ = static_cast<size_t>(size);
  // The chunk of size 0 has no data and no CRLF of its own to check, so it goes directly to the
  // trailers, whose blank line ends the request.
  state_ = size == 0 ? State::kTrailers : State::kChunkData;
  return Progress::kNeedMore;
}

GHttpRequestReader::Progress GHttpRequestReader::ParseTrailer(const std::string& line) {
  if (line.empty()) {
    state_ = State::kDone;
    return Progress::kComplete;
  }
  // The 2 stands for the CRLF that Frame cut off, so trailers are measured as they were sent.
  trailerBytes_ += line.size() + 2;
  ++trailerLines_;
  if (trailerBytes_ > limits_.head || trailerLines_ > limits_.headerLines)
    return Refuse(431, "the request's trailers are too many or too large");
  std::string name, value;
  // Trailers are checked as strictly as headers although their content is dropped: a malformed
  // line suggests that the framing has gone astray.
  if (!SplitField(line, &name, &value) || !IsFieldValue(value))
    return Refuse(400, "a trailer line is not a name, a colon and a value");
  return Progress::kNeedMore;
}
