// GCompositeDumper: a diagnostic listing of an object tree (typically a
// peripheral tree) on a text stream, one line per object:
//   <"  |" per depth level> [kAnonymousID] (<id>) =  (<class ID>) @ <address> R=<references + 1>
// With the state flag set, a peripheral's line is followed by dumps of its
// state, default state and configuration and a "----------" line. Nothing in
// the driver calls it; it is for debugging.
#pragma once

#include <cstdint>
#include <ostream>

class GObjectBase;

class GCompositeDumper {
 public:
  // Writes peripherals' states.
  explicit GCompositeDumper(std::ostream& stream);
  GCompositeDumper(std::ostream& stream, int32_t writeStates);

  // One object (a null object gives the line "NULL Composite!"); 1.
  int32_t Dump(const GObjectBase* object, int32_t depth);
  // The object, then each child's tree one level deeper, stopping at the
  // first dump that answers 0; 1 when all were written.
  int32_t DumpTree(GObjectBase* object, int32_t depth);

 private:
  void Indent(int32_t depth);

  std::ostream& stream_;
  int32_t writeStates_;
};
