// GCommandBase: the root of everything that travels from the recorder through
// the page filters and the printer object into a printer-language back end.
//
// A command carries at most one attached object, held by counted reference:
// the state it is carried out under (a GGraphicBundle, ID 244, for drawing
// commands; a GState, ID 256, for page commands and ID 246 for document
// commands). Several commands of one page commonly share one state object.
//
// A command plays itself on a peripheral (Play) by calling the one device
// operation of GPeripheralBase that belongs to its class and returning that
// operation's status unchanged. Play does nothing else: merging the attached
// state into the peripheral and changing the peripheral's mode are the
// peripheral's work (GPeripheralBase::ProcessCommand). Composites, the null
// command and the no-op command call nothing and answer 0; whoever walks a
// composite plays its children.
//
// Keeping a command: a receiver that holds a command beyond the call that
// delivered it calls Retain first, which turns borrowed data (point arrays,
// pixels, pass-through bytes) into storage of the command's own.
//
// Persisted form after the root level: version word 1, then the attached
// object in the pointer form (nil when there is none). The attached object is
// read back in the shared form, so commands saved together that shared one
// state share it again after the restore; an object that is not a GState
// fails the stream. A level whose version word is not 1 keeps its attached
// object.
#pragma once

#include <cstdint>

#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"

class GPeripheralBase;

class GCommandBase : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GCommandBase;
  static constexpr uint8_t kKindBit = kKindCommand;

  // No attached object.
  explicit GCommandBase(const int32_t& id = 0);
  // Attaches `object` (one reference added; null: none). No kind test.
  GCommandBase(GObjectBase* object, const int32_t& id);
  // The root part is new (ID 0, a fresh serial); the attached object is
  // shared.
  GCommandBase(const GCommandBase& other);
  // Shares the other's attached object, dropping its own (deleted on its last
  // reference). The root part stays.
  GCommandBase& operator=(const GCommandBase& other);
  // Drops the attached object (deleted on its last reference).
  ~GCommandBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  // True for 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // Equal IDs, and the attached objects are the same object, or both present
  // and IsSame, or both absent. No class test here: every concrete command
  // first requires the same class, then adds its own fields. Not a command:
  // 0.
  int IsSame(const GObjectBase& other) const override;
  uint32_t CountObjects() const override { return 1; }
  // A new GNullCommandIterator the caller deletes.
  GIteratorBase* CreateIterator() override;

  // Always 1.
  virtual int32_t GetCommandFlag() const;
  // Drops the attached object and attaches `object` (one reference added;
  // null leaves none). Classes that expect a particular state replace this
  // with a kind test (see AttachIfKind).
  virtual void Attach(GObjectBase* object);
  // Shares the object `reference` names (none: none), dropping the current
  // one when it differs. No kind test. The caller keeps its reference.
  virtual void SetAttached(GCountedPtr& reference);
  // Hands the attached object to the caller and leaves none. The command's
  // reference is dropped without deleting: when it was the last, the object's
  // count is now 0 and the caller owns it (attach it elsewhere or delete it).
  // Null when there is none.
  virtual GObjectBase* ReleaseAttached();
  // A counted reference to the attached object (empty when there is none).
  virtual GCountedPtr GetAttached();
  // Makes the command self-contained before a receiver keeps it. The base has
  // nothing borrowed.
  virtual void Retain();
  // Calls this class's device operation of `peripheral` with this command
  // and returns its status; 0 without calling anything for a null peripheral.
  virtual int16_t Play(GPeripheralBase* peripheral) = 0;

  // The attached object without adding a reference (null when none); valid
  // while the command holds it.
  GObjectBase* GetAttachedObject() const { return attached_.Get(); }

 protected:
  // The attach rule of classes that expect one kind of state: when `object`
  // is of kind `kind`, `attributeId` is written into it and it is attached as
  // Attach does; otherwise it is destroyed (unless something still shares it
  // by counted reference) and the current attached object stays. Null is
  // refused and changes nothing.
  void AttachIfKind(GObjectBase* object, RWClassID kind, int32_t attributeId);
  // The concrete classes' equality: the same class and the command part
  // IsSame.
  int IsSameCommand(const GObjectBase& other) const;

 private:
  GCountedPtr attached_;
};
