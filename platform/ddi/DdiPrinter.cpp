#include "ddi/DdiPrinter.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>

#include "win32/WinFiles.h"
#include "win32/WinHostProcess.h"
#include "win32/WinLastError.h"
#include "win32/WinSpooler.h"
#include "win32/WinTime.h"

namespace {

std::mutex jobMutex;
struct JobOutput {
  int fd = -1;
  uint64_t bytes = 0;
  ULONG failure = 0;
};
std::map<HANDLE, JobOutput>& JobOutputs() {
  static std::map<HANDLE, JobOutput> outputs;
  return outputs;
}
DdiWriteFault nextFault = DdiWriteFault::kNone;

std::atomic<BOOL> aborted{FALSE};

// At a fixed offset from the thread pointer (the engine library is loaded
// with the program): the host reads and clears it around every drawing call.
thread_local ULONG engineLastError __attribute__((tls_model("initial-exec"))) = 0;

// How long a port that said it had room but took nothing is left alone.
constexpr int kPortPauseMilliseconds = 10;

std::mutex timeMutex;
bool timeFixed = false;
TIME_FIELDS fixedTime{};

// Writes all `size` bytes unless the file refuses them or a termination
// signal ends the wait for a port that takes no more (errno EINTR then);
// `*written` counts the bytes that reached it either way. The output is
// open without blocking: a port that is full is waited for here, in a wait
// that the signal ends.
bool WriteAll(int fd, const BYTE* data, DWORD size, DWORD* written) {
  // The last wait said the port had room, yet it took nothing: a device
  // that cannot tell when it has room is given a pause instead.
  bool toldReady = false;
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0 && (errno == EINTR || errno == EAGAIN)) {
      const WinWaitEnd end = WinWaitUnlessTerminated(
          toldReady ? -1 : fd, POLLOUT,
          toldReady ? kPortPauseMilliseconds : kWinTerminationLookMilliseconds);
      if (end == WinWaitEnd::kTerminated) {
        errno = EINTR;
        return false;
      }
      toldReady = end == WinWaitEnd::kReady;
      continue;
    }
    if (done == 0) errno = EIO;
    if (done <= 0) return false;
    toldReady = false;
    data += done;
    size -= static_cast<DWORD>(done);
    *written += static_cast<DWORD>(done);
  }
  return true;
}

// Copies the spooler's error into the engine's after a failed call.
BOOL Forward(BOOL result) {
  if (result == FALSE) EngSetLastError(GetLastError());
  return result;
}

}  // namespace

BOOL DdiSetJobOutput(HANDLE printer, const char* path) {
  if (path == nullptr) return FALSE;
  // Without blocking: a port that is full (or a serial line without its
  // carrier) is waited for in WriteAll, where a termination signal ends the
  // wait; the port never becomes the process's terminal.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return FALSE;
  std::lock_guard<std::mutex> guard(jobMutex);
  try {
    auto [entry, added] = JobOutputs().emplace(printer, JobOutput{fd, 0, 0});
    if (!added) {
      close(entry->second.fd);
      entry->second = JobOutput{fd, 0, 0};
    }
  } catch (const std::bad_alloc&) {
    close(fd);
    return FALSE;
  }
  return TRUE;
}

void DdiCloseJobOutput(HANDLE printer) {
  std::lock_guard<std::mutex> guard(jobMutex);
  auto entry = JobOutputs().find(printer);
  if (entry == JobOutputs().end()) return;
  close(entry->second.fd);
  JobOutputs().erase(entry);
}

uint64_t DdiJobOutputBytes(HANDLE printer) {
  std::lock_guard<std::mutex> guard(jobMutex);
  auto entry = JobOutputs().find(printer);
  return entry == JobOutputs().end() ? 0 : entry->second.bytes;
}

ULONG DdiJobOutputFailure(HANDLE printer) {
  std::lock_guard<std::mutex> guard(jobMutex);
  auto entry = JobOutputs().find(printer);
  return entry == JobOutputs().end() ? 0 : entry->second.failure;
}

