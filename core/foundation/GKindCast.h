// GKindCast: dynamic_cast for the drawing path's hot loops, remembered per
// class.
//
// Every drawing command walks its bundle and the device tree, asking of each
// object whether it is an attribute, a peripheral or a command. dynamic_cast
// answers by walking the class's base list, comparing type names as strings
// where the classes come from different libraries; that costs hundreds of
// instructions a time. Yet for every object of one most-derived class the
// answer is the same: either "not of that kind" or the same pointer
// adjustment. GKindCast asks dynamic_cast once per class and keeps the answer
// in a small table per target class, keyed by the object's type_info.
//
// The table has a fixed number of slots. A class looks for its entry in
// the slot its type_info hashes to and in the next few; a class found in
// none of them is cast again and takes an empty one of them, or the first
// when all are taken. Each slot is one 64-bit word (type_info address in the
// high 48 bits, the adjustment in the low 16), written and read whole, so
// threads may share the table.
#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace g_kind_cast {

inline constexpr uint32_t kSlots = 64;
// The slots a class may use: its own and the next ones.
inline constexpr uint32_t kProbes = 4;
// The low 16 bits of a slot whose class is not of the target kind.
inline constexpr uint64_t kNotOfKind = 0xFFFF;
// Adjustments are kept biased by this, in 0 .. 0xFFFE.
inline constexpr int64_t kBias = 0x8000;

// The top bits of a Fibonacci hash of the address: type_info objects of
// neighbouring classes, a few dozen bytes apart, land in different slots.
inline uint32_t SlotOf(uintptr_t type) {
  return static_cast<uint32_t>((static_cast<uint64_t>(type) * 0x9E3779B97F4A7C15ull) >> 58);
}

}  // namespace g_kind_cast

// `object` as a T, or null when it is null or not a T; the same answer as
// dynamic_cast<T*>(object).
template <class T, class From>
T* GKindCast(From* object) {
  using namespace g_kind_cast;
  if (object == nullptr) return nullptr;
  static std::atomic<uint64_t> slots[kSlots];
  const auto type = reinterpret_cast<uintptr_t>(&typeid(*object));
  const uint32_t first = SlotOf(type);
  std::atomic<uint64_t>* empty = nullptr;
  auto* bytes = reinterpret_cast<char*>(const_cast<std::remove_const_t<From>*>(object));
  for (uint32_t probe = 0; probe < kProbes; ++probe) {
    std::atomic<uint64_t>& slot = slots[(first + probe) % kSlots];
    const uint64_t entry = slot.load(std::memory_order_relaxed);
    if (entry == 0) {
      empty = &slot;
      break;
    }
    if ((entry >> 16) != type) continue;
    const uint64_t low = entry & 0xFFFF;
    if (low == kNotOfKind) return nullptr;
    return reinterpret_cast<T*>(bytes + (static_cast<int64_t>(low) - kBias));
  }
  T* cast = dynamic_cast<T*>(object);
  // Only addresses that fit in 48 bits and adjustments that fit in 16 are
  // kept; anything else is cast afresh each time.
  if ((type >> 48) != 0) return cast;
  uint64_t low = kNotOfKind;
  if (cast != nullptr) {
    const int64_t adjustment =
        reinterpret_cast<char*>(const_cast<std::remove_const_t<T>*>(cast)) - bytes;
    if (adjustment < -kBias || adjustment >= kBias - 1) return cast;
    low = static_cast<uint64_t>(adjustment + kBias);
  }
  std::atomic<uint64_t>& slot = empty != nullptr ? *empty : slots[first];
  slot.store(static_cast<uint64_t>(type) << 16 | low, std::memory_order_relaxed);
  return cast;
}
