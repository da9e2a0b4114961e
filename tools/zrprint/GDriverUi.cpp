/*
 * Sends document events to the driver's user-interface library through its DrvDocumentEvent
 * export. Load must come first, then CreateDcPre, which opens the device context; Send answers
 * kFailure while there is no export or open context.
 */
#include "zrprint/GDriverUi.h"

#include <utility>

GDriverUi::~GDriverUi() {
  // Both events run code in the library, so they must precede FreeLibrary.
  CreateDcPost();
  if (open_) DeleteDeviceContext();
  if (module_ != nullptr) FreeLibrary(module_);
}

bool GDriverUi::Load() {
  // A repeated call loads nothing, so one FreeLibrary balances one LoadLibraryW.
  if (module_ != nullptr) return IsLoaded();
  module_ = LoadLibraryW(kDriverUiLibraryName);
  if (module_ == nullptr) return false;
  event_ = reinterpret_cast<DocumentEventFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(module_, "DrvDocumentEvent")));
  return event_ != nullptr;
}

int GDriverUi::Send(int escape, ULONG inSize, void* input, ULONG outSize, void* output) {
  if (event_ == nullptr || !open_) return kFailure;
  return event_(printer_, dc_, escape, inSize, input, outSize, output);
}

bool GDriverUi::CreateDcPre(HANDLE printer, const std::u16string& device, void* devMode,
                            void** forDriver) {
  *forDriver = devMode;
  if (event_ == nullptr) return false;
  printer_ = printer;
  std::u16string driverName = kDriverUiLibraryName;
  std::u16string deviceName = device;
  DOCEVENT_CREATEDCPRE create{driverName.data(), deviceName.data(), static_cast<DEVMODEW*>(devMode),
                              FALSE};
  void* stamped = nullptr;
  // Calls the export directly, since Send would refuse while open_ is not yet set.
  const int created =
      event_(printer_, nullptr, kCreateDcPre, sizeof create, &create, sizeof stamped, &stamped);
  if (created == kFailure) return false;
  // An unsupported CREATEDCPRE keeps no device context open.
  open_ = created == kSuccess;
  postPending_ = open_;
  if (open_ && stamped != nullptr) *forDriver = stamped_ = stamped;
  return true;
}

int GDriverUi::CreateDcPost() {
  if (!postPending_) return kUnsupported;
  // Cleared before sending, so each successful CreateDcPre gets at most one post event.
  postPending_ = false;
  void* stamped = std::exchange(stamped_, nullptr);
  return Send(kCreateDcPost, sizeof stamped, &stamped, 0, nullptr);
}

int GDriverUi::StartDoc(const std::u16string& title) {
  // Kept in a member because document_ points into its text after this call returns.
  title_ = title;
  document_ = DOCINFOW{static_cast<int>(sizeof(DOCINFOW)),
                       title_.empty() ? nullptr : title_.c_str(), nullptr, nullptr, 0};
  DOCINFOW* pointer = &document_;
  return Send(kStartDoc, sizeof pointer, &pointer, 0, nullptr);
}

int GDriverUi::StartDocPost() { return Send(kStartDocPost, 0, nullptr, 0, nullptr); }
int GDriverUi::StartPage() { return Send(kStartPage, 0, nullptr, 0, nullptr); }
int GDriverUi::EndPage() { return Send(kEndPage, 0, nullptr, 0, nullptr); }
int GDriverUi::EndDoc() { return Send(kEndDoc, 0, nullptr, 0, nullptr); }
int GDriverUi::EndDocPost() { return Send(kEndDocPost, 0, nullptr, 0, nullptr); }
int GDriverUi::AbortDoc() { return Send(kAbortDoc, 0, nullptr, 0, nullptr); }

int GDriverUi::DeleteDeviceContext() {
  const int result = Send(kDeleteDc, 0, nullptr, 0, nullptr);
  // Closed whatever the answer, so the destructor does not send the event again.
  open_ = false;
  return result;
}
