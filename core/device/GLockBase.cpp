#include "GLockBase.h"

GLockBase::~GLockBase() = default;
