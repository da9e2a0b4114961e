// A RecordingPeripheral that also records the device operations of the
// drawing attributes (pens, brushes, caps, joins, clips, fill modes, raster
// operations, rendering selectors) in `calls`, under the operation's name
// without its "Apply" prefix, answering statusById[attribute ID].
#pragma once

#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorMap.h"
#include "graphics/GFillMode.h"
#include "graphics/GHalftone.h"
#include "graphics/GJoint.h"
#include "graphics/GPen.h"
#include "graphics/GRasterOperation.h"
#include "tests/core/device/RecordingPeripheral.h"

// Lets a test see which device operation an attribute chose and decide how the device answers.
// Each override passes a fixed name and its attribute to Note, which appends an entry to `calls`
// and returns the status. Both `calls` and `statusById` come from the base class, so these
// operations share one call list with whatever the base records there. A test fills `statusById`
// before it applies the attribute.
class AttributeRecordingPeripheral : public RecordingPeripheral {
 public:
  int16_t ApplyBrush(GBrush* a) override { return Note("Brush", a); }
  int16_t ApplyNoBrush(GNoBrush* a) override { return Note("NoBrush", a); }
  int16_t ApplyCap(GCap* a) override { return Note("Cap", a); }
  int16_t ApplyClipToPage(GClipToPage* a) override { return Note("ClipToPage", a); }
  int16_t ApplyClipToPath(GClipToPath* a) override { return Note("ClipToPath", a); }
  int16_t ApplyClipToRectangle(GClipToRectangle* a) override { return Note("ClipToRectangle", a); }
  int16_t ApplyClipToSingleRectangle(GClipToSingleRectangle* a) override {
    return Note("ClipToSingleRectangle", a);
  }
  int16_t ApplyColorMap(GColorMap* a) override { return Note("ColorMap", a); }
  int16_t ApplyHalftone(GHalftone* a) override { return Note("Halftone", a); }
  int16_t ApplyDashedPen(GDashedPen* a) override { return Note("DashedPen", a); }
  int16_t ApplyNoPen(GNoPen* a) override { return Note("NoPen", a); }
  int16_t ApplyPen(GPen* a) override { return Note("Pen", a); }
  int16_t ApplyFillMode(GFillMode* a) override { return Note("FillMode", a); }
  int16_t ApplyJoint(GJoint* a) override { return Note("Joint", a); }
  int16_t ApplyMiterJoint(GMiterJoint* a) override { return Note("MiterJoint", a); }
  int16_t ApplyRasterOperation(GRasterOperation* a) override { return Note("RasterOperation", a); }

 private:
  // The call is recorded before the status is looked up, so an operation that answers a failure
  // still appears in `calls`. The attribute is dereferenced and must not be null.
  int16_t Note(const char* operation, GAttributeBase* attribute) {
    calls.push_back({operation, attribute->GetId()});
    // Uses find so that asking for an unlisted ID adds no entry to the map; such an ID answers 0.
    const auto found = statusById.find(attribute->GetId());
    return found == statusById.end() ? int16_t{0} : found->second;
  }
};
