// GLiveObjects: small ids for objects that the pages of one settings
// document share through 16-bit status settings (a drawing surface, the
// watermark editing state, the quick-set state).
//
// A status setting can be copied by a snapshot and put back by a revert long
// after the object it named was deleted, so an address stored there could
// point at freed memory, and on 64-bit Linux it would not fit in two 16-bit
// words anyway. Instead an object is registered while it lives and its id is
// stored; an id that is no longer registered, or was registered for another
// kind of object, finds nothing. Ids are never handed out twice in a process.
#pragma once

#include <cstdint>

class GLiveObjects {
 public:
  enum class Kind : uint8_t {
    kSurfaceBitmap,
    kSurfaceContext,
    kSurfaceOldObject,
    kWatermarkState,
    kQuickSetState,
  };

  // A new nonzero id for a live object (never 0, which status settings use
  // for "none"); 0 when the object is null or the ids are exhausted.
  static uint32_t Register(Kind kind, void* object);
  // The object registered under the id for that kind, else null.
  static void* Find(Kind kind, uint32_t id);
  // Forgets the id; the id is never handed out again.
  static void Unregister(uint32_t id);

  // The two 16-bit halves of an id as status settings store them, and back.
  static uint16_t HighWord(uint32_t id) { return static_cast<uint16_t>(id >> 16); }
  static uint16_t LowWord(uint32_t id) { return static_cast<uint16_t>(id & 0xFFFFu); }
  static uint32_t Join(uint16_t high, uint16_t low) {
    return (static_cast<uint32_t>(high) << 16) | low;
  }

  // A typed look-up: Find<GState>(Kind::kWatermarkState, id).
  template <typename T>
  static T* Find(Kind kind, uint32_t id) {
    return static_cast<T*>(Find(kind, id));
  }
};
