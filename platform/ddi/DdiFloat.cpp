/*
 * Does real-number arithmetic on a double kept in the bytes of a FLOATOBJ. The arithmetic calls
 * read their operands through Get, compute in double precision and write the result over the first
 * operand through Put; the getters and comparisons change nothing.
 */
#include "ddi/DdiFloat.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

double Get(const FLOATOBJ* value) {
  // Copying the bytes avoids reading the record through a double pointer, which could break the
  // aliasing rules.
  double result;
  std::memcpy(&result, value, sizeof result);
  return result;
}

void Put(FLOATOBJ* value, double result) { std::memcpy(value, &result, sizeof result); }

}  // namespace

void FLOATOBJ_SetFloat(PFLOATOBJ value, FLOATL bits) {
  Put(value, static_cast<double>(std::bit_cast<float>(bits)));
}

void FLOATOBJ_SetLong(PFLOATOBJ value, LONG integer) { Put(value, static_cast<double>(integer)); }

FLOATL FLOATOBJ_GetFloat(PFLOATOBJ value) {
  return std::bit_cast<FLOATL>(static_cast<float>(Get(value)));
}

LONG FLOATOBJ_GetLong(PFLOATOBJ value) {
  double v = std::trunc(Get(value));
  // These tests must precede the cast, which is undefined for NaN and out-of-range values: 3e9
  // gives INT32_MAX, while -2.7 was already cut to -2.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<LONG>(v);
}

void FLOATOBJ_Add(PFLOATOBJ value, PFLOATOBJ other) { Put(value, Get(value) + Get(other)); }
void FLOATOBJ_Sub(PFLOATOBJ value, PFLOATOBJ other) { Put(value, Get(value) - Get(other)); }
void FLOATOBJ_Mul(PFLOATOBJ value, PFLOATOBJ other) { Put(value, Get(value) * Get(other)); }

void FLOATOBJ_Div(PFLOATOBJ value, PFLOATOBJ other) {
  // A divisor of -0.0 compares equal to 0.0 too.
  double divisor = Get(other);
  Put(value, divisor == 0.0 ? 0.0 : Get(value) / divisor);
}

void FLOATOBJ_Neg(PFLOATOBJ value) { Put(value, -Get(value)); }

BOOL FLOATOBJ_Equal(PFLOATOBJ value, PFLOATOBJ other) { return Get(value) == Get(other); }
BOOL FLOATOBJ_LessThan(PFLOATOBJ value, PFLOATOBJ other) { return Get(value) < Get(other); }
BOOL FLOATOBJ_GreaterThan(PFLOATOBJ value, PFLOATOBJ other) { return Get(value) > Get(other); }
