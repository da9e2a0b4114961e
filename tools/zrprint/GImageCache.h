// The images a script places, decoded when a page uses them and kept in a
// small cache keyed by file name, so that a job holds a few images at a time
// whatever the number of pages that place them.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "zrprint/GBmpImage.h"

class GImageCache {
 public:
  // Keeps at most `maxImages` images and `maxBytes` bytes of pixels; an
  // image larger than that is decoded for its page and not kept.
  explicit GImageCache(size_t maxImages = 4, size_t maxBytes = size_t{64} << 20);

  // The decoded image of the file `path` (a regular file of at most 256 MiB):
  // the cached one when the file was read before and is still kept, else
  // read now. Null and a one-line message naming the file when it cannot be
  // read or decoded. The image lives as long as any holder keeps it.
  std::shared_ptr<const GBmpImage> Get(const std::string& path, std::string* error);

  size_t Decodes() const { return decodes_; }

 private:
  struct Entry {
    std::string path;
    std::shared_ptr<const GBmpImage> image;
    size_t bytes = 0;
  };
  size_t maxImages_;
  size_t maxBytes_;
  size_t bytes_ = 0;
  size_t decodes_ = 0;
  std::list<Entry> entries_;  // the most recently used first
};
