/*
 * Writes a job's bytes through one output stream whose buffer is attached when a job begins and
 * detached when it ends. A non-null buffer_ means the file is open, and failed_ keeps a failure
 * beyond the buffer's life; nothing resets it. The base class handles the job state and the PJL
 * brackets, which come back through Write, so the file must be open before the base begins a job
 * and until it has ended it.
 */
#include "foundation/GFileChannel.h"

#include <ios>
#include <utility>

#include "foundation/GStatusCodes.h"
#include "foundation/GStringConversion.h"
#include "rw/RWCString.h"
#include "rw/RWFile.h"

// The file comes from the process's file system (RWFile.h).
void GFileChannel::OpenFile(const char* name) {
  buffer_ = open_ ? open_() : RWFile::FileSystem().Open(name, RWFileAccess::kTruncate);
  if (buffer_ == nullptr) {
    failed_ = true;
    return;
  }
  // Attaching a buffer also clears the stream's error bits, including the bad state a null buffer
  // leaves.
  file_.rdbuf(buffer_.get());
}

bool GFileChannel::IsOpen() const { return buffer_ != nullptr; }

// A failure of the stream stays recorded after the file is closed, as a file
// stream's would.
void GFileChannel::CloseFile() {
  file_.flush();
  // Must be read before the detach, since a null buffer sets the stream's bad bit by itself. For
  // the same reason Failed looks at the stream only while a buffer is attached.
  if (file_.fail()) failed_ = true;
  file_.rdbuf(nullptr);
  buffer_.reset();
}

bool GFileChannel::Failed() const { return failed_ || (buffer_ != nullptr && file_.fail()); }

GFileChannel::GFileChannel(const RWWString& portName) : GJobChannel(portName) {}

GFileChannel::GFileChannel(const RWWString& portName,
                           std::function<std::unique_ptr<std::streambuf>()> open)
    : GJobChannel(portName), open_(std::move(open)) {}

GFileChannel::~GFileChannel() {
  // Done here because the base destructor can no longer reach this class's Write.
  if (GetState() == kInJob) EndJob();
}

int16_t GFileChannel::BeginJob(const RWWString& jobName, int32_t pjl) {
  if (GetState() != kIdle) return Status::kFailed;
  SetCount(0);
  RWCString fileName;
  WideToNarrow(GetPortName(), fileName);
  OpenFile(fileName.data());
  if (Failed()) return Status::kFailed;
  return GJobChannel::BeginJob(jobName, pjl);
}

int16_t GFileChannel::Write(const char* data, int32_t length, int32_t& written) {
  written = 0;
  if (GetState() != kInJob || !IsOpen()) return Status::kFailed;
  if (length < 0 || (data == nullptr && length > 0)) return Status::kFailed;
  const std::streamoff before = file_.tellp();
  file_.write(data, length);
  const std::streamoff after = file_.tellp();
  // A failed stream reports position -1; what it took before then is lost to
  // the count.
  if (before >= 0 && after > before) written = static_cast<int32_t>(after - before);
  AddToCount(static_cast<uint32_t>(written));
  return Failed() ? Status::kFailed : Status::kSuccess;
}

int16_t GFileChannel::EndJob() {
  if (GJobChannel::EndJob() != 0) return Status::kFailed;
  if (!IsOpen()) return Status::kSuccess;
  CloseFile();
  return Failed() ? Status::kFailed : Status::kSuccess;
}

int16_t GFileChannel::Close() {
  if (IsOpen()) {
    file_.flush();
    CloseFile();
  }
  // For an open job the base calls this class's EndJob; a PJL end bracket is then refused by Write
  // because the file is closed, and that status is ignored.
  GJobChannel::Close();
  return Status::kSuccess;
}

int32_t GFileChannel::IsUsable() { return Failed() ? 0 : 1; }
