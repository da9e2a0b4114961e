// Engine floats (FLOATOBJ): the engine's real-number services, so that a
// driver computes real numbers without floating-point instructions of its own.
// Single-precision values cross the interface as IEEE-754 bit patterns
// (FLOATL).
//
// Stand-in difference: the value is held as a double in the object's 8
// bytes. Division by zero gives 0; FLOATOBJ_GetLong drops the fraction
// towards zero and clamps to the 32-bit range (not a number gives 0).
#pragma once

#include "ddi/DdiTypes.h"

using PFLOATOBJ = FLOATOBJ*;

void FLOATOBJ_SetFloat(PFLOATOBJ value, FLOATL bits);
void FLOATOBJ_SetLong(PFLOATOBJ value, LONG integer);
FLOATL FLOATOBJ_GetFloat(PFLOATOBJ value);
LONG FLOATOBJ_GetLong(PFLOATOBJ value);

void FLOATOBJ_Add(PFLOATOBJ value, PFLOATOBJ other);
void FLOATOBJ_Sub(PFLOATOBJ value, PFLOATOBJ other);
void FLOATOBJ_Mul(PFLOATOBJ value, PFLOATOBJ other);
void FLOATOBJ_Div(PFLOATOBJ value, PFLOATOBJ other);
void FLOATOBJ_Neg(PFLOATOBJ value);

BOOL FLOATOBJ_Equal(PFLOATOBJ value, PFLOATOBJ other);
BOOL FLOATOBJ_LessThan(PFLOATOBJ value, PFLOATOBJ other);
BOOL FLOATOBJ_GreaterThan(PFLOATOBJ value, PFLOATOBJ other);
