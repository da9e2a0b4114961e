// A peripheral for the tests: records the device operations it receives and
// answers a status chosen per case.
//
// Attribute operations (value, string, enum, range, transform) go to `calls`
// with the attribute's ID, answering statusById[ID] (0 when absent).
// Command operations go to `commands` with the operation's name and the
// command's address, answering statusByOperation[name] (0 when absent); the
// document and page operations still move the mode as the base does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "device/GEnumAttribute.h"
#include "device/GPeripheralBase.h"
#include "device/GRangeAttribute.h"
#include "device/GStringAttribute.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"

// Feeds nearly every override into one of two private helpers, which append an entry to a log and
// then look up the status to return. The lookup happens on each call, so a status set between two
// calls affects the second one. Document, page and abort operations run the base implementation
// before they are logged. Nothing here clears the logs, so entries build up over the object's life
// unless the test empties them.
class RecordingPeripheral : public GPeripheralBase {
 public:
  // Holds copies of the name and ID, so an entry stays readable after the attribute is destroyed.
  struct Call {
    std::string operation;
    int32_t attributeId;
  };
  // Keeps the address without owning the command; once the command may be gone, use it only for
  // comparison.
  struct CommandCall {
    std::string operation;
    // The command as the operation received it (its most-derived address for
    // every command class with a single base chain).
    const void* command;
  };

  // Neither this nor the page flags query leaves an entry in a log.
  int16_t ApplyTo(GPeripheralBase*) override { return 0; }
  int GetPageHandlingFlags() override { return 0; }

  // The status depends on the ID alone: with statusById[12] = 3, both ApplyValue and ApplyRange
  // answer 3 for an attribute with ID 12.
  int16_t ApplyValue(GValueAttribute* a) override { return Record("Value", a); }
  int16_t ApplyString(GStringAttribute* a) override { return Record("String", a); }
  int16_t ApplyEnum(GEnumAttribute* a) override { return Record("Enum", a); }
  int16_t ApplyRange(GRangeAttribute* a) override { return Record("Range", a); }
  int16_t ApplyTransform(GTransformAttribute* a) override { return Record("Transform", a); }

  int16_t PlayArc(GArcGraphic* c) override { return Note("PlayArc", c); }
  int16_t PlayChord(GChordGraphic* c) override { return Note("PlayChord", c); }
  int16_t PlayEllipse(GEllipseGraphic* c) override { return Note("PlayEllipse", c); }
  int16_t PlayEndScanLine(GEndScanLine* c) override { return Note("PlayEndScanLine", c); }
  int16_t PlayPath(GPathGraphic* c) override { return Note("PlayPath", c); }
  int16_t PlayPie(GPieGraphic* c) override { return Note("PlayPie", c); }
  int16_t PlayPolyBezier(GPolyBezierGraphic* c) override { return Note("PlayPolyBezier", c); }
  int16_t PlayPolyBezierTo(GPolyBezierToGraphic* c) override { return Note("PlayPolyBezierTo", c); }
  int16_t PlayPolyLine(GPolyLineGraphic* c) override { return Note("PlayPolyLine", c); }
  int16_t PlayPolyLineTo(GPolyLineToGraphic* c) override { return Note("PlayPolyLineTo", c); }
  int16_t PlayPolygon(GPolygonGraphic* c) override { return Note("PlayPolygon", c); }
  int16_t PlayRectangle(GRectangleGraphic* c) override { return Note("PlayRectangle", c); }
  int16_t PlayRaster(GRasterGraphic* c) override { return Note("PlayRaster", c); }
  int16_t PlayRoundedRectangle(GRoundedRectangleGraphic* c) override {
    return Note("PlayRoundedRectangle", c);
  }
  int16_t PlayScanLine(GScanLineGraphic* c) override { return Note("PlayScanLine", c); }
  int16_t PlayStartScanLine(GStartScanLine* c) override { return Note("PlayStartScanLine", c); }
  int16_t PlayTextString(GTextStringGraphic* c) override { return Note("PlayTextString", c); }
  int16_t PlayDownloadFace(GDownloadFace* c) override { return Note("PlayDownloadFace", c); }
  int16_t PlayDocumentStart(GDocumentStart* c) override {
    // The base's status is dropped here and in the next three overrides, so a test sees only the
    // status it chose.
    GPeripheralBase::PlayDocumentStart(c);
    return Note("PlayDocumentStart", c);
  }
  int16_t PlayDocumentEnd(GDocumentEnd* c) override {
    GPeripheralBase::PlayDocumentEnd(c);
    return Note("PlayDocumentEnd", c);
  }
  int16_t PlayPageStart(GPageStart* c) override {
    GPeripheralBase::PlayPageStart(c);
    return Note("PlayPageStart", c);
  }
  int16_t PlayPageEnd(GPageEnd* c) override {
    GPeripheralBase::PlayPageEnd(c);
    return Note("PlayPageEnd", c);
  }
  int16_t PlayJobAbort(GJobAbort* c) override {
    const int16_t closed = GPeripheralBase::PlayJobAbort(c);
    const int16_t status = Note("PlayJobAbort", c);
    // A chosen nonzero status wins, otherwise the base's result shows through: chosen 5 and closed
    // 3 give 5, chosen 0 and closed 3 give 3.
    return status != 0 ? status : closed;
  }
  int16_t PlayError(GErrorCommand* c) override { return Note("PlayError", c); }
  int16_t PlayPassThrough(GPassThroughCommand* c) override { return Note("PlayPassThrough", c); }
  int16_t PlayDownloadHeader(GDownloadHeaderCommand* c) override {
    return Note("PlayDownloadHeader", c);
  }
  int16_t PlayText(GTextGraphic* c) override { return Note("PlayText", c); }
  int16_t PlayReserved(GCommandBase* c) override { return Note("PlayReserved", c); }

  // Separate from `commands`, so the order between an attribute operation and a command operation
  // is not kept.
  std::vector<Call> calls;
  std::map<int32_t, int16_t> statusById;
  std::vector<CommandCall> commands;
  // Keys must match the logged name exactly, such as "PlayArc"; a misspelt key has no effect and
  // the operation answers 0.
  std::map<std::string, int16_t> statusByOperation;

 private:
  int16_t Record(const char* operation, GAttributeBase* attribute) {
    // Logged before the lookup, so operations that answer a failure are recorded too. The
    // attribute must not be null.
    calls.push_back({operation, attribute->GetId()});
    // Using find rather than operator[] keeps the lookup from adding entries to the test's map.
    const auto found = statusById.find(attribute->GetId());
    return found == statusById.end() ? int16_t{0} : found->second;
  }
  // Never dereferences the command, so a null pointer is simply logged as null.
  int16_t Note(const char* operation, const void* command) {
    commands.push_back({operation, command});
    const auto found = statusByOperation.find(operation);
    return found == statusByOperation.end() ? int16_t{0} : found->second;
  }
};
