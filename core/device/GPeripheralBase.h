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
//
// The chain side: a peripheral keeps a current state (the settings in force),
// a default state that Reset returns to (both attribute ID 243) and a
// configuration (ID 198), all shared by counted reference. The current state
// holds three sub-states by attribute ID, which commands' attached states are
// merged into: 244 for drawing commands' bundles, 256 for page commands, 246
// for document commands. ProcessCommand merges, applies what changed and
// plays; the composites that hold a peripheral are its listeners and hear of
// configuration changes. The class is abstract (GetPageHandlingFlags) and not
// registered with the factory.
//
// Persisted form after the attribute level: version word 1; default state,
// current state and configuration in the pointer form; the listener block
// (the byte ':', a 32-bit count, each listener in the pointer form); the name;
// the add-on list ID, kind and mode (int32 each). Mode, channel, enabled
// flag, counter and flag are not persisted: a restored peripheral is idle,
// without cached sub-states. The states are read back shared, so objects
// saved together that shared a state share it again. Listeners are read back
// as plain links to their ancestors in the stored graph; a listener stored as
// a new object, or one that is not an ancestor, fails the stream. A listener block that
// refers to an earlier copy of the list (the byte '@') is never written here
// and fails the stream, as does a listener that is not a peripheral or a
// state of the wrong class.
#pragma once

#include <cstdint>
#include <vector>

#include "device/GAttributeBase.h"
#include "device/GScalePair.h"
#include "foundation/GCountedPtr.h"
#include "rw/RWCString.h"

// Commands (with the class IDs whose play operation calls each device
// operation in brackets).
class GArcGraphic;               // 652
class GChordGraphic;             // 654
class GCommandBase;              // 601: the chain operations, the reserved operation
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

