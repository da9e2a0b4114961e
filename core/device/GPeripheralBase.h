// GPeripheralBase: a stage of the device chain, and the device operations
// through which commands and attributes reach it.
//
// Every object that receives job and drawing commands (the printer object and
// its chains, the page filters, the add-on proxies, the printer-language back
// ends) derives from this class. It is itself an attribute, so peripherals can
// sit in configurations and states and be applied to other peripherals.
//
// Double dispatch: a command plays itself on a peripheral by calling the one
// Play... operation of its class; an attribute applies itself (ApplyTo) by
// calling the one Apply... operation of its class. Each device operation takes
// the command or attribute (not owned: the caller keeps it) and returns a
// 16-bit status, 0 for success; any other value is an error number the caller
// turns into an error command. The defaults here do nothing and return 0,
// except that the document and page operations move the mode (idle, in
// document, in page). A back end or filter overrides the operations it acts
// on; nothing checks the order of the mode changes.
//
// Play(command) and Apply(attribute) are non-virtual entries that pick the
// device operation by the argument's static type and call it; ApplyTo and
// the commands call the virtual operations directly.
#pragma once

#include <cstdint>

#include "GAttributeBase.h"

// Commands (with the class IDs whose play operation calls each device
// operation in brackets).
class GArcGraphic;               // 652
class GChordGraphic;             // 654
class GCommandBase;              // 601, the reserved operation
class GDocumentEnd;              // 706
class GDocumentStart;            // 705
class GDownloadFace;             // 806
class GDownloadHeaderCommand;    // 610
class GEllipseGraphic;           // 655
class GEndScanLine;              // 703
class GErrorCommand;             // 714
class GJobAbort;                 // 713
class GPageEnd;                  // 710
class GPageStart;                // 709
class GPassThroughCommand;       // 608
class GPathGraphic;              // 603
class GPieGraphic;               // 656
class GPolyBezierGraphic;        // 653
class GPolyBezierToGraphic;      // 662
class GPolyLineGraphic;          // 658
class GPolyLineToGraphic;        // 663
class GPolygonGraphic;           // 657
class GRasterGraphic;            // 604, and GPreScaledRasterGraphic 609
class GRectangleGraphic;         // 659
class GRoundedRectangleGraphic;  // 660
class GScanLineGraphic;          // 661
class GStartScanLine;            // 702
class GTextGraphic;              // 801
class GTextStringGraphic;        // 804

// Attributes and back ends applied as attributes.
class GBrush;                  // 251
class GCap;                    // 301
class GClipToPage;             // 503
class GClipToPath;             // 502
class GClipToRectangle;        // 501
class GClipToSingleRectangle;  // 504
class GColorMap;               // 791
class GDashedPen;              // 203
class GEnumAttribute;          // 764, and GMediaPool 1006
class GFillMode;               // 102
class GHalftone;               // 790
class GJoint;                  // 351
class GMedia;                  // 1002
class GMiterJoint;             // 352
class GNoBrush;                // 252
class GNoPen;                  // 202
class GOcelin;                 // 767, PCL XL back end
class GPcl5e;                  // 788, PCL 5e back end
class GPen;                    // 201
class GPJL;                    // 769, job-control layer
class GPostScript;             // 768, PostScript back end
class GRangeAttribute;         // 762
class GRasterOperation;        // 401
class GStringAttribute;        // 776
class GTransformAttribute;     // 103
class GTray;                   // 1001
class GValueAttribute;         // 763

