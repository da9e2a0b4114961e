// Basic types of the collectable-object stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

using RWClassID = uint16_t;  // 16-bit class identifier used by the factory
using RWspace = uint32_t;    // byte count of a stored form
using RWBoolean = int;

// Class ID answered by objects that do not name a class of their own.
constexpr RWClassID kRWUnknownClassID = 0x8000;
