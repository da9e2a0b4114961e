// Attribute look-ups shared by the settings document, the settings access
// and the configuration copy: class-checked casts, finds that tolerate a
// missing object, and a walk over an object's direct children.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"

namespace uiext_detail {

// `object` as a T when it is of T's kind, else null.
template <typename T>
T* As(GObjectBase* object) {
  return object != nullptr && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

// The first descendant of `root` with the ID (depth-first), or null; null
// for a null root.
inline GObjectBase* FindIn(GObjectBase* root, int32_t id) {
  return root != nullptr ? root->FindById(id) : nullptr;
}

// The direct children of `object`, in order; empty for a leaf or null.
inline std::vector<GObjectBase*> ChildrenOf(GObjectBase* object) {
  std::vector<GObjectBase*> children;
  if (object == nullptr || !object->IsComposite()) return children;
  GIteratorBase* iterator = object->CreateIterator();
  if (iterator == nullptr) return children;
  while (iterator->Advance() != 0) children.push_back(iterator->Current());
  delete iterator;
  return children;
}

}  // namespace uiext_detail
