// GPeripheralComposite: a peripheral that holds other peripherals and passes
// every command along them.
//
// Two child lists: the configured list (every child peripheral of the model,
// in order, persisted) and the active list (the enabled children taking part
// in the current document, rebuilt at each document start, not persisted).
// A command goes to each enabled active child in turn, each receiving what
// the previous one returned, and stops at a GNoCommand or GErrorCommand. The
// composite never plays a command on itself.
//
// The composite listens to its configured children. The configuration it
// reports (GetConfiguration) is rebuilt on every ConfigurationChanged: its own
// configuration first, then each configured child's reported configuration,
// all shared.
//
// Add-ons: at document start, unless the add-on mode is 2, each name in the
// add-on list (the object under the add-on list ID in the reported
// configuration, holding GStringAttribute file names) becomes a
// GPeripheralProxy put ahead of the other children; at document end (or job
// abort) the proxies are removed and destroyed, which unloads their
// libraries.
//
// Ownership: AddChild takes what it is given and destroys a non-peripheral
// (unless something still shares it); the removals return an object the
// caller owns (the child itself when the list held its last reference, else a
// copy). Finds and iterators work on the configured list.
//
// Persisted form after the peripheral level: version word 1, the configured
// list, own state, own default state and own configuration, each in the
// pointer form. Restoring appends the stored children without the AddChild
// rules; their stored listener blocks link them to this composite again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "device/GPeripheralBase.h"
#include "foundation/GCountedPtr.h"
#include "foundation/MPersistentComposite.h"

class GPeripheralComposite : public GPeripheralBase {
  G_DECLARE_COLLECTABLE(GPeripheralComposite)

 public:
  static constexpr RWClassID kClassId = ClassId::GPeripheralComposite;

  // Own state and own default state: new empty states (ID 243); own
  // configuration: a new empty one (ID 198); both lists empty.
  GPeripheralComposite();
  explicit GPeripheralComposite(const int32_t& attributeId);
  // Passes everything to the peripheral base: `configuration` becomes the
  // reported configuration object (the first ConfigurationChanged empties
  // and refills it) and `state` the default state. The own members are new,
  // as above.
  GPeripheralComposite(const RWCString& name, GState* state, GConfiguration* configuration,
                       const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
                       int32_t addOnMode);
  // The peripheral part, both lists (children shared) and the own members
  // (shared). The copy is not a listener of the children.
  GPeripheralComposite(const GPeripheralComposite& other);
  GPeripheralComposite& operator=(const GPeripheralComposite& other);
  // Takes this composite off every configured child's listeners first.
  ~GPeripheralComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPeripheralBase::restoreGuts;
  using GPeripheralBase::saveGuts;

  // True for 770, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // Same class, the peripheral parts equal, each own member absent in both or
  // IsSame, and both child lists IsSame.
  int IsSame(const GObjectBase& other) const override;
  // A copy whose states and own members are deep clones (an own state that
  // is the current state stays so), whose active list is empty and whose
  // configured list holds a Clone of each configured child, added through
  // AddChild.
  GObjectBase* Clone() const override;

  // Only peripherals: appends to the configured list, listens to the child,
  // then ConfigurationChanged(this). Anything else is destroyed (unless
  // still shared).
  void AddChild(GObjectBase* child) override;
  // Peripherals only (else null): the configured list's removal (null when
  // absent); the child stops being listened to, then
  // ConfigurationChanged(this).
  GObjectBase* RemoveChild(GObjectBase* child) override;
  // The configured list's removal; when it removes a peripheral, as
  // RemoveChild.
  GObjectBase* RemoveChildById(const int32_t& id) override;
  GObjectBase* RemoveChildByClassId(const RWClassID& classId) override;
  // Every configured child stops being listened to; the configured list is
  // emptied. The reported configuration stays as it is.
  void Clear() override;

  // Forwarded to the configured list.
  GObjectBase* FindById(const int32_t& id) override;
  GObjectBase* FindByClassId(const RWClassID& classId) override;
  GObjectBase* FindSame(GObjectBase* object) override;
  GObjectBase* FindByKind(const RWClassID& classId) override;
  GObjectBase* CollectByClassId(const RWClassID& classId, GObjectBase* list) override;
  GObjectBase* CollectById(const int32_t& id, GObjectBase* list) override;
  GObjectBase* NewListIfId(const int32_t& id) override;
  GObjectBase* NewListIfClassId(const RWClassID& classId) override;
  GObjectBase* CollectByKind(const RWClassID& classId, GObjectBase* list) override;
  GObjectBase* NewListIfKind(const RWClassID& classId) override;
  int IsComposite() const override { return 1; }
  uint32_t Entries() const override { return configured_->Entries(); }
  uint32_t CountObjects() const override { return configured_->CountObjects(); }
  GIteratorBase* CreateIterator() override;

