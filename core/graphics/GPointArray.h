// GPointArray: a list of 16-bit points that either owns its storage or
// borrows the caller's.
//
// The points in use are the Count() points from First(); First() lies at or
// after the start of the storage block, which is what an owned array frees.
// An empty array has count 0 and no storage.
//
// Copying an array is "taking" it, the rule every drawing primitive follows
// for the points it is given: a copy of an owned array owns a copy of the
// points in use; a copy of a borrowed array borrows the same points. A
// borrowed block must stay valid until the holder owns its points
// (MakeOwned) or lets them go.
//
// When storage for a copy cannot be allocated the result is empty rather
// than pointing at a block another owner is about to free.
//
// Up to kInsidePoints owned points are kept inside the array itself instead
// of in a block of their own; moving such an array copies them.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/GPoint16.h"

class GPointArray {
 public:
  GPointArray() = default;
  // Borrows `count` points at `points` (null or 0: empty).
  GPointArray(const GPoint16* points, uint32_t count);
  // An array that owns a copy of `count` points at `points` (empty when
  // there are none or when the copy cannot be allocated).
  static GPointArray CopyOf(const GPoint16* points, uint32_t count);

  // Take the other's points (see above).
  GPointArray(const GPointArray& other);
  GPointArray& operator=(const GPointArray& other);
  // Moves the storage; the source is left empty.
  GPointArray(GPointArray&& other) noexcept;
  GPointArray& operator=(GPointArray&& other) noexcept;
  ~GPointArray();

  static constexpr uint32_t kInsidePoints = 16;

  int32_t IsOwned() const { return owned_ != nullptr || inside_ ? 1 : 0; }
  uint32_t Count() const { return count_; }
  // The first point in use; null when the array is empty.
  const GPoint16* First() const { return count_ != 0 ? first_ : nullptr; }
  // The block that was allocated or borrowed.
  const GPoint16* Storage() const { return storage_; }
  // Point `index` among those in use; null at or beyond Count().
  const GPoint16* At(uint32_t index) const;

  // Reads the first point in use and drops it from the points in use;
  // (0, 0) and nothing changes when the array is empty.
  GPoint16 TakeFront();
  // Copies borrowed points in use into storage of its own. Returns false
  // (the points stay borrowed) when the copy cannot be allocated; true when
  // the array owns its points afterwards or is empty.
  bool MakeOwned();
  // Frees owned storage and leaves the array empty.
  void Clear();

 private:
  // Takes `other` into this (empty) array.
  void TakeFrom(const GPointArray& other);
  // Owns a copy of `count` points at `points` (count > 0); false when the
  // storage cannot be had (then nothing changed).
  bool OwnCopyOf(const GPoint16* points, uint32_t count);
  // Moves `other` into this (empty) array and leaves `other` empty.
  void MoveFrom(GPointArray& other);

  std::unique_ptr<GPoint16[]> owned_;
  const GPoint16* storage_ = nullptr;
  const GPoint16* first_ = nullptr;
  uint32_t count_ = 0;
  // Whether the points in use are owned in insidePoints_.
  bool inside_ = false;
  GPoint16 insidePoints_[kInsidePoints];
};

// Points divided by this give the segments of a poly-Bezier.
inline constexpr uint16_t kPointsPerBezierSegment = 3;
