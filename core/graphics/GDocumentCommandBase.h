// Document commands: the markers GDocumentStart and GDocumentEnd that bracket
// a print job, and GDocumentComposite, which holds a whole document's
// commands as one persistable object.
//
// Every document command carries the job's settings: a GState with attribute
// ID 246, the ID under which a peripheral's state keeps the document
// sub-state; building one without a state makes an empty one. It also
// carries the job's name, the name of the output the job goes to, and the job
// channel once the printer object has opened it.
//
// The job channel: the command does not delete it when destroyed (whoever
// ends the job takes it with TakeOwnedObject); SetOwnedObject deletes the
// channel it replaces. A copy (copy construction, assignment, copy()) never
// takes the source's channel: a copy starts without one and an assigned
// command keeps its own, so no two commands ever point at a channel one of
// them may delete.
//
// Persisted form: the command part (GCommandBase), version word 1, the
// document name and the output name (wide strings); then per class level a
// version word 1 and the level's own fields. The channel is not persisted.
#pragma once

#include <cstdint>

#include "foundation/MPersistentComposite.h"
#include "graphics/GCommandBase.h"
#include "rw/RWWString.h"

class GCommandRecorder;
class GJobChannel;
class GState;

class GDocumentCommandBase : public GCommandBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GDocumentCommandBase;

  // Empty names; a new empty GState with attribute ID 246.
  explicit GDocumentCommandBase(const int32_t& id = 0);
  GDocumentCommandBase(const RWWString& documentName, const RWWString& outputName,
                       const int32_t& id);
  // Attaches `state` (one reference added) and writes 246 into its attribute
  // ID; null attaches a new empty one.
  GDocumentCommandBase(const RWWString& documentName, const RWWString& outputName, GState* state,
                       const int32_t& id);
  // A new command (ID 0) sharing the source's state, with its names and no
  // channel.
  GDocumentCommandBase(const GDocumentCommandBase& other);
  // Shares the other's state and copies its names; the channel stays this
  // command's own.
  GDocumentCommandBase& operator=(const GDocumentCommandBase& other);
  // Leaves the channel alone.
  ~GDocumentCommandBase() override;

  RWspace binaryStoreSize() const override;
  // Names are replaced only when the level's version word is 1 and both read
  // completely.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  // True for 704, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The command part IsSame, then equal output names and equal document
  // names. No class test (the concrete classes add it).
  int IsSame(const GObjectBase& other) const override;

  // Accepts only a GState (kind 758, a graphic bundle included): writes 246
  // into it and attaches it. Anything else is destroyed at once (unless still
  // shared by counted reference) and the current state stays.
  void Attach(GObjectBase* object) override;

  const RWWString& GetDocumentName() const { return documentName_; }
  const RWWString& GetOutputName() const { return outputName_; }
  void SetDocumentName(const RWWString& name) { documentName_ = name; }
  void SetOutputName(const RWWString& name) { outputName_ = name; }

  // The job channel the printer object opened for this document, or null.
  GJobChannel* GetOwnedObject() const { return channel_; }
  // Stores `channel`, deleting the one it replaces (not when it is the same).
  void SetOwnedObject(GJobChannel* channel);
  // Hands the channel to the caller (null when none) and leaves none.
  GJobChannel* TakeOwnedObject();

 private:
  RWWString documentName_;
  RWWString outputName_;
  GJobChannel* channel_ = nullptr;
};

class GDocumentStart : public GDocumentCommandBase {
  G_DECLARE_COLLECTABLE(GDocumentStart)

 public:
  static constexpr RWClassID kClassId = ClassId::GDocumentStart;

  // No driver, empty names, a new empty state.
  GDocumentStart();
  // `driver` is the recorder that built the job (not owned; null: none).
  GDocumentStart(const RWWString& documentName, const RWWString& outputName,
                 GCommandRecorder* driver, const int32_t& id);
  GDocumentStart(const RWWString& documentName, const RWWString& outputName,
                 GCommandRecorder* driver, GState* state, const int32_t& id);
  // Copies share the driver (and follow the channel rule above).
  GDocumentStart(const GDocumentStart& other) = default;
  GDocumentStart& operator=(const GDocumentStart& other) = default;
  ~GDocumentStart() override;

