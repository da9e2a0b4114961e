#include "zrprint/GImageCache.h"

#include <algorithm>
#include <new>

#include "zrprint/GMessageText.h"

namespace {

size_t DecodedBytes(const GBmpImage& image) {
  return image.bits.size() + image.palette.size() * sizeof(uint32_t);
}

}  // namespace

GImageCache::GImageCache(size_t maxImages, size_t maxBytes, size_t maxHeldBytes)
    : maxImages_(maxImages),
      maxBytes_(maxBytes),
      maxHeldBytes_(maxHeldBytes),
      held_(std::make_shared<size_t>(0)) {}

void GImageCache::ForgetReleased() {
  for (auto it = live_.begin(); it != live_.end();) {
    if (it->second.image.expired()) {
      it = live_.erase(it);
    } else {
      ++it;
    }
  }
}

bool GImageCache::MakeRoom(size_t bytes) {
  if (bytes > maxHeldBytes_) return false;
  // What giving up every image only the cache holds would free: an image an
  // operation holds too stays held, so dropping it frees nothing.
  size_t freeable = 0;
  for (const Entry& entry : kept_) {
    if (entry.image.use_count() == 1) freeable += entry.bytes;
  }
  if (*held_ - std::min(freeable, *held_) + bytes > maxHeldBytes_) return false;
  for (auto it = kept_.end(); *held_ + bytes > maxHeldBytes_ && it != kept_.begin();) {
    --it;
    if (it->image.use_count() != 1) continue;
    keptBytes_ -= it->bytes;
    it = kept_.erase(it);
  }
  return *held_ + bytes <= maxHeldBytes_;
}

std::shared_ptr<const GBmpImage> GImageCache::Get(const std::string& path, std::string* error) {
  const WinFileIdentity key = files_.Identify(path);
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (!it->file->Is(key)) continue;
    kept_.splice(kept_.begin(), kept_, it);
    return kept_.front().image;
  }
  if (const auto found = live_.find(key); found != live_.end()) {
    // The image keeps its file: while it lives, so does the pointer.
    auto image = found->second.image.lock();
    if (image != nullptr && found->second.file->Is(key)) return image;
    if (image == nullptr) live_.erase(found);
  }

  std::shared_ptr<const GBmpImage> image;
  std::shared_ptr<const WinHeldFile> entryFile;
  size_t bytes = 0;
  try {
    auto decoded = std::make_unique<GBmpImage>();
    // Kept under the identity of the file read, which the page's later
    // operations naming the path then find.
    std::shared_ptr<const WinHeldFile> file;
    if (!ReadBmpFile(path, decoded.get(), error, &file)) return nullptr;
    files_.Learn(path, file->Identity());
    ++decodes_;
    bytes = DecodedBytes(*decoded);
    if (!MakeRoom(bytes)) {
      *error = "image file '" + Escaped(path) + "': its " + std::to_string(bytes) +
               " decoded bytes with the " + std::to_string(*held_) +
               " bytes of the images held already are more than the " +
               std::to_string(maxHeldBytes_) + " bytes of images a page may hold";
      return nullptr;
    }
    // Counted before the holder is made: a holder that cannot be made
    // deletes the image through its deleter, which counts it out again.
    *held_ += bytes;
    std::shared_ptr<size_t> held = held_;
    image = std::shared_ptr<const GBmpImage>(decoded.release(),
                                             [held, bytes, file](const GBmpImage* gone) mutable {
                                               *held -= bytes;
                                               delete gone;
                                               file.reset();  // not when the weak holders go
                                             });
    if (live_.size() >= 64) ForgetReleased();
    live_.insert_or_assign(file->Identity(), Live{image, file.get()});
    entryFile = std::move(file);
  } catch (const std::bad_alloc&) {
    *error = "image file '" + Escaped(path) + "': out of memory reading or decoding it";
    return nullptr;
  }

  if (maxImages_ == 0 || bytes > maxBytes_) return image;
  while (!kept_.empty() && (kept_.size() >= maxImages_ || keptBytes_ + bytes > maxBytes_)) {
    keptBytes_ -= kept_.back().bytes;
    kept_.pop_back();
  }
  kept_.push_front(Entry{std::move(entryFile), image, bytes});
  keptBytes_ += bytes;
  return image;
}
