// The images a script places, each file read and decoded once while anything
// holds its image, however many operations name it and however its path is
// spelled, and kept in a small cache between pages, so that a job holds a
// few images at a time whatever the number of pages that place them. Files
// are told apart by their identity (WinFileIdentity: device, inode, size and
// modification time) and held open while their image lives (WinHeldFile),
// so a file whose metadata alone changed is not read again, and a file
// deleted and made anew under its name is read afresh. Each spelling is
// asked about once a page (EndPage), not at every operation: a file
// replaced in the middle of a page is placed from the next page on.
//
// The decoded bytes held at once (the images of the page being read or
// played, and those kept for the pages after it) have a limit: an image that
// would take them past it is refused, naming the file and the numbers. The
// images only the cache holds give way first, least recently used first, and
// only when that makes room: an image that would not fit even then leaves
// the cache as it was.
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
  // A page is read or played: the paths named so far are asked about again
  // when next named.
  void EndPage() { files_.Forget(); }

  // Files decoded so far.
  size_t Decodes() const { return decodes_; }
  // The decoded bytes held now, by operations or by the cache.
  size_t HeldBytes() const { return *held_; }

 private:
  struct Entry {
    std::shared_ptr<const WinHeldFile> file;  // the file decoded
    std::shared_ptr<const GBmpImage> image;
    size_t bytes = 0;
  };
  // An image some holder may still keep; its file lives while it does.
  struct Live {
    std::weak_ptr<const GBmpImage> image;
    const WinHeldFile* file = nullptr;
  };
  // Drops what no holder keeps from `live_`.
  void ForgetReleased();
  // Gives up images only the cache holds, least recently used first, until
  // `bytes` more fit under the limit; none when that would not be enough.
  // Whether they fit.
  bool MakeRoom(size_t bytes);

  size_t maxImages_;
  size_t maxBytes_;
  size_t maxHeldBytes_;
  size_t keptBytes_ = 0;
  size_t decodes_ = 0;
  // Counted down as each image goes, also after the cache itself is gone.
  std::shared_ptr<size_t> held_;
  std::list<Entry> kept_;  // the most recently used first
  WinKnownFiles files_;    // the page's spellings
  std::map<WinFileIdentity, Live> live_;
};