class GPeripheralBase : public GAttributeBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GPeripheralBase;

  // Values of the mode.
  static constexpr int32_t kModeIdle = 0;
  static constexpr int32_t kModeInDocument = 1;
  static constexpr int32_t kModeInPage = 2;

  GPeripheralBase();
  explicit GPeripheralBase(const int32_t& attributeId);
  // The copy starts idle.
  GPeripheralBase(const GPeripheralBase& other);
  GPeripheralBase& operator=(const GPeripheralBase& other);
  ~GPeripheralBase() override;

  // True for 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  // Slot order: after Assign and ApplyTo come the chain operations
  // (ProcessCommand through GetStateFor: states, configuration, reset, name,
  // command playing, listeners), then the mode operations below.
  virtual void EnterDocument();
  virtual void EnterPage();
  virtual void EnterIdle();
  // (GetState, GetDefaultState, GetConfiguration and GetName belong here.)
  virtual int IsInDocument() const;
  virtual int IsInPage() const;
  // (QueryPageHandling, GetPageScale and GetPageHandlingFlags belong here.)

  // Device operations for commands, in slot order.
  virtual int16_t PlayArc(GArcGraphic* command);
  virtual int16_t PlayChord(GChordGraphic* command);
  virtual int16_t PlayEllipse(GEllipseGraphic* command);
  virtual int16_t PlayEndScanLine(GEndScanLine* command);
  virtual int16_t PlayPath(GPathGraphic* command);
  virtual int16_t PlayPie(GPieGraphic* command);
  virtual int16_t PlayPolyBezier(GPolyBezierGraphic* command);
  virtual int16_t PlayPolyBezierTo(GPolyBezierToGraphic* command);
  virtual int16_t PlayPolyLine(GPolyLineGraphic* command);
  virtual int16_t PlayPolyLineTo(GPolyLineToGraphic* command);
  virtual int16_t PlayPolygon(GPolygonGraphic* command);
  virtual int16_t PlayRectangle(GRectangleGraphic* command);
  virtual int16_t PlayRaster(GRasterGraphic* command);
  virtual int16_t PlayRoundedRectangle(GRoundedRectangleGraphic* command);
  virtual int16_t PlayScanLine(GScanLineGraphic* command);
  virtual int16_t PlayStartScanLine(GStartScanLine* command);
  virtual int16_t PlayTextString(GTextStringGraphic* command);
  virtual int16_t PlayDownloadFace(GDownloadFace* command);
  // Default: EnterDocument, 0.
  virtual int16_t PlayDocumentStart(GDocumentStart* command);
  // Default: EnterIdle, 0.
  virtual int16_t PlayDocumentEnd(GDocumentEnd* command);
  // Default: EnterPage, 0.
  virtual int16_t PlayPageStart(GPageStart* command);
  // Default: EnterDocument, 0.
  virtual int16_t PlayPageEnd(GPageEnd* command);
  // Default: EnterIdle, 0. The output channel is not held at this level yet;
  // a peripheral that owns its channel closes it here (without deleting it)
  // and returns the close status.
  virtual int16_t PlayJobAbort(GJobAbort* command);
  virtual int16_t PlayError(GErrorCommand* command);
  virtual int16_t PlayPassThrough(GPassThroughCommand* command);
  virtual int16_t PlayDownloadHeader(GDownloadHeaderCommand* command);
  virtual int16_t PlayText(GTextGraphic* command);
  // No command class calls it.
  virtual int16_t PlayReserved(GCommandBase* command);

  // Device operations for attributes, in slot order.
  virtual int16_t ApplyBrush(GBrush* attribute);
  virtual int16_t ApplyCap(GCap* attribute);
  virtual int16_t ApplyClipToPage(GClipToPage* attribute);
  virtual int16_t ApplyClipToPath(GClipToPath* attribute);
  virtual int16_t ApplyClipToRectangle(GClipToRectangle* attribute);
  virtual int16_t ApplyClipToSingleRectangle(GClipToSingleRectangle* attribute);
  virtual int16_t ApplyColorMap(GColorMap* attribute);
  virtual int16_t ApplyDashedPen(GDashedPen* attribute);
  virtual int16_t ApplyFillMode(GFillMode* attribute);
  virtual int16_t ApplyHalftone(GHalftone* attribute);
  virtual int16_t ApplyJoint(GJoint* attribute);
  virtual int16_t ApplyMiterJoint(GMiterJoint* attribute);
  virtual int16_t ApplyNoBrush(GNoBrush* attribute);
  virtual int16_t ApplyNoPen(GNoPen* attribute);
  virtual int16_t ApplyPen(GPen* attribute);
  virtual int16_t ApplyRasterOperation(GRasterOperation* attribute);
  virtual int16_t ApplyValue(GValueAttribute* attribute);
  virtual int16_t ApplyString(GStringAttribute* attribute);
  virtual int16_t ApplyEnum(GEnumAttribute* attribute);
  virtual int16_t ApplyRange(GRangeAttribute* attribute);
  virtual int16_t ApplyOcelinBackEnd(GOcelin* backEnd);
  virtual int16_t ApplyPcl5eBackEnd(GPcl5e* backEnd);
  virtual int16_t ApplyPostScriptBackEnd(GPostScript* backEnd);
  // No attribute class of the library calls it; the printer object implements
  // it.
  virtual int16_t ApplyJobControlLayer(GPJL* jobControl);
  virtual int16_t ApplyMedia(GMedia* attribute);
  virtual int16_t ApplyTray(GTray* attribute);
  virtual int16_t ApplyTransform(GTransformAttribute* attribute);

  // Non-virtual entries: each calls the device operation for its argument's
  // class and returns its status. The reserved operation has none.
  int16_t Play(GArcGraphic* command) { return PlayArc(command); }
  int16_t Play(GChordGraphic* command) { return PlayChord(command); }
  int16_t Play(GEllipseGraphic* command) { return PlayEllipse(command); }
  int16_t Play(GEndScanLine* command) { return PlayEndScanLine(command); }
  int16_t Play(GPathGraphic* command) { return PlayPath(command); }
  int16_t Play(GPieGraphic* command) { return PlayPie(command); }
  int16_t Play(GPolyBezierGraphic* command) { return PlayPolyBezier(command); }
  int16_t Play(GPolyBezierToGraphic* command) { return PlayPolyBezierTo(command); }
  int16_t Play(GPolyLineGraphic* command) { return PlayPolyLine(command); }
  int16_t Play(GPolyLineToGraphic* command) { return PlayPolyLineTo(command); }
  int16_t Play(GPolygonGraphic* command) { return PlayPolygon(command); }
  int16_t Play(GRectangleGraphic* command) { return PlayRectangle(command); }
  int16_t Play(GRasterGraphic* command) { return PlayRaster(command); }
  int16_t Play(GRoundedRectangleGraphic* command) { return PlayRoundedRectangle(command); }
  int16_t Play(GScanLineGraphic* command) { return PlayScanLine(command); }
  int16_t Play(GStartScanLine* command) { return PlayStartScanLine(command); }
  int16_t Play(GTextStringGraphic* command) { return PlayTextString(command); }
  int16_t Play(GDownloadFace* command) { return PlayDownloadFace(command); }
  int16_t Play(GDocumentStart* command) { return PlayDocumentStart(command); }
  int16_t Play(GDocumentEnd* command) { return PlayDocumentEnd(command); }
  int16_t Play(GPageStart* command) { return PlayPageStart(command); }
  int16_t Play(GPageEnd* command) { return PlayPageEnd(command); }
  int16_t Play(GJobAbort* command) { return PlayJobAbort(command); }
  int16_t Play(GErrorCommand* command) { return PlayError(command); }
  int16_t Play(GPassThroughCommand* command) { return PlayPassThrough(command); }
  int16_t Play(GDownloadHeaderCommand* command) { return PlayDownloadHeader(command); }
  int16_t Play(GTextGraphic* command) { return PlayText(command); }

  int16_t Apply(GBrush* attribute) { return ApplyBrush(attribute); }
  int16_t Apply(GCap* attribute) { return ApplyCap(attribute); }
  int16_t Apply(GClipToPage* attribute) { return ApplyClipToPage(attribute); }
  int16_t Apply(GClipToPath* attribute) { return ApplyClipToPath(attribute); }
  int16_t Apply(GClipToRectangle* attribute) { return ApplyClipToRectangle(attribute); }
  int16_t Apply(GClipToSingleRectangle* attribute) { return ApplyClipToSingleRectangle(attribute); }
  int16_t Apply(GColorMap* attribute) { return ApplyColorMap(attribute); }
  int16_t Apply(GDashedPen* attribute) { return ApplyDashedPen(attribute); }
  int16_t Apply(GFillMode* attribute) { return ApplyFillMode(attribute); }
  int16_t Apply(GHalftone* attribute) { return ApplyHalftone(attribute); }
  int16_t Apply(GJoint* attribute) { return ApplyJoint(attribute); }
  int16_t Apply(GMiterJoint* attribute) { return ApplyMiterJoint(attribute); }
  int16_t Apply(GNoBrush* attribute) { return ApplyNoBrush(attribute); }
  int16_t Apply(GNoPen* attribute) { return ApplyNoPen(attribute); }
  int16_t Apply(GPen* attribute) { return ApplyPen(attribute); }
  int16_t Apply(GRasterOperation* attribute) { return ApplyRasterOperation(attribute); }
  int16_t Apply(GValueAttribute* attribute) { return ApplyValue(attribute); }
  int16_t Apply(GStringAttribute* attribute) { return ApplyString(attribute); }
  int16_t Apply(GEnumAttribute* attribute) { return ApplyEnum(attribute); }
  int16_t Apply(GRangeAttribute* attribute) { return ApplyRange(attribute); }
  int16_t Apply(GOcelin* backEnd) { return ApplyOcelinBackEnd(backEnd); }
  int16_t Apply(GPcl5e* backEnd) { return ApplyPcl5eBackEnd(backEnd); }
  int16_t Apply(GPostScript* backEnd) { return ApplyPostScriptBackEnd(backEnd); }
  int16_t Apply(GPJL* jobControl) { return ApplyJobControlLayer(jobControl); }
  int16_t Apply(GMedia* attribute) { return ApplyMedia(attribute); }
  int16_t Apply(GTray* attribute) { return ApplyTray(attribute); }
  int16_t Apply(GTransformAttribute* attribute) { return ApplyTransform(attribute); }

 private:
  // Not persisted; a copy starts idle.
  int32_t mode_ = kModeIdle;
};

// The typed iterator over a peripheral composite's configured children: after
// construction or Reset, call Advance until it returns 0 and read Current
// after each call that returned 1. It is never deleted through this base (the
// destructor is not virtual), so it is protected here.
class GPeripheralIteratorBase {
 public:
  virtual GPeripheralBase* Current() = 0;
  // Puts `peripheral` in place of the current child.
  virtual void Insert(GPeripheralBase* peripheral) = 0;
  virtual int Advance() = 0;
  virtual void Reset() = 0;

 protected:
  GPeripheralIteratorBase() = default;
  GPeripheralIteratorBase(const GPeripheralIteratorBase&) = default;
  GPeripheralIteratorBase& operator=(const GPeripheralIteratorBase&) = default;
  ~GPeripheralIteratorBase() = default;
};

// An iterator over nothing: Current gives null, Advance 0, the rest do nothing.
class GNullPeripheralIterator final : public GPeripheralIteratorBase {
 public:
  GPeripheralBase* Current() override { return nullptr; }
  void Insert(GPeripheralBase*) override {}
  int Advance() override { return 0; }
  void Reset() override {}
};
