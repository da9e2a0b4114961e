// Chain stages for the printer tests, logging into a shared event log (see
// TestPort.h) so a test sees in which order the printer used them:
// - RecordingBackEnd: a printer-language back end (ID 101 by default) that
//   logs the device operations it receives ("pl:PageEnd"), the states it is
//   asked to apply ("pl:State 256") and the value attributes applied
//   ("pl:Value 160"), answering statusByOperation[name] (0 when absent). The
//   document-start operation is the device base's, logged after it ran.
// - PlaceholderJobControl: a job-control chain (ID 106) that logs the
//   commands it processes by class ID ("jc:Process 705") and the states it is
//   asked to apply, and passes every command on unchanged.
// A stage without a log (one restored from a stream) logs nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GPeripheralComposite.h"
#include "device/GValueAttribute.h"
#include "graphics/GCommandBase.h"
#include "pdl/GPdlDeviceBase.h"

using EventLog = std::vector<std::string>;

class RecordingBackEnd : public GPdlDeviceBase {
 public:
  static constexpr RWClassID kTestClassId = 32101;

  RecordingBackEnd() = default;
  explicit RecordingBackEnd(EventLog* log, const char* name = "Recording back end")
      : GPdlDeviceBase(name, nullptr, nullptr, AttributeId::kPrinterLanguageChain, 0, 6, 2),
        log(log) {}
  RecordingBackEnd(const RecordingBackEnd&) = default;

  RWCollectable* newSpecies() const override { return new RecordingBackEnd; }
  RWCollectable* copy() const override { return new RecordingBackEnd(*this); }
  RWClassID isA() const override { return kTestClassId; }
  static RWCollectable* Create() { return new RecordingBackEnd; }

  void ApplyStateFor(const int32_t& attributeId) override {
    Log("State " + std::to_string(attributeId));
    GPdlDeviceBase::ApplyStateFor(attributeId);
  }
  int16_t OnValue(GValueAttribute* attribute) override {
    return Note("Value " + std::to_string(attribute->GetId()));
  }
  // The drawing attributes are not logged.
  int16_t OnBrush(GBrush*) override { return 0; }
  int16_t OnCap(GCap*) override { return 0; }
  int16_t OnClipToPage(GClipToPage*) override { return 0; }
  int16_t OnClipToPath(GClipToPath*) override { return 0; }
  int16_t OnClipToRectangle(GClipToRectangle*) override { return 0; }
  int16_t OnClipToSingleRectangle(GClipToSingleRectangle*) override { return 0; }
  int16_t OnColorMap(GColorMap*) override { return 0; }
  int16_t OnDashedPen(GDashedPen*) override { return 0; }
  int16_t OnFillMode(GFillMode*) override { return 0; }
  int16_t OnHalftone(GHalftone*) override { return 0; }
  int16_t OnJoint(GJoint*) override { return 0; }
  int16_t OnMiterJoint(GMiterJoint*) override { return 0; }
  int16_t OnNoBrush(GNoBrush*) override { return 0; }
  int16_t OnNoPen(GNoPen*) override { return 0; }
  int16_t OnPen(GPen*) override { return 0; }
  int16_t OnRasterOperation(GRasterOperation*) override { return 0; }
  int16_t OnTransform(GTransformAttribute*) override { return 0; }
  int16_t PlayDocumentStart(GDocumentStart* command) override {
    const int16_t status = GPdlDeviceBase::PlayDocumentStart(command);
    const int16_t chosen = Note("DocumentStart");
    return status != 0 ? status : chosen;
  }
  int16_t PlayDocumentEnd(GDocumentEnd* c) override {
    GPdlDeviceBase::PlayDocumentEnd(c);
    return Note("DocumentEnd");
  }
  int16_t PlayPageStart(GPageStart*) override { return Note("PageStart"); }
  int16_t PlayPageEnd(GPageEnd*) override { return Note("PageEnd"); }
  int16_t PlayJobAbort(GJobAbort* c) override {
    GPdlDeviceBase::PlayJobAbort(c);
    return Note("JobAbort");
  }
  int16_t PlayPassThrough(GPassThroughCommand*) override { return Note("PassThrough"); }
  int16_t PlayReserved(GCommandBase*) override { return Note("Drawing"); }
  int16_t PlayError(GErrorCommand*) override { return Note("Error"); }

  void RemoveDownloadedFont(const RWCString&) override {}
  int16_t SetPenRasterPaint(GRasterPaint*) override { return 0; }
  int16_t SetPenColor(GColorPaint*) override { return 0; }
  int16_t SetBrushRasterPaint(GRasterPaint*) override { return 0; }
  int16_t SetBrushColor(GColorPaint*) override { return 0; }

  // The values the device base keeps for the back ends.
  using GPdlDeviceBase::GetAuxiliaryA;
  using GPdlDeviceBase::GetPathDepth;
  using GPdlDeviceBase::SetAuxiliaryA;
  using GPdlDeviceBase::SetDocumentStarted;
  using GPdlDeviceBase::SetJobValue;
  using GPdlDeviceBase::SetPathDepth;

  EventLog* log = nullptr;
  std::map<std::string, int16_t> statusByOperation;

 private:
  void Log(const std::string& event) {
    if (log != nullptr) log->push_back("pl:" + event);
  }
  int16_t Note(const std::string& operation) {
    Log(operation);
    const auto found = statusByOperation.find(operation);
    return found == statusByOperation.end() ? int16_t{0} : found->second;
  }
};

class PlaceholderJobControl : public GPeripheralComposite {
 public:
  explicit PlaceholderJobControl(EventLog* log)
      : GPeripheralComposite("Job control", nullptr, nullptr, AttributeId::kJobControlChain, 0, 6,
                             2),
        log(log) {}

  GCommandBase* ProcessCommand(GCommandBase* command) override {
    if (log != nullptr && command != nullptr)
      log->push_back("jc:Process " + std::to_string(command->isA()));
    return command;
  }
  void ApplyStateFor(const int32_t& attributeId) override {
    if (log != nullptr) log->push_back("jc:State " + std::to_string(attributeId));
  }

  EventLog* log;
};
