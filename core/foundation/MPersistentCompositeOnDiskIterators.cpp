/*
 * Walks the records of a store's index and loads an object only when it is asked for. Changes at
 * the cursor load the current object first and then let the store find its record through that
 * object. The second iterator wraps the one a composite creates, opens the composite at the start,
 * closes it at the end and forwards the calls.
 */
#include "foundation/MPersistentCompositeOnDisk.h"

// The two iterators of the on-disk composite.

GOnDiskCompositeIterator::GOnDiskCompositeIterator(MPersistentCompositeOnDiskImp& store)
    : store_(&store), records_(store.Index()) {
  owner_ = &store;
  // Only a store that already has references is put in shared_ as well; one without holders is not
  // counted here.
  if (store.References() != 0) shared_ = &store;
}

// Replaces the current object rather than adding one. The counted pointer takes the object at
// once, so it is not lost when there is no current record.
void GOnDiskCompositeIterator::Insert(GObjectBase* object) {
  GCountedPtr replacement(object);
  ReplaceCurrentCounted(replacement);
}

GCountedPtr& GOnDiskCompositeIterator::CurrentCounted(GCountedPtr& out) {
  GCountedRecord current;
  records_.Current(current);
  out = current ? Store().LoadRecord(*current) : GCountedPtr();
  return out;
}

void GOnDiskCompositeIterator::RemoveCurrent() {
  GCountedRecord current;
  records_.Current(current);
  if (!current) return;
  GCountedPtr object = Store().LoadRecord(*current);
  if (object.IsEmpty()) return;
  GObjectBase* same = object.Get();
  GCountedPtr taken;
  Store().TakeSame(taken, same);
  // The current link went; step back so that Advance reaches its successor.
  GCountedRecord now;
  records_.Current(now);
  // If the cursor still stands on the same record, nothing was removed and it must not move.
  if (now.Get() != current.Get()) records_.Retreat();
}

void GOnDiskCompositeIterator::ReplaceCurrentCounted(GCountedPtr& replacement) {
  GCountedRecord current;
  records_.Current(current);
  if (!current) return;
  GCountedPtr object = Store().LoadRecord(*current);
  if (object.IsEmpty()) return;
  GObjectBase* same = object.Get();
  Store().ReplaceStoredSame(same, replacement);
}

GLockedCompositeIterator::GLockedCompositeIterator(MPersistentCompositeOnDisk& composite)
    : composite_(&composite), inner_(composite.CreateIterator()) {
  // A second view of inner_, not an owner. It is null when the iterator is of another kind, and
  // the counted operations then do nothing.
  counted_ = dynamic_cast<GNullIterator*>(inner_);
  composite.Open(composite.GetFileName());
}

// Moves instead of copying: the other iterator loses inner_, so that it is deleted only once.
GLockedCompositeIterator& GLockedCompositeIterator::operator=(GLockedCompositeIterator& other) {
  if (this == &other) return *this;
  if (composite_ != nullptr && composite_ != other.composite_) composite_->Close();
  delete inner_;
  composite_ = other.composite_;
  inner_ = other.inner_;
  counted_ = other.counted_;
  other.inner_ = nullptr;
  other.counted_ = nullptr;
  return *this;
}

GLockedCompositeIterator::~GLockedCompositeIterator() {
  if (composite_ != nullptr) composite_->Close();
  delete inner_;
}

GObjectBase* GLockedCompositeIterator::Current() {
  return inner_ != nullptr ? inner_->Current() : nullptr;
}

void GLockedCompositeIterator::Insert(GObjectBase* object) {
  if (inner_ != nullptr) {
    inner_->Insert(object);
  } else {
    // Insert takes ownership in either case, so an object with nowhere to go is deleted.
    delete object;
  }
}

int GLockedCompositeIterator::Advance() { return inner_ != nullptr ? inner_->Advance() : 0; }

void GLockedCompositeIterator::Reset() {
  if (inner_ != nullptr) inner_->Reset();
}

GCountedPtr& GLockedCompositeIterator::CurrentCounted(GCountedPtr& out) {
  if (counted_ != nullptr) return counted_->CurrentCounted(out);
  out = nullptr;
  return out;
}

void GLockedCompositeIterator::RemoveCurrent() {
  if (counted_ != nullptr) counted_->RemoveCurrent();
}

void GLockedCompositeIterator::ReplaceCurrentCounted(GCountedPtr& replacement) {
  if (counted_ != nullptr) counted_->ReplaceCurrentCounted(replacement);
}

int GLockedCompositeIterator::Retreat() { return counted_ != nullptr ? counted_->Retreat() : 0; }
