#include "zrprint/GImageCache.h"

GImageCache::GImageCache(size_t maxImages, size_t maxBytes)
    : maxImages_(maxImages), maxBytes_(maxBytes) {}

std::shared_ptr<const GBmpImage> GImageCache::Get(const std::string& path, std::string* error) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path) continue;
    entries_.splice(entries_.begin(), entries_, it);
    return entries_.front().image;
  }
  auto image = std::make_shared<GBmpImage>();
  if (!ReadBmpFile(path, image.get(), error)) return nullptr;
  ++decodes_;
  const size_t bytes = image->bits.size() + image->palette.size() * sizeof(uint32_t);
  if (maxImages_ == 0 || bytes > maxBytes_) return image;
  while (!entries_.empty() && (entries_.size() >= maxImages_ || bytes_ + bytes > maxBytes_)) {
    bytes_ -= entries_.back().bytes;
    entries_.pop_back();
  }
  entries_.push_front(Entry{path, image, bytes});
  bytes_ += bytes;
  return image;
}
