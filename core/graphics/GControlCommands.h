// Control commands, which carry no drawing:
// - GNullCommand: a placeholder that does nothing when played (the spooling
//   filters store one as a page's second record);
// - GNoCommand: what a stage returns when nothing is to be passed on (a
//   command it held or dropped). It never carries a state, and a peripheral
//   neither merges nor applies state for it; a composite walking its children
//   goes on after it;
// - GJobAbort: ends the job from any point;
// - GErrorCommand: reports that playing a command failed, with the nonzero
//   status and the failed command. It lives on the way back from a stage to
//   the caller of the chain, which looks for class 714 in what comes back; a
//   peripheral walking a composite stops at it.
//
// Persisted form: the command part (GCommandBase), then the class's version
// word 1 and its own fields (GErrorCommand only: the error number as uint16,
// an int32 flag, 1 when the failed command follows in the pointer form).
#pragma once

#include <cstdint>

#include "graphics/GCommandBase.h"

class GNullCommand : public GCommandBase {
  G_DECLARE_COLLECTABLE(GNullCommand)

 public:
  static constexpr RWClassID kClassId = ClassId::GNullCommand;

  explicit GNullCommand(const int32_t& id = 0);
  // Attaches `object` as GCommandBase does (no kind test).
  GNullCommand(GObjectBase* object, const int32_t& id);
  GNullCommand(const GNullCommand& other) = default;
  GNullCommand& operator=(const GNullCommand& other) = default;
  ~GNullCommand() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class and the command part IsSame.
  int IsSame(const GObjectBase& other) const override;
  // Returns 0 and calls nothing.
  int16_t Play(GPeripheralBase* peripheral) override;
};

class GNoCommand : public GCommandBase {
  G_DECLARE_COLLECTABLE(GNoCommand)

 public:
  static constexpr RWClassID kClassId = ClassId::GNoCommand;

  explicit GNoCommand(const int32_t& id = 0);
  GNoCommand(const GNoCommand& other) = default;
  GNoCommand& operator=(const GNoCommand& other) = default;
  ~GNoCommand() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class and the command part IsSame.
  int IsSame(const GObjectBase& other) const override;

  // Destroys the offered object at once (unless still shared by counted
  // reference); nothing is attached.
  void Attach(GObjectBase* object) override;
  // Attaches nothing and gives up the reference it is handed: `reference` is
  // left empty (its object deleted when that was its last reference).
  void SetAttached(GCountedPtr& reference) override;
  // Returns 0 and calls nothing.
  int16_t Play(GPeripheralBase* peripheral) override;
};

class GJobAbort : public GCommandBase {
  G_DECLARE_COLLECTABLE(GJobAbort)

 public:
  static constexpr RWClassID kClassId = ClassId::GJobAbort;

  // No state.
  explicit GJobAbort(const int32_t& id = 0);
  // A new command (ID 0) sharing the source's attached object, if any.
  GJobAbort(const GJobAbort& other) = default;
  GJobAbort& operator=(const GJobAbort& other) = default;
  ~GJobAbort() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class and the command part IsSame.
  int IsSame(const GObjectBase& other) const override;
  // PlayJobAbort.
  int16_t Play(GPeripheralBase* peripheral) override;
};

class GErrorCommand : public GCommandBase {
  G_DECLARE_COLLECTABLE(GErrorCommand)

 public:
  static constexpr RWClassID kClassId = ClassId::GErrorCommand;

  // Error number 0, no failed command.
  explicit GErrorCommand(const int32_t& id = 0);
  // Keeps a counted reference to `failed` (none when null).
  GErrorCommand(int16_t errorNumber, GObjectBase* failed, const int32_t& id);
  // A new command (ID 0) with the same number, sharing the failed command.
  GErrorCommand(const GErrorCommand& other);
  GErrorCommand& operator=(const GErrorCommand& other);
  // Drops the failed command (deleted on its last reference).
  ~GErrorCommand() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the command part IsSame, equal error
  // numbers and the very same failed command object (identity: two equal
  // failed commands in different objects differ).
  int IsSame(const GObjectBase& other) const override;
  // PlayError.
  int16_t Play(GPeripheralBase* peripheral) override;

  int16_t GetErrorNumber() const { return errorNumber_; }
  // Stores the number; returns this command.
  GErrorCommand* SetErrorNumber(int16_t errorNumber);
  // Stores the number; returns the previous one.
  int16_t ExchangeErrorNumber(int16_t errorNumber);

  // The failed command without adding a reference (null when none); valid
  // while this command holds it.
  GObjectBase* GetFailedCommand() const { return failed_.Get(); }
  // Shares `failed` (null: none), dropping the previous one (deleted on its
  // last reference).
  void SetFailedCommand(GObjectBase* failed);
  // Hands the failed command to the caller and leaves none, dropping this
  // command's reference without deleting (ReleaseAttached's convention: when
  // it was the last, the caller owns the object).
  GObjectBase* DetachFailedCommand();

 private:
  int16_t errorNumber_ = 0;
  GCountedPtr failed_;
};
