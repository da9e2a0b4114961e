#include "GCommandRecorder.h"

GCommandRecorder::~GCommandRecorder() = default;
