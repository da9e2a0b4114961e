/*
 * Walks the children of a composite with an index, where -1 means before the first. Advance steps
 * to the next child and falls back to -1 at the end, so a further Advance starts over.
 */
#include "foundation/GCountedPtr.h"
#include "foundation/MPersistentComposite.h"

GCountedPtr& GNullIterator::CurrentCounted(GCountedPtr& out) {
  out = nullptr;
  return out;
}

GObjectBase* GVectorCursor::Current() {
  if (cursor_ < 0) throw RWBoundsErr("iterator: no current child (cursor before the first)");
  return vector_->At(static_cast<uint32_t>(cursor_)).Get();
}

void GVectorCursor::Insert(GObjectBase* object) {
  // Holds the object while the old child is removed, in case they are the same one.
  const GCountedPtr held(object);
  if (cursor_ >= 0 && static_cast<uint32_t>(cursor_) < vector_->Count()) {
    vector_->RemoveAt(static_cast<uint32_t>(cursor_));
  }
  if (vector_->Count() == 0) {
    vector_->Append(held);
    return;
  }
  if (cursor_ < 0) throw RWBoundsErr("iterator: insert with the cursor before the first child");
  // Replacing the last of three children removes index 2 and inserts at 2, now the end.
  vector_->InsertAt(static_cast<uint32_t>(cursor_), held);
}

int GVectorCursor::Advance() {
  ++cursor_;
  if (cursor_ >= 0 && static_cast<uint32_t>(cursor_) < vector_->Count()) return 1;
  cursor_ = -1;
  return 0;
}

GCompositeIterator::GCompositeIterator(MPersistentComposite& composite)
    : cursor_(&composite.Children()) {
  owner_ = &composite;
}

GAttributeCompositeIterator::GAttributeCompositeIterator(const void* owner,
                                                         GCountedPtrVector& children)
    : cursor_(&children) {
  owner_ = owner;
}
