// An ordered index from fixed-length keys to 64-bit values (file offsets),
// kept as a B-tree in the same record file as the data it indexes, inside
// blocks of that file's RWFileManager. Every change is written through at
// once, so the tree survives close and reopen. Byte layout:
// docs/record-files.md.
//
// Keys are blocks of keyLength bytes. With ignoreNull 0 a key is text: the
// bytes up to its terminating zero, cut to keyLength, zero-padded. With
// ignoreNull 1 a key is always exactly keyLength bytes, zeros included.
// Keys are ordered by the comparison function over keyLength bytes
// (strncmp until setComparison says otherwise); a reopened tree must be
// given the comparison it was built with.
//
// Damage (a node offset that is not an allocated block, a count larger than a
// node holds, a chain deeper than any real tree) fails the operation and
// marks the file manager damaged (status kStatusBadTree): from then on every
// operation fails. The file manager must outlive the tree.
//
// Stand-in difference: no node cache (nbuf, style and minFill are accepted
// and ignored), only create mode autoCreate, and damage gives a status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rw/RWDefs.h"
#include "rw/RWFileManager.h"

using RWstoredValue = int64_t;
using RWdiskTreeCompare = int (*)(const char* a, const char* b, size_t length);
// Called in key order; `key` holds keyLength bytes followed by one zero byte.
using RWdiskTreeApply = void (*)(const char* key, RWstoredValue value, void* user);

class RWBTreeOnDisk {
 public:
  // autoCreate: open the tree at `start`, creating it when the file has none.
  enum createMode { autoCreate = 0 };
  enum styleMode { V6Style = 0 };

  // `start` RWNIL means the file manager's start(): the tree's base record is
  // the first block of the file. halfOrder (2 to 64) is the minimum number of
  // children of an inner node; it applies when the tree is created, a
  // reopened tree keeps its own. keyLength must be 1 to 256 and must match
  // the one the tree was created with.
  RWBTreeOnDisk(RWFileManager& file, unsigned nbuf = 10, createMode mode = autoCreate,
                unsigned keyLength = 16, RWBoolean ignoreNull = 0, RWoffset start = RWNIL,
                styleMode style = V6Style, unsigned halfOrder = 10, unsigned minFill = 10);
  RWBTreeOnDisk(const RWBTreeOnDisk&) = delete;
  RWBTreeOnDisk& operator=(const RWBTreeOnDisk&) = delete;

  void setComparison(RWdiskTreeCompare compare);

  // False when the key is already present, or on failure.
  RWBoolean insertKeyAndValue(const char* key, RWstoredValue value);
  // True and the value when the key is present.
  RWBoolean findKeyAndValue(const char* key, RWstoredValue& value);
  // Removes the key; true and its value when it was present.
  RWBoolean removeKeyAndValue(const char* key, RWstoredValue& value);
  // Removes every key and gives the tree's nodes back to the file manager.
  void clear();
  // Calls `apply` for every key in order.
  void applyToKeyAndValue(RWdiskTreeApply apply, void* user);
  uint32_t entries() const { return entries_; }
  // Offset of the tree's base record, RWNIL when the tree could not be opened.
  RWoffset baseLocation() const { return base_; }
  // The file manager's status: 0 while the tree and its file are usable.
  int32_t status() const;

 private:
  struct Node {
    RWoffset offset = RWNIL;
    uint32_t count = 0;
    bool leaf = true;
    std::vector<char> keys;
    std::vector<RWstoredValue> values;
    std::vector<RWoffset> children;
  };

  bool Usable() const;
  bool Damaged();
  std::string MakeKey(const char* key) const;
  int Compare(const char* a, const char* b) const;
  char* KeyAt(Node& node, uint32_t index) const;
  // Index of the first key not below `key`; *equal when that key matches.
  uint32_t Search(Node& node, const char* key, bool* equal) const;

  bool CreateBase();
  bool OpenBase();
  bool WriteBase();
  Node NewNode(bool leaf) const;
  bool ReadNode(RWoffset offset, Node* node);
  bool WriteNode(Node& node);
  bool AllocateNode(Node* node);
  bool FreeNode(const Node& node);

  void CopyEntry(Node& to, uint32_t toIndex, Node& from, uint32_t fromIndex) const;
  void InsertEntry(Node& node, uint32_t index, const char* key, RWstoredValue value) const;
  void EraseEntry(Node& node, uint32_t index) const;
  bool SplitChild(Node& parent, uint32_t index, Node& child, Node* right);
  bool InsertNonFull(Node& node, const char* key, RWstoredValue value, int depth);
  bool Merge(Node& parent, uint32_t index, Node& left, Node& right);
  bool BorrowFromLeft(Node& parent, uint32_t index, Node& child, Node& left);
  bool BorrowFromRight(Node& parent, uint32_t index, Node& child, Node& right);
  bool EdgeEntry(Node node, bool last, std::string* key, RWstoredValue* value, int depth);
  // Removes `key` from the subtree of `node`, which holds at least halfOrder
  // keys unless it is the root. *found tells whether the key was there.
  bool RemoveFrom(Node& node, const char* key, RWstoredValue* value, bool* found, int depth);
  bool Visit(RWoffset offset, RWdiskTreeApply apply, void* user, bool freeNodes, int depth,
             uint64_t* budget);

  RWFileManager& file_;
  RWdiskTreeCompare compare_;
  uint32_t keyLength_;
  bool ignoreNull_;
  uint32_t halfOrder_;
  RWoffset base_ = RWNIL;
  RWoffset root_ = RWNIL;
  uint32_t entries_ = 0;
  bool valid_ = false;
  std::vector<unsigned char> scratch_;  // one node's bytes on their way to or from the file
};
