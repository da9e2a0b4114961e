/*
 * Writes a readable outline of an object and its children to a stream, one header line per object,
 * indented by depth. Dump writes a single object, adding state sections for a peripheral when
 * states are enabled; DumpTree calls it first and then recurses into the children.
 */
#include "pdl/GCompositeDumper.h"

#include <memory>

#include "device/GConfiguration.h"
#include "device/GPeripheralBase.h"
#include "device/GState.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"

GCompositeDumper::GCompositeDumper(std::ostream& stream) : GCompositeDumper(stream, 1) {}

GCompositeDumper::GCompositeDumper(std::ostream& stream, int32_t writeStates)
    : stream_(stream), writeStates_(writeStates) {}

void GCompositeDumper::Indent(int32_t depth) {
  for (int32_t level = 0; level < depth; ++level) stream_ << "  |";
}

int32_t GCompositeDumper::Dump(const GObjectBase* object, int32_t depth) {
  Indent(depth);
  if (object == nullptr) {
    stream_ << "NULL Composite!\n";
    return 1;
  }
  stream_ << ' ';
  if (object->GetId() == 0) stream_ << "kAnonymousID";
  // The base is reset to decimal in case the stream was left in another. A References() value of 0
  // prints as R=1.
  stream_ << " (" << std::dec << object->GetId() << ") = "
          << " (" << object->isA() << ") @ " << static_cast<const void*>(object)
          << " R=" << object->References() + 1 << '\n';
  if (writeStates_ == 0 || !object->IsKindOf(ClassId::GPeripheralBase)) return 1;
  const auto* peripheral = static_cast<const GPeripheralBase*>(object);
  Indent(depth);
  stream_ << "-State:\n";
  // Calls Dump, not DumpTree, so the children of the state are not listed.
  Dump(peripheral->GetState(), depth + 1);
  Indent(depth);
  stream_ << "-Default:\n";
  Dump(peripheral->GetDefaultState(), depth + 1);
  Indent(depth);
  stream_ << "-Config:\n";
  Dump(peripheral->GetConfiguration(), depth + 1);
  Indent(depth);
  stream_ << "----------\n";
  return 1;
}

int32_t GCompositeDumper::DumpTree(GObjectBase* object, int32_t depth) {
  if (Dump(object, depth) == 0) return 0;
  // Dump returns 1 for null too, so null must stop here before CreateIterator is called.
  if (object == nullptr) return 1;
  std::unique_ptr<GIteratorBase> children(object->CreateIterator());
  if (children == nullptr) return 1;
  while (children->Advance()) {
    if (DumpTree(children->Current(), depth + 1) == 0) return 0;
  }
  return 1;
}
