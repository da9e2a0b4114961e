// GErrorRecord: one reported error with the moment it was recorded.
//
// A plain value; the arguments come in the fatal-error reporter's order (kind,
// error ID, message, source line, source file).
#pragma once

#include <cstdint>

#include "rw/RWCString.h"
#include "rw/RWDate.h"
#include "rw/RWTime.h"

class GErrorRecord {
 public:
  GErrorRecord(int32_t kind, int16_t errorId, RWCString message, int16_t sourceLine,
               RWCString sourceFile);
  virtual ~GErrorRecord();

  int32_t GetKind() const { return kind_; }
  int16_t GetErrorId() const { return errorId_; }
  int32_t GetUserValue() const { return userValue_; }
  int32_t SetUserValue(int32_t value) { return userValue_ = value; }
  const RWDate& GetDate() const { return date_; }
  const RWTime& GetTime() const { return time_; }
  const RWCString& GetMessage() const { return message_; }
  int16_t GetSourceLine() const { return sourceLine_; }
  const RWCString& GetSourceFile() const { return sourceFile_; }

 private:
  int32_t kind_;
  int16_t errorId_;
  int32_t userValue_ = 0;
  RWDate date_;
  RWTime time_;
  RWCString message_;
  int16_t sourceLine_;
  RWCString sourceFile_;
};
