// The images a script places, each file read and decoded once while anything
// holds its image, however many operations name it and however its path is
// spelled (files are told apart by device and inode), and kept in a small
// cache between pages, so that a job holds a few images at a time whatever
// the number of pages that place them.
//
// The decoded bytes held at once (the images of the page being read or
// played, and those kept for the pages after it) have a limit: an image that
// would take them past it is refused, naming the file and the numbers; the
// cache gives up the images only it holds before that.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "win32/WinHostProcess.h"
#include "zrprint/GBmpImage.h"

// The decoded image bytes a job may hold at once: two images as large as a
// BMP may be.
inline constexpr size_t kMaxHeldImageBytes = 2 * kMaxBmpDataBytes;

class GImageCache {
 public:
  // Keeps at most `maxImages` images and `maxBytes` bytes of pixels for the
  // pages after the one that placed them; an image larger than that is kept
  // only while an operation holds it. At most `maxHeldBytes` decoded bytes
  // are held at once.
  explicit GImageCache(size_t maxImages = 4, size_t maxBytes = size_t{64} << 20,
                       size_t maxHeldBytes = kMaxHeldImageBytes);

  // The decoded image of the file `path` (a regular file of at most 256 MiB):
  // the one held already when the same file was read before and something
  // still holds it, else read now. Null and a one-line message naming the
  // file when it cannot be read or decoded, when memory runs out, or when
  // its bytes would take what is held past the limit. The image lives as
  // long as any holder keeps it.
  std::shared_ptr<const GBmpImage> Get(const std::string& path, std::string* error);

  // Files decoded so far.
  size_t Decodes() const { return decodes_; }
  // The decoded bytes held now, by operations or by the cache.
  size_t HeldBytes() const { return *held_; }

 private:
  struct Entry {
    WinFileIdentity key;
    std::shared_ptr<const GBmpImage> image;
    size_t bytes = 0;
  };
  // Drops what no holder keeps from `live_`.
  void ForgetReleased();

  size_t maxImages_;
  size_t maxBytes_;
  size_t maxHeldBytes_;
  size_t keptBytes_ = 0;
  size_t decodes_ = 0;
  // Counted down as each image goes, also after the cache itself is gone.
  std::shared_ptr<size_t> held_;
  std::list<Entry> kept_;  // the most recently used first
  std::map<WinFileIdentity, std::weak_ptr<const GBmpImage>> live_;
};
