/*
 * Gives the abstract lock class its out-of-line, defaulted virtual destructor.
 */
#include "device/GLockBase.h"

GLockBase::~GLockBase() = default;
