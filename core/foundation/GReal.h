// The library's real number: a 4-byte float, stored as a 4-byte float.
#pragma once

using GReal = float;
static_assert(sizeof(GReal) == 4, "GReal is stored in 4 bytes");
