/*
 * Carries the events of one print job to an optional plug-in library. GJobNotifier makes a
 * GKeysPlugin for each job and forwards pages and the end to it; a null plugin_ turns those calls
 * into no-ops. GKeysPlugin loads the library when a job begins and frees it when the job ends or
 * is refused. Its nonzero job_ number marks a job that the plug-in accepted.
 */
#include "ui/winnt40/GJobNotifier.h"

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GConfiguration.h"
#include "device/GDriverContextBase.h"
#include "foundation/GLibraryIdentity.h"
#include "foundation/GObjectBase.h"

namespace {

// Attribute 434 of the printer's configuration: a value the plug-in reads as
// it likes.
constexpr int32_t kPluginDeviceValueId = 434;
constexpr int32_t kDefaultPluginDeviceValue = 2;
constexpr char16_t kApplicationName[] = u"Application";

void Put16(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Low half first, so 0x10008 is written as 08 00 01 00.
void Put32(uint8_t* bytes, uint32_t value) {
  Put16(bytes, value);
  Put16(bytes + 2, value >> 16);
}

template <typename Function>
Function Resolve(HMODULE module, const char* name) {
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

// Only the name is copied. Sharing module_ would make two objects free the same library reference.
GKeysPlugin& GKeysPlugin::operator=(const GKeysPlugin& other) {
  if (this != &other) {
    Unload();
    name_ = other.name_;
  }
  return *this;
}

int32_t GKeysPlugin::Load() {
  Unload();
  module_ = LoadLibraryW(name_.c_str());
  if (module_ == nullptr) return 0;
  beginJob_ = Resolve<BeginJobFunction>(module_, "ksBeginJob");
  beginJobEx_ = Resolve<BeginJobExFunction>(module_, "ksBeginJobEx");
  endPage_ = Resolve<EndPageFunction>(module_, "ksEndPage");
  endJob_ = Resolve<EndJobFunction>(module_, "ksEndJob");
  // One begin function is enough, but a library without the page or end function is let go at
  // once, so later calls find either a full binding or none.
  if ((beginJob_ == nullptr && beginJobEx_ == nullptr) || endPage_ == nullptr ||
      endJob_ == nullptr) {
    Unload();
    return 0;
  }
  return 1;
}

// The function pointers lead into the library, so they are cleared together with it. Repeated
// calls do nothing more, which lets Load, EndJob and the destructor call this freely.
void GKeysPlugin::Unload() {
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
  job_ = 0;
  beginJob_ = nullptr;
  beginJobEx_ = nullptr;
  endPage_ = nullptr;
  endJob_ = nullptr;
}

int32_t GKeysPlugin::BeginJob(const char16_t* application, const char16_t* document,
                              const char16_t* printer, const char16_t* output,
                              const char16_t* output2, const JobRecord* record) {
  if (Load() == 0) return 0;
  job_ = 0;
  // ksBeginJobEx wins when both exist, and its refusal is not retried with ksBeginJob. A null
  // record calls neither, leaves job_ at 0 and so ends in the unload below.
  if (record != nullptr && beginJobEx_ != nullptr) {
    job_ = beginJobEx_(application, document, printer, output, output2, record->data());
  } else if (record != nullptr && beginJob_ != nullptr) {
    job_ = beginJob_(document, output, output2, record->data());
  }
  if (job_ == 0) {
    Unload();
    return 0;
  }
  return 1;
}

int32_t GKeysPlugin::EndPage() {
  if (job_ == 0 || endPage_ == nullptr) return 0;
  uint8_t page[kPageRecordSize] = {};
  Put16(page, kPageRecordSize);
  // The plug-in's own answer is ignored; 1 means only that the record was passed on.
  endPage_(job_, page);
  return 1;
}

int32_t GKeysPlugin::EndJob(int32_t aborted) {
  if (job_ == 0 || endJob_ == nullptr) {
    Unload();
    return 0;
  }
  endJob_(job_, aborted != 0 ? 1 : 0);
  job_ = 0;
  Unload();
  return 1;
}

GKeysPlugin::JobRecord GJobNotifier::BuildJobRecord(GObjectBase* settings,
                                                    GObjectBase* configuration) {
  // The record starts zeroed, so bytes 0 to 3 and 14 to 27 need no writes.
  GKeysPlugin::JobRecord record{};
  uint32_t version = 0;
  uint32_t revision = 0;
  GetLibraryVersion(version, revision);
  GObjectBase* jobOptions =
      settings != nullptr ? settings->FindById(AttributeId::kJobOptions) : nullptr;
  Put32(&record[4], 4);
  Put16(&record[8], version >> 16);
  Put16(&record[10], static_cast<uint32_t>(IntegerValueIn(jobOptions, AttributeId::kCopies, 1)));
  Put16(&record[12], static_cast<uint32_t>(IntegerValueIn(configuration, kPluginDeviceValueId,
                                                          kDefaultPluginDeviceValue)));
  Put32(&record[28], revision);
  return record;
}

void GJobNotifier::BeginJob(GDriverContextBase* context, GObjectBase* settings,
                            const DOCINFOW* document) {
  // Dropped before the context check, so a call with a null context also leaves no plug-in behind.
  plugin_.reset();
  if (context == nullptr) return;
  plugin_ = std::make_unique<GKeysPlugin>(kKeysPluginName);
  const GKeysPlugin::JobRecord record = BuildJobRecord(settings, context->GetDeviceConfiguration());
  // These copies must live until the plug-in's begin call returns, because output and printer name
  // are passed as pointers into them.
  const std::u16string port = context->GetPortName().str();
  const std::u16string printer = context->GetPrinterName().str();
  const char16_t* output =
      document != nullptr && document->lpszOutput != nullptr ? document->lpszOutput : port.c_str();
  const char16_t* name = document != nullptr ? document->lpszDocName : nullptr;
  if (plugin_->BeginJob(kApplicationName, name, printer.c_str(), output, output, &record) == 0)
    plugin_.reset();
}

void GJobNotifier::EndPage() {
  if (plugin_ != nullptr) plugin_->EndPage();
}

// Common end for both outcomes. The plug-in is dropped whatever EndJob answers, so a second end or
// abort for the same job does nothing.
void GJobNotifier::Finish(int32_t aborted) {
  if (plugin_ == nullptr) return;
  plugin_->EndJob(aborted);
  plugin_.reset();
}

void GJobNotifier::EndJob() { Finish(0); }

void GJobNotifier::AbortJob() { Finish(1); }