  // A command that is or contains a GDocumentStart: BeginDocument, then the
  // command goes through every enabled configured child (an error does not
  // stop this pass) and the children still enabled afterwards make up the
  // active list. Any other command goes through the enabled active children
  // until one returns a GNoCommand or GErrorCommand, which is returned at
  // once. A result that is or contains a GDocumentEnd or GJobAbort then
  // ends the document: EndDocument, and the active list is emptied. Null
  // comes back as null.
  GCommandBase* ProcessCommand(GCommandBase* command) override;
  // Tags `state` 243; it becomes the default state and the own default
  // state.
  void SetDefaultState(GState* state) override;
  // Tags `state` 243; it becomes the current state and the own state; the
  // cached sub-states are cleared. Returns 0.
  int SetState(GState* state) override;
  // Becomes the own configuration; then ConfigurationChanged(this).
  void SetConfiguration(GConfiguration* configuration) override;
  // Hands the own configuration to the caller (the object itself unless
  // something else still shares it, else a copy), puts a new empty one (ID
  // 198) in its place, then ConfigurationChanged(this).
  GConfiguration* TakeConfiguration() override;
  // Resets every configured child; the own default state becomes the
  // default state and a deep clone of it the own state; then the peripheral
  // base's Reset.
  void Reset() override;
  // Rebuilds the reported configuration (own configuration, then every
  // configured child's, enabled or not), then tells the listeners.
  void ConfigurationChanged(GPeripheralBase* source) override;
  // 1 when every configured child answers 1 (enabled or not); 1 without
  // children.
  int QueryPageHandling() override;
  // The product, factor by factor, of the enabled configured children's
  // scales, starting from (1.0, 1.0); stops once both factors are 0.
  GScalePair GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                          int32_t* kind) override;
  // The OR of the enabled configured children's flags; 0 without any.
  int GetPageHandlingFlags() override;

  // Called at document start and end (by ProcessCommand, and by the printer
  // on its chains). Both do nothing when the add-on mode is 2.
  // BeginDocument: with an add-on list in the reported configuration, the
  // peripheral children leave the configured list, a proxy is made for each
  // file name (with the add-on kind and mode) and kept when it holds an
  // add-on, and the peripherals come back after the proxies in their order.
  void BeginDocument();
  // Removes every proxy (class 779) from the configured list and releases
  // it (destroyed with its last reference, which destroys its add-on).
  void EndDocument();

  const MPersistentComposite& ConfiguredChildren() const { return *configured_; }
  const MPersistentComposite& ActiveChildren() const { return active_; }
  // The own members, no reference added (null when there is none).
  GState* GetOwnState() const;
  GState* GetOwnDefaultState() const;
  GConfiguration* GetOwnConfiguration() const;

 protected:
  // Empties the reported configuration and refills it: the own configuration
  // first, then each configured child's reported configuration, all shared.
  void RebuildConfiguration();
  // For stages that take their children's settings in (the job-control stage,
  // the back ends): RebuildConfiguration, then a new current state and
  // default state (ID 243), each merged from the own one and then each
  // configured child's, replace this peripheral's, are handed to every
  // configured child, and the listeners are told (ConfigurationChanged).
  void RebuildMergedStates();
  // The configured children, held for the length of a walk (a child may
  // change the list while it handles a command).
  std::vector<GCountedPtr> ConfiguredSnapshot() const;

 private:
  // Takes one link from `child` to this composite off its listeners.
  void StopListeningTo(GObjectBase* child);
  // The configured list's removal of `found` (a child or descendant found
  // in it), with the listener and configuration rules for a peripheral.
  GObjectBase* RemoveFound(GObjectBase* found);
  GCommandBase* StartDocument(GCommandBase* command);

  GCountedPtr ownState_;
  GCountedPtr ownDefaultState_;
  GCountedPtr ownConfiguration_;
  // Never null.
  std::unique_ptr<MPersistentComposite> configured_;
  MPersistentComposite active_;
};
