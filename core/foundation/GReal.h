// The library's real number, stored as a 4-byte single-precision float.
// The user-mode build computes with a float; the kernel build (zrgfx) with
// an engine float (8 bytes in memory), so that the driver runs no
// floating-point arithmetic of its own.
//
// Code that works in both builds converts with RealFromFloat and RealToFloat
// (identities in the user-mode build).
#pragma once

#if ZR_KERNEL_BUILD

#include "kernel/GKernelReal.h"

using GReal = GKernelReal;

inline GReal RealFromFloat(float value) { return GKernelReal::FromFloat(value); }
inline float RealToFloat(const GReal& value) { return value.ToFloat(); }

#else

using GReal = float;

inline GReal RealFromFloat(float value) { return value; }
inline float RealToFloat(GReal value) { return value; }

static_assert(sizeof(GReal) == 4, "GReal is stored in 4 bytes");

#endif