  // Own level: version word 1, int32 driver flag (1 with a driver, 0
  // without), then with a driver the uint32 handle under which the driver
  // server lists it (GCommandRecorder::GetDeviceHandle). Restoring looks the
  // handle up with the driver server: a handle that is no longer listed
  // restores without a driver. A flag other than 0 or 1 fails the stream.
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GDocumentCommandBase::restoreGuts;
  using GDocumentCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class, the same driver pointer, then the document-command rule.
  int IsSame(const GObjectBase& other) const override;
  // PlayDocumentStart.
  int16_t Play(GPeripheralBase* peripheral) override;

  // The recorder that built the job, or null. The printer object passes it to
  // the port registry when it opens the channel; the filters reach the
  // recorder's font database through it. A restored command keeps only the
  // stored device handle and looks the recorder up in the driver server here,
  // when it is asked for: restoring reads and stores, nothing more.
  GCommandRecorder* GetDriver() const;

 private:
  // The recorder the command was made with, or null.
  GCommandRecorder* driver_ = nullptr;
  // The device handle a restored command read (0: none).
  uint32_t driverHandle_ = 0;
};

class GDocumentEnd : public GDocumentCommandBase {
  G_DECLARE_COLLECTABLE(GDocumentEnd)

 public:
  static constexpr RWClassID kClassId = ClassId::GDocumentEnd;

  GDocumentEnd();
  GDocumentEnd(const RWWString& documentName, const RWWString& outputName, const int32_t& id);
  GDocumentEnd(const RWWString& documentName, const RWWString& outputName, GState* state,
               const int32_t& id);
  GDocumentEnd(const GDocumentEnd& other) = default;
  GDocumentEnd& operator=(const GDocumentEnd& other) = default;
  ~GDocumentEnd() override;

  // Own level: the version word alone.
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GDocumentCommandBase::restoreGuts;
  using GDocumentCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class and the document-command rule.
  int IsSame(const GObjectBase& other) const override;
  // PlayDocumentEnd.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// A document's commands in order, without the document's own markers. Play
// does nothing: a peripheral walks the children (GPeripheralBase::
// PlayComposite). The child operations below are those of the embedded
// persistent composite (children shared by counted reference); the
// InsertChildFirst and counted operations keep the leaf behaviour of
// GObjectBase (nothing happens and the caller keeps what it offered).
//
// Own level: version word 1, then the embedded composite in the pointer form
// (its own version word, count and children), read back only when the
// version word is 1.
class GDocumentComposite : public GDocumentCommandBase {
  G_DECLARE_COLLECTABLE(GDocumentComposite)

 public:
  static constexpr RWClassID kClassId = ClassId::GDocumentComposite;

  explicit GDocumentComposite(const int32_t& id = 0);
  GDocumentComposite(const RWWString& documentName, const RWWString& outputName, GState* state,
                     const int32_t& id);
  // Shares the other's children and state, copies the names (channel: see
  // above).
  GDocumentComposite(const GDocumentComposite& other);
  GDocumentComposite& operator=(const GDocumentComposite& other);
  ~GDocumentComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GDocumentCommandBase::restoreGuts;
  using GDocumentCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the document-command rule and the
  // children IsSame one by one.
  int IsSame(const GObjectBase& other) const override;

  // Appends a command as the last child, taking it over. Refused (destroyed
  // unless still shared, the composite unchanged): null, an object that is
  // not a command, a GDocumentStart or a GDocumentEnd.
  void AddChild(GObjectBase* child) override;
  GObjectBase* RemoveChild(GObjectBase* child) override;
  GObjectBase* RemoveChildById(const int32_t& id) override;
  GObjectBase* RemoveChildByClassId(const RWClassID& classId) override;
  int ReplaceById(const int32_t& id, GObjectBase* replacement) override;
  int ReplaceByClassId(const RWClassID& classId, GObjectBase* replacement) override;
  int ReplaceChild(GObjectBase* old, GObjectBase* replacement) override;
  int ReplaceByKind(const RWClassID& classId, GObjectBase* replacement) override;
  void Clear() override;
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
  uint32_t Entries() const override { return children_.Entries(); }
  uint32_t CountObjects() const override { return children_.CountObjects(); }
  // The embedded composite's GCompositeIterator; the caller deletes it.
  GIteratorBase* CreateIterator() override;

  // Retain on every child command, in order.
  void Retain() override;
  // Returns 0 and calls nothing.
  int16_t Play(GPeripheralBase* peripheral) override;

  // The embedded composite, for readers that walk the children directly.
  const MPersistentComposite& Children() const { return children_; }

 private:
  MPersistentComposite children_;
};
