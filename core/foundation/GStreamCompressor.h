// GStreamCompressor: packs a whole input stream into one zlib stream and
// unpacks one again. Used for the settings object in the DEVMODE's private
// area, so the packed form has no framing of its own: exactly one RFC 1950
// stream (header, deflate data, Adler-32), and the caller takes the packed
// size from the output position.
//
// Both operations read the input from its start to its end (it must be
// seekable) and answer 1 on success, 0 on failure. Nothing throws.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

class GStreamCompressor {
 public:
  // Expansion never produces more than this many bytes: the settings object
  // is packed from a 4096-byte buffer, so anything longer is damage.
  static constexpr uint32_t kMaxExpandedSize = 16000;

  // Compresses the whole input and writes it at the start of `out`. Fails,
  // writing nothing and leaving the output's state and position as they were,
  // when the input is empty or does not get smaller, or when the output cannot
  // be positioned at the end of the packed bytes: a fixed area too small, or a
  // growing stream (std::ostringstream) holding fewer bytes than that.
  // Both throw std::bad_alloc when memory runs out: that is no fault of
  // the bytes.
  static int Compress(std::istream& in, std::ostream& out);
  // Expands the zlib stream at the start of the input (bytes after its end are
  // ignored) and writes the bytes at the output's current position. Fails
  // without writing on a damaged stream or on more than kMaxExpandedSize
  // bytes. Also fails when the output does not take every byte; a fixed area
  // then holds as many of them as fit.
  static int Expand(std::istream& in, std::ostream& out);
};
