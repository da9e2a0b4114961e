#include "GDriverContextBase.h"

GDriverContextBase::~GDriverContextBase() = default;
