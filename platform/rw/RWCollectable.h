// Collectable objects, the class factory and the stored pointer form.
//
// Pointer form (docs/stream-encodings.md): a 16-bit tag, then
//   tag 0  nil                 32-bit 0                       (6 bytes in all)
//   tag 1  back-reference      32-bit index of an object already written
//                              in the same top-level save      (6 bytes)
//   tag 2  new object          16-bit class ID, then the object's guts
// Objects are numbered 1, 2, ... in the order their writing starts within one
// top-level save (the outermost recursiveSaveOn). recursiveStoreSize follows
// the same numbering, so a shared object counts in full once and as 6 bytes at
// every later mention, matching what recursiveSaveOn writes.
//
// Restoring is bounded: nesting deeper than kRWMaxRestoreDepth, an unknown class
// ID, a back-reference to an object that is not yet complete, or a
// back-reference into an owned slot fails the stream and yields null. An object
// restored into an owned slot (RWRestoreSlot::Owned) may never be referenced
// again, so a damaged stream cannot make two owners delete one object. A link
// slot (a non-owning pointer back into the graph, such as a child's pointer to
// its parent) accepts only references to ancestors still being restored.
//
// A reader that expects a kind of object passes a class check: the stored
// class ID is checked before the factory creates anything (and a
// back-reference by the class of the object it names), so an object of an
// unexpected class is never created, restored or handed out.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWDefs.h"
#include "rw/RWStringID.h"

class RWvistream;
class RWvostream;
class RWFile;

constexpr int kRWMaxRestoreDepth = 200;

enum class RWRestoreSlot {
  Owned,   // the caller takes sole ownership (deletes it)
  Shared,  // the caller shares it by reference count; back-references allowed
  Link,    // the caller keeps a plain pointer it never deletes: only nil or a
           // back-reference to an object still being restored (an ancestor) is
           // accepted; a new or a completed object fails
};

// Accepts or refuses a stored class ID: `accepts(stored, expected)`. An empty
// check accepts every class.
struct RWClassCheck {
  bool (*accepts)(RWClassID stored, RWClassID expected) = nullptr;
  RWClassID expected = 0;
};

class RWCollectable {
 public:
  // An object deleted while a restore on this thread is reading is struck
  // from that restore's table, so no later back-reference reaches it.
  virtual ~RWCollectable();

  virtual RWCollectable* newSpecies() const;
  virtual RWCollectable* copy() const;
  virtual RWClassID isA() const;
  virtual RWspace binaryStoreSize() const;
  virtual int compareTo(const RWCollectable* other) const;
  virtual unsigned hash() const;
  virtual bool isEqual(const RWCollectable* other) const;
  virtual void restoreGuts(RWvistream& stream);
  virtual void restoreGuts(RWFile& file);  // the file read as a portable stream
  virtual void saveGuts(RWvostream& stream) const;
  virtual void saveGuts(RWFile& file) const;  // the file written as a portable stream

  // Size of the pointer form of this object within the current top-level save.
  RWspace recursiveStoreSize() const;
  void recursiveSaveOn(RWvostream& stream) const;
  void recursiveSaveOn(RWFile& file) const;

  // Reads one pointer form; `out` receives a new object, a shared earlier one,
  // or null (nil, or failure: then the stream has failed unless it was nil).
  static RWvistream& tryRecursiveRestore(RWvistream& stream, RWCollectable*& out,
                                         RWRestoreSlot slot = RWRestoreSlot::Owned,
                                         RWClassCheck check = {});
  static RWFile& tryRecursiveRestore(RWFile& file, RWCollectable*& out,
                                     RWRestoreSlot slot = RWRestoreSlot::Owned);
};

// Size of the pointer form of a possibly null object (6 for nil).
RWspace rwStoreSizeOf(const RWCollectable* object);

// Pointer form of a possibly null object.
RWvostream& operator<<(RWvostream& stream, const RWCollectable* object);
RWFile& operator<<(RWFile& file, const RWCollectable* object);
RWvostream& operator<<(RWvostream& stream, const RWCollectable& object);
RWFile& operator<<(RWFile& file, const RWCollectable& object);

// The class factory: creation by 16-bit class ID.
using RWuserCreator = RWCollectable* (*)();
void rwAddToFactory(RWuserCreator creator, RWClassID id, const RWStringID& name);
void rwRemoveFromFactory(RWClassID id);
void rwRemoveFromFactory(const RWStringID& name);
// Both at once without allocating, for a static destructor.
void rwRemoveFromFactory(RWClassID id, const char* name) noexcept;
// New object of the class, or null when the class is unknown or its creator gives none.
RWCollectable* rwCreateFromFactory(RWClassID id);
bool rwIsInFactory(RWClassID id);
// The create function registered for the class, or null.
RWuserCreator rwFactoryCreator(RWClassID id);
// Registered class IDs in ascending order (for tests that walk every class).
std::vector<RWClassID> rwFactoryClassIds();
const char* rwFactoryClassName(RWClassID id);