// States and the output channel.
class GConfiguration;
class GJobChannel;
class GState;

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
  static constexpr uint8_t kKindBit = kKindPeripheral;

  // Values of the mode.
  static constexpr int32_t kModeIdle = 0;
  static constexpr int32_t kModeInDocument = 1;
  static constexpr int32_t kModeInPage = 2;

  // Defaults of the add-on values: the configuration's list of add-on library
  // names has attribute ID 64; kind 6 gives a proxy no add-on entry points
  // (0 generic, 1 PCL XL, 2 PCL, 3 PostScript, 4 PJL); mode 2 means this
  // peripheral takes no add-ons.
  static constexpr int32_t kDefaultAddOnListId = 64;
  static constexpr int32_t kDefaultAddOnKind = 6;
  static constexpr int32_t kNoAddOns = 2;

  // Name "", attribute ID 0 (or the given one), a new empty current and
  // default state (ID 243) and configuration (ID 198), enabled, idle, no
  // channel, no listeners, the default add-on values.
  GPeripheralBase();
  explicit GPeripheralBase(const int32_t& attributeId);
  // Stores the name and the add-on values; `configuration` (a new empty one
  // when null) becomes the configuration through SetConfiguration; `state` (a
  // new empty one when null) becomes the default state; then Reset makes the
  // current state a deep copy of it. The peripheral shares both objects by
  // counted reference.
  GPeripheralBase(const RWCString& name, GState* state, GConfiguration* configuration,
                  const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
                  int32_t addOnMode);
  // Copies the name, shares the three states, copies the listener links, the
  // add-on values and the enabled flag. The copy starts idle, without cached
  // sub-states and without a channel. Assignment does the same between
  // existing objects (deleting a channel the target owned).
  GPeripheralBase(const GPeripheralBase& other);
  GPeripheralBase& operator=(const GPeripheralBase& other);
  // Deletes an owned channel and releases the states and listener links.
  ~GPeripheralBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;

  // True for 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The attribute parts are the same, the names byte-equal, equal mode,
  // add-on values and enabled flag, the same listener pointers in the same
  // order, and each of default state, current state and configuration absent
  // in both or IsSame. Not a peripheral: 0.
  int IsSame(const GObjectBase& other) const override;
  // A copy() whose three states are deep clones (fresh reference counts);
  // the caller owns it.
  GObjectBase* Clone() const override;

  // Applied as an attribute: applies every direct child of the current state
  // to `device` (whatever its changed flag), then clears this peripheral's
  // own changed flag. Returns the last nonzero status, or 0; with no current
  // state or a null device, 0 and nothing changes.
  int16_t ApplyTo(GPeripheralBase* device) override;

  // The chain operations.
  //
  // Ownership along a chain: ProcessCommand and PlayCommand take the command
  // they are given and return the command for the next stage. When that is
  // the same object it comes back with its reference count as it was (a
  // command nobody counted can come back with count 0: the caller still owns
  // it). When it is another object (an error command, a replacement, a
  // GNoCommand), the stage has kept or let go of what it was given: a stage
  // that keeps a command holds its own counted reference (after Retain), and
  // one nobody holds any more is deleted.

  // Passes `command` through this peripheral: null, or any command while the
  // peripheral is disabled, comes back unchanged. A composite is walked
  // (PlayComposite). Any other command but GNoCommand and GErrorCommand first
  // has its attached state merged (MergeState) and the changed attributes of
  // the matching sub-state applied (ApplyStateFor), then is played
  // (PlayCommand).
  virtual GCommandBase* ProcessCommand(GCommandBase* command);
  // Writes ID 243 into `state` and shares it as the default state.
  virtual void SetDefaultState(GState* state);
  // Writes ID 243 into `state`, shares it as the current state and clears
  // the cached sub-states. Returns 0.
  virtual int SetState(GState* state);
  // Shares `configuration`, then ConfigurationChanged(this).
  virtual void SetConfiguration(GConfiguration* configuration);
  // Hands the default state to the caller (the object itself when this
  // peripheral held its only reference, else a copy) and puts a new empty
  // state in its place. Null when there was none.
  virtual GState* TakeDefaultState();
  // The same for the current state; the cached sub-states are cleared.
  virtual GState* TakeState();
  // The same for the configuration, then ConfigurationChanged(this).
  virtual GConfiguration* TakeConfiguration();
  // Enables the peripheral, makes the current state a deep clone of the
  // default state, clears the cached sub-states, ConfigurationChanged(this),
  // and lets go of the channel (deleted when owned).
  virtual void Reset();
  virtual void SetName(const RWCString& name);
  // Plays `command` on this device (its Play calls one device operation). A
  // nonzero status turns it into a new GErrorCommand with that number that
  // holds the command as its failed command (see CommandForStatus).
  virtual GCommandBase* PlayCommand(GCommandBase* command);
  // Passes each child of `composite` through ProcessCommand while the
  // peripheral is enabled, putting a different result in the child's place.
  // An error command result stops the walk (the result is dropped and the
  // composite keeps the child it had); a GNoCommand result does not. Returns
  // the composite itself.
  virtual GCommandBase* PlayComposite(GCommandBase* composite);
  // Merges a command's attached state into the sub-state for its ID (see
  // GetStateFor); the state shares what it merges. Null: nothing.
  virtual void MergeState(GAttributeBase* attribute);
  // Applies each changed direct child of the sub-state for `attributeId`, in
  // order. For the graphics sub-state (244) a changed transform attribute
  // (class 103) goes first and then every attribute of the sub-state is sent
  // again (all marked changed, the transform's flag cleared).
  virtual void ApplyStateFor(const int32_t& attributeId);
  // Appends `listener` (not owned).
  virtual void AddListener(GPeripheralBase* listener);
  // Removes the first link to `listener`; nothing when there is none.
  virtual void RemoveListener(GPeripheralBase* listener);
  // Calls ConfigurationChanged(this) on every listener, in list order.
  virtual void ConfigurationChanged(GPeripheralBase* source);
  // For 244 (graphics), 256 (page) and 246 (document): the cached sub-state,
  // else the current state's descendant with that ID (FindById), else a new
  // empty GState with that ID added to the current state; the result is
  // cached. For any other ID: the current state. Null without a current
  // state. The result stays with the current state.
  virtual GState* GetStateFor(const int32_t& attributeId);

  virtual void EnterDocument();
  virtual void EnterPage();
  virtual void EnterIdle();
  // The held objects, no reference added (null when there is none).
  virtual GState* GetState() const;
  virtual GState* GetDefaultState() const;
  virtual GConfiguration* GetConfiguration() const;
  virtual RWCString GetName() const;
  virtual int IsInDocument() const;
  virtual int IsInPage() const;
  // 0: the base handles no pages itself.
  virtual int QueryPageHandling();
  // The page scale for page `pageNumber` under the job and page states;
  // `kind` is an optional out value. The base answers (0.0, 0.0).
  virtual GScalePair GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                                  int32_t* kind);
  // Every concrete peripheral answers it.
  virtual int GetPageHandlingFlags() = 0;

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
  // Default: EnterIdle; when the peripheral owns its channel, closes it
  // (without deleting it) and returns the close status, else 0.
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

  // The status rule of every stage: `command` itself for status 0, else a
  // new GErrorCommand carrying the status that holds `command` as its failed
  // command.
  static GCommandBase* CommandForStatus(int16_t status, GCommandBase* command);

  // A disabled peripheral passes every command on untouched.
  int32_t IsEnabled() const { return enabled_; }
  void Enable() { enabled_ = 1; }
  void Disable() { enabled_ = 0; }

  // A counter and a flag for the derived peripherals; nothing here reads
  // them.
  int32_t GetCounter() const { return counter_; }
  void IncrementCounter() { ++counter_; }
  void ResetCounter() { counter_ = 0; }
  int32_t GetFlag() const { return flag_; }
  void SetFlag() { flag_ = 1; }
  void ClearFlag() { flag_ = 0; }

  // The add-on values (see the constants above).
  int32_t GetAddOnListId() const { return addOnListId_; }
  int32_t GetAddOnKind() const { return addOnKind_; }
  int32_t GetAddOnMode() const { return addOnMode_; }

  // The listeners, in order (not owned).
  uint32_t ListenerCount() const { return static_cast<uint32_t>(listeners_.size()); }
  // Null for an index at or beyond ListenerCount().
  GPeripheralBase* ListenerAt(uint32_t index) const;

  // The output channel the device writes to. When the peripheral owns it
  // (it opened it), it closes and deletes it; otherwise it only uses it.
  GJobChannel* GetChannel() const { return channel_; }
  int32_t OwnsChannel() const { return ownsChannel_; }
  // Uses `channel` from now on, owned or not; a different channel owned
  // before is deleted first.
  void SetChannel(GJobChannel* channel, int32_t owns);
  // Deletes the channel when owned; no channel and not owned afterwards.
  void DropChannel();

 private:
  // A link to a listener: a plain pointer, never owned (the listener is a
  // composite that holds this peripheral).
  struct ListenerLink {
    GPeripheralBase* peripheral;
  };

  void CopyFrom(const GPeripheralBase& other);
  void ReleaseListeners();
  void ClearSubStates();
  // The cache slot for 244, 256 or 246; null for any other ID.
  GState** SubStateSlot(int32_t attributeId);
  // Restores the listener block; false (the stream failed) on bad input.
  bool RestoreListeners(RWvistream& stream, std::vector<ListenerLink>* links);

  RWCString name_;
  GJobChannel* channel_ = nullptr;
  int32_t ownsChannel_ = 0;
  std::vector<ListenerLink> listeners_;
  // Cached children of the current state (owned by it).
  GState* graphicsState_ = nullptr;
  GState* pageState_ = nullptr;
  GState* documentState_ = nullptr;
  // Not persisted; a copy or a restored peripheral starts idle.
  int32_t mode_ = kModeIdle;
  int32_t addOnListId_ = kDefaultAddOnListId;
  int32_t addOnKind_ = kDefaultAddOnKind;
  int32_t addOnMode_ = kNoAddOns;
  GCountedPtr state_;
  GCountedPtr defaultState_;
  GCountedPtr configuration_;
  int32_t enabled_ = 1;
  int32_t counter_ = 0;
  int32_t flag_ = 0;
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
