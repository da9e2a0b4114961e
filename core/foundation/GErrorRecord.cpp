/*
 * Stamps an error with the current date and time at construction and takes over both strings by
 * moving them from the by-value parameters.
 */
#include "foundation/GErrorRecord.h"

#include <utility>

GErrorRecord::GErrorRecord(int32_t kind, int16_t errorId, RWCString message, int16_t sourceLine,
                           RWCString sourceFile)
    : kind_(kind),
      errorId_(errorId),
      date_(RWDate::currentDate()),
      time_(RWTime::currentTime()),
      message_(std::move(message)),
      sourceLine_(sourceLine),
      sourceFile_(std::move(sourceFile)) {}

GErrorRecord::~GErrorRecord() = default;
