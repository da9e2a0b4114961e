// GFileChannel: a job channel that writes the job into the file its port name
// names (created or truncated, binary). The spooler provider opens one for a
// document that has no printer handle; the user-mode services object uses one
// for its spooler stand-in.
//
// Call order as for every GJobChannel:
// - BeginJob resets the count and opens the file; 1 when the channel is not
//   idle or the file cannot be created (the channel stays idle and IsUsable
//   answers 0 from then on). Then the base's BeginJob (PJL bracket).
// - Write answers 1 with nothing written outside a job or once the file is
//   closed. The written count is how far the file position moved, so bytes
//   the stream took before a failure are still counted.
// - EndJob: the base's EndJob; when that fails (not in a job, or the PJL
//   bracket went out short) the answer is 1 and the file stays open.
//   Otherwise the file is closed, and the answer is 1 when closing it failed
//   to flush, else 0.
// - Close flushes and closes the file first, so an open job's PJL end bracket
//   is not written; the channel is closed for good.
// - The destructor ends a job that is still open.
//
// The file comes from the process's file system (RWFile::FileSystem): in the
// graphics driver the engine's, where the port name is an NT path the engine
// maps into its file space.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>

#include "foundation/GJobChannel.h"

class GFileChannel : public GJobChannel {
 public:
  // The port name is the file's name; the file is not opened yet.
  explicit GFileChannel(const RWWString& portName);
  // The same, the file opened (created or emptied) at each BeginJob by
  // `open` instead of by its name: a caller that reaches the file through a
  // folder it checked. Null from `open` is a file that cannot be created.
  GFileChannel(const RWWString& portName, std::function<std::unique_ptr<std::streambuf>()> open);
  ~GFileChannel() override;

  int16_t BeginJob(const RWWString& jobName, int32_t pjl) override;
  int16_t Write(const char* data, int32_t length, int32_t& written) override;
  int16_t EndJob() override;
  int16_t Close() override;
  // 1 while the file stream reports no failure, else 0.
  int32_t IsUsable() override;

 private:
  void OpenFile(const char* name);
  bool IsOpen() const;
  void CloseFile();
  bool Failed() const;

  std::function<std::unique_ptr<std::streambuf>()> open_;
  std::unique_ptr<std::streambuf> buffer_;
  std::ostream file_{nullptr};
  bool failed_ = false;
};
