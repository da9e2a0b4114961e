// GPdlDevice: a printer-language back end as the layers beneath the languages
// see it. Not to be confused with GPdlDeviceBase (core/pdl), the base every
// back end derives from, which implements this interface and decides when the
// back end's device operations run.
//
// The device model finds the back end in the printer's tree by kind (class ID
// 765, answered here, so that every object of that kind is a GPdlDevice) and
// copies and replaces it as a peripheral composite. Beyond that it calls only
// the operations below: the paints make themselves the pen or brush paint,
// a downloaded font books its printer memory and has the printer delete it,
// and the user interface asks which characters the language reserves.
//
// The class is abstract and not registered with the factory. It adds no state
// and no persisted form of its own: a back end's stored form goes on from the
// peripheral composite's.
#pragma once

#include <cstdint>

#include "device/GPeripheralComposite.h"
#include "foundation/GClassIds.h"
#include "rw/RWCString.h"

class GColorPaint;
class GRasterPaint;

class GPdlDevice : public GPeripheralComposite {
 public:
  static constexpr RWClassID kClassId = ClassId::GPdlDeviceBase;

  GPdlDevice() = default;
  // Passes all seven to the composite.
  GPdlDevice(const RWCString& name, GState* state, GConfiguration* configuration,
             const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind, int32_t addOnMode);
  GPdlDevice(const GPdlDevice& other) = default;
  GPdlDevice& operator=(const GPdlDevice& other) = default;
  ~GPdlDevice() override;

  // True for 765 and the composite's kinds (770, 760, 753 and 751).
  int IsKindOf(RWClassID classId) const override;

  // The pen or brush paint: a pattern or a solid colour. Each answers the
  // status of what it sent.
  virtual int16_t SetPenRasterPaint(GRasterPaint* paint) = 0;
  virtual int16_t SetPenColor(GColorPaint* paint) = 0;
  virtual int16_t SetBrushRasterPaint(GRasterPaint* paint) = 0;
  virtual int16_t SetBrushColor(GColorPaint* paint) = 0;

  // Gives `bytes` back to the printer-memory budget (usage never below 0);
  // answers the bytes free. A negative count gives nothing back.
  virtual int32_t ReleasePrinterMemory(int32_t bytes) = 0;
  // Takes `bytes` from the budget, or all that is left when that is less;
  // answers what is left. A negative count takes nothing.
  virtual int32_t ReservePrinterMemory(int32_t bytes) = 0;
  // Has the printer delete a font the back end downloaded.
  virtual void RemoveDownloadedFont(const RWCString& fontName) = 0;

  // 1 when `text` holds a byte the language reserves for its own commands.
  virtual int HasReservedCharacter(const RWCString& text) = 0;
};
