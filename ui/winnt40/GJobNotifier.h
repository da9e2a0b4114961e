// The job-notification plug-in: an optional library in the driver
// directory (kKeysPluginName) that hears when a job begins, when each of its
// pages ends and when it ends or is aborted. The plug-in is outside the
// driver: a job runs the same with it, without it, or with one that refuses
// the job.
//
// GKeysPlugin binds the library; GJobNotifier (one per UI driver object)
// holds the plug-in of the running job from STARTDOC to ENDDOCPOST or
// ABORTDOC.
//
// Entry points of the plug-in (wide strings are UTF-16, null-terminated; the
// records are little-endian bytes):
//   uint32_t ksBeginJob(doc, output, output, const uint8_t* jobRecord)
//   uint32_t ksBeginJobEx(application, doc, printer, output, output,
//                         const uint8_t* jobRecord)
//   int32_t ksEndPage(uint32_t job, const uint8_t* pageRecord)
//   int32_t ksEndJob(uint32_t job, int32_t aborted)
// A begin answering 0 refuses the job.
//
// Job record, 32 bytes: 32-bit 0 at 0, 32-bit 4 at 4, 16-bit 4 at 8 (the
// high half of the class library's version word 0x40002), 16-bit copies at
// 10 (setting 291 in the job options, 1 when absent), 16-bit value 434 of
// the printer's configuration at 12 (2 when absent), zeros from 14 to 27,
// 32-bit 0x10008 (the library's revision word) at 28.
// Page record, 16 bytes: 16-bit 16 at 0, the rest 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "win32/WinGdi.h"
#include "win32/WinLoader.h"

class GDriverContextBase;
class GObjectBase;

inline constexpr char16_t kKeysPluginName[] = u"libzrkeys32.so";

class GKeysPlugin {
 public:
  static constexpr size_t kJobRecordSize = 32;
  static constexpr size_t kPageRecordSize = 16;
  using JobRecord = std::array<uint8_t, kJobRecordSize>;

  using BeginJobFunction = uint32_t (*)(const char16_t*, const char16_t*, const char16_t*,
                                        const uint8_t*);
  using BeginJobExFunction = uint32_t (*)(const char16_t*, const char16_t*, const char16_t*,
                                          const char16_t*, const char16_t*, const uint8_t*);
  using EndPageFunction = int32_t (*)(uint32_t, const uint8_t*);
  using EndJobFunction = int32_t (*)(uint32_t, int32_t);

  explicit GKeysPlugin(std::u16string name = kKeysPluginName) : name_(std::move(name)) {}
  // Another plug-in of the same name, not loaded.
  GKeysPlugin(const GKeysPlugin& other) : name_(other.name_) {}
  GKeysPlugin& operator=(const GKeysPlugin& other);
  ~GKeysPlugin() { Unload(); }
  bool operator==(const GKeysPlugin& other) const { return name_ == other.name_; }

  // Loads the library and binds it when it has at least one of the begin
  // functions and both the page and end functions: 1. Otherwise nothing
  // stays loaded: 0.
  int32_t Load();
  void Unload();
  bool IsLoaded() const { return module_ != nullptr; }

  // Loads and begins a job, through ksBeginJobEx when the plug-in has it. 1
  // when the plug-in took the job; 0 (and unloaded) when it is missing,
  // incomplete or refused.
  int32_t BeginJob(const char16_t* application, const char16_t* document, const char16_t* printer,
                   const char16_t* output, const char16_t* output2, const JobRecord* record);
  // 1 when a page record went to the running job, else 0.
  int32_t EndPage();
  // Ends the running job (aborted 1, or 0) and unloads: 1, or 0 without a
  // job.
  int32_t EndJob(int32_t aborted);

 private:
  std::u16string name_;
  HMODULE module_ = nullptr;
  uint32_t job_ = 0;
  BeginJobFunction beginJob_ = nullptr;
  BeginJobExFunction beginJobEx_ = nullptr;
  EndPageFunction endPage_ = nullptr;
  EndJobFunction endJob_ = nullptr;
};

class GJobNotifier {
 public:
  // Begins the job with a new plug-in (dropping any left from an earlier
  // job): the document's name, the output (the document's, else the
  // context's port), the context's printer name, and the job record built
  // from `settings` and the printer's configuration. A plug-in that does not
  // take the job is dropped.
  void BeginJob(GDriverContextBase* context, GObjectBase* settings, const DOCINFOW* document);
  void EndPage();
  void EndJob();
  void AbortJob();
  // The plug-in of the running job; null between jobs.
  GKeysPlugin* GetPlugin() const { return plugin_.get(); }

  // The job record for these settings (may be null) and that configuration
  // (may be null).
  static GKeysPlugin::JobRecord BuildJobRecord(GObjectBase* settings, GObjectBase* configuration);

 private:
  void Finish(int32_t aborted);

  std::unique_ptr<GKeysPlugin> plugin_;
};
