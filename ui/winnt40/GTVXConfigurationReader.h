// GTVXConfigurationReader: one update of a printer's device configuration from
// the device-configuration agent's answers.
//
// GTVXProvider::OpenProvider makes it for the driver context's printer; the
// context calls UpdateDeviceConfiguration once and destroys it. The exchange
// runs through the print queue's printer data, on a handle opened with full
// access: the reader writes a request marker under each object's name (DWORD
// kNoAnswer for numbers, an empty REG_SZ for names, a zero-length REG_BINARY
// for memory), sets "KQrdbUpdateRequest", sends the agent the update and the
// request messages, and reads back what the agent put in place of the markers.
//
// Printer-data conventions: strings are REG_SZ of two bytes per character
// without a terminating NUL (read up to the first NUL or the end); DWORDs are
// 4-byte REG_DWORD values; memory is REG_BINARY. A value of another type,
// another size (for a DWORD) or longer than kAnswerLimit bytes is unreadable.
// A DWORD answer of kNoAnswer means the agent gave none.
//
// The objects asked for come from the configuration: the children of the
// options composite (228) that have a handler (by attribute ID and class ID),
// and the index ranges 232, 233, 234, 236 and 700 for the numbered objects of
// paper-handling devices, input trays, output bins, disks and media names.
//
// Statuses: kSuccess; kFailed (a request not written or an answer not
// readable); kNoHandler; kWrongModel (the reported model is not one the
// configuration accepts, list 230); kAgentFailed (asking the agent failed).
// After a failure GetReason() tells why in one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/GPrinterDataBase.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "win32/WinTypes.h"

class GConfiguration;
class GDriverContextBase;
class GObjectBase;
class GPaperHandlingDevice;
class GTVXProvider;

class GTVXConfigurationReader : public GPrinterDataBase {
 public:
  static constexpr int kSuccess = 0;
  static constexpr int kFailed = 1;
  static constexpr int kNoHandler = 6;
  static constexpr int kWrongModel = 8;
  static constexpr int kAgentFailed = 602;
  // The DWORD request marker, and the answer that means "no answer".
  static constexpr DWORD kNoAnswer = 6400;
  // The longest answer read, in bytes: a longer value counts as unreadable.
  static constexpr DWORD kAnswerLimit = 4096;

  // Opens the context's printer (none without a context) with full access;
  // writes "RegistryAgentName" = "KQTVX" and "KQrdbUpdateRequest" = 0 and
  // reads "MODEL_NAME".
  GTVXConfigurationReader(GTVXProvider* provider, GDriverContextBase* context,
                          const RWWString& portName);
  ~GTVXConfigurationReader() override;
  GTVXConfigurationReader(const GTVXConfigurationReader&) = delete;
  GTVXConfigurationReader& operator=(const GTVXConfigurationReader&) = delete;

  // The model name read at construction is not empty.
  int HasModelName() const override;
  // The request pass, the agent, the answer pass; `checkModel` nonzero
  // requires the reported model to be in list 230.
  int UpdateDeviceConfiguration(GConfiguration* configuration, int32_t checkModel) override;

  const RWCString& GetModelName() const { return modelName_; }
  // Why the last update did not answer kSuccess (one line), or empty.
  const std::string& GetReason() const { return reason_; }

 private:
  enum class Mode { kRequest, kAnswer };

  // Printer data of the queue.
  bool WriteDword(const std::u16string& name, DWORD value);
  bool WriteString(const std::u16string& name, const std::u16string& text);
  bool WriteBinary(const std::u16string& name, const std::vector<BYTE>& bytes);
  std::optional<DWORD> ReadDword(const std::u16string& name);
  std::optional<std::u16string> ReadString(const std::u16string& name);
  std::optional<std::vector<BYTE>> ReadBinary(const std::u16string& name);
  std::optional<std::vector<BYTE>> ReadValue(const std::u16string& name, DWORD type);

  // The handlers; each answers a status.
  int Dispatch(GObjectBase* attribute, Mode mode);
  int Walk(GObjectBase* composite, Mode mode);
  int UpdateOptions(GObjectBase* options, Mode mode);
  int UpdateAvailableMemory(GObjectBase* range, Mode mode);
  int UpdateNumber(GObjectBase* value, const char16_t* name, Mode mode);
  int UpdateMediaNames(GObjectBase* list, Mode mode);
  int UpdateDiskCount(GObjectBase* value, Mode mode);
  int UpdatePaperHandling(GObjectBase* devices, Mode mode);
  int RequestPaperHandling();
  int ReadPaperHandling(GObjectBase* devices);
  int NameOutputBins(GObjectBase* devices);

  // Sends the update and the request message; kSuccess or kAgentFailed.
  int RequestAnswers();
  // Indexes of a range attribute of the configuration (none without it).
  std::vector<int> RangeIndexes(int32_t rangeId) const;
  int Fail(int status, const std::string& reason);
  int Unreadable(const std::u16string& name);

  GTVXProvider* provider_;
  GDriverContextBase* context_;
  RWWString portName_;
  RWWString printerName_;
  HANDLE printer_ = nullptr;
  RWCString modelName_;
  GConfiguration* configuration_ = nullptr;
  int32_t checkModel_ = 0;
  std::string reason_;
};