void DdiSetNextWriteFault(DdiWriteFault fault) {
  std::lock_guard<std::mutex> guard(jobMutex);
  nextFault = fault;
}

BOOL EngWritePrinter(HANDLE printer, PVOID data, DWORD size, DWORD* written) {
  if (written == nullptr || (data == nullptr && size != 0)) {
    if (written != nullptr) *written = 0;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *written = 0;
  std::lock_guard<std::mutex> guard(jobMutex);
  const DdiWriteFault fault = nextFault;
  nextFault = DdiWriteFault::kNone;
  auto entry = JobOutputs().find(printer);
  if (entry == JobOutputs().end()) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (fault == DdiWriteFault::kFail) {
    EngSetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  const DWORD count = fault == DdiWriteFault::kShort ? size / 2 : size;
  const bool complete = WriteAll(entry->second.fd, static_cast<const BYTE*>(data), count, written);
  entry->second.bytes += *written;
  if (!complete) {
    const ULONG failure = WinTerminationSignal() != 0 ? ERROR_CANCELLED
                          : WinIsNoSpaceError(errno)  ? ERROR_DISK_FULL
                                                      : ERROR_GEN_FAILURE;
    if (entry->second.failure == 0) entry->second.failure = failure;
    EngSetLastError(failure);
    return FALSE;
  }
  return TRUE;
}

BOOL EngGetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  return Forward(GetPrinterW(printer, level, buffer, size, needed));
}

DWORD EngGetPrinterData(HANDLE printer, LPWSTR valueName, DWORD* type, BYTE* data, DWORD size,
                        DWORD* needed) {
  return GetPrinterDataW(printer, valueName, type, data, size, needed);
}

DWORD EngSetPrinterData(HANDLE printer, LPWSTR valueName, DWORD type, BYTE* data, DWORD size) {
  return SetPrinterDataW(printer, valueName, type, data, size);
}

BOOL EngGetForm(HANDLE printer, LPWSTR formName, DWORD level, BYTE* buffer, DWORD size,
                DWORD* needed) {
  return Forward(GetFormW(printer, formName, level, buffer, size, needed));
}

BOOL EngEnumForms(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                  DWORD* returned) {
  return Forward(EnumFormsW(printer, level, buffer, size, needed, returned));
}

BOOL EngCheckAbort(SURFOBJ*) { return aborted.load(); }

void DdiSetAbort(BOOL value) { aborted = value != FALSE ? TRUE : FALSE; }

void EngSetLastError(ULONG error) { engineLastError = error; }

ULONG EngGetLastError() { return engineLastError; }

LONG EngMulDiv(LONG a, LONG b, LONG c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  // Round half away from zero: add half the divisor in the result's
  // direction. |product| < 2^62 and |c| / 2 < 2^30, so nothing overflows.
  const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const int64_t magnitude = (product < 0 ? -product : product) + half;
  const int64_t divisor = c < 0 ? -static_cast<int64_t>(c) : c;
  const int64_t result = (negative ? -1 : 1) * (magnitude / divisor);
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<LONG>(result);
}

void DdiSetLocalTimeForTest(const TIME_FIELDS* time) {
  std::lock_guard<std::mutex> guard(timeMutex);
  timeFixed = time != nullptr;
  if (time != nullptr) fixedTime = *time;
}

void EngQueryLocalTime(TIME_FIELDS* time) {
  if (time == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(timeMutex);
    if (timeFixed) {
      *time = fixedTime;
      return;
    }
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  time->Year = static_cast<CSHORT>(now.wYear);
  time->Month = static_cast<CSHORT>(now.wMonth);
  time->Day = static_cast<CSHORT>(now.wDay);
  time->Hour = static_cast<CSHORT>(now.wHour);
  time->Minute = static_cast<CSHORT>(now.wMinute);
  time->Second = static_cast<CSHORT>(now.wSecond);
  time->Milliseconds = static_cast<CSHORT>(now.wMilliseconds);
  time->Weekday = static_cast<CSHORT>(now.wDayOfWeek);
}
