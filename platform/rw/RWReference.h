// A reference count. Stand-in difference: the count is atomic, so no mutex is
// needed around its changes.
//
// Counts change on every hold of a drawing command's objects, thousands of
// times a page, and a locked read-modify-write costs many times a plain one.
// While the process has a single thread (the C library's own flag, which
// turns false before a second thread starts, so everything done before
// happens before that thread runs) nothing else can see the count change
// half-way, and it is read and written as plain values; with threads the
// count changes by atomic steps.
#pragma once

#include <sys/single_threaded.h>

#include <atomic>
#include <cstdint>

// True while the process has one thread only.
inline bool RWSingleThreaded() { return __libc_single_threaded != 0; }

class RWReference {
 public:
  RWReference() = default;
  RWReference(const RWReference&) : count_(0) {}  // a copy starts with no references
  RWReference& operator=(const RWReference&) { return *this; }

  void addReference() {
    if (RWSingleThreaded()) {
      count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      return;
    }
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  // Returns the references left after this one is removed.
  uint32_t removeReference() {
    if (RWSingleThreaded()) {
      const uint32_t left = count_.load(std::memory_order_relaxed) - 1;
      count_.store(left, std::memory_order_relaxed);
      return left;
    }
    return count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  }
  uint32_t references() const { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<uint32_t> count_{0};
};
