// Pages of a script kept in a compact binary form in an anonymous temporary
// file: the script reader checks and converts each page once, writes it
// here, and hands the pages out again from here while the job prints,
// instead of reading the script's text a second time. The process holds one
// page at a time whatever the length of the script; the file is gone when
// the spool is.
//
// A page is its operations in order; an operation is its kind, a mask of
// the fields that differ from a default operation, and those fields, each
// number as the 8 bytes of its double, so a page comes back bit for bit as
// it went in. The decoded images are not kept: a bitmap operation comes back
// with its file name and no image, for the reader to take from its cache.
// Private to the script reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zrprint/GPrintScript.h"

// The page's bytes appended to `out`.
void EncodeSpoolPage(const GScriptPage& page, std::string* out);

// A digest of a page's bytes as the spool writes them: a page read again
// from the script is held against the page checked by it. A 64-bit hash,
// which tells an edited page from the one checked but is no defence
// against a page made to match it.
class GSpoolDigest {
 public:
  void Add(const char* bytes, size_t count);
  uint64_t Value() const;

 private:
  uint64_t state_ = 0x243F6A8885A308D3;
  uint64_t count_ = 0;
};

// The digest of the page's bytes (as Append writes them); `scratch` is room
// for one operation's bytes, kept from page to page by the caller.
uint64_t SpoolPageDigest(const GScriptPage& page, std::string* scratch);

// The page written by EncodeSpoolPage as `bytes`, into `*page`, whose
// operations' storage is reused. False when the bytes do not hold a whole
// page (every count and length is checked against what is left).
bool DecodeSpoolPage(const uint8_t* bytes, size_t size, GScriptPage* page);

class GPageSpool {
 public:
  GPageSpool() = default;
  ~GPageSpool();
  GPageSpool(const GPageSpool&) = delete;
  GPageSpool& operator=(const GPageSpool&) = delete;

  // Makes the temporary file; false when none can be made.
  bool Create();
  // Writes the page after the others; false when the file cannot be
  // written. `*digest` is SpoolPageDigest's of the page, written or not.
  bool Append(const GScriptPage& page, uint64_t* digest);
  // Back to the first page; false when the file cannot be read.
  bool Rewind();
  // The next page into `*page`; false at the end or when the file cannot
  // be read or does not hold what was written.
  bool Next(GScriptPage* page);

 private:
  std::FILE* file_ = nullptr;
  std::string encoded_;
  std::vector<uint8_t> read_;
};
