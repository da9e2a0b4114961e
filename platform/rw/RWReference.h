// A reference count. Stand-in difference: the count is atomic, so no mutex is
// needed around its changes.
#pragma once

#include <atomic>
#include <cstdint>

class RWReference {
 public:
  RWReference() = default;
  RWReference(const RWReference&) : count_(0) {}  // a copy starts with no references
  RWReference& operator=(const RWReference&) { return *this; }

  void addReference() { count_.fetch_add(1, std::memory_order_relaxed); }
  // Returns the references left after this one is removed.
  uint32_t removeReference() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  uint32_t references() const { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<uint32_t> count_{0};
};
